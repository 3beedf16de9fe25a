/*
 * Runs the worker as a live process against a private sound server, plays generated tones into its
 * microphone and checks the lines it writes. Each test gets a fresh server from init(), builds a
 * resource root, starts a LiveWorker and waits for "ready" before it plays or breaks anything.
 * LiveWorker collects output through the event loop, which the QTRY macros keep turning, so a test
 * waits for a line or for the end and then compares what has arrived. Recognized words come from
 * environment variables read by the fake library, while the tones supply sound and silence.
 */
#include "PrivatePulseAudio.h"
#include "RealSherpaLibrary.h"
#include "SherpaTestRoot.h"
#include "ToneWav.h"
#include "WorkerStatusLines.h"
#include "voiceworker/SherpaOnnxFileNames.h"
#include "voiceworker/VoiceWorkerMessage.h"
#include "voiceworker/WorkerArguments.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One worker program run by the test, its JSON lines collected as they come.
class LiveWorker : public QObject {
public:
    // Standard error goes straight to the test's own, so the worker's complaints appear in the
    // test log and never mix with the JSON lines.
    LiveWorker()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Output arrives in pieces that may end anywhere, so unfinished bytes wait in m_partial.
        // If a piece ends in the middle of a line, nothing is appended until its line break
        // arrives. Keeping bytes and not text also lets a Chinese character cut between two pieces
        // come together before it is parsed.
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
            m_partial += m_process.readAllStandardOutput();
            qsizetype end;
            while ((end = m_partial.indexOf('\n')) >= 0) {
                const QByteArray line = m_partial.left(end).trimmed();
                // The "+ 1" takes the line break away too. If it stayed, the next search would
                // find it at position 0 again and the loop would not end.
                m_partial.remove(0, end + 1);
                if (!line.isEmpty())
                    messages.append(QJsonDocument::fromJson(line).object());
            }
        });
    }
    // A failed check returns from the test at once, so the worker may still be running here. Tests
    // declare it after the resource root, which means that it is stopped before the root is
    // destroyed.
    ~LiveWorker() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(CASHIER_BINARY_DIR "/bin/rorod_sherpa_voice_worker"), arguments);
        m_process.closeWriteChannel();
    }

    // Built anew from the messages at each call, so a QTRY check sees lines that came in since the
    // last try.
    QStringList lines() const { return workerMessageLines(messages); }
    bool has(const QString& line) const { return lines().contains(line); }
    // For lines whose text varies, such as "ready" with its version, where has() would need the
    // whole line.
    bool hasType(const QString& type) const
    {
        return std::any_of(messages.begin(), messages.end(),
            [&type](const QJsonObject& m) { return m.value(QStringLiteral("type")).toString() == type; });
    }
    // Also true before start() and after a failed start, so tests wait for "ready" before they
    // rely on it.
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    // Gives -2 after a crash. Ask for it only once finished() is true.
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2; }

    QList<QJsonObject> messages;

private:
    QProcess m_process;
    QByteArray m_partial;
};

} // namespace

// The worker program against a private PulseAudio whose microphone hears the
// WAVs the test plays: the lines its parent reads, in order, and how it ends.
class tst_WorkerSession : public QObject {
    Q_OBJECT

private:
    // The worker's environment: the daemon's client variables, the resource root
    // and the fake library's script.
    QProcessEnvironment environmentFor(const SherpaTestRoot& root, const QList<QPair<QString, QString>>& fake = {})
    {
        QProcessEnvironment environment = m_pulse->clientEnvironment();
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QLatin1String("NORVALY_SHERPA_ONNX")) || name.startsWith(QLatin1String("FAKE_SHERPA")))
                environment.remove(name);
        }
        environment.insert(QStringLiteral("NORVALY_SHERPA_ONNX_DIR"), root.path());
        // The script for the fake library goes in after the clearing above, so values left in the
        // test's own environment cannot replace or add to it.
        for (const auto& [name, value] : fake)
            environment.insert(name, value);
        return environment;
    }

    // Returns an empty path if the file could not be written in full. The QFile closes on return,
    // so the data is on disk before the caller plays it. Writing the same name again replaces the
    // old content, as the manual.wav rows do.
    QString writeWav(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    // Both wake word settings hold the same phrase, which is also the keyword the local
    // recognition test has the fake library report. Extra arguments go at the end.
    static QStringList arguments(const QString& mode, const QString& recognition, const QStringList& more = {})
    {
        const QJsonObject settings { { QStringLiteral("commandRecognition"), recognition },
            { QStringLiteral("paymentWakeWords"), QStringLiteral("你好小铃") },
            { QStringLiteral("paymentWakeWord"), QStringLiteral("你好小铃") } };
        return QStringList { QStringLiteral("--mode"), mode, QStringLiteral("--settings"),
            encodeWorkerSettingsArgument(settings) }
        + more;
    }

    std::unique_ptr<PrivatePulseAudio> m_pulse;
    QTemporaryDir m_folder;

private slots:
    // Qt Test calls this before each test function and each data row. If the server does not
    // start, the check fails and that test is not run.
    void init()
    {
        m_pulse = std::make_unique<PrivatePulseAudio>();
        QString error;
        QVERIFY2(m_pulse->start(&error), qPrintable(error));
    }
    // Called after the test's local objects are gone, so the worker has already stopped when its
    // server is taken away.
    void cleanup() { m_pulse.reset(); }

    void continuousLocalRecognition()
    {
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        LiveWorker worker;
        worker.start(arguments(QStringLiteral("continuous"), QStringLiteral("local")),
            environmentFor(root,
                { { QStringLiteral("FAKE_SHERPA_KEYWORD"), QStringLiteral("你好小铃") },
                    { QStringLiteral("FAKE_SHERPA_ASR_TEXT"), QStringLiteral("十二元") } }));
        // The sound must wait for this line: what is played before the microphone is open would be
        // lost, and the keyword with it.
        QTRY_VERIFY_WITH_TIMEOUT(worker.hasType(QStringLiteral("ready")), 15000);
        // The wake word, a pause, the command, then quiet that ends it.
        const QString wav = writeWav(
            QStringLiteral("command.wav"), toneWav({ { 500, 0.3f }, { 400, 0.0f }, { 900, 0.3f }, { 1500, 0.0f } }));
        m_pulse->startPlaying(wav);
        QTRY_VERIFY_WITH_TIMEOUT(worker.has(waiting), 20000);
        // The transcript is the keyword and the recognized text joined: "你好小铃" and "十二元". The
        // microphone line comes a second time after the transcript, so the capture is opened again
        // before the worker waits for the next wake word.
        QCOMPARE(worker.lines(),
            (QStringList { micOpened, QStringLiteral("ready:sherpa-onnx 0.0.0-fake 已就绪"),
                QStringLiteral("status:已唤醒，请说收款金额"), QStringLiteral("status:正在识别语音指令"),
                QStringLiteral("transcript:你好小铃十二元"), micOpened, waiting }));
        // In continuous mode a finished command does not end the worker.
        QVERIFY(!worker.finished());
    }

    void couponKeywordNeedsNoCapture()
    {
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        LiveWorker worker;
        worker.start(arguments(QStringLiteral("continuous"), QStringLiteral("local")),
            environmentFor(root, { { QStringLiteral("FAKE_SHERPA_KEYWORD"), QStringLiteral("小铃团购核销") } }));
        QTRY_VERIFY_WITH_TIMEOUT(worker.hasType(QStringLiteral("ready")), 15000);
        m_pulse->startPlaying(writeWav(QStringLiteral("coupon.wav"), toneWav({ { 500, 0.3f }, { 300, 0.0f } })));
        QTRY_VERIFY_WITH_TIMEOUT(worker.has(waiting), 20000);
        // Skips the microphone and ready lines. This keyword is a complete command by itself, so
        // the transcript follows with no prompt for an amount, no recognition status and no second
        // microphone line.
        QCOMPARE(worker.lines().mid(2), (QStringList { QStringLiteral("transcript:小铃团购核销"), waiting }));
    }

    // Manual mode hands one command back as WAV audio and ends.
    void manualCloudCommandAudio_data()
    {
        QTest::addColumn<bool>("realLibrary");
        QTest::addColumn<bool>("speech");
        QTest::newRow("fake library, speech then quiet") << false << true;
        QTest::newRow("fake library, steady noise") << false << false;
        QTest::newRow("shipped library, speech then quiet") << true << true;
    }
    void manualCloudCommandAudio()
    {
        QFETCH(bool, realLibrary);
        QFETCH(bool, speech);
        if (realLibrary)
            REQUIRE_REAL_SHERPA_LIBRARY();
        // Cloud recognition in manual mode needs no model: the shipped library only loads.
        SherpaTestRoot root(
            realLibrary ? realSherpaFile(SherpaOnnxFileNames::cApiLibrary) : QStringLiteral(FAKE_SHERPA_LIBRARY),
            realLibrary ? realSherpaFile(SherpaOnnxFileNames::onnxRuntimeLibrary) : QString());
        QVERIFY(root.isValid());
        LiveWorker worker;
        worker.start(arguments(QStringLiteral("manual"), QStringLiteral("cloud")), environmentFor(root));
        QTRY_VERIFY_WITH_TIMEOUT(worker.hasType(QStringLiteral("ready")), 15000);
        // The first sound is 900 ms of tone and then quiet, so the silence ends the command. The
        // second is 6000 ms without a pause, longer than the 3600 ms limit, so the limit has to
        // end it.
        const QByteArray wav = speech ? toneWav({ { 900, 0.3f }, { 1500, 0.0f } }) : toneWav({ { 6000, 0.1f } });
        m_pulse->startPlaying(writeWav(QStringLiteral("manual.wav"), wav));
        QTRY_VERIFY_WITH_TIMEOUT(worker.finished(), 20000);
        QCOMPARE(worker.exitCode(), 0);

        const QString version = realLibrary ? QStringLiteral("1.13.8") : QStringLiteral("0.0.0-fake");
        QCOMPARE(worker.lines().mid(0, 3),
            (QStringList { micOpened, QStringLiteral("ready:sherpa-onnx %1 已就绪").arg(version),
                QStringLiteral("status:正在识别语音指令") }));
        QCOMPARE(worker.messages.size(), 4); // nothing after the command
        const QJsonObject audio = worker.messages.last();
        QCOMPARE(audio.value("type").toString(), QStringLiteral("commandAudio"));
        // The fallback "absent" tells a missing key from an empty one: the field must be there and
        // hold an empty string, since manual mode has no wake word.
        QCOMPARE(audio.value("wakeWord").toString(QStringLiteral("absent")), QString());
        QCOMPARE(audio.value("audioFormat").toString(), QStringLiteral("wav"));
        // The fallback is the opposite of the expected value, so a missing field fails in both
        // rows.
        QCOMPARE(audio.value("endpointed").toBool(!speech), speech);
        const QByteArray bytes = QByteArray::fromBase64(audio.value("audioBase64").toString().toLatin1());
        // 44 bytes is the length of a plain WAV header, so more than that means there is sound in
        // it.
        QVERIFY(bytes.size() > 44);
        // The sample rate stands at byte 24 of the header as a little-endian 32-bit number. The
        // separate field has to agree with it.
        const int rate = int(qFromLittleEndian<quint32>(bytes.constData() + 24));
        QCOMPARE(audio.value("sampleRate").toInt(), rate);
        // Two bytes make one sample, as in 16-bit mono. At 16000 Hz, for example, 96044 bytes hold
        // 48000 samples, or 3000 ms.
        const qint64 samples = (bytes.size() - 44) / 2;
        const qint64 durationMs = audio.value("audioDurationMs").toInteger();
        QCOMPARE(durationMs, samples * 1000 / rate);
        // The bounds sit well below the 900 ms of tone and 1500 ms of quiet that were played,
        // because detection need not match them exactly. The duration must stay under the limit,
        // which shows that silence ended the recording.
        if (speech) {
            QVERIFY2(
                audio.value("speechMs").toInt() >= 300, qPrintable(QString::number(audio.value("speechMs").toInt())));
            QVERIFY(audio.value("silenceMs").toInt() >= 600);
            QVERIFY2(durationMs < 3600, qPrintable(QString::number(durationMs)));
        } else {
            // The limit is counted in samples and checked after each appended chunk.
            QVERIFY2(samples >= qint64(rate) * 3600 / 1000, qPrintable(QString::number(samples)));
            QVERIFY2(durationMs < 3600 + 500, qPrintable(QString::number(durationMs)));
        }
    }

    void readyWithoutVersion()
    {
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY_NO_VERSION));
        QVERIFY(root.isValid());
        LiveWorker worker;
        worker.start(arguments(QStringLiteral("manual"), QStringLiteral("cloud")), environmentFor(root));
        QTRY_VERIFY_WITH_TIMEOUT(worker.hasType(QStringLiteral("ready")), 15000);
        // Without a version to name, the ready line carries the prompt for the command instead.
        // The worker is still listening at this point, and the LiveWorker destructor stops it.
        QCOMPARE(worker.lines(), (QStringList { micOpened, QStringLiteral("ready:请说收款指令") }));
    }

    // The parent's end is noticed by the watch and ends the worker quietly.
    void parentEndEndsTheWorker()
    {
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        // A sleeping process plays the parent, so the test can end it without ending itself.
        // waitForStarted() comes before its id is read, as there is no id until then.
        QProcess parent;
        parent.start(QStringLiteral("sleep"), { QStringLiteral("60") });
        QVERIFY(parent.waitForStarted());
        LiveWorker worker;
        worker.start(arguments(QStringLiteral("continuous"), QStringLiteral("cloud"),
                         { QStringLiteral("--parent-pid"), QString::number(parent.processId()) }),
            environmentFor(root));
        QTRY_VERIFY_WITH_TIMEOUT(worker.hasType(QStringLiteral("ready")), 15000);
        // Counted before the kill, so the last comparison shows that the worker left without a
        // fatal line or any other.
        const qsizetype linesBefore = worker.messages.size();
        parent.kill();
        QTRY_VERIFY_WITH_TIMEOUT(worker.finished(), 5000);
        QCOMPARE(worker.exitCode(), 0);
        QCOMPARE(worker.messages.size(), linesBefore);
    }

    void soundServerLostDuringCapture()
    {
        SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
        QVERIFY(root.isValid());
        LiveWorker worker;
        worker.start(arguments(QStringLiteral("continuous"), QStringLiteral("cloud")), environmentFor(root));
        QTRY_VERIFY_WITH_TIMEOUT(worker.hasType(QStringLiteral("ready")), 15000);
        // The server goes away while the worker is recording. Unlike a failed start, which ends
        // with code 2, this gives one fatal line and exit code 0.
        m_pulse->kill();
        QTRY_VERIFY_WITH_TIMEOUT(worker.finished(), 15000);
        QCOMPARE(worker.exitCode(), 0);
        QCOMPARE(worker.lines().mid(2), QStringList { QStringLiteral("fatal:麦克风录音异常，等待主程序恢复") });
    }
};

QTEST_GUILESS_MAIN(tst_WorkerSession)
#include "tst_WorkerSession.moc"
