/*
 * Holds a login session in memory and mirrors it, protected, to the settings. The constructor
 * reads the stored values back; starting or clearing a session writes at once on the calling
 * thread, while a renewal is handed to a one-thread pool. Both ways take their values from
 * storedValues and end in writeValues. The synchronous way first waits for the pool, so the file
 * ends up with the latest session.
 */
#include "TokenStore.h"

#include "OwnerOnlyFiles.h"

#include <QSettings>
#include <QThreadPool>

namespace {
const QString accessTokenKey = QStringLiteral("auth/accessToken");
const QString refreshTokenKey = QStringLiteral("auth/refreshToken");
const QString accountNameKey = QStringLiteral("auth/accountName");
}

namespace {

void writeValues(QSettings& settings, const QList<std::pair<QString, QString>>& values)
{
    for (const auto& [key, value] : values) {
        // The key is removed rather than stored empty, so clearing a session leaves no entries
        // behind.
        if (value.isEmpty())
            settings.remove(key);
        else
            settings.setValue(key, value);
    }
    syncOwnerOnly(settings);
}

} // namespace

TokenStore::TokenStore(QSettings* settings, const ProtectionPlatform& platform)
    : m_settings(settings)
    , m_platform(platform)
{
    m_writer.setMaxThreadCount(1);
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
    // An account name without an access token belongs to no session and is dropped.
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

TokenStore::~TokenStore()
{
    m_writer.waitForDone();
}

void TokenStore::updateTokens(const QString& accessToken, const QString& refreshToken, const QString& accountName)
{
    // The generation stays as it is: this is still the same session, so answers under way for it
    // remain valid.
    m_accessToken = accessToken;
    m_refreshToken = refreshToken;
    if (!accountName.trimmed().isEmpty())
        m_accountName = accountName.trimmed();
    if (!m_settings)
        return;
    // A settings object of its own on the same file: QSettings objects are not shared across
    // threads, but distinct ones on one file are safe together.
    m_writer.start([file = m_settings->fileName(), format = m_settings->format(), values = storedValues()] {
        QSettings settings(file, format);
        writeValues(settings, values);
    });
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
    // A renewal still being written would otherwise land after this.
    m_writer.waitForDone();
    writeValues(*m_settings, storedValues());
}

TokenStore::StoredValues TokenStore::storedValues() const
{
    const auto stored = [this](const QString& value) {
        // Empty values skip protection so that writeValues still sees them as empty and removes
        // their keys.
        return value.isEmpty() ? QString() : protectStoredValue(tokenProtectionProfile(), value, m_platform);
    };
    return { { accessTokenKey, stored(m_accessToken) }, { refreshTokenKey, stored(m_refreshToken) },
        { accountNameKey, stored(m_accessToken.isEmpty() ? QString() : m_accountName) } };
}
