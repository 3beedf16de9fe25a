/*
 * Every route added here goes through route(), which gives filterAnswer the first say and then
 * sends what the handler returns. Login, or a finished WeChat challenge, puts a token in m_tokens,
 * and registerDevice puts a key in m_devices. Open routes, push events and orders then resolve the
 * bearer token to an account before they check the device signature against that account. Scripted
 * replies are kept in tables and looked up when a request arrives, so they can be changed while
 * the server runs. Tokens, device ids and QR challenges draw on one shared serial, so their
 * numbers are unique but not consecutive within a kind.
 */
#include "StorePlatformServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QUuid>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>

namespace {

const QString loginPath = QStringLiteral("api/open/v1/auth/login");
const QString switchStorePath = QStringLiteral("api/open/v1/auth/switch-store");
const QString registerPath = QStringLiteral("api/open/v1/push/devices/register");
const QString logoutPath = QStringLiteral("api/open/v1/auth/logout");
const QString wechatQrPath = QStringLiteral("api/open/v1/auth/wechat/qr");

// The digits come out in lowercase, and signatures are compared byte for byte, so the same digest
// in uppercase does not match.
QByteArray hexOf(const unsigned char* bytes, unsigned int size)
{
    return QByteArray(reinterpret_cast<const char*>(bytes), int(size)).toHex();
}

QByteArray opensslSha256Hex(const QByteArray& data)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size()), digest);
    return hexOf(digest, SHA256_DIGEST_LENGTH);
}

QByteArray opensslHmacHex(const QByteArray& key, const QByteArray& message)
{
    // HMAC writes the digest's real size to length, 32 for SHA-256; the buffer is sized for the
    // largest digest OpenSSL has.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(message.constData()),
        size_t(message.size()), mac, &length);
    return hexOf(mac, length);
}

// QJsonDocument takes only an array or object at its top, so the value is wrapped in a one-element
// array and the brackets are cut off again: "a" becomes ["a"] and then "a" with its quotes and
// escapes. A null value gives the text null.
QByteArray scalarText(const QJsonValue& value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

StorePlatformServer::StorePlatformServer(QObject* parent)
    : StorePlatformServer(std::make_unique<MerchantBackendServer>(), parent)
{
}

StorePlatformServer::~StorePlatformServer() = default;

StorePlatformServer::StorePlatformServer(std::unique_ptr<MerchantBackendServer> server, QObject* parent)
    : QObject(parent)
    , m_server(std::move(server))
{
    route(loginPath, [this](const ServerRequest& request) { return login(request); });
    route(switchStorePath, [this](const ServerRequest& request) { return switchStore(request); });
    route(registerPath, [this](const ServerRequest& request) { return registerDevice(request); });
    // Answers ok even when the header is missing or the token is unknown, so signing out twice
    // does no harm. The 7 is the length of "Bearer ".
    route(logoutPath, [this](const ServerRequest& request) {
        const QByteArray authorization = request.header("authorization");
        if (authorization.startsWith("Bearer "))
            m_tokens.remove(QString::fromUtf8(authorization.mid(7)));
        return ServerReply::json(ok());
    });
    // Each request makes its own challenge and a status route bound to its id, so several can be
    // polled side by side. The account is empty unless installDemo has run, and such a challenge
    // stays "waiting" until setWechatStatus changes it.
    route(wechatQrPath, [this](const ServerRequest&) {
        const QString id = QStringLiteral("wx-%1").arg(++m_serial);
        m_challenges.insert(id, WechatChallenge { QStringLiteral("waiting"), m_demoWechatAccount, 0 });
        m_lastChallenge = id;
        route(QStringLiteral("%1/%2/status").arg(wechatQrPath, id),
            [this, id](const ServerRequest&) { return wechatStatus(id); });
        return ServerReply::json(ok(QJsonObject { { QStringLiteral("challengeId"), id },
            { QStringLiteral("qrText"), QStringLiteral("zelmart-login:") + id } }));
    });
}

bool StorePlatformServer::start(quint16 port)
{
    return m_server->start(port);
}

QUrl StorePlatformServer::origin() const
{
    return m_server->baseUrl();
}

QUrl StorePlatformServer::apiBaseUrl() const
{
    QUrl url = m_server->baseUrl();
    url.setPath(QStringLiteral("/zel-api/"));
    return url;
}

// An undefined value leaves "data" out, while a JSON null is kept as "data": null.
QJsonObject StorePlatformServer::ok(const QJsonValue& data)
{
    QJsonObject body { { QStringLiteral("code"), 0 }, { QStringLiteral("message"), QStringLiteral("ok") } };
    if (!data.isUndefined())
        body.insert(QStringLiteral("data"), data);
    return body;
}

// The code in the body stays 401 whatever httpStatus is, so a client has to read the body to
// notice a rejection sent with the default status.
ServerReply StorePlatformServer::rejection(const QString& message, int httpStatus)
{
    return ServerReply::json(
        QJsonObject { { QStringLiteral("code"), 401 }, { QStringLiteral("message"), message } }, httpStatus);
}

void StorePlatformServer::addAccount(const QString& account, const QString& password)
{
    m_passwords.insert(account, password);
}

void StorePlatformServer::addDevice(const QString& account, const QString& deviceId, const QString& secret)
{
    m_devices.insert(deviceId, { account, secret });
}

// Replies are stored by method and path, but the handler serves the whole path. Setting GET and
// then POST on one path therefore keeps both replies, and a method without a reply gets the 404
// body.
void StorePlatformServer::setOpenRoute(const QByteArray& method, const QString& apiPath, const ServerReply& reply)
{
    m_openRoutes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + apiPath, reply);
    route(apiPath, [this, apiPath](const ServerRequest& request) {
        const QString account = tokenAccount(request);
        if (account.isEmpty())
            return rejection(QStringLiteral("UNAUTHORIZED"));
        // Only signature problems are recorded in m_rejections; a missing or ended token is
        // answered without being recorded.
        if (const QString problem = signatureProblem(request, account); !problem.isEmpty()) {
            m_rejections.append(problem);
            return rejection(problem);
        }
        const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + apiPath;
        return m_openRoutes.value(key,
            ServerReply::json(QJsonObject {
                { QStringLiteral("code"), 404 }, { QStringLiteral("message"), QStringLiteral("no route") } }));
    });
}

// A path with a leading slash is used as it stands; any other gets the "/zel-api/" prefix. The "*"
// leaves telling methods apart to the handler.
void StorePlatformServer::route(const QString& apiPath, std::function<ServerReply(const ServerRequest&)> handler)
{
    m_server->setDeferredHandler("*",
        apiPath.startsWith(QLatin1Char('/')) ? apiPath : StorePlatformServer::apiPath(apiPath),
        [this, apiPath, handler = std::move(handler)](
            const ServerRequest& request, MerchantBackendServer::Responder respond) {
            // The responder is passed by reference, so an override that wraps it also affects the
            // answer the handler gives afterwards.
            if (!filterAnswer(apiPath, request, respond))
                respond(handler(request));
        });
}

bool StorePlatformServer::filterAnswer(const QString&, const ServerRequest&, Responder&)
{
    return false;
}

ServerReply StorePlatformServer::login(const ServerRequest& request)
{
    const QJsonObject body = request.json();
    const QString account = body.value(QStringLiteral("account")).toString();
    // The contains check is needed because value() gives an empty string for an unknown account,
    // which would equal a missing password. Both failures get the same message.
    if (!m_passwords.contains(account)
        || m_passwords.value(account) != body.value(QStringLiteral("password")).toString())
        return ServerReply::json(QJsonObject {
            { QStringLiteral("code"), 1001 }, { QStringLiteral("message"), QStringLiteral("账号或密码错误") } });
    QJsonObject data { { QStringLiteral("token"), issueToken(account) } };
    const QJsonObject extra = m_loginData.value(account);
    // Merged after the token, so an extra member named "token" replaces the issued one in the
    // answer, though the issued one stays valid.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        data.insert(it.key(), it.value());
    return ServerReply::json(ok(data));
}

// Earlier tokens of the account stay valid; they end by logout or expireTokens.
QString StorePlatformServer::issueToken(const QString& account)
{
    const QString token = QStringLiteral("zel-token-%1").arg(++m_serial);
    m_tokens.insert(token, account);
    return token;
}

void StorePlatformServer::setStores(
    const QJsonArray& stores, const QString& currentStoreId, const QString& defaultStoreId)
{
    QJsonObject data { { QStringLiteral("records"), stores } };
    if (!currentStoreId.isEmpty())
        data.insert(QStringLiteral("currentStoreId"), currentStoreId);
    if (!defaultStoreId.isEmpty())
        data.insert(QStringLiteral("defaultStoreId"), defaultStoreId);
    setOpenRoute("GET", QStringLiteral("api/open/v1/stores"), ServerReply::json(ok(data)));
}

void StorePlatformServer::setLoginData(const QString& account, const QJsonObject& extra)
{
    m_loginData.insert(account, extra);
}

// Call this after the QR request has issued the id, since issuing inserts a fresh "waiting" record
// over whatever is there. Leaving the account out clears the demo account from the challenge, so
// the status given here is answered as it stands. The poll count is kept.
void StorePlatformServer::setWechatStatus(const QString& challengeId, const QString& status, const QString& account)
{
    WechatChallenge& challenge = m_challenges[challengeId];
    challenge.status = status;
    challenge.account = account;
}

// Each poll counts, and each poll that finds a signed-in status issues another token.
ServerReply StorePlatformServer::wechatStatus(const QString& challengeId)
{
    WechatChallenge& challenge = m_challenges[challengeId];
    ++challenge.polls;
    QString status = challenge.status;
    // A demo challenge ignores its stored status: polls 1 and 2 answer "scanned", and poll 3 and
    // later ones answer "confirmed".
    if (!m_demoWechatAccount.isEmpty() && challenge.account == m_demoWechatAccount)
        status = challenge.polls >= 3 ? QStringLiteral("confirmed") : QStringLiteral("scanned");
    QJsonObject data { { QStringLiteral("status"), status } };
    // "confirmed" counts in any letter case, the other two only as written. Without an account the
    // status is still answered, but no token comes with it.
    const bool signsIn = status.compare(QStringLiteral("confirmed"), Qt::CaseInsensitive) == 0
        || status == QStringLiteral("success") || status == QStringLiteral("logged_in");
    if (!challenge.account.isEmpty() && signsIn) {
        data.insert(QStringLiteral("token"), issueToken(challenge.account));
        data.insert(QStringLiteral("user"), QJsonObject { { QStringLiteral("account"), challenge.account } });
    }
    if (status == QStringLiteral("expired"))
        data.insert(QStringLiteral("message"), QStringLiteral("二维码已失效，请重新获取"));
    return ServerReply::json(ok(data));
}

void StorePlatformServer::installDemo()
{
    const QString account = QString::fromLatin1(demoAccount);
    addAccount(account, QString::fromLatin1(demoPassword));
    setLoginData(account,
        QJsonObject { { QStringLiteral("user"),
            QJsonObject { { QStringLiteral("account"), account },
                { QStringLiteral("permissions"),
                    QJsonArray { QStringLiteral("order.read"), QStringLiteral("verify.revoke"),
                        QStringLiteral("order.refund"), QStringLiteral("product.manage") } } } } });
    const QJsonArray permissions { QStringLiteral("order.read"), QStringLiteral("offline.cashier") };
    setStores(QJsonArray { QJsonObject { { QStringLiteral("id"), QStringLiteral("demo-store-1") },
                               { QStringLiteral("name"), QStringLiteral("演示一店") },
                               { QStringLiteral("address"), QStringLiteral("演示路1号") },
                               { QStringLiteral("permissions"), permissions } },
        QJsonObject { { QStringLiteral("id"), QStringLiteral("demo-store-2") },
            { QStringLiteral("name"), QStringLiteral("演示二店") },
            { QStringLiteral("address"), QStringLiteral("演示路2号") },
            { QStringLiteral("permissions"), QJsonArray { QStringLiteral("order.read") } } } });
    setOpenRoute("GET", QStringLiteral("api/open/v1/orders"),
        ServerReply::json(
            ok(QJsonObject { { QStringLiteral("records"), QJsonArray() }, { QStringLiteral("total"), 0 } })));
    // Only challenges issued from here on carry the demo account; one issued earlier keeps its
    // empty account.
    m_demoWechatAccount = account;
}

// Needs a token but no device signature. The posted id is kept as it is, and is empty when the
// body has none.
ServerReply StorePlatformServer::switchStore(const ServerRequest& request)
{
    if (tokenAccount(request).isEmpty())
        return rejection(QStringLiteral("UNAUTHORIZED"));
    m_selectedStore = request.json().value(QStringLiteral("storeId")).toString();
    return ServerReply::json(ok());
}

// Asks for a token only, since a station has no key to sign with until this answer arrives. The
// secret is 32 hex digits, and the device is tied to the token's account, which signatureProblem
// compares later.
ServerReply StorePlatformServer::registerDevice(const ServerRequest& request)
{
    const QString account = tokenAccount(request);
    if (account.isEmpty())
        return rejection(QStringLiteral("UNAUTHORIZED"));
    const QString deviceId = QStringLiteral("device-%1").arg(++m_serial);
    const QString secret = QUuid::createUuid().toString(QUuid::Id128);
    m_devices.insert(deviceId, { account, secret });
    m_lastDeviceId = deviceId;
    return ServerReply::json(
        ok(QJsonObject { { QStringLiteral("deviceId"), deviceId }, { QStringLiteral("deviceSecret"), secret } }));
}

// Gives an empty string for a missing header, another scheme, or an unknown or ended token, so
// callers need a single test.
QString StorePlatformServer::tokenAccount(const ServerRequest& request) const
{
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer "))
        return {};
    return m_tokens.value(QString::fromUtf8(authorization.mid(7)));
}

// Builds the text recursively without whitespace, with object keys sorted and array order kept:
// {"b": [1, null], "a": "x"} becomes {"a":"x","b":[1,null]}. Signer and server must produce the
// same bytes, or the body hashes differ.
QByteArray StorePlatformServer::canonical(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        // Keys are compared by UTF-16 code unit, not by locale or code point, so a character
        // stored as a surrogate pair sorts before U+FF01.
        std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
            return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
        });
        QByteArrayList members;
        for (const QString& key : keys)
            members.append(scalarText(key) + ':' + canonical(object.value(key)));
        return '{' + members.join(',') + '}';
    }
    if (value.isArray()) {
        QByteArrayList elements;
        for (const QJsonValue& element : value.toArray())
            elements.append(canonical(element));
        return '[' + elements.join(',') + ']';
    }
    return scalarText(value);
}

// Joins method, path, timestamp, nonce and body hash with line feeds, and none after the last.
QByteArray StorePlatformServer::signedText(const ServerRequest& request, const QByteArray& signedPath)
{
    // A GET without a body hashes the text null, while a POST with an empty body hashes {},
    // because an empty document yields an empty object. A GET that does carry a body has it hashed
    // like any other.
    const bool hasBody = request.method != "GET" || !request.body.isEmpty();
    const QJsonValue body = hasBody ? QJsonValue(QJsonDocument::fromJson(request.body).object()) : QJsonValue();
    return request.method + '\n' + signedPath + '\n' + request.header("x-zel-timestamp") + '\n'
        + request.header("x-zel-nonce") + '\n' + opensslSha256Hex(canonical(body));
}

// The first failing check decides the message, so the order of the checks is part of what clients
// see. Only a request that passes all of them uses up its nonce and raises the accepted count.
QString StorePlatformServer::signatureProblem(const ServerRequest& request, const QString& account)
{
    const QByteArray deviceId = request.header("x-zel-device-id");
    if (!checkSignatures)
        return {};
    // With requireSignature off, a request without a device id passes, but one that names a device
    // is still checked in full.
    if (deviceId.isEmpty())
        return requireSignature ? QStringLiteral("OPEN_DEVICE_SIGNATURE_REQUIRED") : QString();
    const auto device = m_devices.constFind(QString::fromUtf8(deviceId));
    if (device == m_devices.constEnd())
        return QStringLiteral("OPEN_DEVICE_NOT_FOUND");
    if (device->account != account)
        return QStringLiteral("OPEN_DEVICE_USER_MISMATCH");
    const QByteArray nonce = request.header("x-zel-nonce");
    if (nonce.size() != 36 || request.header("x-zel-signature-version") != "2")
        return QStringLiteral("OPEN_DEVICE_NONCE_INVALID");
    // The signed path drops "/zel-api" but keeps the slash after it and the encoding as sent:
    // "/zel-api/api/open/v1/stores" with query "a=1" is signed as "/api/open/v1/stores?a=1".
    QByteArray signedPath = request.encodedPath.mid(QStringLiteral("/zel-api").size()).toUtf8();
    if (!request.query.isEmpty())
        signedPath += '?' + request.query.toUtf8();
    // The key is the secret's text as UTF-8, not the bytes its hex digits stand for.
    const QByteArray expected = opensslHmacHex(device->secret.toUtf8(), signedText(request, signedPath));
    if (request.header("x-zel-signature") != expected)
        return QStringLiteral("OPEN_DEVICE_SIGNATURE_INVALID");
    // Looked up only after the signature holds, so a badly signed request does not spend its
    // nonce. The set is shared by all devices.
    if (m_usedNonces.contains(nonce))
        return QStringLiteral("OPEN_DEVICE_NONCE_REPLAY");
    m_usedNonces.insert(nonce);
    ++m_acceptedSignatures;
    return {};
}

// Push events.

namespace {

const QString pushEventsPath = QStringLiteral("api/open/v1/push/events");

// This id names the ack route and is also what ackPushEvent matches, so both must get it from
// here. Keys are tried in order, and a blank string falls through to the next key; an empty result
// means the event has no usable id.
QString pushEventId(const QJsonObject& event)
{
    for (const char* key : { "id", "eventId", "EventId" }) {
        const QJsonValue value = event.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
        // Fifteen significant digits keep whole numbers up to that length plain, so 42 gives "42";
        // longer ones turn into exponent form.
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 15);
    }
    return {};
}

} // namespace

// Empty means the request may proceed. As in setOpenRoute, only signature problems are recorded.
QString StorePlatformServer::openRequestProblem(const ServerRequest& request)
{
    const QString account = tokenAccount(request);
    if (account.isEmpty())
        return QStringLiteral("UNAUTHORIZED");
    const QString problem = signatureProblem(request, account);
    if (!problem.isEmpty())
        m_rejections.append(problem);
    return problem;
}

void StorePlatformServer::openPushQueue()
{
    // exchange returns the former flag, so the route is installed on the first call only.
    if (std::exchange(m_pushQueueOpen, true))
        return;
    route(pushEventsPath, [this](const ServerRequest& request) { return pushEvents(request); });
}

// An event without an id is still delivered by polls but gets no ack route. Two events with one id
// share a route and both stay queued, so each needs its own acknowledgement.
void StorePlatformServer::queuePushEvent(const QJsonObject& event)
{
    openPushQueue();
    m_pushEvents.append(event);
    const QString id = pushEventId(event);
    if (id.isEmpty() || m_pushAckRoutes.contains(id))
        return;
    // The id stays in this set after the event is acknowledged, as its route stays installed and
    // answers repeats.
    m_pushAckRoutes.insert(id);
    route(QStringLiteral("%1/%2/ack").arg(pushEventsPath, id),
        [this](const ServerRequest& request) { return ackPushEvent(request); });
}

// Polling removes nothing: the same events come back until they are acknowledged.
ServerReply StorePlatformServer::pushEvents(const ServerRequest& request)
{
    if (const QString problem = openRequestProblem(request); !problem.isEmpty())
        return rejection(problem);
    // A missing or non-numeric limit converts to 0, which gives an empty batch.
    const int limit = QUrlQuery(request.query).queryItemValue(QStringLiteral("limit")).toInt();
    QJsonArray records;
    for (const QJsonObject& event : std::as_const(m_pushEvents)) {
        if (records.size() >= limit)
            break;
        records.append(event);
    }
    return ServerReply::json(ok(QJsonObject { { QStringLiteral("records"), records } }));
}

ServerReply StorePlatformServer::ackPushEvent(const ServerRequest& request)
{
    if (const QString problem = openRequestProblem(request); !problem.isEmpty())
        return rejection(problem);
    const QString prefix = apiPath(pushEventsPath) + QLatin1Char('/');
    // Cuts the id out of the decoded path: "/zel-api/api/open/v1/push/events/e1/ack" leaves "e1".
    // This relies on the handler being installed only on paths of that form.
    const QString id = request.path.mid(prefix.size()).chopped(QStringLiteral("/ack").size());
    // Recorded before the queue is searched, so a repeated acknowledgement is listed too.
    m_pushAcks.append({ id, request.encodedPath, request.header("x-open-client-id"),
        request.json().value(QStringLiteral("clientId")).toString() });
    const auto pending = std::find_if(
        m_pushEvents.begin(), m_pushEvents.end(), [&id](const QJsonObject& event) { return pushEventId(event) == id; });
    if (pending != m_pushEvents.end())
        m_pushEvents.erase(pending);
    return ServerReply::json(ok());
}

// Orders.

namespace {

const QString ordersPath = QStringLiteral("api/open/v1/orders");

} // namespace

// Installs the orders handler once; later calls change only the tables it reads. Its GET branch
// does not consult m_openRoutes, so a GET reply stored there, such as the demo's empty list, is
// not what this handler answers.
void StorePlatformServer::openOrdersRoute()
{
    if (std::exchange(m_ordersRouteOpen, true))
        return;
    route(ordersPath, [this](const ServerRequest& request) {
        if (const QString problem = openRequestProblem(request); !problem.isEmpty())
            return rejection(problem);
        if (request.method != "GET")
            return m_openRoutes.value(QString::fromLatin1(request.method) + QLatin1Char(' ') + ordersPath,
                ServerReply::json(QJsonObject {
                    { QStringLiteral("code"), 404 }, { QStringLiteral("message"), QStringLiteral("no route") } }));
        // Takes precedence over the replies by mode, which stay stored meanwhile.
        if (m_ordersHandler)
            return m_ordersHandler(request);
        // A query without deliveryMode gives an empty string, which is a key of its own in
        // m_modeOrders.
        const QString mode = QUrlQuery(request.query).queryItemValue(QStringLiteral("deliveryMode"));
        return m_modeOrders.value(mode,
            ServerReply::json(
                ok(QJsonObject { { QStringLiteral("items"), QJsonArray() }, { QStringLiteral("total"), 0 } })));
    });
}

void StorePlatformServer::setModeOrders(const QString& mode, const ServerReply& reply)
{
    openOrdersRoute();
    m_modeOrders.insert(mode, reply);
}

// Passing an empty function brings the replies by mode back.
void StorePlatformServer::setOrdersHandler(std::function<ServerReply(const ServerRequest&)> handler)
{
    openOrdersRoute();
    m_ordersHandler = std::move(handler);
}
