#pragma once

#include "HttpClient.h"

#include <QString>
#include <QtGlobal>

class TokenStore;

// The account endpoints of the merchant API (login, user information, password change, token
// refresh) and the one place where a token answer becomes the stored session.
class AuthRepository {
public:
    // Works over the plain client; neither the client nor the store is owned.
    AuthRepository(HttpClient* client, TokenStore* tokens);

    // newSession: an interactive login or account switch starts a new session generation;
    // a silent re-login or a password check renews the current one.
    ApiResult login(const QString& account, const QString& password, bool newSession);
    ApiResult fetchUserInfo();
    ApiResult changePassword(const QString& currentPassword, const QString& newPassword);
    ApiResult refreshSession();

    // Stores the tokens of a successful token answer with the account they were issued for (empty
    // for a refresh, which keeps the session's); true when there were tokens to store.
    bool storeTokens(const ApiResult& result, bool newSession, const QString& account);
    void clearSession();
    bool hasAccessToken() const;
    // The account the stored session belongs to; empty when the session did not record it.
    QString sessionAccount() const;
    quint64 sessionGeneration() const;
    // The client takes one blocking call at a time: whether one waits now, and a way to follow it.
    bool isBlockingSendInFlight() const { return m_client->isBlockingSendInFlight(); }
    void whenBlockingSendEnds(QObject* context, std::function<void()> callback)
    {
        m_client->whenBlockingSendEnds(context, std::move(callback));
    }

private:
    ApiRequest authorizedRequest(int method, const QString& path) const;

    HttpClient* m_client = nullptr;
    TokenStore* m_tokens = nullptr;
};
