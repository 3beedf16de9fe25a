#include "TokenStore.h"

#include "OwnerOnlyFiles.h"

#include <QSettings>

namespace {
const QString accessTokenKey = QStringLiteral("auth/accessToken");
const QString refreshTokenKey = QStringLiteral("auth/refreshToken");
const QString accountNameKey = QStringLiteral("auth/accountName");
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
    const UnprotectedValue account
        = unprotectStoredValue(profile, m_settings->value(accountNameKey).toString(), m_platform);
    m_accessToken = access.text;
    m_refreshToken = refresh.text;
    m_accountName = m_accessToken.isEmpty() ? QString() : account.text.trimmed();
    // Plain tokens of older versions are replaced by protected ones at once.
    if (access.legacy || refresh.legacy || account.legacy)
        save();
}

void TokenStore::setTokens(const QString& accessToken, const QString& refreshToken, const QString& accountName)
{
    ++m_generation;
    m_accessToken = accessToken;
    m_refreshToken = refreshToken;
    m_accountName = accountName.trimmed();
    save();
}

void TokenStore::updateTokens(const QString& accessToken, const QString& refreshToken, const QString& accountName)
{
    m_accessToken = accessToken;
    m_refreshToken = refreshToken;
    if (!accountName.trimmed().isEmpty())
        m_accountName = accountName.trimmed();
    save();
}

void TokenStore::clear()
{
    ++m_generation;
    m_accessToken.clear();
    m_refreshToken.clear();
    m_accountName.clear();
    save();
}

void TokenStore::save()
{
    if (!m_settings)
        return;
    saveValue(accessTokenKey, m_accessToken);
    saveValue(refreshTokenKey, m_refreshToken);
    saveValue(accountNameKey, m_accessToken.isEmpty() ? QString() : m_accountName);
    syncOwnerOnly(*m_settings);
}

void TokenStore::saveValue(const QString& key, const QString& value)
{
    if (value.isEmpty())
        m_settings->remove(key);
    else
        m_settings->setValue(key, protectStoredValue(tokenProtectionProfile(), value, m_platform));
}
