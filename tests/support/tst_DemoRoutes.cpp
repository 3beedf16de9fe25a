/*
 * Drives the scripted demo account over real local sockets, both with the station's own classes
 * and with a bare WebSocket client. Each test function and each data row gets a newly started
 * backend from init(), with the demo routes installed before anything connects. The JSON helpers
 * run the event loop while they wait for an HTTP answer, so WebSocket traffic goes on during a
 * request. The push test depends on that path: a frame posted over HTTP comes out at the
 * subscribed WebSocket client, whose acknowledgement is then looked for among the messages the
 * backend recorded.
 */
#include "DemoRoutes.h"
#include "FakeBackend.h"
#include "backend/BackendClock.h"
#include "backend/TerminalList.h"
#include "push/TransactionSubscriptionService.h"
#include "settings/TokenStore.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

// The demo account as the tests script it: the station's own push client must log in,
// subscribe and receive a pushed payment from it, as from the merchant backend (and from
// the demo program, which tests/demo and app_DemoDayProgram check).
class tst_DemoRoutes : public QObject {
    Q_OBJECT

private:
    // Waits up to 5 seconds for the answer. A timeout or a body that is not a JSON object gives an
    // empty object, so callers notice a failure by the value they miss.
    QJsonObject getJson(const QString& path)
    {
        std::unique_ptr<QNetworkReply> reply(m_nam.get(QNetworkRequest(m_backend->baseUrl().resolved(QUrl(path)))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The spy sees only signals emitted after it was made, so a reply that has already
        // finished must be let through first or the wait would run into its timeout.
        if (!reply->isFinished() && !finished.wait(5000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    // Same waiting and same empty result on failure as getJson(). Signals of other objects can
    // arrive during the wait, so a caller must not assume that the effects of the request come
    // after the return.
    QJsonObject postJson(const QString& path, const QByteArray& body)
    {
        QNetworkRequest request(m_backend->baseUrl().resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        std::unique_ptr<QNetworkReply> reply(m_nam.post(request, body));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        if (!reply->isFinished() && !finished.wait(5000))
            return {};
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    std::unique_ptr<FakeBackend> m_backend;
    QNetworkAccessManager m_nam;

private slots:
    void init()
    {
        // The assignment destroys the previous test's backend before the new one starts, so no
        // routes or recorded messages carry over.
        m_backend = std::make_unique<FakeBackend>();
        QVERIFY(m_backend->start());
        DemoRoutes::install(*m_backend);
    }

    void servesOneTerminal()
    {
        const QJsonObject answer = getJson(QStringLiteral("/terminal/list/client"));
        // The default of -1 makes an answer without a code fail, where toInt() alone would turn it
        // into the 0 that means success.
        QCOMPARE(answer.value(QStringLiteral("code")).toInt(-1), 0);
        const QJsonArray terminals = normalizeTerminalList(answer.value(QStringLiteral("data")));
        QCOMPARE(terminals.size(), 1);
        QCOMPARE(firstTerminalId(terminals), qint64(DemoRoutes::terminalId));
    }

    void stationSubscribesAndReceivesAPush()
    {
        QTemporaryDir dir;
        // The tokens go to an INI file in the temporary folder, away from the settings of the user
        // running the test. Folder, settings and token store are declared before the service, so
        // they outlive it.
        QSettings settings(dir.filePath(QStringLiteral("station.ini")), QSettings::IniFormat);
        TokenStore tokens(&settings);
        tokens.setTokens(QLatin1String(DemoRoutes::accessToken), QLatin1String(DemoRoutes::refreshToken));

        const BackendClock backendClock;
        TransactionSubscriptionService subscription(m_backend->webSocketUrl(), &tokens, backendClock);
        // The spies are in place before the subscription starts, so no early signal is missed and
        // the counts at the end cover the whole exchange.
        QSignalSpy connected(&subscription, &TransactionSubscriptionService::connectedChanged);
        QSignalSpy notified(&subscription, &TransactionSubscriptionService::paymentOrderNotified);
        QSignalSpy errors(&subscription, &TransactionSubscriptionService::errorOccurred);
        subscription.startSubscription({ DemoRoutes::terminalId });
        QVERIFY(connected.wait(5000));
        QCOMPARE(connected.first().first().toBool(), true);
        // The subscription is answered; the station then only sends heartbeats and acknowledgements.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend->receivedWebSocketMessages()
                                     .join(QLatin1Char('\n'))
                                     .contains(QLatin1String("\"_type\":\"orderSubscribe\"")),
            5000);

        const QByteArray frame
            = R"({"_type":"orderNotify","_requestId":"r-1","data":{"id":70001,"notifyId":70001,"terminalId":1001,"amount":12.5,"paymentMethod":"wechat","status":1}})";
        // The answer gives the number of clients the frame went to: 1, the subscription service.
        QCOMPARE(postJson(QStringLiteral("/__admin/push"), frame).value(QStringLiteral("delivered")).toInt(), 1);
        // The notice may already have come in while the push request waited for its answer.
        QVERIFY(!notified.isEmpty() || notified.wait(5000));
        QCOMPARE(notified.first().first().value<PaymentNotice>().json.value(QStringLiteral("id")).toInt(), 70001);
        // The acknowledgement must carry the request id of the pushed frame. The list already
        // holds the subscription message, so last() has an element to return.
        QTRY_VERIFY(m_backend->receivedWebSocketMessages().last().contains(QLatin1String("\"r-1\"")));
        QCOMPARE(connected.size(), 1); // the link stayed up
        QVERIFY(errors.isEmpty());
    }

    // An empty type marks a message that must draw no answer; the code of such a row is not looked
    // at.
    void pushChannelAnswers_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("code");
        QTest::newRow("login with the demo token")
            << QByteArray(R"({"_type":"login","_requestId":"q","token":"demo-access-token"})") << "login" << 0;
        // Any token but the demo one must be refused with a code of its own, still in a login
        // answer with the same request id.
        QTest::newRow("login with another token")
            << QByteArray(R"({"_type":"login","_requestId":"q","token":"stale"})") << "login" << -1;
        QTest::newRow("subscription") << QByteArray(R"({"_type":"orderSubscribe","_requestId":"q","lastId":5})")
                                      << "orderSubscribe" << 0;
        QTest::newRow("heartbeat") << QByteArray(R"({"_type":"heartbeat","_requestId":"q"})") << "heartbeat" << 0;
        QTest::newRow("acknowledgement is not answered")
            << QByteArray(R"({"_type":"orderNotify","_requestId":"q","code":0})") << QString() << 0;
    }

    void pushChannelAnswers()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, type);
        QFETCH(int, code);

        QWebSocket client;
        QSignalSpy connected(&client, &QWebSocket::connected);
        QSignalSpy received(&client, &QWebSocket::textMessageReceived);
        client.open(m_backend->webSocketUrl());
        QVERIFY(connected.wait(5000));
        client.sendTextMessage(QString::fromUtf8(message));
        // A heartbeat after it shows whether the message itself drew an answer.
        client.sendTextMessage(QStringLiteral(R"({"_type":"heartbeat","_requestId":"probe"})"));
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty(), 5000);

        const QJsonObject first = QJsonDocument::fromJson(received.first().first().toString().toUtf8()).object();
        // Messages arrive in the order sent, so if the acknowledgement had been answered, its id
        // "q" would come first. Finding "probe" first shows that it was passed over in silence.
        if (type.isEmpty()) {
            QCOMPARE(first.value(QStringLiteral("_requestId")).toString(), QStringLiteral("probe"));
            return;
        }
        QCOMPARE(first.value(QStringLiteral("_type")).toString(), type);
        QCOMPARE(first.value(QStringLiteral("_requestId")).toString(), QStringLiteral("q"));
        // No row expects 99, so an answer without a code fails even in the rows that expect 0.
        QCOMPARE(first.value(QStringLiteral("code")).toInt(99), code);
        if (type == QLatin1String("orderSubscribe"))
            QVERIFY(first.value(QStringLiteral("data")).toObject().value(QStringLiteral("orderList")).isArray());
    }
};

// The GUI-less main creates a QCoreApplication, which gives the sockets their event loop without
// needing a display.
QTEST_GUILESS_MAIN(tst_DemoRoutes)
#include "tst_DemoRoutes.moc"
