/*
 * Exercises a voice command controller from spoken text to signals, and from settings and devices
 * to its listening state, by comparing signals, status texts, log lines and side effects. Station
 * holds real settings, scripted audio inputs and a cue on a hand-moved clock; CloudStation adds a
 * gateway on a real socket, and WorkerStation adds a script in place of the recognition process.
 * Tests normally prepare environment variables and settings first and call make() afterwards,
 * because the controller takes its initial state from them. Immediate effects are compared
 * directly, while socket replies, process launches and delayed restart checks are awaited through
 * the event loop.
 */
#include "FakeSpeechGateway.h"
#include "FakeSystemSettingsPages.h"
#include "FakeTonePlayer.h"
#include "MessageCapture.h"
#include "ScopedEnvironment.h"
#include "ScriptedAudioInputs.h"
#include "ScriptedVoiceWorker.h"
#include "SherpaTestRoot.h"
#include "VoiceControllerRig.h"
#include "core/PrivacyConsentController.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"
#include "voice/AiVoiceCommandController.h"
#include "voice/CommandCue.h"
#include "voice/PinyinTokenTable.h"
#include "voice/SherpaOnnxVoiceEngine.h"
#include "voice/WakeWordKeywords.h"

#include <QAudioFormat>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// Marked as computer-internal sound by its second field. When it is the sole input, availability()
// expects no usable microphone and an empty name list.
const AudioInputEntry monitorInput { QStringLiteral("Monitor of Built-in Audio"), true };
// Unlike the monitor entry, this one leaves the second field at its default, yet availability()
// expects it to be refused as internal sound, so its description has to give it away.
const AudioInputEntry stereoMixInput { QStringLiteral("立体声混音 (Realtek Audio)") };
const AudioInputEntry usbInput { QStringLiteral("USB Microphone") };
// Not named a microphone, yet it counts as a usable input: the availability row that pairs it with
// a monitor expects the controller to be available.
const AudioInputEntry lineInInput { QStringLiteral("Line In") };

// One controller over real settings, scripted audio inputs and a cue on a hand-moved clock.
struct Station : VoiceControllerRig {
    // Builds the controller late, so a test can first change the settings, environment and inputs.
    // A second call destroys the previous controller before constructing the new one, which leaves
    // references from the first call dangling. The fakes are injected before anything asks for a
    // refresh, and the application folder points at the rig's own directory, where availability()
    // places its worker file.
    AiVoiceCommandController& make()
    {
        controller.emplace(&settings, &consent);
        controller->setAudioInputProvider(inputs);
        controller->setCommandCue(cue);
        controller->setApplicationDir(programDir.path());
        return *controller;
    }

    std::shared_ptr<ScriptedAudioInputs> inputs = std::make_shared<ScriptedAudioInputs>();
    std::shared_ptr<FakeTonePlayer> tones = std::make_shared<FakeTonePlayer>();
    // Starts well above zero because the type is unsigned and cueGuard() moves it back by 5000;
    // from 1000000 that cannot wrap around.
    quint64 nowMs = 1000000;
    // The clock function reads nowMs through this at the time of the call, so a test moves time
    // simply by changing the member.
    std::shared_ptr<CommandCue> cue = std::make_shared<CommandCue>(tones, [this] { return nowMs; });
    // Declared last and therefore destroyed first, while the inputs, the cue and the base class's
    // settings and consent that it was given still exist.
    std::optional<AiVoiceCommandController> controller;
};

// Every command signal as one line, checking that each carries the transcript as received.
struct Outcomes {
    // Connects to six command signals and turns each emission into a line of text, so that a test
    // can compare kind, values, order and number in one list. The slots hold the address of this
    // object; it must stay in place for as long as the controller may still emit.
    Outcomes(AiVoiceCommandController& controller, const QString& expectedTranscript)
    {
        // A wrong transcript adds a line of its own instead of replacing the outcome. A test that
        // expects the single line "amount 1200" then sees two and fails, with the faulty text
        // shown in the output. The lambda is a local of the constructor, so the slots below
        // capture it by value.
        const auto record = [this, expectedTranscript](const QString& line, const QString& transcript) {
            if (transcript != expectedTranscript)
                lines.append(QStringLiteral("wrong transcript: ") + transcript);
            lines.append(line);
        };
        QObject::connect(&controller, &AiVoiceCommandController::paymentAmountRequested, &controller,
            [record](qint64 cents, const QString& t) { record(QStringLiteral("amount %1").arg(cents), t); });
        QObject::connect(&controller, &AiVoiceCommandController::paymentCancelRequested, &controller,
            [record](const QString& t) { record(QStringLiteral("cancel"), t); });
        QObject::connect(&controller, &AiVoiceCommandController::couponScanRequested, &controller,
            [record](const QString& t) { record(QStringLiteral("scan"), t); });
        // The number and the flag are both recorded because they carry different requests: three
        // coupons read "count 3 some", while a request for all of them reads "count 0 all", where
        // the zero is no quantity.
        QObject::connect(&controller, &AiVoiceCommandController::couponCountRequested, &controller,
            [record](int count, bool all, const QString& t) {
                record(QStringLiteral("count %1 %2").arg(count).arg(all ? "all" : "some"), t);
            });
        QObject::connect(&controller, &AiVoiceCommandController::assistantCommandHandled, &controller,
            [record](const QString& t) { record(QStringLiteral("assistant"), t); });
        // The reason becomes part of the line and the transcript is checked separately, since a
        // failed cloud recognition reports a reason together with an empty transcript.
        QObject::connect(&controller, &AiVoiceCommandController::transcriptIgnored, &controller,
            [record](const QString& t, const QString& reason) { record(QStringLiteral("ignored ") + reason, t); });
    }

    QStringList lines;
};

// Silence of the given length as the worker hands it over: a 16 kHz mono 16-bit WAV.
QByteArray commandWavOfSilence(int durationMs)
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // One millisecond at 16000 samples per second and two bytes per sample is 32 bytes, so 3600 ms
    // gives 115200 zero bytes of sample data. The factor has to change along with the format set
    // above.
    return WakeWordKeywords::buildCommandWav(QByteArray(durationMs * 32, '\0'), format);
}

// A station whose cloud recognition goes to a fake gateway on a real socket.
struct CloudStation {
    CloudStation()
    {
        // The result is kept for the test to check: a QVERIFY in here would return from the
        // constructor alone and let the test run on without a gateway.
        gatewayStarted = gateway.start();
        // The extra slash has to be dropped when the address is joined with a request path.
        station.environment.set("NORVALY_ASR_GATEWAY_URL", gateway.url() + "/");
        // The blanks around the token are deliberate input: cloudSentenceRequest() expects the
        // header to read "Bearer gateway-token", so they must be trimmed before use.
        station.environment.set("NORVALY_ASR_GATEWAY_TOKEN", " gateway-token ");
        station.inputs->inputs = { usbInput };
    }

    // Declared before the station, so the gateway is destroyed after the controller that sends
    // requests to it.
    FakeSpeechGateway gateway;
    Station station;
    bool gatewayStarted = false;
};

// A station in the offline channel whose worker is a script that counts its launches.
struct WorkerStation {
    // Turns on payment, selects the offline channel and offers a usable microphone, the conditions
    // under which start() is expected to launch the worker. The tests then vary one of them at a
    // time.
    WorkerStation()
    {
        station.settings.setAiVoicePaymentEnabled(true);
        station.settings.setAiVoiceRecognitionChannel(QStringLiteral("sherpa"));
        station.inputs->inputs = { usbInput };
    }
    // Members are destroyed in reverse order, so the scripted worker would go before the station
    // and its controller. Resetting the controller here ends its use of the worker while the
    // script is still there.
    ~WorkerStation() { station.controller.reset(); }

    // Ownership of the fake settings pages moves to the controller; the raw pointer stays behind
    // for the test to steer and inspect them. It is valid only as long as the controller keeps
    // those pages, and a further make() sets it anew.
    AiVoiceCommandController& make()
    {
        AiVoiceCommandController& controller = station.make();
        auto pages = std::make_unique<FakeSystemSettingsPages>();
        settingsPages = pages.get();
        controller.setSystemSettingsPages(std::move(pages));
        return controller;
    }
    // Counts stop requests by the start of their log line, so rewording that message in the
    // controller breaks the tests that use this count.
    int stops() const { return int(log.starting(QStringLiteral("AI voice stop requested:")).size()); }
    // Counts delayed checks that really compared the settings. A check that falls into a speech
    // pause writes no such line, which pauseWhileSpeaking() relies on.
    int restartChecks() const { return int(log.starting(QStringLiteral("AI voice restart check:")).size()); }
    // Launches of the worker in continuous listening.
    int continuousStarts() const
    {
        // Launches are told apart by their arguments, because the worker program also has a manual
        // mode for single commands and those launches must not be taken for restarts of continuous
        // listening. The script records them from its own process, so tests wait for the number
        // instead of reading it straight after start().
        int count = 0;
        for (const QByteArray& arguments : worker.launchArguments())
            count += arguments.contains("--mode continuous") ? 1 : 0;
        return count;
    }

    // First member, so it is already capturing when the station is built and still capturing while
    // the controller is torn down.
    MessageCapture log;
    Station station; // clears the worker variables that the worker below sets again
    ScriptedVoiceWorker worker { QStringLiteral(FAKE_SHERPA_LIBRARY) };
    FakeSystemSettingsPages* settingsPages = nullptr;
};

} // namespace

// Qt Test runs the slots in the order of their declaration; one with a partner ending in _data is
// called once for each row that partner adds. The class has no members of its own: the stations
// are locals of the tests, so settings, fakes and controllers are not carried from one row to the
// next.
class tst_AiVoiceCommandController : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void lastTranscript();
    void cueGuard_data();
    void cueGuard();
    void availability_data();
    void availability();
    void repeatedRefreshIsQuiet();
    void consentChangeRefreshes();
    void startupStatus();
    void gatewayAndWorkerSettings();
    void assistantHandlerCall();
    void cloudSentenceRequest();
    void cloudSentenceReply_data();
    void cloudSentenceReply();
    void workerAudioRefused_data();
    void workerAudioRefused();
    void workerAudioAfterCancel();
    void listenOnceOutsideCloud();
    void settingsChangeRestart_data();
    void settingsChangeRestart();
    void pauseWhileSpeaking_data();
    void pauseWhileSpeaking();
    void secondStartReplacesWorker();
    void cloudStartNeverRuns();
    void workerStartFailure();
    void settingsPages_data();
    void settingsPages();
    void wakeKeywordFiles_data();
    void wakeKeywordFiles();
};

// Lists spoken texts with the one outcome expected for each and the number of cue tones. Many rows
// fit two readings at once, and their purpose is to fix which reading wins, so a change in the
// order of the controller's checks shows up here.
void tst_AiVoiceCommandController::commands_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<int>("handler"); // -1 none, 0 declines, 1 accepts
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("tones");

    QTest::newRow("wake word and amount")
        << QStringLiteral("你好小铃收款十二元") << -1 << QStringLiteral("amount 1200") << 1;
    // Twelve and a half yuan gives 1250 cents. The comma and the full stop must not disturb the
    // parsing, yet the signal still has to carry them, since Outcomes compares the transcript with
    // the text as submitted.
    QTest::newRow("punctuation kept in the signal")
        << QStringLiteral("你好小铃，收款十二块五。") << -1 << QStringLiteral("amount 1250") << 1;
    QTest::newRow("second preset") << QStringLiteral("掌柜收款三十") << -1 << QStringLiteral("amount 3000") << 1;
    QTest::newRow("fourth preset") << QStringLiteral("小铃收款十块") << -1 << QStringLiteral("amount 1000") << 1;
    // The amount is accepted without a wake word, but the tone belongs to a recognised wake word,
    // so none is played here.
    QTest::newRow("payment prefix, no cue") << QStringLiteral("收款二十") << -1 << QStringLiteral("amount 2000") << 0;
    QTest::newRow("付款 prefix") << QStringLiteral("付款五块") << -1 << QStringLiteral("amount 500") << 0;
    QTest::newRow("bare amount") << QStringLiteral("二十") << -1 << QStringLiteral("amount 2000") << 0;
    // The wake word with nothing after it asks for the amount and stays silent, in contrast to the
    // next row, where any following text is enough for the tone.
    QTest::newRow("wake word alone") << QStringLiteral("你好小铃") << -1 << QStringLiteral("ignored 请说收款金额") << 0;
    QTest::newRow("wake word, no amount: cue all the same")
        << QStringLiteral("你好小铃天气") << -1 << QStringLiteral("ignored 未识别到有效收款金额") << 1;
    QTest::newRow("nothing to read") << QStringLiteral("天气不错") << -1 << QStringLiteral("ignored 未匹配唤醒词") << 0;
    QTest::newRow("prefix alone") << QStringLiteral("收款") << -1 << QStringLiteral("ignored 未匹配唤醒词") << 0;
    // The text contains the payment word but no amount. With nobody to answer it, it must end as
    // an unmatched transcript and not as a payment.
    QTest::newRow("question without assistant")
        << QStringLiteral("今天收款多少") << -1 << QStringLiteral("ignored 未匹配唤醒词") << 0;
    QTest::newRow("question the assistant declines")
        << QStringLiteral("今天收款多少") << 0 << QStringLiteral("ignored 未匹配唤醒词") << 0;
    QTest::newRow("question the assistant takes")
        << QStringLiteral("今天收款多少") << 1 << QStringLiteral("assistant") << 0;
    // Three rows with one text: the assistant is asked first, and the cancel takes effect when
    // there is no handler or the handler declines. An accepting handler replaces the cancel
    // entirely.
    QTest::newRow("关闭收款 cancels") << QStringLiteral("关闭收款") << -1 << QStringLiteral("cancel") << 0;
    QTest::newRow("关闭收款 declined by the assistant")
        << QStringLiteral("关闭收款") << 0 << QStringLiteral("cancel") << 0;
    QTest::newRow("关闭收款 taken by the assistant")
        << QStringLiteral("关闭收款") << 1 << QStringLiteral("assistant") << 0;
    // The handler would accept whatever it is given, so the expected amount of 2000 shows that a
    // readable payment is not handed to the assistant as a question.
    QTest::newRow("an amount is no assistant question")
        << QStringLiteral("收款二十") << 1 << QStringLiteral("amount 2000") << 0;
    QTest::newRow("取消收款") << QStringLiteral("取消收款") << -1 << QStringLiteral("cancel") << 0;
    // Twenty yuan could be read from this text. The cancel phrase has to win, or a correction
    // would start another payment.
    QTest::newRow("收错了 beats the amount") << QStringLiteral("收错了二十") << -1 << QStringLiteral("cancel") << 0;
    // Wake word and amount are complete before the cancel phrase follows, so the whole text must
    // be searched for a cancel before the command is acted on or the tone is played.
    QTest::newRow("cancel after a full command")
        << QStringLiteral("你好小铃收款十二元算了") << -1 << QStringLiteral("cancel") << 0;
    QTest::newRow("coupon wake word") << QStringLiteral("团购核销") << -1 << QStringLiteral("scan") << 1;
    QTest::newRow("persona coupon word") << QStringLiteral("小铃核销") << -1 << QStringLiteral("scan") << 1;
    QTest::newRow("coupon scan word") << QStringLiteral("验券") << -1 << QStringLiteral("scan") << 1;
    // The text begins with a coupon wake word that on its own would start a scan with a tone. The
    // count that follows changes the outcome to "count 3 some" and leaves out the tone.
    QTest::newRow("count beats scan") << QStringLiteral("团购核销3张") << -1 << QStringLiteral("count 3 some") << 0;
    QTest::newRow("count") << QStringLiteral("核销3张") << -1 << QStringLiteral("count 3 some") << 0;
    QTest::newRow("all coupons after a coupon word")
        << QStringLiteral("团购核销全部") << -1 << QStringLiteral("count 0 all") << 0;
    QTest::newRow("all coupons") << QStringLiteral("核销全部") << -1 << QStringLiteral("count 0 all") << 0;
    // Nothing is left after blanks or punctuation are removed: an empty outcome means that no
    // signal is emitted, not even the one for an ignored transcript.
    QTest::newRow("spaces only") << QStringLiteral("  ") << -1 << QString() << 0;
    QTest::newRow("punctuation only") << QStringLiteral("，。") << -1 << QString() << 0;
}

// Submits one transcript to a fresh controller and compares everything it emitted, the cue it
// played and what the assistant handler was given.
void tst_AiVoiceCommandController::commands()
{
    QFETCH(QString, transcript);
    QFETCH(int, handler);
    QFETCH(QString, outcome);
    QFETCH(int, tones);
    Station station;
    AiVoiceCommandController& controller = station.make();
    QStringList handed;
    // A value of -1 leaves the handler unset, which is a different case from a handler that
    // returns false.
    if (handler >= 0) {
        controller.setAssistantCommandHandler([&handed, handler](const QString& t) {
            handed.append(t);
            return handler == 1;
        });
    }
    Outcomes outcomes(controller, transcript);
    controller.submitTranscriptForTest(transcript);

    // The whole list is compared, so a second signal for the same transcript fails the row as
    // surely as a wrong one.
    QCOMPARE(outcomes.lines, outcome.isEmpty() ? QStringList {} : QStringList { outcome });
    QCOMPARE(station.tones->calls.size(), tones);
    // The cue is a single tone of 1046 Hz for 85 ms; a call with several tones would fail on the
    // size.
    for (const FakeTonePlayer::Call& call : std::as_const(station.tones->calls)) {
        QCOMPARE(call.tones.size(), 1);
        QCOMPARE(call.tones.first().frequencyHz, 1046);
        QCOMPARE(call.tones.first().durationMs, 85);
    }
    // The assistant sees the raw transcript, and only when it holds an assistant word.
    for (const QString& seen : std::as_const(handed))
        QCOMPARE(seen, transcript);
    // An accepted question must reach the handler exactly once, because a repeated call would
    // carry out the command twice.
    if (outcome == QLatin1String("assistant"))
        QCOMPARE(handed.size(), 1);
}

void tst_AiVoiceCommandController::lastTranscript()
{
    Station station;
    AiVoiceCommandController& controller = station.make();
    QSignalSpy changed(&controller, &AiVoiceCommandController::lastTranscriptChanged);
    // Surrounding blanks are trimmed from the stored transcript while the punctuation inside it
    // stays, as the user is meant to see the sentence as heard.
    controller.processTranscript(QStringLiteral(" 你好小铃，收款十二元 "));
    QCOMPARE(controller.lastTranscript(), QStringLiteral("你好小铃，收款十二元"));
    QCOMPARE(changed.size(), 1);

    // Neither punctuation alone nor blanks alone, including the ideographic space, may overwrite
    // the last real transcript or signal a change.
    controller.processTranscript(QStringLiteral("，。 "));
    controller.processTranscript(QStringLiteral("\u3000\t"));
    QCOMPARE(controller.lastTranscript(), QStringLiteral("你好小铃，收款十二元"));
    QCOMPARE(changed.size(), 1);

    // Only a real change is signalled.
    controller.processTranscript(QStringLiteral("你好小铃，收款十二元"));
    QCOMPARE(changed.size(), 1);
}

// Fixes the edge of the interval between two cues: a gap of 1799 ms is still suppressed and one of
// 1800 ms plays again.
void tst_AiVoiceCommandController::cueGuard_data()
{
    QTest::addColumn<quint64>("gapMs");
    QTest::addColumn<int>("tones");

    QTest::newRow("1000 ms apart") << quint64(1000) << 1;
    QTest::newRow("1799 ms apart") << quint64(1799) << 1;
    QTest::newRow("1800 ms apart") << quint64(1800) << 2;
}

// Two wake words are processed at a chosen distance on the hand-moved clock. The expected number
// includes the first tone, so 1 means that the second was suppressed.
void tst_AiVoiceCommandController::cueGuard()
{
    QFETCH(quint64, gapMs);
    QFETCH(int, tones);
    Station station;
    AiVoiceCommandController& controller = station.make();
    controller.processTranscript(QStringLiteral("你好小铃收款十二元"));
    station.nowMs += gapMs;
    controller.processTranscript(QStringLiteral("团购核销"));
    QCOMPARE(station.tones->calls.size(), tones);

    // A second controller on the same cue shares its guard.
    AiVoiceCommandController other(&station.settings, nullptr);
    other.setCommandCue(station.cue);
    // The clock has not moved since the previous command. After a gap of 1000 ms the first tone
    // still blocks this one; after 1800 ms the second tone was played at this very moment and
    // blocks it instead.
    other.processTranscript(QStringLiteral("验券"));
    QCOMPARE(station.tones->calls.size(), tones);

    // A clock that went back plays nothing.
    station.nowMs -= 5000;
    // With a gap of 1800 ms the last tone was at 1001800 and the clock now reads 996800. A plain
    // unsigned subtraction would wrap to an enormous gap and let the tone through, so the backward
    // step needs its own handling.
    controller.processTranscript(QStringLiteral("验券"));
    QCOMPARE(station.tones->calls.size(), tones);
}

// Combines channel, inputs, configured microphone, gateway address and worker file with the state
// expected after one refresh. Availability and a found microphone are separate columns: the
// offline and cloud rows have a working microphone and can still be unavailable for lack of a
// recogniser.
void tst_AiVoiceCommandController::availability_data()
{
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QList<AudioInputEntry>>("inputs");
    QTest::addColumn<QString>("microphone");
    QTest::addColumn<QByteArray>("gatewayUrl");
    QTest::addColumn<bool>("workerPresent");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("microphoneFound");
    QTest::addColumn<QString>("status"); // "<worker>" stands for the expected worker path
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("engine");

    const QString unavailable = QStringLiteral("请在AI语音收款设置中下载安装离线语音资源包后使用");
    // The monitor is left out of the offered names as well, so the list is empty although the
    // system does report an input.
    QTest::newRow("only a monitor input")
        << QStringLiteral("windows") << QList { monitorInput } << QString() << QByteArray() << false << false << false
        << QStringLiteral("系统默认录音设备是电脑内部声音输入，请在Windows声音设置里启用麦克风。") << QStringList {}
        << QStringLiteral("系统语音识别");
    // An explicit choice is not silently replaced: the USB microphone is present, yet the
    // controller stays unavailable and asks for another selection. The rejected input stays in the
    // names because it is the configured one.
    QTest::newRow("configured stereo mix")
        << QStringLiteral("windows") << QList { stereoMixInput, usbInput } << stereoMixInput.description << QByteArray()
        << false << false << false << QStringLiteral("当前选择的是电脑内部声音输入，请在AI语音设置里改选麦克风。")
        << QStringList { stereoMixInput.description, usbInput.description } << QStringLiteral("系统语音识别");
    QTest::newRow("no input at all") << QStringLiteral("windows") << QList<AudioInputEntry> {} << QString()
                                     << QByteArray() << false << false << false << QStringLiteral("未检测到可用麦克风")
                                     << QStringList {} << QStringLiteral("系统语音识别");
    // Without a configured name, a monitor as system default does no harm as long as some other
    // input is usable. The status says that payment is off, since the controller is ready and just
    // not enabled.
    QTest::newRow("loopback default and a microphone")
        << QStringLiteral("windows") << QList { monitorInput, usbInput } << QString() << QByteArray() << false << true
        << true << QStringLiteral("AI语音收款未开启") << QStringList { usbInput.description }
        << QStringLiteral("系统语音识别");
    QTest::newRow("loopback default and a line input")
        << QStringLiteral("windows") << QList { monitorInput, lineInInput } << QString() << QByteArray() << false
        << true << true << QStringLiteral("AI语音收款未开启") << QStringList { lineInInput.description }
        << QStringLiteral("系统语音识别");
    // A configured microphone that is unplugged keeps its place at the head of the list, so the
    // selection is not lost, while the inputs that are present keep the controller available.
    QTest::newRow("configured microphone gone is listed first")
        << QStringLiteral("windows") << QList { usbInput, lineInInput } << QStringLiteral("Desk Mic") << QByteArray()
        << false << true << true << QStringLiteral("AI语音收款未开启")
        << QStringList { QStringLiteral("Desk Mic"), usbInput.description, lineInInput.description }
        << QStringLiteral("系统语音识别");
    QTest::newRow("sherpa without the worker")
        << QStringLiteral("sherpa") << QList { usbInput } << QString() << QByteArray() << false << false << true
        << QStringLiteral("缺少语音识别进程：<worker>") << QStringList { usbInput.description }
        << QStringLiteral("电脑本机语音识别");
    // The worker file exists, so the check moves on to the models. The expected status ends in a
    // colon, which makes availability() compare just the beginning and leave out the list of
    // missing resources.
    QTest::newRow("sherpa without its models")
        << QStringLiteral("sherpa") << QList { usbInput } << QString() << QByteArray() << true << false << true
        << QStringLiteral("sherpa-onnx资源不完整：") << QStringList { usbInput.description }
        << QStringLiteral("电脑本机语音识别");
    QTest::newRow("local channel") << QStringLiteral("local") << QList { usbInput } << QString() << QByteArray()
                                   << false << false << true << unavailable << QStringList { usbInput.description }
                                   << QStringLiteral("AI语音收款");
    QTest::newRow("cloud with the built-in gateway")
        << QStringLiteral("cloud") << QList { usbInput } << QString() << QByteArray() << false << true << true
        << QStringLiteral("AI语音收款未开启") << QStringList { usbInput.description }
        << QStringLiteral("云端一句话识别");
    // A lone slash is nothing once trailing slashes are removed, which leaves the cloud channel
    // without a gateway, whereas the row above gives no address and falls back to the built-in
    // one.
    QTest::newRow("cloud without a gateway")
        << QStringLiteral("cloud") << QList { usbInput } << QString() << QByteArray("/") << false << false << true
        << unavailable << QStringList { usbInput.description } << QStringLiteral("AI语音收款");
}

// Prepares one environment, refreshes once and compares the full visible state: availability,
// microphone, status, names and engine name.
void tst_AiVoiceCommandController::availability()
{
    QFETCH(QString, channel);
    QFETCH(QList<AudioInputEntry>, inputs);
    QFETCH(QString, microphone);
    QFETCH(QByteArray, gatewayUrl);
    QFETCH(bool, workerPresent);
    QFETCH(bool, available);
    QFETCH(bool, microphoneFound);
    QFETCH(QString, status);
    QFETCH(QStringList, names);
    QFETCH(QString, engine);
    Station station;
    // Has to be set before make(), because the controller reads the gateway address when it loads
    // its voice settings.
    station.environment.set("NORVALY_ASR_GATEWAY_URL", gatewayUrl);
    // A machine-wide resource folder must not make the models appear.
    station.environment.set("NORVALY_SHERPA_ONNX_DIR", station.programDir.filePath("resources").toUtf8());
    station.settings.setAiVoiceRecognitionChannel(channel);
    station.settings.setAiVoiceMicrophoneName(microphone);
    station.inputs->inputs = inputs;
    const QString worker = station.programDir.filePath(QStringLiteral("rorod_sherpa_voice_worker"));
    if (workerPresent) {
        QFile file(worker);
        // Opening the file for writing creates it, and an empty file is enough: this test checks
        // for the worker's presence and does not launch it.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    AiVoiceCommandController& controller = station.make();
    controller.refreshAvailability();

    QCOMPARE(controller.available(), available);
    QCOMPARE(controller.recordAudioPermissionGranted(), microphoneFound);
    // The worker's path lies in a temporary folder and is known only now, so it is filled in here
    // and not in the table.
    status.replace(QStringLiteral("<worker>"), worker);
    // A trailing colon marks a status whose remainder depends on the machine; for those rows the
    // beginning alone is compared.
    if (status.endsWith(QStringLiteral("：")))
        QVERIFY2(controller.statusMessage().startsWith(status), qPrintable(controller.statusMessage()));
    else
        QCOMPARE(controller.statusMessage(), status);
    QCOMPARE(controller.availableMicrophoneNames(), names);
    QCOMPARE(controller.engineName(), engine);
}

// Change signals are for real changes. The first refresh moves the controller from its unexamined
// state to a found microphone and signals once each; repeating it with the same devices must
// signal nothing, or bound views would update for no reason.
void tst_AiVoiceCommandController::repeatedRefreshIsQuiet()
{
    Station station;
    station.settings.setAiVoiceRecognitionChannel(QStringLiteral("windows"));
    station.inputs->inputs = { monitorInput, usbInput };
    AiVoiceCommandController& controller = station.make();
    QSignalSpy availability(&controller, &AiVoiceCommandController::availabilityChanged);
    QSignalSpy permission(&controller, &AiVoiceCommandController::recordAudioPermissionChanged);
    QSignalSpy status(&controller, &AiVoiceCommandController::statusMessageChanged);
    QSignalSpy names(&controller, &AiVoiceCommandController::availableMicrophoneNamesChanged);
    controller.refreshAvailability();
    QCOMPARE(availability.size(), 1);
    QCOMPARE(permission.size(), 1);
    QCOMPARE(names.size(), 1);

    availability.clear();
    permission.clear();
    status.clear();
    names.clear();
    controller.refreshAvailability();
    QCOMPARE(availability.size(), 0);
    QCOMPARE(permission.size(), 0);
    QCOMPARE(status.size(), 0);
    QCOMPARE(names.size(), 0);

    // A microphone unplugged between two refreshes is reported.
    station.inputs->inputs = { monitorInput };
    // Just the monitor is left, so availability, microphone permission and the name list change
    // together, and each is signalled once.
    controller.refreshAvailability();
    QCOMPARE(availability.size(), 1);
    QCOMPARE(permission.size(), 1);
    QCOMPARE(names.size(), 1);
    QVERIFY(!controller.available());
}

void tst_AiVoiceCommandController::consentChangeRefreshes()
{
    Station station;
    station.settings.setAiVoiceRecognitionChannel(QStringLiteral("windows"));
    station.inputs->inputs = { usbInput };
    AiVoiceCommandController& controller = station.make();
    // Construction looks at no device.
    QCOMPARE(station.inputs->listings, 0);
    // A usable microphone is present, but the controller does not know it yet: availability stays
    // false until something triggers the first refresh.
    QVERIFY(!controller.available());
    // Toggling works whichever value the consent starts with. The refresh has to happen within
    // this call, as the next lines read the result without running the event loop.
    station.consent.setLicenseAccepted(!station.consent.licenseAccepted());
    QVERIFY(controller.available());
    QVERIFY(station.inputs->listings > 0);
}

void tst_AiVoiceCommandController::startupStatus()
{
    Station station;
    QVERIFY(!station.settings.aiVoicePaymentEnabled());
    // The first status depends on the payment switch at construction. Both make() calls use the
    // same station, so the second controller sees the switch turned on.
    QCOMPARE(station.make().statusMessage(), QStringLiteral("AI语音收款未开启"));
    station.settings.setAiVoicePaymentEnabled(true);
    QCOMPARE(station.make().statusMessage(), QStringLiteral("AI语音收款等待启动"));
    // Construction neither starts listening nor looks for devices, even with payment enabled; both
    // wait for an explicit call.
    QVERIFY(!station.controller->running());
    QVERIFY(!station.controller->available());
}

// Covers how the gateway address is cleaned and joined, what is passed on to the worker, and what
// remains when a reload finds no gateway.
void tst_AiVoiceCommandController::gatewayAndWorkerSettings()
{
    Station station;
    station.settings.setAiVoiceMicrophoneName(QStringLiteral("USB Microphone"));
    station.settings.setAiVoiceFarFieldEnabled(true);
    // Three trailing slashes must shrink so that the joined address has exactly one between host
    // and path, whether or not the path given below begins with its own.
    station.environment.set("NORVALY_ASR_GATEWAY_URL", "https://gw.test///");
    AiVoiceCommandController& controller = station.make();
    QVERIFY(controller.cloudRecognitionConfigured());
    QCOMPARE(
        controller.gatewayUrl(QStringLiteral("/api/asr/sentence")), QStringLiteral("https://gw.test/api/asr/sentence"));
    QCOMPARE(
        controller.gatewayUrl(QStringLiteral("api/asr/sentence")), QStringLiteral("https://gw.test/api/asr/sentence"));
    // The worker is told to leave the command itself to the cloud because a gateway is configured.
    // Further down, without a gateway, the same field turns to "local" even though the cloud
    // channel is selected.
    VoiceWorkerSettings worker = controller.buildWorkerSettings();
    QCOMPARE(worker.commandRecognition, QStringLiteral("cloud"));
    QCOMPARE(worker.microphoneName, QStringLiteral("USB Microphone"));
    QVERIFY(worker.farFieldEnabled);
    QCOMPARE(worker.paymentWakeWords, controller.voiceSettings().paymentWakeWords);
    QCOMPARE(worker.couponWakeWords, controller.voiceSettings().couponWakeWords);

    // The variables are read again on every reload.
    station.environment.set("NORVALY_ASR_GATEWAY_URL", "/");
    station.settings.setAiVoiceRecognitionChannel(QStringLiteral("cloud"));
    controller.reloadVoiceSettings();
    QVERIFY(!controller.cloudRecognitionConfigured());
    QVERIFY(!controller.cloudChannelActive());
    // Without a gateway the result is an empty string and not the bare path, so a caller can tell
    // that there is nowhere to send a request.
    QCOMPARE(controller.gatewayUrl(QStringLiteral("/api/asr/sentence")), QString());
    QCOMPARE(controller.buildWorkerSettings().commandRecognition, QStringLiteral("local"));
    QVERIFY(!controller.offlineVoiceResourcesAvailable());
}

void tst_AiVoiceCommandController::assistantHandlerCall()
{
    Station station;
    AiVoiceCommandController& controller = station.make();
    QVERIFY(!controller.callAssistantCommandHandler(QStringLiteral("今天收款多少")));
    QString seen;
    controller.setAssistantCommandHandler([&seen](const QString& t) {
        seen = t;
        return true;
    });
    QVERIFY(controller.callAssistantCommandHandler(QStringLiteral("今天收款多少")));
    QCOMPARE(seen, QStringLiteral("今天收款多少"));
    // An empty function takes the handler away again; the call must then return false and not
    // invoke the empty function, which would throw.
    controller.setAssistantCommandHandler({});
    QVERIFY(!controller.callAssistantCommandHandler(QStringLiteral("今天")));
    QCOMPARE(controller.parseAmountCentsForTest(QStringLiteral("十二块")), qint64(1200));
    // Fifty million yuan is refused, and a refused amount comes back as 0, so callers must not
    // treat 0 as a payment. Twelve yuan above gives 1200 cents.
    QCOMPARE(controller.parseAmountCentsForTest(QStringLiteral("五千万")), qint64(0));
}

// Runs the tests on a QCoreApplication, which has the event loop that sockets, processes and
// timers need but no windows. The test bodies that follow are ordinary member definitions; the
// generated code included next needs just the class declaration above.
QTEST_GUILESS_MAIN(tst_AiVoiceCommandController)
#include "tst_AiVoiceCommandController.moc"

void tst_AiVoiceCommandController::cloudSentenceRequest()
{
    CloudStation cloud;
    QVERIFY(cloud.gatewayStarted);
    AiVoiceCommandController& controller = cloud.station.make();
    const QByteArray wav = commandWavOfSilence(3600);
    // Hands over the audio as if the worker had delivered it, so the request can be tested without
    // a running worker. The empty first argument means that no wake word was heard along with it.
    controller.handleWorkerCommandAudio(QString(), wav, 16000, 3600);
    // Set within the call itself, before the gateway has had a chance to answer.
    QCOMPARE(controller.statusMessage(), QStringLiteral("正在识别语音指令"));
    QTRY_COMPARE_WITH_TIMEOUT(cloud.gateway.sentenceRequests().size(), 1, 5000);

    const RecordedRequest request = cloud.gateway.sentenceRequests().constFirst();
    QCOMPARE(request.header("Authorization"), QByteArray("Bearer gateway-token"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    const QJsonObject body = request.json();
    // Counts the fields so that an added one fails the test: the request is exactly the seven
    // values checked below.
    QCOMPARE(body.size(), 7);
    // A UUID in text form has 36 characters with its hyphens and 38 with braces; the gateway is to
    // get the form without them.
    QCOMPARE(body.value(QStringLiteral("requestId")).toString().size(), 36);
    QVERIFY(!body.value(QStringLiteral("requestId")).toString().startsWith(QLatin1Char('{')));
    QCOMPARE(body.value(QStringLiteral("clientId")).toString(), QStringLiteral("merlo-app"));
    QCOMPARE(body.value(QStringLiteral("audioFormat")).toString(), QStringLiteral("wav"));
    QCOMPARE(body.value(QStringLiteral("engine")).toString(), QStringLiteral("16k_zh"));
    QCOMPARE(body.value(QStringLiteral("sampleRate")).toInt(), 16000);
    QCOMPARE(body.value(QStringLiteral("audioDurationMs")).toInt(), 3600);
    // Decoding must return the very bytes that were handed in, header included, so the controller
    // may not convert or trim the audio on the way.
    QCOMPARE(QByteArray::fromBase64(body.value(QStringLiteral("audioBase64")).toString().toLatin1()), wav);

    // Each request carries its own id.
    controller.handleWorkerCommandAudio(QString(), wav, 16000, 3600);
    QTRY_COMPARE_WITH_TIMEOUT(cloud.gateway.sentenceRequests().size(), 2, 5000);
    QVERIFY(cloud.gateway.sentenceRequests().at(1).json().value(QStringLiteral("requestId"))
        != body.value(QStringLiteral("requestId")));
}

// Pairs gateway replies with the resulting transcript, signal and status. Successful rows show
// when a wake word is put in front of the recognised text; failure rows show which message reaches
// the user, and they expect an empty transcript.
void tst_AiVoiceCommandController::cloudSentenceReply_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QString>("wakeWord"); // as the worker heard it
    QTest::addColumn<QString>("transcript"); // in the command signal; "<wake>" stands for the payment wake word
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("status");

    // Builds a successful reply, so the rows that use it differ only in the recognised text.
    const auto sentence = [](const QString& text) {
        return FakeReply::json(QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("result"), text } });
    };
    QTest::newRow("bare amount gets the wake word")
        << sentence(QStringLiteral("十二块")) << QString() << QStringLiteral("<wake>十二块")
        << QStringLiteral("amount 1200") << QStringLiteral("语音识别已完成");
    // The wake word reported by the worker takes precedence over the configured one. The reply "
    // 三十 " is trimmed and joined to give "掌柜收款三十", which parses as 3000 cents.
    QTest::newRow("the worker's wake word in front")
        << sentence(QStringLiteral(" 三十 ")) << QStringLiteral("掌柜收款") << QStringLiteral("掌柜收款三十")
        << QStringLiteral("amount 3000") << QStringLiteral("语音识别已完成");
    // The text already begins as a payment command, so putting a wake word in front would only
    // alter what the user said.
    QTest::newRow("payment prefix unchanged")
        << sentence(QStringLiteral("收款十二块")) << QString() << QStringLiteral("收款十二块")
        << QStringLiteral("amount 1200") << QStringLiteral("语音识别已完成");
    QTest::newRow("wake word already spoken")
        << sentence(QStringLiteral("掌柜收款十块")) << QString() << QStringLiteral("掌柜收款十块")
        << QStringLiteral("amount 1000") << QStringLiteral("语音识别已完成");
    FakeReply notJson;
    notJson.body = "not json";
    QTest::newRow("not JSON") << notJson << QString() << QString() << QStringLiteral("ignored 云语音识别失败")
                              << QStringLiteral("云语音识别失败");
    // A result without the ok field counts as a failure. Taking the text anyway would start a
    // payment of 1200 cents from a reply that does not claim success.
    QTest::newRow("no ok") << FakeReply::json(QJsonObject { { QStringLiteral("result"), QStringLiteral("十二块") } })
                           << QString() << QString() << QStringLiteral("ignored 云语音识别失败")
                           << QStringLiteral("云语音识别失败");
    // An error text from the gateway is passed on unchanged, as the reason in the signal and as
    // the status; the general message is for replies without a usable one.
    QTest::newRow("ok false with error") << FakeReply::json(
        QJsonObject { { QStringLiteral("ok"), false }, { QStringLiteral("error"), QStringLiteral("额度不足") } })
                                         << QString() << QString() << QStringLiteral("ignored 额度不足")
                                         << QStringLiteral("额度不足");
    // A number in the error field is no message to show, so the general text takes its place.
    QTest::newRow("ok false, error not text")
        << FakeReply::json(QJsonObject { { QStringLiteral("ok"), false }, { QStringLiteral("error"), 7 } }) << QString()
        << QString() << QStringLiteral("ignored 云语音识别失败") << QStringLiteral("云语音识别失败");
    // Recognition succeeded but heard nothing. This must be caught before the wake word is put in
    // front, or the blank text would turn into a command.
    QTest::newRow("empty sentence") << sentence(QStringLiteral("  ")) << QString() << QString()
                                    << QStringLiteral("ignored 没有识别到语音指令")
                                    << QStringLiteral("没有识别到语音指令");
    // The body of an HTTP error is not read; the text after the colon is the network layer's.
    QTest::newRow("HTTP 500") << FakeReply::json(
        QJsonObject { { QStringLiteral("ok"), true }, { QStringLiteral("result"), QStringLiteral("十二块") } }, 500)
                              << QString() << QString() << QStringLiteral("ignored 云语音识别失败：")
                              << QStringLiteral("云语音识别失败：");
}

// Lets the gateway give the prepared reply to one short recording and follows it to the emitted
// signal and the status.
void tst_AiVoiceCommandController::cloudSentenceReply()
{
    QFETCH(FakeReply, reply);
    QFETCH(QString, wakeWord);
    QFETCH(QString, transcript);
    QFETCH(QString, outcome);
    QFETCH(QString, status);

    CloudStation cloud;
    QVERIFY(cloud.gatewayStarted);
    cloud.gateway.answer(reply);
    AiVoiceCommandController& controller = cloud.station.make();
    // The configured wake word can be read only from a finished controller, so the placeholder is
    // replaced after make() and before Outcomes takes its copy of the expected transcript.
    transcript.replace(QStringLiteral("<wake>"), controller.voiceSettings().paymentWakeWord);
    Outcomes outcomes(controller, transcript);
    controller.handleWorkerCommandAudio(wakeWord, commandWavOfSilence(1000), 16000, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.lines.size(), 1, 5000);
    if (outcome.endsWith(QStringLiteral("："))) {
        // The network text follows the colon.
        QVERIFY2(outcomes.lines.constFirst().startsWith(outcome), qPrintable(outcomes.lines.constFirst()));
        // The message must go on after the colon; the beginning alone would leave the user without
        // the cause.
        QVERIFY(outcomes.lines.constFirst().size() > outcome.size());
        QVERIFY(controller.statusMessage().startsWith(status));
        QCOMPARE(QStringLiteral("ignored ") + controller.statusMessage(), outcomes.lines.constFirst());
    } else {
        QCOMPARE(outcomes.lines, QStringList { outcome });
        QCOMPARE(controller.statusMessage(), status);
    }
    // One recording leads to one request, whatever the reply: a failure is reported and not
    // retried.
    QCOMPARE(cloud.gateway.sentenceRequests().size(), 1);
}

// Fixes what is turned away before a request is made. The limit is 400 ms inclusive, so 399 is
// refused and 400 is sent.
void tst_AiVoiceCommandController::workerAudioRefused_data()
{
    QTest::addColumn<bool>("gateway");
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<bool>("emptyWav");
    QTest::addColumn<QString>("refusal"); // empty: sent

    QTest::newRow("399 ms") << true << 399 << false << QStringLiteral("没有识别到语音指令");
    QTest::newRow("400 ms sent") << true << 400 << false << QString();
    // The stated duration of 3600 ms would pass, so the empty data has to be checked in its own
    // right.
    QTest::newRow("no audio") << true << 3600 << true << QStringLiteral("没有识别到语音指令");
    QTest::newRow("no gateway") << false << 3600 << false << QStringLiteral("云语音识别服务未配置");
}

void tst_AiVoiceCommandController::workerAudioRefused()
{
    QFETCH(bool, gateway);
    QFETCH(int, durationMs);
    QFETCH(bool, emptyWav);
    QFETCH(QString, refusal);

    CloudStation cloud;
    QVERIFY(cloud.gatewayStarted);
    // Overrides the address that CloudStation has just set, and does so before make() reads it.
    if (!gateway)
        cloud.station.environment.set("NORVALY_ASR_GATEWAY_URL", "/");
    AiVoiceCommandController& controller = cloud.station.make();
    Outcomes outcomes(controller, QString());
    controller.handleWorkerCommandAudio(
        QString(), emptyWav ? QByteArray() : commandWavOfSilence(durationMs), 16000, durationMs);
    // The accepted row waits for its request to arrive and ends here. Refusals are decided inside
    // the call, so the lines below compare signal and status without waiting.
    if (refusal.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(cloud.gateway.sentenceRequests().size(), 1, 5000);
        QCOMPARE(cloud.gateway.sentenceRequests().constFirst().json().value(QStringLiteral("audioDurationMs")).toInt(),
            durationMs);
        return;
    }
    QCOMPARE(outcomes.lines, QStringList { QStringLiteral("ignored ") + refusal });
    QCOMPARE(controller.statusMessage(), refusal);
}

// After a cancel, audio that the worker still delivers is dropped for 6500 ms. The test stands on
// both sides of that limit with a clock of its own and then checks that the window does not
// outlive its first accepted recording.
void tst_AiVoiceCommandController::workerAudioAfterCancel()
{
    CloudStation cloud;
    QVERIFY(cloud.gatewayStarted);
    // The window is set only while the engine exists: listening runs on the scripted worker.
    ScriptedVoiceWorker worker(QStringLiteral(FAKE_SHERPA_LIBRARY));
    cloud.station.settings.setAiVoicePaymentEnabled(true);
    cloud.station.settings.setAiVoiceRecognitionChannel(QStringLiteral("sherpa"));
    qint64 now = 5000000;
    AiVoiceCommandController& controller = cloud.station.make();
    // Replaces the controller's clock so that the window can be crossed without waiting; the
    // lambda refers to the local variable, which is changed between the calls.
    controller.setClock([&now] { return now; });
    QVERIFY(controller.start());
    cloud.gateway.answerSentence(QStringLiteral("十二块"));
    Outcomes outcomes(controller, controller.voiceSettings().paymentWakeWord + QStringLiteral("十二块"));

    controller.cancelListenOnce();
    const QString statusAfterCancel = controller.statusMessage();
    // One millisecond before the limit: the audio is dropped, and silently, since the status after
    // the cancel must stay as it was. The next step completes the 6500 ms and the same audio is
    // sent.
    now += 6499;
    controller.handleWorkerCommandAudio(QString(), commandWavOfSilence(1000), 16000, 1000);
    QCOMPARE(controller.statusMessage(), statusAfterCancel);
    now += 1;
    controller.handleWorkerCommandAudio(QString(), commandWavOfSilence(1000), 16000, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(outcomes.lines, QStringList { QStringLiteral("amount 1200") }, 5000);
    // A total of one request shows that the earlier recording was discarded and not merely held
    // back until the window ended.
    QCOMPARE(cloud.gateway.sentenceRequests().size(), 1);

    // The window closed with that audio: the next is sent at once.
    controller.handleWorkerCommandAudio(QString(), commandWavOfSilence(1000), 16000, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(cloud.gateway.sentenceRequests().size(), 2, 5000);
}

// Two ways in which a single recording is refused: a channel without manual commands, and the
// cloud channel with no device that can record. Both return false and leave an explanation in the
// status.
void tst_AiVoiceCommandController::listenOnceOutsideCloud()
{
    CloudStation cloud;
    cloud.station.settings.setAiVoiceRecognitionChannel(QStringLiteral("windows"));
    AiVoiceCommandController& controller = cloud.station.make();
    QVERIFY(!controller.listenOnce());
    QCOMPARE(controller.statusMessage(), QStringLiteral("当前平台暂不支持手动语音指令"));

    // A cloud recording needs a real device; the scripted inputs have none.
    cloud.station.settings.setAiVoiceRecognitionChannel(QStringLiteral("cloud"));
    // Attached after the first refusal, so the single count below belongs to the failed cloud
    // recording.
    QSignalSpy ignored(&controller, &AiVoiceCommandController::transcriptIgnored);
    QVERIFY(!controller.listenOnce());
    QVERIFY(!controller.cloudListening());
    QCOMPARE(controller.statusMessage(), QStringLiteral("当前麦克风不支持16k录音"));
    QCOMPARE(ignored.size(), 1);
}

// The stops and starts are totals for the whole test and include the initial start, so "1 stop, 2
// starts" describes a single restart.
void tst_AiVoiceCommandController::settingsChangeRestart_data()
{
    QTest::addColumn<bool>("startedFirst");
    QTest::addColumn<QStringList>("changes"); // setting=value, all within one restart delay
    QTest::addColumn<int>("stops");
    QTest::addColumn<int>("starts");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("status");

    const QString waiting = QStringLiteral("AI语音收款正在等待唤醒");
    // Three changes within one delay are collected: one stop and one new launch, not three of
    // each.
    QTest::newRow("three changes, one restart")
        << true
        << QStringList { QStringLiteral("microphone=Desk Mic"), QStringLiteral("sensitivity=high"),
               QStringLiteral("farField=1") }
        << 1 << 2 << true << waiting;
    // The delayed check compares the settings then in force with those the worker was started
    // with. Going to "high" and back to "normal" leaves no difference, so the worker is not
    // stopped.
    QTest::newRow("a change reverted") << true
                                       << QStringList { QStringLiteral("sensitivity=high"),
                                              QStringLiteral("sensitivity=normal") }
                                       << 0 << 1 << true << waiting;
    // The check finds payment switched off, so the worker is stopped without a successor.
    QTest::newRow("payment disabled") << true << QStringList { QStringLiteral("enabled=0") } << 1 << 1 << false
                                      << QStringLiteral("AI语音收款未开启");
    // Payment is enabled but nothing has been started. The delayed check then begins listening
    // itself, which gives one start and nothing to stop.
    QTest::newRow("a change before the page started listening")
        << false << QStringList { QStringLiteral("farField=1") } << 0 << 1 << true << waiting;
    // Custom wake words take effect only through the keyword generation's own check.
    QTest::newRow("custom words schedule nothing")
        << true << QStringList { QStringLiteral("customWords=1") } << 0 << 1 << true << waiting;
}

// Applies the changes back to back, shows that nothing happens at first, then waits for the
// delayed check and compares the number of stops and starts, the state and the status.
void tst_AiVoiceCommandController::settingsChangeRestart()
{
    QFETCH(bool, startedFirst);
    QFETCH(QStringList, changes);
    QFETCH(int, stops);
    QFETCH(int, starts);
    QFETCH(bool, running);
    QFETCH(QString, status);

    WorkerStation rig;
    SettingsController& settings = rig.station.settings;
    // The row that changes the sensitivity and reverts it makes sense only if "normal" is the
    // initial value.
    QCOMPARE(settings.aiVoiceSensitivity(), QStringLiteral("normal"));
    AiVoiceCommandController& controller = rig.make();
    qint64 firstWorker = 0;
    if (startedFirst) {
        QVERIFY(controller.start());
        QVERIFY(controller.running());
        QTRY_COMPARE_WITH_TIMEOUT(rig.continuousStarts(), 1, 5000);
        // Remembered to tell a worker that kept running from one that was replaced, which the
        // number of launches alone would show less directly.
        firstWorker = controller.voiceEngine()->workerProcessId();
    }
    const int listingsBefore = rig.station.inputs->listings;
    for (const QString& change : std::as_const(changes)) {
        const QString name = change.section(QLatin1Char('='), 0, 0);
        const QString value = change.section(QLatin1Char('='), 1);
        if (name == QLatin1String("microphone"))
            settings.setAiVoiceMicrophoneName(value);
        else if (name == QLatin1String("sensitivity"))
            settings.setAiVoiceSensitivity(value);
        else if (name == QLatin1String("farField"))
            settings.setAiVoiceFarFieldEnabled(value == QLatin1String("1"));
        else if (name == QLatin1String("enabled"))
            settings.setAiVoicePaymentEnabled(value == QLatin1String("1"));
        else if (name == QLatin1String("customWords"))
            settings.setAiVoiceCustomWakeWordsEnabled(value == QLatin1String("1"));
        else
            QFAIL(qPrintable(change));
    }
    // Nothing happens before the delay has passed.
    QCOMPARE(rig.stops(), 0);
    QCOMPARE(rig.continuousStarts(), startedFirst ? 1 : 0);
    // Looking at the first change is enough because the custom word row contains no other change;
    // a row that mixed them would need a different test here.
    const bool schedules = !changes.constFirst().startsWith(QLatin1String("customWords"));
    QCOMPARE(controller.restartPending(), schedules);
    // The check is awaited before the launches are counted. Where no restart is expected, the
    // number of starts is already right, and the comparison below would pass before the check had
    // run at all.
    if (schedules)
        QTRY_COMPARE_WITH_TIMEOUT(rig.restartChecks(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.continuousStarts(), starts, 5000);
    QCOMPARE(rig.stops(), stops);
    QCOMPARE(controller.running(), running);
    QCOMPARE(controller.statusMessage(), status);
    // A check that finds the signature unchanged still looks at the devices again, and the
    // worker listens on uninterrupted.
    if (schedules && stops == 0 && startedFirst)
        QVERIFY(rig.station.inputs->listings > listingsBefore);
    if (startedFirst && starts == 1 && running)
        QCOMPARE(controller.voiceEngine()->workerProcessId(), firstWorker);
    // Repeated at the end to show that several changes led to a single check and that no further
    // one followed.
    QCOMPARE(rig.restartChecks(), schedules ? 1 : 0);
}

void tst_AiVoiceCommandController::pauseWhileSpeaking_data()
{
    QTest::addColumn<bool>("startedFirst");
    QTest::addColumn<bool>("disableDuringSpeech");
    QTest::addColumn<int>("startsAfterSpeech");
    QTest::addColumn<bool>("runningAfterSpeech");

    QTest::newRow("listening resumes") << true << false << 2 << true;
    QTest::newRow("not listening before: stays so") << false << false << 0 << false;
    // The payment switch is turned off during the announcement, so its end must not bring back the
    // listening that was interrupted: the one start is the original one.
    QTest::newRow("payment turned off meanwhile") << true << true << 1 << false;
}

// An announcement stops the worker at once, blocks new listening while it lasts, and its end
// resumes listening only if that was active before and is still allowed.
void tst_AiVoiceCommandController::pauseWhileSpeaking()
{
    QFETCH(bool, startedFirst);
    QFETCH(bool, disableDuringSpeech);
    QFETCH(int, startsAfterSpeech);
    QFETCH(bool, runningAfterSpeech);

    const QString paused = QStringLiteral("应用正在播报，AI语音收款暂停监听");
    WorkerStation rig;
    // The pause is a setting, so it is switched on explicitly instead of relying on its default.
    rig.station.settings.setAiVoicePauseDuringSpeechEnabled(true);
    AiVoiceCommandController& controller = rig.make();
    if (startedFirst) {
        QVERIFY(controller.start());
        QTRY_COMPARE_WITH_TIMEOUT(rig.continuousStarts(), 1, 5000);
    }

    controller.setApplicationSpeechActive(true);
    QVERIFY(!controller.running());
    QCOMPARE(controller.statusMessage(), paused);
    // A stop is requested only if there was something to stop; the pause text is shown in either
    // case.
    QCOMPARE(rig.stops(), startedFirst ? 1 : 0);
    // Nothing starts listening while the station speaks.
    QVERIFY(!controller.start());
    QVERIFY(!controller.listenOnce());
    QCOMPARE(controller.statusMessage(), paused);
    if (disableDuringSpeech) {
        rig.station.settings.setAiVoicePaymentEnabled(false);
        QVERIFY(controller.restartPending());
        // The check during the pause only repeats the pause.
        QTRY_VERIFY_WITH_TIMEOUT(!controller.restartPending(), 5000);
        // The pending check has fired, but it returned to the pause without comparing the
        // settings, so its log line is absent. The decision about the changed switch is left to
        // the end of the announcement.
        QCOMPARE(rig.restartChecks(), 0);
        QCOMPARE(controller.statusMessage(), paused);
    }

    controller.setApplicationSpeechActive(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.continuousStarts(), startsAfterSpeech, 5000);
    QCOMPARE(controller.running(), runningAfterSpeech);
    if (runningAfterSpeech)
        QCOMPARE(controller.statusMessage(), QStringLiteral("AI语音收款正在等待唤醒"));

    // Speech that starts and ends again while nothing listened starts nothing.
    if (!runningAfterSpeech) {
        // The earlier interruption must not be remembered: after a pause that had nothing to
        // interrupt, its end has nothing to resume.
        controller.setApplicationSpeechActive(true);
        controller.setApplicationSpeechActive(false);
        QCOMPARE(rig.continuousStarts(), startsAfterSpeech);
        QVERIFY(!controller.running());
    }
}

// Calling start() while already listening replaces the worker process but keeps the engine object,
// and observers see no interruption.
void tst_AiVoiceCommandController::secondStartReplacesWorker()
{
    WorkerStation rig;
    AiVoiceCommandController& controller = rig.make();
    // Attached before the first start, so the count of 1 checked below covers both starts: the
    // running state must not drop to false and back while the worker is exchanged.
    QSignalSpy running(&controller, &AiVoiceCommandController::runningChanged);
    QVERIFY(controller.start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.continuousStarts(), 1, 5000);
    SherpaOnnxVoiceEngine* engine = controller.voiceEngine();
    QVERIFY(engine);
    const qint64 firstWorker = engine->workerProcessId();
    QVERIFY(firstWorker > 0);
    const QString firstStatus = controller.statusMessage();

    QSignalSpy status(&controller, &AiVoiceCommandController::statusMessageChanged);
    QVERIFY(controller.start());
    QCOMPARE(controller.voiceEngine(), engine); // made once, never again
    QTRY_COMPARE_WITH_TIMEOUT(rig.continuousStarts(), 2, 5000);
    QVERIFY(engine->workerProcessId() > 0);
    // A different process id proves that the old worker was really replaced and not just left
    // running under the same engine.
    QVERIFY(engine->workerProcessId() != firstWorker);
    QVERIFY(controller.running());
    QCOMPARE(running.size(), 1);
    QCOMPARE(firstStatus, QStringLiteral("AI语音收款正在等待唤醒"));
    QCOMPARE(controller.statusMessage(), QStringLiteral("AI语音收款正在等待唤醒"));

    controller.stop();
    QVERIFY(!controller.running());
    // An id of 0 stands for no worker process; the engine object itself is still there after a
    // stop.
    QCOMPARE(engine->workerProcessId(), qint64(0));
    QCOMPARE(controller.statusMessage(), QStringLiteral("AI语音收款已停止"));
}

// With the cloud channel, being available does not mean listening continuously: start() returns
// false, no running change is signalled, and the status points the user to the microphone button.
void tst_AiVoiceCommandController::cloudStartNeverRuns()
{
    CloudStation cloud;
    QVERIFY(cloud.gatewayStarted);
    cloud.station.settings.setAiVoicePaymentEnabled(true);
    cloud.station.settings.setAiVoiceRecognitionChannel(QStringLiteral("cloud"));
    AiVoiceCommandController& controller = cloud.station.make();
    QSignalSpy running(&controller, &AiVoiceCommandController::runningChanged);
    QVERIFY(!controller.start());
    QVERIFY(controller.available());
    QVERIFY(!controller.running());
    QCOMPARE(running.size(), 0);
    QCOMPARE(controller.statusMessage(),
        QStringLiteral("电脑端云端识别可用，请点击麦克风按钮说收款指令；持续唤醒监听正在接入"));
    // The engine is created on demand for the offline worker, so the cloud channel must leave it
    // unset.
    QVERIFY(!controller.voiceEngine());

    // Disabled payment stops, whatever the channel.
    cloud.station.settings.setAiVoicePaymentEnabled(false);
    QVERIFY(!controller.start());
    QCOMPARE(controller.statusMessage(), QStringLiteral("AI语音收款未开启"));
}

// A launch failure has to be reported by start() itself: it returns false, the controller does not
// count as running and the status names the cause.
void tst_AiVoiceCommandController::workerStartFailure()
{
    WorkerStation rig;
    // Present but not executable: the resources look complete and the launch fails.
    QVERIFY(QFile::setPermissions(rig.worker.scriptPath(), QFile::ReadOwner | QFile::WriteOwner));
    AiVoiceCommandController& controller = rig.make();
    QVERIFY(!controller.start());
    QVERIFY(!controller.running());
    // The text after the colon comes from the failed launch and can differ between systems, so
    // just the fixed beginning is compared.
    QVERIFY2(controller.statusMessage().startsWith(QStringLiteral("本地离线语音识别进程无法启动：")),
        qPrintable(controller.statusMessage()));
}

void tst_AiVoiceCommandController::settingsPages_data()
{
    QTest::addColumn<bool>("microphonePage");
    QTest::addColumn<bool>("launches");

    QTest::newRow("microphone page opens") << true << true;
    QTest::newRow("microphone page missing") << true << false;
    QTest::newRow("speech page opens") << false << true;
    QTest::newRow("speech page missing") << false << false;
}

// Opens one of the two system pages and checks the result, the page requested and the delayed look
// at the devices that follows, in which a microphone enabled by the user would be found.
void tst_AiVoiceCommandController::settingsPages()
{
    QFETCH(bool, microphonePage);
    QFETCH(bool, launches);

    WorkerStation rig;
    AiVoiceCommandController& controller = rig.make();
    AiVoiceCommandController::Timings timings;
    // Shortens the delay before the devices are looked at again, so that the test need not wait
    // for the regular one.
    timings.settingsPageRefreshMs = 100;
    controller.setTimings(timings);
    // Both pages get the same answer; which of them was requested is told by the recorded names
    // below.
    rig.settingsPages->microphoneOpens = launches;
    rig.settingsPages->speechOpens = launches;
    QVERIFY(!controller.available());
    const bool opened
        = microphonePage ? controller.openMicrophoneSettings() : controller.openSpeechRecognitionSettings();
    QCOMPARE(opened, launches);
    // The attempt is recorded even where the page does not open, so this comparison holds for all
    // four rows.
    QCOMPARE(rig.settingsPages->opened,
        QStringList { microphonePage ? QStringLiteral("microphone") : QStringLiteral("speech") });
    // The devices are looked at again afterwards, launched or not.
    QCOMPARE(rig.station.inputs->listings, 0);
    // Attaching the spy after the page was requested misses nothing: the line above has shown that
    // no device has been listed yet, so the refresh is still to come.
    QSignalSpy availability(&controller, &AiVoiceCommandController::availabilityChanged);
    QVERIFY(availability.wait(5000));
    QVERIFY(controller.available());

    // The answer reflects the devices at the time of the call. Once only the monitor is left, the
    // next call must return false and not repeat the earlier result.
    QVERIFY(controller.requestRecordAudioPermission());
    rig.station.inputs->inputs = { monitorInput };
    QVERIFY(!controller.requestRecordAudioPermission());
}

namespace {

// The nine preset lines as the spotter reads them; the tokens are the model's pinyin, tone marks included.
const QByteArray presetKeywordLines = "n ǐ h ǎo x iǎo l íng @你好小铃\n"
                                      "zh ǎng g uì sh ōu k uǎn @掌柜收款\n"
                                      "zh ǎng g uì sh ōu y ín @掌柜收银\n"
                                      "x iǎo l íng sh ōu k uǎn @小铃收款\n"
                                      "t uán g òu h é x iāo @团购核销\n"
                                      "t uán g òu m ǎi d ān @团购买单\n"
                                      "t uán g òu q uàn h é x iāo @团购券核销\n"
                                      "x iǎo l íng h é x iāo @小铃核销\n"
                                      "x iǎo l íng t uán g òu h é x iāo @小铃团购核销\n";
// The same nine words in the same order, but with the plain word on both sides of the @ sign
// instead of its pinyin tokens on the left.
const QByteArray presetRawLines = "你好小铃 @你好小铃\n掌柜收款 @掌柜收款\n掌柜收银 @掌柜收银\n小铃收款 @小铃收款\n"
                                  "团购核销 @团购核销\n团购买单 @团购买单\n团购券核销 @团购券核销\n小铃核销 @小铃核销\n"
                                  "小铃团购核销 @小铃团购核销\n";

// A file that cannot be opened gives a marker text, so a comparison fails visibly and a missing
// file is not mistaken for an empty one.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// The last column is both the expected number of keyword lines and the sign of success: 0 means
// that the generation must refuse and leave the existing files as they are.
void tst_AiVoiceCommandController::wakeKeywordFiles_data()
{
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("paymentWords");
    QTest::addColumn<QString>("couponWords");
    QTest::addColumn<QString>("tokensFile"); // "all", "none", or the one token left out
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("lines"); // 0: both files untouched

    // A custom word is filled in but the switch is off, so it must be ignored and the nine presets
    // written alone.
    QTest::newRow("custom words off: the presets")
        << false << QStringLiteral("老板收钱") << QString() << QStringLiteral("all")
        << QStringLiteral("已恢复系统预设唤醒词，正在重启语音监听") << 9;
    // The custom word is added to the presets and does not replace them: nine and one make ten
    // lines.
    QTest::newRow("one custom payment word") << true << QStringLiteral("老板收钱") << QString() << QStringLiteral("all")
                                             << QStringLiteral("唤醒词预处理完成，已生成 10 个语音唤醒词") << 10;
    // Payment and coupon words lead to different actions, so one word in both lists could not be
    // told apart and the whole generation is refused.
    QTest::newRow("a word in both lists")
        << true << QStringLiteral("老板收钱") << QStringLiteral("老板收钱") << QStringLiteral("all")
        << QStringLiteral("核销唤醒词“老板收钱”和收款唤醒词重复，请换一个") << 0;
    QTest::newRow("custom words on, none given")
        << true << QString() << QString() << QStringLiteral("all")
        << QStringLiteral("已开启自定义语音唤醒词，请至少填写一个收款或核销唤醒词") << 0;
    QTest::newRow("a Latin letter") << true << QStringLiteral("老板a收钱") << QString() << QStringLiteral("all")
                                    << QStringLiteral("收款唤醒词“老板a收钱”只能使用中文，暂不支持字符“a”") << 0;
    QTest::newRow("no tokens.txt") << false << QString() << QString() << QStringLiteral("none")
                                   << QStringLiteral("未找到 KWS tokens.txt，请先部署本地离线唤醒环境包") << 0;
    // The token belongs to the first preset, "你好小铃", which is why that word is named in the
    // message. One missing token is enough to write nothing.
    QTest::newRow("a token the model lacks")
        << false << QString() << QString() << QStringLiteral("íng")
        << QStringLiteral("KWS 模型 tokens.txt 不支持唤醒词“你好小铃”的拼音 token：íng") << 0;
}

// Sets up a model folder with a token list made for the row and old keyword files, runs the
// generation and compares both files byte for byte.
void tst_AiVoiceCommandController::wakeKeywordFiles()
{
    QFETCH(bool, custom);
    QFETCH(QString, paymentWords);
    QFETCH(QString, couponWords);
    QFETCH(QString, tokensFile);
    QFETCH(QString, status);
    QFETCH(int, lines);

    Station station;
    SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
    QVERIFY(root.isValid());
    station.environment.set("NORVALY_SHERPA_ONNX_DIR", root.path().toLocal8Bit());
    station.settings.setAiVoiceCustomWakeWordsEnabled(custom);
    station.settings.setAiVoiceCustomPaymentWakeWords(paymentWords);
    station.settings.setAiVoiceCustomCouponWakeWords(couponWords);

    // A small token list: what the words need, some lines with numbers and some without.
    QStringList needed;
    // Derives the token list from the same pinyin lookup that the words go through, so the list
    // holds what they need without being written out by hand.
    for (const QString& word : WakeWordKeywords::presetWakeWords() + QStringList { QStringLiteral("老板收钱") }) {
        for (const QChar c : word) {
            for (const QString& token : PinyinTokenTable::lookup(c).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                // Leaves out duplicates and the one token named by the row. The words "all" and
                // "none" match no pinyin token and so remove nothing.
                if (!needed.contains(token) && token != tokensFile)
                    needed.append(token);
            }
        }
    }
    QByteArray tokenText = "<blk> 0\n\n";
    // Tokens at odd positions get a number and the others stand alone: the first is written as it
    // is, the second with a 2 after it. Together with the blank line above, this makes the reader
    // cope with both forms and with empty lines.
    for (qsizetype i = 0; i < needed.size(); ++i)
        tokenText += (i % 2 ? needed.at(i) + QStringLiteral(" %1").arg(i + 1) : needed.at(i)).toUtf8() + "\n";
    if (tokensFile == QLatin1String("none"))
        QVERIFY(QFile::remove(root.filePath(QStringLiteral("kws/tokens.txt"))));
    else
        QVERIFY(root.writeFile(QStringLiteral("kws/tokens.txt"), tokenText));
    // Known old contents make both outcomes visible: a refusal must keep them, and a success must
    // replace them instead of appending.
    QVERIFY(root.writeFile(QStringLiteral("kws/keywords.txt"), "old keywords\n"));
    QVERIFY(root.writeFile(QStringLiteral("kws/keywords_raw.txt"), "old raw\n"));

    AiVoiceCommandController& controller = station.make();
    MessageCapture log;
    QCOMPARE(controller.generateSherpaWakeKeywords(), lines > 0);
    QCOMPARE(controller.statusMessage(), status);
    const QByteArray keywords = readWholeFile(root.filePath(QStringLiteral("kws/keywords.txt")));
    const QByteArray raw = readWholeFile(root.filePath(QStringLiteral("kws/keywords_raw.txt")));
    if (lines == 0) {
        QCOMPARE(keywords, QByteArray("old keywords\n"));
        QCOMPARE(raw, QByteArray("old raw\n"));
        // A refused generation changes nothing for the worker, so it must not schedule a restart
        // either.
        QVERIFY(!controller.restartPending());
        return;
    }
    QCOMPARE(keywords.count('\n'), lines);
    QVERIFY(keywords.startsWith(presetKeywordLines));
    QVERIFY(raw.startsWith(presetRawLines));
    if (lines == 10) {
        // Custom words come after the presets, so the text beyond the preset part must be exactly
        // the one added line.
        QCOMPARE(keywords.mid(presetKeywordLines.size()), QStringLiteral("l ǎo b ǎn sh ōu q ián @老板收钱\n").toUtf8());
        QCOMPARE(raw.mid(presetRawLines.size()), QStringLiteral("老板收钱 @老板收钱\n").toUtf8());
    } else {
        QCOMPARE(keywords, presetKeywordLines);
        QCOMPARE(raw, presetRawLines);
    }
    // Listening is checked again once the delay has passed.
    QVERIFY(controller.restartPending());
    QTRY_COMPARE_WITH_TIMEOUT(log.starting(QStringLiteral("AI voice restart check:")).size(), 1, 5000);
}
