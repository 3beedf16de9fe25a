#include "DemoBackendProgram.h"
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

private:
    // Runs the screens program through the named steps at the size (empty: the three in turn) on the
    // demo backend; it exits with the number of failed steps.
    void runSteps(const QString& steps, const QString& size, const QString& lastShot)
    {
        QVERIFY(m_folders->isValid());
        const QString root = m_folders->root();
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
        env.insert(QStringLiteral("CASHIER_SCREENS_SIZE"), size);
        env.insert(QStringLiteral("CASHIER_SCREENS_STEPS"), steps);

        QProcess station;
        ProgramGuard stationGuard { station };
        QString output;
        const bool finished = runStationProgram(station, QStringLiteral("screens_station"), env, 120000, output);
        logUnlessClean(finished, station, output);
        QVERIFY2(finished, qPrintable(output.right(4000)));
        QVERIFY2(exitedCleanly(station), qPrintable(output.right(4000)));
        QVERIFY(QFile::exists(shots + QLatin1Char('/') + lastShot));
    }
};

QTEST_GUILESS_MAIN(tst_ScreensProgram)
#include "tst_ScreensProgram.moc"
