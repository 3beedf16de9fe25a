#pragma once

#include "ProtectedString.h"

#include <QString>
#include <QThreadPool>

#include <utility>

class QSettings;

// The login session's tokens and the account they belong to: kept in memory for fast reads and,
// protected, in the application's settings so that a session survives a restart.
class TokenStore {
public:
    explicit TokenStore(QSettings* settings, const ProtectionPlatform& platform = {});
    // Waits for a renewal still being written.
    ~TokenStore();
    TokenStore(const TokenStore&) = delete;
    TokenStore& operator=(const TokenStore&) = delete;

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
    // The same session renewed (after a token refresh, a silent re-login or a password check); an
    // empty account name keeps the stored one. Kept in memory at once; written to the file off the
    // calling thread, as the file's sync waits on the disk (tens of ms on a busy one) and a renewal
    // lies on the way to what the user asked for. Writes reach the file in the order they are made.
    void updateTokens(const QString& accessToken, const QString& refreshToken, const QString& accountName = {});
    // The session ends (logout).
    void clear();

private:
    using StoredValues = QList<std::pair<QString, QString>>; // key, protected value (empty: removed)

    void save();
    StoredValues storedValues() const;

    // One thread, so that renewals are written in order; a synchronous save waits for them first.
    QThreadPool m_writer;

    QSettings* m_settings = nullptr;
    QString m_accessToken;
    QString m_refreshToken;
    QString m_accountName;
    qint64 m_generation = 0;
    ProtectionPlatform m_platform;
};
