/*
 * Starts short child processes to check that a watch follows a process from running to ended, and
 * that it refuses pids which cannot be, or no longer are, a process. A watch whose open() failed
 * reports the process as ended.
 */
#include "platform/LinuxProcessWatch.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

class tst_ProcessWatch : public QObject {
    Q_OBJECT

private slots:
    void runningProcessIsWatchedUntilItEnds()
    {
        QProcess child;
        child.start(QStringLiteral("sleep"), { QStringLiteral("30") });
        QVERIFY(child.waitForStarted(5000));

        LinuxProcessWatch watch;
        QVERIFY(watch.open(child.processId()));
        QVERIFY(!watch.hasEnded());

        child.kill();
        QVERIFY(child.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(watch.hasEnded(), 3000);
    }

    void openRefusesImpossiblePids_data()
    {
        QTest::addColumn<qint64>("pid");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-4);
        // This is 2^32 - 1, which would turn into -1 if cut to a signed 32-bit pid.
        QTest::newRow("too large") << qint64(4294967295LL);
    }

    void openRefusesImpossiblePids()
    {
        QFETCH(qint64, pid);
        LinuxProcessWatch watch;
        QVERIFY(!watch.open(pid));
        QVERIFY(watch.hasEnded());
    }

    void endedProcessCannotBeOpened()
    {
        QProcess child;
        child.start(QStringLiteral("true"));
        QVERIFY(child.waitForStarted(5000));
        // Read before the wait, because QProcess gives 0 once the process has finished.
        const qint64 pid = child.processId();
        QVERIFY(child.waitForFinished(5000));
        LinuxProcessWatch watch;
        QVERIFY(!watch.open(pid));
    }
};

QTEST_GUILESS_MAIN(tst_ProcessWatch)
#include "tst_ProcessWatch.moc"
