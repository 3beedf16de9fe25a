// The store-platform session calls: password and WeChat login, logout, the stores and the store
// switch, and the one-time admin address.
#include "GroupBuyRepository.h"

#include "GroupBuyLogging.h"
#include "ZelAddresses.h"

#include "core/JsonRead.h"

#include <QJsonObject>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString sessionChangedText = QStringLiteral("Zelmart登录会话已变更");

// Builds an answer for work settled on this station. The literal body goes through the same parser
// as a platform answer, then the network error and HTTP status are reset because no exchange took
// place.
ApiResult successAnswer(const QByteArray& body)
{
    ApiResult result = parseApiResponse(body);
    result.networkError.clear();
    result.httpStatus = 0;
    return result;
}

} // namespace

QString zelWechatStatus(const QJsonObject& data)
{
    return JsonRead::readNonEmptyString(data, { "status"_L1 });
}

QString zelWechatToken(const QJsonObject& data)
{
    return JsonRead::readNonEmptyString(data, { "token"_L1, "accessToken"_L1 });
}

// A missing "user", or one that is no object, turns into an empty object, so the account simply
// comes back as not found.
QString zelWechatAccount(const QJsonObject& data)
{
    return JsonRead::readNonEmptyString(data.value(QStringLiteral("user")).toObject(), { "account"_L1 });
}

// Decides whether a poll answer ends the WeChat login. "confirmed" counts by itself, even without
// a token, and pollZelWechatLogin then reports the missing session as an error. "success" without
// a token gives false, so polling goes on.
bool isZelWechatSignIn(const QJsonObject& data)
{
    const QString status = zelWechatStatus(data);
    if (status.compare(QStringLiteral("confirmed"), Qt::CaseInsensitive) == 0)
        return true;
    // Some platform versions report a finished scan as "success" or "logged_in". Only one that
    // carries the session signs in; without it the challenge is still waiting for confirmation.
    const bool finishedWord = status.compare(QStringLiteral("success"), Qt::CaseInsensitive) == 0
        || status.compare(QStringLiteral("logged_in"), Qt::CaseInsensitive) == 0;
    return finishedWord && !zelWechatToken(data).isEmpty() && !zelWechatAccount(data).isEmpty();
}

// The former session, token and store choice are dropped before the new credentials are tried, so
// a failed login does not leave the earlier store selected.
ApiResult GroupBuyRepository::loginZel(const QString& account, const QString& password)
{
    invalidateZelSession();
    clearZelToken();
    m_zelStoreId.clear();
    ApiRequest check;
    check.timeoutMs = 60000;
    return sendZelAuthenticated(check, account, password);
}

ApiResult GroupBuyRepository::logoutZel()
{
    // Copied before the local state is cleared, since the logout request below still has to name
    // this token.
    const QString token = m_zelToken;
    invalidateZelSession();
    clearZelDevice();
    clearZelToken();
    m_zelStoreId.clear();
    ApiResult result = successAnswer(R"({"code":0,"errMsg":"","data":null})");
    // Without a token there is no platform session to end, so the local success is the whole
    // answer.
    if (token.isEmpty())
        return result;
    ApiRequest logout;
    logout.method = ApiRequest::Post;
    logout.path = QStringLiteral("api/open/v1/auth/logout");
    logout.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer %1").arg(token));
    logout.body = QJsonObject();
    logout.timeoutMs = 60000;
    // Sent straight through the client with the header set above, as logout has no account or
    // password to authenticate with. The local sign-out is already done and stands even if this
    // call fails.
    return m_storeClient->send(logout);
}

ApiResult GroupBuyRepository::zelAdminLoginUrl(const QString& redirect, const QString& account, const QString& password)
{
    ApiRequest stores;
    stores.path = QStringLiteral("api/open/v1/stores");
    stores.timeoutMs = 60000;
    // The store list itself is not used. The call is made for its authentication, and must come
    // before m_zelToken is read for the fragment.
    const ApiResult check = sendZelAuthenticated(stores, account, password);
    if (!check.isSuccess())
        return check;
    QString path = redirect.trimmed();
    if (path.isEmpty())
        path = QStringLiteral("/products");
    // Only a path on the same site passes: "/orders" does, "orders" does not, and "//host/x" is
    // refused because a browser reads it as an address on another host.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QStringLiteral("//")))
        return localErrorResult(QStringLiteral("Zelmart后台页面地址无效"));
    // The leading "::" picks the free function; inside this class the plain name means this very
    // method.
    const QUrl base = ::zelAdminLoginUrl();
    // Both values are encoded so that "&" or "=" in them cannot split the fragment: "/products"
    // becomes "%2Fproducts". Browsers do not send a fragment to the server.
    const QString fragment = QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(m_zelToken))
        + QStringLiteral("&redirect=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
    const QString address = base.toString(QUrl::FullyEncoded) + QLatin1Char('#') + fragment;
    ApiResult result = successAnswer(R"({"code":0,"errMsg":"","data":null})");
    result.setData(QJsonObject { { QStringLiteral("url"), address } });
    // Only where it points: the fragment holds the token.
    qCInfo(lcGroupBuy).noquote() << "ZEL admin address issued:"
                                 << base.scheme() + QStringLiteral("://") + base.host() + base.path();
    return result;
}

ApiResult GroupBuyRepository::startZelWechatLogin()
{
    ApiRequest qr;
    qr.method = ApiRequest::Post;
    qr.path = QStringLiteral("api/open/v1/auth/wechat/qr");
    qr.body = QJsonObject();
    qr.timeoutMs = 60000;
    return m_storeClient->send(qr);
}

ApiResult GroupBuyRepository::pollZelWechatLogin(const QString& challengeId)
{
    // Remembered before the request goes out. If the number differs afterwards, the session was
    // changed while waiting, and this answer must not sign in over the newer one.
    const qint64 generation = m_zelSessionGeneration;
    const QByteArray encoded = QUrl::toPercentEncoding(challengeId.trimmed());
    if (encoded.isEmpty())
        return localErrorResult(QStringLiteral("Zelmart微信登录二维码无效"));
    ApiRequest status;
    status.path = QStringLiteral("api/open/v1/auth/wechat/qr/%1/status").arg(QString::fromLatin1(encoded));
    status.timeoutMs = 60000;
    const ApiResult answer = m_storeClient->send(status);
    if (generation != m_zelSessionGeneration)
        return localErrorResult(sessionChangedText);
    if (!answer.isSuccess())
        return answer;
    const QJsonObject data = answer.data().toObject();
    // A scan still waiting is returned as a successful answer, so the caller has to use
    // isZelWechatSignIn to tell it from a finished login.
    if (!isZelWechatSignIn(data))
        return answer;
    const QString token = zelWechatToken(data);
    const QString account = zelWechatAccount(data);
    // Can only be met with the status "confirmed", as the other finished words already need both
    // values.
    if (token.isEmpty() || account.isEmpty())
        return localErrorResult(QStringLiteral("Zelmart微信登录未返回授权信息"));
    // The old session ends before the new token and account are stored as a pair. The store choice
    // belonged to the old session, so it is emptied too.
    invalidateZelSession();
    m_zelToken = token;
    m_zelTokenAccount = account;
    m_zelStoreId.clear();
    return answer;
}

ApiResult GroupBuyRepository::fetchZelStores(const QString& account, const QString& password)
{
    ApiRequest stores;
    stores.path = QStringLiteral("api/open/v1/stores");
    stores.timeoutMs = 60000;
    return sendZelAuthenticated(stores, account, password);
}

ApiResult GroupBuyRepository::switchZelStore(const QString& storeId, const QString& account, const QString& password)
{
    const QString id = storeId.trimmed();
    if (id.isEmpty())
        return localErrorResult(QStringLiteral("请选择Zelmart门店"));
    const qint64 generation = m_zelSessionGeneration;
    const QString previous = m_zelStoreId;
    // The new store is in place while the request runs, and the previous one is put back if the
    // platform refuses. After a session change nothing is put back, because the store then belongs
    // to the newer session.
    m_zelStoreId = id;
    ApiRequest switchStore;
    switchStore.method = ApiRequest::Post;
    switchStore.path = QStringLiteral("api/open/v1/auth/switch-store");
    switchStore.body = QJsonObject { { QStringLiteral("storeId"), id } };
    switchStore.timeoutMs = 60000;
    const ApiResult answer = sendZelAuthenticated(switchStore, account, password);
    if (generation != m_zelSessionGeneration)
        return localErrorResult(sessionChangedText);
    if (!answer.isSuccess())
        m_zelStoreId = previous;
    return answer;
}
