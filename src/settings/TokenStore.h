#pragma once

#include "ProtectedString.h"

#include <QString>

class QSettings;

// The login session's tokens: kept in memory for fast reads and, protected,
// in the application's settings so that a session survives a restart.
class TokenStore {
public:
    explicit TokenStore(QSettings* settings, const ProtectionPlatform& platform = {});

    QString accessToken() const { return m_accessToken; }
    QString refreshToken() const { return m_refreshToken; }
    bool hasRefreshToken() const { return !m_refreshToken.isEmpty(); }
    // Grows with every new or cleared session, so late answers of an older one can be dropped.
    qint64 generation() const { return m_generation; }

    // A new session (after a login).
    void setTokens(const QString& accessToken, const QString& refreshToken);
    // The same session renewed (after a token refresh).
    void updateTokens(const QString& accessToken, const QString& refreshToken);
    // The session ends (logout).
    void clear();

private:
    void save();
    void saveToken(const QString& key, const QString& token);

    QSettings* m_settings = nullptr;
    QString m_accessToken;
    QString m_refreshToken;
    qint64 m_generation = 0;
    ProtectionPlatform m_platform;
};
