#include "TokenStore.h"

#include "OwnerOnlyFiles.h"

#include <QSettings>

namespace {
const QString accessTokenKey = QStringLiteral("auth/accessToken");
const QString refreshTokenKey = QStringLiteral("auth/refreshToken");
}

TokenStore::TokenStore(QSettings* settings, const ProtectionPlatform& platform)
    : m_settings(settings)
    , m_platform(platform)
{
    if (!m_settings)
        return;
    const ProtectionProfile& profile = tokenProtectionProfile();
    const UnprotectedValue access
        = unprotectStoredValue(profile, m_settings->value(accessTokenKey).toString(), m_platform);
    const UnprotectedValue refresh
        = unprotectStoredValue(profile, m_settings->value(refreshTokenKey).toString(), m_platform);
    m_accessToken = access.text;
    m_refreshToken = refresh.text;
    // Plain tokens of older versions are replaced by protected ones at once.
    if (access.legacy || refresh.legacy)
        save();
}

void TokenStore::setTokens(const QString& accessToken, const QString& refreshToken)
{
    ++m_generation;
    m_accessToken = accessToken;
    m_refreshToken = refreshToken;
    save();
}

void TokenStore::updateTokens(const QString& accessToken, const QString& refreshToken)
{
    m_accessToken = accessToken;
    m_refreshToken = refreshToken;
    save();
}

void TokenStore::clear()
{
    ++m_generation;
    m_accessToken.clear();
    m_refreshToken.clear();
    save();
}

void TokenStore::save()
{
    if (!m_settings)
        return;
    saveToken(accessTokenKey, m_accessToken);
    saveToken(refreshTokenKey, m_refreshToken);
    syncOwnerOnly(*m_settings);
}

void TokenStore::saveToken(const QString& key, const QString& token)
{
    if (token.isEmpty())
        m_settings->remove(key);
    else
        m_settings->setValue(key, protectStoredValue(tokenProtectionProfile(), token, m_platform));
}
