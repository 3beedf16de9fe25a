/*
 * Drives a VoiceWorker from microphone samples to outgoing JSON messages, with the speech library,
 * microphone, tone player and clock all replaced. A Rig wires these together; a test sets
 * environment variables and settings, builds the Rig, calls startWorker() and then pushes audio.
 * What is "heard" comes from the FAKE_SHERPA_ variables, while the pushed levels stand for speech
 * or quiet. In continuous mode a wake word opens the capture and listening resumes afterwards; in
 * manual mode capture starts at once and one command ends the run.
 */
#include "FakeTonePlayer.h"
#include "ScriptedMicrophone.h"
#include "SherpaTestRoot.h"
#include "WorkerStatusLines.h"
#include "voiceworker/VoiceWorker.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QString woken = QStringLiteral("status:已唤醒，请说收款金额");
const QString recognising = QStringLiteral("status:正在识别语音指令");

// At 16 kHz, 30 ms give 480 samples. The product is taken in 64 bits, so long stretches at high
// rates do not overflow an int.
std::vector<float> level(int ms, int rate, float rms)
{
    // Alternating signs: the RMS equals the level.
    std::vector<float> samples(size_t(qint64(ms) * rate / 1000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 2 == 0) ? rms : -rms;
    return samples;
}

// One worker with a scripted microphone, a recording tone player, a hand-set
// tick count and every message kept; the resource root holds the fake library.
struct Rig {
    // The library argument picks which fake build goes into the root, so a test can start the
    // worker with a symbol missing. Starting is left to the test, which may first break the root
    // or the microphone.
    explicit Rig(bool continuous, VoiceWorkerSettings settings,
        QAudioFormat format = ScriptedMicrophone::monoInt16(16000),
        const QString& library = QStringLiteral(FAKE_SHERPA_LIBRARY))
        : root(library)
        , worker(continuous, std::move(settings))
    {
        // The variable belongs to the whole process, so the Rig built last decides which root a
        // worker started afterwards sees.
        qputenv("NORVALY_SHERPA_ONNX_DIR", QFile::encodeName(root.path()));
        auto owned = std::make_unique<ScriptedMicrophone>(format);
        // The worker takes ownership next; this plain pointer stays behind so that tests can feed
        // the microphone and read its counters.
        mic = owned.get();
        worker.setMicrophone(std::move(owned));
        worker.setApplicationDir(appDir.path());
        worker.setTonePlayer(tones);
        // The callbacks capture this, so a Rig has to stay where it was built.
        worker.setTickSource([this] { return now; });
        worker.setMessageSink([this](const QJsonObject& message) { messages.append(message); });
        // A quit is only counted. The worker lives on, and a test can push more audio to see that
        // nothing further happens.
        worker.setQuitRequest([this] { ++quits; });
        // Far from every other rig's ticks: the last beep is kept for the whole process.
        static quint64 base = 0;
        // The first rig starts at 10'000'000 and the second at 20'000'000, so the beep spacing of
        // one test cannot swallow the first beep of the next.
        base += 10'000'000;
        now = base;
    }

    // Feeds the audio in 30 ms ticks, as the timer would.
    void push(int ms, float rms)
    {
        // Pushing audio leaves the tick count alone: durations follow from the samples, and a test
        // that needs time to pass sets now itself. At 16 kHz, 300 ms become ten ticks of 480
        // samples.
        const int rate = mic->format().sampleRate();
        const std::vector<float> samples = level(ms, rate, rms);
        const size_t perTick = size_t(rate) * 30 / 1000;
        for (size_t at = 0; at < samples.size(); at += perTick) {
            // The last slice may be shorter than a full tick.
            const size_t n = std::min(perTick, samples.size() - at);
            mic->feed(std::span<const float>(samples.data() + at, n));
            worker.processAudioTick();
        }
    }
    // Quiet warm-up, speech, then enough quiet to end it.
    void speakCommand()
    {
        // The worker ends the command after 600 ms of the closing quiet, so the command lasts 300
        // + 600 + 600 = 1500 ms. The remaining 300 ms arrive after it is out.
        push(300, 0.001f);
        push(600, 0.3f);
        push(900, 0.001f);
    }

    QStringList lines() const { return workerMessageLines(messages); }
    QList<QJsonObject> ofType(const QString& type) const
    {
        // Keeps the order in which the messages were sent.
        QList<QJsonObject> out;
        for (const QJsonObject& m : messages) {
            if (m.value(QStringLiteral("type")).toString() == type)
                out.append(m);
        }
        return out;
    }

    SherpaTestRoot root;
    QTemporaryDir appDir;
    VoiceWorker worker;
    ScriptedMicrophone* mic = nullptr;
    std::shared_ptr<FakeTonePlayer> tones = std::make_shared<FakeTonePlayer>();
    quint64 now = 0;
    QList<QJsonObject> messages;
    int quits = 0;
};

// The second payment wake word differs from the main one, so tests can tell whether the whole list
// is consulted. The list of coupon wake words is left at its default.
VoiceWorkerSettings localSettings()
{
    VoiceWorkerSettings settings;
    settings.commandRecognition = QStringLiteral("local");
    settings.paymentWakeWord = QStringLiteral("你好小铃");
    settings.paymentWakeWords = { QStringLiteral("你好小铃"), QStringLiteral("小铃收款") };
    settings.couponWakeWord = QStringLiteral("小铃验券");
    return settings;
}

VoiceWorkerSettings cloudSettings()
{
    VoiceWorkerSettings settings = localSettings();
    settings.commandRecognition = QStringLiteral("cloud");
    return settings;
}

} // namespace

class tst_VoiceWorker : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. Variables set by one row
    // would otherwise leak into the next, as they belong to the process.
    void init()
    {
        for (const char* name : { "FAKE_SHERPA_TRACE_DIR", "FAKE_SHERPA_NULL", "FAKE_SHERPA_THROW",
                 "FAKE_SHERPA_KEYWORD", "FAKE_SHERPA_KEYWORD_AFTER_MS", "FAKE_SHERPA_ASR_TEXT",
                 "NORVALY_SHERPA_ONNX_MIN_COMMAND_MS", "NORVALY_SHERPA_ONNX_COMMAND_RECOGNITION" })
            qunsetenv(name);
        // Set after the clearing loop, which removes these two names as well. The default keyword
        // is the main payment wake word, so a wake opens a capture unless a test chooses another
        // keyword.
        qputenv("FAKE_SHERPA_KEYWORD", "你好小铃");
        qputenv("FAKE_SHERPA_ASR_TEXT", "十二元");
    }

    void continuousLocalRecognition()
    {
        Rig rig(true, localSettings());
        QVERIFY(rig.root.isValid());
        QVERIFY(rig.worker.startWorker());
        // Loud audio lets the fake library report its keyword; the command proper follows only
        // after the worker has begun capturing.
        rig.push(300, 0.3f);
        QVERIFY(rig.worker.isCapturing());
        rig.speakCommand();
        QCOMPARE(rig.lines(),
            (QStringList { micOpened, QStringLiteral("ready:sherpa-onnx 0.0.0-fake 已就绪"), woken, recognising,
                QStringLiteral("transcript:你好小铃十二元"), micOpened, waiting }));
        QVERIFY(!rig.worker.isCapturing());
        // One opening at the start and one after the command. The single stop in between belongs
        // to the end of the capture.
        QCOMPARE(rig.mic->opens, 2);
        QCOMPARE(rig.mic->stops, 1);
        QVERIFY(rig.mic->running);
        QCOMPARE(rig.quits, 0);
        // The wake is confirmed by one beep of a single tone; neither the end of the command nor
        // the return to listening adds another.
        QCOMPARE(rig.tones->calls.size(), 1);
        QCOMPARE(rig.tones->calls.first().tones.size(), 1);
        QCOMPARE(rig.tones->calls.first().tones.first().frequencyHz, 1046);
        QCOMPARE(rig.tones->calls.first().tones.first().durationMs, 85);
    }

    // A coupon keyword is a complete command by itself: it goes out as a transcript and the worker
    // keeps waiting, with no amount to record.
    void couponKeywordIsReportedWithoutCapture()
    {
        qputenv("FAKE_SHERPA_KEYWORD", "小铃团购核销");
        Rig rig(true, localSettings());
        QVERIFY(rig.worker.startWorker());
        rig.push(300, 0.3f);
        QVERIFY(!rig.worker.isCapturing());
        // The first two lines, microphone opened and ready, are the same as in other starts and
        // are skipped.
        QCOMPARE(rig.lines().mid(2), (QStringList { QStringLiteral("transcript:小铃团购核销"), waiting }));
        // Listening was never interrupted, so the microphone must not have been stopped.
        QCOMPARE(rig.mic->stops, 0);
        QCOMPARE(rig.tones->calls.size(), 1);
    }

    void couponKeywords_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("coupon");
        // This keyword is in none of the configured settings, so it has to match a word built into
        // the worker.
        QTest::newRow("fixed word") << QStringLiteral("任意核销") << true;
        // The configured word is written without the blank, so both must be compared in normalized
        // form.
        QTest::newRow("configured list") << QStringLiteral("小铃 查券") << true;
        QTest::newRow("single coupon word, punctuated") << QStringLiteral("小铃，验券") << true;
        QTest::newRow("payment wake word") << QStringLiteral("你好小铃") << false;
    }
    void couponKeywords()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, coupon);
        VoiceWorkerSettings settings = localSettings();
        // The empty entry must be passed over. Every text contains the empty text, so counting it
        // as a word would turn the payment wake word into a coupon keyword.
        settings.couponWakeWords = { QString(), QStringLiteral("小铃查券") };
        // The check depends on the settings alone, so the worker needs neither a microphone nor a
        // start.
        VoiceWorker worker(true, settings);
        QCOMPARE(worker.isCouponKeyword(keyword), coupon);
    }

    // The wake word goes in front of a locally recognised text unless the text
    // already names a payment, judged without blanks and punctuation.
    void wakeWordPrefix_data()
    {
        QTest::addColumn<QByteArray>("recognised");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain amount") << QByteArray("十二元") << QStringLiteral("你好小铃十二元");
        QTest::newRow("starts with 收款") << QByteArray("收款十二元") << QStringLiteral("收款十二元");
        // Without the comma the text begins with the wake word. The comma is dropped only for the
        // comparison and stays in the text that is sent.
        QTest::newRow("wake word with a comma") << QByteArray("你好，小铃十二元") << QStringLiteral("你好，小铃十二元");
        // Without the blank the text contains 小铃收款, the second entry of the payment list, so a
        // match in the middle is enough for a wake word.
        QTest::newRow("other payment wake word inside")
            << QByteArray("请小铃 收款五元") << QStringLiteral("请小铃 收款五元");
        QTest::newRow("付款 after blanks, trimmed") << QByteArray("  付款5元 ") << QStringLiteral("付款5元");
        // Unlike a wake word, a payment verb counts only at the beginning, so this text still gets
        // the prefix.
        QTest::newRow("收钱 inside is not a start") << QByteArray("帮我收钱") << QStringLiteral("你好小铃帮我收钱");
    }
    void wakeWordPrefix()
    {
        QFETCH(QByteArray, recognised);
        QFETCH(QString, sent);
        qputenv("FAKE_SHERPA_ASR_TEXT", recognised);
        Rig rig(true, localSettings());
        QVERIFY(rig.worker.startWorker());
        rig.push(300, 0.3f);
        rig.speakCommand();
        const QList<QJsonObject> transcripts = rig.ofType(QStringLiteral("transcript"));
        QCOMPARE(transcripts.size(), 1);
        QCOMPARE(transcripts.first().value(QStringLiteral("text")).toString(), sent);
    }

    // Manual mode has no wake word, so nothing is put in front.
    void manualLocalHasNoPrefix()
    {
        // No loud push comes first, because a manual worker captures from the start.
        Rig rig(false, localSettings());
        QVERIFY(rig.worker.startWorker());
        rig.speakCommand();
        QCOMPARE(rig.lines().mid(2), (QStringList { recognising, QStringLiteral("transcript:十二元") }));
        QCOMPARE(rig.quits, 1);
    }

    void beepSpacing_data()
    {
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<int>("beeps");
        QTest::newRow("500 ms apart") << qint64(500) << 1;
        QTest::newRow("699 ms apart") << qint64(699) << 1;
        // The limit itself already allows a new beep: 699 ms is too soon, 700 ms is not.
        QTest::newRow("700 ms apart") << qint64(700) << 2;
        // A clock that jumps back must not silence the beep until it has caught up again.
        QTest::newRow("tick count went back") << qint64(-5000) << 2;
    }
    void beepSpacing()
    {
        QFETCH(qint64, gapMs);
        QFETCH(int, beeps);
        Rig rig(true, cloudSettings());
        QVERIFY(rig.worker.startWorker());
        // The first beep falls on exactly this tick, since pushing audio does not move the clock.
        const quint64 first = rig.now;
        rig.push(300, 0.3f);
        QVERIFY(rig.worker.isCapturing());
        // Finishes the first command, because a second wake is only possible once the worker
        // listens again.
        rig.speakCommand();
        QVERIFY(!rig.worker.isCapturing());
        // The sum is signed so that the gap of -5000 lands before the first beep; the rig's high
        // starting tick keeps the result positive.
        rig.now = quint64(qint64(first) + gapMs);
        rig.push(300, 0.3f);
        QVERIFY(rig.worker.isCapturing());
        // Spacing affects the sound only: both wakes are reported, even when the second one stays
        // silent.
        QCOMPARE(rig.ofType(QStringLiteral("status"))
                     .count(QJsonObject { { "type", "status" }, { "message", "已唤醒，请说收款金额" } }),
            2);
        QCOMPARE(rig.tones->calls.size(), beeps);
    }

    void manualCloudCommandAudio_data()
    {
        QTest::addColumn<QAudioFormat>("format");
        QTest::addColumn<bool>("speech");
        QTest::addColumn<bool>("endpointed");
        QTest::newRow("speech, 16 kHz mono") << ScriptedMicrophone::monoInt16(16000) << true << true;
        // Expects the same durations as the 16 kHz row, so neither the rate nor the second channel
        // may stretch the timing.
        QTest::newRow("speech, 48 kHz stereo float") << ScriptedMicrophone::stereoFloat(48000) << true << true;
        QTest::newRow("steady noise") << ScriptedMicrophone::monoInt16(16000) << false << false;
    }
    void manualCloudCommandAudio()
    {
        QFETCH(QAudioFormat, format);
        QFETCH(bool, speech);
        QFETCH(bool, endpointed);
        Rig rig(false, cloudSettings(), format);
        QVERIFY(rig.worker.startWorker());
        QVERIFY(rig.worker.isCapturing());
        // A steady level of 0.1 offers no quiet that could end the command, so 5000 ms are pushed
        // to run into the length limit.
        if (speech)
            rig.speakCommand();
        else
            rig.push(5000, 0.1f);

        QCOMPARE(rig.lines().mid(0, 3),
            (QStringList { micOpened, QStringLiteral("ready:sherpa-onnx 0.0.0-fake 已就绪"), recognising }));
        QCOMPARE(rig.messages.size(), 4);
        const QJsonObject audio = rig.messages.last();
        QCOMPARE(audio.value("type").toString(), QStringLiteral("commandAudio"));
        // The default "absent" tells a missing field from an empty one: manual mode must send the
        // field, but with no wake word in it.
        QCOMPARE(audio.value("wakeWord").toString(QStringLiteral("absent")), QString());
        QCOMPARE(audio.value("audioFormat").toString(), QStringLiteral("wav"));
        // The default is the opposite of the expected value, so a missing field fails the
        // comparison instead of passing as false.
        QCOMPARE(audio.value("endpointed").toBool(!endpointed), endpointed);
        const int rate = format.sampleRate();
        QCOMPARE(audio.value("sampleRate").toInt(), rate);
        const QByteArray wav = QByteArray::fromBase64(audio.value("audioBase64").toString().toLatin1());
        QVERIFY(wav.size() > 44);
        // A WAV header of 44 bytes keeps the sample rate at offset 24 in little-endian order.
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(rate));
        // Two bytes per sample and a single channel, also for the stereo float microphone. At 48
        // kHz the 1500 ms command therefore holds 72000 samples.
        const qint64 samples = (wav.size() - 44) / 2;
        QCOMPARE(audio.value("audioDurationMs").toInteger(), samples * 1000 / rate);
        if (speech) {
            QCOMPARE(audio.value("speechMs").toInt(), 600);
            QCOMPARE(audio.value("silenceMs").toInt(), 600);
            QCOMPARE(audio.value("audioDurationMs").toInteger(), 1500);
        } else {
            // The limit cuts the noise at 3600 ms, which is 16000 * 3.6 = 57600 samples; the rest
            // of the 5000 ms is not sent.
            QCOMPARE(audio.value("audioDurationMs").toInteger(), 3600);
            QCOMPARE(samples, qint64(57600));
        }
        QCOMPARE(rig.quits, 1);
        QCOMPARE(rig.mic->stops, 1);
        QCOMPARE(rig.mic->opens, 1);
        // Nothing more happens once the command is out.
        rig.push(300, 0.3f);
        QCOMPARE(rig.messages.size(), 4);
    }

    // After a cloud command in continuous mode the microphone is reopened, without the waiting text.
    void continuousCloudReturnsToListening()
    {
        Rig rig(true, cloudSettings());
        QVERIFY(rig.worker.startWorker());
        rig.push(300, 0.3f);
        rig.speakCommand();
        QCOMPARE(rig.lines().mid(2), (QStringList { woken, recognising, QStringLiteral("commandAudio:"), micOpened }));
        // Index 4 is the audio message, after microphone opened, ready, woken and recognising. It
        // names the wake word that was heard, whereas manual mode sends an empty one.
        QCOMPARE(rig.messages.at(4).value("wakeWord").toString(), QStringLiteral("你好小铃"));
    }

    void tooShortCommandIsIgnored()
    {
        // 2000 ms is more than both the 600 ms of speech and the 1500 ms of audio that
        // speakCommand() produces.
        qputenv("NORVALY_SHERPA_ONNX_MIN_COMMAND_MS", "2000");
        Rig rig(false, cloudSettings());
        QVERIFY(rig.worker.startWorker());
        rig.speakCommand();
        // The command is dropped before the recognising status, and a manual worker still asks to
        // quit.
        QCOMPARE(rig.lines().mid(2), QStringList { QStringLiteral("ignored:没有识别到语音指令") });
        QCOMPARE(rig.quits, 1);
    }

    void recognitionErrorsAreIgnoredAndListeningGoesOn_data()
    {
        QTest::addColumn<QByteArray>("asrText");
        QTest::addColumn<QByteArray>("nulls");
        QTest::addColumn<QByteArray>("throws");
        QTest::addColumn<QString>("ignored");
        const QString noStream = QStringLiteral("ignored:ASR识别流创建失败");
        QTest::newRow("no stream") << QByteArray("十二元") << QByteArray("offlineStream") << QByteArray() << noStream;
        // An exception from the library must end in the same message as a null stream, not escape
        // from the tick.
        QTest::newRow("stream creation throws")
            << QByteArray("十二元") << QByteArray() << QByteArray("offlineStream") << noStream;
        QTest::newRow("blank text") << QByteArray("  ") << QByteArray() << QByteArray()
                                    << QStringLiteral("ignored:没有识别到语音指令");
    }
    void recognitionErrorsAreIgnoredAndListeningGoesOn()
    {
        QFETCH(QByteArray, asrText);
        QFETCH(QByteArray, nulls);
        QFETCH(QByteArray, throws);
        QFETCH(QString, ignored);
        qputenv("FAKE_SHERPA_ASR_TEXT", asrText);
        qputenv("FAKE_SHERPA_NULL", nulls);
        qputenv("FAKE_SHERPA_THROW", throws);
        Rig rig(true, localSettings());
        QVERIFY(rig.worker.startWorker());
        rig.push(300, 0.3f);
        rig.speakCommand();
        // A failed recognition costs one command only: the microphone is reopened and the worker
        // waits for the next wake word.
        QCOMPARE(rig.lines().mid(2), (QStringList { woken, recognising, ignored, micOpened, waiting }));
    }

    // Each start failure is one "fatal" and no "ready".
    void startFailures_data()
    {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<QString>("recognition");
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArray>("nulls");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("micError");
        QTest::addColumn<QString>("fatal");
        QTest::addColumn<QString>("before"); // the one message before the fatal one, when there is one
        const QString full = QStringLiteral(FAKE_SHERPA_LIBRARY);
        const QString symbols = QStringLiteral("sherpa-onnx运行库缺少必要C API符号");
        // Cloud recognition in manual mode would not need the offline result, yet the start fails:
        // the symbols are checked before the mode matters.
        QTest::newRow("missing symbol, cloud")
            << false << QStringLiteral("cloud") << QStringLiteral(FAKE_SHERPA_LIBRARY_NO_OFFLINE_RESULT) << QByteArray()
            << QString() << QString() << symbols << QString();
        QTest::newRow("missing symbol, continuous")
            << true << QStringLiteral("local") << QStringLiteral(FAKE_SHERPA_LIBRARY_NO_OFFLINE_RESULT) << QByteArray()
            << QString() << QString() << symbols << QString();
        // The rows pair each broken part with a mode that uses it: continuous for the spotter and
        // its stream, local recognition for the recognizer.
        QTest::newRow("null spotter") << true << QStringLiteral("cloud") << full << QByteArray("spotter") << QString()
                                      << QString() << QStringLiteral("KWS唤醒模型初始化失败") << QString();
        QTest::newRow("null keyword stream")
            << true << QStringLiteral("cloud") << full << QByteArray("keywordStream") << QString() << QString()
            << QStringLiteral("KWS唤醒流创建失败") << QString();
        QTest::newRow("null recognizer") << false << QStringLiteral("local") << full << QByteArray("recognizer")
                                         << QString() << QString() << QStringLiteral("ASR短句识别模型初始化失败")
                                         << QString();
        QTest::newRow("no microphone") << false << QStringLiteral("cloud") << full << QByteArray() << QString()
                                       << QStringLiteral("未检测到可用麦克风") << QStringLiteral("未检测到可用麦克风")
                                       << QString();
        // The library is loaded before the model files are checked, so its version status goes out
        // ahead of the fatal message.
        QTest::newRow("missing keyword file")
            << true << QStringLiteral("cloud") << full << QByteArray() << QStringLiteral("kws/keywords.txt")
            << QString() << QStringLiteral("sherpa-onnx资源不完整：")
            << QStringLiteral("status:sherpa-onnx 0.0.0-fake 运行库已加载");
    }
    void startFailures()
    {
        QFETCH(bool, continuous);
        QFETCH(QString, recognition);
        QFETCH(QString, library);
        QFETCH(QByteArray, nulls);
        QFETCH(QString, removed);
        QFETCH(QString, micError);
        QFETCH(QString, fatal);
        QFETCH(QString, before);
        qputenv("FAKE_SHERPA_NULL", nulls);
        VoiceWorkerSettings settings = localSettings();
        settings.commandRecognition = recognition;
        Rig rig(continuous, settings, ScriptedMicrophone::monoInt16(16000), library);
        QVERIFY(rig.root.isValid());
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(rig.root.filePath(removed)));
        // Set between construction and start, so the very first opening fails. An empty text, as
        // in the other rows, lets the microphone open.
        rig.mic->openError = micError;
        QVERIFY(!rig.worker.startWorker());
        QCOMPARE(rig.messages.size(), before.isEmpty() ? 1 : 2);
        if (!before.isEmpty())
            QCOMPARE(rig.lines().first(), before);
        QCOMPARE(rig.messages.last().value("type").toString(), QStringLiteral("fatal"));
        // Only the beginning is compared, because the message about incomplete resources goes on
        // after the colon.
        QVERIFY2(rig.messages.last().value("message").toString().startsWith(fatal),
            qPrintable(rig.messages.last().value("message").toString()));
    }

    void readyWithoutVersion_data()
    {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<QString>("ready");
        QTest::newRow("continuous") << true << QStringLiteral("ready:AI语音收款正在等待唤醒");
        QTest::newRow("manual") << false << QStringLiteral("ready:请说收款指令");
    }
    void readyWithoutVersion()
    {
        QFETCH(bool, continuous);
        QFETCH(QString, ready);
        // A library that cannot tell its version is still usable. The ready message then carries a
        // hint that depends on the mode.
        Rig rig(continuous, cloudSettings(), ScriptedMicrophone::monoInt16(16000),
            QStringLiteral(FAKE_SHERPA_LIBRARY_NO_VERSION));
        QVERIFY(rig.worker.startWorker());
        QCOMPARE(rig.lines(), (QStringList { micOpened, ready }));
    }

    void recognitionWords_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QByteArray>("configured");
        QTest::addColumn<bool>("cloud");
        // The setting is compared without regard to case or surrounding blanks.
        QTest::newRow("Sherpa-ONNX in mixed case with a blank")
            << QStringLiteral("Sherpa-ONNX ") << QByteArray() << false;
        // A known word in the settings wins over the environment variable.
        QTest::newRow("offline") << QStringLiteral("offline") << QByteArray("cloud") << false;
        QTest::newRow("CLOUD") << QStringLiteral("CLOUD") << QByteArray("local") << true;
        QTest::newRow("unknown keeps local") << QStringLiteral("remote") << QByteArray("local") << false;
        // With an unknown setting and no environment variable the worker falls back to cloud.
        QTest::newRow("unknown keeps cloud") << QStringLiteral("remote") << QByteArray() << true;
    }
    void recognitionWords()
    {
        QFETCH(QString, setting);
        QFETCH(QByteArray, configured);
        QFETCH(bool, cloud);
        if (configured.isEmpty())
            qunsetenv("NORVALY_SHERPA_ONNX_COMMAND_RECOGNITION");
        else
            qputenv("NORVALY_SHERPA_ONNX_COMMAND_RECOGNITION", configured);
        VoiceWorkerSettings settings = localSettings();
        settings.commandRecognition = setting;
        Rig rig(false, settings);
        QVERIFY(rig.worker.startWorker());
        QCOMPARE(rig.worker.isCloudRecognition(), cloud);
    }

    void captureErrorEndsTheWorker()
    {
        Rig rig(true, cloudSettings());
        QVERIFY(rig.worker.startWorker());
        // A capture that breaks while running is not retried here: one fatal message and one quit
        // request, even in continuous mode.
        rig.mic->breakCapture();
        QCOMPARE(rig.lines().mid(2), QStringList { QStringLiteral("fatal:麦克风录音异常，等待主程序恢复") });
        QCOMPARE(rig.quits, 1);
    }

    void reopeningFailureIsFatal()
    {
        Rig rig(true, cloudSettings());
        QVERIFY(rig.worker.startWorker());
        rig.push(300, 0.3f);
        // Set after the successful start, so only the reopening after the command fails. The audio
        // already captured must still go out before the fatal message.
        rig.mic->openError = QStringLiteral("未检测到可用麦克风");
        rig.speakCommand();
        QCOMPARE(rig.lines().mid(2),
            (QStringList {
                woken, recognising, QStringLiteral("commandAudio:"), QStringLiteral("fatal:未检测到可用麦克风") }));
        QCOMPARE(rig.quits, 1);
    }

    void normalizeTranscript_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        // The ASCII full stop is kept, unlike the Chinese one, since dropping it would turn 12.5
        // into 125.
        QTest::newRow("punctuation and blanks")
            << QStringLiteral(" 你好，小铃！收款：12.5元？\t\u3000“好”'`;\uFF1B\u3001\u3002!?,:\" ")
            << QStringLiteral("你好小铃收款12.5元好");
        QTest::newRow("case kept") << QStringLiteral("Ok Go") << QStringLiteral("OkGo");
        // Unicode line separators count as blanks too, not just the space and the tab.
        QTest::newRow("next line") << QStringLiteral("a\u0085b\u2028c") << QStringLiteral("abc");
    }
    void normalizeTranscript()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(VoiceWorker::normalizeTranscript(text), normalized);
    }
};

QTEST_GUILESS_MAIN(tst_VoiceWorker)
#include "tst_VoiceWorker.moc"
