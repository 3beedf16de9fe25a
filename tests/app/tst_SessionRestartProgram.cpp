#include "DemoBackendProgram.h"
#include "FileFixtures.h"
#include "StopProcess.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// A cashier logs in without ticking "记住账号", quits and starts the station again on the same
// settings, against the demo backend program: the restored session knows its account, so the
// mine tab names it and a refund's password check passes (restart_station_main.cpp drives both
// starts from inside the station).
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

    TestFolders m_folders;

private slots:
    void restartedSessionKnowsItsAccount()
    {
        QVERIFY(m_folders.isValid());
        const QString root = m_folders.root();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/tmp")));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QProcess backend;
        ProgramGuard backendGuard { backend };
        const QString envFile = root + QStringLiteral("/backend.env");
        QVERIFY(startDemoBackend(backend, envFile, env));

        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        QVERIFY(useCounterScreen(env, root));
        env.insert(QStringLiteral("CASHIER_PRINT_PDF_DIR"), root + QStringLiteral("/receipts"));

        const QString first = runStation(env, QStringLiteral("login"));
        QVERIFY2(first.isEmpty(), qPrintable(first));
        const QString second = runStation(env, QStringLiteral("again"));
        QVERIFY2(second.isEmpty(), qPrintable(second));
    }
};

QTEST_GUILESS_MAIN(tst_SessionRestartProgram)
#include "tst_SessionRestartProgram.moc"
