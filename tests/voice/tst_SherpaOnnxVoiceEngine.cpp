/*
 * Runs the voice engine against worker processes played by shell scripts, and once by feeding it
 * bytes directly. A station holds the script's folder and environment, the engine and one list in
 * which the engine's status, transcript, audio and running signals land as prefixed texts, in the
 * order they were emitted. A test prepares script and environment, makes the engine, starts it,
 * and then lets the event loop turn until an awaited state shows. The list is then mostly compared
 * as a whole, so an extra, missing or reordered signal fails the test as well. Events of the start
 * itself are cleared first where only later ones matter.
 */
#include "FakeKillOnCloseJob.h"
#include "MessageCapture.h"
#include "ScriptedVoiceWorker.h"
#include "voice/SherpaOnnxVoiceEngine.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>

namespace {

// JSON written with single quotes, which the worker never prints, for readable rows.
QByteArray engineJson(const char* text)
{
    // Every single quote is turned, so a row's text cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

QByteArray workerJsonLine(const QByteArray& json)
{
    // The line feed completes a line for the engine. Rows that need an unfinished line use
    // engineJson() alone.
    return json + '\n';
}

// Output is read in order, so once this status has arrived, all that the script printed before it
// has been dealt with. That lets a test prove that nothing was emitted without waiting for a fixed
// time.
const QByteArray engineEndMark = workerJsonLine(engineJson("{'type':'status','message':'脚本结束'}"));

// The scripted worker with an engine of the test's own over it.
struct ScriptedWorkerStation : ScriptedVoiceWorker {
    ScriptedWorkerStation()
        : ScriptedVoiceWorker(QStringLiteral(FAKE_SHERPA_LIBRARY))
    {
    }

    // Builds the engine and connects the recorders before returning, so nothing that start() emits
    // is missed. The reference is good until the engine is reset or made again.
    SherpaOnnxVoiceEngine& make(const SherpaOnnxVoiceEngine::Timing& timing = shortTiming())
    {
        auto job = std::make_unique<FakeKillOnCloseJob>();
        // Taken before the move, which leaves job empty. The engine owns the object from then on,
        // so this pointer must not be used after the engine is gone.
        fakeJob = job.get();
        engine.emplace(std::move(job));
        engine->setTiming(timing);
        engine->setApplicationDir(folder.path());
        // The recorders capture this, so the station must stay where it is while the engine lives.
        // They run inside the emit, which is why the list keeps the order of emission.
        QObject::connect(&*engine, &SherpaOnnxVoiceEngine::statusMessageChanged,
            [this](const QString& text) { events.append(QStringLiteral("status:") + text); });
        QObject::connect(&*engine, &SherpaOnnxVoiceEngine::transcriptReady,
            [this](const QString& text) { events.append(QStringLiteral("transcript:") + text); });
        QObject::connect(&*engine, &SherpaOnnxVoiceEngine::commandAudioReady,
            [this](const QString& wakeWord, const QByteArray& wav, int rate, int durationMs) {
                // Latin-1 gives each byte one character of the same value, so binary audio can be
                // compared as text. An absent wake word leaves an empty field, as in
                // "audio:|RIFF|8000|0".
                events.append(QStringLiteral("audio:%1|%2|%3|%4")
                                  .arg(wakeWord, QString::fromLatin1(wav))
                                  .arg(rate)
                                  .arg(durationMs));
            });
        QObject::connect(&*engine, &SherpaOnnxVoiceEngine::runningChanged,
            [this](bool running) { events.append(running ? QStringLiteral("running") : QStringLiteral("stopped")); });
        return *engine;
    }

    static SherpaOnnxVoiceEngine::Timing shortTiming()
    {
        SherpaOnnxVoiceEngine::Timing timing;
        // Only the waiting is shortened: the countdown texts still speak of 1, 3, 8 and 30
        // seconds, since they do not come from these values.
        timing.restartDelaysMs = { 20, 40, 60, 80 };
        // How long a worker must stay up after "ready" before the count of restart attempts goes
        // back to 0.
        timing.settledAfterReadyMs = 200;
        return timing;
    }

    static VoiceWorkerSettings cloudSettings()
    {
        VoiceWorkerSettings settings;
        settings.commandRecognition = QStringLiteral("cloud");
        return settings;
    }

    FakeKillOnCloseJob* fakeJob = nullptr;
    QStringList events; // outlives the engine, whose signals fill it
    // Declared last and so destroyed first, while the list and the worker's folder still exist.
    // Being optional, it can also be destroyed early by a test that wants to watch just that.
    std::optional<SherpaOnnxVoiceEngine> engine;
};

} // namespace

// The engine against a scripted worker: how its output is cut into lines and read, and how a lost
// worker is brought back.
class tst_SherpaOnnxVoiceEngine : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the pieces the worker prints and the events they must cause, without the end
    // mark, which outputLines() adds to both.
    void outputLines_data()
    {
        QTest::addColumn<ScriptChunks>("chunks");
        QTest::addColumn<QStringList>("expected");

        const QByteArray woken = workerJsonLine(engineJson("{'type':'status','message':'已唤醒，请说收款金额'}"));
        // Inside the second character's three bytes.
        const qsizetype middle = woken.indexOf("唤") + 1;
        // Here 唤 starts at byte 31 and the cut is at 32, so the first piece ends with one of its
        // bytes and the second begins with the other two. Decoding each read by itself would spoil
        // the character; bytes have to be held until the line is complete.
        QTest::newRow("a line split inside a character") << ScriptChunks { { woken.left(middle) },
            { woken.mid(middle) } } << QStringList { QStringLiteral("status:已唤醒，请说收款金额") };

        // The third status is cut inside its type and ends in "\r\n", so the held part must be
        // joined to the next read and the carriage return must do no harm.
        QTest::newRow("two lines in one read, then a partial line that waits")
            << ScriptChunks { { workerJsonLine(engineJson("{'type':'status','message':'一'}"))
                                  + workerJsonLine(engineJson("{'type':'transcript','text':'收款十元'}"))
                                  + engineJson("{'type':'stat") },
                   { engineJson("us','message':'二'}") + "\r\n" } }
            << QStringList { QStringLiteral("status:一"), QStringLiteral("transcript:收款十元"),
                   QStringLiteral("status:二") };

        // Only the first 甲 comes through. The blank texts, the array and the type "Status" with a
        // capital give nothing, and "ready" with 甲 and the padded 甲 both come to the text already
        // shown, which is not signalled again.
        QTest::newRow("blank status, repeated text, blank lines and lines that are no object")
            << ScriptChunks { { workerJsonLine(engineJson("{'type':'status','message':'甲'}"))
                   + workerJsonLine(engineJson("{'type':'status','message':'   '}")) + "\n  \n"
                   + workerJsonLine("not json") + workerJsonLine(engineJson("['status','乙']"))
                   + workerJsonLine(engineJson("{'type':'Status','message':'乙'}"))
                   + workerJsonLine(engineJson("{'type':'ready','message':'甲'}"))
                   + workerJsonLine(engineJson("{'type':'transcript','text':' '}"))
                   + workerJsonLine(engineJson("{'type':'status','message':' 甲 '}")) } }
            << QStringList { QStringLiteral("status:甲") };

        // Command audio that decodes to no bytes is answered with this status in place of an audio
        // signal, whether the member is empty, missing or without a single usable character.
        const QString noCommand = QStringLiteral("status:没有识别到语音指令");
        QTest::newRow("command audio, empty") << ScriptChunks {
            { workerJsonLine(engineJson("{'type':'commandAudio','audioBase64':'','sampleRate':16000}")) }
        } << QStringList { noCommand };
        QTest::newRow("command audio, missing") << ScriptChunks {
            { workerJsonLine(engineJson("{'type':'commandAudio','wakeWord':'你好小铃','sampleRate':16000}")) }
        } << QStringList { noCommand };
        QTest::newRow("command audio, nothing of the alphabet") << ScriptChunks {
            { workerJsonLine(engineJson("{'type':'commandAudio','audioBase64':'@@ !!','sampleRate':16000}")) }
        } << QStringList { noCommand };
        // The \\n reaches the worker's line as a JSON escape and becomes a line feed inside the
        // audio text. It is skipped, and UklGRg== decodes to RIFF. The wake word is trimmed and
        // the missing rate is passed on as 0.
        QTest::newRow("command audio without a sample rate") << ScriptChunks { { workerJsonLine(engineJson(
            "{'type':'commandAudio','wakeWord':' 你好小铃 ','audioBase64':'UklG\\nRg==','audioDurationMs':1200}")) } }
                                                             << QStringList { QStringLiteral(
                                                                    "audio:你好小铃|RIFF|0|1200") };
        // A fraction is not rounded and a number in quotes is not converted: 16000.5 and '900'
        // both become 0, and the audio is still delivered.
        QTest::newRow("command audio with a rate that is no whole number")
            << ScriptChunks { { workerJsonLine(engineJson(
                   "{'type':'commandAudio','audioBase64':'UklGRg==','sampleRate':16000.5,'audioDurationMs':'900'}")) } }
            << QStringList { QStringLiteral("audio:|RIFF|0|0") };
        // 256 bytes make 344 Base64 characters, the last two of them padding.
        QByteArray everyByte;
        for (int i = 0; i < 256; ++i)
            everyByte.append(char(i));
        QByteArray broken = everyByte.toBase64();
        // The later position is filled first, so that 40 and 200 both count in the untouched text.
        // Padding in the middle must not end the decoding. The escapes must be resolved before
        // foreign characters are dropped, because n, u, 0, e and 9 belong to the alphabet
        // themselves and would otherwise slip in as data.
        broken.insert(200, "\\n=é\\u00e9 ").insert(40, "==");
        QTest::newRow("command audio of every byte value, broken up by characters outside the alphabet")
            << ScriptChunks { { workerJsonLine(engineJson("{'type':'commandAudio','audioBase64':'") + broken
                   + engineJson("','sampleRate':8000}")) } }
            << QStringList { QStringLiteral("audio:|%1|8000|0").arg(QString::fromLatin1(everyByte)) };
        // The nested QUJD stands first and would decode to ABC, so a plain search for the member's
        // name would pick the wrong text. The space before the colon must not hide the right one.
        QTest::newRow("command audio named twice: the top-level member counts")
            << ScriptChunks { { workerJsonLine(engineJson("{'type':'commandAudio','detail':{'audioBase64':'QUJD'},"
                                                          "'audioBase64' : 'UklGRg==','sampleRate':8000}")) } }
            << QStringList { QStringLiteral("audio:|RIFF|8000|0") };
        // A nested member does not stand in for the top-level one; the audio counts as missing.
        QTest::newRow("command audio only in a nested object") << ScriptChunks {
            { workerJsonLine(engineJson("{'type':'commandAudio','detail':{'audioBase64':'QUJD'}}")) }
        } << QStringList { QStringLiteral("status:没有识别到语音指令") };
        QTest::newRow("command audio with an escaped character")
            << ScriptChunks { { workerJsonLine(engineJson("{'type':'commandAudio','audioBase64':'UklG\\u0052g=='}")) } }
            << QStringList { QStringLiteral("audio:|RIFF|0|0") };
        // The audio text is whole, but the trailing comma makes the line invalid JSON. Neither an
        // audio signal nor the status for an empty command may follow.
        QTest::newRow("a line broken outside the audio text: nothing")
            << ScriptChunks { { workerJsonLine(engineJson("{'type':'commandAudio','audioBase64':'UklGRg==',}")) } }
            << QStringList {};
        // The worker's own text is shown if there is one; without it the engine falls back to the
        // status for an empty command.
        QTest::newRow("ignored, with and without a text")
            << ScriptChunks { { workerJsonLine(engineJson("{'type':'ignored','message':'ASR识别器未初始化'}"))
                   + workerJsonLine(engineJson("{'type':'ignored'}")) } }
            << QStringList { QStringLiteral("status:ASR识别器未初始化"), noCommand };
    }
    void outputLines()
    {
        QFETCH(ScriptChunks, chunks);
        QFETCH(QStringList, expected);
        ScriptedWorkerStation station;
        QVERIFY(station.root.isValid());
        QVERIFY(station.writeScript(chunks + ScriptChunks { { engineEndMark, 0 } }));
        SherpaOnnxVoiceEngine& engine = station.make();
        QVERIFY(engine.start(ScriptedWorkerStation::cloudSettings()));
        // Both events are there as soon as start() returns, before the test has let the event loop
        // deliver any worker output.
        QCOMPARE(station.events,
            (QStringList { QStringLiteral("status:AI语音收款正在等待唤醒"), QStringLiteral("running") }));
        station.events.clear();
        QTRY_VERIFY_WITH_TIMEOUT(station.events.contains(QStringLiteral("status:脚本结束")), 10000);
        QCOMPARE(station.events, expected + QStringList { QStringLiteral("status:脚本结束") });
        // The job must have been given this one worker, exactly once.
        QCOMPARE(station.fakeJob->assigned, QList<qint64> { engine.workerProcessId() });
    }

    // A fatal report ends the worker at once, even one that would go on; continuous listening
    // then counts it as lost.
    void fatalKillsTheWorker()
    {
        ScriptedWorkerStation station;
        QVERIFY(station.writeScript(
            { { workerJsonLine(engineJson("{'type':'fatal','message':'麦克风录音异常，等待主程序恢复'}")), 0 } }));
        SherpaOnnxVoiceEngine::Timing timing;
        // A minute's delay keeps the restart pending, so no second worker can add events before
        // the comparison.
        timing.restartDelaysMs = { 60000, 60000, 60000, 60000 };
        SherpaOnnxVoiceEngine& engine = station.make(timing);
        QVERIFY(engine.start(ScriptedWorkerStation::cloudSettings()));
        station.events.clear();
        QTRY_VERIFY_WITH_TIMEOUT(engine.restartPending(), 10000);
        // The order is fixed: the worker's text, the process error from the kill, then the lost
        // worker and its countdown. The running signal carries true, since the engine stays
        // switched on while it waits. The countdown says 1 second despite the 60000 ms set above.
        QCOMPARE(station.events,
            (QStringList { QStringLiteral("status:麦克风录音异常，等待主程序恢复"),
                QStringLiteral("status:本地离线语音识别进程启动失败：Process crashed"), QStringLiteral("running"),
                QStringLiteral("status:语音识别进程异常退出，正在准备恢复"),
                QStringLiteral("status:语音识别将在1秒后自动恢复") }));
        // No worker exists while the restart is pending, even though the engine still reports
        // itself as running.
        QCOMPARE(engine.mode(), SherpaOnnxVoiceEngine::WorkerMode::None);
    }

    // Kills without a "ready" are answered after 1, 3, 8 and then 30 seconds (waited shorter here);
    // a worker that stays up a while after "ready" brings the next delay back to 1.
    void restartBackOff()
    {
        ScriptedWorkerStation station;
        SherpaOnnxVoiceEngine& engine = station.make();
        QVERIFY(engine.start(ScriptedWorkerStation::cloudSettings()));
        QStringList countdowns;
        // A crash is first reported as a process error, then as the lost worker.
        const QString crashReport = QStringLiteral("status:本地离线语音识别进程启动失败：Process crashed");
        // A failed check inside this lambda leaves only the lambda, so the callers have to ask
        // currentTestFailed() themselves.
        const auto killAndWaitForRelaunch = [&] {
            // Process id and launch count are read before the kill, because the relaunch changes
            // both.
            const qint64 pid = engine.workerProcessId();
            const int launches = station.launches();
            station.events.clear();
            ::kill(pid_t(pid), SIGKILL);
            // A new process id shows that the engine has started a process; the launch count shows
            // that the script in it has really begun to run.
            QTRY_VERIFY_WITH_TIMEOUT(engine.mode() == SherpaOnnxVoiceEngine::WorkerMode::Continuous
                    && engine.workerProcessId() != pid && station.launches() == launches + 1,
                10000);
            QCOMPARE(station.events.mid(0, 3),
                (QStringList { crashReport, QStringLiteral("running"),
                    QStringLiteral("status:语音识别进程异常退出，正在准备恢复") }));
            // value() yields an empty text if the fourth event is absent, so the later comparison
            // fails where an index would abort.
            countdowns.append(station.events.value(3));
        };
        // The first launch must be counted before the first kill, or the expected launches + 1
        // would be wrong.
        QTRY_COMPARE_WITH_TIMEOUT(station.launches(), 1, 5000);
        // Five kills against four delays: the fifth shows that the last delay is kept.
        for (int i = 0; i < 5 && !QTest::currentTestFailed(); ++i)
            killAndWaitForRelaunch();
        QCOMPARE(countdowns,
            (QStringList { QStringLiteral("status:语音识别将在1秒后自动恢复"),
                QStringLiteral("status:语音识别将在3秒后自动恢复"), QStringLiteral("status:语音识别将在8秒后自动恢复"),
                QStringLiteral("status:语音识别将在30秒后自动恢复"),
                QStringLiteral("status:语音识别将在30秒后自动恢复") }));

        // The next worker reports ready and keeps running past the settling time: the count starts again.
        QVERIFY(station.writeScript(
            { { workerJsonLine(engineJson("{'type':'ready','message':'sherpa-onnx 0.0.0-fake 已就绪'}")), 0 } }));
        // This kill only brings in the new script. Its countdown still belongs to the long series
        // and is cleared below.
        killAndWaitForRelaunch();
        QTRY_COMPARE_WITH_TIMEOUT(engine.statusMessage(), QStringLiteral("sherpa-onnx 0.0.0-fake 已就绪"), 5000);
        // Reached only after the worker has stayed up for the settling time, 200 ms here. Killing
        // it sooner would continue the old series.
        QTRY_COMPARE_WITH_TIMEOUT(engine.restartAttempts(), 0, 5000);
        countdowns.clear();
        killAndWaitForRelaunch();
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(countdowns, QStringList { QStringLiteral("status:语音识别将在1秒后自动恢复") });
    }

    // Ready and then lost at once, again and again: the worker has not recovered, so the delays
    // grow as they do for workers that never get ready.
    void aWorkerLostSoonAfterReadyKeepsBackingOff()
    {
        ScriptedWorkerStation station;
        // The shell prints "ready" and then kills itself with SIGKILL, so the engine sees a crash,
        // not an exit.
        QVERIFY(
            station.writeScriptRaw("printf '%s\\n' '{\"type\":\"ready\",\"message\":\"已就绪\"}'\nkill -KILL $$\n"));
        SherpaOnnxVoiceEngine::Timing timing = ScriptedWorkerStation::shortTiming();
        // Puts the engine's default settling time back in place of the short one; the restart
        // delays stay short.
        timing.settledAfterReadyMs = SherpaOnnxVoiceEngine::Timing().settledAfterReadyMs;
        SherpaOnnxVoiceEngine& engine = station.make(timing);
        QVERIFY(engine.start(ScriptedWorkerStation::cloudSettings()));
        // Six launches are the first one and five restarts, so at least five countdowns are in the
        // list by then.
        QTRY_VERIFY_WITH_TIMEOUT(station.launches() >= 6, 15000);
        engine.stop();
        QStringList countdowns;
        for (const QString& event : std::as_const(station.events)) {
            if (event.startsWith(QStringLiteral("status:语音识别将在")))
                countdowns.append(event);
        }
        // Proves that the workers did get as far as "ready"; without it the test would only repeat
        // the case of workers that never do.
        QVERIFY(station.events.contains(QStringLiteral("status:已就绪")));
        QCOMPARE(countdowns.mid(0, 5),
            (QStringList { QStringLiteral("status:语音识别将在1秒后自动恢复"),
                QStringLiteral("status:语音识别将在3秒后自动恢复"), QStringLiteral("status:语音识别将在8秒后自动恢复"),
                QStringLiteral("status:语音识别将在30秒后自动恢复"),
                QStringLiteral("status:语音识别将在30秒后自动恢复") }));
    }

    // No line of the worker comes near the limit: a longer one is dropped, with one log line, and
    // the line after it is read as usual.
    void anOverlongLineIsDropped_data()
    {
        QTest::addColumn<QByteArray>("script");
        // Derived from the engine's limit, so the rows stay too long if that limit changes.
        const QByteArray past = QByteArray::number(SherpaOnnxVoiceEngine::maxWorkerLineBytes + 1024 * 1024);
        // Prints that many x characters with no line feed among them.
        const QByteArray filler = "head -c " + past + " /dev/zero | tr '\\0' x\n";
        QTest::newRow("no line feed for longer than a line may be") << filler;
        // Complete, valid JSON apart from its length, so only the limit can keep it from becoming
        // a status.
        QTest::newRow("a status line longer than a line may be")
            << "printf '%s' '{\"type\":\"status\",\"message\":\"'\n" + filler + "printf '\"}'\n";
    }
    void anOverlongLineIsDropped()
    {
        QFETCH(QByteArray, script);
        ScriptedWorkerStation station;
        // The leading \\n ends the overlong line; the status after it must be read from a clean
        // start.
        QVERIFY(station.writeScriptRaw(script + "printf '\\n%s\\n' '{\"type\":\"status\",\"message\":\"之后\"}'\n"));
        MessageCapture log("cashier.voice");
        SherpaOnnxVoiceEngine& engine = station.make();
        QVERIFY(engine.start(ScriptedWorkerStation::cloudSettings()));
        station.events.clear();
        QTRY_COMPARE_WITH_TIMEOUT(engine.statusMessage(), QStringLiteral("之后"), 15000);
        QCOMPARE(station.events, QStringList { QStringLiteral("status:之后") });
        // The long line arrives in many reads but may be logged just once.
        QCOMPARE(log.starting(QStringLiteral("voice worker output line over")).size(), 1);
    }

    // While no line feed comes, what is held stays within one line's limit.
    void heldOutputStaysWithinALine()
    {
        MessageCapture log("cashier.voice");
        SherpaOnnxVoiceEngine engine(std::make_unique<FakeKillOnCloseJob>());
        const QByteArray mebibyte(1024 * 1024, 'x');
        // Feeds 40 MiB with no line feed and checks the bound after each piece. The single log
        // line expected below needs this total to exceed maxWorkerLineBytes, so a raised limit may
        // call for more rounds.
        for (int i = 0; i < 40; ++i) {
            engine.consumeWorkerOutput(mebibyte);
            QVERIFY2(engine.bufferedOutputBytes() <= SherpaOnnxVoiceEngine::maxWorkerLineBytes,
                qPrintable(QString::number(engine.bufferedOutputBytes())));
        }
        // "xx" still belongs to the dropped line and its line feed ends the dropping. The status
        // is then read, and the unfinished {"type" is held, which is 7 bytes.
        engine.consumeWorkerOutput(
            "xx\n" + workerJsonLine(engineJson("{'type':'status','message':'之后'}")) + engineJson("{'type'"));
        QCOMPARE(engine.statusMessage(), QStringLiteral("之后"));
        QCOMPARE(engine.bufferedOutputBytes(), qsizetype(7));
        QCOMPARE(log.starting(QStringLiteral("voice worker output line over")).size(), 1);
    }

    // A worker that ends by itself with any code is lost as well, with the other text.
    void normalExitIsLostToo()
    {
        ScriptedWorkerStation station;
        QVERIFY(station.writeScript({}, 3));
        SherpaOnnxVoiceEngine::Timing timing;
        timing.restartDelaysMs = { 60000, 60000, 60000, 60000 };
        SherpaOnnxVoiceEngine& engine = station.make(timing);
        QVERIFY(engine.start(ScriptedWorkerStation::cloudSettings()));
        station.events.clear();
        QTRY_VERIFY_WITH_TIMEOUT(engine.restartPending(), 10000);
        // There is no "Process crashed" status here, because an ordinary exit is no process error;
        // only the lost worker is reported.
        QCOMPARE(station.events,
            (QStringList { QStringLiteral("running"), QStringLiteral("status:语音识别进程已退出，正在准备恢复"),
                QStringLiteral("status:语音识别将在1秒后自动恢复") }));
    }

    // Stopping while a restart is pending must cancel its timer: the launch count may not grow
    // even after the delay has passed.
    void stopDuringPendingRestartLaunchesNothing()
    {
        ScriptedWorkerStation station;
        SherpaOnnxVoiceEngine::Timing timing;
        timing.restartDelaysMs = { 300, 300, 300, 300 };
        SherpaOnnxVoiceEngine& engine = station.make(timing);
        QVERIFY(engine.start(ScriptedWorkerStation::cloudSettings()));
        QTRY_COMPARE_WITH_TIMEOUT(station.launches(), 1, 5000);
        ::kill(pid_t(engine.workerProcessId()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(engine.restartPending(), 5000);
        station.events.clear();
        engine.stop();
        // Both events come from within stop(), with no event loop in between.
        QCOMPARE(
            station.events, (QStringList { QStringLiteral("stopped"), QStringLiteral("status:AI语音收款已停止") }));
        QVERIFY(!engine.restartPending());
        // Twice the delay: a timer left behind would have launched by now.
        QTest::qWait(600);
        QCOMPARE(station.launches(), 1);
        QCOMPARE(engine.mode(), SherpaOnnxVoiceEngine::WorkerMode::None);
    }

    // A worker that still speaks while the engine is being destroyed reaches nobody.
    void destructionEmitsNothing()
    {
        ScriptedWorkerStation station;
        // On SIGTERM the script prints one more status, ends its sleep and exits. The sleep runs
        // in the background because a shell puts off a trap until a foreground command has ended,
        // while wait is interrupted at once.
        QVERIFY(station.writeScriptRaw(
            "trap 'printf \"%s\\n\" \"{\\\"type\\\":\\\"status\\\",\\\"message\\\":\\\"再见\\\"}\"; "
            "kill $!; exit 0' TERM\nsleep 30 &\nwait\n"));
        SherpaOnnxVoiceEngine& engine = station.make();
        QVERIFY(engine.start(ScriptedWorkerStation::cloudSettings()));
        QTRY_COMPARE_WITH_TIMEOUT(station.launches(), 1, 5000);
        station.events.clear();
        // From here on the engine reference and fakeJob dangle; only the list may be looked at.
        station.engine.reset();
        QCOMPARE(station.events, QStringList {});
    }

    // A worker that cannot be found is no lost worker: start() returns false, names the path, and
    // neither plans a restart nor hands a process to the job.
    void startWithoutTheWorker()
    {
        ScriptedWorkerStation station;
        const QString missing = station.folder.filePath(QStringLiteral("no-such-worker"));
        station.environment.set("NORVALY_SHERPA_ONNX_WORKER", missing.toLocal8Bit());
        SherpaOnnxVoiceEngine& engine = station.make();
        QVERIFY(!engine.start(ScriptedWorkerStation::cloudSettings()));
        QCOMPARE(station.events,
            (QStringList { QStringLiteral("stopped"), QStringLiteral("status:缺少语音识别进程：") + missing }));
        QVERIFY(!engine.restartPending());
        QCOMPARE(engine.mode(), SherpaOnnxVoiceEngine::WorkerMode::None);
        QCOMPARE(station.fakeJob->assigned, QList<qint64> {});
    }

    // The worker finds the speech runtime's libraries through its search path: the library's folder
    // goes in front once, and only when the library and its folder are out of other users' reach.
    void librarySearchPath_data()
    {
        QTest::addColumn<QString>("before"); // "<bin>" stands for the library's folder
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<QString>("expected");
        // The null text stands for a variable that is not set, as opposed to an empty one.
        QTest::newRow("unset") << QString() << 0755 << QStringLiteral("<bin>");
        QTest::newRow("in front of what is there")
            << QStringLiteral("/usr/lib") << 0755 << QStringLiteral("<bin>:/usr/lib");
        QTest::newRow("already there") << QStringLiteral("/usr/lib:<bin>") << 0755 << QStringLiteral("/usr/lib:<bin>");
        QTest::newRow("already there with a trailing slash")
            << QStringLiteral("<bin>/:/usr/lib") << 0755 << QStringLiteral("<bin>/:/usr/lib");
        // The upper-case path is another folder, so it does not count as the library's own and
        // stays behind it.
        QTest::newRow("letter case counts") << QStringLiteral("<BIN>") << 0755 << QStringLiteral("<bin>:<BIN>");
        QTest::newRow("folder writable by others") << QStringLiteral("/usr/lib") << 0777 << QStringLiteral("/usr/lib");
    }
    void librarySearchPath()
    {
        QFETCH(QString, before);
        QFETCH(int, folderMode);
        QFETCH(QString, expected);
        ScriptedWorkerStation station;
        const QString bin = station.root.binDir();
        // Takes the text by value because replace() changes it in place. The replacement minds
        // letter case, which keeps the two placeholders apart.
        const auto expand = [&bin](QString text) {
            return text.replace(QStringLiteral("<bin>"), bin).replace(QStringLiteral("<BIN>"), bin.toUpper());
        };
        QVERIFY(station.root.setMode(QStringLiteral("bin"), folderMode));
        station.environment.set("LD_LIBRARY_PATH", before.isNull() ? QByteArray() : expand(before).toLocal8Bit());
        // The shell expands the variable into the line it prints.
        QVERIFY(
            station.writeScriptRaw("printf '{\"type\":\"status\",\"message\":\"path=%s\"}\\n' \"$LD_LIBRARY_PATH\"\n"));
        SherpaOnnxVoiceEngine& engine = station.make();
        // The mask covers the write bits of group and others: 0777 leaves 0022, 0755 leaves 0. The
        // warning must be announced before start(), and the test fails if it does not come.
        if (folderMode & 0022)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("search path.*writable by others")));
        QVERIFY(engine.start(ScriptedWorkerStation::cloudSettings()));
        QTRY_VERIFY_WITH_TIMEOUT(engine.statusMessage().startsWith(QStringLiteral("path=")), 5000);
        QCOMPARE(engine.statusMessage(), QStringLiteral("path=") + expand(expected));
        // The engine may change the path only for the worker; this process must keep its own
        // value.
        QCOMPARE(qEnvironmentVariable("LD_LIBRARY_PATH"), before.isNull() ? QString() : expand(before));
    }
};

QTEST_GUILESS_MAIN(tst_SherpaOnnxVoiceEngine)
#include "tst_SherpaOnnxVoiceEngine.moc"
