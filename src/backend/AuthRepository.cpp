/*
 * Calls the account endpoints through a blocking client and turns token answers into the stored
 * session. Each endpoint method builds a request, sends it and hands back the ApiResult; login and
 * refresh also pass theirs through storeTokens, which reads the tokens and writes them to the
 * shared TokenStore. Both note the store's generation before sending and drop the answer if it has
 * moved, so a late reply cannot overwrite a newer session.
 */
#include "AuthRepository.h"

#include "BackendLogging.h"
#include "SessionTokens.h"
#include "settings/TokenStore.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {

const QString authorizationHeader = QStringLiteral("Authorization");

QString sessionChangedText()
{
    return QStringLiteral("登录会话已变更，请重新操作");
}

// Gives a call refused locally the same result type as one that failed on the way, so callers
// handle both alike; the client has not been used at this point.
ApiResult failedBeforeSending(const QString& text)
{
    ApiResult result;
    result.networkError = text;
    return result;
}

} // namespace

AuthRepository::AuthRepository(HttpClient* client, TokenStore* tokens)
    : m_client(client)
    , m_tokens(tokens)
{
}

ApiRequest AuthRepository::authorizedRequest(int method, const QString& path) const
{
    ApiRequest request;
    request.method = method;
    request.path = path;
    // The merchant API takes the raw token, without a scheme word.
    const QString token = m_tokens->accessToken();
    // Without a stored token the request is still built, just without the header. A method that
    // must not send in that state checks first, as changePassword does.
    if (!token.isEmpty())
        request.headers.insert(authorizationHeader, token);
    return request;
}

ApiResult AuthRepository::login(const QString& account, const QString& password, bool newSession)
{
    // Read before the blocking send, because the session can change while it waits. Read
    // afterwards, the check below would compare the new value with itself.
    const qint64 generation = m_tokens->generation();
    ApiRequest request;
    request.method = ApiRequest::Post;
    request.path = QStringLiteral("user/login/client");
    request.body = QJsonObject {
        { QStringLiteral("username"), account },
        { QStringLiteral("password"), password },
        { QStringLiteral("ticket"), QJsonValue(QJsonValue::Null) },
        { QStringLiteral("code"), QString() },
    };
    ApiResult result = m_client->send(request);

    if (m_tokens->generation() != generation) {
        qCWarning(lcBackend) << "Account login answer dropped: session changed";
        result.networkError = sessionChangedText();
        return result;
    }
    // storeTokens also returns false for a failed answer, so isSuccess separates the two cases: a
    // rejected login keeps the server's own message, while a success without tokens is rewritten
    // here.
    if (!storeTokens(result, newSession, account) && result.isSuccess()) {
        // A "successful" login without a token would leave the previous session's token in use
        // under the new account name, so it is reported as the failure it is; the server's
        // success message would only contradict that.
        qCWarning(lcBackend) << "Account login answer carries no token";
        result.message.clear();
        result.networkError = QStringLiteral("登录响应缺少访问令牌，请稍后重试");
    }
    return result;
}

ApiResult AuthRepository::fetchUserInfo()
{
    return m_client->send(authorizedRequest(ApiRequest::Get, QStringLiteral("user/info/client")));
}

ApiResult AuthRepository::changePassword(const QString& currentPassword, const QString& newPassword)
{
    if (!hasAccessToken())
        return failedBeforeSending(QStringLiteral("Missing token"));
    ApiRequest request = authorizedRequest(ApiRequest::Post, QStringLiteral("user/password"));
    request.body = QJsonObject {
        { QStringLiteral("oldPassword"), currentPassword },
        { QStringLiteral("password"), newPassword },
    };
    return m_client->send(request);
}

ApiResult AuthRepository::refreshSession()
{
    const qint64 generation = m_tokens->generation();
    if (!m_tokens->hasRefreshToken())
        return failedBeforeSending(QStringLiteral("Missing refresh token"));

    ApiRequest request = authorizedRequest(ApiRequest::Post, QStringLiteral("user/refresh-token"));
    request.body = QJsonObject { { QStringLiteral("refreshToken"), m_tokens->refreshToken() } };
    ApiResult result = m_client->send(request);

    // Has to come before storeTokens: tokens issued for the earlier session would otherwise be
    // written into the one that replaced it.
    if (m_tokens->generation() != generation) {
        qCWarning(lcBackend) << "Account refresh answer dropped: session changed";
        result.networkError = sessionChangedText();
        return result;
    }
    storeTokens(result, false, QString());
    return result;
}

bool AuthRepository::storeTokens(const ApiResult& result, bool newSession, const QString& account)
{
    if (!result.isSuccess())
        return false;
    const SessionTokens tokens = readSessionTokens(result.data());
    if (tokens.isEmpty())
        return false;
    if (newSession)
        m_tokens->setTokens(tokens.accessToken, tokens.refreshToken, account);
    else
        m_tokens->updateTokens(tokens.accessToken, tokens.refreshToken, account);
    return true;
}

void AuthRepository::clearSession()
{
    m_tokens->clear();
}

bool AuthRepository::hasAccessToken() const
{
    return !m_tokens->accessToken().isEmpty();
}

QString AuthRepository::sessionAccount() const
{
    return m_tokens->accountName();
}

quint64 AuthRepository::sessionGeneration() const
{
    return static_cast<quint64>(m_tokens->generation());
}
