#include "DemoBackendProgram.h"
#include "StopProcess.h"
#include "TestFolders.h"

#include <QDir>
#include <QProcess>
#include <QTest>

// The screens program (screens_station_main.cpp: the real station on the demo backend, driven
// inside it) run through a few of its steps on an X server, for what those steps once did to the
// station; offscreen the same steps did not show it.
class tst_ScreensProgram : public QObject {
    Q_OBJECT

private:
    TestFolders m_folders;

private slots:
    // Signed in to the store platform, the complaint list and then a complaint's detail at 1024 px:
    // the order table's titles changed behind the complaint list, and the next layout pass read the
    // cells that change had freed (a crash).
    void complaintDetailAtTheNarrowDesktopWidth()
    {
        QVERIFY(m_folders.isValid());
        const QString root = m_folders.root();
        const QString shots = root + QStringLiteral("/shots");
        QVERIFY(QDir().mkpath(shots));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QProcess backend;
        ProgramGuard backendGuard { backend };
        backend.setProcessEnvironment(env);
        QVERIFY(startDemoBackend(backend, root + QStringLiteral("/backend.env"), env,
            { QStringLiteral("--store-platform-port"), QStringLiteral("0"), QStringLiteral("--reminders-port"),
                QStringLiteral("0") }));
        env.insert(QStringLiteral("CASHIER_SCREENS_FOLDER"), shots);
        env.insert(QStringLiteral("CASHIER_SCREENS_SIZE"), QStringLiteral("1024x768"));
        env.insert(
            QStringLiteral("CASHIER_SCREENS_STEPS"), QStringLiteral("signInToZelmart,complaintList,complaintDetail"));

        QProcess station;
        ProgramGuard stationGuard { station };
        QString output;
        const bool finished = runStationProgram(station, QStringLiteral("screens_station"), env, 120000, output);
        QVERIFY2(finished, qPrintable(output.right(4000)));
        QVERIFY2(exitedCleanly(station), qPrintable(output.right(4000)));
        QVERIFY(QFile::exists(shots + QStringLiteral("/complaint-history-1024x768.png")));
    }
};

QTEST_GUILESS_MAIN(tst_ScreensProgram)
#include "tst_ScreensProgram.moc"
