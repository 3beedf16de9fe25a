#include "DemoBackendProgram.h"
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

    // An X server with one screen of `screen` ("860x700x24"); its display (":N") once it accepts
    // clients, empty when it did not start.
    static QString startXServer(QProcess& server, const QString& screen)
    {
        // -displayfd 1: the server writes its display number to its output once it is ready.
        server.start(QStringLiteral("Xvfb"),
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"), screen,
                QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-auth"),
                QStringLiteral("/dev/null") });
        if (!server.waitForStarted(10000))
            return {};
        QByteArray output;
        if (!QTest::qWaitFor(
                [&] {
                    output += server.readAllStandardOutput();
                    return output.contains('\n') || server.state() == QProcess::NotRunning;
                },
                60000)
            || !output.contains('\n'))
            return {};
        return QLatin1Char(':') + QString::fromLatin1(output.trimmed());
    }

    // openbox on that display, running once it names itself on the root window; empty when it runs,
    // else what went wrong. The daemons' bounds are a minute: only one that hangs takes that long (a
    // loaded machine once kept openbox from naming itself within 30 s).
    static QString startWindowManager(QProcess& manager, const QProcessEnvironment& env)
    {
        manager.setProcessEnvironment(env);
        manager.setProcessChannelMode(QProcess::MergedChannels);
        manager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        if (!manager.waitForStarted(10000))
            return QStringLiteral("openbox did not start (scripts/setup.sh installs it)");
        QByteArray lastAnswer;
        const bool running = QTest::qWaitFor(
            [&] {
                QProcess xprop;
                xprop.setProcessEnvironment(env);
                xprop.setProcessChannelMode(QProcess::MergedChannels);
                xprop.start(
                    QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
                lastAnswer = xprop.waitForFinished(10000) ? xprop.readAll() : QByteArrayLiteral("xprop did not answer");
                return lastAnswer.contains("window id") || manager.state() == QProcess::NotRunning;
            },
            60000);
        if (running && manager.state() == QProcess::Running)
            return {};
        return QStringLiteral("openbox is not up (%1, exit %2): %3; xprop: %4")
            .arg(manager.state() == QProcess::Running ? QStringLiteral("running") : QStringLiteral("ended"))
            .arg(manager.exitCode())
            .arg(QString::fromLocal8Bit(manager.readAll().right(1000)), QString::fromLocal8Bit(lastAnswer.trimmed()));
    }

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

        QProcess station;
        ProgramGuard stationGuard { station };
        QString output;
        const bool finished = runStationProgram(station, QStringLiteral("window_station"), env, 120000, output);
        logUnlessClean(finished, station, output);
        QVERIFY2(finished, qPrintable(output.right(4000)));
        QVERIFY2(exitedCleanly(station), qPrintable(output.right(4000)));
    }
};

QTEST_GUILESS_MAIN(tst_WindowSizeProgram)
#include "tst_WindowSizeProgram.moc"
