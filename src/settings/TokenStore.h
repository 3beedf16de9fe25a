#pragma once

#include "ProtectedString.h"

#include <QString>

class QSettings;

// The login session's tokens and the account they belong to: kept in memory for fast reads and,
// protected, in the application's settings so that a session survives a restart.
class TokenStore {
public:
    explicit TokenStore(QSettings* settings, const ProtectionPlatform& platform = {});

    QString accessToken() const { return m_accessToken; }
    QString refreshToken() const { return m_refreshToken; }
    bool hasRefreshToken() const { return !m_refreshToken.isEmpty(); }
    // The account the session was opened for; empty when unknown (a session stored by an older
    // version, or opened without a name).
    QString accountName() const { return m_accountName; }
    // Grows with every new or cleared session, so late answers of an older one can be dropped.
    qint64 generation() const { return m_generation; }

    // A new session (after a login) of the given account.
    void setTokens(const QString& accessToken, const QString& refreshToken, const QString& accountName = {});
    // The same session renewed (after a token refresh or a silent re-login); an empty account name
    // keeps the stored one.
    void updateTokens(const QString& accessToken, const QString& refreshToken, const QString& accountName = {});
    // The session ends (logout).
    void clear();

private:
    void save();
    void saveValue(const QString& key, const QString& value);

    QSettings* m_settings = nullptr;
    QString m_accessToken;
    QString m_refreshToken;
    QString m_accountName;
    qint64 m_generation = 0;
    ProtectionPlatform m_platform;
};
