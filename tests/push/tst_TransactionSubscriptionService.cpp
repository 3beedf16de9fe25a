/*
 * Runs the real TransactionSubscriptionService over loopback sockets and checks what it sends,
 * signals and logs. For each test init() builds a token store, a clock that can jump, a log
 * collector, a scripted PushServer and a service with short reconnect delays; cleanup() takes them
 * down with the service first. A test scripts the server's answers, starts the subscription and
 * waits for log lines, received messages or signals. Time-outs of minutes are reached by jumping
 * the service's clock, while sockets and Qt timers keep running in real time. RawFramePeer stands
 * in where the peer has to hang, hang up or write chosen bytes.
 */
#include "push/SimpleWebSocketClient.h"
#include "push/TransactionSubscriptionService.h"

#include "FakeBackend.h"
#include "FakeClock.h"
#include "FakeDataProtection.h"
#include "FakeMachineIdentity.h"
#include "TestFolders.h"
#include "backend/BackendClock.h"
#include "backend/QtHttpClient.h"
#include "settings/TokenStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// An upper bound for waits that normally end much sooner; it costs its full length just when a
// test fails.
constexpr int SignalWaitMs = 5000;
const QString Token = QStringLiteral("token-abc-123");
const QString UnstableText = QStringLiteral("当前网络不太好，服务连接异常，请检查网络。系统会持续为您连接服务器。");
const QString RestoredText = QStringLiteral("服务器连接成功");
// Lower-case hex without braces, anchored at both ends, so a UUID in QUuid's default braced form
// does not match.
const QRegularExpression UuidPattern(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// Text that is not a JSON object gives an empty object, so a bad message shows up as missing keys
// in the test's checks and not as an error here.
QJsonObject parse(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// QJsonObject keeps its keys sorted, so one object has one compact text. That lets a test compare
// a raw message with compact(parse(raw)), and lets it edit the text of a message at a known place.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Collects the push module's log lines while it exists.
class PushLog {
public:
    // s_current is set before the handler is installed, so that the first message already finds
    // its collector. There is one s_current for the whole process, hence one PushLog at a time: a
    // second would take over the lines, and its end would leave the first without a target.
    PushLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&PushLog::handle);
    }
    // The old handler goes back in before s_current is cleared, so messages have somewhere to go
    // throughout. handle() checks for null all the same.
    ~PushLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    PushLog(const PushLog&) = delete;
    PushLog& operator=(const PushLog&) = delete;

    QStringList lines;

    bool contains(const QString& part) const
    {
        for (const QString& line : lines) {
            if (line.contains(part))
                return true;
        }
        return false;
    }
    // Counts lines, not occurrences: a line that holds the part twice counts once. Tests use it to
    // wait for the n-th happening of something the service logs.
    int count(const QString& part) const
    {
        int n = 0;
        for (const QString& line : lines)
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    // The delays of "reconnect scheduled" lines, in order, with their attempt numbers.
    QList<QPair<int, int>> scheduledDelays() const
    {
        // A line ending in "reconnect scheduled in ms: 21 attempt= 1" gives the pair (21, 1). The
        // spaces after the colon and the equals sign are the ones QDebug puts between streamed
        // items; lines of another form are passed over.
        static const QRegularExpression pattern(QStringLiteral("reconnect scheduled in ms: (\\d+) attempt= (\\d+)$"));
        QList<QPair<int, int>> result;
        for (const QString& line : lines) {
            const QRegularExpressionMatch match = pattern.match(line);
            if (match.hasMatch())
                result.append({ match.captured(1).toInt(), match.captured(2).toInt() });
        }
        return result;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Lines of other logging categories are not collected, so a test that searches the log
        // cannot be satisfied by an unrelated module.
        if (s_current && qstrcmp(context.category, "cashier.push") == 0)
            s_current->lines.append(message);
        // Passed on whatever the category, so the test's normal output stays complete.
        if (s_current && s_current->m_previous)
            s_current->m_previous(type, context, message);
    }

    static inline PushLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

// Real time that a test can jump forward, so time-outs of minutes pass at once.
struct JumpClock {
    // now() is the real elapsed time plus the sum of the jumps. A jump makes the service's time
    // stamps look old but fires no QTimer, so a test then calls checkConnectionHealth() itself or
    // waits for the next timer or connection attempt to notice.
    JumpClock() { timer.start(); }
    qint64 now() const { return timer.elapsed() + offset; }
    void jump(qint64 ms) { offset += ms; }

    QElapsedTimer timer;
    qint64 offset = 0;
};

// The push side of the fake backend with a scripted answer for each message it receives.
class PushServer : public QObject {
public:
    using Answer = std::function<QString(const QJsonObject&)>;

    PushServer()
    {
        connect(&backend, &FakeBackend::webSocketConnected, this, [this](const QUrl& url) {
            ++connections;
            urls.append(url);
        });
        // The message is recorded before the answer is worked out, so a test that waits for a
        // count sees messages that get no answer too. An empty answer means silence, which is how
        // the time-out tests stall a login or a subscription.
        connect(&backend, &FakeBackend::webSocketTextReceived, this, [this](const QString& text) {
            raw.append(text);
            const QJsonObject message = parse(text);
            received.append(message);
            const QString reply = answer(message);
            if (!reply.isEmpty())
                backend.pushText(reply);
        });
    }

    bool start() { return backend.start(); }
    // The fake backend gives just the server's address; the path is added here, and the first
    // login test checks that it arrives.
    QUrl url() const { return QUrl(backend.webSocketUrl().toString() + QStringLiteral("/ws/main")); }

    // The default server: accepts every login and subscription, answering with the same request id.
    QString defaultAnswer(const QJsonObject& message) const
    {
        const QString type = message.value(QStringLiteral("_type")).toString();
        const QJsonValue id = message.value(QStringLiteral("_requestId"));
        if (type == QStringLiteral("login"))
            return compact({ { "_type", "login" }, { "code", 0 }, { "_requestId", id } });
        if (type == QStringLiteral("orderSubscribe")) {
            // Starts from the test's extra keys. The type and the request id are then overwritten
            // so that the reply fits its request, but a code the test has set stays:
            // subscribeReply {"code": 3} is a refusal, while {"orderList": [...]} gets code 0 and
            // counts as accepted.
            QJsonObject reply = subscribeReply;
            reply.insert(QStringLiteral("_type"), QStringLiteral("orderSubscribe"));
            reply.insert(QStringLiteral("_requestId"), id);
            if (!reply.contains(QStringLiteral("code")))
                reply.insert(QStringLiteral("code"), 0);
            return compact(reply);
        }
        // Heartbeats stay unanswered unless a test asks for replies. The client's acknowledgements
        // of orderNotify and gdpkNotify fall through to the empty answer as well, so the server
        // does not reply to a reply.
        if (type == QStringLiteral("heartbeat") && answerHeartbeats)
            return compact({ { "_type", "heartbeat" }, { "code", 0 }, { "_requestId", id } });
        return {};
    }

    // Messages of the type over the server's whole life, across reconnects and in order of
    // arrival. first() therefore belongs to the first link and last() to the newest one.
    QList<QJsonObject> ofType(const QString& type) const
    {
        QList<QJsonObject> result;
        for (const QJsonObject& message : received) {
            if (message.value(QStringLiteral("_type")).toString() == type)
                result.append(message);
        }
        return result;
    }
    int countOf(const QString& type) const { return int(ofType(type).size()); }

    FakeBackend backend;
    // Tests replace this to script a reply. Their own functions mostly handle one message type and
    // leave the rest to defaultAnswer(), so that the login still works while, say, the
    // subscription goes unanswered.
    Answer answer = [this](const QJsonObject& message) { return defaultAnswer(message); };
    QJsonObject subscribeReply; // extra keys of the orderSubscribe reply (a backlog, another code)
    bool answerHeartbeats = false;
    QList<QJsonObject> received;
    QStringList raw;
    QList<QUrl> urls;
    int connections = 0;
};

// A TCP peer that misbehaves: closes at once, stays silent, or completes the
// opening handshake and then writes bytes of the test's choosing.
class RawFramePeer {
public:
    // CloseAtOnce makes an attempt fail right after TCP connects. Silent accepts and reads but
    // does not answer the opening handshake, so the client hangs there. HandshakeThenBytes gets
    // the client to an open WebSocket and then writes the given bytes.
    enum class Mode { CloseAtOnce, Silent, HandshakeThenBytes };

    // Listens on a loopback port chosen by the system, which url() reads back. The clock starts
    // before listening, so the times in acceptedAt count from one origin and their differences are
    // the gaps between attempts.
    explicit RawFramePeer(Mode mode, QByteArray afterHandshake = {})
        : m_mode(mode)
        , m_afterHandshake(std::move(afterHandshake))
    {
        clock.start();
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            // Takes in what is waiting until nextPendingConnection() gives null, as one signal may
            // find more than one connection queued.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Noted before the mode is looked at, so connections that are closed at once still
                // count as attempts.
                acceptedAt.append(clock.elapsed());
                lastSocket = socket;
                if (m_mode == Mode::CloseAtOnce) {
                    // abort() drops the connection without a closing exchange. deleteLater() is
                    // used because the socket still belongs to the server that is handing it out.
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onRead(socket); });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/ws/main").arg(m_server.serverPort())); }
    int connections() const { return int(acceptedAt.size()); }

    // The text frames the client has written so far, read straight off the socket without
    // the event loop; waits up to the bound for the first one containing the part.
    bool blockingReadTextContaining(const QByteArray& part, int boundMs)
    {
        // Meant to be called from a slot that holds up the event loop. Bytes already buffered are
        // parsed before waiting for more, since waitForReadyRead() reports new data and would sit
        // out the bound over a frame that is already here.
        QElapsedTimer waited;
        waited.start();
        while (lastSocket && waited.elapsed() < boundMs) {
            m_clientBytes += lastSocket->readAll();
            // An incomplete frame leaves its bytes in m_clientBytes until the next read completes
            // it. Whole frames are taken off the front, wanted or not, so a later call goes on
            // after the last frame this one looked at.
            for (WebSocketFrame frame = SimpleWebSocketClient::parseFrame(m_clientBytes);
                 frame.kind != FrameKind::Incomplete; frame = SimpleWebSocketClient::parseFrame(m_clientBytes)) {
                // A frame that uses up no bytes would be parsed again without end, so the search
                // gives up.
                if (frame.consumed == 0)
                    return false;
                m_clientBytes.remove(0, frame.consumed);
                if (frame.kind == FrameKind::Data && frame.payload.contains(part))
                    return true;
            }
            // At least 1 ms is passed, because the time left can reach zero or below between the
            // loop's check and this line, and -1 would tell Qt to wait without a limit. lastSocket
            // is a QPointer, so a deleted socket ends the loop too.
            lastSocket->waitForReadyRead(int(qMax<qint64>(boundMs - waited.elapsed(), 1)));
        }
        return false;
    }

    QElapsedTimer clock;
    QList<qint64> acceptedAt;
    QPointer<QTcpSocket> lastSocket;

private:
    void onRead(QTcpSocket* socket)
    {
        // Each socket has its own buffer, as the request can arrive in several reads. Nothing is
        // answered until the blank line that ends the HTTP header is there, and m_answered keeps
        // the handshake to one per socket.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (m_mode != Mode::HandshakeThenBytes || !buffer.contains("\r\n\r\n") || m_answered.contains(socket))
            return;
        m_answered.insert(socket);
        QByteArray key;
        for (const QByteArray& line : buffer.split('\n')) {
            // The header name with its colon is 18 characters long. trimmed() removes the space
            // after it and the carriage return left by splitting at line feeds; either would
            // change the hash below.
            if (line.startsWith("Sec-WebSocket-Key:"))
                key = line.mid(18).trimmed();
        }
        // The WebSocket handshake asks for the base64 of the raw SHA-1 digest over the client's
        // key followed by this fixed text. A client that checks the header drops the connection on
        // another value.
        const QByteArray accept
            = QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                  .toBase64();
        socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Accept: "
            + accept + "\r\n\r\n");
        // Written straight after the response, so these bytes can reach the client in the same
        // read as the HTTP header. The client has to treat what follows the blank line as frames
        // and not lose it.
        socket->write(m_afterHandshake);
        // What the client sends after the handshake is left for blockingReadTextContaining.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    }

    // Bytes read by blockingReadTextContaining() and not yet used up as frames. It is kept apart
    // from m_buffers, which holds the HTTP request.
    QByteArray m_clientBytes;

    Mode m_mode;
    QByteArray m_afterHandshake;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QSet<QTcpSocket*> m_answered;
};

// An id of 0 leaves its key out instead of sending a zero: order(0, 42) is
// {"amountCents":100,"orderId":42}, and order(0, 0) has no id at all, so it cannot be recognised
// as a duplicate.
QJsonObject order(qint64 notifyId, qint64 orderId, int amountCents = 100)
{
    QJsonObject object { { "amountCents", amountCents } };
    if (notifyId != 0)
        object.insert(QStringLiteral("notifyId"), notifyId);
    if (orderId != 0)
        object.insert(QStringLiteral("orderId"), orderId);
    return object;
}

// An empty request id leaves the key out, which is how a test sends a notice without one.
QString notice(const QJsonObject& orderObject, const QString& requestId = QStringLiteral("req-1"))
{
    QJsonObject message { { "_type", "orderNotify" }, { "order", orderObject } };
    if (!requestId.isEmpty())
        message.insert(QStringLiteral("_requestId"), requestId);
    return compact(message);
}

} // namespace

// The payment push subscription against a real WebSocket server and misbehaving TCP peers.
class tst_TransactionSubscriptionService : public QObject {
    Q_OBJECT

private:
    // The hour-long intervals keep heartbeats and the timed health check out of tests that do not
    // set their own timings, so exact message counts hold. Reconnect delays of 20 ms and up keep
    // retries quick. Services made here read m_clock at the moment of the call, so one jump moves
    // the time of the fixture's service and of a test's own service alike.
    std::unique_ptr<TransactionSubscriptionService> makeService(const QUrl& url)
    {
        auto service = std::make_unique<TransactionSubscriptionService>(url, m_tokens.get(), *m_backendClock);
        TransactionSubscriptionService::Timings timings;
        timings.heartbeatIntervalMs = 3600000; // heartbeats only where a test asks for them
        timings.healthCheckIntervalMs = 3600000; // tests run the health check themselves
        timings.reconnectBaseDelayMs = 20;
        timings.reconnectMaxDelayMs = 1200;
        service->setTimings(timings);
        service->setClock([this] { return m_clock->now(); });
        return service;
    }

    // Starts the fixture's service and waits until its subscription is answered.
    void startSubscribed(const QList<qint64>& ids = { 5, 7 })
    {
        // Counts on from the present number, so the helper also works after an earlier
        // subscription. The log line is the client's, so it shows that the reply was read, which a
        // message count at the server would not. A failed wait leaves just this helper: the
        // calling test runs on, already marked as failed.
        const int replies = m_log->count(QStringLiteral("subscribe order count:"));
        m_service->startSubscription(ids);
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), replies + 1, SignalWaitMs);
    }

    // The fixture's service again, over a backend clock that reads the given station clock.
    void useStationClock(const Clock* station)
    {
        // The service was built over the old backend clock, so it goes before that clock is
        // replaced. The new clock has heard no answers yet, and the new service starts without a
        // session history. Call this before connecting spies, because they would be attached to
        // the old service.
        m_service.reset();
        m_backendClock = std::make_unique<BackendClock>(station);
        m_service = makeService(m_server->url());
    }

    // Answers of the fake backend's HTTP side, read by a client that feeds the backend clock, as
    // the login's and every API call's answers are at the station.
    void answerFromBackend(int answers = 1)
    {
        // The client is a real QtHttpClient and the answers come over HTTP, so the backend clock
        // learns the time from the answers' Date as it would in use. The path "ping" is resolved
        // against the base path "/api/" and meets the route set here. Each send returns its
        // result, so the clock is fed by the time the helper returns.
        m_server->backend.setJsonRoute("GET", QStringLiteral("/api/ping"), QJsonObject { { "code", 0 } });
        QUrl base = m_server->backend.baseUrl();
        base.setPath(QStringLiteral("/api/"));
        QtHttpClient client(base);
        client.setBackendClock(m_backendClock.get());
        ApiRequest ping;
        ping.path = QStringLiteral("ping");
        for (int i = 0; i < answers; ++i)
            QVERIFY(client.send(ping).isSuccess());
    }

    // A frame from the server, then a round trip that proves the client has read it.
    void pushAndSettle(const QString& text)
    {
        // A WebSocket keeps messages in order, so the acknowledgement of the settling notice
        // proves that the earlier frame was dealt with. The frame itself must not be one the
        // client acknowledges as orderNotify, or its own reply would meet the count too soon. The
        // settling notice has no ids, so it is delivered and adds one to the payment signals.
        QCOMPARE(m_server->backend.pushText(text), 1);
        const int before = m_server->countOf(QStringLiteral("orderNotify"));
        QCOMPARE(m_server->backend.pushText(notice(order(0, 0), QStringLiteral("settle"))), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderNotify")), before + 1, SignalWaitMs);
    }

    std::unique_ptr<TestFolders> m_folders;
    // A fresh directory for each test, so settings and tokens of one test cannot reach the next.
    // It lies under m_folders, which initTestCase() makes once for the whole run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_settings;
    FakeDataProtection m_protection;
    FakeMachineIdentity m_machine;
    std::unique_ptr<TokenStore> m_tokens;
    std::unique_ptr<JumpClock> m_clock;
    std::unique_ptr<BackendClock> m_backendClock;
    std::unique_ptr<PushLog> m_log;
    std::unique_ptr<PushServer> m_server;
    std::unique_ptr<TransactionSubscriptionService> m_service;
    // Wall time just before the service is made: the lower bound for the lastId a new session asks
    // from.
    qint64 m_createdAtWallMs = 0;

private slots:
    void initTestCase() { m_folders = std::make_unique<TestFolders>(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>(m_folders->root() + QStringLiteral("/case-XXXXXX"));
        m_settings = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("station.ini")), QSettings::IniFormat);
        m_tokens = std::make_unique<TokenStore>(m_settings.get(), ProtectionPlatform { &m_protection, &m_machine });
        // The tokens are in place before the service is built, so it has a session to log in with
        // from the start.
        m_tokens->setTokens(Token, QStringLiteral("refresh-1"));
        m_clock = std::make_unique<JumpClock>();
        m_backendClock = std::make_unique<BackendClock>();
        // Collecting starts before the server and the service exist, so the first connection's
        // lines are caught. A new collector for each test also lets counts start from zero.
        m_log = std::make_unique<PushLog>();
        m_server = std::make_unique<PushServer>();
        QVERIFY(m_server->start());
        m_createdAtWallMs = QDateTime::currentMSecsSinceEpoch();
        m_service = makeService(m_server->url());
    }

    void cleanup()
    {
        // The service goes first, since it was handed the token store and the backend clock and
        // logs while it closes. The token store goes before the settings it writes to, and the
        // directory goes last. m_clock stays until the next init() replaces it.
        m_service.reset();
        m_server.reset();
        m_backendClock.reset();
        m_log.reset();
        m_tokens.reset();
        m_settings.reset();
        m_dir.reset();
    }

    void loginAndSubscribeCarryTokenTerminalsAndNewestId()
    {
        QSignalSpy connected(m_service.get(), &TransactionSubscriptionService::connectedChanged);
        // Zero, negative and repeated ids are to be dropped with the order kept: 5, 0, 5, -3, 7
        // becomes 5, 7, which is also why the log line below says terminalCount= 2.
        startSubscribed({ 5, 0, 5, -3, 7 });
        const qint64 afterWallMs = QDateTime::currentMSecsSinceEpoch();

        QCOMPARE(m_server->urls.size(), 1);
        QCOMPARE(m_server->urls.first().path(), QStringLiteral("/ws/main"));
        // Two messages and no more: the login, then the subscription that waits for the login's
        // answer. The checks below rely on these positions.
        QCOMPARE(m_server->raw.size(), 2);

        const QJsonObject login = parse(m_server->raw.at(0));
        QCOMPARE(login.value("_type").toString(), QStringLiteral("login"));
        QCOMPARE(login.value("token").toString(), Token);
        QVERIFY(UuidPattern.match(login.value("id").toString()).hasMatch());
        QVERIFY(UuidPattern.match(login.value("_requestId").toString()).hasMatch());
        // The login's own id and its request id are made separately. With the type and the token
        // they are its four keys, so the count below catches an extra one.
        QVERIFY(login.value("id") != login.value("_requestId"));
        QCOMPARE(login.keys().size(), 4);
        QCOMPARE(m_server->raw.at(0), compact(login)); // compact, keys in order

        const QJsonObject subscribe = parse(m_server->raw.at(1));
        QCOMPARE(subscribe.value("_type").toString(), QStringLiteral("orderSubscribe"));
        QCOMPARE(subscribe.value("terminalList").toArray(), QJsonArray({ 5, 7 }));
        // A notify id is compared with epoch milliseconds. A new session asks from its own start,
        // so the value has to lie between the service's creation and the moment the subscription
        // was answered.
        const qint64 lastId = subscribe.value("lastId").toInteger();
        QVERIFY2(lastId >= m_createdAtWallMs && lastId <= afterWallMs, qPrintable(QString::number(lastId)));
        QVERIFY(UuidPattern.match(subscribe.value("_requestId").toString()).hasMatch());
        QCOMPARE(m_server->raw.at(1), compact(subscribe));

        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().first().toBool(), true);
        QVERIFY(m_service->isRunning());
        // The token grants access to the account, so no collected line may show it, whichever step
        // wrote it.
        for (const QString& line : std::as_const(m_log->lines))
            QVERIFY2(!line.contains(Token), qPrintable(line));
        QVERIFY(m_log->contains(QStringLiteral("Transaction subscription connecting: ws://127.0.0.1:%1/ws/main "
                                               "connection= 1 terminalCount= 2")
                                    .arg(m_server->backend.webSocketPort())));
    }

    void terminalListChangesResubscribeOnTheSameLink()
    {
        startSubscribed({ 5, 7 });
        // Cleaned up, this list is 5, 7 again and sends nothing. The next call has the same ids in
        // another order, and that does count as a change. Had the first call sent a message, its
        // list 5, 7 would come second and fail the checks below.
        m_service->setTerminalIds({ 5, 7, 5, 0 });
        m_service->setTerminalIds({ 7, 5 });
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderSubscribe")), 2, SignalWaitMs);
        QCOMPARE(m_server->ofType(QStringLiteral("orderSubscribe")).last().value("terminalList").toArray(),
            QJsonArray({ 7, 5 }));
        QCOMPARE(m_server->connections, 1);
        QCOMPARE(m_server->countOf(QStringLiteral("login")), 1);
    }

    void loginWithoutTerminalsSubscribesNothing()
    {
        QSignalSpy connected(m_service.get(), &TransactionSubscriptionService::connectedChanged);
        // An empty list still logs in and reports the link as connected; just the subscription is
        // left out. The health check must not take the missing subscription for a stalled one, so
        // it logs that it skipped.
        m_service->startSubscription({});
        QVERIFY(connected.wait(SignalWaitMs));
        QCOMPARE(connected.first().first().toBool(), true);
        m_service->checkConnectionHealth();
        QVERIFY(
            m_log->contains(QStringLiteral("Transaction subscription health check skipped: terminal list is empty")));
        // The first terminal arrives later and is subscribed without a new startSubscription()
        // call.
        m_service->setTerminalIds({ 9 });
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderSubscribe")), 1, SignalWaitMs);
        QCOMPARE(m_server->ofType(QStringLiteral("orderSubscribe")).first().value("terminalList").toArray(),
            QJsonArray({ 9 }));
    }

    void orderNotifyIsAcknowledgedAndDelivered_data()
    {
        QTest::addColumn<QString>("requestId");
        QTest::newRow("request id echoed") << QStringLiteral("req-42");
        QTest::newRow("missing request id gets a fresh one") << QString();
        // Ids JSON must escape or carries beyond ASCII come back exactly as sent.
        QTest::newRow("quote, backslash and tab") << QStringLiteral("r\"1\\2\t3");
        QTest::newRow("beyond ASCII") << QStringLiteral("单号-7");
    }

    void orderNotifyIsAcknowledgedAndDelivered()
    {
        QFETCH(QString, requestId);
        startSubscribed();
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        // A minute ahead is above the lastId of the first subscription yet well within the day's
        // leeway for ids, so it becomes the new last-seen id that the end of this test looks for.
        const qint64 notifyId = m_createdAtWallMs + 60000;
        const QJsonObject payment { { "notifyId", notifyId }, { "orderId", 42 }, { "amountCents", 1234 },
            { "terminalId", 5 } };
        QCOMPARE(m_server->backend.pushText(notice(payment, requestId)), 1);
        QVERIFY(notified.wait(SignalWaitMs));
        QCOMPARE(notified.first().first().value<PaymentNotice>().json, payment);

        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderNotify")), 1, SignalWaitMs);
        const QJsonObject ack = m_server->ofType(QStringLiteral("orderNotify")).first();
        // The default of -1 keeps a missing code from passing for 0.
        QCOMPARE(ack.value("code").toInteger(-1), 0);
        // The three keys are the type, the code and the request id; the payment is not sent back.
        QCOMPARE(ack.keys().size(), 3);
        if (requestId.isEmpty())
            QVERIFY(UuidPattern.match(ack.value("_requestId").toString()).hasMatch());
        else
            QCOMPARE(ack.value("_requestId").toString(), requestId);

        // The newest notify id goes out with the next subscription.
        m_service->setTerminalIds({ 7 });
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderSubscribe")), 2, SignalWaitMs);
        QCOMPARE(m_server->ofType(QStringLiteral("orderSubscribe")).last().value("lastId").toInteger(), notifyId);
    }

    // A notify id far ahead of the backend's time (one a hostile or broken push sends, or a backend
    // node whose clock runs fast) is a notice like any other, but the next subscription still asks
    // from the newest plausible id: a payment made while the link was down comes in the backlog
    // after the reconnect. However many such ids agree, they are no time: only the backend's own
    // answers tell it, and until one has come the station's clock stands in with a day's leeway.
    void farAheadNotifyIdLeavesTheBacklogWhole_data()
    {
        QTest::addColumn<bool>("backendAnswered"); // an HTTP answer has told the backend's time
        QTest::addColumn<QJsonValue>("notifyId"); // undefined: aheadMs past the backend's time
        QTest::addColumn<qint64>("aheadMs");
        QTest::addColumn<QJsonValue>("secondId"); // undefined: the same notice again
        QTest::addColumn<bool>("raisesLastId");
        // The edge is taken from the production constant, so the two rows around it move along
        // when the limit is changed: exactly this far ahead is accepted, one millisecond more is
        // kept out.
        const qint64 day = BackendClock::StationLeadLimitMs;
        const QJsonValue again(QJsonValue::Undefined);
        const QJsonValue ahead(QJsonValue::Undefined);
        // 2^53 - 1 is the largest integer up to which a double still tells neighbours apart, so it
        // is the highest id that JSON numbers carry exactly in general. The next row sends the
        // same value as text, which has to be read and refused alike.
        QTest::newRow("2^53 - 1") << false << QJsonValue(qint64(9007199254740991LL)) << qint64(0) << again << false;
        QTest::newRow("2^53 - 1 as text")
            << false << QJsonValue(QStringLiteral("9007199254740991")) << qint64(0) << again << false;
        QTest::newRow("a day and a millisecond ahead") << false << ahead << day + 1 << again << false;
        QTest::newRow("a day ahead") << false << ahead << day << again << true;
        QTest::newRow("two agreeing ids below 2^53") << false << QJsonValue(qint64(9007199254740990LL)) << qint64(0)
                                                     << QJsonValue(qint64(9007199254740991LL)) << false;
        // Epoch microseconds are about a thousand times today's epoch milliseconds, so they look
        // like a date many thousands of years off. The second id is 1000000 microseconds, one
        // second, later.
        const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
        QTest::newRow("two epoch-microsecond ids a second apart")
            << false << QJsonValue(micros) << qint64(0) << QJsonValue(micros + 1000000) << false;
        // The two highest values of a signed 64-bit integer. Adding a leeway to such an id would
        // overflow, so these rows also cover the arithmetic of the comparison. They are sent as
        // text to keep their digits.
        QTest::newRow("two ids at the top of 64 bits")
            << false << QJsonValue(QStringLiteral("9223372036854775806")) << qint64(0)
            << QJsonValue(QStringLiteral("9223372036854775807")) << false;
        QTest::newRow("two agreeing ids below 2^53, the backend's time known")
            << true << QJsonValue(qint64(9007199254740990LL)) << qint64(0) << QJsonValue(qint64(9007199254740991LL))
            << false;
        // A backend node ten minutes fast: its ids would hide ten minutes of the other nodes' payments.
        QTest::newRow("ten minutes ahead of the backend's answers")
            << true << ahead << qint64(600000) << again << false;
        // With the row above this brackets the leeway once the backend's time is known: one minute
        // passes, ten do not. Before that the station's clock allows a whole day.
        QTest::newRow("a minute ahead of the backend's answers") << true << ahead << qint64(60000) << again << true;
    }

    void farAheadNotifyIdLeavesTheBacklogWhole()
    {
        QFETCH(bool, backendAnswered);
        QFETCH(QJsonValue, notifyId);
        QFETCH(qint64, aheadMs);
        QFETCH(QJsonValue, secondId);
        QFETCH(bool, raisesLastId);
        FakeClock wall(QDateTime::currentDateTime());
        useStationClock(&wall);
        if (backendAnswered) {
            answerFromBackend();
            QVERIFY(m_backendClock->isKnown());
        }
        // The base comes from the clock the service itself should be judging by: the backend's
        // once an answer has told its time, the station's before that. Measured against the other
        // one, the rows one millisecond apart would mean nothing.
        const qint64 baseMs = backendAnswered ? m_server->backend.nowMs() : wall.now().toMSecsSinceEpoch();
        const QJsonValue sentId = notifyId.isUndefined() ? QJsonValue(baseMs + aheadMs) : notifyId;
        // Reads an id in either form to a 64-bit integer, for comparing it with the lastId and
        // with the number in the log line.
        const auto idValue
            = [](const QJsonValue& id) { return id.isString() ? id.toString().toLongLong() : id.toInteger(); };

        // The backend answers a subscription with the payments after its lastId, as the real one does.
        const QJsonObject missed { { "notifyId", baseMs + 5000 }, { "orderId", 802 }, { "amountCents", 567 },
            { "status", 1 } };
        // Shared and not a plain local, because the answer function lives on in the server until
        // cleanup(), after this function has returned. The server pointer needs no such care: the
        // function is stored in that very server.
        const auto linkWasDown = std::make_shared<bool>(false);
        PushServer* server = m_server.get();
        m_server->answer = [server, missed, linkWasDown](const QJsonObject& message) {
            if (message.value("_type").toString() == u"orderSubscribe") {
                // The missed payment is 5000 ms past the base. A subscription from the session's
                // start asks from below that and gets it; had the stray id become the lastId, say
                // 2^53 - 1, the condition would be false and the payment lost.
                const bool after = message.value("lastId").toInteger() < missed.value("notifyId").toInteger();
                server->subscribeReply
                    = QJsonObject { { "orderList", *linkWasDown && after ? QJsonArray { missed } : QJsonArray() } };
            }
            return server->defaultAnswer(message);
        };
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        startSubscribed();
        const qint64 firstLastId
            = m_server->ofType(QStringLiteral("orderSubscribe")).first().value("lastId").toInteger();

        const QJsonObject poisoned { { "notifyId", sentId }, { "orderId", 801 }, { "amountCents", 100 },
            { "status", 1 } };
        // Left as a plain copy when the row gives no second id: both notices are acknowledged, but
        // the second is a duplicate, so one is delivered. With a second id it also gets order id
        // 803 and both are delivered.
        QJsonObject second = poisoned;
        if (!secondId.isUndefined()) {
            second.insert(QStringLiteral("notifyId"), secondId);
            second.insert(QStringLiteral("orderId"), 803);
        }
        QCOMPARE(m_server->backend.pushText(notice(poisoned, QStringLiteral("p1"))), 1);
        QCOMPARE(m_server->backend.pushText(notice(second, QStringLiteral("p2"))), 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderNotify")), 2, SignalWaitMs);
        QCOMPARE(notified.size(), secondId.isUndefined() ? 1 : 2);
        QCOMPARE(notified.first().first().value<PaymentNotice>().orderId, 801);

        // The link drops; a payment is made meanwhile; the link comes back.
        *linkWasDown = true;
        // Taken before the link is closed, so the payment from the backlog counts as exactly one
        // more.
        const qsizetype before = notified.size();
        m_server->backend.closeWebSocketClients();
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 2, SignalWaitMs);
        const qint64 lastId = m_server->ofType(QStringLiteral("orderSubscribe")).last().value("lastId").toInteger();
        const QString farAhead = QStringLiteral("notify id far ahead of the clock kept out of the last-seen id");
        // These rows end here because the last-seen id did move. With a minute's lead it is base +
        // 60000, above the missed payment's base + 5000, so the backlog rightly stays empty and
        // there is nothing left to wait for.
        if (raisesLastId) {
            QCOMPARE(lastId, idValue(sentId));
            QCOMPARE(m_log->count(farAhead), 0);
            return;
        }
        // The same value as at the first subscription: the stray ids left the last-seen id
        // untouched instead of being cut down to some limit.
        QCOMPARE(lastId, firstLastId);
        QTRY_COMPARE_WITH_TIMEOUT(notified.size(), before + 1, SignalWaitMs);
        QCOMPARE(notified.last().first().value<PaymentNotice>().orderId, 802);
        // Said once, however often such ids come.
        QCOMPARE(m_log->count(farAhead), 1);
        // The logged number is the id as read, so an id sent as text is to appear with the same
        // digits.
        QVERIFY(m_log->contains(QStringLiteral("notifyId= %1 orderId= 801").arg(idValue(sentId))));
    }

    // The backend's time against the station's: the station two days behind, or every answer's Date
    // (a proxy's in front of the backend) two days slow, a day fast or from 1970. A login's
    // subscription that asked from a time days back would bring the last days' payments again,
    // announced and printed at every login; one that asked from tomorrow would skip what is paid
    // while the link is down. The login asks from the backend's time; the genuine ids of the session
    // become the last-seen id, so a dropped link brings only the payment made meanwhile, and stray
    // ids stay out all the same.
    void loginAndDroppedLinkAskFromTheBackendsTime_data()
    {
        QTest::addColumn<qint64>("stationAheadMs");
        QTest::addColumn<qint64>("datesAheadMs"); // of every answer; the lowest value: a Date from 1970
        // Where the login's subscription asks from, ahead of the backend's time. Answers that agree
        // on a time ahead of the station's are the backend's word: at the login, nothing can be
        // missed yet but what is paid in its own seconds, while a time behind would replay days.
        QTest::addColumn<qint64>("loginFromAheadMs");
        // One day in milliseconds: 24 x 3600 x 1000.
        const qint64 day = 86400000LL;
        QTest::newRow("the station two days behind") << -2 * day << qint64(0) << qint64(0);
        QTest::newRow("every answer two days slow") << qint64(0) << -2 * day << qint64(0);
        QTest::newRow("every answer a day fast") << qint64(0) << day << day;
        // The lowest 64-bit value is a marker and is not added to anything: the date function
        // below turns it into the epoch itself.
        QTest::newRow("every answer from 1970") << qint64(0) << std::numeric_limits<qint64>::min() << qint64(0);
    }

    void loginAndDroppedLinkAskFromTheBackendsTime()
    {
        QFETCH(qint64, stationAheadMs);
        QFETCH(qint64, datesAheadMs);
        QFETCH(qint64, loginFromAheadMs);
        // The fixed reference for this test. The station's clock and the earlier payments are laid
        // out from it, while the live payments start from a later reading.
        const qint64 backendMs = m_server->backend.nowMs();
        FakeClock wall(QDateTime::fromMSecsSinceEpoch(backendMs + stationAheadMs));
        useStationClock(&wall);
        m_server->backend.setAnswerDate([datesAheadMs](qint64 backendMs) {
            return datesAheadMs == std::numeric_limits<qint64>::min() ? qint64(0) : backendMs + datesAheadMs;
        });

        // The backend answers a subscription with every payment after its lastId.
        const auto payment = [](qint64 notifyId, qint64 orderId) {
            return QJsonObject { { "notifyId", notifyId }, { "orderId", orderId }, { "amountCents", 100 },
                { "status", 1 } };
        };
        const auto history = std::make_shared<QList<QJsonObject>>();
        constexpr int Earlier = 30; // the last two days' payments, before this login
        // One payment per hour, from one to thirty hours before the login, with order ids 501 to
        // 530. A login that asked from two days back would get all thirty, so the check for a
        // count of 0 below fails in that case.
        for (int i = 1; i <= Earlier; ++i)
            history->append(payment(backendMs - i * 3600000LL, 500 + i));
        PushServer* server = m_server.get();
        // The history is shared with the test, which goes on adding to it, so the reconnect is
        // answered from the list as it stands then. As in a real backlog, an id equal to the
        // lastId is not sent again.
        m_server->answer = [server, history](const QJsonObject& message) {
            if (message.value("_type").toString() == u"orderSubscribe") {
                const qint64 lastId = message.value("lastId").toInteger();
                QJsonArray after;
                for (const QJsonObject& payment : std::as_const(*history)) {
                    if (payment.value("notifyId").toInteger() > lastId)
                        after.append(payment);
                }
                server->subscribeReply = QJsonObject { { "orderList", after } };
            }
            return server->defaultAnswer(message);
        };
        QHash<QString, int> announced;
        // Counts announcements by order id, so that an order announced twice can be told from two
        // orders.
        connect(m_service.get(), &TransactionSubscriptionService::paidOrderNotified, this,
            [&announced](int, const QString& orderId, const QString&) { ++announced[orderId]; });

        // The login: its answers (the login's, the user's and the terminals'), then the new session's tokens.
        answerFromBackend(BackendClock::AgreeingAnswers);
        // setTokens() begins a new session, and it comes after the answers on purpose: the
        // session's first lastId is then taken from a backend clock that has already heard enough
        // agreeing answers.
        m_tokens->setTokens(Token, QStringLiteral("refresh-2"));
        startSubscribed();
        const qint64 firstLastId
            = m_server->ofType(QStringLiteral("orderSubscribe")).first().value("lastId").toInteger();
        // The Date is whole seconds: up to one behind; the station's clock stands in less its tolerance.
        QVERIFY2(firstLastId >= backendMs + loginFromAheadMs - 1000 - BackendClock::StationToleranceMs
                && firstLastId <= m_server->backend.nowMs() + loginFromAheadMs,
            qPrintable(QString::number(firstLastId - backendMs)));
        QCOMPARE(m_log->count(QStringLiteral("subscribe order count: 0")), 1);
        QVERIFY(announced.isEmpty());

        // More than the 500 notices the duplicate memory keeps. If the reconnect asked from the
        // login again, the oldest payments would have dropped out of that memory and be announced
        // a second time.
        constexpr int Payments = 700;
        const qint64 liveMs = m_server->backend.nowMs();
        // One stray id comes before the genuine ones and another halfway through, so neither an
        // early nor a late one may raise the last-seen id. The second is three days ahead, beyond
        // the leeway even in the row where the answers run a day fast.
        QCOMPARE(m_server->backend.pushText(notice(payment(9007199254740991LL, 99001), QStringLiteral("stray-1"))), 1);
        for (int i = 1; i <= Payments; ++i) {
            // The ids run from liveMs + 1 to liveMs + 700, less than a second ahead, so they count
            // as plausible. They go into the history as well, which makes them available to a
            // backlog that asks from too far back.
            history->append(payment(liveMs + i, 1000 + i));
            QCOMPARE(m_server->backend.pushText(notice(history->last(), QStringLiteral("n%1").arg(i))), 1);
            if (i == Payments / 2) {
                const QJsonObject stray = payment(liveMs + 3 * 86400000LL, 99002);
                QCOMPARE(m_server->backend.pushText(notice(stray, QStringLiteral("stray-2"))), 1);
            }
        }
        // 700 payments and two strays make 702 acknowledgements. The longer bound allows for the
        // number of round trips.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderNotify")), Payments + 2, 4 * SignalWaitMs);

        // The link drops; one more payment is made meanwhile; the link comes back.
        history->append(payment(liveMs + Payments + 1, 1000 + Payments + 1));
        m_server->backend.closeWebSocketClients();
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 2, SignalWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(announced.contains(QString::number(1000 + Payments + 1)), SignalWaitMs);
        // A backlog can be handed out over several turns of the event loop. Counting repeats
        // before it has ended could miss the late ones.
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->isDeliveringBacklog(), SignalWaitMs);
        QStringList twice;
        for (auto it = announced.cbegin(); it != announced.cend(); ++it) {
            if (it.value() > 1)
                twice.append(it.key());
        }
        QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("announced again: %1").arg(twice.size())));
        // 700 live payments, the one made while the link was down and the two strays: 703. Stray
        // ids are kept out of the last-seen id but their orders are still announced.
        QCOMPARE(announced.size(), Payments + 3);
        // The highest genuine id received live, neither a stray nor the login's starting point.
        // The payment missed is one above it, so the backlog holds just that one.
        QCOMPARE(
            m_server->ofType(QStringLiteral("orderSubscribe")).last().value("lastId").toInteger(), liveMs + Payments);
        QCOMPARE(m_log->count(QStringLiteral("subscribe order count: 1")), 1);
    }

    // The bubble's payment signal: a paid order with no refund stated, its id exact as text.
    void paidOrderSignal_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<bool>("shown");
        // The amount is in whole currency units here and reaches the signal in cents: 12.5 becomes
        // 1250. The id has sixteen digits and must come out in full, not in a rounded or exponent
        // form.
        const QJsonObject paid { { "notifyId", 9100000000001LL }, { "id", 4000000000000001LL }, { "status", 1 },
            { "amount", 12.5 }, { "payType", "wechat" } };
        QJsonObject refunded = paid;
        refunded.insert("status", 2);
        // The status still says paid, but a refund amount is stated, so the order must not be
        // announced as a payment.
        QJsonObject refundStated = paid;
        refundStated.insert("refundAmount", 5);
        QJsonObject unpaid = paid;
        unpaid.insert("status", 0);
        QTest::newRow("paid, id past 2^53") << paid << true;
        QTest::newRow("refund") << refunded << false;
        QTest::newRow("paid, a refund stated") << refundStated << false;
        QTest::newRow("unpaid") << unpaid << false;
    }

    void paidOrderSignal()
    {
        QFETCH(QJsonObject, order);
        QFETCH(bool, shown);
        startSubscribed();
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        QSignalSpy paid(m_service.get(), &TransactionSubscriptionService::paidOrderNotified);
        QCOMPARE(m_server->backend.pushText(notice(order, QStringLiteral("p1"))), 1);
        QVERIFY(notified.wait(SignalWaitMs));
        // No wait for the paid signal: it has to be out by the time the general one has been seen.
        // That lets the refused rows check for 0 without an idle delay.
        QCOMPARE(paid.size(), shown ? 1 : 0);
        if (!shown)
            return;
        // The expected name of the payment method comes from the same reader the service's notices
        // are described by, and the last check keeps two empty names from passing as equal.
        const PaymentNotice read = readPaymentNotice(order);
        QCOMPARE(paid.first().at(0).toInt(), 1250);
        QCOMPARE(paid.first().at(1).toString(), QStringLiteral("4000000000000001"));
        QCOMPARE(paid.first().at(2).toString(), read.methodName);
        QVERIFY(!read.methodName.isEmpty());
    }

    void noticePayloadShapes_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QJsonObject>("expected"); // empty: nothing delivered

        // The inner order has a notify id, the plain one below has just an order id; both have to
        // be found by their place in the message and not by a particular key inside.
        const QJsonObject inner { { "notifyId", 9000000000001LL }, { "orderId", 1 } };
        QTest::newRow("order") << compact({ { "_type", "orderNotify" }, { "_requestId", "r" }, { "order", inner } })
                               << inner;
        QTest::newRow("data with inner order") << compact({ { "_type", "orderNotify" }, { "_requestId", "r" },
            { "data", QJsonObject { { "order", inner }, { "extra", 1 } } } })
                                               << inner;
        const QJsonObject plain { { "orderId", 77 }, { "amountCents", 5 } };
        // Without an "order" key inside, the data object is itself taken as the order.
        QTest::newRow("data is the order")
            << compact({ { "_type", "orderNotify" }, { "_requestId", "r" }, { "data", plain } }) << plain;
        // The search goes down more than one level, and "Payload" and "Order" show that the case
        // of these keys does not matter.
        QTest::newRow("nested order order") << compact({ { "_type", "orderNotify" }, { "_requestId", "r" },
            { "Payload", QJsonObject { { "order", QJsonObject { { "Order", inner } } } } } })
                                            << inner;
        // The type may stand under "type" and have spaces around it. Its case does matter, as
        // another test shows.
        QTest::newRow("type alias") << compact({ { "type", " orderNotify " }, { "_requestId", "r" },
            { "order", inner } }) << inner;
        // An array and a text in the places where an order is looked for are not objects, so
        // nothing is delivered.
        QTest::newRow("no payload") << compact(
            { { "_type", "orderNotify" }, { "_requestId", "r" }, { "order", QJsonArray { 1 } }, { "data", "text" } })
                                    << QJsonObject();
    }

    void noticePayloadShapes()
    {
        QFETCH(QString, frame);
        QFETCH(QJsonObject, expected);
        startSubscribed();
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        QCOMPARE(m_server->backend.pushText(frame), 1);
        // The acknowledgement goes out even when no order is found in the notice, and it carries
        // the id of the request.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderNotify")), 1, SignalWaitMs);
        QCOMPARE(m_server->ofType(QStringLiteral("orderNotify")).first().value("_requestId").toString(),
            QStringLiteral("r"));
        if (expected.isEmpty()) {
            QCOMPARE(notified.size(), 0);
            QVERIFY(m_log->contains(QStringLiteral("orderNotify missing order payload: size=")));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(notified.size(), 1, SignalWaitMs);
            QCOMPARE(notified.first().first().value<PaymentNotice>().json, expected);
        }
    }

    void backlogShapes_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QList<qint64>>("deliveredOrderIds");

        // The 3 in the middle is not an object: it is to be skipped without ending the list, so
        // orders 1 and 2 both arrive.
        const QJsonArray orders { order(0, 1), 3, order(0, 2) };
        QTest::newRow("orderList") << QJsonObject { { "orderList", orders } } << QList<qint64> { 1, 2 };
        QTest::newRow("data.rows") << QJsonObject { { "data", QJsonObject { { "rows", orders } } } }
                                   << QList<qint64> { 1, 2 };
        QTest::newRow("Payload.Items") << QJsonObject { { "Payload", QJsonObject { { "Items", orders } } } }
                                       << QList<qint64> { 1, 2 };
        // A top-level orderList is the answer even when it is empty; the orders under "data" must
        // not be delivered in its place. In the next row the empty list is nested, and there the
        // search goes on to "payload".
        QTest::newRow("empty orderList ends the search")
            << QJsonObject { { "orderList", QJsonArray() }, { "data", orders } } << QList<qint64> {};
        QTest::newRow("empty nested list moves on")
            << QJsonObject { { "data", QJsonObject { { "rows", QJsonArray() } } }, { "payload", orders } }
            << QList<qint64> { 1, 2 };
    }

    void backlogShapes()
    {
        QFETCH(QJsonObject, reply);
        QFETCH(QList<qint64>, deliveredOrderIds);
        m_server->subscribeReply = reply;
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        // The reply is set beforehand, as the server answers as soon as the subscription comes. No
        // wait follows: a backlog this short is to be handed out by the time the helper sees the
        // reply's log line.
        startSubscribed();
        QList<qint64> ids;
        for (const QList<QVariant>& args : std::as_const(notified))
            ids.append(args.first().value<PaymentNotice>().json.value("orderId").toInteger());
        QCOMPARE(ids, deliveredOrderIds);
    }

    void duplicatesAreDroppedButAcknowledged()
    {
        // One order known by its notify id, one by its order id and one with neither. They arrive
        // in the backlog, and the same three then come again as live notices, so the duplicate
        // memory has to span both ways in.
        m_server->subscribeReply
            = QJsonObject { { "orderList", QJsonArray { order(9100000000000LL, 1), order(0, 42), order(0, 0, 7) } } };
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        // The page's lists refresh for each notice handed out, not for a dropped one.
        QSignalSpy listsNotified(m_service.get(), &TransactionSubscriptionService::ordersNotified);
        startSubscribed();
        QCOMPARE(notified.size(), 3);
        QCOMPARE(listsNotified.size(), 3);

        // Same notify id, same order id (notify id 0), and an order without any id.
        m_server->backend.pushText(notice(order(9100000000000LL, 1), QStringLiteral("a")));
        // A notify id of 0 counts as none, so the order id is used; as the text "42" it must give
        // the same key as the number 42 in the backlog.
        m_server->backend.pushText(notice(QJsonObject { { "notifyId", 0 }, { "orderId", "42" } }, QStringLiteral("b")));
        m_server->backend.pushText(notice(order(0, 0, 7), QStringLiteral("c")));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderNotify")), 3, SignalWaitMs);
        // Three from the backlog plus the order without ids, which cannot be recognised and is
        // delivered again: 4.
        QTRY_COMPARE_WITH_TIMEOUT(notified.size(), 4, SignalWaitMs);
        QCOMPARE(notified.last().first().value<PaymentNotice>().json, order(0, 0, 7));
        QCOMPARE(listsNotified.size(), 4);
        QStringList acked;
        for (const QJsonObject& ack : m_server->ofType(QStringLiteral("orderNotify")))
            acked.append(ack.value("_requestId").toString());
        // The dropped ones are acknowledged as well, in the order they came, so the backend can
        // stop repeating them.
        QCOMPARE(acked, QStringList({ "a", "b", "c" }));
        QVERIFY(m_log->contains(
            QStringLiteral("Transaction subscription duplicate order ignored: \"notify:9100000000000\"")));
        QVERIFY(m_log->contains(QStringLiteral("Transaction subscription duplicate order ignored: \"order:42\"")));
    }

    void dedupMemoryKeepsTheNewest500()
    {
        // After orders 1 to 501 a memory of 500 has let go of order 1 and holds 2 to 501, the
        // oldest being order 2.
        QJsonArray backlog;
        for (int i = 1; i <= 501; ++i)
            backlog.append(order(0, i));
        m_server->subscribeReply = QJsonObject { { "orderList", backlog } };
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        startSubscribed();
        QTRY_COMPARE_WITH_TIMEOUT(notified.size(), 501, SignalWaitMs);

        // Order 2 has to be tried first. Order 1 is new again, and remembering it would push order
        // 2, the oldest, out of the memory.
        m_server->backend.pushText(notice(order(0, 2), QStringLiteral("kept")));
        m_server->backend.pushText(notice(order(0, 1), QStringLiteral("forgotten")));
        QTRY_COMPARE_WITH_TIMEOUT(notified.size(), 502, SignalWaitMs);
        // Both acknowledgements are awaited before the count is taken again, so a wrong second
        // delivery cannot slip in after the check.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderNotify")), 2, SignalWaitMs);
        QCOMPARE(notified.size(), 502);
        QCOMPARE(notified.last().first().value<PaymentNotice>().json.value("orderId").toInteger(), 1);
    }

    void groupBuyNoticesAreAcknowledgedNotDeduplicated()
    {
        startSubscribed();
        QSignalSpy groupBuy(m_service.get(), &TransactionSubscriptionService::groupBuyNotified);
        QSignalSpy listsNotified(m_service.get(), &TransactionSubscriptionService::ordersNotified);
        const QJsonArray list { QJsonObject { { "code", "C1" } } };
        const QString frame = compact(
            { { "_type", "gdpkNotify" }, { "_requestId", "g1" }, { "data", QJsonObject { { "list", list } } } });
        // The same frame twice is two notices: unlike orders, these are not compared with earlier
        // ones. The third has an empty list and is acknowledged without being delivered, hence
        // three acknowledgements but two signals.
        m_server->backend.pushText(frame);
        m_server->backend.pushText(frame);
        m_server->backend.pushText(
            compact({ { "_type", "gdpkNotify" }, { "_requestId", "g2" }, { "list", QJsonArray() } }));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("gdpkNotify")), 3, SignalWaitMs);
        QCOMPARE(groupBuy.size(), 2);
        QCOMPARE(listsNotified.size(), 2);
        QCOMPARE(groupBuy.first().first().toJsonArray(), list);
        const QJsonObject ack = m_server->ofType(QStringLiteral("gdpkNotify")).last();
        QCOMPARE(ack, QJsonObject({ { "_type", "gdpkNotify" }, { "code", 0 }, { "_requestId", "g2" } }));
    }

    void malformedFramesAreIgnoredAndTheLinkStays_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("logged");
        // Just the size is logged, here 9 characters, so the content of an unreadable message
        // stays out of the log line.
        QTest::newRow("not json") << QStringLiteral("{not json")
                                  << QStringLiteral("ignored invalid websocket message: size= 9");
        QTest::newRow("array") << QStringLiteral("[1,2]")
                               << QStringLiteral("ignored invalid websocket message: size= 5");
        QTest::newRow("unknown type") << QStringLiteral("{\"_type\":\"promo\"}")
                                      << QStringLiteral("ignored websocket message type: promo");
        // Built from a valid notice, so the case of the type's first letter is the one reason to
        // ignore it.
        QTest::newRow("type case differs")
            << notice(order(1, 1)).replace(QStringLiteral("orderNotify"), QStringLiteral("OrderNotify"))
            << QStringLiteral("ignored websocket message type: OrderNotify");
        // A code counts when it is a number. As text, even the code that would end a session is
        // passed over, and the message is logged with an empty type.
        QTest::newRow("code as text") << QStringLiteral("{\"code\":\"-101\"}")
                                      << QStringLiteral("ignored websocket message type: ");
        // The reply refuses a login that has already succeeded, so it comes too late to matter. An
        // empty expectation here and in the next row means that the log is not checked.
        QTest::newRow("late login reply") << QStringLiteral("{\"_type\":\"login\",\"code\":5}") << QString();
        QTest::newRow("heartbeat") << QStringLiteral("{\"_type\":\"heartbeat\",\"code\":0}") << QString();
    }

    void malformedFramesAreIgnoredAndTheLinkStays()
    {
        QFETCH(QString, frame);
        QFETCH(QString, logged);
        startSubscribed();
        QSignalSpy connected(m_service.get(), &TransactionSubscriptionService::connectedChanged);
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        QSignalSpy rejected(m_service.get(), &TransactionSubscriptionService::authenticationRejected);
        // The settling round trip is what makes the zero counts below worth something: by then the
        // frame has been read and its effects, if there were any, have shown.
        pushAndSettle(frame);
        if (!logged.isEmpty())
            QVERIFY2(m_log->contains(logged), qPrintable(m_log->lines.join(u'\n')));
        QCOMPARE(connected.size(), 0);
        QCOMPARE(rejected.size(), 0);
        QCOMPARE(notified.size(), 1); // the settling notice
        QCOMPARE(m_server->connections, 1);
        QVERIFY(!m_log->contains(QStringLiteral("connection ended")));
    }

    // 0x82 is a final frame with the binary opcode, 0x01 a length of one without a mask, as a
    // server sends it, and "x" the payload. The size 3 is passed along so that the bytes are taken
    // as a block.
    void badFramesFromARawPeerEndTheConnection()
    {
        // A binary frame after a good handshake: the client gives up on the link.
        RawFramePeer peer(RawFramePeer::Mode::HandshakeThenBytes, QByteArray("\x82\x01x", 3));
        auto service = makeService(peer.url());
        QSignalSpy errors(service.get(), &TransactionSubscriptionService::errorOccurred);
        QSignalSpy connected(service.get(), &TransactionSubscriptionService::connectedChanged);
        service->startSubscription({ 5 });
        QVERIFY(errors.wait(SignalWaitMs));
        QCOMPARE(errors.first().first().toString(), QStringLiteral("WebSocket 收到不支持的帧"));
        // The peer does not answer the login, so the link was not reported as up before; the one
        // connectedChanged is a false. The error still has to reach the user with its own text.
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().first().toBool(), false);
        QVERIFY(m_log->contains(QStringLiteral("connection ended: connection= 1 reason= WebSocket 收到不支持的帧")));
        QTRY_VERIFY_WITH_TIMEOUT(peer.connections() >= 2, SignalWaitMs);
        service->stopSubscription();
    }

    void sessionRejection_data()
    {
        QTest::addColumn<QString>("loginReply"); // empty: the server accepts the login
        QTest::addColumn<QString>("laterFrame"); // sent once subscribed
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("rejections");

        // The last column separates two outcomes. A refusal of the session is reported through
        // authenticationRejected, 1, while other failures just end the connection, 0; both kinds
        // are followed by a reconnect.
        QTest::newRow("login code -1") << QStringLiteral("{\"_type\":\"login\",\"code\":-1}") << QString()
                                       << QStringLiteral("login response code=-1") << 1;
        // A missing code is read as -1, so the logged reason looks like the row above, but it is
        // no explicit refusal and must not be reported as one.
        QTest::newRow("login without code")
            << QStringLiteral("{\"_type\":\"login\"}") << QString() << QStringLiteral("login response code=-1") << 0;
        QTest::newRow("login code 500") << QStringLiteral("{\"_type\":\"login\",\"code\":500}") << QString()
                                        << QStringLiteral("login response code=500") << 0;
        // While the login is pending, a message without a type is taken as its answer, so -1 is a
        // refusal. The same message on a link already logged in ends the connection but is not
        // reported, as a later row shows.
        QTest::newRow("untyped -1 while logging in") << QStringLiteral("{\"code\":-1,\"msg\":\"bad\"}") << QString()
                                                     << QStringLiteral("untyped response code=-1") << 1;
        QTest::newRow("untyped 7 while logging in")
            << QStringLiteral("{\"code\":7}") << QString() << QStringLiteral("untyped response code=7") << 0;
        QTest::newRow("heartbeat -101") << QString() << QStringLiteral("{\"_type\":\"heartbeat\",\"code\":-101}")
                                        << QStringLiteral("authentication expired") << 1;
        // Puts the code into the finished text. The keys are sorted and an underscore comes before
        // lower-case letters, so the message starts with {"_requestId, and the inner order does
        // not, so the replacement happens once. The code is to win over the order in the message.
        QTest::newRow("orderNotify -101")
            << QString()
            << notice(order(1, 1))
                   .replace(QStringLiteral("{\"_requestId"), QStringLiteral("{\"code\":-101,\"_requestId"))
            << QStringLiteral("authentication expired") << 1;
        QTest::newRow("untyped -1 when logged in")
            << QString() << QStringLiteral("{\"code\":-1}") << QStringLiteral("untyped response code=-1") << 0;
        // Neither a login reply nor a later frame is given; the refusal is recognised by its
        // reason below and comes from the server's subscribeReply.
        QTest::newRow("subscription refused")
            << QString() << QString() << QStringLiteral("subscription response code=3") << 0;
    }

    void sessionRejection()
    {
        QFETCH(QString, loginReply);
        QFETCH(QString, laterFrame);
        QFETCH(QString, reason);
        QFETCH(int, rejections);
        if (!loginReply.isEmpty()) {
            m_server->answer = [this, loginReply](const QJsonObject& message) {
                return message.value("_type") == QStringLiteral("login") ? loginReply
                                                                         : m_server->defaultAnswer(message);
            };
        }
        if (reason.startsWith(QStringLiteral("subscription response")))
            m_server->subscribeReply = QJsonObject { { "code", 3 } };

        QSignalSpy rejected(m_service.get(), &TransactionSubscriptionService::authenticationRejected);
        QSignalSpy connected(m_service.get(), &TransactionSubscriptionService::connectedChanged);
        m_service->startSubscription({ 5 });
        if (!laterFrame.isEmpty()) {
            // The later frame waits for the subscription's answer, so that it meets a link that is
            // fully up and not one still logging in.
            QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 1, SignalWaitMs);
            QCOMPARE(m_server->backend.pushText(laterFrame), 1);
        }
        const QString ended = QStringLiteral("connection ended: connection= 1 reason= ") + reason;
        QTRY_VERIFY2_WITH_TIMEOUT(m_log->contains(ended), qPrintable(m_log->lines.join(u'\n')), SignalWaitMs);
        QCOMPARE(rejected.size(), rejections);
        // Looks for a false anywhere in the list: it may have a true before it, and a quick
        // reconnect may already have put another after it, so neither the first nor the last entry
        // is certain.
        const auto down = std::find_if(
            connected.cbegin(), connected.cend(), [](const QList<QVariant>& args) { return !args.first().toBool(); });
        QVERIFY(down != connected.cend());
        // Every ending is followed by another attempt.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->connections >= 2, SignalWaitMs);
        // Ends the retries, which would go on meeting the same refusal.
        m_service->stopSubscription();
    }

    void rejectionIsReportedAtMostOnceInFiveMinutes()
    {
        const QString expired = QStringLiteral("{\"_type\":\"heartbeat\",\"code\":-101}");
        QSignalSpy rejected(m_service.get(), &TransactionSubscriptionService::authenticationRejected);
        startSubscribed();
        m_server->backend.pushText(expired);
        // The first expiry is reported and ends the link. The service then reconnects, and the
        // second expiry arrives on the new link.
        QTRY_COMPARE_WITH_TIMEOUT(rejected.size(), 1, SignalWaitMs);

        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 2, SignalWaitMs);
        m_server->backend.pushText(expired);
        // The third subscription proves that the second expiry did end the connection, so it is
        // just the report that was held back, not the handling.
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 3, SignalWaitMs);
        QCOMPARE(rejected.size(), 1);

        // Exactly the interval is enough: the real time the test has taken since the first report
        // comes on top.
        m_clock->jump(TransactionSubscriptionService::AuthRejectedRepeatMs);
        m_server->backend.pushText(expired);
        QTRY_COMPARE_WITH_TIMEOUT(rejected.size(), 2, SignalWaitMs);
        m_service->stopSubscription();
    }

    void reconnectDelaysGrowAfterDrops()
    {
        RawFramePeer peer(RawFramePeer::Mode::CloseAtOnce);
        auto service = makeService(peer.url());
        QSignalSpy errors(service.get(), &TransactionSubscriptionService::errorOccurred);
        service->startSubscription({ 5 });
        // Five connections have four delays between them, the number checked below.
        QTRY_VERIFY_WITH_TIMEOUT(peer.connections() >= 5, SignalWaitMs);
        service->stopSubscription();

        const QList<QPair<int, int>> delays = m_log->scheduledDelays();
        QVERIFY(delays.size() >= 4);
        for (int i = 0; i < 4; ++i) {
            // The delay doubles with each failed attempt, plus up to a tenth at random: 20 to 22,
            // 40 to 44, 80 to 88 and 160 to 176 ms. All four lie below the fixture's maximum of
            // 1200.
            const int base = 20 << i;
            QCOMPARE(delays.at(i).second, i + 1);
            QVERIFY2(delays.at(i).first >= base && delays.at(i).first <= base + base / 10,
                qPrintable(QString::number(delays.at(i).first)));
            // The peer saw each attempt no earlier than its delay allowed.
            QVERIFY(peer.acceptedAt.at(i + 1) - peer.acceptedAt.at(i) >= base - 2);
        }
        QVERIFY(!errors.isEmpty());
        // An ending at the network level is shown to the user in general words, not with the
        // socket's own message.
        QCOMPARE(errors.first().first().toString(), QStringLiteral("服务器连接异常，请稍后重试"));
    }

    void productDelaysStartAtOneSecond()
    {
        // Built without makeService(), so the default timings and the real clock apply. The
        // Timings object below is there to read the defaults.
        auto service
            = std::make_unique<TransactionSubscriptionService>(m_server->url(), m_tokens.get(), *m_backendClock);
        TransactionSubscriptionService::Timings timings;
        QCOMPARE(timings.heartbeatIntervalMs, 10000);
        QCOMPARE(timings.healthCheckIntervalMs, 10000);
        QSignalSpy connected(service.get(), &TransactionSubscriptionService::connectedChanged);
        service->startSubscription({ 5 });
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 1, SignalWaitMs);
        m_server->backend.closeWebSocketClients();
        QTRY_COMPARE_WITH_TIMEOUT(m_log->scheduledDelays().size(), 1, SignalWaitMs);
        const int delay = m_log->scheduledDelays().first().first;
        // One second plus at most a tenth at random. The test looks at the scheduled delay and
        // does not wait for the reconnect, which keeps it short.
        QVERIFY2(delay >= 1000 && delay <= 1100, qPrintable(QString::number(delay)));
        QVERIFY(m_log->contains(QStringLiteral("reason= socket disconnected")));
        QCOMPARE(connected.last().first().toBool(), false);
        service->stopSubscription();
    }

    void restoredAfterADropAndBackOffResetsWhenStable()
    {
        // With replies on and a heartbeat every 20 ms, both directions of the link stay fresh
        // while the clock jumps; without them the health check would end it.
        m_server->answerHeartbeats = true;
        TransactionSubscriptionService::Timings timings;
        timings.heartbeatIntervalMs = 20;
        timings.healthCheckIntervalMs = 3600000;
        timings.reconnectBaseDelayMs = 20;
        timings.reconnectMaxDelayMs = 1200;
        m_service->setTimings(timings);
        QSignalSpy restored(m_service.get(), &TransactionSubscriptionService::connectionRestored);
        QSignalSpy connected(m_service.get(), &TransactionSubscriptionService::connectedChanged);
        startSubscribed();
        QCOMPARE(restored.size(), 0); // a first subscription restores nothing

        // Two drops in a row raise the back-off.
        m_server->backend.closeWebSocketClients();
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 2, SignalWaitMs);
        QCOMPARE(restored.size(), 1);
        QCOMPARE(restored.first().first().toString(), RestoredText);
        m_server->backend.closeWebSocketClients();
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 3, SignalWaitMs);
        // The second drop counts as attempt 2 although the link had logged in and subscribed in
        // between. A short success does not reset the back-off, or a server that accepts and drops
        // would be called at full speed.
        QCOMPARE(m_log->scheduledDelays().last().second, 2);

        m_server->backend.closeWebSocketClients();
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 4, SignalWaitMs);
        QCOMPARE(m_log->scheduledDelays().last().second, 3);

        // Sixty seconds of a healthy link, with heartbeats answered along the way.
        for (int step = 0; step < 3; ++step) {
            // 25 seconds stays under the 30 after which a missing heartbeat ends the link, so it
            // is split into three jumps; together they make 75 seconds, past the minute needed.
            m_clock->jump(25000);
            const int heartbeats = m_server->countOf(QStringLiteral("heartbeat"));
            // Two more, because one may already have been on its way when the clock jumped. The
            // second was written afterwards, so the time of the last heartbeat is fresh again for
            // the check below.
            QTRY_VERIFY_WITH_TIMEOUT(m_server->countOf(QStringLiteral("heartbeat")) >= heartbeats + 2, SignalWaitMs);
            m_service->checkConnectionHealth();
        }
        QCOMPARE(m_server->connections, 4); // healthy all along
        m_server->backend.closeWebSocketClients();
        QTRY_COMPARE_WITH_TIMEOUT(m_log->scheduledDelays().size(), 4, SignalWaitMs);
        // Back at attempt 1 with a delay of 20 to 22 ms. Without the reset it would be attempt 4
        // at 160 ms or more.
        QCOMPARE(m_log->scheduledDelays().last().second, 1);
        QVERIFY(m_log->scheduledDelays().last().first <= 22);
        m_service->stopSubscription();
    }

    void networkLossHoldsReconnectsUntilItReturns()
    {
        QSignalSpy connected(m_service.get(), &TransactionSubscriptionService::connectedChanged);
        QSignalSpy unstable(m_service.get(), &TransactionSubscriptionService::connectionUnstable);
        QSignalSpy restored(m_service.get(), &TransactionSubscriptionService::connectionRestored);
        startSubscribed();
        m_service->setNetworkAvailable(false);
        // The signal comes within the call, before the socket reports anything: the first entry is
        // the connect, the second this loss.
        QCOMPARE(connected.size(), 2);
        QCOMPARE(connected.last().first().toBool(), false);
        QVERIFY(m_log->contains(QStringLiteral("Transaction subscription network available: false")));

        // Nothing is attempted while offline, whatever the health check or the clock say.
        m_clock->jump(TransactionSubscriptionService::UnstableAfterMs);
        m_service->checkConnectionHealth();
        // Starting the same subscription again must not get round the hold while the network is
        // away.
        m_service->startSubscription({ 5, 7 });
        QTest::qWait(200); // ten back-off delays
        QCOMPARE(m_server->connections, 1);
        // The time without a link has passed the limit, yet the notice waits: it is raised when
        // the network returns and not while it is known to be gone.
        QCOMPARE(unstable.size(), 0);

        // Back online after a minute: the user hears about it, and the link returns at once.
        m_service->setNetworkAvailable(true);
        QCOMPARE(unstable.size(), 1);
        QCOMPARE(unstable.first().first().toString(), UnstableText);
        // The delay is that of a first attempt, so the time offline did not build up a back-off.
        QCOMPARE(m_log->scheduledDelays().last().first <= 22, true);
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 2, SignalWaitMs);
        QCOMPARE(m_server->connections, 2);
        QCOMPARE(restored.size(), 1);
        QCOMPARE(restored.first().first().toString(), RestoredText);
    }

    void unstableNoticeRepeatsAtMostEveryFiveMinutes()
    {
        RawFramePeer peer(RawFramePeer::Mode::CloseAtOnce);
        auto service = makeService(peer.url());
        QSignalSpy unstable(service.get(), &TransactionSubscriptionService::connectionUnstable);
        service->startSubscription({ 5 });
        QTRY_VERIFY_WITH_TIMEOUT(peer.connections() >= 2, SignalWaitMs);
        // Failed attempts alone are no reason to alarm the user; the link also has to be away for
        // long enough.
        QCOMPARE(unstable.size(), 0);

        m_clock->jump(TransactionSubscriptionService::UnstableAfterMs);
        // Nothing fires at the jump itself. The next failed attempt finds the link away for the
        // whole limit and raises the notice.
        QTRY_COMPARE_WITH_TIMEOUT(unstable.size(), 1, SignalWaitMs);
        const int seen = peer.connections();
        // Two further failures show that the notice would have had its chance to repeat, so the
        // unchanged count means it was held back.
        QTRY_VERIFY_WITH_TIMEOUT(peer.connections() >= seen + 2, SignalWaitMs);
        QCOMPARE(unstable.size(), 1);

        m_clock->jump(TransactionSubscriptionService::UnstableRepeatMs);
        QTRY_COMPARE_WITH_TIMEOUT(unstable.size(), 2, SignalWaitMs);
        service->stopSubscription();
    }

    void healthCheckEndsStalledLinks_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<qint64>("jumpMs");
        QTest::addColumn<QString>("reason");

        // The peer accepts TCP but not the WebSocket handshake. The next row gets further and
        // stalls at the login, yet both share one limit and one reason.
        QTest::newRow("silent peer") << QStringLiteral("silent") << qint64(20000)
                                     << QStringLiteral("connection or login timed out");
        QTest::newRow("login unanswered")
            << QStringLiteral("no login reply") << qint64(20000) << QStringLiteral("connection or login timed out");
        // The login has been answered, so the first limit no longer applies and the longer one for
        // the subscription takes over.
        QTest::newRow("subscription unanswered")
            << QStringLiteral("no subscribe reply") << qint64(60000) << QStringLiteral("subscription timed out");
        // The fixture's heartbeat interval is an hour, so on a link that is otherwise fine nothing
        // is written for 30 seconds.
        QTest::newRow("no heartbeats written")
            << QStringLiteral("subscribed") << qint64(30001) << QStringLiteral("heartbeat timer stale");
        // Heartbeats go out but get no reply, so the writing side is fresh and the silence of the
        // server is what has to be noticed, at 40 seconds.
        QTest::newRow("nothing received")
            << QStringLiteral("heartbeats unanswered") << qint64(40001) << QStringLiteral("inbound messages stale");
    }

    void healthCheckEndsStalledLinks()
    {
        QFETCH(QString, scenario);
        QFETCH(qint64, jumpMs);
        QFETCH(QString, reason);

        std::unique_ptr<RawFramePeer> peer;
        // The scenario picks the service: the fixture's, or one of its own for the raw peer. That
        // one is declared after the peer and therefore goes first.
        TransactionSubscriptionService* service = m_service.get();
        std::unique_ptr<TransactionSubscriptionService> own;
        if (scenario == u"silent") {
            peer = std::make_unique<RawFramePeer>(RawFramePeer::Mode::Silent);
            own = makeService(peer->url());
            service = own.get();
        }
        if (scenario == u"no login reply")
            m_server->answer = [](const QJsonObject&) { return QString(); };
        if (scenario == u"no subscribe reply") {
            m_server->answer = [this](const QJsonObject& message) {
                return message.value("_type") == QStringLiteral("orderSubscribe") ? QString()
                                                                                  : m_server->defaultAnswer(message);
            };
        }
        if (scenario == u"heartbeats unanswered") {
            TransactionSubscriptionService::Timings timings;
            timings.heartbeatIntervalMs = 20;
            timings.healthCheckIntervalMs = 3600000;
            timings.reconnectBaseDelayMs = 20;
            service->setTimings(timings);
        }

        QSignalSpy connected(service, &TransactionSubscriptionService::connectedChanged);
        service->startSubscription({ 5 });
        // Waits for the state in which the scenario stalls. A jump before that would be over
        // before the limit in question had started to count.
        if (scenario == u"silent")
            QTRY_COMPARE_WITH_TIMEOUT(peer->connections(), 1, SignalWaitMs);
        else if (scenario == u"no login reply")
            QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("login")), 1, SignalWaitMs);
        else if (scenario == u"no subscribe reply")
            QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderSubscribe")), 1, SignalWaitMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 1, SignalWaitMs);

        // A heartbeat written after each jump, where heartbeats run, keeps the heartbeat fresh.
        auto jump = [&](qint64 ms) {
            // QTRY_VERIFY in a lambda returns from the lambda, not from the test, so the callers
            // look at currentTestFailed() afterwards. Two more heartbeats are awaited because the
            // first may have been written before the jump.
            m_clock->jump(ms);
            if (scenario == u"heartbeats unanswered") {
                const int heartbeats = m_server->countOf(QStringLiteral("heartbeat"));
                QTRY_VERIFY_WITH_TIMEOUT(m_server->countOf(QStringLiteral("heartbeat")) > heartbeats + 1, SignalWaitMs);
            }
        };
        // A second short of the limit nothing happens.
        jump(jumpMs - 1000);
        if (QTest::currentTestFailed())
            return;
        service->checkConnectionHealth();
        QVERIFY2(!m_log->contains(QStringLiteral("connection ended")), qPrintable(m_log->lines.join(u'\n')));

        jump(1000);
        if (QTest::currentTestFailed())
            return;
        service->checkConnectionHealth();
        QVERIFY2(m_log->contains(QStringLiteral("connection ended: connection= 1 reason= ") + reason),
            qPrintable(m_log->lines.join(u'\n')));
        QCOMPARE(connected.last().first().toBool(), false);
        // Noticing the stall is half of it; the service also has to try again by itself.
        if (peer)
            QTRY_VERIFY_WITH_TIMEOUT(peer->connections() >= 2, SignalWaitMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(m_server->connections >= 2, SignalWaitMs);
        service->stopSubscription();
    }

    void heartbeatsFlowFromTheLoginOn()
    {
        TransactionSubscriptionService::Timings timings;
        timings.heartbeatIntervalMs = 20;
        timings.healthCheckIntervalMs = 3600000;
        timings.reconnectBaseDelayMs = 20;
        m_service->setTimings(timings);
        // The heartbeat therefore runs on a link that is still logging in, and cannot have been
        // started by the login's answer.
        m_server->answer = [](const QJsonObject&) { return QString(); }; // the login is never answered
        m_service->startSubscription({ 5 });
        QTRY_VERIFY_WITH_TIMEOUT(m_server->countOf(QStringLiteral("heartbeat")) >= 2, SignalWaitMs);
        const QJsonObject heartbeat = m_server->ofType(QStringLiteral("heartbeat")).first();
        // A heartbeat carries its type and a request id and nothing else, in particular no token.
        QCOMPARE(heartbeat.keys(), QStringList({ "_requestId", "_type" }));
        QVERIFY(UuidPattern.match(heartbeat.value("_requestId").toString()).hasMatch());
        // Heartbeats come every few seconds for as long as the link lasts, so they are kept out of
        // the log, while other sends such as the login are written to it.
        QVERIFY(!m_log->contains(QStringLiteral("send: heartbeat")));
        QVERIFY(m_log->contains(QStringLiteral("Transaction subscription send: login")));
    }

    void healthTimerRestartsTheRetryCycle()
    {
        TransactionSubscriptionService::Timings timings;
        timings.heartbeatIntervalMs = 3600000;
        // The check runs every 30 ms of real time, and this test does not call it. Heartbeats stay
        // at an hour, so the jump of 30001 ms makes the last one stale and the next tick has to
        // find it.
        timings.healthCheckIntervalMs = 30;
        timings.reconnectBaseDelayMs = 20;
        m_service->setTimings(timings);
        startSubscribed();
        // A stale heartbeat noticed by the timer's own check, then a fresh link.
        m_clock->jump(30001);
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 2, SignalWaitMs);
        QVERIFY(m_log->contains(QStringLiteral("reason= heartbeat timer stale")));
        m_service->stopSubscription();
    }

    void invalidEndpointFailsEveryAttempt()
    {
        // The scheme is http, so the attempt fails before a socket is opened.
        auto service = makeService(QUrl(QStringLiteral("http://127.0.0.1/ws/main")));
        QStringList events;
        connect(service.get(), &TransactionSubscriptionService::connectedChanged, this,
            [&events](bool up) { events << (up ? QStringLiteral("connected:1") : QStringLiteral("connected:0")); });
        connect(service.get(), &TransactionSubscriptionService::errorOccurred, this,
            [&events](const QString& message) { events << QStringLiteral("error:") + message; });
        service->startSubscription({ 5 });
        // Compared without a wait: the failure comes within startSubscription(), with the lost
        // connection reported before the error. The list of events is used here because two
        // separate spies would not show their order.
        QCOMPARE(events, QStringList({ "connected:0", "error:WebSocket 地址无效" }));
        QVERIFY(m_log->contains(QStringLiteral("reason= WebSocket 地址无效")));
        QCOMPARE(m_log->scheduledDelays().size(), 1);
        // Each attempt adds two events, so four mean that a second one was made and failed in the
        // same way. A bad address goes through the normal back-off instead of a tight loop.
        QTRY_VERIFY_WITH_TIMEOUT(events.size() >= 4, SignalWaitMs);
        QCOMPARE(m_log->count(QStringLiteral("connecting: http://127.0.0.1/ws/main connection= 2")), 1);
        service->stopSubscription();
    }

    void newSessionStartsOverAndLogoutStopsConnecting()
    {
        // The notify id lies far in the future, so it is delivered but must not become the
        // last-seen id; the second subscription is checked for that.
        m_server->subscribeReply = QJsonObject { { "orderList", QJsonArray { order(9200000000000LL, 1) } } };
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        startSubscribed();
        QCOMPARE(notified.size(), 1);

        // A token refresh keeps the session.
        m_tokens->updateTokens(QStringLiteral("token-refreshed"), QStringLiteral("refresh-2"));
        m_service->checkConnectionHealth();
        // updateTokens() changes the token under a running session. The check right after it finds
        // the same session and leaves the link alone.
        QCOMPARE(m_server->connections, 1);

        // A new login: the link closes, and the pipeline's sync brings it back with the new token.
        const qint64 beforeWallMs = QDateTime::currentMSecsSinceEpoch();
        m_tokens->setTokens(QStringLiteral("token-second"), QStringLiteral("refresh-3"));
        // The list is given again because the new session starts without one; together with the
        // health check it brings the link back.
        m_service->setTerminalIds({ 5 });
        m_service->checkConnectionHealth();
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 2, SignalWaitMs);
        QCOMPARE(
            m_server->ofType(QStringLiteral("login")).last().value("token").toString(), QStringLiteral("token-second"));
        const QJsonObject subscribe = m_server->ofType(QStringLiteral("orderSubscribe")).last();
        // The new session asks from its own beginning: not from the old session's start and not
        // from the id of the order delivered before.
        QVERIFY(subscribe.value("lastId").toInteger() >= beforeWallMs);
        QVERIFY(subscribe.value("lastId").toInteger() < 9200000000000LL);
        QCOMPARE(subscribe.value("terminalList").toArray(), QJsonArray({ 5 }));
        QCOMPARE(notified.size(), 2); // the old order is new to this session

        // Logout: the next check closes the link and nothing reconnects.
        QSignalSpy connected(m_service.get(), &TransactionSubscriptionService::connectedChanged);
        // Clearing the tokens closes nothing by itself in this test's view: the health check that
        // follows finds no session and reports the link down within the call.
        m_tokens->clear();
        m_service->checkConnectionHealth();
        QCOMPARE(connected.size(), 1);
        QCOMPARE(connected.first().first().toBool(), false);
        // Without a session even an explicit start makes no connection. 100 ms is several times
        // the 20 ms delay, so a wrong attempt would show.
        m_service->startSubscription({ 5 });
        QTest::qWait(100);
        QCOMPARE(m_server->connections, 2);
    }

    void stopClosesAndHoldsEverything()
    {
        QSignalSpy connected(m_service.get(), &TransactionSubscriptionService::connectedChanged);
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        startSubscribed();
        m_service->stopSubscription();
        QVERIFY(!m_service->isRunning());
        // Both changes are there at once: up from the subscription, down from the stop. The server
        // sees its client go a little later, hence the wait for a count of zero.
        QCOMPARE(connected.size(), 2);
        QCOMPARE(connected.last().first().toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->backend.webSocketClientCount(), 0, SignalWaitMs);
        // These three calls reconnect a running service when its link is down. After a stop they
        // must do nothing.
        m_service->checkConnectionHealth();
        m_service->setNetworkAvailable(false);
        m_service->setNetworkAvailable(true);
        QTest::qWait(100);
        QCOMPARE(m_server->connections, 1);
        QCOMPARE(notified.size(), 0);

        // Starting again connects at once, with no back-off left over.
        m_service->startSubscription({ 5, 7 });
        QTRY_COMPARE_WITH_TIMEOUT(m_log->count(QStringLiteral("subscribe order count:")), 2, SignalWaitMs);
        // No reconnect was scheduled at any point, so the second link came straight from the start
        // call and the stop was not treated as a drop.
        QCOMPARE(m_log->scheduledDelays().size(), 0);
    }

    void paymentAndRefundWithoutNotifyIdsAreTwoNotices()
    {
        startSubscribed();
        QSignalSpy notified(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified);
        // Both notices have order id 77 and no notify id, so the order id alone would make the
        // refund a duplicate of the payment. The status has to be part of the key.
        QJsonObject paid = order(0, 77, 500);
        paid.insert(QStringLiteral("status"), 1);
        QJsonObject refunded = paid;
        refunded.insert(QStringLiteral("status"), 2);
        m_server->backend.pushText(notice(paid, QStringLiteral("p1")));
        m_server->backend.pushText(notice(refunded, QStringLiteral("r1")));
        // Each delivered again: still one of each.
        m_server->backend.pushText(notice(paid, QStringLiteral("p2")));
        m_server->backend.pushText(notice(refunded, QStringLiteral("r2")));
        QTRY_COMPARE_WITH_TIMEOUT(m_server->countOf(QStringLiteral("orderNotify")), 4, SignalWaitMs);
        // Four acknowledgements but two notices: the repeats of the payment and of the refund are
        // each matched with their own kind.
        QCOMPARE(notified.size(), 2);
        QCOMPARE(notified.at(0).first().value<PaymentNotice>().json, paid);
        QCOMPARE(notified.at(1).first().value<PaymentNotice>().json, refunded);
        QVERIFY(m_log->contains(QStringLiteral("duplicate order ignored: \"order:77:paid\"")));
        // A refund without a refund number is known by its amount (none: the order's amount is no
        // refund amount) and time (none given).
        QVERIFY(m_log->contains(QStringLiteral("duplicate order ignored: \"order:77:refund:0@\"")));
    }

    void acknowledgementIsOnTheWireBeforeTheNoticeIsHandedOn()
    {
        // Opcode 0x1 is a text frame, and it is left unmasked because it plays the server's side.
        // The peer sends it right after the handshake, so the notice arrives before the login is
        // answered and is still acknowledged and delivered.
        const QByteArray frame = SimpleWebSocketClient::encodeFrame(
            0x1, notice(order(0, 61, 300), QStringLiteral("ack-me")).toUtf8(), false);
        RawFramePeer peer(RawFramePeer::Mode::HandshakeThenBytes, frame);
        auto service = makeService(peer.url());
        // A receiver that holds the event loop, as a speech engine starting for the first time does.
        bool ackSeenByPeer = false;
        int delivered = 0;
        connect(service.get(), &TransactionSubscriptionService::paymentOrderNotified, this, [&] {
            ++delivered;
            // The peer lives in this thread, so while it waits here the event loop stands still
            // and the client's socket cannot send from it. The acknowledgement is found just if it
            // was already pushed out to the system before the signal, and not left in a buffer for
            // later.
            ackSeenByPeer = peer.blockingReadTextContaining("\"ack-me\"", 2000);
        });
        service->startSubscription({ 5 });
        QTRY_COMPARE_WITH_TIMEOUT(delivered, 1, SignalWaitMs);
        QVERIFY(ackSeenByPeer);
        service->stopSubscription();
    }

    void longBacklogYieldsToTheEventLoop()
    {
        // Three full batches and a remainder, so the last batch is a short one and an error at the
        // batch edge would show in the count or the order.
        const int total = 3 * TransactionSubscriptionService::BacklogBatchSize + 7;
        QJsonArray backlog;
        for (int i = 1; i <= total; ++i)
            backlog.append(order(0, i));
        m_server->subscribeReply = QJsonObject { { "orderList", backlog } };
        QList<qint64> ids;
        int deliveredBeforeNextTurn = -1;
        connect(
            m_service.get(), &TransactionSubscriptionService::paymentOrderNotified, this, [&](const PaymentNotice& n) {
                ids.append(n.json.value("orderId").toInteger());
                // A zero timer set during the first notice fires at the next turn of the event
                // loop and notes how many have been delivered by then. With the whole backlog in
                // one go that would be the total, and a receiver's timers and input would wait for
                // all of it.
                if (ids.size() == 1)
                    QTimer::singleShot(0, this, [&] { deliveredBeforeNextTurn = int(ids.size()); });
            });
        startSubscribed();
        QTRY_COMPARE_WITH_TIMEOUT(int(ids.size()), total, SignalWaitMs);
        QVERIFY2(deliveredBeforeNextTurn > 0 && deliveredBeforeNextTurn < total,
            qPrintable(QString::number(deliveredBeforeNextTurn)));
        // Splitting the backlog must not change the order or lose an entry at a seam.
        for (int i = 0; i < total; ++i)
            QCOMPARE(ids.at(i), qint64(i + 1));
    }

    void receiverMayStopTheServiceDuringTheBacklog()
    {
        m_server->subscribeReply
            = QJsonObject { { "orderList", QJsonArray { order(0, 1), order(0, 2), order(0, 3) } } };
        QList<qint64> seen;
        connect(m_service.get(), &TransactionSubscriptionService::paymentOrderNotified, this,
            [this, &seen](const PaymentNotice& n) {
                seen.append(n.json.value("orderId").toInteger());
                // Called from inside the delivery, at each of the three notices, so the service is
                // stopped while it is still working through its list and then stopped again.
                m_service->stopSubscription();
            });
        startSubscribed();
        // The rest of the backlog is still handed out after the stop: these orders have been
        // received, and a stop does not make them unpaid.
        QCOMPARE(seen, QList<qint64>({ 1, 2, 3 }));
        QVERIFY(!m_service->isRunning());
    }
};

// Runs the slots under a QCoreApplication, which gives the sockets and timers their event loop
// without a display. The class is declared in a source file, so the output of moc has to be
// included below it.
QTEST_GUILESS_MAIN(tst_TransactionSubscriptionService)
#include "tst_TransactionSubscriptionService.moc"
