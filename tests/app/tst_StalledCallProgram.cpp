#include "DemoBackendProgram.h"
#include "StopProcess.h"
#include "TestFolders.h"

#include <QDir>
#include <QProcess>
#include <QTest>

// A customer's code payment whose answers stall, on the real station with the fake merchant
// backend inside it, on an X server: the cashier's Escape and "取消支付" take effect while the
// station waits, and what was typed meanwhile does not reach the screen the wait ends on
// (stalled_call_station_main.cpp drives the station from inside).
class tst_StalledCallProgram : public QObject {
    Q_OBJECT

private:
    TestFolders m_folders;

private slots:
    void cashierActsDuringAStalledCall()
    {
        QVERIFY(m_folders.isValid());
        const QString root = m_folders.root();
        QVERIFY(QDir().mkpath(root + QStringLiteral("/tmp")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("CASHIER_PRINT_PDF_DIR"), root + QStringLiteral("/receipts"));

        QProcess station;
        ProgramGuard guard { station };
        QString output;
        const bool finished = runStationProgram(station, QStringLiteral("stalled_call_station"), env, 90000, output);
        // The failed checks with their places, and the totals; the station's log lines stay out.
        QStringList report;
        const QStringList lines = output.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(QLatin1String("FAIL!")) || lines.at(i).startsWith(QLatin1String("Totals:")))
                report += lines.mid(i, 2);
        }
        QVERIFY2(finished, qPrintable(QStringLiteral("did not finish in time\n") + output.right(4000)));
        QVERIFY2(exitedCleanly(station),
            qPrintable(report.join(QLatin1Char('\n')) + QLatin1Char('\n') + output.right(3000)));
    }
};

QTEST_GUILESS_MAIN(tst_StalledCallProgram)
#include "tst_StalledCallProgram.moc"
