#include "AiVoiceCommandController.h"

#include "AudioInputProvider.h"
#include "CommandCue.h"
#include "MicrophoneChoice.h"
#include "OfflineVoiceReadiness.h"
#include "SpokenAmount.h"
#include "TranscriptText.h"
#include "VoiceLogging.h"

#include "core/PrivacyConsentController.h"
#include "settings/SettingsController.h"

#include <QCoreApplication>

using namespace TranscriptText;

namespace {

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

const QStringList& couponScanWords()
{
    static const QStringList words { QStringLiteral("团购核销"), QStringLiteral("团购买单"),
        QStringLiteral("团购券核销"), QStringLiteral("核销团购"), QStringLiteral("核销券"), QStringLiteral("验券"),
        QStringLiteral("团购验券") };
    return words;
}

const QStringList& cancelWords()
{
    static const QStringList words { QStringLiteral("取消收款"), QStringLiteral("收款取消"), QStringLiteral("收款错误"),
        QStringLiteral("收错了"), QStringLiteral("收错"), QStringLiteral("不收了"), QStringLiteral("停止收款"),
        QStringLiteral("关闭收款"), QStringLiteral("算了") };
    return words;
}

const QStringList& paymentPrefixes()
{
    static const QStringList words { QStringLiteral("收款"), QStringLiteral("付款"), QStringLiteral("支付"),
        QStringLiteral("收钱") };
    return words;
}

} // namespace

AiVoiceCommandController::AiVoiceCommandController(
    SettingsController* settings, PrivacyConsentController* privacyConsent, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_privacyConsent(privacyConsent)
    , m_audioInputs(std::make_shared<SystemAudioInputProvider>())
    , m_cue(CommandCue::processWide())
    , m_applicationDir(QCoreApplication::applicationDirPath())
{
    if (m_privacyConsent) {
        connect(m_privacyConsent, &PrivacyConsentController::licenseAcceptedChanged, this,
            &AiVoiceCommandController::refreshAvailability);
    }
    reloadVoiceSettings();
    setStatusMessage(m_snapshot.enabled ? QStringLiteral("AI语音收款等待启动") : QStringLiteral("AI语音收款未开启"));
}

AiVoiceCommandController::~AiVoiceCommandController() = default;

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

void AiVoiceCommandController::setAudioInputProvider(std::shared_ptr<AudioInputProvider> provider)
{
    m_audioInputs = std::move(provider);
}

void AiVoiceCommandController::setCommandCue(std::shared_ptr<CommandCue> cue)
{
    m_cue = std::move(cue);
}

bool AiVoiceCommandController::callAssistantCommandHandler(const QString& transcript) const
{
    return m_assistantHandler ? m_assistantHandler(transcript) : false;
}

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

bool AiVoiceCommandController::cloudRecognitionConfigured() const
{
    return !m_snapshot.asrGatewayUrl.trimmed().isEmpty();
}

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

QString AiVoiceCommandController::gatewayUrl(const QString& path) const
{
    const QString base = m_snapshot.asrGatewayUrl.trimmed();
    if (base.isEmpty())
        return {};
    return path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
}

VoiceWorkerSettings AiVoiceCommandController::buildWorkerSettings() const
{
    VoiceWorkerSettings settings;
    settings.microphoneName = m_snapshot.microphoneName;
    settings.paymentWakeWord = m_snapshot.paymentWakeWord;
    settings.paymentWakeWords = m_snapshot.paymentWakeWords;
    settings.couponWakeWord = m_snapshot.couponWakeWord;
    settings.couponWakeWords = m_snapshot.couponWakeWords;
    settings.commandRecognition = cloudRecognitionConfigured() ? QStringLiteral("cloud") : QStringLiteral("local");
    settings.farFieldEnabled = m_snapshot.farFieldEnabled;
    settings.sensitivity = m_snapshot.sensitivity;
    return settings;
}

QString AiVoiceCommandController::offlineVoiceProblem(
    bool needWakeModels, bool needCommandModel, const QString& commandRecognition) const
{
    return OfflineVoiceReadiness::offlineVoiceProblem(
        m_applicationDir, needWakeModels, needCommandModel, commandRecognition);
}

void AiVoiceCommandController::refreshAvailability()
{
    const QString& microphoneName = m_snapshot.microphoneName;
    setAvailableMicrophoneNames(microphoneNames(m_audioInputs->audioInputs(), microphoneName));
    const AudioInputChoice choice = chooseAudioInput(*m_audioInputs, microphoneName);
    const bool hasMicrophone = choice.found();

    const QString problem = isSherpaChannel() ? offlineVoiceProblem(true, true,
                                cloudRecognitionConfigured() ? QStringLiteral("cloud") : QStringLiteral("local"))
                                              : QString();
    const bool channelUsable = usesWindowsRecognizer() || cloudChannelActive() || isSherpaChannel();
    const bool available = hasMicrophone && channelUsable && problem.isEmpty();
    setAvailable(available);
    setRecordAudioPermissionGranted(hasMicrophone);

    if (available) {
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

bool AiVoiceCommandController::offlineVoiceResourcesAvailable() const
{
    return offlineVoiceProblem(true, true, QStringLiteral("local")).isEmpty();
}

qint64 AiVoiceCommandController::parseAmountCentsForTest(const QString& text) const
{
    qint64 cents = 0;
    return SpokenAmount::parseAmountCents(text, &cents) ? cents : 0;
}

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
    if (SpokenAmount::parseCouponCount(normalized, &couponCount, &allCoupons)) {
        emit couponCountRequested(couponCount, allCoupons, transcript);
        return;
    }

    if (!couponWord.isEmpty() || containsAny(normalized, couponScanWords())) {
        playCommandCue();
        emit couponScanRequested(transcript);
        return;
    }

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
        for (const QString& prefix : paymentPrefixes()) {
            if (normalized.startsWith(prefix)) {
                amountText = normalized.mid(prefix.size());
                break;
            }
        }
    }

    qint64 cents = 0;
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

void AiVoiceCommandController::playCommandCue()
{
    if (m_cue)
        m_cue->play();
}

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
