/*
 * Runs the voice engine with a real worker process, a fake speech library and a private sound
 * daemon, and checks how one-off commands and continuous listening take turns. Each test builds
 * its own station, starts the microphone, and only then makes the engine, because the worker
 * inherits the environment prepared by the earlier step. The engine's signals are flattened into
 * one list of strings, so a test can check content and order together. Work done in the worker
 * arrives asynchronously and is polled for with timeouts, while effects of a call on the engine
 * itself are checked straight after it returns.
 */
#include "FakeKillOnCloseJob.h"
#include "PrivatePulseAudio.h"
#include "ScopedEnvironment.h"
#include "SherpaTestRoot.h"
#include "ToneWav.h"
#include "voice/SherpaOnnxVoiceEngine.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

namespace {

// Compared whole with recorded events, so a change to the wording or the version shows up as a
// wait that times out, not as a text difference.
const QString workerReadyText = QStringLiteral("status:sherpa-onnx 0.0.0-fake 已就绪");
// The tests run with a 50 ms restart delay, yet the message says one second: the announced number
// is not the raw delay.
const QString workerCountdownText = QStringLiteral("status:语音识别将在1秒后自动恢复");

// The engine running the real worker program over the fake C API library, with a private
// PulseAudio daemon as its microphone.
struct RealWorkerStation {
    RealWorkerStation()
    {
        environment.set("NORVALY_SHERPA_ONNX_WORKER", CASHIER_BINARY_DIR "/bin/rorod_sherpa_voice_worker");
        environment.set("NORVALY_SHERPA_ONNX_DIR", root.path().toLocal8Bit());
        // Empty values replace whatever the calling shell holds, so a developer's own library or
        // model settings do not reach the worker.
        for (const char* name : { "NORVALY_SHERPA_ONNX_LIBRARY", "NORVALY_SHERPA_ONNX_CONFIG",
                 "NORVALY_SHERPA_ONNX_KWS_DIR", "NORVALY_SHERPA_ONNX_ASR_DIR" })
            environment.set(name, QByteArray());
    }

    // Has to run before the engine starts a worker, since a process gets its environment when it
    // is started. On failure the environment is left as the constructor set it.
    bool startMicrophone(QString* error)
    {
        if (!pulse.start(error))
            return false;
        // The engine hands the worker a copy of this program's environment.
        const QProcessEnvironment client = pulse.clientEnvironment();
        for (const QString& name : client.keys()) {
            // Only differing values are written. An unset variable reads as a null string, which
            // equals an empty one, so an empty client value for it is skipped.
            if (client.value(name) != qEnvironmentVariable(name.toLocal8Bit().constData()))
                environment.set(name.toLocal8Bit(), client.value(name).toLocal8Bit());
        }
        return true;
    }

    // Builds the engine and connects the recorder before returning it, so events from the caller's
    // first start() are already captured. The reference points into this station; a second call
    // would destroy the first engine.
    SherpaOnnxVoiceEngine& make()
    {
        engine.emplace(std::make_unique<FakeKillOnCloseJob>());
        setRestartDelay(50);
        engine->setApplicationDir(folder.path());
        QObject::connect(&*engine, &SherpaOnnxVoiceEngine::statusMessageChanged,
            [this](const QString& text) { events.append(QStringLiteral("status:") + text); });
        QObject::connect(&*engine, &SherpaOnnxVoiceEngine::transcriptReady,
            [this](const QString& text) { events.append(QStringLiteral("transcript:") + text); });
        // Reduces the audio to what is stable between runs: wake word, first four bytes and
        // whether the rate is positive. A manual command has no wake word, so WAV data at a
        // positive rate gives "audio:|RIFF|1".
        QObject::connect(&*engine, &SherpaOnnxVoiceEngine::commandAudioReady,
            [this](const QString& wakeWord, const QByteArray& wav, int rate, int) {
                events.append(
                    QStringLiteral("audio:%1|%2|%3").arg(wakeWord, QString::fromLatin1(wav.left(4))).arg(rate > 0));
            });
        QObject::connect(&*engine, &SherpaOnnxVoiceEngine::runningChanged,
            [this](bool running) { events.append(running ? QStringLiteral("running") : QStringLiteral("stopped")); });
        return *engine;
    }

    // Puts the same delay in all four steps, so the wait does not depend on which step is used.
    // May be called again while the engine runs; the other timing values go back to their defaults
    // each time.
    void setRestartDelay(int ms)
    {
        SherpaOnnxVoiceEngine::Timing timing;
        timing.restartDelaysMs = { ms, ms, ms, ms };
        engine->setTiming(timing);
    }

    // One spoken command: speech, then the quiet that ends it.
    void speak()
    {
        const QString path = folder.filePath(QStringLiteral("command.wav"));
        QFile file(path);
        const QByteArray wav = toneWav({ { 900, 0.3f }, { 1500, 0.0f } });
        // If the file cannot be written nothing is played, and the test fails later when its wait
        // for the audio runs out.
        if (file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size()) {
            // Closing flushes the buffered bytes before the player opens the same path.
            file.close();
            pulse.startPlaying(path);
        }
    }

    // With this setting the tests expect a command to come back as an audio event instead of a
    // transcript.
    static VoiceWorkerSettings cloudSettings()
    {
        VoiceWorkerSettings settings;
        settings.commandRecognition = QStringLiteral("cloud");
        return settings;
    }

    // Members are destroyed in reverse order: the engine goes first, while the daemon, the library
    // folder and the environment still exist, and the environment goes last.
    ScopedEnvironment environment;
    QTemporaryDir folder;
    SherpaTestRoot root { QStringLiteral(FAKE_SHERPA_LIBRARY) };
    PrivatePulseAudio pulse;
    QStringList events; // outlives the engine, whose signals fill it
    // Optional, so that construction can wait until make(), after the microphone has changed the
    // environment.
    std::optional<SherpaOnnxVoiceEngine> engine;
};

// Compares only the end of each event, so the words in front of it may vary.
bool hasLostWorkerText(const QStringList& events)
{
    return std::any_of(events.begin(), events.end(),
        [](const QString& event) { return event.endsWith(QStringLiteral("正在准备恢复")); });
}

} // namespace

// The engine with the real worker program: a manual command pauses continuous listening and
// resumes it, and nothing is left behind.
class tst_SherpaOnnxVoiceEngineWorker : public QObject {
    Q_OBJECT

private slots:
    void listenOnceDuringContinuousListening()
    {
        // Lives on the stack, so a failed check, which returns from the test at once, still tears
        // down the engine and the daemon.
        RealWorkerStation station;
        QString error;
        QVERIFY2(station.startMicrophone(&error), qPrintable(error));
        SherpaOnnxVoiceEngine& engine = station.make();
        QVERIFY(engine.start(RealWorkerStation::cloudSettings()));
        QTRY_VERIFY_WITH_TIMEOUT(station.events.contains(workerReadyText), 15000);
        const qint64 continuousPid = engine.workerProcessId();
        // Without this the ready text of the continuous worker would satisfy the next wait before
        // the manual worker is up.
        station.events.clear();

        QVERIFY(engine.listenOnce(RealWorkerStation::cloudSettings()));
        QCOMPARE(engine.mode(), SherpaOnnxVoiceEngine::WorkerMode::Manual);
        // The switch is complete when listenOnce() returns: a different process is already running
        // in manual mode.
        QVERIFY(engine.workerProcessId() != continuousPid);
        // Exactly one event, so stopping the continuous worker announces nothing of its own.
        QCOMPARE(station.events, QStringList { QStringLiteral("status:请说收款指令") });
        // The tone is played only once the worker reports ready; earlier sound could pass before
        // anything listens.
        QTRY_VERIFY_WITH_TIMEOUT(station.events.contains(workerReadyText), 15000);
        station.speak();
        QTRY_VERIFY_WITH_TIMEOUT(engine.mode() == SherpaOnnxVoiceEngine::WorkerMode::Continuous, 20000);

        const qsizetype audio = station.events.indexOf(QStringLiteral("audio:|RIFF|1"));
        // Index 0 is refused along with -1, because the prompt and the ready text have to come
        // before the audio.
        QVERIFY2(audio > 0, qPrintable(station.events.join(QLatin1Char('\n'))));
        QCOMPARE(station.events.mid(audio, 3),
            (QStringList { QStringLiteral("audio:|RIFF|1"), workerCountdownText,
                QStringLiteral("status:AI语音收款正在等待唤醒") }));
        // The continuous worker was stopped, not lost: no recovery and no change of the running state.
        QVERIFY(!hasLostWorkerText(station.events));
        QVERIFY(!station.events.contains(QStringLiteral("running")));
        QVERIFY(!station.events.contains(QStringLiteral("stopped")));
        // Two since the list was cleared: one from the manual worker, one from the resumed
        // continuous worker.
        QTRY_VERIFY_WITH_TIMEOUT(station.events.count(workerReadyText) == 2, 15000);
    }

    void listenOnceWhileIdleLeavesNothing()
    {
        RealWorkerStation station;
        QString error;
        QVERIFY2(station.startMicrophone(&error), qPrintable(error));
        SherpaOnnxVoiceEngine& engine = station.make();
        QVERIFY(engine.listenOnce(RealWorkerStation::cloudSettings()));
        QTRY_VERIFY_WITH_TIMEOUT(station.events.contains(workerReadyText), 15000);
        station.speak();
        QTRY_VERIFY_WITH_TIMEOUT(station.events.contains(QStringLiteral("audio:|RIFF|1")), 20000);
        // The process id falls to 0 once the worker is gone; the checks below then show that its
        // exit added no event after the audio.
        QTRY_COMPARE_WITH_TIMEOUT(engine.workerProcessId(), qint64(0), 5000);
        QCOMPARE(station.events.last(), QStringLiteral("audio:|RIFF|1"));
        QCOMPARE(engine.mode(), SherpaOnnxVoiceEngine::WorkerMode::None);
        QVERIFY(!engine.restartPending());
        QVERIFY(!station.events.contains(QStringLiteral("running")));
        QVERIFY(!station.events.contains(QStringLiteral("stopped")));
    }

    // A manual command asked for while a lost worker waits for its restart still gives continuous
    // listening back afterwards.
    void listenOnceDuringPendingRestartResumes()
    {
        RealWorkerStation station;
        QString error;
        QVERIFY2(station.startMicrophone(&error), qPrintable(error));
        SherpaOnnxVoiceEngine& engine = station.make();
        QVERIFY(engine.start(RealWorkerStation::cloudSettings()));
        QTRY_VERIFY_WITH_TIMEOUT(station.events.contains(workerReadyText), 15000);
        // A minute-long delay keeps the restart pending while the test looks at it. It must be set
        // before the kill that triggers the restart.
        station.setRestartDelay(60000);
        ::kill(pid_t(engine.workerProcessId()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(engine.restartPending(), 5000);
        // Back to the short delay, so that the resume after the command fits into its timeout.
        station.setRestartDelay(50);
        station.events.clear();

        QVERIFY(engine.listenOnce(RealWorkerStation::cloudSettings()));
        // The manual command takes over from the pending restart, which must not fire in the
        // middle of it.
        QVERIFY(!engine.restartPending());
        QTRY_VERIFY_WITH_TIMEOUT(station.events.contains(workerReadyText), 15000);
        station.speak();
        QTRY_VERIFY_WITH_TIMEOUT(engine.mode() == SherpaOnnxVoiceEngine::WorkerMode::Continuous, 20000);
        const qsizetype audio = station.events.indexOf(QStringLiteral("audio:|RIFF|1"));
        QVERIFY2(audio > 0, qPrintable(station.events.join(QLatin1Char('\n'))));
        QCOMPARE(station.events.mid(audio, 2), (QStringList { QStringLiteral("audio:|RIFF|1"), workerCountdownText }));
    }

    // Cancelling succeeds only while a manual command runs. When idle or listening continuously it
    // returns false, emits nothing and leaves the worker alone.
    void cancelListenOnce()
    {
        RealWorkerStation station;
        QString error;
        QVERIFY2(station.startMicrophone(&error), qPrintable(error));
        SherpaOnnxVoiceEngine& engine = station.make();
        QVERIFY(!engine.cancelListenOnce()); // idle
        QVERIFY(station.events.isEmpty());

        QVERIFY(engine.start(RealWorkerStation::cloudSettings()));
        QTRY_VERIFY_WITH_TIMEOUT(station.events.contains(workerReadyText), 15000);
        const qint64 continuousPid = engine.workerProcessId();
        station.events.clear();
        QVERIFY(!engine.cancelListenOnce()); // continuous listening is no manual command
        QVERIFY(station.events.isEmpty());
        QCOMPARE(engine.workerProcessId(), continuousPid);

        QVERIFY(engine.listenOnce(RealWorkerStation::cloudSettings()));
        QVERIFY(engine.cancelListenOnce());
        // Cancelling does not jump straight back to continuous mode: the engine passes through
        // None, announces the countdown and resumes when the delay is over.
        QCOMPARE(engine.mode(), SherpaOnnxVoiceEngine::WorkerMode::None);
        QCOMPARE(station.events,
            (QStringList {
                QStringLiteral("status:请说收款指令"), QStringLiteral("status:语音助手已关闭"), workerCountdownText }));
        QTRY_VERIFY_WITH_TIMEOUT(engine.mode() == SherpaOnnxVoiceEngine::WorkerMode::Continuous, 5000);
        QVERIFY(!engine.cancelListenOnce());
    }
};

// No GUI is needed, but the core application's event loop is: the polling macros run it so that
// process output, timers and signals get delivered.
QTEST_GUILESS_MAIN(tst_SherpaOnnxVoiceEngineWorker)
#include "tst_SherpaOnnxVoiceEngineWorker.moc"
