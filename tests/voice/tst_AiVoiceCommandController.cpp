#include "FakeTonePlayer.h"
#include "ScopedEnvironment.h"
#include "ScriptedAudioInputs.h"
#include "TestFolders.h"
#include "core/PrivacyConsentController.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"
#include "voice/AiVoiceCommandController.h"
#include "voice/CommandCue.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

const AudioInputEntry monitorInput { QStringLiteral("Monitor of Built-in Audio"), true };
const AudioInputEntry stereoMixInput { QStringLiteral("立体声混音 (Realtek Audio)") };
const AudioInputEntry usbInput { QStringLiteral("USB Microphone") };
const AudioInputEntry lineInInput { QStringLiteral("Line In") };

// One controller over real settings, scripted audio inputs and a cue on a hand-moved clock.
struct Station {
    Station()
    {
        for (const char* name : { "NORVALY_ASR_GATEWAY_URL", "ZRVT_ASR_GATEWAY_URL", "NORVALY_ASR_GATEWAY_TOKEN",
                 "ZRVT_ASR_GATEWAY_TOKEN", "NORVALY_SHERPA_ONNX_WORKER", "NORVALY_SHERPA_ONNX_DIR" })
            environment.set(name, QByteArray());
    }

    AiVoiceCommandController& make()
    {
        controller.emplace(&settings, &consent);
        controller->setAudioInputProvider(inputs);
        controller->setCommandCue(cue);
        controller->setApplicationDir(programDir.path());
        return *controller;
    }

    ScopedEnvironment environment;
    TestFolders folders;
    QTemporaryDir programDir;
    QSettings qsettings { folders.root() + QStringLiteral("/org.ini"), QSettings::IniFormat };
    SettingsStore store { &qsettings, folders.root() + QStringLiteral("/config.json") };
    SettingsController settings { &store, store.load(defaultSettings()) };
    PrivacyConsentController consent { &qsettings };
    std::shared_ptr<ScriptedAudioInputs> inputs = std::make_shared<ScriptedAudioInputs>();
    std::shared_ptr<FakeTonePlayer> tones = std::make_shared<FakeTonePlayer>();
    quint64 nowMs = 1000000;
    std::shared_ptr<CommandCue> cue = std::make_shared<CommandCue>(tones, [this] { return nowMs; });
    std::optional<AiVoiceCommandController> controller;
};

// Every command signal as one line, checking that each carries the transcript as received.
struct Outcomes {
    Outcomes(AiVoiceCommandController& controller, const QString& expectedTranscript)
    {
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
        QObject::connect(&controller, &AiVoiceCommandController::couponCountRequested, &controller,
            [record](int count, bool all, const QString& t) {
                record(QStringLiteral("count %1 %2").arg(count).arg(all ? "all" : "some"), t);
            });
        QObject::connect(&controller, &AiVoiceCommandController::assistantCommandHandled, &controller,
            [record](const QString& t) { record(QStringLiteral("assistant"), t); });
        QObject::connect(&controller, &AiVoiceCommandController::transcriptIgnored, &controller,
            [record](const QString& t, const QString& reason) { record(QStringLiteral("ignored ") + reason, t); });
    }

    QStringList lines;
};

} // namespace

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
};

void tst_AiVoiceCommandController::commands_data()
{
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<int>("handler"); // -1 none, 0 declines, 1 accepts
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("tones");

    QTest::newRow("wake word and amount")
        << QStringLiteral("你好小铃收款十二元") << -1 << QStringLiteral("amount 1200") << 1;
    QTest::newRow("punctuation kept in the signal")
        << QStringLiteral("你好小铃，收款十二块五。") << -1 << QStringLiteral("amount 1250") << 1;
    QTest::newRow("second preset") << QStringLiteral("掌柜收款三十") << -1 << QStringLiteral("amount 3000") << 1;
    QTest::newRow("fourth preset") << QStringLiteral("小铃收款十块") << -1 << QStringLiteral("amount 1000") << 1;
    QTest::newRow("payment prefix, no cue") << QStringLiteral("收款二十") << -1 << QStringLiteral("amount 2000") << 0;
    QTest::newRow("付款 prefix") << QStringLiteral("付款五块") << -1 << QStringLiteral("amount 500") << 0;
    QTest::newRow("bare amount") << QStringLiteral("二十") << -1 << QStringLiteral("amount 2000") << 0;
    QTest::newRow("wake word alone") << QStringLiteral("你好小铃") << -1 << QStringLiteral("ignored 请说收款金额") << 0;
    QTest::newRow("wake word, no amount: cue all the same")
        << QStringLiteral("你好小铃天气") << -1 << QStringLiteral("ignored 未识别到有效收款金额") << 1;
    QTest::newRow("nothing to read") << QStringLiteral("天气不错") << -1 << QStringLiteral("ignored 未匹配唤醒词") << 0;
    QTest::newRow("prefix alone") << QStringLiteral("收款") << -1 << QStringLiteral("ignored 未匹配唤醒词") << 0;
    QTest::newRow("question without assistant")
        << QStringLiteral("今天收款多少") << -1 << QStringLiteral("ignored 未匹配唤醒词") << 0;
    QTest::newRow("question the assistant declines")
        << QStringLiteral("今天收款多少") << 0 << QStringLiteral("ignored 未匹配唤醒词") << 0;
    QTest::newRow("question the assistant takes")
        << QStringLiteral("今天收款多少") << 1 << QStringLiteral("assistant") << 0;
    QTest::newRow("关闭收款 cancels") << QStringLiteral("关闭收款") << -1 << QStringLiteral("cancel") << 0;
    QTest::newRow("关闭收款 declined by the assistant")
        << QStringLiteral("关闭收款") << 0 << QStringLiteral("cancel") << 0;
    QTest::newRow("关闭收款 taken by the assistant")
        << QStringLiteral("关闭收款") << 1 << QStringLiteral("assistant") << 0;
    QTest::newRow("an amount is no assistant question")
        << QStringLiteral("收款二十") << 1 << QStringLiteral("amount 2000") << 0;
    QTest::newRow("取消收款") << QStringLiteral("取消收款") << -1 << QStringLiteral("cancel") << 0;
    QTest::newRow("收错了 beats the amount") << QStringLiteral("收错了二十") << -1 << QStringLiteral("cancel") << 0;
    QTest::newRow("cancel after a full command")
        << QStringLiteral("你好小铃收款十二元算了") << -1 << QStringLiteral("cancel") << 0;
    QTest::newRow("coupon wake word") << QStringLiteral("团购核销") << -1 << QStringLiteral("scan") << 1;
    QTest::newRow("persona coupon word") << QStringLiteral("小铃核销") << -1 << QStringLiteral("scan") << 1;
    QTest::newRow("coupon scan word") << QStringLiteral("验券") << -1 << QStringLiteral("scan") << 1;
    QTest::newRow("count beats scan") << QStringLiteral("团购核销3张") << -1 << QStringLiteral("count 3 some") << 0;
    QTest::newRow("count") << QStringLiteral("核销3张") << -1 << QStringLiteral("count 3 some") << 0;
    QTest::newRow("all coupons after a coupon word")
        << QStringLiteral("团购核销全部") << -1 << QStringLiteral("count 0 all") << 0;
    QTest::newRow("all coupons") << QStringLiteral("核销全部") << -1 << QStringLiteral("count 0 all") << 0;
    QTest::newRow("spaces only") << QStringLiteral("  ") << -1 << QString() << 0;
    QTest::newRow("punctuation only") << QStringLiteral("，。") << -1 << QString() << 0;
}

void tst_AiVoiceCommandController::commands()
{
    QFETCH(QString, transcript);
    QFETCH(int, handler);
    QFETCH(QString, outcome);
    QFETCH(int, tones);
    Station station;
    AiVoiceCommandController& controller = station.make();
    QStringList handed;
    if (handler >= 0) {
        controller.setAssistantCommandHandler([&handed, handler](const QString& t) {
            handed.append(t);
            return handler == 1;
        });
    }
    Outcomes outcomes(controller, transcript);
    controller.submitTranscriptForTest(transcript);

    QCOMPARE(outcomes.lines, outcome.isEmpty() ? QStringList {} : QStringList { outcome });
    QCOMPARE(station.tones->calls.size(), tones);
    for (const FakeTonePlayer::Call& call : std::as_const(station.tones->calls)) {
        QCOMPARE(call.tones.size(), 1);
        QCOMPARE(call.tones.first().frequencyHz, 1046);
        QCOMPARE(call.tones.first().durationMs, 85);
    }
    // The assistant sees the raw transcript, and only when it holds an assistant word.
    for (const QString& seen : std::as_const(handed))
        QCOMPARE(seen, transcript);
    if (outcome == QLatin1String("assistant"))
        QCOMPARE(handed.size(), 1);
}

void tst_AiVoiceCommandController::lastTranscript()
{
    Station station;
    AiVoiceCommandController& controller = station.make();
    QSignalSpy changed(&controller, &AiVoiceCommandController::lastTranscriptChanged);
    controller.processTranscript(QStringLiteral(" 你好小铃，收款十二元 "));
    QCOMPARE(controller.lastTranscript(), QStringLiteral("你好小铃，收款十二元"));
    QCOMPARE(changed.size(), 1);

    controller.processTranscript(QStringLiteral("，。 "));
    controller.processTranscript(QStringLiteral("\u3000\t"));
    QCOMPARE(controller.lastTranscript(), QStringLiteral("你好小铃，收款十二元"));
    QCOMPARE(changed.size(), 1);

    // Only a real change is signalled.
    controller.processTranscript(QStringLiteral("你好小铃，收款十二元"));
    QCOMPARE(changed.size(), 1);
}

void tst_AiVoiceCommandController::cueGuard_data()
{
    QTest::addColumn<quint64>("gapMs");
    QTest::addColumn<int>("tones");

    QTest::newRow("1000 ms apart") << quint64(1000) << 1;
    QTest::newRow("1799 ms apart") << quint64(1799) << 1;
    QTest::newRow("1800 ms apart") << quint64(1800) << 2;
}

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
    other.processTranscript(QStringLiteral("验券"));
    QCOMPARE(station.tones->calls.size(), tones);

    // A clock that went back plays nothing.
    station.nowMs -= 5000;
    controller.processTranscript(QStringLiteral("验券"));
    QCOMPARE(station.tones->calls.size(), tones);
}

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
    QTest::newRow("only a monitor input")
        << QStringLiteral("windows") << QList { monitorInput } << QString() << QByteArray() << false << false << false
        << QStringLiteral("系统默认录音设备是电脑内部声音输入，请在Windows声音设置里启用麦克风。") << QStringList {}
        << QStringLiteral("系统语音识别");
    QTest::newRow("configured stereo mix")
        << QStringLiteral("windows") << QList { stereoMixInput, usbInput } << stereoMixInput.description << QByteArray()
        << false << false << false << QStringLiteral("当前选择的是电脑内部声音输入，请在AI语音设置里改选麦克风。")
        << QStringList { stereoMixInput.description, usbInput.description } << QStringLiteral("系统语音识别");
    QTest::newRow("no input at all") << QStringLiteral("windows") << QList<AudioInputEntry> {} << QString()
                                     << QByteArray() << false << false << false << QStringLiteral("未检测到可用麦克风")
                                     << QStringList {} << QStringLiteral("系统语音识别");
    QTest::newRow("loopback default and a microphone")
        << QStringLiteral("windows") << QList { monitorInput, usbInput } << QString() << QByteArray() << false << true
        << true << QStringLiteral("AI语音收款未开启") << QStringList { usbInput.description }
        << QStringLiteral("系统语音识别");
    QTest::newRow("loopback default and a line input")
        << QStringLiteral("windows") << QList { monitorInput, lineInInput } << QString() << QByteArray() << false
        << true << true << QStringLiteral("AI语音收款未开启") << QStringList { lineInInput.description }
        << QStringLiteral("系统语音识别");
    QTest::newRow("configured microphone gone is listed first")
        << QStringLiteral("windows") << QList { usbInput, lineInInput } << QStringLiteral("Desk Mic") << QByteArray()
        << false << true << true << QStringLiteral("AI语音收款未开启")
        << QStringList { QStringLiteral("Desk Mic"), usbInput.description, lineInInput.description }
        << QStringLiteral("系统语音识别");
    QTest::newRow("sherpa without the worker")
        << QStringLiteral("sherpa") << QList { usbInput } << QString() << QByteArray() << false << false << true
        << QStringLiteral("缺少语音识别进程：<worker>") << QStringList { usbInput.description }
        << QStringLiteral("电脑本机语音识别");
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
    QTest::newRow("cloud without a gateway")
        << QStringLiteral("cloud") << QList { usbInput } << QString() << QByteArray("/") << false << false << true
        << unavailable << QStringList { usbInput.description } << QStringLiteral("AI语音收款");
}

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
    station.environment.set("NORVALY_ASR_GATEWAY_URL", gatewayUrl);
    // A machine-wide resource folder must not make the models appear.
    station.environment.set("NORVALY_SHERPA_ONNX_DIR", station.programDir.filePath("resources").toUtf8());
    station.settings.setAiVoiceRecognitionChannel(channel);
    station.settings.setAiVoiceMicrophoneName(microphone);
    station.inputs->inputs = inputs;
    const QString worker = station.programDir.filePath(QStringLiteral("rorod_sherpa_voice_worker"));
    if (workerPresent) {
        QFile file(worker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    AiVoiceCommandController& controller = station.make();
    controller.refreshAvailability();

    QCOMPARE(controller.available(), available);
    QCOMPARE(controller.recordAudioPermissionGranted(), microphoneFound);
    status.replace(QStringLiteral("<worker>"), worker);
    if (status.endsWith(QStringLiteral("：")))
        QVERIFY2(controller.statusMessage().startsWith(status), qPrintable(controller.statusMessage()));
    else
        QCOMPARE(controller.statusMessage(), status);
    QCOMPARE(controller.availableMicrophoneNames(), names);
    QCOMPARE(controller.engineName(), engine);
}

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
    QVERIFY(!controller.available());
    station.consent.setLicenseAccepted(!station.consent.licenseAccepted());
    QVERIFY(controller.available());
    QVERIFY(station.inputs->listings > 0);
}

void tst_AiVoiceCommandController::startupStatus()
{
    Station station;
    QVERIFY(!station.settings.aiVoicePaymentEnabled());
    QCOMPARE(station.make().statusMessage(), QStringLiteral("AI语音收款未开启"));
    station.settings.setAiVoicePaymentEnabled(true);
    QCOMPARE(station.make().statusMessage(), QStringLiteral("AI语音收款等待启动"));
    QVERIFY(!station.controller->running());
    QVERIFY(!station.controller->available());
}

void tst_AiVoiceCommandController::gatewayAndWorkerSettings()
{
    Station station;
    station.settings.setAiVoiceMicrophoneName(QStringLiteral("USB Microphone"));
    station.settings.setAiVoiceFarFieldEnabled(true);
    station.environment.set("NORVALY_ASR_GATEWAY_URL", "https://gw.test///");
    AiVoiceCommandController& controller = station.make();
    QVERIFY(controller.cloudRecognitionConfigured());
    QCOMPARE(
        controller.gatewayUrl(QStringLiteral("/api/asr/sentence")), QStringLiteral("https://gw.test/api/asr/sentence"));
    QCOMPARE(
        controller.gatewayUrl(QStringLiteral("api/asr/sentence")), QStringLiteral("https://gw.test/api/asr/sentence"));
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
    controller.setAssistantCommandHandler({});
    QVERIFY(!controller.callAssistantCommandHandler(QStringLiteral("今天")));
    QCOMPARE(controller.parseAmountCentsForTest(QStringLiteral("十二块")), qint64(1200));
    QCOMPARE(controller.parseAmountCentsForTest(QStringLiteral("五千万")), qint64(0));
}

QTEST_GUILESS_MAIN(tst_AiVoiceCommandController)
#include "tst_AiVoiceCommandController.moc"
