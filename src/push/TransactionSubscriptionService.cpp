/*
 * Keeps one logged-in WebSocket subscription alive and turns its messages into payment and
 * group-buy signals. A start opens the socket, then a login is sent, its good reply triggers the
 * subscribe request, and the reply to that brings a backlog which is delivered in batches
 * alongside live notices. Failures run through endConnection, which closes the link and arms a
 * growing reconnect delay, while a periodic health check catches steps that never finish. Notices
 * are deduplicated by key, and the newest accepted notify id decides where the next subscription
 * resumes. The token store's generation marks the session: when it changes, the link and the
 * per-session state are dropped.
 */
#include "TransactionSubscriptionService.h"

#include "PushLogging.h"
#include "RefundReceiptBuilder.h"
#include "SimpleWebSocketClient.h"
#include "backend/BackendClock.h"
#include "core/JsonRead.h"
#include "core/LogRedaction.h"
#include "core/Money.h"
#include "settings/TokenStore.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator64>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// Sent with connectionUnstable once an outage has lasted long enough; its counterpart below goes
// with connectionRestored.
const QString UnstableMessage = QStringLiteral("当前网络不太好，服务连接异常，请检查网络。系统会持续为您连接服务器。");
const QString RestoredMessage = QStringLiteral("服务器连接成功");

constexpr std::array typeKeys { "_type"_L1, "type"_L1 };
// The order of keys is their precedence: findOrderObject stops at the first one that holds an
// object.
constexpr std::array noticeOrderKeys { "order"_L1, "Order"_L1, "data"_L1, "Data"_L1, "payload"_L1, "Payload"_L1 };
constexpr std::array innerOrderKeys { "order"_L1, "Order"_L1 };
// These lists go to findOrderArray, where an array under an earlier key wins over one under a
// later key.
constexpr std::array backlogKeys { "orderList"_L1, "OrderList"_L1, "data"_L1, "Data"_L1, "payload"_L1, "Payload"_L1 };
constexpr std::array groupBuyListKeys { "list"_L1, "List"_L1, "data"_L1, "Data"_L1, "payload"_L1, "Payload"_L1 };
constexpr std::array nestedListKeys { "orderList"_L1, "OrderList"_L1, "list"_L1, "List"_L1, "rows"_L1, "Rows"_L1,
    "items"_L1, "Items"_L1 };

// The id is only lower-case hex digits and hyphens, so it needs no JSON escaping.
QString freshId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString messageType(const QJsonObject& message)
{
    return JsonRead::readNonEmptyString(message, typeKeys);
}

// Printable ASCII without quote or backslash: JSON holds it as it is.
bool isPlainJsonText(QStringView text)
{
    // Empty text passes too, which is why sendAck tests the request id for emptiness separately.
    return std::all_of(text.begin(), text.end(),
        [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\'; });
}

QString messageRequestId(const QJsonObject& message)
{
    return JsonRead::trimmedString(message.value("_requestId"_L1));
}

// Only a JSON number holding a whole value counts; text, fractions and the rest are "absent".
std::optional<qint64> messageCode(const QJsonObject& message)
{
    const QJsonValue value = message.value("code"_L1);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The bound sits just under 2^63 (about 9.22e18), so the conversion below cannot overflow. For
    // example -101 passes, while 0.5 fails because its truncated value is 0.
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 9.2e18)
        return std::nullopt;
    return JsonRead::numberToInt64(value);
}

// Takes the first key whose value is an object, then looks inside that for a deeper "order" and
// prefers it. So {"data":{"order":{"id":5}}} gives {"id":5}, and {"data":{"id":5}} gives the same,
// because nothing deeper is found. An empty result means no order.
QJsonObject findOrderObject(const QJsonObject& object, JsonRead::Keys keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isObject())
            continue;
        const QJsonObject candidate = value.toObject();
        const QJsonObject inner = findOrderObject(candidate, innerOrderKeys);
        // The first object found settles the search; later keys are not tried.
        return inner.isEmpty() ? candidate : inner;
    }
    return {};
}

// Returns the first array found under the keys, looking into objects on the way with
// nestedListKeys. So {"data":{"rows":[a,b]}} gives [a,b]. An array directly under a key is
// returned even when empty, whereas an object without a filled list lets the search go on to the
// next key.
QJsonArray findOrderArray(const QJsonObject& object, JsonRead::Keys keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isArray())
            return value.toArray();
        if (value.isObject()) {
            const QJsonArray nested = findOrderArray(value.toObject(), nestedListKeys);
            if (!nested.isEmpty())
                return nested;
        }
    }
    return {};
}

// Builds the text that tells a repeated notice from a new one, the notify id being preferred. With
// no notify id and push order 42, a paid notice gives "order:42:paid". An empty key means the
// notice cannot be identified, and deliverOrderIfNew then lets it through without a duplicate
// check.
QString notificationDedupKey(const PaymentNotice& order)
{
    if (order.notifyId >= 1)
        return QStringLiteral("notify:%1").arg(order.notifyId);
    const qint64 orderId = order.pushOrderId;
    if (orderId < 1)
        return {};
    // Without notify ids a payment and each later refund of the same order are still notices of
    // their own: a refund is told apart by its refund number, else by its amount and time, so a
    // second partial refund is not taken for a repeat of the first.
    if (order.refunded)
        return QStringLiteral("order:%1:refund:%2").arg(orderId).arg(refundIdentity(order, order));
    // Tested after the refund case because a notice can be both paid and refunded; the other way
    // round, a refund would share the key of its payment and be dropped as a repeat.
    if (order.paid)
        return QStringLiteral("order:%1:paid").arg(orderId);
    return QStringLiteral("order:%1").arg(orderId);
}

} // namespace

TransactionSubscriptionService::TransactionSubscriptionService(
    const QUrl& url, TokenStore* tokenStore, const BackendClock& backendClock, QObject* parent)
    : QObject(parent)
    , m_url(url)
    , m_tokenStore(tokenStore)
    , m_client(new SimpleWebSocketClient(this))
    , m_backendClock(backendClock)
    , m_sessionStartedAt(backendClock.mark())
{
    // Timeouts and delays are measured on this elapsed time instead of the wall clock, so setting
    // the system time does not disturb them. The code reads it through m_clock, which setClock can
    // replace.
    m_elapsed.start();
    m_clock = [this] { return m_elapsed.elapsed(); };

    m_heartbeatTimer.setInterval(m_timings.heartbeatIntervalMs);
    m_reconnectTimer.setSingleShot(true);
    // A coarse timer may fire somewhat early, and connectSubscription would then find
    // m_nextConnectAt still ahead and have to wait again.
    m_reconnectTimer.setTimerType(Qt::PreciseTimer);
    m_healthTimer.setInterval(m_timings.healthCheckIntervalMs);
    m_backlogTimer.setSingleShot(true);
    // A zero interval fires on the next event-loop turn, which gives the turn between two backlog
    // batches.
    m_backlogTimer.setInterval(0);

    connect(&m_backlogTimer, &QTimer::timeout, this, &TransactionSubscriptionService::deliverBacklogBatch);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &TransactionSubscriptionService::sendHeartbeat);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &TransactionSubscriptionService::connectSubscription);
    connect(&m_healthTimer, &QTimer::timeout, this, &TransactionSubscriptionService::checkConnectionHealth);

    connect(m_client, &SimpleWebSocketClient::connected, this, &TransactionSubscriptionService::onClientConnected);
    connect(m_client, &SimpleWebSocketClient::disconnected, this,
        [this] { endConnection(QStringLiteral("socket disconnected")); });
    // Socket activity counts as a sign of life even when no text message comes of it, so the
    // inbound staleness check is fed from here as well as from handleTextMessage.
    connect(m_client, &SimpleWebSocketClient::activityReceived, this, [this] { m_lastInboundAt = now(); });
    connect(m_client, &SimpleWebSocketClient::textMessageReceived, this,
        &TransactionSubscriptionService::handleTextMessage);
    // The link is closed and the retry arranged before the error is passed on, so a receiver
    // already sees the settled state. Errors that arrive after a stop are dropped.
    connect(m_client, &SimpleWebSocketClient::errorOccurred, this, [this](const QString& message) {
        if (!m_running)
            return;
        endConnection(message);
        emit errorOccurred(message);
    });
}

TransactionSubscriptionService::~TransactionSubscriptionService()
{
    // The client is destroyed after our members; nothing of it may call back in here.
    disconnect(m_client, nullptr, this, nullptr);
    m_client->abortConnection();
}

// Running timers take the new intervals at once; the reconnect delays are read from m_timings when
// the next retry is scheduled.
void TransactionSubscriptionService::setTimings(const Timings& timings)
{
    m_timings = timings;
    m_heartbeatTimer.setInterval(timings.heartbeatIntervalMs);
    m_healthTimer.setInterval(timings.healthCheckIntervalMs);
}

void TransactionSubscriptionService::setClock(std::function<qint64()> monotonicMs)
{
    m_clock = std::move(monotonicMs);
}

// Makes the next subscription reach back to an earlier time. Requests of the same session are
// merged to the earliest one: 5000 followed by 3000 keeps 3000, and a later 8000 changes nothing.
// A request made in another session is replaced instead of merged. The wish stays until a matching
// subscribe reply arrives, so it survives a reconnect.
void TransactionSubscriptionService::askNextSubscriptionFrom(qint64 epochMs)
{
    // Zero in m_askFromMs means that no look-back is wanted, so it cannot serve as a time.
    if (epochMs <= 0)
        return;
    const qint64 session = m_tokenStore ? m_tokenStore->generation() : 0;
    m_askFromMs = m_askFromMs > 0 && m_askFromSession == session ? std::min(m_askFromMs, epochMs) : epochMs;
    m_askFromSession = session;
    // A subscription already made asked from later: it is made again, from there.
    if (linkIsLive())
        sendOrderSubscribe();
}

qint64 TransactionSubscriptionService::now() const
{
    // Time fields use 0 for "not set". With a clock that starts at 0, adding one makes the first
    // reading 1, so a real time is not mistaken for an unset one.
    return m_clock() + 1;
}

qint64 TransactionSubscriptionService::subscribeFromId() const
{
    // The newest id received is the backend's own word of how far this link got: asking from any
    // later time (a clock running fast) would skip what was paid while the link was down.
    if (m_lastNotifyId > 0)
        return m_lastNotifyId;
    return m_backendClock.sessionFromMs(m_sessionStartedAt);
}

QString TransactionSubscriptionService::trimmedAccessToken() const
{
    return m_tokenStore ? m_tokenStore->accessToken().trimmed() : QString();
}

// An open socket is not enough: until the login reply has come, the link counts as connecting, not
// live.
bool TransactionSubscriptionService::linkIsLive() const
{
    return m_client->isOpen() && m_loggedIn;
}

// Starts one connection attempt if the service runs, the network is up and there is a token. It
// can be called at any time: an attempt under way or a live link makes it return, and a back-off
// still running is respected. The outcome arrives through the client's signals or the health
// check's timeout.
void TransactionSubscriptionService::connectSubscription()
{
    if (!m_running || !m_networkAvailable || trimmedAccessToken().isEmpty())
        return;
    if (m_connecting || linkIsLive())
        return;
    const qint64 current = now();
    // A call during the back-off only waits out the rest: with the next attempt due at 9000 and
    // the time at 7500, the timer is set to 1500 ms.
    if (m_nextConnectAt > current) {
        m_reconnectTimer.start(int(m_nextConnectAt - current));
        return;
    }

    m_reconnectTimer.stop();
    // Zero lets scheduleReconnect work out a fresh delay if this attempt fails too; a value left
    // here would be taken as the time of a retry still to come.
    m_nextConnectAt = 0;
    m_connecting = true;
    m_connectStartedAt = current;
    m_loggedIn = false;
    ++m_connectionId;
    // Remembered for the subscribe reply, which announces the restored connection only after
    // earlier trouble and not on a first clean connect.
    m_reconnecting = m_failingSince != 0 || m_lastUnstableNoticeAt != 0 || m_reconnectAttempt > 0;

    qCInfo(lcPush).noquote() << "Transaction subscription connecting:" << loggableUrl(m_url)
                             << "connection=" << m_connectionId << "terminalCount=" << m_terminalIds.size();
    m_client->openWebSocket(m_url);
}

void TransactionSubscriptionService::onClientConnected()
{
    // The state may have moved on while the socket was opening; a connection nobody waits for any
    // more is dropped before a login is sent.
    if (!m_running || !m_networkAvailable || !m_connecting) {
        m_client->abortConnection();
        return;
    }
    qCInfo(lcPush).noquote() << "Transaction subscription websocket connected: connection=" << m_connectionId;
    m_reconnectTimer.stop();
    // A failed send goes through endConnection, which clears m_connecting; the check below then
    // keeps the heartbeat timer from starting for a closed link.
    sendLogin();
    // Heartbeats run from the login request on, before its reply.
    if (m_connecting && m_client->isOpen())
        m_heartbeatTimer.start();
}

// Adds a fresh request id unless the caller has set one. False means the socket was not open or
// did not take the whole frame.
bool TransactionSubscriptionService::sendJsonMessage(QJsonObject message)
{
    if (!m_client->isOpen())
        return false;
    if (!message.contains("_requestId"_L1))
        message.insert("_requestId"_L1, freshId());
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    // Only the type is logged, since the login message carries the access token. Heartbeats are
    // left out to keep the log readable.
    const QString type = message.value("_type"_L1).toString();
    if (type != u"heartbeat")
        qCInfo(lcPush).noquote() << "Transaction subscription send:" << type;
    return m_client->sendTextMessage(text);
}

void TransactionSubscriptionService::sendLogin()
{
    const QJsonObject login { { "_type"_L1, "login"_L1 },
        { "token"_L1, m_tokenStore ? m_tokenStore->accessToken() : QString() }, { "id"_L1, freshId() } };
    if (!sendJsonMessage(login))
        endConnection(QStringLiteral("login send failed"));
}

// Asks for notices of the current terminals, after login and again on a live link when the
// terminals or the look-back change. Without terminals nothing is sent, and setTerminalIds
// subscribes once there are some.
void TransactionSubscriptionService::sendOrderSubscribe()
{
    if (!m_loggedIn || m_terminalIds.isEmpty())
        return;
    qint64 lastId = subscribeFromId();
    QJsonObject subscribe { { "_type"_L1, "orderSubscribe"_L1 } };
    if (m_askFromMs > 0) {
        // Its reply is told from that of a subscription made before by its request id.
        m_askFromRequestId = freshId();
        subscribe.insert("_requestId"_L1, m_askFromRequestId);
        // The dedup keys keep out what this link has delivered already; the rest is told apart on delivery.
        m_earlierUpTo = m_askFromMs < lastId ? lastId : 0;
        // Notify ids and epoch milliseconds are compared on one scale. If the link had got to 1000
        // and 600 is asked for, 600 is sent and m_earlierUpTo becomes 1000; if 1200 is asked for,
        // 1000 is sent and nothing is marked as earlier.
        lastId = std::min(lastId, m_askFromMs);
    }
    qCInfo(lcPush).noquote() << "Transaction subscription subscribe:"
                             << "lastNotifyId=" << lastId << "terminalCount=" << m_terminalIds.size();
    // Subscribing again while a reply is awaited keeps the first send time, so a run of terminal
    // changes cannot keep pushing the timeout back.
    if (!m_subscribePending) {
        m_subscribePending = true;
        m_subscribeSentAt = now();
    }
    QJsonArray terminals;
    for (qint64 id : std::as_const(m_terminalIds)) {
        if (id > 0)
            terminals.append(id);
    }
    subscribe.insert("lastId"_L1, lastId);
    subscribe.insert("terminalList"_L1, terminals);
    if (!sendJsonMessage(subscribe))
        endConnection(QStringLiteral("subscription send failed"));
}

void TransactionSubscriptionService::sendHeartbeat()
{
    if (!m_running)
        return;
    // The timer can fire after the socket has gone; this turns that into an ordinary reconnect.
    if (!m_client->isOpen()) {
        endConnection(QStringLiteral("heartbeat connection unavailable"));
        return;
    }
    // The time moves only on a successful send, and the health check judges a stale heartbeat by
    // it.
    if (sendJsonMessage(QJsonObject { { "_type"_L1, "heartbeat"_L1 } }))
        m_lastHeartbeatAt = now();
    else
        endConnection(QStringLiteral("heartbeat send failed"));
}

void TransactionSubscriptionService::sendAck(const QString& type, const QString& requestId)
{
    // Every notice is acknowledged: an id that needs no escaping goes straight into the text the
    // serialiser would write (its keys in the same order), without an object and a document.
    if (!requestId.isEmpty() && isPlainJsonText(requestId) && isPlainJsonText(type)) {
        if (!m_client->isOpen())
            return;
        qCInfo(lcPush).noquote() << "Transaction subscription send:" << type;
        // For request id a1 and type orderNotify this sends
        // {"_requestId":"a1","_type":"orderNotify","code":0}.
        m_client->sendTextMessage(
            u"{\"_requestId\":\""_s + requestId + u"\",\"_type\":\""_s + type + u"\",\"code\":0}"_s);
        return;
    }
    // Ids with quotes, backslashes, control or non-ASCII characters come here so that the
    // serialiser escapes them. An empty id is left out, and sendJsonMessage then puts in a fresh
    // one.
    QJsonObject ack { { "_type"_L1, type }, { "code"_L1, 0 } };
    if (!requestId.isEmpty())
        ack.insert("_requestId"_L1, requestId);
    sendJsonMessage(ack);
}

// Sorts one incoming message by type. The session is checked first, because a message that arrives
// after the token store's generation has changed belongs to the old login; handleSessionChange has
// then closed the link and the message is dropped.
void TransactionSubscriptionService::handleTextMessage(const QString& text)
{
    if (handleSessionChange() || !m_running || (!m_connecting && !m_loggedIn))
        return;
    m_lastInboundAt = now();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcPush).noquote() << "Transaction subscription ignored invalid websocket message: size="
                                    << text.size();
        return;
    }
    const QJsonObject message = document.object();
    const QString type = messageType(message);
    const std::optional<qint64> code = messageCode(message);

    // Checked before the type, so that this code ends the link on whatever message carries it. An
    // absent code reads as 0 here and does not count as an error.
    if (code.value_or(0) == -101) {
        endConnection(QStringLiteral("authentication expired"));
        reportAuthenticationRejected();
        return;
    }

    if (type == u"login") {
        // A login reply counts only while one is awaited; a repeat on a live link must not
        // subscribe again.
        if (!m_connecting || m_loggedIn)
            return;
        // A reply without a code is a failed login, but it is not reported as a rejected token:
        // that needs a -1 really present in the message, hence the has_value test below.
        const qint64 loginCode = code.value_or(-1);
        qCInfo(lcPush).noquote() << "Transaction subscription login response:" << loginCode;
        if (loginCode == 0) {
            m_connecting = false;
            m_loggedIn = true;
            // Both staleness clocks start from the login, so the health check does not measure
            // from an earlier connection.
            m_lastHeartbeatAt = m_lastInboundAt = now();
            // The flags are already set when receivers hear of it. If one of them stops the
            // service, m_loggedIn is cleared again and sendOrderSubscribe returns without sending.
            emit connectedChanged(true);
            sendOrderSubscribe();
        } else {
            endConnection(QStringLiteral("login response code=%1").arg(loginCode));
            if (loginCode == -1 && code.has_value())
                reportAuthenticationRejected();
        }
        return;
    }

    if (type.isEmpty() && code.has_value() && *code != 0) {
        // Read before endConnection, which clears both flags.
        const bool loginAwaited = m_connecting && !m_loggedIn;
        endConnection(QStringLiteral("untyped response code=%1").arg(*code));
        if (loginAwaited && *code == -1)
            reportAuthenticationRejected();
        return;
    }

    // Its arrival has already refreshed m_lastInboundAt above, and that is all a heartbeat reply
    // is for.
    if (type == u"heartbeat")
        return;

    if (type == u"orderSubscribe") {
        if (!m_loggedIn)
            return;
        // As with the login, a missing code counts as a failure.
        const qint64 subscribeCode = code.value_or(-1);
        if (subscribeCode != 0) {
            endConnection(QStringLiteral("subscription response code=%1").arg(subscribeCode));
            return;
        }
        handleOrderSubscribeReply(message);
        return;
    }

    if (type == u"orderNotify") {
        const QJsonObject order = findOrderObject(message, noticeOrderKeys);
        // Acknowledged before delivery, so receivers' work does not hold up the answer, and also
        // when no order was found in the message.
        sendAck(QStringLiteral("orderNotify"), messageRequestId(message));
        if (order.isEmpty())
            qCWarning(lcPush).noquote() << "Transaction subscription orderNotify missing order payload: size="
                                        << text.size();
        else
            deliverOrderIfNew(readPaymentNotice(order));
        return;
    }

    if (type == u"gdpkNotify") {
        const QJsonArray list = findOrderArray(message, groupBuyListKeys);
        sendAck(QStringLiteral("gdpkNotify"), messageRequestId(message));
        // Group-buy notices are deduplicated by the pipeline, not here.
        if (!list.isEmpty()) {
            emit groupBuyNotified(list);
            emit ordersNotified();
        }
        return;
    }

    qCInfo(lcPush).noquote() << "Transaction subscription ignored websocket message type:" << type;
}

// Completes a subscription: clears the pending state, announces a recovery if there was an outage,
// then queues the backlog and delivers its first batch.
void TransactionSubscriptionService::handleOrderSubscribeReply(const QJsonObject& message)
{
    const qint64 current = now();
    m_subscribePending = false;
    m_subscribeSentAt = 0;
    // Set by the first good reply of a connection and kept by later ones, so subscribing again
    // does not restart the stable period.
    if (m_stableSince == 0)
        m_stableSince = current;

    // Taken before the outage fields are cleared below; they are cleared before the signal, so one
    // recovery is announced once.
    const bool restored = m_reconnecting || m_failingSince != 0 || m_lastUnstableNoticeAt != 0;
    m_failingSince = 0;
    m_lastUnstableNoticeAt = 0;
    m_reconnecting = false;
    if (restored)
        emit connectionRestored(RestoredMessage);

    // A receiver may stop the service meanwhile; the backlog of this reply is still delivered to its end.
    const QJsonArray backlog = findOrderArray(message, backlogKeys);
    qCInfo(lcPush).noquote() << "Transaction subscription subscribe order count:" << backlog.size();
    // A reply without a request id answers the last subscription made.
    qint64 earlierUpTo = 0;
    // With a look-back outstanding, a reply bearing another request id belongs to a subscription
    // made before it. It leaves the look-back in place for the right reply.
    const QString requestId = messageRequestId(message);
    if (!m_askFromRequestId.isEmpty() && (requestId.isEmpty() || requestId == m_askFromRequestId)) {
        // Emptied on reading, so that later backlogs are not marked as earlier by this look-back.
        earlierUpTo = std::exchange(m_earlierUpTo, 0);
        m_askFromMs = 0;
        m_askFromRequestId.clear();
    }
    for (const QJsonValue& element : backlog) {
        if (!element.isObject())
            continue;
        // Read here, once: the next subscription asks from the newest id even while part of this backlog waits.
        PaymentNotice notice = readPaymentNotice(element.toObject());
        // With earlierUpTo at 1000, id 800 is earlier and 1001 is not. A notice without an id
        // cannot be placed and counts as current.
        const bool earlier = notice.notifyId > 0 && notice.notifyId <= earlierUpTo;
        // An earlier one is from before where this link had got: it must not take the next
        // subscription back there.
        if (!earlier)
            updateLastNotifyId(notice);
        m_pendingBacklog.append({ std::move(notice), earlier });
    }
    // The first batch goes out at once. Notices still waiting from a previous reply stay ahead of
    // the new ones in the queue.
    deliverBacklogBatch();
}

void TransactionSubscriptionService::deliverBacklogBatch()
{
    // A long backlog goes out in batches with event-loop turns between them, so that
    // acknowledgements, heartbeats and the window are not held up behind hundreds of orders.
    int delivered = 0;
    m_deliveringBacklog = true;
    while (!m_pendingBacklog.isEmpty() && delivered < BacklogBatchSize) {
        // Taken off the queue before delivery: a receiver may cause a session change that clears
        // the queue, and this copy stays valid while the loop tests for emptiness again.
        const BacklogNotice pending = m_pendingBacklog.takeFirst();
        deliverOrderIfNew(pending.notice, pending.earlier);
        ++delivered;
    }
    m_deliveringBacklog = false;
    if (!m_pendingBacklog.isEmpty())
        m_backlogTimer.start();
}

// The common path for live notices and the backlog: drops impossible payments and repeats, then
// emits the signals. Earlier notices, fetched by a look-back, get only their own signal and not
// the ones for fresh orders.
void TransactionSubscriptionService::deliverOrderIfNew(const PaymentNotice& order, bool earlier)
{
    if (order.json.isEmpty())
        return;
    updateLastNotifyId(order);
    // A payment no payment could have been created for (amount missing, unreadable, not positive or
    // beyond the creation bound) is acknowledged but handed to nobody: nothing announces, prints, pushes
    // or counts it. It takes no dedup key either, so a corrected notice of the order still comes through.
    if (order.paid && !order.refunded && !Money::isPaymentAmount(order.amountCents)) {
        qCWarning(lcPush).noquote() << "Transaction subscription payment notice with impossible amount dropped:"
                                    << "orderId=" << order.orderId << "notifyId=" << order.notifyId
                                    << "amountCents=" << order.amountCents;
        return;
    }
    const QString key = notificationDedupKey(order);
    if (!key.isEmpty()) {
        if (m_deliveredKeys.contains(key)) {
            qCInfo(lcPush).noquote() << "Transaction subscription duplicate order ignored:"
                                     << QStringLiteral("\"%1\"").arg(key);
            return;
        }
        // The key is stored before the signals go out, so a repeat handled during them is already
        // recognised. The set answers lookups and the list remembers the order, so the oldest keys
        // go first once the limit is passed.
        m_deliveredKeys.insert(key);
        m_deliveredKeyOrder.append(key);
        while (m_deliveredKeyOrder.size() > MaxDeliveredKeys)
            m_deliveredKeys.remove(m_deliveredKeyOrder.takeFirst());
    }
    if (earlier) {
        qCInfo(lcPush).noquote() << "Transaction subscription earlier notice delivered:"
                                 << "orderId=" << order.orderId << "notifyId=" << order.notifyId;
        emit earlierNoticeDelivered(order);
        return;
    }
    emit paymentOrderNotified(order);
    // A notice that states a refunded amount is still passed on as an order, but it is not
    // announced as a plain payment.
    if (order.paid && !order.refunded && order.statedRefundCents <= 0)
        emit paidOrderNotified(order.amountCents, order.orderIdText(), order.methodName);
    emit ordersNotified();
}

// Moves the resume point forward only, and only to ids the backend clock finds plausible for this
// session.
void TransactionSubscriptionService::updateLastNotifyId(const PaymentNotice& order)
{
    if (order.notifyId <= m_lastNotifyId)
        return;
    // An id from long before the session would make the next subscription ask for everything since.
    if (m_backendClock.isFarBehind(order.notifyId, m_sessionStartedAt))
        return;
    // An id far ahead of the backend's time would make every later subscription ask for the backlog
    // after it, so that no payment made while the link was down is ever delivered again this session.
    // However many such ids agree, they say nothing of the backend's time. The notice itself is
    // still handled.
    if (m_backendClock.isFarAhead(order.notifyId)) {
        // Logged once per session; handleSessionChange clears the flag.
        if (!m_farAheadIdLogged) {
            m_farAheadIdLogged = true;
            qCWarning(lcPush).noquote() << "Transaction subscription notify id far ahead of the clock kept out of "
                                           "the last-seen id:"
                                        << "notifyId=" << order.notifyId << "orderId=" << order.orderId
                                        << "lastNotifyId=" << subscribeFromId();
        }
        return;
    }
    m_lastNotifyId = order.notifyId;
}

// The common way out for a failed link. It closes first, because scheduleReconnect does nothing
// while the link is connecting or live. Several reports of one failure do no harm: the later ones
// find the link closed and the retry timer already running, so the delay does not grow twice.
void TransactionSubscriptionService::endConnection(const QString& reason)
{
    if (!m_running)
        return;
    if (m_connecting || m_loggedIn) {
        qCWarning(lcPush).noquote() << "Transaction subscription connection ended:"
                                    << "connection=" << m_connectionId << "reason=" << reason;
        closeConnection();
    }
    scheduleReconnect();
}

void TransactionSubscriptionService::closeConnection()
{
    // Kept before the flags are cleared. An attempt that never got as far as login also counts, so
    // connectedChanged(false) can come without a true before it.
    const bool wasUp = m_loggedIn || m_connecting;
    m_loggedIn = false;
    m_connecting = false;
    m_subscribePending = false;
    m_connectStartedAt = 0;
    m_subscribeSentAt = 0;
    m_stableSince = 0;
    m_heartbeatTimer.stop();
    m_client->abortConnection();
    // Emitted last, when the socket is closed and the connection state is reset, so receivers do
    // not act on a half-closed link.
    if (wasUp)
        emit connectedChanged(false);
}

// Arms the retry timer with a delay that doubles per attempt up to a limit. A retry already armed
// is left alone.
void TransactionSubscriptionService::scheduleReconnect()
{
    if (!m_running || !m_networkAvailable || m_connecting || linkIsLive() || trimmedAccessToken().isEmpty()
        || m_reconnectTimer.isActive())
        return;
    const qint64 current = now();
    // A retry was already planned but its timer was stopped, for instance by a network loss. Its
    // time still holds: the rest is waited out, or 1 ms if it has passed.
    if (m_nextConnectAt != 0) {
        m_reconnectTimer.start(int(std::max<qint64>(m_nextConnectAt - current, 1)));
        return;
    }

    // Marks the start of the outage; further failures keep it, so its length is measured from the
    // first one until a subscription succeeds.
    if (m_failingSince == 0)
        m_failingSince = current;
    if (current - m_failingSince >= UnstableAfterMs
        && (m_lastUnstableNoticeAt == 0 || current - m_lastUnstableNoticeAt >= UnstableRepeatMs)) {
        m_lastUnstableNoticeAt = current;
        emit connectionUnstable(UnstableMessage);
    }

    const int base = std::max(m_timings.reconnectBaseDelayMs, 1);
    // With a base of 1000 ms the delays are 1000, 2000, 4000 and so on; the shift stops at 6,
    // which gives 64000 before the maximum is applied. Shifting in 64 bits keeps a large base from
    // overflowing.
    const qint64 exponential = qint64(base) << std::min(m_reconnectAttempt, 6);
    const int delay = int(std::min<qint64>(exponential, std::max(m_timings.reconnectMaxDelayMs, base)));
    // Jitter of up to a tenth, so that many stations do not reconnect in step.
    QRandomGenerator* generator = QRandomGenerator64::global();
    const quint64 draw = generator->generate(); // 32 bits, scaled into 0 .. delay / 10
    // For a delay of 1000 the factor is 101, and the shift by 32 scales the draw to 0 .. 100 ms.
    const int jitter = int((draw * quint64(delay / 10 + 1)) >> 32);
    const int total = delay + jitter;
    m_reconnectAttempt = std::min(m_reconnectAttempt + 1, 7);

    m_nextConnectAt = current + total;
    m_reconnectTimer.setInterval(total);
    qCInfo(lcPush).noquote() << "Transaction subscription reconnect scheduled in ms:" << total
                             << "attempt=" << m_reconnectAttempt;
    m_reconnectTimer.start();
}

// Runs on a timer and looks for what no signal would report: a changed session, a missing token, a
// step without an answer, or a link gone quiet. The checks follow the stages of a connection, and
// a stage still within its time ends the check.
void TransactionSubscriptionService::checkConnectionHealth()
{
    handleSessionChange();
    if (!m_running || !m_networkAvailable)
        return;
    // Without a token no login is possible, so the planned retry is dropped together with its
    // remaining delay.
    if (trimmedAccessToken().isEmpty()) {
        m_reconnectTimer.stop();
        m_nextConnectAt = 0;
        closeConnection();
        return;
    }
    if (m_terminalIds.isEmpty()) {
        qCWarning(lcPush).noquote() << "Transaction subscription health check skipped: terminal list is empty";
        return;
    }
    const qint64 current = now();
    // One limit covers both opening the socket and waiting for the login reply.
    if (m_connecting) {
        if (current - m_connectStartedAt >= ConnectTimeoutMs)
            endConnection(QStringLiteral("connection or login timed out"));
        return;
    }
    if (m_subscribePending) {
        if (current - m_subscribeSentAt >= SubscribeTimeoutMs)
            endConnection(QStringLiteral("subscription timed out"));
        return;
    }

    const bool heartbeatStale
        = m_loggedIn && (m_lastHeartbeatAt == 0 || current - m_lastHeartbeatAt > HeartbeatStaleMs);
    // Outgoing heartbeats can seem to succeed on a dead connection; only incoming traffic shows
    // that the other side is still there.
    const bool inboundStale = m_loggedIn && (m_lastInboundAt == 0 || current - m_lastInboundAt > InboundStaleMs);
    if (heartbeatStale) {
        endConnection(QStringLiteral("heartbeat timer stale"));
    } else if (inboundStale) {
        endConnection(QStringLiteral("inbound messages stale"));
    } else if (!linkIsLive() || !m_heartbeatTimer.isActive()) {
        endConnection(QStringLiteral("connection unavailable"));
    } else if (m_stableSince != 0 && current - m_stableSince >= StableResetMs) {
        // The back-off restarts only after a subscription has held for the whole stable period.
        // Resetting it at login would let a link that keeps dropping retry at the shortest delay
        // each time.
        m_reconnectAttempt = 0;
        m_lastAuthRejectedAt = 0;
    }
}

// Reports at most once per AuthRejectedRepeatMs, since retries go on and each may be refused
// again. A stable link, a new session or a stop clears the limit.
void TransactionSubscriptionService::reportAuthenticationRejected()
{
    if (!m_running || !m_networkAvailable)
        return;
    const qint64 current = now();
    if (m_lastAuthRejectedAt != 0 && current - m_lastAuthRejectedAt < AuthRejectedRepeatMs)
        return;
    m_lastAuthRejectedAt = current;
    emit authenticationRejected();
}

// Compares the token store's generation with the one last seen and, if it differs, resets what
// belongs to the old session. Returns true on a change, so that callers can drop a message or
// connect anew.
bool TransactionSubscriptionService::handleSessionChange()
{
    const qint64 generation = m_tokenStore ? m_tokenStore->generation() : 0;
    if (generation == m_sessionGeneration)
        return false;
    // Stored before closeConnection emits its signal, so a call coming back in from a receiver
    // sees no second change.
    m_sessionGeneration = generation;
    // A kept payment brought back for this session keeps its look-back; one of another session does not.
    if (m_askFromSession != generation)
        m_askFromMs = 0;
    m_askFromRequestId.clear();
    m_earlierUpTo = 0;
    closeConnection();
    m_reconnectTimer.stop();
    m_nextConnectAt = 0;
    m_reconnectAttempt = 0;
    m_lastAuthRejectedAt = 0;
    m_lastNotifyId = 0;
    m_sessionStartedAt = m_backendClock.mark();
    m_farAheadIdLogged = false;
    // Orders of the previous session's backlog are not delivered into the new one.
    m_pendingBacklog.clear();
    m_backlogTimer.stop();
    m_deliveredKeys.clear();
    m_deliveredKeyOrder.clear();
    // The new session has to supply its own terminals; until setTerminalIds is called with some,
    // nothing is subscribed.
    m_terminalIds.clear();
    return true;
}

void TransactionSubscriptionService::setNetworkAvailable(bool available)
{
    if (available == m_networkAvailable)
        return;
    m_networkAvailable = available;
    qCInfo(lcPush).noquote() << "Transaction subscription network available:" << (available ? "true" : "false");
    if (available) {
        // A returning network goes through the back-off instead of connecting at once.
        scheduleReconnect();
        return;
    }
    m_reconnectTimer.stop();
    closeConnection();
    // The outage counts from the loss of the network, so the time offline is part of what the
    // unstable notice measures.
    if (m_running && m_failingSince == 0)
        m_failingSince = now();
}

// Keeps positive ids once each, in the order given: 3, 3, 0, 5 becomes 3, 5. A live link
// subscribes again only if the resulting list differs.
void TransactionSubscriptionService::setTerminalIds(const QList<qint64>& terminalIds)
{
    const bool changed = handleSessionChange();
    QList<qint64> ids;
    for (qint64 id : terminalIds) {
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    }
    if (ids == m_terminalIds && !changed)
        return;
    m_terminalIds = ids;
    if (linkIsLive())
        sendOrderSubscribe();
    else if (changed && m_running)
        connectSubscription();
}

void TransactionSubscriptionService::startSubscription(const QList<qint64>& terminalIds)
{
    // Done before m_running is set, so on a first start the connection is opened below and not
    // from inside this call.
    setTerminalIds(terminalIds);
    const bool wasRunning = m_running;
    m_running = true;
    if (!m_healthTimer.isActive())
        m_healthTimer.start();
    // A repeated start leaves a live link, an attempt under way or a waiting retry as it is.
    if (wasRunning && (linkIsLive() || m_connecting || m_reconnectTimer.isActive()))
        return;
    connectSubscription();
}

// Ends the link and forgets outage and back-off. The last notify id, the dedup keys and a waiting
// backlog are kept, so a restart in the same session carries on from where it was.
void TransactionSubscriptionService::stopSubscription()
{
    // Cleared first, so that failures reported while closing cannot schedule a reconnect.
    m_running = false;
    m_reconnectTimer.stop();
    m_healthTimer.stop();
    m_reconnectAttempt = 0;
    m_lastHeartbeatAt = 0;
    m_lastInboundAt = 0;
    m_failingSince = 0;
    m_lastUnstableNoticeAt = 0;
    m_lastAuthRejectedAt = 0;
    m_nextConnectAt = 0;
    m_reconnecting = false;
    closeConnection();
}
