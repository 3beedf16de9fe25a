#include "DemoBackendProgram.h"
#include "PrivateXServer.h"
#include "StopProcess.h"
#include "TestFolders.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <optional>

// The station's window sized by a user under a window manager (window_station_main.cpp drives the
// real station inside it): each row on an X server of its own, with openbox, at a counter's screen
// size. The manager holds the window to the minimum the station asks for, as it holds a drag.
class tst_WindowSizeProgram : public QObject {
    Q_OBJECT

private:
    std::optional<TestFolders> m_folders;

private slots:
    void init() { m_folders.emplace(); }
    void cleanup() { m_folders.reset(); }

    void userSizesTheWindow_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("steps");
        // The minimum held a 1280-pixel window at 960: it never reached the narrow layout.
        QTest::newRow("1280 x 800: narrowed to 860") << "1280x800x24"
                                                     << "amountAndReturn,narrowFromWide";
        // The minimum followed the window's width: once widened, the window stayed past the screen's edge.
        QTest::newRow("860 x 700: widened and back") << "860x700x24"
                                                     << "amountAndReturn,widenAndBack";
        QTest::newRow("800 x 600: the narrow login") << "800x600x24"
                                                     << "amountAndReturn";
    }

    void userSizesTheWindow()
    {
        QFETCH(QString, screen);
        QFETCH(QString, steps);
        QVERIFY(m_folders->isValid());
        const QString root = m_folders->root();

        QProcess server;
        ProgramGuard serverGuard { server };
        const QString display = startXServer(server, screen);
        QVERIFY2(!display.isEmpty(), "Xvfb did not start (scripts/setup.sh installs it)");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        QProcess manager;
        ProgramGuard managerGuard { manager };
        const QString managerTrouble = startWindowManager(manager, env);
        QVERIFY2(managerTrouble.isEmpty(), qPrintable(managerTrouble));

        QProcess backend;
        ProgramGuard backendGuard { backend };
        backend.setProcessEnvironment(env);
        QVERIFY(startDemoBackend(backend, root + QStringLiteral("/backend.env"), env,
            { QStringLiteral("--store-platform-port"), QStringLiteral("0"), QStringLiteral("--reminders-port"),
                QStringLiteral("0") }));
        env.insert(QStringLiteral("CASHIER_WINDOW_STEPS"), steps);

        expectCleanEnd(QStringLiteral("window_station"), env, 120000);
    }
};

QTEST_GUILESS_MAIN(tst_WindowSizeProgram)
#include "tst_WindowSizeProgram.moc"
