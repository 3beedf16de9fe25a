/*
 * Builds the starting settings from built-in values, environment overrides and one choice taken
 * from the machine's hardware. defaultSettings fills a plain SettingsValues member by member
 * through the small env helpers, then hands it to normalizeSettings, so the members may hold raw
 * text until that last step. A variable set to an empty string counts as unset, and unusable
 * numbers or addresses fall back instead of failing. The hardware object is created once and
 * shared by the overloads that take no hardware argument.
 */
#include "SettingsDefaults.h"

#include "SettingsNormalizers.h"

#include "BuildConfig.h"
#include "platform/HardwareInfo.h"
#include "platform/PlatformFactory.h"

#include <QThread>

#include <memory>

namespace {

QString envText(const char* name)
{
    return QString::fromUtf8(qgetenv(name));
}

bool envIsSet(const char* name)
{
    return !qgetenv(name).isEmpty();
}

// For members whose default is false: anything but a true word is false.
bool envFlag(const char* name)
{
    return envBool(qgetenv(name));
}

// For members whose default is true: only an unset variable keeps it.
bool envFlagDefaultTrue(const char* name)
{
    const QByteArray raw = qgetenv(name);
    // The empty case must be split off first, because envBool turns empty input into false. Once
    // set, the value is judged like the other flags: "on" gives true, while "0" and a misspelt
    // "ture" both switch the default off.
    return raw.isEmpty() ? true : envBool(raw);
}

// Unset or unusable (no scheme or host) gives the fallback.
QUrl envUrl(const char* name, const QUrl& fallback = QUrl())
{
    const QString text = envText(name);
    if (text.isEmpty())
        return fallback;
    // fromUserInput adds a scheme where one is missing, so "example.com/x" becomes an "http"
    // address. A local file path can come out as a "file" address without a host, which is why the
    // result is checked before it is used.
    const QUrl url = QUrl::fromUserInput(text, QString(), QUrl::DefaultResolution);
    return hasSchemeAndHost(url) ? url : fallback;
}

// Leaves the member as SettingsValues initialised it when the variable is unset or empty, so the
// environment can replace a text but cannot make it an empty string.
void setTextFromEnv(QString& member, const char* name)
{
    if (envIsSet(name))
        member = envText(name);
}

// The machine does not change while the program runs, and the settings are
// rebuilt for every notice: its figures are read once per process.
const HardwareInfo& machineHardware()
{
    // A function-local static is initialised on first use, and only once even when threads race
    // for it. It owns the object until the process ends, so the returned reference may be kept.
    static const std::unique_ptr<HardwareInfo> hardware = PlatformFactory::createHardwareInfo();
    return *hardware;
}

} // namespace

QUrl builtInApiBaseUrl()
{
    return QUrl(QString::fromUtf8(BuildConfig::apiBaseUrl));
}

SettingsRecord defaultSettings()
{
    return defaultSettings(machineHardware());
}

SettingsRecord defaultSettings(const HardwareInfo& hardware)
{
    SettingsValues v; // built-in defaults

    // An unusable override falls back to the built-in address here; the push and WebSocket
    // addresses below have no such fallback and stay empty instead.
    v.apiBaseUrl = envUrl("NORVALY_API_BASE_URL", builtInApiBaseUrl());
    setTextFromEnv(v.serialScannerPortName, "NORVALY_SERIAL_SCANNER_PORT");
    v.serialScannerBaudRate = envInt("NORVALY_SERIAL_SCANNER_BAUD", 9600);
    v.kioskModeEnabled = envFlag("NORVALY_KIOSK_MODE");
    v.pushEndpointUrl = envUrl("NORVALY_PUSH_ENDPOINT_URL");
    setTextFromEnv(v.pushSecret, "NORVALY_PUSH_SECRET");
    v.pushEnabled = envFlagDefaultTrue("NORVALY_PUSH_ENABLED");
    // Empty means "derive from the API base" during normalisation.
    v.webSocketUrl = envUrl("NORVALY_WEBSOCKET_URL");

    v.speechMode = normalizeSpeechMode(envText("NORVALY_SPEECH_MODE"), SpeechMode::Real);
    // The mode variable wins: the on/off variable counts only while the mode is unset. With no
    // mode and NORVALY_SPEECH_ENABLED=0 the result is Off; once a mode is set, even to an unknown
    // word, the flag is ignored.
    if (!envIsSet("NORVALY_SPEECH_MODE") && envIsSet("NORVALY_SPEECH_ENABLED"))
        v.speechMode = envFlag("NORVALY_SPEECH_ENABLED") ? SpeechMode::Real : SpeechMode::Off;

    v.systemPrintEnabled = envFlag("NORVALY_SYSTEM_PRINT_ENABLED");
    setTextFromEnv(v.businessDayStartTime, "NORVALY_BUSINESS_DAY_START_TIME");
    setTextFromEnv(v.voiceTerminalMode, "NORVALY_VOICE_TERMINAL_MODE");
    setTextFromEnv(v.voiceTerminalIds, "NORVALY_VOICE_TERMINAL_IDS");
    setTextFromEnv(v.printerName, "NORVALY_PRINTER_NAME");
    setTextFromEnv(v.printMerchantName, "NORVALY_PRINT_MERCHANT_NAME");
    setTextFromEnv(v.printHeader, "NORVALY_PRINT_HEADER");
    setTextFromEnv(v.printFooter, "NORVALY_PRINT_FOOTER");
    setTextFromEnv(v.printCustomAdvert, "NORVALY_PRINT_CUSTOM_ADVERT");
    setTextFromEnv(v.printBottomPhotoPath, "NORVALY_PRINT_BOTTOM_PHOTO_PATH");
    setTextFromEnv(v.printAfterPhotoText, "NORVALY_PRINT_AFTER_PHOTO_TEXT");
    setTextFromEnv(v.printLogoPath, "NORVALY_PRINT_LOGO_PATH");
    v.printPaperWidthMm = envInt("NORVALY_PRINT_PAPER_WIDTH_MM", 58);
    v.printMerchantCopy = envFlag("NORVALY_PRINT_MERCHANT_COPY");
    v.printCustomerCopy = envFlag("NORVALY_PRINT_CUSTOMER_COPY");
    v.printRefundEnabled = envFlag("NORVALY_PRINT_REFUND_ENABLED");
    v.printNotifyEnabled = envFlag("NORVALY_PRINT_NOTIFY_ENABLED");
    v.printBarcodeEnabled = envFlagDefaultTrue("NORVALY_PRINT_BARCODE_ENABLED");
    v.printGroupBuyEnabled = envFlag("NORVALY_PRINT_GROUP_BUY_ENABLED");
    v.printGroupBuyBarcodeEnabled = envFlagDefaultTrue("NORVALY_PRINT_GROUP_BUY_BARCODE_ENABLED");
    v.printSignatureLineEnabled = envFlag("NORVALY_PRINT_SIGNATURE_LINE_ENABLED");
    v.printUnattendedGroupBuyEnabled = envFlag("NORVALY_PRINT_UNATTENDED_GROUP_BUY_ENABLED");
    v.smartScanEnabled = envFlag("NORVALY_SMART_SCAN_ENABLED");
    v.reminderTasksEnabled = envFlag("NORVALY_REMINDER_TASKS_ENABLED");
    v.unattendedVerifyEnabled = envFlag("NORVALY_UNATTENDED_VERIFY_ENABLED");
    v.unattendedCouponAutoVerifyEnabled = envFlag("NORVALY_UNATTENDED_COUPON_AUTO_VERIFY_ENABLED");
    // Whole cents: "150" gives 150, while "1.50" is no integer and gives 0.
    v.unattendedDefaultAmountCents = envInt("NORVALY_UNATTENDED_DEFAULT_AMOUNT_CENTS", 0);
    setTextFromEnv(v.unattendedVerifyCountMode, "NORVALY_UNATTENDED_VERIFY_COUNT_MODE");
    setTextFromEnv(v.scanShortcut, "NORVALY_SCAN_SHORTCUT");
    setTextFromEnv(v.desktopShowWindowShortcut, "NORVALY_DESKTOP_SHOW_WINDOW_SHORTCUT");
    setTextFromEnv(v.desktopGroupBuyShortcut, "NORVALY_DESKTOP_GROUP_BUY_SHORTCUT");
    setTextFromEnv(v.desktopUnattendedVerifyShortcut, "NORVALY_DESKTOP_UNATTENDED_VERIFY_SHORTCUT");
    setTextFromEnv(v.desktopAiVoiceShortcut, "NORVALY_DESKTOP_AI_VOICE_SHORTCUT");
    setTextFromEnv(v.themeMode, "NORVALY_THEME_MODE");
    setTextFromEnv(v.pageTheme, "NORVALY_PAGE_THEME");
    v.speechKeepAliveEnabled = envFlag("NORVALY_SPEECH_KEEP_ALIVE_ENABLED");
    setTextFromEnv(v.systemTtsVoiceName, "NORVALY_SYSTEM_TTS_VOICE_NAME");
    v.realVoiceVolume = envInt("NORVALY_REAL_VOICE_VOLUME", 100);
    setTextFromEnv(v.skyVoiceName, "NORVALY_SKYVOICE_NAME");
    setTextFromEnv(v.sapiVoiceName, "NORVALY_SAPI_VOICE_NAME");
    setTextFromEnv(v.speechAudioOutputName, "NORVALY_SPEECH_AUDIO_OUTPUT_NAME");
    v.sapiVolume = envInt("NORVALY_SAPI_VOLUME", 100);
    v.sapiSpeed = envInt("NORVALY_SAPI_SPEED", 10);
    v.sapiPitch = envInt("NORVALY_SAPI_PITCH", 10);
    v.scheduledTaskEnabled = envFlag("NORVALY_SCHEDULED_TASK_ENABLED");
    v.scheduledTaskType = parseScheduledTaskType(envText("NORVALY_SCHEDULED_TASK_TYPE"));
    setTextFromEnv(v.scheduledTaskTime, "NORVALY_SCHEDULED_TASK_TIME");

    // Normalisation then ties the pair together: a false flag silences the mode.
    v.groupBuySpeechEnabled = envFlagDefaultTrue("NORVALY_GROUPBUY_SPEECH_ENABLED");
    v.groupBuySpeechMode = normalizeSpeechMode(envText("NORVALY_GROUPBUY_SPEECH_MODE"), SpeechMode::System);

    setTextFromEnv(v.groupBuySystemTtsVoiceName, "NORVALY_GROUPBUY_SYSTEM_TTS_VOICE_NAME");
    v.groupBuySimpleSpeechEnabled = envFlag("NORVALY_GROUPBUY_SIMPLE_SPEECH_ENABLED");
    setTextFromEnv(v.averageTicketExcludeAmounts, "NORVALY_AVERAGE_TICKET_EXCLUDE_AMOUNTS");
    v.speechFloatingWindowEnabled = envFlag("NORVALY_SPEECH_FLOATING_WINDOW_ENABLED");
    v.desktopFloatingWindowEnabled = envFlagDefaultTrue("NORVALY_DESKTOP_FLOATING_WINDOW_ENABLED");
    v.desktopAutoStartEnabled = envFlag("NORVALY_DESKTOP_AUTO_START_ENABLED");
    v.aiVoicePaymentEnabled = envFlag("NORVALY_AI_VOICE_PAYMENT_ENABLED");
    setTextFromEnv(v.aiVoiceRecognitionChannel, "NORVALY_AI_VOICE_RECOGNITION_CHANNEL");
    setTextFromEnv(v.aiVoicePaymentWakeWord, "NORVALY_AI_VOICE_PAYMENT_WAKE_WORD");
    setTextFromEnv(v.aiVoiceCouponWakeWord, "NORVALY_AI_VOICE_COUPON_WAKE_WORD");
    setTextFromEnv(v.aiVoiceWakeupProfile, "NORVALY_AI_VOICE_WAKEUP_PROFILE");
    v.aiVoiceFarFieldEnabled = envFlag("NORVALY_AI_VOICE_FAR_FIELD_ENABLED");
    setTextFromEnv(v.aiVoiceSensitivity, "NORVALY_AI_VOICE_SENSITIVITY");
    setTextFromEnv(v.aiVoiceMicrophoneName, "NORVALY_AI_VOICE_MICROPHONE_NAME");
    v.aiVoiceCustomWakeWordsEnabled = envFlag("NORVALY_AI_VOICE_CUSTOM_WAKE_WORDS_ENABLED");
    setTextFromEnv(v.aiVoiceCustomPaymentWakeWords, "NORVALY_AI_VOICE_CUSTOM_PAYMENT_WAKE_WORDS");
    setTextFromEnv(v.aiVoiceCustomCouponWakeWords, "NORVALY_AI_VOICE_CUSTOM_COUPON_WAKE_WORDS");
    v.touchVibrationFeedbackEnabled = envFlagDefaultTrue("NORVALY_TOUCH_VIBRATION_FEEDBACK_ENABLED");
    v.touchSoundFeedbackEnabled = envFlagDefaultTrue("NORVALY_TOUCH_SOUND_FEEDBACK_ENABLED");
    v.offlineRetailModeEnabled = envFlag("NORVALY_OFFLINE_RETAIL_MODE_ENABLED");

    // No environment variable covers this member; it follows the machine passed in, so a caller
    // with its own HardwareInfo gets a predictable result.
    v.desktopFloatAnimationMode = defaultFloatAnimationMode(hardware);

    // Must come last: it turns the raw values into the returned record, and a change made to v
    // afterwards would not reach it.
    return normalizeSettings(v);
}

QString defaultFloatAnimationMode()
{
    return defaultFloatAnimationMode(machineHardware());
}

// Picks "subtle" only when both figures point to a small machine. Two cores with 4 GiB give
// "subtle"; two cores with 8 GiB, or four cores with 4 GiB, give "standard".
QString defaultFloatAnimationMode(const HardwareInfo& hardware)
{
    int cores = hardware.physicalCoreCount();
    // A count below 1 is treated as unknown and replaced by the thread count. That counts logical
    // processors, so a two-core machine with four threads is then taken as four cores. qMax keeps
    // the result at 1 or more.
    if (cores < 1)
        cores = qMax(1, QThread::idealThreadCount());
    const quint64 memory = hardware.totalPhysicalMemoryBytes();
    // The ULL suffix makes the shift 64 bits wide; 4 << 30 would overflow a 32-bit int.
    const quint64 fourGiB = 4ULL << 30;
    // Memory of 0 counts as unknown, not as small, and so leads to "standard".
    const bool small = cores <= 2 && memory > 0 && memory <= fourGiB;
    return small ? QStringLiteral("subtle") : QStringLiteral("standard");
}
