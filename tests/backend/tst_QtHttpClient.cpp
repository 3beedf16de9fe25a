/*
 * Runs QtHttpClient against two kinds of local server and checks both what goes over the wire and
 * the ApiResult that comes back. FakeBackend, started afresh before each test, serves routed JSON
 * answers and records requests; RawHttpPeer writes scripted bytes where a test needs a broken,
 * redirecting or endless answer. Many tests run the same request through the blocking and the
 * asynchronous entry point by way of one helper, so both must give the same result. Servers,
 * client and test share one event loop thread, so a test has to wait with the event loop running
 * for an answer to arrive. Most timings are pairs, a server delay and a client limit, and changing
 * one without the other can empty a test of meaning.
 */
#include "LogCapture.h"

#include "ApplicationQuit.h"
#include "FakeBackend.h"
#include "backend/QtHttpClient.h"
#include "core/PooledWork.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

namespace {

// A hand-driven HTTP/1.1 peer: records each request head and answers it with scripted
// bytes, then closes. An answer of "STREAM" writes an endless body until the client leaves.
class RawHttpPeer {
public:
    // Listens on a port the system picks, so peers can exist side by side in one test. The sockets
    // are driven by signals, which means nothing is served until the test runs an event loop.
    RawHttpPeer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // A request head may arrive in several reads, so the bytes gathered so far must
                // outlive a single readyRead call. The buffer belongs to its socket and is freed
                // when the socket is destroyed.
                auto* head = new QByteArray;
                QObject::connect(socket, &QObject::destroyed, [head] { delete head; });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
                    *head += socket->readAll();
                    // The blank line ends the head. Until it is there the buffer just grows and
                    // nothing is answered.
                    const qsizetype end = head->indexOf("\r\n\r\n");
                    if (end >= 0 && !head->isEmpty()) {
                        heads.append(head->left(end));
                        // The path is the second word of the request line: "GET /api/info
                        // HTTP/1.1" gives "/api/info", query included if there is one.
                        answer(socket, head->split(' ').value(1));
                        head->clear();
                    }
                });
            }
        });
    }

    // Takes a path with its leading slash, since it is put straight after the port.
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    // The value of one header in the request head number i, or a null array.
    QByteArray header(int i, const QByteArray& name) const
    {
        // An index past the recorded requests yields an empty head and so falls through to the
        // null array. Splitting at the line feed leaves a carriage return on the value, which the
        // trimming removes.
        for (const QByteArray& line : heads.value(i).split('\n')) {
            // The colon is part of the match, so asking for "Content" does not find
            // "Content-Type". Both sides are lowered because header names ignore case.
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }

    QHash<QByteArray, QByteArray> answers; // path -> raw answer
    // One entry per complete request head, without its closing blank line and without the body.
    // Tests count requests by its size, and entries stand in order of arrival.
    QList<QByteArray> heads;
    // Bytes handed to the socket, not bytes the client has read. Socket buffers on both ends let
    // it run ahead of the client.
    qint64 streamed = 0;
    // Set when the connection of a streamed answer goes down, which tells a test that the client
    // hung up.
    bool streamEnded = false;

private:
    // An unlisted path gets a 404, but a path listed with an empty answer gets no byte at all
    // before the close. The tests use the latter for an answer that never began.
    void answer(QTcpSocket* socket, const QByteArray& path)
    {
        const QByteArray raw = answers.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
        if (!raw.startsWith("STREAM")) {
            socket->write(raw);
            // Closing this way first writes out what is still buffered, so a scripted answer
            // arrives in full. Aborting the socket here could cut it.
            socket->disconnectFromHost();
            return;
        }
        // Head, then one body chunk per flushed write for as long as the client reads, like a real
        // sender that waits for the network; the total is only a safety stop.
        socket->write(raw.mid(6));
        // A new chunk is added only when the last one has left the buffer, so a client that stops
        // reading also stops the stream. Without that test the body would pile up in memory. The
        // stop at 512 MiB is reached after 2048 chunks of 256 KiB.
        const auto more = [this, socket] {
            static const QByteArray chunk(256 * 1024, ' ');
            if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() == 0
                && streamed < 512LL * 1024 * 1024) {
                socket->write(chunk);
                streamed += chunk.size();
            }
        };
        // The connection keeps its own copy of the lambda, so writing goes on after this function
        // has returned. The direct call below is needed as well, to put out the first chunk.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { streamEnded = true; });
        more();
    }

    QTcpServer m_server;
};

// The length is counted from the bytes of the body. A test that chops the finished answer
// therefore leaves a head that promises more than arrives.
QByteArray jsonAnswer(const QByteArray& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
}

} // namespace

// The plain client against a real HTTP peer: what goes on the wire and how answers come back.
class tst_QtHttpClient : public QObject {
    Q_OBJECT

private:
    // Only the path is replaced, so host and port stay those of the running backend. It needs a
    // started m_backend, which init provides.
    QUrl apiBase() const
    {
        QUrl url = m_backend->baseUrl();
        url.setPath(QStringLiteral("/api/"));
        return url;
    }

    // The method is a plain int so that a data row can pass a number outside the known methods, as
    // the row with 7 does. The 5000 ms default is what the tests with their own limits are
    // measured against.
    static ApiRequest request(int method, const QString& path, const QJsonObject& body = {}, int timeoutMs = 5000)
    {
        ApiRequest req;
        req.method = method;
        req.path = path;
        req.body = body;
        req.timeoutMs = timeoutMs;
        return req;
    }

    // Sends either way and waits for the callback in the asynchronous case.
    static ApiResult call(QtHttpClient& client, const ApiRequest& req, bool async)
    {
        if (!async)
            return client.send(req);
        // The callback writes into these locals, so the function stays here and runs the event
        // loop until the answer is in. The wait is the request's own time-out plus 10 s, for
        // example 15 s with the default, so the client's time-out comes first.
        std::optional<ApiResult> answer;
        int calls = 0;
        client.sendAsync(req, nullptr, [&](ApiResult result) {
            ++calls;
            answer = result;
        });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, req.timeoutMs + 10000))
            return ApiResult();
        // One more turn of the event loop lets a second, queued callback show itself. If the
        // callback ran twice the caller gets a blank ApiResult in place of the answer, and its
        // comparisons fail.
        QTest::qWait(0);
        return calls == 1 ? *answer : ApiResult();
    }

    // The default is undefined rather than null, so "data" is left out of the envelope unless the
    // caller gives one. Passing a JSON null would put "data":null into the body.
    static QJsonObject ok(const QJsonValue& data = QJsonValue::Undefined)
    {
        QJsonObject body { { "code", 0 }, { "message", "ok" } };
        if (!data.isUndefined())
            body.insert("data", data);
        return body;
    }

    // Replaced before each test function and each data row, so routes and recorded requests do not
    // carry over from one row to the next.
    std::unique_ptr<FakeBackend> m_backend;

private slots:
    // Qt Test calls this before each data row, not just once per function. If the backend does not
    // start, the row fails here and its body is skipped.
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->start());
    }

    void cleanup() { m_backend.reset(); }

    void apiUrlResolvesBelowTheBase_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        const QString info = QStringLiteral("https://pay.example.invalid/api/user/info/client");
        QTest::newRow("base with slash") << "https://pay.example.invalid/api/"
                                         << "user/info/client" << info;
        // Standard URL resolution would replace the last segment here and give
        // "/user/info/client". The expected text shows that the client has to treat the base as a
        // directory, with or without its closing slash.
        QTest::newRow("base without slash") << "https://pay.example.invalid/api"
                                            << "user/info/client" << info;
        QTest::newRow("one leading slash") << "https://pay.example.invalid/api"
                                           << "/user/info/client" << info;
        // Three slashes are dropped like one, whereas two slashes followed by a name are refused
        // in unsafePathIsRefused, since that form names another host.
        QTest::newRow("three leading slashes") << "https://pay.example.invalid/api/"
                                               << "///user/info/client" << info;
        QTest::newRow("query kept") << "https://pay.example.invalid/api/"
                                    << "orders?page=2&pageSize=20"
                                    << "https://pay.example.invalid/api/orders?page=2&pageSize=20";
        QTest::newRow("empty path is the base") << "https://pay.example.invalid/api"
                                                << ""
                                                << "https://pay.example.invalid/api/";
        QTest::newRow("host only base") << "https://pay.example.invalid"
                                        << "v1/push"
                                        << "https://pay.example.invalid/v1/push";
    }

    // Needs no network: it compares the URL the client builds. The same paths must also pass the
    // validator, so the two functions cannot drift apart on what counts as acceptable.
    void apiUrlResolvesBelowTheBase()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QtHttpClient client { QUrl(base) };
        QCOMPARE(client.apiUrl(path).toString(), expected);
        QVERIFY(QtHttpClient::isValidRelativeApiPath(path));
    }

    void sessionGenerationIsAlwaysZero()
    {
        QtHttpClient client(apiBase());
        QCOMPARE(client.sessionGeneration(), quint64(0));
    }

    void pathReachesTheSameRoute_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/api/"
                               << "user/info/client";
        QTest::newRow("base lacks slash") << "/api"
                                          << "user/info/client";
        QTest::newRow("leading slash") << "/api"
                                       << "/user/info/client";
        QTest::newRow("three slashes") << "/api/"
                                       << "///user/info/client";
    }

    // The spelling variants of base and path are sent for real and must all hit one route. A wrong
    // join would ask for another path and miss the "demo" answer.
    void pathReachesTheSameRoute()
    {
        QFETCH(QString, basePath);
        QFETCH(QString, path);
        m_backend->setJsonRoute("GET", "/api/user/info/client", ok(QJsonObject { { "name", "demo" } }));
        QUrl base = m_backend->baseUrl();
        base.setPath(basePath);
        QtHttpClient client(base);
        const ApiResult result = client.send(request(ApiRequest::Get, path));
        QVERIFY2(result.isSuccess(), qPrintable(result.networkError));
        QCOMPARE(result.data().toObject().value("name").toString(), QStringLiteral("demo"));
        QCOMPARE(m_backend->requestsTo("/api/user/info/client").size(), 1);
    }

    // Both calls block, so the recorded order is the order of sending. The query is recorded apart
    // from the path and without its question mark, and an empty path asks for the base itself.
    void queryAndEmptyPathAreSent()
    {
        m_backend->setJsonRoute("GET", "/api/orders", ok());
        m_backend->setJsonRoute("GET", "/api/", ok());
        QtHttpClient client(apiBase());
        QVERIFY(client.send(request(ApiRequest::Get, "orders?page=2&stime=2024-01-01")).isSuccess());
        QVERIFY(client.send(request(ApiRequest::Get, "")).isSuccess());
        const auto requests = m_backend->requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).query, QStringLiteral("page=2&stime=2024-01-01"));
        QCOMPARE(requests.at(1).path, QStringLiteral("/api/"));
    }

    void unsafePathIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("host after two slashes") << "//evil.example.invalid/user/info";
        QTest::newRow("scheme") << "http://evil.example.invalid/user/info";
        QTest::newRow("other scheme") << "file:///etc/passwd";
        // Below "/api/" the first ".." takes back "user" and the second takes back "api", so this
        // would resolve to "/admin", outside the base.
        QTest::newRow("dot dot segment") << "user/../../admin";
        QTest::newRow("leading dot dot") << "../admin";
        // An escaped dot means the same as a plain one in a URL, so a server may read this as
        // "..". The check has to see through the escape in either letter case, and when only one
        // of the two dots is escaped.
        QTest::newRow("escaped dot dot lower") << "user/%2e%2e/admin";
        QTest::newRow("escaped dot dot upper") << "user/%2E%2E/admin";
        QTest::newRow("half escaped") << "user/.%2e/admin";
        // The path ends at the question mark, so what stands before it is a whole ".." segment
        // although more text follows.
        QTest::newRow("dot dot before query") << "..?page=1";
        QTest::newRow("dot dot before fragment") << "..#top";
    }

    void unsafePathIsRefused()
    {
        QFETCH(QString, path);
        QtHttpClient client(apiBase());
        QVERIFY(!QtHttpClient::isValidRelativeApiPath(path));

        // The refusal is made before anything is sent, hence an HTTP status of 0. The code is -1,
        // which is also what failures without a usable answer give elsewhere in these tests.
        const ApiResult sync = client.send(request(ApiRequest::Post, path, { { "a", 1 } }));
        QCOMPARE(sync.networkError, QStringLiteral("Invalid relative API path"));
        QCOMPARE(sync.code, -1);
        QCOMPARE(sync.httpStatus, 0);

        int calls = 0;
        ApiResult async;
        // A refused path is the case where the callback runs inside sendAsync. Callers must be
        // ready for that, since an answer that comes over the network arrives after the return.
        client.sendAsync(request(ApiRequest::Get, path), this, [&](ApiResult result) {
            ++calls;
            async = result;
        });
        QCOMPARE(calls, 1); // before sendAsync returned
        QCOMPARE(async.networkError, QStringLiteral("Invalid relative API path"));

        // Gives a second callback, or a request that slipped out after all, the time to appear
        // before the counts are checked.
        QTest::qWait(50);
        QCOMPARE(calls, 1);
        QVERIFY(m_backend->requests().isEmpty());
    }

    void harmlessOddPathsAreAllowed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("dot segment") << "./user/info";
        // Two dots climb only when they are the whole segment, so "a..b" is an ordinary name. The
        // same goes for "..." and for dots that come after the question mark.
        QTest::newRow("dots inside a name") << "files/a..b";
        QTest::newRow("dot dot in query value") << "orders?from=../x";
        QTest::newRow("three dots") << "user/.../info";
    }

    void harmlessOddPathsAreAllowed()
    {
        QFETCH(QString, path);
        QVERIFY(QtHttpClient::isValidRelativeApiPath(path));
        QtHttpClient client(apiBase());
        // The resolved address must still begin with the base, which is the property the refusal
        // of ".." protects.
        QVERIFY(client.apiUrl(path).toString().startsWith(apiBase().toString()));
    }

    void requestIsSentAsBuilt_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("wireBody");

        const QJsonObject payment { { "amount", 12.5 }, { "remark", "收款" } };
        // The body is compared byte for byte, so the expected text is made with the compact form
        // the client must use. The Chinese remark makes sure that text outside ASCII goes out as
        // UTF-8.
        const QByteArray paymentJson = QJsonDocument(payment).toJson(QJsonDocument::Compact);
        // A GET without a body carries neither a body nor a content type. Given a body it sends
        // both, as the next row shows.
        QTest::newRow("get plain") << 0 << QJsonObject() << QByteArray("GET") << QByteArray() << QByteArray();
        QTest::newRow("get with body") << 0 << payment << QByteArray("GET") << QByteArray("application/json")
                                       << paymentJson;
        QTest::newRow("post") << 1 << payment << QByteArray("POST") << QByteArray("application/json") << paymentJson;
        // An empty object on a POST still goes out as "{}" with its content type, unlike on a GET.
        QTest::newRow("post empty body") << 1 << QJsonObject() << QByteArray("POST") << QByteArray("application/json")
                                         << QByteArray("{}");
        QTest::newRow("patch") << 2 << payment << QByteArray("PATCH") << QByteArray("application/json") << paymentJson;
        QTest::newRow("unknown method is get")
            << 7 << QJsonObject() << QByteArray("GET") << QByteArray() << QByteArray();
    }

    void requestIsSentAsBuilt()
    {
        QFETCH(int, method);
        QFETCH(QJsonObject, body);
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, wireBody);

        // The route takes any verb, so a wrong verb shows up in the comparison below and not as a
        // missing route.
        m_backend->setJsonRoute("*", "/api/transaction/barcode", ok());
        QtHttpClient client(apiBase());
        ApiRequest req = request(method, "transaction/barcode", body);
        req.headers.insert("Authorization", "access-token-1");
        req.headers.insert("Idempotency-Key", "key-42");
        req.headers.insert("X-Store-Name", "小店");

        for (const bool async : { false, true }) {
            // The same client serves both rounds. Clearing between them lets the count of 1 stand
            // for this round alone.
            m_backend->clearRequests();
            QVERIFY(call(client, req, async).isSuccess());
            const auto sent = m_backend->requests();
            QCOMPARE(sent.size(), 1);
            const RecordedRequest& r = sent.first();
            QCOMPARE(r.method, verb);
            QCOMPARE(r.path, QStringLiteral("/api/transaction/barcode"));
            QCOMPARE(r.header("Content-Type"), contentType);
            QCOMPARE(r.body, wireBody);
            QCOMPARE(r.header("Authorization"), QByteArray("access-token-1"));
            QCOMPARE(r.header("Idempotency-Key"), QByteArray("key-42"));
            // A header value outside ASCII must arrive as its plain UTF-8 bytes.
            QCOMPARE(r.header("X-Store-Name"), QStringLiteral("小店").toUtf8());
        }
    }

    void answerBecomesResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("async");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("networkError");

        for (const bool async : { false, true }) {
            const char* mode = async ? "async" : "sync";
            // The spaces around the message are part of the case: " done " must come out as
            // "done".
            QTest::addRow("%s ok", mode) << 200 << QByteArray(R"({"code":0,"message":" done ","data":[1,2,3]})")
                                         << async << 0 << "done" << false;
            // "msg" is accepted where "message" is absent. A code other than 0 with status 200 is
            // a refusal by the backend and leaves networkError empty.
            QTest::addRow("%s api error", mode)
                << 200 << QByteArray(R"({"code":1001,"msg":"余额不足"})") << async << 1001 << "余额不足" << false;
            // A duplicate is reported as success: code 409 with the duplicate flag set becomes 0,
            // even though the body says otherwise.
            QTest::addRow("%s duplicate", mode)
                << 200 << QByteArray(R"({"code":409,"duplicate":true})") << async << 0 << "" << false;
            QTest::addRow("%s empty body", mode)
                << 200 << QByteArray() << async << -1 << "服务器返回的数据无法识别，请稍后重试" << false;
            QTest::addRow("%s not json", mode)
                << 200 << QByteArray("<html></html>") << async << -1 << "服务器返回的数据无法识别，请稍后重试" << false;
            // A code sent as text is read as a number, so "-101" gives -101. The HTTP status 500
            // sets networkError as well, without hiding the backend's own code and message.
            QTest::addRow("%s 500 with json", mode)
                << 500 << QByteArray(R"({"code":"-101","message":"expired"})") << async << -101 << "expired" << true;
            // A code that is not a number falls back to -1, and the message is taken from "error".
            QTest::addRow("%s 401 with json", mode)
                << 401 << QByteArray(R"({"code":"UNAUTHORIZED","error":"no"})") << async << -1 << "no" << true;
            // With an error status and no body the message stays empty. An empty body with status
            // 200 instead gets the text for unreadable data, as there is no other sign of failure.
            QTest::addRow("%s 502 without body", mode) << 502 << QByteArray() << async << -1 << "" << true;
            QTest::addRow("%s 404 html", mode)
                << 404 << QByteArray("not found") << async << -1 << "服务器返回的数据无法识别，请稍后重试" << true;
        }
    }

    void answerBecomesResult()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, async);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, networkError);

        FakeReply reply;
        reply.status = status;
        reply.body = body;
        m_backend->setRoute("GET", "/api/terminal/list", reply);
        QtHttpClient client(apiBase());
        const ApiResult result = call(client, request(ApiRequest::Get, "terminal/list"), async);
        QCOMPARE(result.httpStatus, status);
        QCOMPARE(result.code, code);
        QCOMPARE(result.message, message);
        QCOMPARE(!result.networkError.isEmpty(), networkError);
        // Success needs both a code of 0 and no network error; either one alone is not enough.
        QCOMPARE(result.isSuccess(), code == 0 && !networkError);
        // Of the rows with code 0 only the plain one carries data, [1,2,3], hence the test for the
        // duplicate row.
        if (code == 0 && !body.contains("duplicate"))
            QCOMPARE(result.data().toArray().size(), 3);
        if (body.isEmpty() && networkError)
            QVERIFY(result.data().isNull());
    }

    void longAnswerIsReadOnThePool_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<bool>("pooled");
        QTest::addColumn<bool>("ownPool");

        QTest::newRow("short") << 10 << false << true;
        QTest::newRow("long") << 200000 << true << true;
        // Unless told otherwise, on the thread that reads and frees every long answer.
        QTest::newRow("long, the long-read thread") << 200000 << true << false;
    }

    // A long answer's envelope is read on the client's pool, not the GUI thread: held up while the
    // pool is busy, and whole once it is free. A short one is read at once.
    void longAnswerIsReadOnThePool()
    {
        QFETCH(int, items);
        QFETCH(bool, pooled);
        QFETCH(bool, ownPool);
        QJsonArray data;
        for (int i = 0; i < items; ++i)
            data.append(i);
        m_backend->setJsonRoute("GET", "/api/orders", ok(data));
        QThreadPool ownThreads;
        // With a single thread, one waiting task is enough to keep the client's work queued.
        ownThreads.setMaxThreadCount(1);
        QThreadPool& pool = ownPool ? ownThreads : *longReadPool();
        QSemaphore release;
        // A failing check returns from the function at once. Without this guard the task would
        // wait for ever, and so would the pool's destructor, which waits for its tasks. On the
        // normal path the semaphore is released twice, which does no harm.
        const auto unblock = qScopeGuard([&release] { release.release(); });
        pool.start([&release] { release.acquire(); });
        QtHttpClient client(apiBase());
        if (ownPool)
            client.setAnswerReadPool(&pool);
        std::optional<ApiResult> answer;
        QThread* calledOn = nullptr;
        client.sendAsync(request(ApiRequest::Get, "orders"), nullptr, [&](ApiResult result) {
            calledOn = QThread::currentThread();
            answer = result;
        });
        if (pooled) {
            QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 1, 5000);
            // The backend has the request by now, and 300 ms leave time for the answer to come in.
            // Still having no callback shows that the reading waits for the blocked pool.
            QTest::qWait(300);
            QVERIFY(!answer.has_value());
        }
        release.release();
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 10000);
        // Only the reading moves to the pool; the callback still runs on the thread that made the
        // call.
        QCOMPARE(calledOn, QThread::currentThread());
        QVERIFY(answer->isSuccess());
        QVERIFY(answer->answerComplete);
        QCOMPARE(answer->data().toArray().size(), items);
    }

    // A client destroyed while the pool reads its answer drops the answer, as it drops any other.
    void destroyingTheClientDropsAnAnswerOnThePool()
    {
        QJsonArray data;
        for (int i = 0; i < 200000; ++i)
            data.append(i);
        m_backend->setJsonRoute("GET", "/api/orders", ok(data));
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        QSemaphore release;
        const auto unblock = qScopeGuard([&release] { release.release(); });
        pool.start([&release] { release.acquire(); });
        // Created after the pool so that it is destroyed before it, also when a check fails early.
        // The client holds a pointer to the pool.
        auto client = std::make_unique<QtHttpClient>(apiBase());
        client->setAnswerReadPool(&pool);
        int calls = 0;
        client->sendAsync(request(ApiRequest::Get, "orders"), nullptr, [&](ApiResult) { ++calls; });
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 1, 5000);
        QTest::qWait(300);
        // The order matters: the client goes while the pool is still blocked, then the pool is let
        // go and waited for. The short wait after that would deliver a result the pool had posted,
        // and the count must stay at 0.
        client.reset();
        release.release();
        QVERIFY(pool.waitForDone(10000));
        QTest::qWait(50);
        QCOMPARE(calls, 0);
    }

    void timeoutAbortsTheCall_data()
    {
        QTest::addColumn<bool>("async");
        QTest::newRow("sync") << false;
        QTest::newRow("async") << true;
    }

    void timeoutAbortsTheCall()
    {
        QFETCH(bool, async);
        // The answer is held for 4000 ms and the request allows 1000 ms. An elapsed time between
        // 900 and 3500 ms therefore proves that the time-out ended the call; 900 leaves room for
        // timers that fire a little early.
        m_backend->setJsonRoute("POST", "/api/pay", ok(), 200, 4000);
        QtHttpClient client(apiBase());
        QElapsedTimer clock;
        clock.start();
        const ApiResult result = call(client, request(ApiRequest::Post, "pay", {}, 1000), async);
        QVERIFY2(clock.elapsed() < 3500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() >= 900);
        QCOMPARE(result.networkError, QStringLiteral("请求超时，请检查网络后重试"));
        QCOMPARE(result.code, -1);
        QCOMPARE(result.httpStatus, 0);
    }

    // timeoutAbortsTheCall shows that 1000 ms is honoured, so raising 500 to the nearest allowed
    // value would give at most 1000 ms and still abort. Only a longer default lets an answer after
    // 1200 ms arrive.
    void outOfRangeTimeoutIsReplacedNotClamped()
    {
        // 500 ms would abort a 1200 ms answer; it is replaced by the default, so the answer arrives.
        m_backend->setJsonRoute("GET", "/api/info", ok(), 200, 1200);
        QtHttpClient client(apiBase());
        const ApiResult result = client.send(request(ApiRequest::Get, "info", {}, 500));
        QVERIFY2(result.isSuccess(), qPrintable(result.networkError));
    }

    void refusedConnection()
    {
        // Listening and closing again finds a port that was just free, so a connection to it is
        // refused and not left hanging.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();

        QtHttpClient client(QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port)));
        for (const bool async : { false, true }) {
            const ApiResult result = call(client, request(ApiRequest::Get, "user/info"), async);
            QCOMPARE(result.networkError, QStringLiteral("服务器连接异常，请稍后重试"));
            QCOMPARE(result.code, -1);
            // The text goes into networkError alone; message is kept for what a server said.
            QVERIFY(result.message.isEmpty());
            QCOMPARE(result.httpStatus, 0);
        }
    }

    // A read whose connection is dropped gets the same text as a refused connection. For a write
    // on a connection already in use the text differs, see writeWithLostAnswerIsNotSentAgain.
    void peerClosesTheConnection()
    {
        FakeReply drop;
        drop.closeConnection = true;
        m_backend->setRoute("GET", "/api/info", drop);
        QtHttpClient client(apiBase());
        const ApiResult result = client.send(request(ApiRequest::Get, "info"));
        QCOMPARE(result.networkError, QStringLiteral("服务器连接异常，请稍后重试"));
        QCOMPARE(result.code, -1);
        QCOMPARE(result.httpStatus, 0);
    }

    void writeWithLostAnswerIsNotSentAgain_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("async");
        for (const bool async : { false, true }) {
            const char* mode = async ? "async" : "sync";
            QTest::addRow("%s post", mode) << int(ApiRequest::Post) << async;
            QTest::addRow("%s patch", mode) << int(ApiRequest::Patch) << async;
        }
    }

    void writeWithLostAnswerIsNotSentAgain()
    {
        QFETCH(int, method);
        QFETCH(bool, async);
        m_backend->setJsonRoute("GET", "/api/info", ok());
        // A second copy of the write would be answered, and the caller would never know.
        m_backend->setJsonRoute("*", "/api/transaction/barcode", ok(QJsonObject { { "id", 7 } }));
        QtHttpClient client(apiBase());
        // This first call opens the connection that the write then reuses. A reused connection
        // that closes is the case in which a transport layer may be inclined to send a request
        // again.
        QVERIFY(call(client, request(ApiRequest::Get, "info"), async).isSuccess());

        // The backend acts on the write, then closes the kept-alive connection before answering.
        m_backend->dropNextAnswer("/api/transaction/barcode");
        const ApiResult result
            = call(client, request(method, "transaction/barcode", { { "code", "134567890123456789" } }), async);

        const QList<RecordedRequest> writes = m_backend->requestsTo("/api/transaction/barcode");
        QCOMPARE(writes.size(), 1);
        // Equal client ports prove that the write travelled on the kept-alive connection. On a
        // fresh one the test would pass without touching the case it is for.
        QCOMPARE(writes.first().clientPort, m_backend->requestsTo("/api/info").first().clientPort);
        QCOMPARE(writes.first().body, QByteArray(R"({"code":"134567890123456789"})"));
        QVERIFY(result.requestSent);
        // The write went out and no answer came, so the caller must treat its outcome as unknown,
        // not as a refusal.
        QVERIFY(result.isAnswerLost());
        QCOMPARE(result.httpStatus, 0);
        QCOMPARE(result.code, -1);
        QCOMPARE(result.networkError, QStringLiteral("网络连接中断，未收到服务器应答"));

        // The client goes on over a new connection.
        QVERIFY(call(client, request(ApiRequest::Get, "info"), async).isSuccess());
        // Checked again after a further call, in case the new connection brought a late second
        // copy of the write with it.
        QCOMPARE(m_backend->requestsTo("/api/transaction/barcode").size(), 1);
    }

    // A write's outcome is known only from the backend's envelope read to its end; a status line
    // that came first changes nothing when the body then breaks off or stalls, and a page that a
    // gateway sends in the backend's place is not its word. A read keeps what came.
    void answerIsLostUnlessReadWhole_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("raw"); // the peer's bytes before it closes the connection
        QTest::addColumn<bool>("stalled"); // instead: half the answer, the connection held open
        QTest::addColumn<bool>("async");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<bool>("lost");
        // Builds an answer whose announced length is right, so a row that wants a broken body has
        // to chop it afterwards.
        const auto answer = [](const QByteArray& statusLine, const QByteArray& type, const QByteArray& body) {
            return "HTTP/1.1 " + statusLine + "\r\nContent-Type: " + type
                + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        };
        // Repeats the status line in the page, the usual look of an error page that a gateway
        // makes itself.
        const auto page = [&answer](const QByteArray& statusLine) {
            return answer(statusLine, "text/html",
                "<html>\r\n<head><title>" + statusLine + "</title></head>\r\n<body>\r\n<center><h1>" + statusLine
                    + "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n");
        };
        const QByteArray whole = jsonAnswer(R"({"code":0,"data":{"id":7}})");
        const QByteArray wholeError
            = answer("500 Internal Server Error", "application/json", R"({"code":500,"message":"busy"})");
        // Without a length the close marks the end of the body, so the transport sees nothing
        // wrong when it is cut. Only the JSON that does not parse gives the cut away.
        const QByteArray unlengthed = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                                      R"({"code":0,"data":{"id":7}})";
        const int post = ApiRequest::Post;
        const int get = ApiRequest::Get;
        for (const bool async : { false, true }) {
            const char* mode = async ? "async" : "sync";
            QTest::addRow("%s whole answer", mode) << post << whole << false << async << 200 << false;
            QTest::addRow("%s error status with its whole body", mode)
                << post << wholeError << false << async << 500 << false;
            // The body is 26 bytes long and so announced. Taking 8 off the end leaves 18, that is
            // {"code":0,"data":{ and then the close. Status 200 has been received, yet the answer
            // is lost.
            QTest::addRow("%s body cut after the status", mode)
                << post << whole.chopped(8) << false << async << 200 << true;
            QTest::addRow("%s error status with its body cut", mode)
                << post << wholeError.chopped(8) << false << async << 500 << true;
            QTest::addRow("%s no answer byte", mode) << post << QByteArray() << false << async << 0 << true;
            // The raw bytes stay unused in this row, since the answer comes from m_backend.
            QTest::addRow("%s body stalled after the status", mode)
                << post << QByteArray() << true << async << 200 << true;
            QTest::addRow("%s unlengthed body cut by the close", mode)
                << post << unlengthed.chopped(8) << false << async << 200 << true;
            QTest::addRow("%s gateway's 502 page", mode)
                << post << page("502 Bad Gateway") << false << async << 502 << true;
            QTest::addRow("%s gateway's 504 page", mode)
                << post << page("504 Gateway Time-out") << false << async << 504 << true;
            QTest::addRow("%s gateway's 504 in JSON", mode)
                << post
                << answer("504 Gateway Timeout", "application/json", R"({"message":"Endpoint request timed out"})")
                << false << async << 504 << true;
            // Status 502 counts as lost even when the JSON carries a code, while the 503 envelope
            // further down is accepted as the backend's own word.
            QTest::addRow("%s 502 with a code of its own", mode)
                << post << answer("502 Bad Gateway", "application/json", R"({"code":502,"message":"Bad Gateway"})")
                << false << async << 502 << true;
            QTest::addRow("%s HTML page with status 200", mode)
                << post << answer("200 OK", "text/html", "<!DOCTYPE html><html><body>系统维护中</body></html>") << false
                << async << 200 << true;
            QTest::addRow("%s JSON without a code", mode)
                << post << jsonAnswer(R"({"data":{"id":7}})") << false << async << 200 << true;
            QTest::addRow("%s backend's 503 envelope", mode)
                << post << answer("503 Service Unavailable", "application/json", R"({"code":503,"msg":"维护中"})")
                << false << async << 503 << false;
            // A success flag is enough to recognise the envelope; a body that has neither flag nor
            // code, as in the row with only "data", is not.
            QTest::addRow("%s success flag without a code", mode)
                << post << jsonAnswer(R"({"success":true})") << false << async << 200 << false;
            // The same page that makes a write's outcome unknown leaves a read not lost, so the
            // method takes part in the decision.
            QTest::addRow("%s read of a gateway's 502 page", mode)
                << get << page("502 Bad Gateway") << false << async << 502 << false;
            QTest::addRow("%s read of an HTML page with status 200", mode)
                << get << answer("200 OK", "text/html", "<html></html>") << false << async << 200 << false;
        }
    }

    void answerIsLostUnlessReadWhole()
    {
        QFETCH(int, method);
        QFETCH(QByteArray, raw);
        QFETCH(bool, stalled);
        QFETCH(bool, async);
        QFETCH(int, httpStatus);
        QFETCH(bool, lost);
        RawHttpPeer peer;
        peer.answers.insert("/api/pay", raw);
        std::unique_ptr<QtHttpClient> client;
        // RawHttpPeer closes after its scripted bytes, so a connection that stays open halfway
        // through an answer has to come from FakeBackend.
        if (stalled) {
            m_backend->setJsonRoute("POST", "/api/pay", ok(QJsonObject { { "id", 7 } }));
            m_backend->stallNextAnswer("/api/pay");
            client = std::make_unique<QtHttpClient>(apiBase());
        } else {
            client = std::make_unique<QtHttpClient>(peer.url(QStringLiteral("/api/")));
        }
        // The request allows its 5 s; the limit ends the stalled answer sooner.
        client->setTimeoutLimitMs(1000);
        QElapsedTimer clock;
        clock.start();

        const QJsonObject body = method == ApiRequest::Get ? QJsonObject() : QJsonObject { { "amount", 12.5 } };
        const ApiResult result = call(*client, request(method, "pay", body), async);

        // Below the request's own 5 s, so a stalled answer that was ended by the request's
        // time-out and not by the client's limit would fail here.
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(result.requestSent);
        QCOMPARE(result.httpStatus, httpStatus);
        // The two flags are opposites in these rows. answerComplete is thus more than a count of
        // bytes: a gateway page that arrived whole still leaves it false for a write.
        QCOMPARE(result.answerComplete, !lost);
        QCOMPARE(result.isAnswerLost(), lost);
        if (stalled)
            QCOMPARE(result.networkError, QStringLiteral("请求超时，请检查网络后重试"));
        // What a read shows of a page stays as it was.
        if (method == ApiRequest::Get)
            QCOMPARE(result.message, QStringLiteral("服务器返回的数据无法识别，请稍后重试"));
        // Whichever server was used, it must have seen the request exactly once, so a lost answer
        // led to no second attempt.
        QCOMPARE(stalled ? m_backend->requestsTo("/api/pay").size() : peer.heads.size(), 1);
    }

    // The station quits while a blocking answer is awaited, here as the backend takes the request:
    // the word that it went out can still be on its way from the network thread, and the answer is
    // lost, not refused. A call made once the quit is under way hands nothing on and stays unsent.
    void quitWhileTheAnswerIsAwaited_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("quitBeforeTheCall");
        QTest::newRow("write, quit while awaited") << int(ApiRequest::Post) << false;
        QTest::newRow("read, quit while awaited") << int(ApiRequest::Get) << false;
        QTest::newRow("write, quit before the call") << int(ApiRequest::Post) << true;
    }

    void quitWhileTheAnswerIsAwaited()
    {
        QFETCH(int, method);
        QFETCH(bool, quitBeforeTheCall);
        int taken = 0;
        // The backend holds its answer.
        m_backend->setDeferredHandler(
            "*", "/api/transaction/barcode", [&taken](const RecordedRequest&, const FakeBackend::Responder&) {
                ++taken;
                // Runs while the client's blocking send waits in its event loop, and ends that
                // wait. The responder is not used, so no answer is ever written.
                QCoreApplication::exit(0);
            });
        m_backend->setJsonRoute("GET", "/api/info", ok());
        QtHttpClient client(apiBase());
        if (quitBeforeTheCall)
            QCoreApplication::exit(0);
        const ApiResult result = client.send(request(ApiRequest::Method(method), "transaction/barcode"));
        // Noted before the quit is ended. In the awaited rows it makes sure that the request had
        // reached the backend, and so that the quit really was asked for.
        const bool quitEnded = quitBeforeTheCall || taken == 1;
        // Must come before the first check: a failing QVERIFY returns at once, and the quit would
        // then reach into the tests that follow.
        endApplicationQuit();
        QVERIFY(quitEnded);
        // This is what separates the cases. A request that went out has an unknown outcome, one
        // held back by the quit has none, and both give the same text.
        QCOMPARE(result.requestSent, !quitBeforeTheCall);
        QCOMPARE(result.isAnswerLost(), !quitBeforeTheCall);
        QVERIFY(!result.answerComplete);
        QVERIFY(!result.isSuccess());
        QCOMPARE(result.networkError, QStringLiteral("程序退出，未收到服务器应答"));
        // The client serves the next call as ever; the one never handed on never arrives.
        QVERIFY(client.send(request(ApiRequest::Get, "info")).isSuccess());
        // Checked after another full call, which gives a request that was wrongly queued the time
        // to reach the backend.
        QCOMPARE(taken, quitBeforeTheCall ? 0 : 1);
    }

    void networkErrorText_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("transportText");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<QString>("expected");

        const QString timeout = QStringLiteral("请求超时，请检查网络后重试");
        const QString server = QStringLiteral("服务器连接异常，请稍后重试");
        // A time-out aborts the request, and a quit does too, so both may show the same cancel
        // error. The timedOut flag alone tells them apart and has to be looked at first.
        QTest::newRow("timeout wins over abort")
            << int(QNetworkReply::OperationCanceledError) << "cancelled" << true << timeout;
        QTest::newRow("timeout wins over refused")
            << int(QNetworkReply::ConnectionRefusedError) << "x" << true << timeout;
        QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << "x" << false << server;
        QTest::newRow("closed") << int(QNetworkReply::RemoteHostClosedError) << "x" << false << server;
        // The host name in this text comes from the URL passed in, not from the transport's
        // message.
        QTest::newRow("host not found") << int(QNetworkReply::HostNotFoundError) << "x" << false
                                        << QStringLiteral(
                                               "服务器连接异常，无法连接 pay.example.invalid。请检查网络后重试");
        QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << "x" << false
                             << QStringLiteral("安全连接失败，请检查系统时间和网络后重试");
        QTest::newRow("temporary") << int(QNetworkReply::TemporaryNetworkFailureError) << "x" << false
                                   << QStringLiteral("网络连接异常，请检查网络后重试");
        QTest::newRow("session") << int(QNetworkReply::NetworkSessionFailedError) << "x" << false
                                 << QStringLiteral("网络连接异常，请检查网络后重试");
        QTest::newRow("write not resent") << int(QNetworkReply::ContentReSendError) << "x" << false
                                          << QStringLiteral("网络连接中断，未收到服务器应答");
        QTest::newRow("abort not timeout: the quit")
            << int(QNetworkReply::OperationCanceledError) << "Operation canceled" << false
            << QStringLiteral("程序退出，未收到服务器应答");
        // An error without a text of its own passes the transport's wording through. When that is
        // blank, as the two spaces in the next row are, a general text takes its place.
        QTest::newRow("transport timeout")
            << int(QNetworkReply::TimeoutError) << "Socket timeout" << false << "Socket timeout";
        QTest::newRow("http error blank text")
            << int(QNetworkReply::InternalServerError) << "  " << false << QStringLiteral("网络请求失败，请稍后重试");
    }

    void networkErrorText()
    {
        QFETCH(int, error);
        QFETCH(QString, transportText);
        QFETCH(bool, timedOut);
        QFETCH(QString, expected);
        const QUrl url(QStringLiteral("https://pay.example.invalid/api/pay"));
        // The function is static, so the errors are passed in directly and need not be provoked on
        // a real connection.
        QCOMPARE(QtHttpClient::networkErrorMessage(QNetworkReply::NetworkError(error), transportText, timedOut, url),
            expected);
    }

    void redirectStaysWithinTheOrigin_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<bool>("sameOrigin");
        for (const bool async : { false, true }) {
            const char* mode = async ? "async" : "sync";
            QTest::addRow("%s same origin is followed", mode) << async << true;
            QTest::addRow("%s other origin is refused", mode) << async << false;
        }
    }

    void redirectStaysWithinTheOrigin()
    {
        QFETCH(bool, async);
        QFETCH(bool, sameOrigin);
        RawHttpPeer api;
        RawHttpPeer elsewhere; // another port: another origin
        RawHttpPeer& target = sameOrigin ? api : elsewhere;
        target.answers.insert("/moved/info", jsonAnswer(R"({"code":0,"data":{"shop":"A"}})"));
        // The redirect gives an absolute address, so the port in it decides whether it stays
        // within the origin.
        api.answers.insert("/api/info",
            "HTTP/1.1 302 Found\r\nLocation: " + target.url("/moved/info").toEncoded()
                + "\r\nContent-Length: 0\r\n\r\n");

        QtHttpClient client(api.url("/api/"));
        ApiRequest req = request(ApiRequest::Get, "info");
        req.headers.insert("Authorization", "session-token-1");
        const ApiResult result = call(client, req, async);

        QCOMPARE(api.header(0, "Authorization"), QByteArray("session-token-1"));
        if (sameOrigin) {
            QVERIFY2(result.isSuccess(), qPrintable(result.networkError));
            QCOMPARE(api.heads.size(), 2);
            // The token is sent again after a redirect within the origin. In the other branch the
            // second peer records no request, so the token did not reach it.
            QCOMPARE(api.header(1, "Authorization"), QByteArray("session-token-1"));
        } else {
            QVERIFY(!result.isSuccess());
            QVERIFY(!result.networkError.isEmpty());
            QCOMPARE(result.code, -1);
            QTest::qWait(50); // a late connection to the other origin would show up here
            QVERIFY(elsewhere.heads.isEmpty());
            QCOMPARE(api.heads.size(), 1);
        }
    }

    void oversizedAnswerIsAborted_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("announced");
        // Two bounds are tried because the limit belongs to the request. A client with one fixed
        // limit would fail one of the sets of rows.
        const std::pair<const char*, qint64> bounds[]
            = { { "default", ApiRequest::DefaultMaxAnswerBytes }, { "list", ApiRequest::ListMaxAnswerBytes } };
        // One chunk of 64 MiB: past it the endless body no longer frames as chunks.
        for (const bool async : { false, true }) {
            QTest::addRow("default %s chunked", async ? "async" : "sync")
                << async << ApiRequest::DefaultMaxAnswerBytes
                << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4000000\r\n") << false;
        }
        for (const auto& [bound, maxBytes] : bounds) {
            for (const bool async : { false, true }) {
                const char* mode = async ? "async" : "sync";
                // The announced 536870912 bytes are 512 MiB, far above the bound, so the client
                // can give up on the head alone.
                QTest::addRow("%s %s announced length", bound, mode)
                    << async << maxBytes << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 536870912\r\n\r\n") << true;
                // Nothing here tells the size in advance, so the client has to count what it
                // reads.
                QTest::addRow("%s %s no length, endless body", bound, mode)
                    << async << maxBytes << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") << false;
            }
        }
    }

    void oversizedAnswerIsAborted()
    {
        QFETCH(bool, async);
        QFETCH(qint64, maxBytes);
        QFETCH(QByteArray, head);
        QFETCH(bool, announced);
        RawHttpPeer api;
        api.answers.insert("/api/orders/export", "STREAM" + head);
        QtHttpClient client(api.url("/api/"));
        LogCapture log;

        // Reading up to the limit takes seconds on a loaded machine: the time-out must not come first.
        ApiRequest req = request(ApiRequest::Get, "orders/export", {}, 60000);
        // Overrides the request's default bound; the expected text and the limits on the streamed
        // bytes below are derived from the same value.
        req.maxAnswerBytes = maxBytes;
        const ApiResult result = call(client, req, async);
        QCOMPARE(result.networkError,
            QStringLiteral("服务器返回的数据超过 %1 MB，已停止读取，请缩小查询范围后重试").arg(maxBytes >> 20));
        // Nothing of the part already read is handed on: the code is -1 and the data is null.
        QCOMPARE(result.code, -1);
        QVERIFY(result.data().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(api.streamEnded, 5000); // the client hung up instead of reading on
        // An endless body is read up to its request's own bound, not another one, and not far past it.
        if (!announced)
            QVERIFY2(api.streamed > maxBytes, qPrintable(QString::number(api.streamed)));
        // The peer counts bytes as it writes them, so what sits in socket buffers is included. The
        // 64 MiB on top allow for that and still catch a client that reads on to the end.
        QVERIFY2(api.streamed < maxBytes + 64LL * 1024 * 1024, qPrintable(QString::number(api.streamed)));

        QTRY_COMPARE_WITH_TIMEOUT(log.ends().size(), 1, 5000);
        const QJsonObject end = log.ends().first().json;
        QCOMPARE(end.value("outcome").toString(), QStringLiteral("response_too_large"));
        // The log gives 0 bytes although some of the body may have come in, as no answer was kept.
        QCOMPARE(end.value("responseBytes").toInteger(), 0);
    }

    void answerAtTheSizeLimitIsRead()
    {
        QByteArray body = "{\"code\":0,\"data\":\"";
        const QByteArray tail = "\"}";
        // Pads the text so that the whole body is exactly as long as the limit. The opening takes
        // 18 bytes and the tail 2, which is where the 20 in the last check comes from. One byte
        // fewer would no longer test the edge.
        body += QByteArray(ApiRequest::DefaultMaxAnswerBytes - body.size() - tail.size(), 'x') + tail;
        QCOMPARE(body.size(), ApiRequest::DefaultMaxAnswerBytes);
        RawHttpPeer api;
        api.answers.insert("/api/orders/export", jsonAnswer(body));
        QtHttpClient client(api.url("/api/"));
        const ApiResult result = client.send(request(ApiRequest::Get, "orders/export", {}, 20000));
        QVERIFY2(result.isSuccess(), qPrintable(result.networkError));
        QCOMPARE(result.data().toString().size(), body.size() - 20);
    }

    void secondBlockingSendIsRefusedWhileOneWaits()
    {
        m_backend->setJsonRoute("GET", "/api/orders", ok(), 200, 500);
        m_backend->setJsonRoute("GET", "/api/info", ok());
        QtHttpClient client(apiBase());

        std::optional<ApiResult> nested;
        std::optional<ApiResult> async;
        // The timer fires inside the event loop in which the first blocking send waits, so both
        // calls are on the same thread. The answer is held for 500 ms, which leaves the timer at
        // 100 ms well within the wait.
        QTimer::singleShot(100, [&] {
            // The refusal comes back at once with an error of its own. An asynchronous call made
            // at the same moment is let through, as the next line shows.
            nested = client.send(request(ApiRequest::Get, "info"));
            client.sendAsync(request(ApiRequest::Get, "info"), nullptr, [&](ApiResult result) { async = result; });
        });
        const ApiResult first = client.send(request(ApiRequest::Get, "orders"));
        QVERIFY2(first.isSuccess(), qPrintable(first.networkError));
        QVERIFY(nested.has_value());
        QCOMPARE(nested->networkError, QStringLiteral("请求正在处理中，请稍后再试"));
        QCOMPARE(nested->code, -1);
        QCOMPARE(nested->httpStatus, 0);
        QTRY_VERIFY_WITH_TIMEOUT(async.has_value(), 5000);
        QVERIFY(async->isSuccess());
        QCOMPARE(m_backend->requestsTo("/api/info").size(), 1); // the refused call sent nothing

        // The busy mark is gone once the first call returned.
        QVERIFY(client.send(request(ApiRequest::Get, "info")).isSuccess());
    }

    // A caller that would be refused waits for the blocking call in flight instead: it runs after
    // that call's caller has its answer, and not at all once its context is gone.
    void waiterRunsAfterTheBlockingCallInFlight()
    {
        m_backend->setJsonRoute("GET", "/api/orders", ok(), 200, 300);
        QtHttpClient client(apiBase());
        QVERIFY(!client.isBlockingSendInFlight());

        QObject context;
        auto gone = std::make_unique<QObject>();
        bool returned = false;
        std::optional<bool> inFlight;
        std::optional<bool> ranAfterReturn;
        bool goneRan = false;
        QTimer::singleShot(50, [&] {
            inFlight = client.isBlockingSendInFlight();
            // Takes the value of "returned" at the moment it runs. If it ran while send was still
            // on the stack it would note false, and the check below would fail.
            client.whenBlockingSendEnds(&context, [&] { ranAfterReturn = returned; });
            client.whenBlockingSendEnds(gone.get(), [&] { goneRan = true; });
            // The context dies after the waiter was registered but before the blocking call ends,
            // so its function must be dropped at that point.
            gone.reset();
        });
        QVERIFY(client.send(request(ApiRequest::Get, "orders")).isSuccess());
        returned = true;
        QCOMPARE(inFlight, std::optional<bool>(true));
        QVERIFY(!client.isBlockingSendInFlight());
        QTRY_VERIFY(ranAfterReturn.has_value());
        QVERIFY(*ranAfterReturn);
        QVERIFY(!goneRan);

        // With nothing in flight it runs at the next turn of the event loop.
        bool ran = false;
        client.whenBlockingSendEnds(&context, [&] { ran = true; });
        // Even with nothing to wait for, the function does not run inside the call that registers
        // it, so a caller can finish its own work first.
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void asyncCallbackRunsOnceWithLiveContext()
    {
        m_backend->setJsonRoute("GET", "/api/info", ok(QJsonObject { { "shop", "A" } }), 200, 50);
        QtHttpClient client(apiBase());
        QObject context;
        int calls = 0;
        client.sendAsync(request(ApiRequest::Get, "info"), &context, [&](ApiResult result) {
            ++calls;
            // A failing QVERIFY leaves only this lambda, but the failure is still recorded for the
            // test. The count is raised before it so that it stays right in either case.
            QVERIFY(result.isSuccess());
        });
        QCOMPARE(calls, 0); // never before sendAsync returns
        QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 5000);
        QTest::qWait(100);
        QCOMPARE(calls, 1);
    }

    void deadContextDropsTheAnswer()
    {
        m_backend->setJsonRoute("GET", "/api/info", ok(), 200, 200);
        QtHttpClient client(apiBase());
        LogCapture log;
        auto* context = new QObject;
        int dropped = 0;
        int kept = 0;
        client.sendAsync(request(ApiRequest::Get, "info"), context, [&](ApiResult) { ++dropped; });
        // The second request has no context and is therefore not tied to any object's life. It
        // shows that losing the context of one call does not disturb another.
        client.sendAsync(request(ApiRequest::Get, "info"), nullptr, [&](ApiResult) { ++kept; });
        // No event loop has run since the two calls, so neither callback can have run yet.
        delete context;
        QTRY_COMPARE_WITH_TIMEOUT(log.ends().size(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(kept, 1, 5000);
        QCOMPARE(dropped, 0);
        // The log still records the real outcome of the dropped answer.
        for (const auto& line : log.ends())
            QCOMPARE(line.json.value("outcome").toString(), QStringLiteral("success"));
    }

    void emptyCallbackSendsNothing()
    {
        m_backend->setJsonRoute("POST", "/api/pay", ok());
        QtHttpClient client(apiBase());
        LogCapture log;
        // With no callback nobody could learn the outcome, so the payment must not be sent at all.
        // No log line is written for it either.
        client.sendAsync(request(ApiRequest::Post, "pay", { { "amount", 1 } }), nullptr, {});
        QTest::qWait(100);
        QVERIFY(m_backend->requests().isEmpty());
        QVERIFY(log.lines().isEmpty());
    }

    void destroyingTheClientDropsCallbacks()
    {
        m_backend->setJsonRoute("GET", "/api/orders", ok(), 200, 200);
        auto client = std::make_unique<QtHttpClient>(apiBase());
        int calls = 0;
        client->sendAsync(request(ApiRequest::Get, "orders"), nullptr, [&](ApiResult) { ++calls; });
        // One call without a context and one whose context lives on: the client's own end has to
        // drop both, whatever the context says.
        client->sendAsync(request(ApiRequest::Get, "orders"), this, [&](ApiResult) { ++calls; });
        // Both requests are with the backend and their answers are held for 200 ms, so they are
        // still under way when the client goes.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 2, 5000);
        client.reset();
        QTest::qWait(400); // past the route's delay
        QCOMPARE(calls, 0);
    }

    void callbackMayDestroyTheClient()
    {
        m_backend->setJsonRoute("GET", "/api/info", ok());
        m_backend->setJsonRoute("GET", "/api/orders", ok(), 200, 300);
        auto client = std::make_unique<QtHttpClient>(apiBase());
        int calls = 0;
        // Sent first but answered after 300 ms, so it is still open when the other callback
        // destroys the client, and its own callback must not run.
        client->sendAsync(request(ApiRequest::Get, "orders"), nullptr, [&](ApiResult) { ++calls; });
        client->sendAsync(request(ApiRequest::Get, "info"), nullptr, [&](ApiResult result) {
            ++calls;
            QVERIFY(result.isSuccess());
            // Destroys the client from within a callback that the client itself is running, so it
            // must not touch its own members after the callback returns.
            client.reset();
        });
        QTRY_VERIFY_WITH_TIMEOUT(!client, 5000);
        // Waits past the 300 ms of the open request, so a late callback would raise the count to
        // 2.
        QTest::qWait(400);
        QCOMPARE(calls, 1);
    }
};

// Runs the tests under a QCoreApplication, which gives them the event loop for sockets and timers
// without a display. The moc include below is needed because the Q_OBJECT class is defined in a
// source file and not in a header.
QTEST_GUILESS_MAIN(tst_QtHttpClient)
#include "tst_QtHttpClient.moc"
