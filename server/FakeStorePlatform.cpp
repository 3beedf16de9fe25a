/*
 * Plays the store platform's HTTP API on top of a FakeBackend. Every path set up here passes
 * through route(), which chooses between a dropped connection, a scripted answer and the path's
 * own handler, and may keep the result back until releaseHeld(). Handlers of signed paths turn the
 * bearer token into an account, then check the request against the device secret that
 * registerDevice() or addDevice() stored. Tokens, device ids and WeChat challenges take their
 * numbers from one shared counter. The push-event and orders routes are registered on first use,
 * and their state is read anew at each request.
 */
#include "FakeStorePlatform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>
#include <QUuid>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>

namespace {

// Paths carry no leading slash: apiPath() puts "/zel-api/" in front. The same short form is the
// key for scripts, holds and drops, so a test has to name a path exactly this way.
const QString loginPath = QStringLiteral("api/open/v1/auth/login");
const QString switchStorePath = QStringLiteral("api/open/v1/auth/switch-store");
const QString registerPath = QStringLiteral("api/open/v1/push/devices/register");
const QString logoutPath = QStringLiteral("api/open/v1/auth/logout");
const QString wechatQrPath = QStringLiteral("api/open/v1/auth/wechat/qr");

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
    // The buffer fits the largest digest OpenSSL produces; length comes back as 32 for SHA-256,
    // which gives 64 hex digits.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char*>(message.constData()),
        size_t(message.size()), mac, &length);
    return hexOf(mac, length);
}

QByteArray scalarText(const QJsonValue& value)
{
    // QJsonDocument takes an object or an array at the top, so the scalar is written inside an
    // array and the brackets are cut off: true becomes [true], then true. Strings keep their
    // quotes and escapes.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

FakeStorePlatform::FakeStorePlatform(QObject* parent)
    : QObject(parent)
{
    route(loginPath, [this](const RecordedRequest& request) { return login(request); });
    route(switchStorePath, [this](const RecordedRequest& request) { return switchStore(request); });
    route(registerPath, [this](const RecordedRequest& request) { return registerDevice(request); });
    route(logoutPath, [this](const RecordedRequest& request) {
        const QByteArray authorization = request.header("authorization");
        // A missing header or an unknown token is no error: logout answers ok either way.
        if (authorization.startsWith("Bearer "))
            m_tokens.remove(QString::fromUtf8(authorization.mid(7)));
        return FakeReply::json(ok());
    });
    route(wechatQrPath, [this](const RecordedRequest&) {
        const QString id = QStringLiteral("wx-%1").arg(++m_serial);
        // The account is copied when the challenge is issued, so challenges issued before
        // installDemo() carry none and wait for setWechatStatus().
        m_challenges.insert(id, WechatChallenge { QStringLiteral("waiting"), m_demoWechatAccount, 0 });
        m_lastChallenge = id;
        // The id is part of the path, so each challenge registers its own status route, such as
        // "api/open/v1/auth/wechat/qr/wx-1/status".
        route(QStringLiteral("%1/%2/status").arg(wechatQrPath, id),
            [this, id](const RecordedRequest&) { return wechatStatus(id); });
        return FakeReply::json(ok(QJsonObject { { QStringLiteral("challengeId"), id },
            { QStringLiteral("qrText"), QStringLiteral("zelmart-login:") + id } }));
    });
}

bool FakeStorePlatform::start(quint16 port)
{
    return m_backend.start(port);
}

QUrl FakeStorePlatform::origin() const
{
    return m_backend.baseUrl();
}

QUrl FakeStorePlatform::apiBaseUrl() const
{
    QUrl url = m_backend.baseUrl();
    url.setPath(QStringLiteral("/zel-api/"));
    return url;
}

// An undefined value leaves "data" out altogether, while a JSON null is kept as "data": null.
QJsonObject FakeStorePlatform::ok(const QJsonValue& data)
{
    QJsonObject body { { QStringLiteral("code"), 0 }, { QStringLiteral("message"), QStringLiteral("ok") } };
    if (!data.isUndefined())
        body.insert(QStringLiteral("data"), data);
    return body;
}

// The code in the body is 401 whatever httpStatus says, so a rejection scripted with status 500
// still reads 401 inside.
FakeReply FakeStorePlatform::rejection(const QString& message, int httpStatus)
{
    return FakeReply::json(
        QJsonObject { { QStringLiteral("code"), 401 }, { QStringLiteral("message"), message } }, httpStatus);
}

void FakeStorePlatform::addAccount(const QString& account, const QString& password)
{
    m_passwords.insert(account, password);
}

void FakeStorePlatform::addDevice(const QString& account, const QString& deviceId, const QString& secret)
{
    m_devices.insert(deviceId, { account, secret });
}

// Replies are stored per method, but the path has one handler for all methods. Setting GET and
// then POST registers an equal handler again and keeps both replies; a method without one gets
// code 404 in an HTTP 200 answer. The reply is looked up at request time, after the checks.
void FakeStorePlatform::setOpenRoute(const QByteArray& method, const QString& apiPath, const FakeReply& reply)
{
    m_openRoutes.insert(QString::fromLatin1(method) + QLatin1Char(' ') + apiPath, reply);
    route(apiPath, [this, apiPath](const RecordedRequest& request) {
        const QString account = tokenAccount(request);
        if (account.isEmpty())
            return rejection(QStringLiteral("UNAUTHORIZED"));
        if (const QString problem = signatureProblem(request, account); !problem.isEmpty()) {
            m_rejections.append(problem);
            return rejection(problem);
        }
        const QString key = QString::fromLatin1(request.method) + QLatin1Char(' ') + apiPath;
        return m_openRoutes.value(key,
            FakeReply::json(QJsonObject {
                { QStringLiteral("code"), 404 }, { QStringLiteral("message"), QStringLiteral("no route") } }));
    });
}

void FakeStorePlatform::scriptReply(const QString& apiPath, const FakeReply& reply)
{
    m_scripts[apiPath].append(reply);
}

void FakeStorePlatform::scriptRejection(const QString& apiPath, const QString& message, int httpStatus)
{
    scriptReply(apiPath, rejection(message, httpStatus));
}

void FakeStorePlatform::holdRoute(const QString& apiPath)
{
    m_heldPaths.insert(apiPath);
}

void FakeStorePlatform::releaseHeld()
{
    m_heldPaths.clear();
    // The list is emptied before any responder runs, so an answer held during the loop cannot
    // change the list being walked. The holds are cleared first, which means later requests are
    // answered at once.
    const auto held = std::exchange(m_held, {});
    for (const auto& [reply, respond] : held)
        respond(reply);
}

// Decides the answer when the request arrives; a hold delays only the sending. A path that starts
// with a slash is used as it stands, outside "/zel-api/".
void FakeStorePlatform::route(const QString& apiPath, std::function<FakeReply(const RecordedRequest&)> handler)
{
    m_backend.setDeferredHandler("*",
        apiPath.startsWith(QLatin1Char('/')) ? apiPath : FakeStorePlatform::apiPath(apiPath),
        [this, apiPath, handler = std::move(handler)](const RecordedRequest& request, FakeBackend::Responder respond) {
            FakeReply reply;
            // A dropped or scripted request skips the handler, so it issues no token and uses up
            // no nonce. With one scriptReply() and one answerAfterHandling() queued, the first
            // request gets the script unhandled; the second is handled and then gets the other
            // reply.
            if (m_droppedPaths.contains(apiPath))
                reply.closeConnection = true;
            else if (auto it = m_scripts.find(apiPath); it != m_scripts.end() && !it->isEmpty())
                reply = it->takeFirst();
            else {
                reply = handler(request);
                // The handler has already run here, so its effects stay even though its answer is
                // thrown away.
                if (auto after = m_afterScripts.find(apiPath); after != m_afterScripts.end() && !after->isEmpty())
                    reply = after->takeFirst();
            }
            if (m_heldPaths.contains(apiPath))
                m_held.append({ reply, std::move(respond) });
            else
                respond(reply);
        });
}

QList<RecordedRequest> FakeStorePlatform::requestsTo(const QString& apiPath) const
{
    return m_backend.requestsTo(FakeStorePlatform::apiPath(apiPath));
}

QStringList FakeStorePlatform::requestedApiPaths() const
{
    QStringList paths;
    for (const RecordedRequest& request : m_backend.requests())
        paths.append(request.path.mid(QStringLiteral("/zel-api/").size()));
    return paths;
}

FakeReply FakeStorePlatform::login(const RecordedRequest& request)
{
    const QJsonObject body = request.json();
    const QString account = body.value(QStringLiteral("account")).toString();
    // The contains() test matters: value() gives an empty string for an unknown account, which
    // would equal a password missing from the body.
    if (!m_passwords.contains(account)
        || m_passwords.value(account) != body.value(QStringLiteral("password")).toString())
        return FakeReply::json(QJsonObject {
            { QStringLiteral("code"), 1001 }, { QStringLiteral("message"), QStringLiteral("账号或密码错误") } });
    QJsonObject data { { QStringLiteral("token"), issueToken(account) } };
    const QJsonObject extra = m_loginData.value(account);
    // Extra members go in last, so one named "token" would take the place of the issued token.
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        data.insert(it.key(), it.value());
    return FakeReply::json(ok(data));
}

// Earlier tokens of the account stay valid, so one account can be signed in several times.
QString FakeStorePlatform::issueToken(const QString& account)
{
    const QString token = QStringLiteral("zel-token-%1").arg(++m_serial);
    m_tokens.insert(token, account);
    return token;
}

// The answer is fixed at this call. switchStore() does not change the currentStoreId given here; a
// test that wants it to follow calls setStores() again.
void FakeStorePlatform::setStores(
    const QJsonArray& stores, const QString& currentStoreId, const QString& defaultStoreId)
{
    QJsonObject data { { QStringLiteral("records"), stores } };
    if (!currentStoreId.isEmpty())
        data.insert(QStringLiteral("currentStoreId"), currentStoreId);
    if (!defaultStoreId.isEmpty())
        data.insert(QStringLiteral("defaultStoreId"), defaultStoreId);
    setOpenRoute("GET", QStringLiteral("api/open/v1/stores"), FakeReply::json(ok(data)));
}

void FakeStorePlatform::setLoginData(const QString& account, const QJsonObject& extra)
{
    m_loginData.insert(account, extra);
}

void FakeStorePlatform::setWechatStatus(const QString& challengeId, const QString& status, const QString& account)
{
    // An unknown id gets an entry here but no status route. Leaving the account out clears it,
    // which also takes the challenge out of the demo's automatic progress.
    WechatChallenge& challenge = m_challenges[challengeId];
    challenge.status = status;
    challenge.account = account;
}

FakeReply FakeStorePlatform::wechatStatus(const QString& challengeId)
{
    WechatChallenge& challenge = m_challenges[challengeId];
    ++challenge.polls;
    QString status = challenge.status;
    // For the demo account the poll count overrides the stored status: polls 1 and 2 answer
    // "scanned", poll 3 and later "confirmed". Without the isEmpty() test, a challenge with no
    // account would match an unset demo account and confirm itself.
    if (!m_demoWechatAccount.isEmpty() && challenge.account == m_demoWechatAccount)
        status = challenge.polls >= 3 ? QStringLiteral("confirmed") : QStringLiteral("scanned");
    QJsonObject data { { QStringLiteral("status"), status } };
    // Only "confirmed" is matched in any letter case; the other two must be exact. The status goes
    // back as it was set, and each poll in a signed-in state issues another token.
    const bool signsIn = status.compare(QStringLiteral("confirmed"), Qt::CaseInsensitive) == 0
        || status == QStringLiteral("success") || status == QStringLiteral("logged_in");
    if (!challenge.account.isEmpty() && signsIn) {
        data.insert(QStringLiteral("token"), issueToken(challenge.account));
        data.insert(QStringLiteral("user"), QJsonObject { { QStringLiteral("account"), challenge.account } });
    }
    if (status == QStringLiteral("expired"))
        data.insert(QStringLiteral("message"), QStringLiteral("二维码已失效，请重新获取"));
    return FakeReply::json(ok(data));
}

void FakeStorePlatform::installDemo()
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
        FakeReply::json(
            ok(QJsonObject { { QStringLiteral("records"), QJsonArray() }, { QStringLiteral("total"), 0 } })));
    // Challenges issued from here on carry the demo account and confirm by polling.
    m_demoWechatAccount = account;
}

// Needs a token but no signature. The id is kept as sent, without a look at the stores list, and a
// body without "storeId" selects the empty string.
FakeReply FakeStorePlatform::switchStore(const RecordedRequest& request)
{
    if (tokenAccount(request).isEmpty())
        return rejection(QStringLiteral("UNAUTHORIZED"));
    m_selectedStore = request.json().value(QStringLiteral("storeId")).toString();
    return FakeReply::json(ok());
}

// Checks the token alone, since the secret needed for signing is what this answer hands out. Each
// call adds a device and leaves earlier ones valid.
FakeReply FakeStorePlatform::registerDevice(const RecordedRequest& request)
{
    const QString account = tokenAccount(request);
    if (account.isEmpty())
        return rejection(QStringLiteral("UNAUTHORIZED"));
    const QString deviceId = QStringLiteral("device-%1").arg(++m_serial);
    // Id128 writes the UUID as 32 hex digits without braces or hyphens. That text itself, not the
    // bytes it encodes, is the HMAC key later.
    const QString secret = QUuid::createUuid().toString(QUuid::Id128);
    m_devices.insert(deviceId, { account, secret });
    m_lastDeviceId = deviceId;
    return FakeReply::json(
        ok(QJsonObject { { QStringLiteral("deviceId"), deviceId }, { QStringLiteral("deviceSecret"), secret } }));
}

// Empty means a missing header, another scheme or an unknown token; callers treat all three as
// UNAUTHORIZED. The "Bearer " prefix is case-sensitive.
QString FakeStorePlatform::tokenAccount(const RecordedRequest& request) const
{
    const QByteArray authorization = request.header("authorization");
    if (!authorization.startsWith("Bearer "))
        return {};
    return m_tokens.value(QString::fromUtf8(authorization.mid(7)));
}

// Builds the text recursively, with sorted keys, arrays in their own order and no spaces: {"b":
// [2, 1], "a": null} becomes {"a":null,"b":[2,1]}. A signer has to produce the same bytes, or the
// body hash differs.
QByteArray FakeStorePlatform::canonical(const QJsonValue& value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        // Keys are ordered by UTF-16 code unit, not by code point: U+1F600 starts with the unit
        // D83D and so sorts before U+FF01.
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

QByteArray FakeStorePlatform::signedText(const RecordedRequest& request, const QByteArray& signedPath)
{
    // A GET without a body is hashed as the text null, while a POST without one is hashed as {},
    // because parsing nothing yields an empty object.
    const bool hasBody = request.method != "GET" || !request.body.isEmpty();
    const QJsonValue body = hasBody ? QJsonValue(QJsonDocument::fromJson(request.body).object()) : QJsonValue();
    return request.method + '\n' + signedPath + '\n' + request.header("x-zel-timestamp") + '\n'
        + request.header("x-zel-nonce") + '\n' + opensslSha256Hex(canonical(body));
}

// The order of the checks decides which message a test sees. A request with a bad signature and a
// used nonce reports the signature, since the nonce is looked up last.
QString FakeStorePlatform::signatureProblem(const RecordedRequest& request, const QString& account)
{
    const QByteArray deviceId = request.header("x-zel-device-id");
    if (!checkSignatures)
        return {};
    // With requireSignature off, a request that names no device passes, but one that names a
    // device is still checked in full.
    if (deviceId.isEmpty())
        return requireSignature ? QStringLiteral("OPEN_DEVICE_SIGNATURE_REQUIRED") : QString();
    const auto device = m_devices.constFind(QString::fromUtf8(deviceId));
    if (device == m_devices.constEnd())
        return QStringLiteral("OPEN_DEVICE_NOT_FOUND");
    if (device->account != account)
        return QStringLiteral("OPEN_DEVICE_USER_MISMATCH");
    const QByteArray nonce = request.header("x-zel-nonce");
    // A wrong signature version gets the same message as a nonce of the wrong length.
    if (nonce.size() != 36 || request.header("x-zel-signature-version") != "2")
        return QStringLiteral("OPEN_DEVICE_NONCE_INVALID");
    // Only "/zel-api" is cut, so the slash after it stays: "/zel-api/api/open/v1/orders" with the
    // query limit=5 is signed as "/api/open/v1/orders?limit=5". The percent-encoded path is used
    // because decoding would change the signed bytes.
    QByteArray signedPath = request.encodedPath.mid(QStringLiteral("/zel-api").size()).toUtf8();
    if (!request.query.isEmpty())
        signedPath += '?' + request.query.toUtf8();
    const QByteArray expected = opensslHmacHex(device->secret.toUtf8(), signedText(request, signedPath));
    // The expected value is in lower-case hex, so a signature in upper case does not match.
    if (request.header("x-zel-signature") != expected)
        return QStringLiteral("OPEN_DEVICE_SIGNATURE_INVALID");
    if (m_usedNonces.contains(nonce))
        return QStringLiteral("OPEN_DEVICE_NONCE_REPLAY");
    // A nonce is used up only once its signature holds, so a refused request can be sent again
    // with the same nonce and a correct signature.
    m_usedNonces.insert(nonce);
    ++m_acceptedSignatures;
    return {};
}

// Push events.

namespace {

const QString pushEventsPath = QStringLiteral("api/open/v1/push/events");

QString pushEventId(const QJsonObject& event)
{
    // The first key with a usable value wins; a blank string falls through to the next key.
    // Numbers are written with up to 15 digits, so 1234567 stays "1234567", where the default of
    // six would give "1.23457e+06" and an ack path that no client asks for.
    for (const char* key : { "id", "eventId", "EventId" }) {
        const QJsonValue value = event.value(QLatin1String(key));
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
        if (value.isDouble())
            return QString::number(value.toDouble(), 'g', 15);
    }
    return {};
}

} // namespace

// Call this once per request: a successful check uses up the nonce, so a second call would report
// a replay. Signature problems are added to m_rejections, a missing or unknown token is not.
QString FakeStorePlatform::openRequestProblem(const RecordedRequest& request)
{
    const QString account = tokenAccount(request);
    if (account.isEmpty())
        return QStringLiteral("UNAUTHORIZED");
    const QString problem = signatureProblem(request, account);
    if (!problem.isEmpty())
        m_rejections.append(problem);
    return problem;
}

void FakeStorePlatform::openPushQueue()
{
    if (std::exchange(m_pushQueueOpen, true))
        return;
    route(pushEventsPath, [this](const RecordedRequest& request) { return pushEvents(request); });
}

void FakeStorePlatform::queuePushEvent(const QJsonObject& event)
{
    openPushQueue();
    m_pushEvents.append(event);
    const QString id = pushEventId(event);
    // An event without an id is still delivered but has no ack path. Events that share an id share
    // one route, which stays after the event is gone so that a repeated ack is still answered.
    if (id.isEmpty() || m_pushAckRoutes.contains(id))
        return;
    m_pushAckRoutes.insert(id);
    route(QStringLiteral("%1/%2/ack").arg(pushEventsPath, id),
        [this](const RecordedRequest& request) { return ackPushEvent(request); });
}

FakeReply FakeStorePlatform::pushEvents(const RecordedRequest& request)
{
    if (const QString problem = openRequestProblem(request); !problem.isEmpty())
        return rejection(problem);
    // A missing or unreadable limit becomes 0 and yields an empty batch. Events stay queued after
    // a poll and are delivered again until acknowledged.
    const int limit = QUrlQuery(request.query).queryItemValue(QStringLiteral("limit")).toInt();
    QJsonArray records;
    for (const QJsonObject& event : std::as_const(m_pushEvents)) {
        if (records.size() >= limit)
            break;
        records.append(event);
    }
    return FakeReply::json(ok(QJsonObject { { QStringLiteral("records"), records } }));
}

FakeReply FakeStorePlatform::ackPushEvent(const RecordedRequest& request)
{
    if (const QString problem = openRequestProblem(request); !problem.isEmpty())
        return rejection(problem);
    const QString prefix = apiPath(pushEventsPath) + QLatin1Char('/');
    // From "/zel-api/api/open/v1/push/events/42/ack" the prefix is cut to leave "42/ack", then the
    // last four characters, leaving "42". The route guarantees the "/ack" ending.
    const QString id = request.path.mid(prefix.size()).chopped(QStringLiteral("/ack").size());
    m_pushAcks.append({ id, request.encodedPath, request.header("x-open-client-id"),
        request.json().value(QStringLiteral("clientId")).toString() });
    // One ack removes one event, so two queued events with the same id need two acks. The ack is
    // recorded above even when nothing is pending.
    const auto pending = std::find_if(
        m_pushEvents.begin(), m_pushEvents.end(), [&id](const QJsonObject& event) { return pushEventId(event) == id; });
    if (pending != m_pushEvents.end())
        m_pushEvents.erase(pending);
    return FakeReply::json(ok());
}

// Orders.

namespace {

const QString ordersPath = QStringLiteral("api/open/v1/orders");

} // namespace

// Takes the whole orders path over from setOpenRoute(): a GET reply stored there is no longer
// read, while replies for other methods still are. A setOpenRoute() for this path has to come
// before the first call, because a later one replaces this handler.
void FakeStorePlatform::openOrdersRoute()
{
    if (std::exchange(m_ordersRouteOpen, true))
        return;
    route(ordersPath, [this](const RecordedRequest& request) {
        if (const QString problem = openRequestProblem(request); !problem.isEmpty())
            return rejection(problem);
        if (request.method != "GET")
            return m_openRoutes.value(QString::fromLatin1(request.method) + QLatin1Char(' ') + ordersPath,
                FakeReply::json(QJsonObject {
                    { QStringLiteral("code"), 404 }, { QStringLiteral("message"), QStringLiteral("no route") } }));
        if (m_ordersHandler)
            return m_ordersHandler(request);
        const QString mode = QUrlQuery(request.query).queryItemValue(QStringLiteral("deliveryMode"));
        // A GET without deliveryMode looks up the empty string, so setModeOrders("", reply) sets
        // the answer for plain requests.
        return m_modeOrders.value(mode,
            FakeReply::json(
                ok(QJsonObject { { QStringLiteral("items"), QJsonArray() }, { QStringLiteral("total"), 0 } })));
    });
}

void FakeStorePlatform::setModeOrders(const QString& mode, const FakeReply& reply)
{
    openOrdersRoute();
    m_modeOrders.insert(mode, reply);
}

// Passing an empty function goes back to the replies set per mode.
void FakeStorePlatform::setOrdersHandler(std::function<FakeReply(const RecordedRequest&)> handler)
{
    openOrdersRoute();
    m_ordersHandler = std::move(handler);
}

QStringList FakeStorePlatform::orderQueries() const
{
    QStringList queries;
    // The list comes from the backend's record, so GETs that failed the checks or got a scripted
    // answer are in it too.
    for (const RecordedRequest& request : requestsTo(ordersPath)) {
        if (request.method == "GET")
            queries.append(QUrlQuery(request.query).toString(QUrl::FullyDecoded));
    }
    return queries;
}
