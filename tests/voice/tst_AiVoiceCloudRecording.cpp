#include "FakeSpeechGateway.h"
#include "MessageCapture.h"
#include "PrivatePulseAudio.h"
#include "SherpaTestRoot.h"
#include "ToneWav.h"
#include "VoiceControllerRig.h"
#include "voice/AiVoiceCommandController.h"
#include "voice/SherpaOnnxVoiceEngine.h"

#include <QAudioSource>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <optional>

namespace {

// A controller on the real audio inputs, which here are a private PulseAudio daemon's, and a fake
// speech gateway on a real socket.
struct RecordingStation : VoiceControllerRig {
    RecordingStation()
    {
        gatewayStarted = gateway.start();
        environment.set("NORVALY_ASR_GATEWAY_URL", gateway.url());
        environment.set("NORVALY_ASR_GATEWAY_TOKEN", "recording-token");
        settings.setAiVoiceRecognitionChannel(QStringLiteral("cloud"));
    }
    ~RecordingStation() { controller.reset(); }

    AiVoiceCommandController& make(const AiVoiceCommandController::Timings& timings = {})
    {
        controller.emplace(&settings, &consent);
        controller->setApplicationDir(programDir.path());
        controller->setTimings(timings);
        QObject::connect(&*controller, &AiVoiceCommandController::paymentAmountRequested, &*controller,
            [this](qint64 cents, const QString& transcript) {
                outcomes.append(QStringLiteral("amount %1 %2").arg(cents).arg(transcript));
            });
        QObject::connect(&*controller, &AiVoiceCommandController::transcriptIgnored, &*controller,
            [this](const QString& transcript, const QString& reason) {
                outcomes.append(QStringLiteral("ignored %1|%2").arg(transcript, reason));
            });
        return *controller;
    }

    FakeSpeechGateway gateway;
    bool gatewayStarted = false;
    QStringList outcomes;
    std::optional<AiVoiceCommandController> controller;
};

// The largest sample of a 16-bit PCM WAV's data.
int peakOfWav(const QByteArray& wav)
{
    int peak = 0;
    for (qsizetype at = 44; at + 1 < wav.size(); at += 2) {
        const auto sample = qint16(quint16(quint8(wav.at(at))) | quint16(quint8(wav.at(at + 1))) << 8);
        peak = std::max(peak, std::abs(int(sample)));
    }
    return peak;
}

} // namespace

// Cloud sentence recognition of a command recorded from a microphone: the controller's own
// recording and the worker program's.
class tst_AiVoiceCloudRecording : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QString error;
        QVERIFY2(m_pulse.start(&error), qPrintable(error));
        // Before Qt Multimedia is first used in this program; the worker inherits it too.
        PrivatePulseAudio::applyToThisProcess(m_pulse.clientEnvironment());
        QProcess espeak;
        m_speechWav = m_folder.filePath(QStringLiteral("command.wav"));
        espeak.start(QStringLiteral("espeak-ng"),
            { QStringLiteral("-v"), QStringLiteral("cmn"), QStringLiteral("-w"), m_speechWav,
                QStringLiteral("十二块") });
        QVERIFY(espeak.waitForFinished(15000));
        QCOMPARE(espeak.exitCode(), 0);
        QVERIFY(keepMicrophoneDelivering());
    }

    void recordedCommand_data()
    {
        QTest::addColumn<bool>("farField");
        QTest::addColumn<int>("captureMs");
        QTest::newRow("near field") << false << 3600;
        QTest::newRow("far field") << true << 5200;
    }

    void recordedCommand()
    {
        QFETCH(bool, farField);
        QFETCH(int, captureMs);
        RecordingStation station;
        QVERIFY(station.gatewayStarted);
        station.settings.setAiVoiceFarFieldEnabled(farField);
        station.gateway.answerSentence(QStringLiteral("十二块"));
        AiVoiceCommandController& controller = station.make();

        QElapsedTimer clock;
        clock.start();
        QVERIFY(controller.listenOnce());
        QCOMPARE(controller.statusMessage(), QStringLiteral("请说收款指令"));
        m_pulse.startPlaying(m_speechWav);
        // One recording at a time.
        QVERIFY(!controller.listenOnce());
        QCOMPARE(controller.statusMessage(), QStringLiteral("正在听语音指令"));
        QVERIFY(controller.cloudListening());

        QTRY_COMPARE_WITH_TIMEOUT(station.gateway.sentenceRequests().size(), 1, captureMs + 10000);
        // Qt's coarse timers may fire up to 5 % early (and, on a busy machine, late).
        const qint64 elapsedMs = clock.elapsed();
        QVERIFY2(elapsedMs >= captureMs * 95 / 100, qPrintable(QString::number(elapsedMs)));
        const RecordedRequest request = station.gateway.sentenceRequests().constFirst();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer recording-token"));
        const QJsonObject body = request.json();
        QCOMPARE(body.value(QStringLiteral("requestId")).toString().size(), 36);
        QCOMPARE(body.value(QStringLiteral("clientId")).toString(), QStringLiteral("merlo-app"));
        QCOMPARE(body.value(QStringLiteral("audioFormat")).toString(), QStringLiteral("wav"));
        QCOMPARE(body.value(QStringLiteral("engine")).toString(), QStringLiteral("16k_zh"));
        QCOMPARE(body.value(QStringLiteral("sampleRate")).toInt(), 16000);
        const int durationMs = body.value(QStringLiteral("audioDurationMs")).toInt();
        // What the device delivered by the end of the recording: the private daemon's new recording
        // stream starts delivering one to two seconds late on a busy machine, so the recording's own
        // length shows in the elapsed time above and the audio is never longer than that.
        QVERIFY2(durationMs > captureMs - 2500 && durationMs <= std::max<qint64>(captureMs, elapsedMs) + 200,
            qPrintable(QStringLiteral("%1 ms of audio, %2 ms elapsed").arg(durationMs).arg(elapsedMs)));

        // Python's wave module reads the file as the gateway would.
        const QByteArray wav = QByteArray::fromBase64(body.value(QStringLiteral("audioBase64")).toString().toLatin1());
        const QString wavPath = m_folder.filePath(QStringLiteral("sent.wav"));
        QFile file(wavPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(wav);
        file.close();
        QProcess python;
        python.start(QStringLiteral("python3"),
            { QStringLiteral("-c"),
                QStringLiteral("import sys, wave\nw = wave.open(sys.argv[1])\n"
                               "print(w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes())"),
                wavPath });
        QVERIFY(python.waitForFinished(15000));
        const QList<QByteArray> fields = python.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields.at(0), QByteArray("16000"));
        QCOMPARE(fields.at(1), QByteArray("1"));
        QCOMPARE(fields.at(2), QByteArray("2"));
        QCOMPARE(fields.at(3).toInt() * 1000 / 16000, durationMs);
        // The spoken command is in it, not only the sink's silence.
        QVERIFY2(peakOfWav(wav) > 1000, qPrintable(QString::number(peakOfWav(wav))));

        // The gateway heard only the amount: the payment wake word goes in front.
        QTRY_COMPARE_WITH_TIMEOUT(station.outcomes, QStringList { QStringLiteral("amount 1200 你好小铃十二块") }, 5000);
        QCOMPARE(controller.statusMessage(), QStringLiteral("语音识别已完成"));
        QVERIFY(!controller.cloudListening());
    }

    // A cancel while recording discards the audio: the next recording is the first one sent.
    void cancelWhileRecordingSendsNothing()
    {
        RecordingStation station;
        QVERIFY(station.gatewayStarted);
        station.gateway.answerSentence(QStringLiteral("收款十二块"));
        AiVoiceCommandController& controller = station.make();
        QVERIFY(controller.listenOnce());
        controller.cancelListenOnce();
        QVERIFY(!controller.cloudListening());
        QCOMPARE(controller.statusMessage(), QStringLiteral("语音助手已关闭"));

        QVERIFY(controller.listenOnce());
        QTRY_COMPARE_WITH_TIMEOUT(station.outcomes, QStringList { QStringLiteral("amount 1200 收款十二块") }, 10000);
        QCOMPARE(station.gateway.sentenceRequests().size(), 1);
    }

    void cancelAfterSubmission_data()
    {
        QTest::addColumn<bool>("laterRecordingCancelled");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("no later recording: the reply counts") << false << true;
        QTest::newRow("a later recording cancelled: the reply is dropped") << true << false;
    }

    void cancelAfterSubmission()
    {
        QFETCH(bool, laterRecordingCancelled);
        QFETCH(bool, delivered);
        RecordingStation station;
        QVERIFY(station.gatewayStarted);
        // Held back long enough for the cancel to come first.
        station.gateway.answerSentence(QStringLiteral("收款十二块"), 3000);
        AiVoiceCommandController& controller = station.make();
        MessageCapture log;
        QVERIFY(controller.listenOnce());
        QTRY_COMPARE_WITH_TIMEOUT(station.gateway.sentenceRequests().size(), 1, 10000);
        QVERIFY(!controller.cloudListening());
        if (laterRecordingCancelled)
            QVERIFY(controller.listenOnce());
        controller.cancelListenOnce();

        const QString dropped = QStringLiteral("AI voice cloud sentence ignored after manual cancel:");
        if (delivered) {
            QTRY_COMPARE_WITH_TIMEOUT(
                station.outcomes, QStringList { QStringLiteral("amount 1200 收款十二块") }, 10000);
            QVERIFY(log.starting(dropped).isEmpty());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(log.starting(dropped).size(), 1, 10000);
            QVERIFY(station.outcomes.isEmpty());
            QCOMPARE(controller.statusMessage(), QStringLiteral("语音助手已关闭"));
        }
        QCOMPARE(station.gateway.sentenceRequests().size(), 1);
    }

    // The worker program captures a command of its own in manual mode and hands its audio over;
    // the controller sends it to the gateway.
    void workerCommandAudioReachesGateway()
    {
        RecordingStation station;
        QVERIFY(station.gatewayStarted);
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        station.environment.set("NORVALY_SHERPA_ONNX_WORKER", CASHIER_BINARY_DIR "/bin/rorod_sherpa_voice_worker");
        station.environment.set("NORVALY_SHERPA_ONNX_DIR", root.path().toLocal8Bit());
        for (const char* name : { "NORVALY_SHERPA_ONNX_LIBRARY", "NORVALY_SHERPA_ONNX_CONFIG",
                 "NORVALY_SHERPA_ONNX_KWS_DIR", "NORVALY_SHERPA_ONNX_ASR_DIR" })
            station.environment.set(name, QByteArray());
        station.settings.setAiVoiceRecognitionChannel(QStringLiteral("sherpa"));
        station.gateway.answerSentence(QStringLiteral("三十"));
        AiVoiceCommandController& controller = station.make();
        QStringList statuses;
        QObject::connect(&controller, &AiVoiceCommandController::statusMessageChanged, &controller,
            [&statuses, &controller] { statuses.append(controller.statusMessage()); });

        QVERIFY(controller.listenOnce());
        QVERIFY(controller.voiceEngine());
        QCOMPARE(controller.voiceEngine()->mode(), SherpaOnnxVoiceEngine::WorkerMode::Manual);
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QStringLiteral("sherpa-onnx 0.0.0-fake 已就绪")), 15000);
        const QString command = m_folder.filePath(QStringLiteral("tone.wav"));
        QFile file(command);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(toneWav({ { 900, 0.3f }, { 1500, 0.0f } }));
        file.close();
        m_pulse.startPlaying(command);

        QTRY_COMPARE_WITH_TIMEOUT(station.gateway.sentenceRequests().size(), 1, 20000);
        const QJsonObject body = station.gateway.sentenceRequests().constFirst().json();
        QVERIFY(body.value(QStringLiteral("audioDurationMs")).toInt() >= 400);
        QCOMPARE(body.value(QStringLiteral("sampleRate")).toInt(), 16000);
        const QByteArray wav = QByteArray::fromBase64(body.value(QStringLiteral("audioBase64")).toString().toLatin1());
        QVERIFY(wav.startsWith("RIFF"));
        QVERIFY(statuses.contains(QStringLiteral("正在用云端识别语音指令")));
        QTRY_COMPARE_WITH_TIMEOUT(station.outcomes, QStringList { QStringLiteral("amount 3000 你好小铃三十") }, 5000);
        controller.stop();
    }

private:
    // The null sink renders in blocks of up to two seconds while no client asks for less, so its
    // monitor (the test microphone) could stay silent that long at the start of a recording; a quiet
    // low-latency stream keeps it delivering, as a real microphone does. Ready once a probe hears it.
    bool keepMicrophoneDelivering()
    {
        const QString quiet = m_folder.filePath(QStringLiteral("quiet.wav"));
        QFile file(quiet);
        const QByteArray wav = toneWav({ { 180000, 0.0f } });
        if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size())
            return false;
        file.close();
        m_pulse.startPlaying(quiet);
        QAudioFormat format;
        format.setSampleRate(16000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        QAudioSource probe(QMediaDevices::defaultAudioInput(), format);
        probe.setBufferSize(3200);
        QIODevice* input = probe.start();
        QByteArray heard;
        QElapsedTimer quietFor;
        quietFor.start();
        // Delivering steadily: 400 ms of audio in the last 600 ms.
        const bool steady = QTest::qWaitFor(
            [&] {
                if (!input)
                    return false;
                heard += input->readAll();
                if (quietFor.elapsed() < 600)
                    return false;
                const bool enough = heard.size() >= 400 * 32;
                heard.clear();
                quietFor.restart();
                return enough;
            },
            15000);
        probe.stop();
        return steady;
    }

    QTemporaryDir m_folder;
    PrivatePulseAudio m_pulse;
    QString m_speechWav;
};

QTEST_GUILESS_MAIN(tst_AiVoiceCloudRecording)
#include "tst_AiVoiceCloudRecording.moc"
