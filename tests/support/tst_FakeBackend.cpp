/*
 * Exercises the scripted HTTP and WebSocket server with Qt's real network clients, so that status,
 * body, timing and recording are judged from the outside. Every test function and data row starts
 * with a new server from init(), which is why exact counts such as one recorded request can be
 * compared. HTTP tests script a route, call send() and finish(), then compare the reply with what
 * the server recorded. The WebSocket tests first wait until the server counts the client, because
 * a push reaches only the clients it knows at that moment.
 */
#include "FakeBackend.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

// The fixture every backend test leans on: it must really speak HTTP and WebSocket.
class tst_FakeBackend : public QObject {
    Q_OBJECT

private:
    // Takes the method as bytes so that one helper covers PATCH as well as GET and POST. It
    // returns at once with the reply still running: the caller waits with finish() and releases it
    // with deleteLater(). The authorization header is there for the recording test to find again.
    QNetworkReply* send(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        QNetworkRequest request(m_backend->baseUrl().resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Authorization", "token-1");
        return m_nam.sendCustomRequest(request, method, body);
    }

    // True means only that the reply has ended, whatever its status: a 404 or 500 counts too, so
    // callers check the status themselves. The early return covers a reply that ended before the
    // spy could see its signal.
    static bool finish(QNetworkReply* reply, int timeoutMs = 5000)
    {
        if (reply->isFinished())
            return true;
        QSignalSpy spy(reply, &QNetworkReply::finished);
        return spy.wait(timeoutMs);
    }

    std::unique_ptr<FakeBackend> m_backend;
    QNetworkAccessManager m_nam;

private slots:
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->start());
        // Port 0 is only a request for any free port; a listening server must report the number it
        // really got, or the URLs built from it would lead nowhere.
        QVERIFY(m_backend->httpPort() != 0);
        QVERIFY(m_backend->webSocketPort() != 0);
    }

    void scriptedRouteAnswersAndIsRecorded_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("post ok") << QByteArray("POST") << QStringLiteral("/user/login/client") << 200
                                 << QByteArray(R"({"username":"u","password":"p"})");
        // An error status must still deliver its JSON body: Qt reports a 500 as a network error,
        // yet the answer stays readable.
        QTest::newRow("get server error") << QByteArray("GET") << QStringLiteral("/trade/list") << 500 << QByteArray();
        // Characters outside ASCII check that the request body is recorded byte for byte in UTF-8.
        QTest::newRow("patch unicode") << QByteArray("PATCH") << QStringLiteral("/order/1") << 200
                                       << QByteArray(R"({"remark":"收款"})");
    }

    void scriptedRouteAnswersAndIsRecorded()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        m_backend->setJsonRoute(method, path,
            QJsonObject { { QStringLiteral("code"), 0 }, { QStringLiteral("msg"), QStringLiteral("好") } }, status);
        // The route was set without a query, so this also checks that matching goes by the path
        // alone and that "page=2" is recorded separately.
        QNetworkReply* reply = send(method, path + QStringLiteral("?page=2"), body);
        QVERIFY(finish(reply));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        QCOMPARE(answer.value(QStringLiteral("msg")).toString(), QStringLiteral("好"));
        reply->deleteLater();

        const QList<RecordedRequest> seen = m_backend->requestsTo(path);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().method, method);
        QCOMPARE(seen.first().query, QStringLiteral("page=2"));
        // The header was sent as "Authorization" and is looked up in lower case, since HTTP header
        // names ignore case.
        QCOMPARE(seen.first().header("authorization"), QByteArray("token-1"));
        QCOMPARE(seen.first().body, body);
    }

    void unscriptedRouteIsRecordedAs404()
    {
        QNetworkReply* reply = send("GET", QStringLiteral("/nowhere"));
        QVERIFY(finish(reply));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        QCOMPARE(m_backend->requests().size(), 1);
        reply->deleteLater();
    }

    void methodsAreKeptApart()
    {
        // Two routes share a path and differ only in method and code, so the 2 in the answer shows
        // that the POST got its own route and not the GET's.
        m_backend->setJsonRoute("GET", QStringLiteral("/x"), QJsonObject { { QStringLiteral("code"), 1 } });
        m_backend->setJsonRoute("POST", QStringLiteral("/x"), QJsonObject { { QStringLiteral("code"), 2 } });
        QNetworkReply* reply = send("POST", QStringLiteral("/x"), "{}");
        QVERIFY(finish(reply));
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("code")).toInt(), 2);
        reply->deleteLater();
    }

    void delayedRouteDelays()
    {
        m_backend->setJsonRoute(
            "GET", QStringLiteral("/slow"), QJsonObject { { QStringLiteral("code"), 0 } }, 200, 600);
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = send("GET", QStringLiteral("/slow"));
        QVERIFY(finish(reply));
        // The route waits 600 ms; the limit of 550 leaves 50 ms of slack for a timer that fires a
        // little early.
        QVERIFY2(clock.elapsed() >= 550, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        // The request is on record before the answer leaves.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/slow")).size(), 1);
        reply->deleteLater();
    }

    void clientGivingUpOnDelayedRouteIsHarmless()
    {
        m_backend->setJsonRoute("GET", QStringLiteral("/slow"), QJsonObject {}, 200, 300);
        QNetworkReply* reply = send("GET", QStringLiteral("/slow"));
        // The abort has to come after the server has taken the request, or there would be no
        // delayed answer pending when the client leaves.
        QTRY_COMPARE(m_backend->requests().size(), 1);
        reply->abort();
        reply->deleteLater();
        // 400 ms outlasts the 300 ms delay, so the late answer is due before the next request
        // checks that the server still responds.
        QTest::qWait(400); // the delayed answer fires into a closed socket
        QNetworkReply* next = send("GET", QStringLiteral("/nowhere"));
        QVERIFY(finish(next));
        QCOMPARE(next->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        next->deleteLater();
    }

    void webSocketClientReceivesPushedFrame()
    {
        QWebSocket client;
        QSignalSpy connected(&client, &QWebSocket::connected);
        QSignalSpy received(&client, &QWebSocket::textMessageReceived);
        QSignalSpy serverSaw(m_backend.get(), &FakeBackend::webSocketTextReceived);
        QUrl url = m_backend->webSocketUrl();
        url.setPath(QStringLiteral("/ws"));
        url.setQuery(QStringLiteral("terminal=7"));
        client.open(url);
        QVERIFY(connected.wait(5000));
        // The client can report its connection before the server has counted it, and a push sent
        // in between would reach nobody.
        QTRY_COMPARE(m_backend->webSocketClientCount(), 1);
        QCOMPARE(m_backend->webSocketRequestUrls().first().query(), QStringLiteral("terminal=7"));

        const QString frame = QStringLiteral(R"({"_type":"orderNotify","amount":"12.50"})");
        // The return value is the number of clients the frame was sent to.
        QCOMPARE(m_backend->pushText(frame), 1);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.first().first().toString(), frame);

        client.sendTextMessage(QStringLiteral("ack"));
        QVERIFY(serverSaw.wait(5000));
        QCOMPARE(m_backend->receivedWebSocketMessages(), QStringList { QStringLiteral("ack") });
    }

    void adminRoutePushesToConnectedStations()
    {
        m_backend->enableAdminRoutes();
        QWebSocket client;
        QSignalSpy connected(&client, &QWebSocket::connected);
        QSignalSpy received(&client, &QWebSocket::textMessageReceived);
        client.open(m_backend->webSocketUrl());
        QVERIFY(connected.wait(5000));
        QTRY_COMPARE(m_backend->webSocketClientCount(), 1);

        QNetworkReply* reply = send("POST", QStringLiteral("/__admin/push"), R"({"_type":"orderNotify"})");
        QVERIFY(finish(reply));
        QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("delivered")).toInt(), 1);
        reply->deleteLater();
        // The frame may have arrived while finish() was waiting for the HTTP answer. Waiting for a
        // further signal would then time out, so the count is polled instead.
        QTRY_COMPARE(received.size(), 1);

        // A body of nothing but spaces counts as empty and is refused with 400 instead of being
        // pushed.
        QNetworkReply* empty = send("POST", QStringLiteral("/__admin/push"), "  ");
        QVERIFY(finish(empty));
        QCOMPARE(empty->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
        empty->deleteLater();
    }
};

QTEST_GUILESS_MAIN(tst_FakeBackend)
#include "tst_FakeBackend.moc"
