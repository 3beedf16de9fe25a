#include "DemoBackendProgram.h"
#include "FileFixtures.h"
#include "StopProcess.h"
#include "TestFolders.h"
#include "core/BackendTime.h"
#include "groupbuy/ZelRetailUnknownPayStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <optional>

// A cashier logs in without ticking "记住账号", quits and starts the station again on the same
// settings, against the demo backend program: the restored session knows its account, so the
// mine tab names it and a refund's password check passes. Started again after its data-protection
// key was cut short, the station says why it asks for a login (restart_station_main.cpp drives
// each start from inside the station).
class tst_SessionRestartProgram : public QObject {
    Q_OBJECT

private:
    // One start of the station to its end; an empty text when every check in it passed.
    QString runStation(const QProcessEnvironment& base, const QString& step)
    {
        QProcessEnvironment env = base;
        env.insert(QStringLiteral("CASHIER_RESTART_STEP"), step);
        QProcess station;
        ProgramGuard guard { station };
        QString output;
        const bool finished = runStationProgram(station, QStringLiteral("restart_station"), env, 90000, output);
        if (finished && exitedCleanly(station))
            return QString();
        // The failed checks with their places, and the totals; the station's log lines stay out.
        QStringList report;
        const QStringList lines = output.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(QLatin1String("FAIL!")) || lines.at(i).startsWith(QLatin1String("Totals:")))
                report += lines.mid(i, 2);
        }
        if (!finished)
            report += QStringLiteral("did not start or did not finish in time");
        return step + QStringLiteral(" start failed:\n") + report.join(QLatin1Char('\n'));
    }

    // The station's environment in this test's folders, against the demo backend started here.
    bool prepareStation(QProcess& backend, QProcessEnvironment& env, const QStringList& backendArguments = {})
    {
        const QString root = m_folders->root();
        env = QProcessEnvironment::systemEnvironment();
        if (!QDir().mkpath(root + QStringLiteral("/tmp"))
            || !startDemoBackend(backend, root + QStringLiteral("/backend.env"), env, backendArguments))
            return false;
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("CASHIER_PRINT_PDF_DIR"), root + QStringLiteral("/receipts"));
        return useCounterScreen(env, root);
    }

    // The demo backend started here and one start of the station that logs in through the login
    // screen and quits: the next start on these folders keeps the session. Empty when all went well.
    QString logInOnce()
    {
        if (!prepareStation(m_backend, m_env))
            return QStringLiteral("the demo backend did not start");
        return runStation(m_env, QStringLiteral("login"));
    }

    // The station's log from its last start on: the lines after the last start's first milestone.
    QString lastStartLogs() const
    {
        QString text;
        const QDir dir(m_folders->dataHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/logs"));
        for (const QString& name : dir.entryList({ QStringLiteral("cashier-*.log") }, QDir::Files, QDir::Name))
            text += readFileText(dir.filePath(name));
        return text.mid(text.lastIndexOf(QLatin1String("Startup milestone: services-built")));
    }

    QString keptPayPath() const
    {
        return m_folders->dataHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/zel-retail-unknown-pay.json");
    }

    // Each test its own station folders, demo backend and the station's environment against it.
    std::optional<TestFolders> m_folders;
    QProcess m_backend;
    QProcessEnvironment m_env;

private slots:
    void init()
    {
        m_folders.emplace();
        QVERIFY(m_folders->isValid());
    }

    void cleanup()
    {
        stopProcess(m_backend);
        m_folders.reset();
    }

    void restartedSessionKnowsItsAccount()
    {
        const QString first = logInOnce();
        QVERIFY2(first.isEmpty(), qPrintable(first));
        const QString second = runStation(m_env, QStringLiteral("again"));
        QVERIFY2(second.isEmpty(), qPrintable(second));
    }

    // The station itself started on a kept session sends nothing before its first frame (the
    // network and TLS libraries load after it), then loads the terminals.
    void keptSessionAsksAfterItsFirstFrame()
    {
        const QString first = logInOnce();
        QVERIFY2(first.isEmpty(), qPrintable(first));

        QProcess station;
        ProgramGuard stationGuard { station };
        station.setProcessEnvironment(m_env);
        station.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        station.setStandardOutputFile(QProcess::nullDevice());
        station.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/NorvalyCashierPro"), {});
        QVERIFY(station.waitForStarted(10000));
        const QLatin1String terminals("/terminal/list/client");
        const QLatin1String firstFrame("Startup milestone: first-frame");
        QTRY_VERIFY_WITH_TIMEOUT(lastStartLogs().contains(terminals) && lastStartLogs().contains(firstFrame), 30000);
        const QString logs = lastStartLogs();
        const qsizetype frame = logs.indexOf(firstFrame);
        const qsizetype firstRequest = logs.indexOf(QLatin1String("HTTP begin"));
        QVERIFY2(firstRequest > frame, qPrintable(logs.mid(firstRequest - 300, 600)));
        QVERIFY(logs.indexOf(terminals) > frame);
    }

    // The key cut short after a login: the next start sets it aside, makes a new one, and the login
    // form says once why the session is gone.
    void aDamagedKeyIsSaidOnTheLoginForm()
    {
        const QString first = logInOnce();
        QVERIFY2(first.isEmpty(), qPrintable(first));

        const QString keyPath
            = m_folders->configHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/data-protection.key");
        QFile key(keyPath);
        QVERIFY(key.exists());
        QVERIFY(key.resize(10));
        const QString second = runStation(m_env, QStringLiteral("damaged-key"));
        QVERIFY2(second.isEmpty(), qPrintable(second));
        const QFileInfo made(keyPath);
        QCOMPARE(made.size(), qint64(32));
        QCOMPARE(made.dir().entryList({ made.fileName() + QStringLiteral(".damaged-*") }, QDir::Files).size(), 1);
    }

    // A counter sale's kept pay that a crash left unreadable: the start sets the file aside as it
    // was, writes nothing in its place, and the login form says where it went.
    void aDamagedCounterSalePayIsSaidOnTheLoginForm()
    {
        QVERIFY(prepareStation(m_backend, m_env));
        const QString path
            = m_folders->dataHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/zel-retail-unknown-pay.json");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // Cut short in the middle of its pay.
        const QByteArray planted(
            "{\"version\":1,\"pay\":{\"body\":{\"storeId\":\"s-1\",\"idempotencyKey\":\"key-1\",\"it");
        QVERIFY(writeFile(path, planted));
        const QString start = runStation(m_env, QStringLiteral("damaged-counter-sale"));
        QVERIFY2(start.isEmpty(), qPrintable(start));
        const QFileInfo kept(path);
        const QStringList copies
            = kept.dir().entryList({ kept.fileName() + QStringLiteral(".damaged-*") }, QDir::Files);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFileBytes(kept.dir().filePath(copies.first())), planted);
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(lastStartLogs().contains(QStringLiteral("ZEL retail unknown pay store set aside: copy=")));
    }

    // A quit left a 2.00 counter sale unknown; the station starts again on its kept session, signed
    // out of the store platform: the collect tab names the sale with its amount and time, and F6
    // says what its lookup needs, on screen, aloud and in the log.
    void aKeptCounterSaleIsShownAtStart()
    {
        const QString first = logInOnce();
        QVERIFY2(first.isEmpty(), qPrintable(first));
        // What the first run's store kept of the pay, written by that same store.
        const QDateTime startedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
        ZelRetailUnknownPay pay;
        pay.body = QJsonObject { { QStringLiteral("operatorAccount"), QStringLiteral("13800000000") },
            { QStringLiteral("storeId"), QStringLiteral("s-1") },
            { QStringLiteral("items"),
                QJsonArray { QJsonObject {
                    { QStringLiteral("productId"), QStringLiteral("A") }, { QStringLiteral("quantity"), 1 } } } },
            { QStringLiteral("idempotencyKey"), QStringLiteral("key-kept") } };
        pay.amountCents = 200;
        pay.startedAt = startedAt;
        QVERIFY(ZelRetailUnknownPayStore(
            m_folders->dataHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/zel-retail-unknown-pay.json"))
                    .save(pay));

        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("CASHIER_KEPT_STARTED"),
            BackendTime::text(startedAt.toMSecsSinceEpoch(), u"yyyy-MM-dd HH:mm:ss"));
        const QString start = runStation(env, QStringLiteral("kept-counter-sale"));
        QVERIFY2(start.isEmpty(), qPrintable(start));
    }

    // The same with the store platform's sign-in remembered, against the demo's store platform: the
    // station signs in by itself, lands on the checkout with the sale's amount and time, says it, and
    // looks it up at the platform. A key the platform never saw finds no order: still unknown, never
    // paid. A key an earlier run charged before its answer was lost finds the order paid: ended once.
    void aKeptCounterSaleIsLookedUpSignedIn_data()
    {
        QTest::addColumn<bool>("chargedBeforeTheQuit");
        QTest::newRow("key the platform never saw") << false;
        QTest::newRow("key charged, its answer lost") << true;
    }

    void aKeptCounterSaleIsLookedUpSignedIn()
    {
        QFETCH(bool, chargedBeforeTheQuit);
        QVERIFY(prepareStation(m_backend, m_env, { QStringLiteral("--store-platform-port"), QStringLiteral("0") }));
        m_env.insert(QStringLiteral("NORVALY_OFFLINE_RETAIL_MODE_ENABLED"), QStringLiteral("1"));
        QProcessEnvironment first = m_env;
        if (chargedBeforeTheQuit)
            first.insert(QStringLiteral("CASHIER_KEPT_CHARGE"), QStringLiteral("1"));
        const QString signIn = runStation(first, QStringLiteral("zel-sign-in"));
        QVERIFY2(signIn.isEmpty(), qPrintable(signIn));

        ZelRetailUnknownPayStore store(keptPayPath());
        if (!chargedBeforeTheQuit) {
            ZelRetailUnknownPay pay;
            pay.body = QJsonObject { { QStringLiteral("operatorAccount"), QStringLiteral("demo") },
                { QStringLiteral("storeId"), QStringLiteral("demo-store-1") },
                { QStringLiteral("items"),
                    QJsonArray { QJsonObject { { QStringLiteral("productId"), QStringLiteral("p-water") },
                        { QStringLiteral("quantity"), 1 } } } },
                { QStringLiteral("useBalance"), false }, { QStringLiteral("allowBarcodeDifference"), true },
                { QStringLiteral("idempotencyKey"), QStringLiteral("key-never-seen") } };
            pay.amountCents = 200;
            pay.startedAt = QDateTime::currentDateTimeUtc().addSecs(-600);
            QVERIFY(store.save(pay));
        }
        const std::optional<ZelRetailUnknownPay> kept = store.load();
        QVERIFY(kept);
        QCOMPARE(kept->amountCents, qint64(200));

        QProcessEnvironment env = m_env;
        env.insert(QStringLiteral("CASHIER_KEPT_STARTED"),
            BackendTime::text(kept->startedAt.toMSecsSinceEpoch(), u"yyyy-MM-dd HH:mm:ss"));
        env.insert(QStringLiteral("CASHIER_KEPT_FOUND"),
            chargedBeforeTheQuit ? QStringLiteral("paid") : QStringLiteral("none"));
        const QString start = runStation(env, QStringLiteral("kept-counter-sale-signed-in"));
        QVERIFY2(start.isEmpty(), qPrintable(start));
        QCOMPARE(store.load().has_value(), !chargedBeforeTheQuit);
    }
};

QTEST_GUILESS_MAIN(tst_SessionRestartProgram)
#include "tst_SessionRestartProgram.moc"
