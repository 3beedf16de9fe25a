/*
 * Starts the demo backend and the station as child processes and judges the station by its log
 * files, its PDFs and whether it still runs. The steps depend on their order: the session is saved
 * before the station starts, the backend's port is known before a push, and the station has
 * subscribed before the first push. The order number printed by that push then ties the receipt
 * and the repeated push to the same sale.
 */
#include "DemoBackendProgram.h"
#include "DemoRoutes.h"
#include "FileFixtures.h"
#include "StopProcess.h"
#include "TestFolders.h"
#include "settings/TokenStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {

} // namespace

// The demo as a new user runs it: the demo backend program, the real station
// offscreen with a saved session, and the push script. One push is announced
// once and printed once as a PDF; the same order pushed again adds nothing; a
// coupon verified by the script reaches the station as a group-buy notice.
class tst_DemoPushProgram : public QObject {
    Q_OBJECT

private:
    // Rereads every daily log on each call and joins them in name order, so counts cover the whole
    // run, not just the latest step. A folder that does not exist yet gives an empty text, which
    // lets callers poll before the station has logged anything.
    QString logText() const
    {
        QString text;
        const QDir dir(m_folders.dataHome() + QStringLiteral("/Norvaly/NorvalyTillmoroPro/logs"));
        for (const QString& name : dir.entryList({ QStringLiteral("cashier-*.log") }, QDir::Files, QDir::Name))
            text += readFileText(dir.filePath(name));
        return text;
    }
    int logCount(const QString& needle) const { return int(logText().count(needle)); }
    // Returns bare file names, so a caller joins them with m_receipts before opening one.
    QStringList receipts() const
    {
        return QDir(m_receipts).entryList({ QStringLiteral("*.pdf") }, QDir::Files, QDir::Name);
    }

    // Runs scripts/push-demo.sh to its end; its standard output, or a null string when it failed.
    QString pushDemo(const QStringList& arguments)
    {
        QProcess push;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // m_httpPort is 0 until the test has read the backend's address, so no push can come
        // before that.
        env.insert(QStringLiteral("NORVALY_DEMO_PORT"), QString::number(m_httpPort));
        push.setProcessEnvironment(env);
        push.start(QStringLiteral("bash"),
            QStringList { QStringLiteral(CASHIER_SOURCE_DIR "/scripts/push-demo.sh") } + arguments);
        // A script that cannot start or runs past 30 seconds fails the first check; the exit code
        // means something only after a normal exit.
        if (!push.waitForFinished(30000) || push.exitStatus() != QProcess::NormalExit || push.exitCode() != 0) {
            qWarning().noquote() << "push-demo failed:" << push.readAllStandardError();
            return QString();
        }
        return QString::fromUtf8(push.readAllStandardOutput());
    }

    TestFolders m_folders;
    QString m_receipts;
    int m_httpPort = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty(), "curl missing");
        m_receipts = m_folders.root() + QStringLiteral("/receipts");
    }

    void pushIsAnnouncedAndPrintedOnce()
    {
        // The saved session, where and as the station keeps it.
        QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
        // A default-constructed QSettings finds its file by these two names, so both are set
        // before the block below.
        QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
        {
            // QSettings writes pending changes at the latest when destroyed; the block ends that
            // before the station is started.
            QSettings settings;
            TokenStore tokens(&settings);
            tokens.setTokens(QLatin1String(DemoRoutes::accessToken), QLatin1String(DemoRoutes::refreshToken),
                QLatin1String(DemoRoutes::account));
            QCOMPARE(settings.status(), QSettings::NoError);
        }

        QProcess backend;
        // Declared after its process, the guard is destroyed before it, also when a failed check
        // returns early.
        ProgramGuard backendGuard { backend };
        const QString envFile = m_folders.root() + QStringLiteral("/backend.env");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QVERIFY(startDemoBackend(backend, envFile, env));
        const QUrl api(env.value(QStringLiteral("NORVALY_API_BASE_URL")));
        QVERIFY(api.isValid() && api.port() > 0);
        m_httpPort = api.port();

        QVERIFY(QDir().mkpath(m_folders.root() + QStringLiteral("/tmp")));
        env.insert(QStringLiteral("TMPDIR"), m_folders.root() + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("NORVALY_PRINT_NOTIFY_ENABLED"), QStringLiteral("1"));
        env.insert(QStringLiteral("NORVALY_SYSTEM_PRINT_ENABLED"), QStringLiteral("1"));
        env.insert(QStringLiteral("CASHIER_PRINT_PDF_DIR"), m_receipts);
        QProcess station;
        ProgramGuard stationGuard { station };
        // Later changes to env do not reach the station, so everything it needs is inserted above.
        station.setProcessEnvironment(env);
        station.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/NorvalyCashierPro"));
        QVERIFY(station.waitForStarted(10000));

        // Restored session, terminal list, push login and subscription, all without the UI.
        QTRY_VERIFY_WITH_TIMEOUT(
            logCount(QStringLiteral("Transaction subscription subscribe order count:")) == 1, 60000);
        QVERIFY(logText().contains(QStringLiteral("Transaction subscription login response: 0")));

        const QString output = pushDemo({ QStringLiteral("12.50") });
        QVERIFY(!output.isNull());
        // Captures the order number: "order 1001 amount 12.50 delivered to 1 station" gives 1001.
        const QRegularExpressionMatch order
            = QRegularExpression(QStringLiteral("order (\\d+) amount 12.50 delivered to 1 station")).match(output);
        QVERIFY2(order.hasMatch(), qPrintable(output));

        const QString announcement = QStringLiteral("speechMessage= 微信收款 12.50 元");
        QTRY_COMPARE_WITH_TIMEOUT(logCount(announcement), 1, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(receipts().size(), 1, 30000);
        // A PDF can be listed while it is still being written, so its text is read only after the
        // completion line.
        QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("Background receipt print completed:")), 30000);
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
            { QStringLiteral("-enc"), QStringLiteral("UTF-8"), QDir(m_receipts).filePath(receipts().first()),
                QStringLiteral("-") });
        QVERIFY(text.waitForFinished(30000));
        const QString receiptText = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(receiptText.contains(QStringLiteral("12.50")), qPrintable(receiptText));
        QVERIFY2(receiptText.contains(order.captured(1)), qPrintable(receiptText));

        // The same order again: acknowledged and dropped, nothing announced or printed.
        QVERIFY(!pushDemo({ QStringLiteral("12.50"), order.captured(1) }).isNull());
        // Waiting for this line first gives the two counts below their meaning; checked at once,
        // they would hold simply because the repeat had not arrived.
        QTRY_COMPARE_WITH_TIMEOUT(
            logCount(QStringLiteral("Transaction subscription duplicate order ignored:")), 1, 30000);
        QCOMPARE(logCount(announcement), 1);
        QCOMPARE(receipts().size(), 1);

        // A coupon verified at another counter reaches this station as a group-buy notice.
        const QString coupon = pushDemo({ QStringLiteral("coupon") });
        QVERIFY2(coupon.contains(QStringLiteral("coupon 98765432109 verified once")), qPrintable(coupon));
        QTRY_COMPARE_WITH_TIMEOUT(logCount(QStringLiteral("Transaction subscription group-buy notice:")), 1, 30000);
        // Log lines outlive a crash, so the process itself is checked last.
        QCOMPARE(station.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(tst_DemoPushProgram)
#include "tst_DemoPushProgram.moc"
