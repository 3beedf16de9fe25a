#include "DemoBackendProgram.h"
#include "PrivateXServer.h"
#include "StopProcess.h"
#include "TestFolders.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <optional>

// The screens program (screens_station_main.cpp: the real station on the demo backend, driven
// inside it) run through a few of its steps on an X server, for what those steps once did to the
// station; offscreen the same steps did not show it.
class tst_ScreensProgram : public QObject {
    Q_OBJECT

private:
    // Each run its own station folders: a second start on the first's settings begins elsewhere.
    std::optional<TestFolders> m_folders;

private slots:
    void init() { m_folders.emplace(); }
    void cleanup() { m_folders.reset(); }

    // Steps that once crashed the station in a layout pass, each run on an X server:
    // - signed in to the store platform, the complaint list and then a complaint's detail at 1024 px:
    //   the order table's titles changed behind the complaint list, and the next layout pass read the
    //   cells that change had freed;
    // - a complaint's detail, then a logout and the counters' sizes: the closed sheet follows the
    //   window's size, and its history's layout laid out the entries the logout had destroyed.
    void layoutPassesAfterTheSteps_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("size"); // empty: the three sizes in turn
        QTest::addColumn<QString>("lastShot");
        QTest::newRow("complaint detail at the narrow desktop width") << "signInToZelmart,complaintList,complaintDetail"
                                                                      << "1024x768"
                                                                      << "complaint-history-1024x768.png";
        QTest::newRow("a logout behind the closed complaint sheet")
            << "complaintDetail,loginError" << QString() << "login-error-860x700.png";
    }

    void layoutPassesAfterTheSteps()
    {
        QFETCH(QString, steps);
        QFETCH(QString, size);
        QFETCH(QString, lastShot);
        runSteps(steps, size, lastShot);
    }

    // The counter screen's step checks that each text shown draws in the station's UI family: a
    // button label once took the first family alone, which this system lacks, and was drawn in a
    // substitute face, which also loaded a font file of its own before the first frame.
    void counterScreenTextsInTheUiFamily()
    {
        runSteps(
            QStringLiteral("counterScreen"), QStringLiteral("1366x768"), QStringLiteral("counter-rail-1366x768.png"));
    }

    // The real station on its own X server of a counter's screen size under the openbox window
    // manager, its window as the manager and the station's fit leave it: the reminder alert's frame
    // inside the screen, and the screen's pixels where the server shows the alert those the alert
    // draws (a dialog-type window stayed black), also in a grab by xwd (the alert inside the
    // station's window was black there), and the coupon sheet's backdrop the dimmed page, not
    // black. A fresh home and no shared-memory images, as on the machine where the alert was black.
    void transientWindowsDrawUnderAWindowManager_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::newRow("1366x768") << "1366x768x24";
        QTest::newRow("800x600") << "800x600x24";
    }

    void transientWindowsDrawUnderAWindowManager()
    {
        QFETCH(QString, screen);
        QVERIFY(m_folders->isValid());
        QVERIFY(m_folders->makeHome());
        QProcess xServer;
        ProgramGuard xServerGuard { xServer };
        QProcess windowManager;
        ProgramGuard windowManagerGuard { windowManager };
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // No shared-memory images, as on the screen where the black alert was seen.
        startScreen(xServer, windowManager, screen, env, { QStringLiteral("-extension"), QStringLiteral("MIT-SHM") });
        if (QTest::currentTestFailed())
            return;

        env.insert(QStringLiteral("NORVALY_REMINDER_TASKS_ENABLED"), QStringLiteral("1"));
        runSteps(QStringLiteral("reminderAlert,couponDetail"), QStringLiteral("screen"),
            QStringLiteral("reminder-alert-%1.png").arg(screen.section(QLatin1Char('x'), 0, 1)), env);
    }

    // A payment whose answer is lost, run as a cashier meets it on a counter's screen under the
    // window manager, and two paid orders of its amount that arrive meanwhile: the failure bubble's
    // words whole and off the open scan sheet's header; the collect tab's unknown-outcome words whole,
    // with the offered orders' buttons inside their panel; at the wide layout's smallest width also
    // the order table's times on one line and the coupon field's hint whole.
    void unknownOutcomeTextsWholeAndClear_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("size"); // "screen": the window as the manager and the station fit it
        QTest::newRow("1366x768") << "1366x768x24"
                                  << "screen";
        // The wide layout's smallest window, on a screen that holds it with its frame.
        QTest::newRow("900x700 window") << "1024x768x24"
                                        << "900x700";
        QTest::newRow("860x700") << "860x700x24"
                                 << "screen";
        QTest::newRow("800x600") << "800x600x24"
                                 << "screen";
    }

    void unknownOutcomeTextsWholeAndClear()
    {
        QFETCH(QString, screen);
        QFETCH(QString, size);
        QVERIFY(m_folders->isValid());
        QProcess xServer;
        ProgramGuard xServerGuard { xServer };
        QProcess windowManager;
        ProgramGuard windowManagerGuard { windowManager };
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        startScreen(xServer, windowManager, screen, env);
        if (QTest::currentTestFailed())
            return;
        const QString shotSize = size == QLatin1String("screen") ? screen.section(QLatin1Char('x'), 0, 1) : size;
        runSteps(
            QStringLiteral("unknownOutcomeTexts"), size, QStringLiteral("unknown-offers-%1.png").arg(shotSize), env);
    }

private:
    // An X server of the screen's size with openbox on it, named in env.
    void startScreen(QProcess& xServer, QProcess& windowManager, const QString& screen, QProcessEnvironment& env,
        const QStringList& xServerOptions = {})
    {
        const QString display = startXServer(xServer, screen, xServerOptions);
        QVERIFY2(!display.isEmpty(), "Xvfb did not start (scripts/setup.sh installs it)");
        env.insert(QStringLiteral("DISPLAY"), display);
        const QString managerTrouble = startWindowManager(windowManager, env);
        QVERIFY2(managerTrouble.isEmpty(), qPrintable(managerTrouble));
    }

    // Runs the screens program through the named steps at the size (empty: the three in turn) on the
    // demo backend; it exits with the number of failed steps.
    void runSteps(const QString& steps, const QString& size, const QString& lastShot,
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
        QVERIFY(m_folders->isValid());
        const QString root = m_folders->root();
        const QString shots = root + QStringLiteral("/shots");
        QVERIFY(QDir().mkpath(shots));

        QProcess backend;
        ProgramGuard backendGuard { backend };
        backend.setProcessEnvironment(env);
        QVERIFY(startDemoBackend(backend, root + QStringLiteral("/backend.env"), env,
            { QStringLiteral("--store-platform-port"), QStringLiteral("0"), QStringLiteral("--reminders-port"),
                QStringLiteral("0") }));
        env.insert(QStringLiteral("CASHIER_SCREENS_FOLDER"), shots);
        env.insert(QStringLiteral("CASHIER_SCREENS_SIZE"), size);
        env.insert(QStringLiteral("CASHIER_SCREENS_STEPS"), steps);

        expectCleanEnd(QStringLiteral("screens_station"), env, 120000);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::exists(shots + QLatin1Char('/') + lastShot));
    }
};

QTEST_GUILESS_MAIN(tst_ScreensProgram)
#include "tst_ScreensProgram.moc"
