/*
 * Listens for spoken cashier commands and turns them into signals for payment amounts, coupons,
 * cancellations and assistant requests. Settings are copied into m_snapshot, which selects one of
 * three channels: the local engine, the system recogniser or the cloud gateway. Transcripts from
 * the local engine and from the gateway meet in processTranscript, which applies its rules in a
 * fixed order. Cloud recordings carry a generation number so that replies to cancelled ones can be
 * dropped. Settings changes pass through a timer and a signature comparison before listening is
 * restarted.
 */
#include "AiVoiceCommandController.h"

#include "AudioInputProvider.h"
#include "CommandCue.h"
#include "MicrophoneChoice.h"
#include "OfflineVoiceReadiness.h"
#include "SpokenAmount.h"
#include "TranscriptText.h"
#include "VoiceLogging.h"
#include "WakeWordKeywords.h"
#include "WindowsSpeechRecognizer.h"

#include "SherpaOnnxVoiceEngine.h"

#include "core/PrivacyConsentController.h"
#include "platform/PlatformFactory.h"
#include "platform/SystemSettingsPages.h"
#include "platform/SystemSpeechRecognizer.h"
#include "settings/SettingsController.h"
#include "voiceworker/SherpaOnnxConfig.h"

#include <QAudioSource>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <algorithm>

using namespace TranscriptText;

namespace {

// Words that make a transcript worth offering to the assistant handler. A match alone decides
// nothing: if the handler declines, the transcript continues through the coupon, cancel and
// payment rules, so a broad word here costs one handler call.
const QStringList& assistantWords()
{
    static const QStringList words { // look-ups and reports
        QStringLiteral("查询"), QStringLiteral("查一下"), QStringLiteral("查看"), QStringLiteral("看看"),
        QStringLiteral("统计"), QStringLiteral("汇总"), QStringLiteral("导出"), QStringLiteral("流水"),
        // money topics and quantities
        QStringLiteral("手续费"), QStringLiteral("优惠"), QStringLiteral("退款"), QStringLiteral("客单价"),
        QStringLiteral("多少"), QStringLiteral("几笔"), QStringLiteral("几单"), QStringLiteral("几张"),
        // days, weeks, months, years
        QStringLiteral("今天"), QStringLiteral("今日"), QStringLiteral("昨天"), QStringLiteral("昨日"),
        QStringLiteral("前天"), QStringLiteral("前日"), QStringLiteral("本周"), QStringLiteral("这周"),
        QStringLiteral("上周"), QStringLiteral("本月"), QStringLiteral("这个月"), QStringLiteral("这月"),
        QStringLiteral("当月"), QStringLiteral("上月"), QStringLiteral("上个月"), QStringLiteral("今年"),
        QStringLiteral("去年"), QStringLiteral("前年"),
        // controls and actions
        QStringLiteral("打开"), QStringLiteral("开启"), QStringLiteral("关闭"), QStringLiteral("切换"),
        QStringLiteral("改成"), QStringLiteral("设置"), QStringLiteral("检查更新"), QStringLiteral("上传日志")
    };
    return words;
}

// Phrases that ask for a coupon scan without a coupon wake word. They are tested after the coupon
// count rule, so a phrase that also holds a readable count is taken as a count request.
const QStringList& couponScanWords()
{
    static const QStringList words { QStringLiteral("团购核销"), QStringLiteral("团购买单"),
        QStringLiteral("团购券核销"), QStringLiteral("核销团购"), QStringLiteral("核销券"), QStringLiteral("验券"),
        QStringLiteral("团购验券") };
    return words;
}

// Phrases that cancel a payment. They are tested before any amount is read, since some of them
// also begin with a payment prefix.
const QStringList& cancelWords()
{
    static const QStringList words { QStringLiteral("取消收款"), QStringLiteral("收款取消"), QStringLiteral("收款错误"),
        QStringLiteral("收错了"), QStringLiteral("收错"), QStringLiteral("不收了"), QStringLiteral("停止收款"),
        QStringLiteral("关闭收款"), QStringLiteral("算了") };
    return words;
}

// Openings that mark a payment when no wake word was heard. No entry is the start of another, so
// the order of the list does not affect the match. The cloud reply handler uses the same list to
// decide whether a sentence already reads as a payment command.
const QStringList& paymentPrefixes()
{
    static const QStringList words { QStringLiteral("收款"), QStringLiteral("付款"), QStringLiteral("支付"),
        QStringLiteral("收钱") };
    return words;
}

} // namespace

// Wires timers and settings signals and takes the first settings snapshot, but neither probes the
// microphone nor starts listening; that waits for start, listenOnce or refreshAvailability. Both
// collaborators may be null: without settings the snapshot is built from default values, and
// without the consent object nothing triggers a refresh when the licence is accepted.
AiVoiceCommandController::AiVoiceCommandController(
    SettingsController* settings, PrivacyConsentController* privacyConsent, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_privacyConsent(privacyConsent)
    , m_audioInputs(std::make_shared<SystemAudioInputProvider>())
    , m_cue(CommandCue::processWide())
    , m_applicationDir(QCoreApplication::applicationDirPath())
    , m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , m_network(new QNetworkAccessManager(this))
    , m_settingsPages(PlatformFactory::createSystemSettingsPages())
{
    m_restartTimer.setSingleShot(true);
    m_restartTimer.setInterval(m_timings.restartDelayMs);
    connect(&m_restartTimer, &QTimer::timeout, this, &AiVoiceCommandController::restartIfSettingsChanged);
    m_commandCaptureTimer.setSingleShot(true);
    // The end of the recording time is the one path that submits the audio; the other callers pass
    // false and discard it.
    connect(&m_commandCaptureTimer, &QTimer::timeout, this, [this] { finishCommandCapture(true); });
    if (m_settings) {
        // Wake-up profile and custom wake words are left out: the keyword generation schedules their check.
        for (const auto signal :
            { &SettingsController::aiVoicePaymentEnabledChanged, &SettingsController::aiVoiceRecognitionChannelChanged,
                &SettingsController::aiVoicePaymentWakeWordChanged, &SettingsController::aiVoiceCouponWakeWordChanged,
                &SettingsController::aiVoiceFarFieldEnabledChanged, &SettingsController::aiVoiceSensitivityChanged,
                &SettingsController::aiVoiceMicrophoneNameChanged })
            connect(m_settings, signal, this, &AiVoiceCommandController::scheduleRestart);
    }
    if (m_privacyConsent) {
        connect(m_privacyConsent, &PrivacyConsentController::licenseAcceptedChanged, this,
            &AiVoiceCommandController::refreshAvailability);
    }
    // Must precede the status line, which reads m_snapshot.enabled.
    reloadVoiceSettings();
    setStatusMessage(m_snapshot.enabled ? QStringLiteral("AI语音收款等待启动") : QStringLiteral("AI语音收款未开启"));
}

// Stops all listening while the members are still alive, then destroys the engine and the
// recogniser before the rest of the object goes. The last call finds nothing to release after stop
// and is harmless to repeat.
AiVoiceCommandController::~AiVoiceCommandController()
{
    stop();
    m_voiceEngine.reset();
    // Joined before it goes: its thread posts to this controller.
    m_windowsRecognizer.reset();
    finishCommandCapture(false);
}

// The restart timer keeps its own copy of the delay, so it has to be updated here; the other
// delays are read from m_timings when they are needed.
void AiVoiceCommandController::setTimings(const Timings& timings)
{
    m_timings = timings;
    m_restartTimer.setInterval(m_timings.restartDelayMs);
}

void AiVoiceCommandController::setSystemSettingsPages(std::unique_ptr<SystemSettingsPages> pages)
{
    m_settingsPages = std::move(pages);
}

// The cloud name needs a configured gateway as well as the cloud channel. A cloud channel without
// a gateway matches none of the three tests and gets the general name.
QString AiVoiceCommandController::engineName() const
{
    if (cloudChannelActive())
        return QStringLiteral("云端一句话识别");
    if (usesWindowsRecognizer())
        return QStringLiteral("系统语音识别");
    if (isSherpaChannel())
        return QStringLiteral("电脑本机语音识别");
    return QStringLiteral("AI语音收款");
}

// The provider must not be null, because refreshAvailability and captureCommandAudio dereference
// it without a check. The microphone list and availability keep their old values until the next
// refresh.
void AiVoiceCommandController::setAudioInputProvider(std::shared_ptr<AudioInputProvider> provider)
{
    m_audioInputs = std::move(provider);
}

// A null cue is allowed and makes playCommandCue silent.
void AiVoiceCommandController::setCommandCue(std::shared_ptr<CommandCue> cue)
{
    m_cue = std::move(cue);
}

// Without a handler the answer is false, which processTranscript treats as declined, so the
// payment rules still get the transcript.
bool AiVoiceCommandController::callAssistantCommandHandler(const QString& transcript) const
{
    return m_assistantHandler ? m_assistantHandler(transcript) : false;
}

// Replaces the whole snapshot at once. Most decisions read the snapshot and not the live settings,
// so a changed setting has no effect on them until this runs; start, listenOnce and the restart
// check each call it first.
void AiVoiceCommandController::reloadVoiceSettings()
{
    VoiceSettingValues values;
    if (m_settings) {
        values.paymentEnabled = m_settings->aiVoicePaymentEnabled();
        values.recognitionChannel = m_settings->aiVoiceRecognitionChannel();
        values.paymentWakeWord = m_settings->aiVoicePaymentWakeWord();
        values.couponWakeWord = m_settings->aiVoiceCouponWakeWord();
        values.customWakeWordsEnabled = m_settings->aiVoiceCustomWakeWordsEnabled();
        values.customPaymentWakeWords = m_settings->aiVoiceCustomPaymentWakeWords();
        values.customCouponWakeWords = m_settings->aiVoiceCustomCouponWakeWords();
        values.wakeupProfile = m_settings->aiVoiceWakeupProfile();
        values.farFieldEnabled = m_settings->aiVoiceFarFieldEnabled();
        values.sensitivity = m_settings->aiVoiceSensitivity();
        values.microphoneName = m_settings->aiVoiceMicrophoneName();
    }
    m_snapshot = makeVoiceSettingsSnapshot(values);
}

// A gateway address made only of spaces counts as not configured.
bool AiVoiceCommandController::cloudRecognitionConfigured() const
{
    return !m_snapshot.asrGatewayUrl.trimmed().isEmpty();
}

// Choosing the cloud channel is not enough: without a gateway address this is false, and
// refreshAvailability then reports the controller as unavailable.
bool AiVoiceCommandController::cloudChannelActive() const
{
    return m_snapshot.recognitionChannel == QLatin1String("cloud") && cloudRecognitionConfigured();
}

bool AiVoiceCommandController::isSherpaChannel() const
{
    return m_snapshot.recognitionChannel == QLatin1String("sherpa");
}

bool AiVoiceCommandController::usesWindowsRecognizer() const
{
    return m_snapshot.recognitionChannel == QLatin1String("windows");
}

// Puts exactly one slash in front of a path that lacks it: "api/x" and "/api/x" both give the base
// followed by "/api/x". An unconfigured gateway gives an empty string, whatever the path.
QString AiVoiceCommandController::gatewayUrl(const QString& path) const
{
    const QString base = m_snapshot.asrGatewayUrl.trimmed();
    if (base.isEmpty())
        return {};
    return path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

// Builds the settings for the local engine from the current snapshot. Callers build them afresh
// for each start or single listen, so the engine gets the values of the last reload.
VoiceWorkerSettings AiVoiceCommandController::buildWorkerSettings() const
{
    VoiceWorkerSettings settings;
    settings.microphoneName = m_snapshot.microphoneName;
    settings.paymentWakeWord = m_snapshot.paymentWakeWord;
    settings.paymentWakeWords = m_snapshot.paymentWakeWords;
    settings.couponWakeWord = m_snapshot.couponWakeWord;
    settings.couponWakeWords = m_snapshot.couponWakeWords;
    // Depends on the gateway alone, not on the channel: in the local channel the engine still
    // spots the wake word, while a configured gateway has the command audio recognised in the
    // cloud.
    settings.commandRecognition = cloudRecognitionConfigured() ? QStringLiteral("cloud") : QStringLiteral("local");
    settings.farFieldEnabled = m_snapshot.farFieldEnabled;
    settings.sensitivity = m_snapshot.sensitivity;
    return settings;
}

// Returns a message fit for the status line, or an empty string when nothing stands in the way.
// Callers name the models they need, because a single command needs no wake models.
QString AiVoiceCommandController::offlineVoiceProblem(
    bool needWakeModels, bool needCommandModel, const QString& commandRecognition) const
{
    return OfflineVoiceReadiness::offlineVoiceProblem(
        m_applicationDir, needWakeModels, needCommandModel, commandRecognition);
}

// Recomputes the microphone list, availability and permission flag from the snapshot, then
// publishes a status that fits. It does not reload settings, so callers that need fresh ones
// reload first. It can overwrite the status, which is why callers with a more specific message set
// theirs afterwards.
void AiVoiceCommandController::refreshAvailability()
{
    const QString& microphoneName = m_snapshot.microphoneName;
    setAvailableMicrophoneNames(microphoneNames(m_audioInputs->audioInputs(), microphoneName));
    const AudioInputChoice choice = chooseAudioInput(*m_audioInputs, microphoneName);
    const bool hasMicrophone = choice.found();

    // Offline models matter to the local channel alone, so the other channels get an empty problem
    // and depend on the microphone and on channelUsable.
    const QString problem = isSherpaChannel() ? offlineVoiceProblem(true, true,
                                cloudRecognitionConfigured() ? QStringLiteral("cloud") : QStringLiteral("local"))
                                              : QString();
    const bool channelUsable = usesWindowsRecognizer() || cloudChannelActive() || isSherpaChannel();
    const bool available = hasMicrophone && channelUsable && problem.isEmpty();
    setAvailable(available);
    // The permission flag follows the presence of a usable microphone; no separate permission is
    // asked for here.
    setRecordAudioPermissionGranted(hasMicrophone);

    if (available) {
        // While listening is running its own status stays, so a device or licence refresh does not
        // replace the waiting message.
        if (!m_running)
            setStatusMessage(QStringLiteral("AI语音收款未开启"));
    } else if (hasMicrophone) {
        setStatusMessage(isSherpaChannel() && !problem.isEmpty()
                ? problem
                : QStringLiteral("请在AI语音收款设置中下载安装离线语音资源包后使用"));
    } else {
        setStatusMessage(choice.error.isEmpty() ? QStringLiteral("未检测到可用麦克风") : choice.error);
    }
}

// Asks about fully local use, wake models and command model alike, whatever channel or gateway is
// configured at the moment.
bool AiVoiceCommandController::offlineVoiceResourcesAvailable() const
{
    return offlineVoiceProblem(true, true, QStringLiteral("local")).isEmpty();
}

// A failed parse gives 0, so the result alone cannot tell a failure from an amount of zero.
qint64 AiVoiceCommandController::parseAmountCentsForTest(const QString& text) const
{
    qint64 cents = 0;
    return SpokenAmount::parseAmountCents(text, &cents) ? cents : 0;
}

// Applies the rules from top to bottom, and the first match ends the work: assistant, coupon
// count, coupon scan, cancel, then payment. Matching uses the normalized text, while the signals
// carry the transcript as received. Text that normalizes to nothing is dropped without a signal;
// any other transcript ends in a single request or in transcriptIgnored with a reason.
void AiVoiceCommandController::processTranscript(const QString& transcript)
{
    const QString normalized = normalizeTranscript(transcript);
    if (normalized.isEmpty())
        return;
    setLastTranscript(transcript.trimmed());
    qCInfo(lcVoice).noquote() << "AI voice transcript:" << transcript << "normalized=" << normalized;

    const QString paymentWord = firstWakeWord(normalized, m_snapshot.paymentWakeWords);
    const QString couponWord = firstWakeWord(normalized, m_snapshot.couponWakeWords);

    // The assistant looks first: "关闭" or "今天" may sit inside a payment phrase, and only a
    // declined transcript goes on to the payment rules.
    if (containsAny(normalized, assistantWords()) && callAssistantCommandHandler(transcript)) {
        emit assistantCommandHandled(transcript);
        return;
    }

    int couponCount = 0;
    bool allCoupons = false;
    // Stands before the scan rule because a sentence with a count may also hold a scan phrase or a
    // coupon wake word, and the scan rule would then lose the count.
    if (SpokenAmount::parseCouponCount(normalized, &couponCount, &allCoupons)) {
        emit couponCountRequested(couponCount, allCoupons, transcript);
        return;
    }

    if (!couponWord.isEmpty() || containsAny(normalized, couponScanWords())) {
        playCommandCue();
        emit couponScanRequested(transcript);
        return;
    }

    // Must stay ahead of the payment rules: "收款取消" begins with the prefix "收款", so the code below
    // would otherwise take "取消" as the amount text.
    if (containsAny(normalized, cancelWords())) {
        emit paymentCancelRequested(transcript);
        return;
    }

    QString amountText;
    if (!paymentWord.isEmpty()) {
        amountText = textAfterWakeWord(normalized, paymentWord);
        // The cue answers the wake word, before the amount is read, so it sounds even when that fails.
        if (!amountText.isEmpty())
            playCommandCue();
    } else {
        // For "收款12元" without a wake word, the prefix "收款" matches and mid(2) leaves "12元" as the
        // amount text. A bare "收款" leaves it empty and falls through to the attempt on the whole
        // text.
        for (const QString& prefix : paymentPrefixes()) {
            if (normalized.startsWith(prefix)) {
                amountText = normalized.mid(prefix.size());
                break;
            }
        }
    }

    qint64 cents = 0;
    // A wake word with nothing after it gets its own reason, so the cashier is asked for the
    // amount and not told that no wake word matched.
    if (!paymentWord.isEmpty() && amountText.isEmpty()) {
        emit transcriptIgnored(transcript, QStringLiteral("请说收款金额"));
    } else if (!amountText.isEmpty()) {
        if (SpokenAmount::parseAmountCents(amountText, &cents))
            emit paymentAmountRequested(cents, transcript);
        else
            emit transcriptIgnored(transcript, QStringLiteral("未识别到有效收款金额"));
    } else if (SpokenAmount::parseAmountCents(normalized, &cents)) {
        emit paymentAmountRequested(cents, transcript);
    } else {
        emit transcriptIgnored(transcript, QStringLiteral("未匹配唤醒词"));
    }
}

// Joins the settings that matter to a running listener into one string. restartIfSettingsChanged
// compares it with the string saved at the last successful start and restarts on any difference. A
// setting missing here does not restart a running listener when it changes.
QString AiVoiceCommandController::settingsSignature() const
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return QStringList { flag(m_snapshot.enabled), m_snapshot.recognitionChannel, m_snapshot.paymentWakeWord,
        m_snapshot.couponWakeWord, m_snapshot.wakeupProfile, flag(m_snapshot.farFieldEnabled), m_snapshot.sensitivity,
        m_snapshot.microphoneName, flag(m_snapshot.customWakeWordsEnabled), m_snapshot.customPaymentWakeWords,
        m_snapshot.customCouponWakeWords, m_snapshot.couponWakeWords.join(QLatin1Char(',')) }
        .join(QLatin1Char('|'));
}

// True when an announcement is playing and the settings ask for a pause; it then also publishes
// the pause status. It reads the live setting, not the snapshot, and without settings it never
// pauses.
bool AiVoiceCommandController::pausedForSpeech()
{
    if (!m_applicationSpeechActive || !m_settings || !m_settings->aiVoicePauseDuringSpeechEnabled())
        return false;
    setStatusMessage(QStringLiteral("应用正在播报，AI语音收款暂停监听"));
    return true;
}

// Reloads settings, refreshes availability and starts continuous listening in the chosen channel.
// True means that listening began; each false path has left a status that explains it. The
// signature is saved only after success, so it describes what is really running.
bool AiVoiceCommandController::start()
{
    reloadVoiceSettings();
    if (pausedForSpeech())
        return false;
    // Runs even when the feature is disabled, so the microphone list stays current for the
    // settings.
    refreshAvailability();
    qCInfo(lcVoice).noquote() << "AI voice start requested:"
                              << "enabled=" << m_snapshot.enabled << "channel=" << m_snapshot.recognitionChannel
                              << "cloud=" << cloudChannelActive() << "available=" << m_available
                              << "recordAudioPermissionGranted=" << m_recordAudioPermissionGranted
                              << "running=" << m_running << "wakeProfile=" << m_snapshot.wakeupProfile
                              << "paymentWake=" << m_snapshot.paymentWakeWord
                              << "couponWake=" << m_snapshot.couponWakeWord
                              << "microphone=" << m_snapshot.microphoneName;
    // Listening may still be running from before the setting was switched off, so it is stopped
    // and not merely left unstarted.
    if (!m_snapshot.enabled) {
        stop();
        setStatusMessage(QStringLiteral("AI语音收款未开启"));
        return false;
    }
    if (!m_available)
        return false;
    if (isSherpaChannel()) {
        const QString problem = offlineVoiceProblem(true, true, buildWorkerSettings().commandRecognition);
        if (!problem.isEmpty()) {
            setStatusMessage(problem);
            return false;
        }
        ensureVoiceEngine();
        if (m_voiceEngine->start(buildWorkerSettings())) {
            setRunning(true);
            m_startedSignature = settingsSignature();
            setStatusMessage(QStringLiteral("AI语音收款正在等待唤醒"));
            return true;
        }
        // The engine has published its reason already, unless it left nothing useful.
        const QString reason = m_statusMessage.trimmed();
        // refreshAvailability, called above, publishes this very text when the controller is
        // available but not running. Finding it still here means the engine reported nothing, so a
        // general failure message takes its place.
        if (reason.isEmpty() || reason == QLatin1String("AI语音收款未开启"))
            setStatusMessage(QStringLiteral("语音识别引擎启动失败"));
        return false;
    }
    if (usesWindowsRecognizer()) {
        ensureWindowsRecognizer();
        if (!m_windowsRecognizer->start(
                m_snapshot.microphoneName, m_snapshot.farFieldEnabled, m_snapshot.sensitivity)) {
            setStatusMessage(QStringLiteral("系统语音识别启动失败"));
            return false;
        }
        setRunning(true);
        m_startedSignature = settingsSignature();
        setStatusMessage(QStringLiteral("AI语音收款正在监听"));
        return true;
    }
    // Only the cloud channel is left for an available controller: it has no continuous listening.
    setStatusMessage(QStringLiteral("电脑端云端识别可用，请点击麦克风按钮说收款指令；持续唤醒监听正在接入"));
    return false;
}

// Ends every kind of listening and discards a recording in progress. The engine and recogniser
// objects are kept for the next start, and calling this while idle is harmless apart from the
// status it publishes.
void AiVoiceCommandController::stop()
{
    qCInfo(lcVoice).noquote() << "AI voice stop requested:"
                              << "running=" << m_running << "enabled=" << m_snapshot.enabled
                              << "channel=" << m_snapshot.recognitionChannel << "manualListen=" << false
                              << "cloudListen=" << m_cloudListen;
    // A pending settings check would otherwise fire later and could start listening again. The
    // next start reloads the settings itself, so no change is lost.
    m_restartTimer.stop();
    // The mark has to be raised before the generation is reset, or the number of the current
    // recording would be gone.
    m_cancelledGeneration = std::max(m_cancelledGeneration, m_cloudGeneration);
    m_cloudGeneration = 0;
    finishCommandCapture(false);
    m_cloudWakePrefix.clear();
    if (m_voiceEngine)
        m_voiceEngine->stop();
    if (m_windowsRecognizer)
        m_windowsRecognizer->stop();
    setRunning(false);
    // No listener is running now, so there is no configuration left to compare with.
    m_startedSignature.clear();
    setStatusMessage(m_snapshot.enabled ? QStringLiteral("AI语音收款已停止") : QStringLiteral("AI语音收款未开启"));
}

// Takes one command without a wake word. It works without continuous listening and does not test
// the enabled setting. True means that the recording or the engine's listening began, not that a
// command was understood; the result arrives later through processTranscript or transcriptIgnored.
bool AiVoiceCommandController::listenOnce()
{
    reloadVoiceSettings();
    if (pausedForSpeech())
        return false;
    refreshAvailability();
    if (!m_available)
        return false;
    if (cloudChannelActive()) {
        // The cashier pressed a button and said no wake word, so the payment wake word is kept to
        // be put in front of the recognised sentence.
        m_cloudWakePrefix = m_snapshot.paymentWakeWord;
        // The system recogniser would hear the command too.
        if (m_windowsRecognizer)
            m_windowsRecognizer->stop();
        return captureCommandAudio();
    }
    if (isSherpaChannel()) {
        // One command needs no wake models.
        const QString problem = offlineVoiceProblem(false, true, buildWorkerSettings().commandRecognition);
        if (!problem.isEmpty()) {
            setStatusMessage(problem);
            return false;
        }
        ensureVoiceEngine();
        // Lifts the block left by an earlier cancel; otherwise the audio of this new command could
        // be thrown away.
        m_commandAudioIgnoreUntilMs = 0;
        return m_voiceEngine->listenOnce(buildWorkerSettings());
    }
    setStatusMessage(QStringLiteral("当前平台暂不支持手动语音指令"));
    return false;
}

// Cancels a single command in both places it may be recorded: the cloud capture held here and the
// engine's worker. Continuous listening in the local channel is not stopped by this method.
void AiVoiceCommandController::cancelListenOnce()
{
    qCInfo(lcVoice).noquote() << "AI voice manual listen cancel requested:"
                              << "running=" << m_running << "channel=" << m_snapshot.recognitionChannel
                              << "androidManualListen=" << false << "cloudListen=" << m_cloudListen
                              << "cloudGeneration=" << m_cloudGeneration;
    if (m_cloudListen || m_cloudGeneration > 0) {
        // Raised with max, so the mark never moves back. With recording 3 active it becomes 3, and
        // replies to recordings 1 to 3 are ignored, while recording 4 is accepted.
        m_cancelledGeneration = std::max(m_cancelledGeneration, m_cloudGeneration);
        finishCommandCapture(false);
        m_cloudGeneration = 0;
        m_cloudWakePrefix.clear();
        if (m_running && cloudChannelActive())
            scheduleCloudWakeMonitorRestart(m_timings.cloudWakeRestartAfterCancelMs);
        else
            setStatusMessage(QStringLiteral("语音助手已关闭"));
    }
    bool engineCancelled = false;
    if (m_voiceEngine) {
        // The worker may already be recording a command the cashier no longer wants.
        m_commandAudioIgnoreUntilMs = nowMs() + m_timings.workerAudioIgnoreMs;
        engineCancelled = m_voiceEngine->cancelListenOnce();
    }
    if (!m_running && !engineCancelled)
        setStatusMessage(QStringLiteral("语音助手已关闭"));
}

bool AiVoiceCommandController::requestRecordAudioPermission()
{
    refreshAvailability();
    return m_recordAudioPermissionGranted;
}

// The refresh is scheduled even when no page could be opened. Without a settings page object the
// result is false.
bool AiVoiceCommandController::openMicrophoneSettings()
{
    const bool launched = m_settingsPages && m_settingsPages->openMicrophoneSettings();
    refreshAvailabilityLater();
    return launched;
}

bool AiVoiceCommandController::openSpeechRecognitionSettings()
{
    const bool launched = m_settingsPages && m_settingsPages->openSpeechRecognitionSettings();
    refreshAvailabilityLater();
    return launched;
}

void AiVoiceCommandController::refreshAvailabilityLater()
{
    // The page may have changed the devices by then; bound to this controller, so it dies with it.
    QTimer::singleShot(m_timings.settingsPageRefreshMs, this, &AiVoiceCommandController::refreshAvailability);
}

// Stops listening while the application speaks and restores it afterwards if it was running
// before. Repeated calls with the same value are ignored, which protects m_resumePending: a second
// true would find listening stopped and record that nothing is to be resumed.
void AiVoiceCommandController::setApplicationSpeechActive(bool active)
{
    if (active == m_applicationSpeechActive)
        return;
    m_applicationSpeechActive = active;
    qCInfo(lcVoice).noquote() << "AI voice application speech state changed:"
                              << "active=" << active << "running=" << m_running << "resumePending=" << m_resumePending;
    if (active) {
        // Recorded before stop, which clears m_running. The pause status below is set after stop
        // for a similar reason, as stop publishes its own.
        m_resumePending = m_running;
        if (m_running)
            stop();
        setStatusMessage(QStringLiteral("应用正在播报，AI语音收款暂停监听"));
        return;
    }
    const bool resume = m_resumePending;
    m_resumePending = false;
    // The live setting is checked because the feature may have been switched off during the
    // announcement. start can pass its own pause check here, since the active flag was cleared
    // above.
    if (resume && m_settings && m_settings->aiVoicePaymentEnabled())
        start();
}

// Starting a timer that is already running begins its delay again, so a burst of settings changes
// leads to one check after the last of them.
void AiVoiceCommandController::scheduleRestart()
{
    qCInfo(lcVoice).noquote() << "AI voice restart scheduled";
    m_restartTimer.start();
}

// Brings the listener in line with the settings: disabled stops it, not running tries to start it,
// and running restarts it only if the signature differs. During a paused announcement it does
// nothing.
void AiVoiceCommandController::restartIfSettingsChanged()
{
    if (pausedForSpeech())
        return;
    const bool wasRunning = m_running;
    reloadVoiceSettings();
    const QString current = settingsSignature();
    qCInfo(lcVoice).noquote() << "AI voice restart check:"
                              << "enabled=" << m_snapshot.enabled << "wasRunning=" << wasRunning
                              << "currentSignature=" << current << "startedSignature=" << m_startedSignature;
    if (!m_snapshot.enabled) {
        stop();
        return;
    }
    if (!wasRunning) {
        start();
    } else if (current == m_startedSignature) {
        // Same signature, so the listener is left alone and not interrupted; only devices and
        // availability are looked at again.
        refreshAvailability();
    } else {
        stop();
        start();
    }
}

// Validates the custom wake words, converts them together with the presets into keyword lines and
// writes the two keyword files. Any failure publishes its reason and returns false, and every
// check on the words comes before the first write. With custom words switched off, it writes the
// presets alone.
bool AiVoiceCommandController::generateSherpaWakeKeywords()
{
    const bool customEnabled = m_settings && m_settings->aiVoiceCustomWakeWordsEnabled();
    QStringList presets;
    for (const QString& word : WakeWordKeywords::presetWakeWords())
        appendWakeWord(presets, word);
    QStringList customPayment;
    QStringList customCoupon;
    if (customEnabled) {
        QString error;
        // The settings pointer is safe to use here, since customEnabled is true only when it is
        // not null. The payment list is validated first, so its error is the one shown when both
        // lists are wrong.
        if (!WakeWordKeywords::validateWakeWordList(
                m_settings->aiVoiceCustomPaymentWakeWords(), QStringLiteral("收款"), presets, customPayment, &error)
            || !WakeWordKeywords::validateWakeWordList(
                m_settings->aiVoiceCustomCouponWakeWords(), QStringLiteral("核销"), presets, customCoupon, &error)) {
            setStatusMessage(error);
            return false;
        }
        if (customPayment.isEmpty() && customCoupon.isEmpty()) {
            setStatusMessage(QStringLiteral("已开启自定义语音唤醒词，请至少填写一个收款或核销唤醒词"));
            return false;
        }
        // Each list was validated against the presets separately, so a word present in both custom
        // lists is caught only here. Such a word would make a payment and a coupon command
        // indistinguishable.
        for (const QString& word : std::as_const(customCoupon)) {
            if (customPayment.contains(word)) {
                setStatusMessage(QStringLiteral("核销唤醒词“%1”和收款唤醒词重复，请换一个").arg(word));
                return false;
            }
        }
    }

    const SherpaOnnxConfig config = loadSherpaConfig(m_applicationDir);
    QString tokensPath = config.kws.tokens;
    // Uses the conventional place below the model root when the configuration names no token file.
    if (tokensPath.trimmed().isEmpty() && !config.rootDir.trimmed().isEmpty())
        tokensPath = QDir(config.rootDir).filePath(QStringLiteral("kws/tokens.txt"));
    QSet<QString> tokens;
    QString error;
    if (!WakeWordKeywords::loadKwsTokens(tokensPath, &tokens, &error)) {
        setStatusMessage(error);
        return false;
    }

    QStringList words = presets;
    for (const QString& word : std::as_const(customPayment))
        appendWakeWord(words, word);
    for (const QString& word : std::as_const(customCoupon))
        appendWakeWord(words, word);
    // Every word is converted before anything is written.
    QStringList keywordLines;
    QStringList rawLines;
    for (const QString& word : std::as_const(words)) {
        QString line;
        if (!WakeWordKeywords::wakeWordPinyinTokens(word, tokens, &line, &error)) {
            setStatusMessage(error);
            return false;
        }
        keywordLines.append(line);
        // Both markers take the same word: "收款" becomes "收款 @收款".
        rawLines.append(QStringLiteral("%1 @%1").arg(word));
    }
    const QString keywordsPath = WakeWordKeywords::keywordsFilePath(config, m_applicationDir);
    // The raw path is derived from the main one, and the raw file is attempted only after the main
    // file was written.
    if (!WakeWordKeywords::writeWakeKeywordsFile(
            keywordsPath, (keywordLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error)
        || !WakeWordKeywords::writeWakeKeywordsFile(WakeWordKeywords::rawKeywordsFilePath(keywordsPath),
            (rawLines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), &error)) {
        setStatusMessage(error);
        return false;
    }
    qCInfo(lcVoice).noquote() << "AI voice wake keywords written:"
                              << "words=" << words.size() << "custom=" << customEnabled;
    reloadVoiceSettings();
    refreshAvailability();
    scheduleRestart();
    // Set last, because refreshAvailability above may publish a status of its own and hide the
    // result.
    setStatusMessage(customEnabled ? QStringLiteral("唤醒词预处理完成，已生成 %1 个语音唤醒词").arg(words.size())
                                   : QStringLiteral("已恢复系统预设唤醒词，正在重启语音监听"));
    return true;
}

// Creates the recogniser on first use and keeps it until the destructor. The factory is consulted
// only at that moment, so one set later has no effect on an existing recogniser.
void AiVoiceCommandController::ensureWindowsRecognizer()
{
    if (m_windowsRecognizer)
        return;
    m_windowsRecognizer = std::make_unique<WindowsSpeechRecognizer>(
        this,
        m_recognizerFactory ? m_recognizerFactory : [] { return PlatformFactory::createSystemSpeechRecognizer(); });
}

// Creates the engine once and connects it once. Without the early return a second call would
// connect the signals again, and each transcript would be processed twice, payment requests
// included.
void AiVoiceCommandController::ensureVoiceEngine()
{
    if (m_voiceEngine)
        return;
    // An engine from the factory must come with its application directory already set; only the
    // one built here receives it. Both kinds are connected below.
    if (m_engineFactory) {
        m_voiceEngine = m_engineFactory();
    } else {
        m_voiceEngine = std::make_unique<SherpaOnnxVoiceEngine>();
        m_voiceEngine->setApplicationDir(m_applicationDir);
    }
    connect(m_voiceEngine.get(), &SherpaOnnxVoiceEngine::statusMessageChanged, this,
        &AiVoiceCommandController::setStatusMessage);
    connect(m_voiceEngine.get(), &SherpaOnnxVoiceEngine::transcriptReady, this,
        &AiVoiceCommandController::processTranscript);
    connect(m_voiceEngine.get(), &SherpaOnnxVoiceEngine::commandAudioReady, this,
        &AiVoiceCommandController::handleWorkerCommandAudio);
}

// Opens the chosen microphone and records one command for the gateway into m_captureBuffer. The
// timer ends the recording through finishCommandCapture. Each failure publishes a status and
// returns false, and a second call during a recording is refused without disturbing it.
bool AiVoiceCommandController::captureCommandAudio()
{
    if (m_cloudListen) {
        setStatusMessage(QStringLiteral("正在听语音指令"));
        return false;
    }
    const AudioInputChoice choice = chooseAudioInput(*m_audioInputs, m_snapshot.microphoneName);
    if (!choice.found()) {
        setStatusMessage(choice.error.isEmpty() ? QStringLiteral("未检测到可用麦克风") : choice.error);
        return false;
    }
    m_commandCaptureFormat = QAudioFormat();
    m_commandCaptureFormat.setSampleRate(16000);
    m_commandCaptureFormat.setChannelCount(1);
    m_commandCaptureFormat.setSampleFormat(QAudioFormat::Int16);
    if (choice.device.isNull() || !choice.device.isFormatSupported(m_commandCaptureFormat)) {
        const QString reason = QStringLiteral("当前麦克风不支持16k录音");
        setStatusMessage(reason);
        emit transcriptIgnored(QString(), reason);
        return false;
    }
    // Releases any source or device left from before; the pointers are overwritten below, so a
    // leftover would otherwise stay alive until the controller goes.
    finishCommandCapture(false);
    m_captureBuffer.clear();
    m_captureDevice = new QBuffer(&m_captureBuffer, this);
    if (!m_captureDevice->open(QIODevice::WriteOnly)) {
        setStatusMessage(QStringLiteral("录音缓存创建失败"));
        delete m_captureDevice;
        m_captureDevice = nullptr;
        return false;
    }
    m_audioSource = new QAudioSource(choice.device, m_commandCaptureFormat, this);
    // 200 ms, read by us rather than pushed into the capture device: the audio still inside the source
    // when it stops is lost, and with a one-second buffer that was up to a second of the command.
    m_audioSource->setBufferSize(6400);
    m_captureInput = m_audioSource->start();
    // Without an input device nothing is collected, and the timer then ends in the report that no
    // command was recognised.
    if (m_captureInput)
        connect(m_captureInput, &QIODevice::readyRead, this, &AiVoiceCommandController::drainCommandCapture);
    m_cloudListen = true;
    // The counter is incremented first, so real recordings have numbers from 1 up and 0 is free to
    // mean none.
    m_cloudGeneration = ++m_cloudGenerationCounter;
    // No end-of-speech detection: the recording always runs its full length.
    m_commandCaptureTimer.start(m_snapshot.farFieldEnabled ? m_timings.farFieldCaptureMs : m_timings.captureMs);
    setStatusMessage(QStringLiteral("请说收款指令"));
    return true;
}

// Ends the recording, releases the audio objects and, if asked, sends the audio to the gateway.
// With false, or when nothing was being recorded, it only cleans up, so it can be called at any
// time. In that case m_cloudGeneration is left as it is, and the callers that cancel reset it
// themselves.
void AiVoiceCommandController::finishCommandCapture(bool submit)
{
    const bool wasListening = m_cloudListen;
    m_commandCaptureTimer.stop();
    // Must happen before the source stops, to keep the last audio it still holds.
    drainCommandCapture();
    if (m_audioSource)
        m_audioSource->stop();
    if (m_captureDevice)
        m_captureDevice->close();
    // Cleared before the source is deleted, because the pointer would dangle and
    // drainCommandCapture tests it for null.
    m_captureInput = nullptr; // the source's own
    delete m_audioSource;
    m_audioSource = nullptr;
    delete m_captureDevice;
    m_captureDevice = nullptr;
    m_cloudListen = false;
    if (!submit || !wasListening)
        return;
    const int generation = m_cloudGeneration;
    m_cloudGeneration = 0;
    int bytesPerSample = 0;
    switch (m_commandCaptureFormat.sampleFormat()) {
    case QAudioFormat::UInt8:
        bytesPerSample = 1;
        break;
    case QAudioFormat::Int16:
        bytesPerSample = 2;
        break;
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        bytesPerSample = 4;
        break;
    default:
        break;
    }
    // At least 1, so an unknown sample format with 0 bytes per sample cannot cause a division by
    // zero below.
    const qint64 frameSize = std::max(1, bytesPerSample * m_commandCaptureFormat.channelCount());
    const int sampleRate = m_commandCaptureFormat.sampleRate();
    if (sampleRate > 0) {
        // Whole frames are counted first. For 16 kHz mono with 16-bit samples a frame is 2 bytes,
        // so 16000 bytes are 8000 frames, or 500 ms.
        const qint64 durationMs = (m_captureBuffer.size() / frameSize) * 1000 / sampleRate;
        // Recordings under 400 ms are not sent. At 16 kHz mono 16-bit that limit is 12800 bytes,
        // well above the 1600-byte minimum, which matters only for smaller formats.
        if (durationMs >= 400 && m_captureBuffer.size() >= 1600) {
            const QByteArray wav = WakeWordKeywords::buildCommandWav(m_captureBuffer, m_commandCaptureFormat);
            m_captureBuffer.clear();
            // The rate 0 tells requestCloudSentence to use the rate of the capture format.
            requestCloudSentence(wav, int(durationMs), 0, generation);
            return;
        }
    }
    const QString reason = QStringLiteral("没有识别到语音指令");
    setStatusMessage(reason);
    emit transcriptIgnored(QString(), reason);
}

// Moves what the source has ready into the buffer. It runs on each readyRead and once more at the
// end, and does nothing unless both the input and an open buffer device exist.
void AiVoiceCommandController::drainCommandCapture()
{
    if (m_captureInput && m_captureDevice && m_captureDevice->isOpen())
        m_captureDevice->write(m_captureInput->readAll());
}

// Receives a command recorded by the engine's worker after a wake word and sends it to the
// gateway. Audio inside the window after a cancel is dropped without a signal; missing
// configuration, empty data or less than 400 ms is reported through transcriptIgnored.
void AiVoiceCommandController::handleWorkerCommandAudio(
    const QString& wakeWord, const QByteArray& wavData, int sampleRate, int audioDurationMs)
{
    if (m_commandAudioIgnoreUntilMs > 0) {
        const qint64 now = nowMs();
        // The window stays open for further audio until its time has passed; the first delivery
        // after that closes it and is processed normally. With a window ending at 5000, audio at
        // 4999 is dropped and audio at 5000 is used.
        if (now < m_commandAudioIgnoreUntilMs) {
            qCInfo(lcVoice).noquote() << "AI voice sherpa command audio ignored after manual cancel:"
                                      << "remainingMs=" << (m_commandAudioIgnoreUntilMs - now)
                                      << "audioDurationMs=" << audioDurationMs << "audioBytes=" << wavData.size();
            return;
        }
        m_commandAudioIgnoreUntilMs = 0;
    }
    QString reason;
    if (!cloudRecognitionConfigured())
        reason = QStringLiteral("云语音识别服务未配置");
    else if (wavData.isEmpty() || audioDurationMs < 400)
        reason = QStringLiteral("没有识别到语音指令");
    if (!reason.isEmpty()) {
        setStatusMessage(reason);
        emit transcriptIgnored(QString(), reason);
        return;
    }
    const QString word = normalizeTranscript(wakeWord);
    // Remembers which wake word was heard, so that a coupon command is not completed with the
    // payment word when the reply arrives.
    m_cloudWakePrefix = word.isEmpty() ? m_snapshot.paymentWakeWord : word;
    setStatusMessage(QStringLiteral("正在用云端识别语音指令"));
    // Generation 0 marks audio from the worker, which the check for cancelled recordings in the
    // reply handler does not apply to.
    requestCloudSentence(wavData, audioDurationMs, sampleRate, 0);
}

// Posts the WAV data as Base64 inside a JSON body and returns at once; handleCloudSentenceReply
// takes the answer. The generation travels in the lambda, so it stays tied to this request even if
// another recording begins meanwhile.
void AiVoiceCommandController::requestCloudSentence(
    const QByteArray& wavData, int audioDurationMs, int sampleRate, int listenGeneration)
{
    QNetworkRequest request(QUrl(gatewayUrl(QStringLiteral("/api/asr/sentence"))));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    if (!m_snapshot.asrGatewayToken.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + m_snapshot.asrGatewayToken.toUtf8());
    // A transfer that stalls for 30 seconds is aborted by Qt, which still emits finished, so the
    // reply handler reports it like any other network error.
    request.setTransferTimeout(30000);
    const int rate = sampleRate >= 1 ? sampleRate : m_commandCaptureFormat.sampleRate();
    const QJsonObject body {
        { QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces) },
        { QStringLiteral("clientId"), QStringLiteral("merlo-app") },
        { QStringLiteral("audioFormat"), QStringLiteral("wav") },
        { QStringLiteral("engine"), QStringLiteral("16k_zh") },
        { QStringLiteral("sampleRate"), rate },
        { QStringLiteral("audioDurationMs"), audioDurationMs },
        { QStringLiteral("audioBase64"), QString::fromLatin1(wavData.toBase64()) },
    };
    qCInfo(lcVoice).noquote() << "AI voice cloud sentence request:"
                              << "sampleRate=" << rate << "audioDurationMs=" << audioDurationMs
                              << "audioBytes=" << wavData.size() << "listenGeneration=" << listenGeneration;
    QNetworkReply* reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    setStatusMessage(QStringLiteral("正在识别语音指令"));
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, listenGeneration] { handleCloudSentenceReply(reply, listenGeneration); });
}

// Checks the reply step by step: cancelled, network error, refusal by the gateway, empty sentence,
// and then success. Every outcome except a cancelled one publishes a status, clears the kept wake
// word and schedules the return to waiting.
void AiVoiceCommandController::handleCloudSentenceReply(QNetworkReply* reply, int listenGeneration)
{
    const QByteArray body = reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    // deleteLater and not delete, because this runs inside a signal of the reply itself. The body
    // and error are copied out above.
    reply->deleteLater();
    // A reply to a recording made before one the cashier cancelled is no longer wanted.
    if (listenGeneration >= 1 && listenGeneration <= m_cancelledGeneration) {
        qCInfo(lcVoice).noquote() << "AI voice cloud sentence ignored after manual cancel:"
                                  << "listenGeneration=" << listenGeneration
                                  << "cancelledGeneration=" << m_cancelledGeneration;
        return;
    }
    // A body that is not valid JSON gives an empty object, so the missing "ok" reads as false and
    // leads to the general failure message.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (error != QNetworkReply::NoError) {
        cloudRecognitionFailed(QStringLiteral("云语音识别失败：") + errorText, m_timings.failureRestoreMs);
        return;
    }
    if (!object.value(QStringLiteral("ok")).toBool(false)) {
        const QJsonValue message = object.value(QStringLiteral("error"));
        cloudRecognitionFailed(
            message.isString() ? message.toString() : QStringLiteral("云语音识别失败"), m_timings.failureRestoreMs);
        return;
    }
    const QString sentence = object.value(QStringLiteral("result")).toString().trimmed();
    if (sentence.isEmpty()) {
        cloudRecognitionFailed(QStringLiteral("没有识别到语音指令"), m_timings.sentenceRestoreMs);
        return;
    }
    setStatusMessage(QStringLiteral("语音识别已完成"));
    QString transcript = sentence;
    const QString prefix = m_cloudWakePrefix.trimmed();
    if (!prefix.isEmpty()) {
        // The gateway hears only what followed the wake word; put it back so the command model sees a command.
        const QString normalized = normalizeTranscript(sentence);
        const bool hasPaymentPrefix = std::any_of(paymentPrefixes().begin(), paymentPrefixes().end(),
            [&normalized](const QString& word) { return normalized.startsWith(word); });
        // With the prefix kept, "12元" becomes prefix plus "12元", while "收款12元" already opens like
        // a payment and stays unchanged. Without this test the wake word could appear twice.
        if (!normalized.contains(prefix) && firstWakeWord(normalized, m_snapshot.paymentWakeWords).isEmpty()
            && !hasPaymentPrefix)
            transcript = prefix + sentence;
    }
    // Used up here, so that it cannot be put in front of a later, unrelated sentence.
    m_cloudWakePrefix.clear();
    processTranscript(transcript);
    restoreWakeListening(m_timings.sentenceRestoreMs);
}

// Common end for the failed cloud replies: forgets the kept wake word, reports the reason and
// restores the waiting status after the delay, which leaves the reason readable for a while.
void AiVoiceCommandController::cloudRecognitionFailed(const QString& reason, int restoreDelayMs)
{
    m_cloudWakePrefix.clear();
    setStatusMessage(reason);
    emit transcriptIgnored(QString(), reason);
    restoreWakeListening(restoreDelayMs);
}

void AiVoiceCommandController::restoreWakeListening(int delayMs)
{
    if (isSherpaChannel()) {
        // The worker goes back to wake spotting by itself; only the status follows it.
        QTimer::singleShot(delayMs, this, [this] {
            // Checked again when the timer fires, since listening may have been stopped or the
            // channel changed during the delay.
            if (m_running && isSherpaChannel())
                setStatusMessage(QStringLiteral("AI语音收款正在等待唤醒"));
        });
        return;
    }
    scheduleCloudWakeMonitorRestart(delayMs);
}

// Does nothing unless the controller is running in the cloud channel. A negative delay is treated
// as 0.
void AiVoiceCommandController::scheduleCloudWakeMonitorRestart(int delayMs)
{
    qCInfo(lcVoice).noquote() << "AI voice cloud wake monitor restart requested:"
                              << "delayMs=" << delayMs << "running=" << m_running << "cloud=" << cloudChannelActive()
                              << "profile=" << m_snapshot.wakeupProfile;
    if (!m_running || !cloudChannelActive())
        return;
    QTimer::singleShot(std::max(0, delayMs), this, &AiVoiceCommandController::restartCloudWakeMonitor);
}

void AiVoiceCommandController::restartCloudWakeMonitor()
{
    // Continuous wake listening is not offered in the cloud channel: each command starts by hand.
    if (!m_running || !cloudChannelActive())
        return;
    // Clears the flag alone and does not go through stop, so no recording is touched and the
    // status set next is the one that remains.
    setRunning(false);
    setStatusMessage(QStringLiteral("电脑端云端识别已完成，持续唤醒监听正在接入"));
}

void AiVoiceCommandController::playCommandCue()
{
    if (m_cue)
        m_cue->play();
}

// Emits only on a real change, and after the value is stored, so that a slot reading the property
// sees the new one. The setters below keep the same order.
void AiVoiceCommandController::setRunning(bool value)
{
    if (m_running == value)
        return;
    m_running = value;
    emit runningChanged();
}

void AiVoiceCommandController::setAvailable(bool value)
{
    if (m_available == value)
        return;
    m_available = value;
    emit availabilityChanged();
}

void AiVoiceCommandController::setRecordAudioPermissionGranted(bool value)
{
    if (m_recordAudioPermissionGranted == value)
        return;
    m_recordAudioPermissionGranted = value;
    emit recordAudioPermissionChanged();
}

// The one way to change the status, also connected directly to the engine's signal; the latest
// caller wins, so the order of calls decides what the user sees.
void AiVoiceCommandController::setStatusMessage(const QString& value)
{
    if (m_statusMessage == value)
        return;
    m_statusMessage = value;
    emit statusMessageChanged();
}

void AiVoiceCommandController::setLastTranscript(const QString& value)
{
    if (m_lastTranscript == value)
        return;
    m_lastTranscript = value;
    emit lastTranscriptChanged();
}

void AiVoiceCommandController::setAvailableMicrophoneNames(const QStringList& value)
{
    if (m_availableMicrophoneNames == value)
        return;
    m_availableMicrophoneNames = value;
    emit availableMicrophoneNamesChanged();
}
