/*
 * Starts a harness that launches a child and prints its process id, kills the harness with SIGKILL
 * and measures how long the child survives. The steps are the same for a plain sleep and for the
 * voice worker, which first needs a private PulseAudio and a fake sherpa library. The child's
 * state is read from /proc, so the test is tied to Linux.
 */
#include "PrivatePulseAudio.h"
#include "SherpaTestRoot.h"
#include "StopProcess.h"
#include "voiceworker/WorkerArguments.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

// Gone, or a zombie that nobody has reaped yet: either way it runs no more.
bool killOnCloseChildGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The command name stands in brackets and may itself contain a bracket, so the search runs
    // from the end. The state letter follows two characters later: in "42 (sleep) S 1" the bracket
    // is at 9 and S at 11. Text without a bracket counts as gone.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// Kills the child by its id if a failed check leaves it behind.
struct KillOnCloseChildGuard {
    qint64 pid = 0;
    ~KillOnCloseChildGuard()
    {
        // An id of 0 must never reach kill(), which would then signal the test's own process
        // group.
        if (pid > 0 && !killOnCloseChildGone(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
};

} // namespace

// A child that joined the job ends as soon as the program that started it is killed, before the
// worker's own once-a-second look at its parent could notice.
class tst_KillOnCloseJob : public QObject {
    Q_OBJECT

private slots:
    void childEndsWithItsKilledParent_data()
    {
        QTest::addColumn<bool>("worker");
        QTest::newRow("a child with no watch of its own") << false;
        QTest::newRow("the voice worker, whose parent watch looks once a second") << true;
    }
    void childEndsWithItsKilledParent()
    {
        QFETCH(bool, worker);
        // Declared before the harness, so both are destroyed after it and outlast the processes
        // that use them.
        std::unique_ptr<PrivatePulseAudio> pulse;
        std::unique_ptr<SherpaTestRoot> root;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        QStringList arguments;
        if (worker) {
            pulse = std::make_unique<PrivatePulseAudio>();
            QString error;
            QVERIFY2(pulse->start(&error), qPrintable(error));
            root = std::make_unique<SherpaTestRoot>(QStringLiteral(FAKE_SHERPA_LIBRARY));
            QVERIFY(root->isValid());
            environment = pulse->clientEnvironment();
            environment.insert(QStringLiteral("NORVALY_SHERPA_ONNX_DIR"), root->path());
            const QJsonObject settings { { QStringLiteral("commandRecognition"), QStringLiteral("cloud") } };
            arguments = { QStringLiteral(CASHIER_BINARY_DIR "/bin/rorod_sherpa_voice_worker"), QStringLiteral("--mode"),
                QStringLiteral("continuous"), QStringLiteral("--settings"), encodeWorkerSettingsArgument(settings),
                QStringLiteral("--parent-pid"), QStringLiteral("{pid}") };
        } else {
            // Sleeps longer than the waits below, so it cannot end by itself in time to pass.
            arguments = { QStringLiteral("sleep"), QStringLiteral("60") };
        }

        QProcess harness;
        ProgramGuard harnessGuard { harness };
        harness.setProcessEnvironment(environment);
        harness.start(QStringLiteral(KILL_ON_CLOSE_HARNESS), arguments);
        QByteArray output;
        connect(&harness, &QProcess::readyReadStandardOutput, this,
            [&harness, &output] { output += harness.readAllStandardOutput(); });
        QTRY_VERIFY_WITH_TIMEOUT(output.contains('\n'), 10000);
        QVERIFY2(output.startsWith("child "), output.constData());
        // The newline awaited above guarantees a complete id. In "child 1234\n" it is at 10, so
        // the 4 characters from 6 are taken.
        const qint64 childPid = output.mid(6, output.indexOf('\n') - 6).toLongLong();
        QVERIFY(childPid > 0);
        KillOnCloseChildGuard childGuard { childPid };
        if (worker) // running, its parent watch started
            QTRY_VERIFY_WITH_TIMEOUT(output.contains("\"type\":\"ready\""), 15000);
        QVERIFY(!killOnCloseChildGone(childPid));

        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(harness.processId()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(killOnCloseChildGone(childPid), 3000);
        // The longer wait above only lets a late end be measured; the actual limit is half a
        // second.
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(tst_KillOnCloseJob)
#include "tst_KillOnCloseJob.moc"
