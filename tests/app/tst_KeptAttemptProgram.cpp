#include "DemoBackendProgram.h"
#include "DemoRoutes.h"
#include "FakeBackend.h"
#include "StopProcess.h"
#include "TestFolders.h"
#include "payment/UnknownPaymentStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <optional>

// A code payment whose creation answer never comes, on the real station against the fake merchant
// backend of this process over real sockets: the station is killed, or quits through its close
// question, while the answer is awaited. The customer pays once the station is gone; the next start
// shows the payment with its amount and time and offers that paid order for it. The station's side
// is driven from inside it (kept_attempt_station_main.cpp).
class tst_KeptAttemptProgram : public QObject {
    Q_OBJECT

private:
    std::optional<TestFolders> m_folders;
    std::optional<FakeBackend> m_backend;
    // Paid orders the backend holds for the push link: a subscription gets those after its lastId.
    QJsonArray m_paid;
    // The lastId of each subscription, in order.
    QList<qint64> m_subscribedFrom;
    QProcessEnvironment m_env;

    QString barcodePath() const { return QStringLiteral("/transaction/barcode"); }
    QString storePath() const
    {
        return m_folders->dataHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/unknown-payments.json");
    }
    QString reportPath() const { return m_folders->root() + QStringLiteral("/quit-question.txt"); }
    QString requestSeenPath() const { return m_folders->root() + QStringLiteral("/creation-seen"); }

    QJsonObject subscriptionAnswer(const QJsonObject& message)
    {
        const qint64 lastId = message.value(QStringLiteral("lastId")).toInteger();
        m_subscribedFrom.append(lastId);
        QJsonArray kept;
        for (const QJsonValue& order : std::as_const(m_paid)) {
            if (order.toObject().value(QStringLiteral("notifyId")).toInteger() > lastId)
                kept.append(order);
        }
        return QJsonObject { { QStringLiteral("_type"), QStringLiteral("orderSubscribe") },
            { QStringLiteral("_requestId"), message.value(QStringLiteral("_requestId")) },
            { QStringLiteral("code"), 0 },
            { QStringLiteral("data"), QJsonObject { { QStringLiteral("orderList"), kept } } } };
    }

    // Starts the station for one step; the caller waits for its end with the event loop running, so
    // that the backend here answers it.
    void startStation(QProcess& station, const QString& step, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("CASHIER_KEPT_STEP"), step);
        env.insert(extra);
        station.setProcessEnvironment(env);
        station.setProcessChannelMode(QProcess::MergedChannels);
        station.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/kept_attempt_station"));
        QVERIFY(station.waitForStarted(10000));
    }

    static bool ended(const QProcess& station) { return station.state() == QProcess::NotRunning; }

private slots:
    void init()
    {
        m_folders.emplace();
        QVERIFY(m_folders->isValid());
        m_backend.emplace();
        QVERIFY(m_backend->start());
        DemoRoutes::install(*m_backend);
        m_paid = QJsonArray();
        m_subscribedFrom.clear();
        m_backend->setPushAnswer([this](const QJsonObject& message) {
            const QString type = message.value(QStringLiteral("_type")).toString();
            if (type == QLatin1String("orderSubscribe"))
                return subscriptionAnswer(message);
            QJsonObject answer { { QStringLiteral("_type"), type },
                { QStringLiteral("_requestId"), message.value(QStringLiteral("_requestId")) },
                { QStringLiteral("code"), 0 } };
            return type == QLatin1String("login") || type == QLatin1String("heartbeat") ? answer : QJsonObject();
        });
        // The creation is taken and never answered; the station is told that it has come.
        m_backend->setDeferredHandler(
            "POST", barcodePath(), [this](const RecordedRequest&, const FakeBackend::Responder&) {
                QFile seen(requestSeenPath());
                QVERIFY(seen.open(QIODevice::WriteOnly));
            });

        const QString root = m_folders->root();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/tmp")));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        m_env.insert(QStringLiteral("CASHIER_PRINT_PDF_DIR"), root + QStringLiteral("/receipts"));
        m_env.insert(QStringLiteral("NORVALY_API_BASE_URL"), m_backend->baseUrl().toString() + QLatin1Char('/'));
        m_env.insert(QStringLiteral("NORVALY_WEBSOCKET_URL"), m_backend->webSocketUrl().toString() + QLatin1Char('/'));
        m_env.insert(QStringLiteral("CASHIER_KEPT_REPORT"), reportPath());
        m_env.insert(QStringLiteral("CASHIER_KEPT_REQUEST_SEEN"), requestSeenPath());
        QVERIFY(useCounterScreen(m_env, root));
    }

    void cleanup()
    {
        m_backend.reset();
        m_folders.reset();
    }

    void keptThroughTheStationsEnd_data()
    {
        QTest::addColumn<bool>("killed");
        QTest::newRow("killed during the creation") << true;
        QTest::newRow("quit during the creation") << false;
    }

    void keptThroughTheStationsEnd()
    {
        QFETCH(bool, killed);
        {
            QProcess station;
            ProgramGuard guard { station };
            startStation(station, killed ? QStringLiteral("pay") : QStringLiteral("pay-quit"));
            if (QTest::currentTestFailed())
                return;
            QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(barcodePath()).size(), 1, 60000);
            if (killed) {
                // On disk while the request is out, before any answer could have said anything.
                const std::optional<UnknownPayment> inFlight
                    = UnknownPaymentStore(storePath()).find(QStringLiteral("demo"));
                QVERIFY2(inFlight, "the creation in flight is kept");
                QCOMPARE(inFlight->amountCents, 1234);
                station.kill();
            }
            QTRY_VERIFY_WITH_TIMEOUT(ended(station), 30000);
            const QString output = QString::fromUtf8(station.readAll());
            if (killed) {
                QCOMPARE(station.exitStatus(), QProcess::CrashExit);
            } else {
                QVERIFY2(station.exitStatus() == QProcess::NormalExit, qPrintable(output.right(3000)));
                // The close question names the creation still out, with its amount.
                QCOMPARE(readFileText(reportPath()),
                    QStringLiteral(
                        "有一笔 12.34 "
                        "元的收款正在提交，结果未知，请先核实顾客是否已扣款；关闭Tillmoro后收不到它的到账播报，"
                        "建议最小化到后台。"));
            }
        }

        const std::optional<UnknownPayment> kept = UnknownPaymentStore(storePath()).find(QStringLiteral("demo"));
        QVERIFY2(kept, "the payment is kept once the station is gone");
        QCOMPARE(kept->amountCents, 1234);
        QCOMPARE(kept->terminalId, DemoRoutes::terminalId);
        QCOMPARE(kept->method, QStringLiteral("微信"));
        QVERIFY(kept->startedAt.isValid());

        // The customer pays while the station is closed; the backend keeps the order for the push link.
        const qint64 paidAt = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(paidAt >= kept->startedAt.toMSecsSinceEpoch());
        m_paid.append(
            QJsonObject { { QStringLiteral("id"), 9301 }, { QStringLiteral("terminalId"), DemoRoutes::terminalId },
                { QStringLiteral("status"), 1 }, { QStringLiteral("amount"), 12.34 },
                { QStringLiteral("payType"), QStringLiteral("WECHAT") }, { QStringLiteral("notifyId"), paidAt } });
        const qsizetype subscriptionsBefore = m_subscribedFrom.size();

        QProcess station;
        ProgramGuard guard { station };
        QProcessEnvironment expected;
        // Shown on the backend's clock, China's UTC+8, whatever the station's zone.
        expected.insert(QStringLiteral("CASHIER_KEPT_STARTED"),
            kept->startedAt.toOffsetFromUtc(8 * 3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        expected.insert(QStringLiteral("CASHIER_KEPT_ORDER"), QStringLiteral("9301"));
        startStation(station, QStringLiteral("again"), expected);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(ended(station), 90000);
        const QString output = QString::fromUtf8(station.readAll());
        QVERIFY2(exitedCleanly(station), qPrintable(output.right(4000)));
        // The restored payment's subscription asked from no later than its start.
        QVERIFY(m_subscribedFrom.size() > subscriptionsBefore);
        QVERIFY2(m_subscribedFrom.at(subscriptionsBefore) <= kept->startedAt.toMSecsSinceEpoch(),
            qPrintable(QString::number(m_subscribedFrom.at(subscriptionsBefore))));
    }
};

QTEST_GUILESS_MAIN(tst_KeptAttemptProgram)
#include "tst_KeptAttemptProgram.moc"
