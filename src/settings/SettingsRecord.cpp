/*
 * Turns raw setting values into the settled form that the rest of the program reads. Values come
 * in as a plain struct, are copied, corrected member by member, and leave inside a record built
 * through its private constructor. Addresses and members that depend on another setting are
 * settled first, then texts and numbers one by one. Nothing here reports an error: a value that
 * breaks a rule is replaced, clamped or, for the scheduled time, kept as typed.
 */
#include "SettingsRecord.h"

#include "SettingsNormalizers.h"

namespace {

// Both bounds are inclusive, and a value outside them takes the fallback instead of the nearest
// bound: with 1 to 100 and fallback 10, both 0 and 101 give 10.
int inRangeOr(int value, int low, int high, int fallback)
{
    return value >= low && value <= high ? value : fallback;
}

} // namespace

// This does not recurse: normalizeSettings() builds its result with the tagged constructor, and
// the finished record is then taken over here.
SettingsRecord::SettingsRecord()
    : SettingsRecord(normalizeSettings(SettingsValues {}))
{
}

bool SettingsRecord::externalPushConfigured() const
{
    // An empty QUrl is not valid, and the secret was trimmed during normalisation, so one made of
    // blanks counts as missing here.
    return m_values.pushEnabled && m_values.pushEndpointUrl.isValid() && !m_values.pushSecret.isEmpty();
}

SettingsRecord normalizeSettings(const SettingsValues& given)
{
    // Starting from a copy lets members without a rule below, such as speechMode and
    // pushEndpointUrl, pass through unchanged.
    SettingsValues v = given;

    // The dependent members read what was built before them, in this order.
    v.apiBaseUrl = normalizeApiBaseUrl(given.apiBaseUrl);
    // A usable address is kept, even one derived earlier. Whoever edits apiBaseUrl in a copy from
    // values() must clear webSocketUrl to have it derived again.
    if (!hasSchemeAndHost(given.webSocketUrl))
        v.webSocketUrl = websocketUrlFromApiBase(v.apiBaseUrl);
    // With smart scanning off the chosen mode is dropped, so switching it on later does not bring
    // the mode back.
    v.backgroundCouponVerifyMode = given.smartScanEnabled
        ? normalizeBackgroundCouponVerifyMode(given.backgroundCouponVerifyMode)
        : QStringLiteral("off");
    // The flag and the mode end up agreeing: true with Off gives false with Off, and false with
    // System gives false with Off as well.
    v.groupBuySpeechEnabled = given.groupBuySpeechEnabled && given.groupBuySpeechMode != SpeechMode::Off;
    v.groupBuySpeechMode = given.groupBuySpeechEnabled ? given.groupBuySpeechMode : SpeechMode::Off;
    v.reminderSharedTasksEnabled = given.reminderSharedTasksEnabled && given.reminderTasksEnabled;

    v.serialScannerPortName = given.serialScannerPortName.trimmed();
    // Any positive rate is accepted as it is; zero and negative ones become 9600.
    v.serialScannerBaudRate = given.serialScannerBaudRate < 1 ? 9600 : given.serialScannerBaudRate;
    v.smartScannerMode = normalizeSmartScannerMode(given.smartScannerMode);
    v.themeMode = normalizeThemeMode(given.themeMode);
    v.pageTheme = normalizePageTheme(given.pageTheme);
    v.pushSecret = given.pushSecret.trimmed();
    v.systemTtsVoiceName = given.systemTtsVoiceName.trimmed();
    // A volume outside the scale means "unknown", never silence.
    v.realVoiceVolume = inRangeOr(given.realVoiceVolume, 0, 100, 100);
    v.skyVoiceName = given.skyVoiceName.trimmed();
    v.sapiVoiceName = given.sapiVoiceName.trimmed();
    v.speechAudioOutputName = given.speechAudioOutputName.trimmed();
    v.sapiVolume = inRangeOr(given.sapiVolume, 0, 100, 100);
    v.sapiSpeed = inRangeOr(given.sapiSpeed, 1, 100, 10);
    v.sapiPitch = inRangeOr(given.sapiPitch, 1, 100, 10);
    v.scheduledTaskType = given.scheduledTaskType == 1 ? 1 : 0;
    // A time that reads as one is kept as HHmm; any other text stays as typed (the task is off, or
    // the save refused it), so the user finds it again, and the runner arms nothing from it.
    const QString readableTime = normalizeScheduledTaskTime(given.scheduledTaskTime);
    v.scheduledTaskTime = readableTime.isEmpty() ? given.scheduledTaskTime.trimmed() : readableTime;
    v.groupBuySystemTtsVoiceName = given.groupBuySystemTtsVoiceName.trimmed();
    v.desktopFloatAnimationMode = normalizeFloatAnimationMode(given.desktopFloatAnimationMode);
    v.aiVoiceRecognitionChannel = normalizeRecognitionChannel(given.aiVoiceRecognitionChannel);
    v.aiVoicePaymentWakeWord = normalizePaymentWakeWord(given.aiVoicePaymentWakeWord);
    v.aiVoiceCouponWakeWord = normalizeCouponWakeWord(given.aiVoiceCouponWakeWord);
    v.aiVoiceWakeupProfile = normalizeWakeupProfile(given.aiVoiceWakeupProfile);
    v.aiVoiceSensitivity = normalizeSensitivity(given.aiVoiceSensitivity);
    v.aiVoiceMicrophoneName = given.aiVoiceMicrophoneName.trimmed();
    v.aiVoiceCustomPaymentWakeWords = given.aiVoiceCustomPaymentWakeWords.trimmed();
    v.aiVoiceCustomCouponWakeWords = given.aiVoiceCustomCouponWakeWords.trimmed();
    v.voiceTerminalMode = normalizeVoiceTerminalMode(given.voiceTerminalMode);
    v.voiceTerminalIds = parseIdList(given.voiceTerminalIds);
    v.printerName = given.printerName.trimmed();
    v.printMerchantName = given.printMerchantName.trimmed();
    v.printHeader = given.printHeader.trimmed();
    v.printFooter = given.printFooter.trimmed();
    v.printCustomAdvert = given.printCustomAdvert.trimmed();
    v.printBottomPhotoPath = given.printBottomPhotoPath.trimmed();
    v.printAfterPhotoText = given.printAfterPhotoText.trimmed();
    v.printLogoPath = given.printLogoPath.trimmed();
    // Two widths exist, so 76 becomes 58, not the nearer 80.
    v.printPaperWidthMm = given.printPaperWidthMm == 80 ? 80 : 58;
    // Clamped, unlike the ranges above: -1 gives 0 and 5 gives 2.
    v.printZelRetailMode = qBound(0, given.printZelRetailMode, 2);
    v.businessDayStartTime = normalizeBusinessDayStartTime(given.businessDayStartTime);
    v.averageTicketExcludeAmounts = given.averageTicketExcludeAmounts.trimmed();
    v.storeOrderKeys = given.storeOrderKeys.trimmed();
    v.unattendedDefaultAmountCents = given.unattendedDefaultAmountCents < 1 ? 0 : given.unattendedDefaultAmountCents;
    v.unattendedVerifyCountMode = normalizeUnattendedCountMode(given.unattendedVerifyCountMode);
    // Shortcuts are just trimmed. A blank one stays blank and does not return to its built-in key.
    v.scanShortcut = given.scanShortcut.trimmed();
    v.desktopShowWindowShortcut = given.desktopShowWindowShortcut.trimmed();
    v.desktopGroupBuyShortcut = given.desktopGroupBuyShortcut.trimmed();
    v.desktopUnattendedVerifyShortcut = given.desktopUnattendedVerifyShortcut.trimmed();
    v.desktopBackgroundCouponVerifyShortcut = given.desktopBackgroundCouponVerifyShortcut.trimmed();
    v.desktopAiVoiceShortcut = given.desktopAiVoiceShortcut.trimmed();
    v.desktopRetailShortcut = given.desktopRetailShortcut.trimmed();
    v.wechatCouponsJson = given.wechatCouponsJson.trimmed();
    // Blank text becomes an empty JSON array; other text is not checked for being JSON.
    if (v.wechatCouponsJson.isEmpty())
        v.wechatCouponsJson = QStringLiteral("[]");

    return SettingsRecord(SettingsRecord::Normalized {}, v);
}
