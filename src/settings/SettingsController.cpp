/*
 * Holds the editable copy of the settings between the store and the user interface. The
 * constructor and applySettingsRecord() fill the members from a SettingsRecord, the setters tidy
 * values where needed and signal only real changes, and edits reach the store only when save() has
 * checked them and written one whole record. reload(), discardChanges() and a successful
 * restoreBackup() overwrite the members from the store, so unsaved edits are lost there. Results
 * are reported through the error and status messages, which those operations clear first. Without
 * a store, loading gives the defaults, while saving, exporting and restoring fail with a message.
 */
#include "SettingsController.h"

#include "SettingsDefaults.h"
#include "SettingsLogging.h"
#include "SettingsNormalizers.h"
#include "SettingsStore.h"
#include "SettingsValueRules.h"
#include "WechatCouponRules.h"

#include "core/Clock.h"
#include "platform/PlatformFactory.h"
#include "platform/SystemPrinters.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaProperty>
#include <QUrl>

#include <utility>

namespace {

// Stores the value and reports whether it changed; texts compare exactly.
template <typename T> bool assign(T& member, const T& value)
{
    // The early return keeps change signals from looping: when a handler writes the same value
    // back through the setter, the values are equal and no second signal follows.
    if (member == value)
        return false;
    member = value;
    return true;
}

// Accepts an address only when it parses, names a host and uses ws or wss. The host test matters
// because a bare "ws:" has the right scheme but nothing to connect to.
bool isWebSocketUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("ws") || scheme == QLatin1String("wss"));
}

} // namespace

// Writes the members directly instead of calling the setters, so construction emits no signals and
// the rules that link one setting to another do not run here. The store is kept as a plain pointer
// that this class does not delete, so it must outlive the controller; it may be null. The clock
// starts as the shared system clock and can be replaced with setClock().
SettingsController::SettingsController(SettingsStore* store, const SettingsRecord& settings, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_clock(&SystemClock::instance())
{
    const SettingsRecord& r = settings;
    m_apiBaseUrl = r.apiBaseUrl().toString();
    m_serialScannerPortName = r.serialScannerPortName();
    m_serialScannerBaudRate = r.serialScannerBaudRate();
    m_smartScannerMode = r.smartScannerMode();
    m_kioskModeEnabled = r.kioskModeEnabled();
    m_androidFullscreenEnabled = r.androidFullscreenEnabled();
    m_touchVibrationFeedbackEnabled = r.touchVibrationFeedbackEnabled();
    m_touchSoundFeedbackEnabled = r.touchSoundFeedbackEnabled();
    m_pushEnabled = r.pushEnabled();
    m_pushEndpointUrl = r.pushEndpointUrl().toString();
    m_pushSecret = r.pushSecret();
    m_webSocketUrl = r.webSocketUrl().toString();
    m_themeMode = r.themeMode();
    m_pageTheme = r.pageTheme();
    m_desktopFloatingWindowEnabled = r.desktopFloatingWindowEnabled();
    m_desktopFloatAnimationMode = r.desktopFloatAnimationMode();
    m_desktopAutoStartEnabled = r.desktopAutoStartEnabled();
    m_desktopAutoMinimizeEnabled = r.desktopAutoMinimizeEnabled();
    m_aiVoicePaymentEnabled = r.aiVoicePaymentEnabled();
    m_aiVoicePauseDuringSpeechEnabled = r.aiVoicePauseDuringSpeechEnabled();
    m_aiVoiceAssistantEnabled = r.aiVoiceAssistantEnabled();
    // The values that the setters pass through a normaliser without a check in the record get the
    // same treatment here, so a later setter call with an equivalent value compares equal and
    // emits nothing.
    m_aiVoiceRecognitionChannel = canonicalRecognitionChannel(r.aiVoiceRecognitionChannel());
    m_aiVoicePaymentWakeWord = normalizePaymentWakeWord(r.aiVoicePaymentWakeWord());
    m_aiVoiceCouponWakeWord = normalizeCouponWakeWord(r.aiVoiceCouponWakeWord());
    m_aiVoiceWakeupProfile = canonicalWakeupProfile(r.aiVoiceWakeupProfile());
    m_aiVoiceFarFieldEnabled = r.aiVoiceFarFieldEnabled();
    m_aiVoiceSensitivity = normalizeSensitivity(r.aiVoiceSensitivity());
    m_aiVoiceMicrophoneName = r.aiVoiceMicrophoneName();
    m_aiVoiceCustomWakeWordsEnabled = r.aiVoiceCustomWakeWordsEnabled();
    m_aiVoiceCustomPaymentWakeWords = compactWakeWords(r.aiVoiceCustomPaymentWakeWords());
    m_aiVoiceCustomCouponWakeWords = compactWakeWords(r.aiVoiceCustomCouponWakeWords());
    // The record holds the speech mode as an enum while the member holds its name; save() turns
    // the name back with normalizeSpeechMode().
    m_speechMode = speechModeName(r.speechMode());
    m_speechKeepAliveEnabled = r.speechKeepAliveEnabled();
    m_speechFloatingWindowEnabled = r.speechFloatingWindowEnabled();
    m_systemTtsVoiceName = r.systemTtsVoiceName();
    m_realVoiceVolume = r.realVoiceVolume();
    m_skyVoiceName = r.skyVoiceName();
    m_sapiVoiceName = r.sapiVoiceName();
    m_speechAudioOutputName = r.speechAudioOutputName();
    m_sapiVolume = r.sapiVolume();
    m_sapiSpeed = r.sapiSpeed();
    m_sapiPitch = r.sapiPitch();
    m_scheduledTaskEnabled = r.scheduledTaskEnabled();
    m_scheduledTaskType = r.scheduledTaskType();
    m_scheduledTaskTime = r.scheduledTaskTime();
    // The stored switch and the stored mode are folded into one member: a record with group-buy
    // speech switched off gives "off" whatever mode it carries. save() splits the member into the
    // two values again.
    m_groupBuySpeechMode = groupBuySpeechModeValue(speechModeName(r.groupBuySpeechMode()), r.groupBuySpeechEnabled());
    m_groupBuySystemTtsVoiceName = r.groupBuySystemTtsVoiceName();
    m_groupBuySimpleSpeechEnabled = r.groupBuySimpleSpeechEnabled();
    m_groupBuyMobileRequired = r.groupBuyMobileRequired();
    m_voiceTerminalMode = r.voiceTerminalMode();
    m_voiceTerminalIds = r.voiceTerminalIds();
    m_systemPrintEnabled = r.systemPrintEnabled();
    m_printerName = r.printerName();
    m_printMerchantName = r.printMerchantName();
    m_printHeader = r.printHeader();
    m_printFooter = r.printFooter();
    m_printCustomAdvert = r.printCustomAdvert();
    m_printBottomPhotoPath = r.printBottomPhotoPath();
    m_printAfterPhotoText = r.printAfterPhotoText();
    m_printLogoPath = r.printLogoPath();
    m_printPaperWidthMm = r.printPaperWidthMm();
    m_printMerchantCopy = r.printMerchantCopy();
    m_printCustomerCopy = r.printCustomerCopy();
    m_printRefundEnabled = r.printRefundEnabled();
    m_printNotifyEnabled = r.printNotifyEnabled();
    m_printBarcodeEnabled = r.printBarcodeEnabled();
    m_printGroupBuyEnabled = r.printGroupBuyEnabled();
    m_printGroupBuyBarcodeEnabled = r.printGroupBuyBarcodeEnabled();
    m_printSignatureLineEnabled = r.printSignatureLineEnabled();
    m_printUnattendedGroupBuyEnabled = r.printUnattendedGroupBuyEnabled();
    m_printZelRetailMode = r.printZelRetailMode();
    m_suppressPaymentReceiptForZelRetail = r.suppressPaymentReceiptForZelRetail();
    m_zelRetailSpeechEnabled = r.zelRetailSpeechEnabled();
    m_businessDayStartTime = canonicalBusinessDayStart(r.businessDayStartTime());
    m_averageTicketExcludeAmounts = r.averageTicketExcludeAmounts();
    m_storeOrderKeys = r.storeOrderKeys();
    m_smartScanEnabled = r.smartScanEnabled();
    m_unattendedVerifyEnabled = r.unattendedVerifyEnabled();
    m_unattendedCouponAutoVerifyEnabled = r.unattendedCouponAutoVerifyEnabled();
    // A negative stored amount becomes 0, the same floor that setUnattendedDefaultAmountCents()
    // applies.
    m_unattendedDefaultAmountCents = qMax(0, r.unattendedDefaultAmountCents());
    m_unattendedVerifyCountMode = canonicalVerifyCountMode(r.unattendedVerifyCountMode());
    m_backgroundCouponVerifyMode = r.backgroundCouponVerifyMode();
    m_offlineRetailModeEnabled = r.offlineRetailModeEnabled();
    m_scanShortcut = r.scanShortcut();
    m_desktopShowWindowShortcut = r.desktopShowWindowShortcut();
    m_desktopGroupBuyShortcut = r.desktopGroupBuyShortcut();
    m_desktopUnattendedVerifyShortcut = r.desktopUnattendedVerifyShortcut();
    m_desktopBackgroundCouponVerifyShortcut = r.desktopBackgroundCouponVerifyShortcut();
    m_desktopAiVoiceShortcut = r.desktopAiVoiceShortcut();
    m_desktopRetailShortcut = r.desktopRetailShortcut();
    m_wechatCouponsEnabled = r.wechatCouponsEnabled();
    m_wechatCouponsJson = r.wechatCouponsJson();
    m_reminderTasksEnabled = r.reminderTasksEnabled();
    m_reminderSharedTasksEnabled = r.reminderSharedTasksEnabled();

    // Until refreshAvailablePrinterNames() asks the system, the saved printer is the only known
    // name. Seeding the list with it gives a selection something to match without querying
    // printers during construction. A blank name leaves the list empty.
    const QString printer = m_printerName.trimmed();
    if (!printer.isEmpty())
        m_availablePrinterNames = QStringList { printer };
}

// Defined here, where SystemPrinters.h is included, because the owned printers object can only be
// deleted where its type is complete.
SettingsController::~SettingsController() = default;

// Like the other setters that tidy their input, this one compares the tidied value. With "COM3"
// stored, " COM3 " changes nothing and emits nothing, so a caller that shows its own raw text has
// to read the property back.
void SettingsController::setSerialScannerPortName(const QString& value)
{
    if (assign(m_serialScannerPortName, value.trimmed()))
        emit serialScannerPortNameChanged();
}

void SettingsController::setSerialScannerBaudRate(int value)
{
    if (assign(m_serialScannerBaudRate, value))
        emit serialScannerBaudRateChanged();
}

// The text is normalised before it is compared and stored, which lets save() test the mode against
// the exact word "serial".
void SettingsController::setSmartScannerMode(const QString& value)
{
    if (assign(m_smartScannerMode, normalizeSmartScannerMode(value)))
        emit smartScannerModeChanged();
}

void SettingsController::setKioskModeEnabled(bool value)
{
    if (assign(m_kioskModeEnabled, value))
        emit kioskModeEnabledChanged();
}

void SettingsController::setAndroidFullscreenEnabled(bool value)
{
    if (assign(m_androidFullscreenEnabled, value))
        emit androidFullscreenEnabledChanged();
}

void SettingsController::setTouchVibrationFeedbackEnabled(bool value)
{
    if (assign(m_touchVibrationFeedbackEnabled, value))
        emit touchVibrationFeedbackEnabledChanged();
}

void SettingsController::setTouchSoundFeedbackEnabled(bool value)
{
    if (assign(m_touchSoundFeedbackEnabled, value))
        emit touchSoundFeedbackEnabledChanged();
}

void SettingsController::setPushEnabled(bool value)
{
    if (assign(m_pushEnabled, value))
        emit pushEnabledChanged();
}

// Keeps the address as typed, since a half-written address must be able to live in the member
// while the user is still editing. save() parses and checks it.
void SettingsController::setPushEndpointUrl(const QString& value)
{
    if (assign(m_pushEndpointUrl, value))
        emit pushEndpointUrlChanged();
}

void SettingsController::setPushSecret(const QString& value)
{
    if (assign(m_pushSecret, value))
        emit pushSecretChanged();
}

// Stored unchecked as well; an address that is not ws or wss is refused only when save() runs.
void SettingsController::setWebSocketUrl(const QString& value)
{
    if (assign(m_webSocketUrl, value))
        emit webSocketUrlChanged();
}

void SettingsController::setThemeMode(const QString& value)
{
    if (assign(m_themeMode, canonicalThemeMode(value)))
        emit themeModeChanged();
}

void SettingsController::setPageTheme(const QString& value)
{
    if (assign(m_pageTheme, canonicalPageTheme(value)))
        emit pageThemeChanged();
}

void SettingsController::setDesktopFloatingWindowEnabled(bool value)
{
    if (assign(m_desktopFloatingWindowEnabled, value))
        emit desktopFloatingWindowEnabledChanged();
}

void SettingsController::setDesktopFloatAnimationMode(const QString& value)
{
    if (assign(m_desktopFloatAnimationMode, canonicalFloatAnimationMode(value)))
        emit desktopFloatAnimationModeChanged();
}

void SettingsController::setDesktopAutoStartEnabled(bool value)
{
    if (assign(m_desktopAutoStartEnabled, value))
        emit desktopAutoStartEnabledChanged();
}

void SettingsController::setDesktopAutoMinimizeEnabled(bool value)
{
    if (assign(m_desktopAutoMinimizeEnabled, value))
        emit desktopAutoMinimizeEnabledChanged();
}

void SettingsController::setAiVoicePaymentEnabled(bool value)
{
    if (assign(m_aiVoicePaymentEnabled, value))
        emit aiVoicePaymentEnabledChanged();
}

void SettingsController::setAiVoicePauseDuringSpeechEnabled(bool value)
{
    if (assign(m_aiVoicePauseDuringSpeechEnabled, value))
        emit aiVoicePauseDuringSpeechEnabledChanged();
}

void SettingsController::setAiVoiceAssistantEnabled(bool value)
{
    if (assign(m_aiVoiceAssistantEnabled, value))
        emit aiVoiceAssistantEnabledChanged();
}

void SettingsController::setAiVoiceRecognitionChannel(const QString& value)
{
    if (assign(m_aiVoiceRecognitionChannel, canonicalRecognitionChannel(value)))
        emit aiVoiceRecognitionChannelChanged();
}

void SettingsController::setAiVoicePaymentWakeWord(const QString& value)
{
    if (assign(m_aiVoicePaymentWakeWord, normalizePaymentWakeWord(value)))
        emit aiVoicePaymentWakeWordChanged();
}

void SettingsController::setAiVoiceCouponWakeWord(const QString& value)
{
    if (assign(m_aiVoiceCouponWakeWord, normalizeCouponWakeWord(value)))
        emit aiVoiceCouponWakeWordChanged();
}

void SettingsController::setAiVoiceWakeupProfile(const QString& value)
{
    if (assign(m_aiVoiceWakeupProfile, canonicalWakeupProfile(value)))
        emit aiVoiceWakeupProfileChanged();
}

void SettingsController::setAiVoiceFarFieldEnabled(bool value)
{
    if (assign(m_aiVoiceFarFieldEnabled, value))
        emit aiVoiceFarFieldEnabledChanged();
}

void SettingsController::setAiVoiceSensitivity(const QString& value)
{
    if (assign(m_aiVoiceSensitivity, normalizeSensitivity(value)))
        emit aiVoiceSensitivityChanged();
}

void SettingsController::setAiVoiceMicrophoneName(const QString& value)
{
    if (assign(m_aiVoiceMicrophoneName, value.trimmed()))
        emit aiVoiceMicrophoneNameChanged();
}

void SettingsController::setAiVoiceCustomWakeWordsEnabled(bool value)
{
    if (assign(m_aiVoiceCustomWakeWordsEnabled, value))
        emit aiVoiceCustomWakeWordsEnabledChanged();
}

void SettingsController::setAiVoiceCustomPaymentWakeWords(const QString& value)
{
    if (assign(m_aiVoiceCustomPaymentWakeWords, compactWakeWords(value)))
        emit aiVoiceCustomPaymentWakeWordsChanged();
}

void SettingsController::setAiVoiceCustomCouponWakeWords(const QString& value)
{
    if (assign(m_aiVoiceCustomCouponWakeWords, compactWakeWords(value)))
        emit aiVoiceCustomCouponWakeWordsChanged();
}

void SettingsController::setSpeechKeepAliveEnabled(bool value)
{
    if (assign(m_speechKeepAliveEnabled, value))
        emit speechKeepAliveEnabledChanged();
}

void SettingsController::setSpeechFloatingWindowEnabled(bool value)
{
    if (assign(m_speechFloatingWindowEnabled, value))
        emit speechFloatingWindowEnabledChanged();
}

void SettingsController::setSystemTtsVoiceName(const QString& value)
{
    if (assign(m_systemTtsVoiceName, value.trimmed()))
        emit systemTtsVoiceNameChanged();
}

// Out-of-range volumes are clamped instead of refused: 130 is stored as 100 and -5 as 0.
void SettingsController::setRealVoiceVolume(int value)
{
    if (assign(m_realVoiceVolume, qBound(0, value, 100)))
        emit realVoiceVolumeChanged();
}

void SettingsController::setSkyVoiceName(const QString& value)
{
    if (assign(m_skyVoiceName, value.trimmed()))
        emit skyVoiceNameChanged();
}

void SettingsController::setSapiVoiceName(const QString& value)
{
    if (assign(m_sapiVoiceName, value.trimmed()))
        emit sapiVoiceNameChanged();
}

void SettingsController::setSpeechAudioOutputName(const QString& value)
{
    if (assign(m_speechAudioOutputName, value.trimmed()))
        emit speechAudioOutputNameChanged();
}

void SettingsController::setSapiVolume(int value)
{
    if (assign(m_sapiVolume, qBound(0, value, 100)))
        emit sapiVolumeChanged();
}

// The lower bound is 1, not 0 as for the volumes, so a speed of 0 is stored as 1. The pitch
// follows the same range.
void SettingsController::setSapiSpeed(int value)
{
    if (assign(m_sapiSpeed, qBound(1, value, 100)))
        emit sapiSpeedChanged();
}

void SettingsController::setSapiPitch(int value)
{
    if (assign(m_sapiPitch, qBound(1, value, 100)))
        emit sapiPitchChanged();
}

void SettingsController::setScheduledTaskEnabled(bool value)
{
    if (assign(m_scheduledTaskEnabled, value))
        emit scheduledTaskEnabledChanged();
}

// Only 0 and 1 exist as types. Any value other than 1, for example 2 or -1, falls back to 0.
void SettingsController::setScheduledTaskType(int value)
{
    if (assign(m_scheduledTaskType, value == 1 ? 1 : 0))
        emit scheduledTaskTypeChanged();
}

// Takes the text as typed so that an unfinished time can stay in the field; save() converts it to
// its normal form or rejects it.
void SettingsController::setScheduledTaskTime(const QString& value)
{
    if (assign(m_scheduledTaskTime, value))
        emit scheduledTaskTimeChanged();
}

void SettingsController::setGroupBuySystemTtsVoiceName(const QString& value)
{
    if (assign(m_groupBuySystemTtsVoiceName, value.trimmed()))
        emit groupBuySystemTtsVoiceNameChanged();
}

void SettingsController::setGroupBuySimpleSpeechEnabled(bool value)
{
    if (assign(m_groupBuySimpleSpeechEnabled, value))
        emit groupBuySimpleSpeechEnabledChanged();
}

void SettingsController::setGroupBuyMobileRequired(bool value)
{
    if (assign(m_groupBuyMobileRequired, value))
        emit groupBuyMobileRequiredChanged();
}

void SettingsController::setVoiceTerminalIds(const QString& value)
{
    if (assign(m_voiceTerminalIds, value))
        emit voiceTerminalIdsChanged();
}

void SettingsController::setSystemPrintEnabled(bool value)
{
    if (assign(m_systemPrintEnabled, value))
        emit systemPrintEnabledChanged();
}

// The name is stored exactly as given, outer spaces included. Only the constructor trims a copy of
// it, for the seeded list of printer names.
void SettingsController::setPrinterName(const QString& value)
{
    if (assign(m_printerName, value))
        emit printerNameChanged();
}

void SettingsController::setPrintMerchantName(const QString& value)
{
    if (assign(m_printMerchantName, value.trimmed()))
        emit printMerchantNameChanged();
}

// Header text is kept character for character, with outer spaces and line breaks, unlike the
// merchant name above, which is trimmed.
void SettingsController::setPrintHeader(const QString& value)
{
    if (assign(m_printHeader, value))
        emit printHeaderChanged();
}

void SettingsController::setPrintFooter(const QString& value)
{
    if (assign(m_printFooter, value))
        emit printFooterChanged();
}

void SettingsController::setPrintCustomAdvert(const QString& value)
{
    if (assign(m_printCustomAdvert, value))
        emit printCustomAdvertChanged();
}

void SettingsController::setPrintBottomPhotoPath(const QString& value)
{
    if (assign(m_printBottomPhotoPath, value))
        emit printBottomPhotoPathChanged();
}

void SettingsController::setPrintAfterPhotoText(const QString& value)
{
    if (assign(m_printAfterPhotoText, value))
        emit printAfterPhotoTextChanged();
}

void SettingsController::setPrintLogoPath(const QString& value)
{
    if (assign(m_printLogoPath, value))
        emit printLogoPathChanged();
}

// Two paper widths are supported and 58 is the fallback, so 80 stays 80 while 76 or 0 becomes 58.
void SettingsController::setPrintPaperWidthMm(int value)
{
    if (assign(m_printPaperWidthMm, value == 80 ? 80 : 58))
        emit printPaperWidthMmChanged();
}

void SettingsController::setPrintMerchantCopy(bool value)
{
    if (assign(m_printMerchantCopy, value))
        emit printMerchantCopyChanged();
}

void SettingsController::setPrintCustomerCopy(bool value)
{
    if (assign(m_printCustomerCopy, value))
        emit printCustomerCopyChanged();
}

void SettingsController::setPrintRefundEnabled(bool value)
{
    if (assign(m_printRefundEnabled, value))
        emit printRefundEnabledChanged();
}

void SettingsController::setPrintNotifyEnabled(bool value)
{
    if (assign(m_printNotifyEnabled, value))
        emit printNotifyEnabledChanged();
}

void SettingsController::setPrintBarcodeEnabled(bool value)
{
    if (assign(m_printBarcodeEnabled, value))
        emit printBarcodeEnabledChanged();
}

void SettingsController::setPrintGroupBuyEnabled(bool value)
{
    if (assign(m_printGroupBuyEnabled, value))
        emit printGroupBuyEnabledChanged();
}

void SettingsController::setPrintGroupBuyBarcodeEnabled(bool value)
{
    if (assign(m_printGroupBuyBarcodeEnabled, value))
        emit printGroupBuyBarcodeEnabledChanged();
}

void SettingsController::setPrintSignatureLineEnabled(bool value)
{
    if (assign(m_printSignatureLineEnabled, value))
        emit printSignatureLineEnabledChanged();
}

void SettingsController::setPrintUnattendedGroupBuyEnabled(bool value)
{
    if (assign(m_printUnattendedGroupBuyEnabled, value))
        emit printUnattendedGroupBuyEnabledChanged();
}

// Modes run from 0 to 2; a value beyond either end moves to the nearest one, so 5 is stored as 2.
void SettingsController::setPrintZelRetailMode(int value)
{
    if (assign(m_printZelRetailMode, qBound(0, value, 2)))
        emit printZelRetailModeChanged();
}

void SettingsController::setSuppressPaymentReceiptForZelRetail(bool value)
{
    if (assign(m_suppressPaymentReceiptForZelRetail, value))
        emit suppressPaymentReceiptForZelRetailChanged();
}

void SettingsController::setZelRetailSpeechEnabled(bool value)
{
    if (assign(m_zelRetailSpeechEnabled, value))
        emit zelRetailSpeechEnabledChanged();
}

// Does not normalise its argument, so the field can hold unfinished text. Callers that need the
// canonical form, applySettingsRecord() and save(), apply canonicalBusinessDayStart() before
// calling it.
void SettingsController::setBusinessDayStartTime(const QString& value)
{
    if (assign(m_businessDayStartTime, value))
        emit businessDayStartTimeChanged();
}

void SettingsController::setAverageTicketExcludeAmounts(const QString& value)
{
    if (assign(m_averageTicketExcludeAmounts, value.trimmed()))
        emit averageTicketExcludeAmountsChanged();
}

void SettingsController::setStoreOrderKeys(const QString& value)
{
    if (assign(m_storeOrderKeys, value.trimmed()))
        emit storeOrderKeysChanged();
}

void SettingsController::setUnattendedVerifyEnabled(bool value)
{
    if (assign(m_unattendedVerifyEnabled, value))
        emit unattendedVerifyEnabledChanged();
}

void SettingsController::setUnattendedCouponAutoVerifyEnabled(bool value)
{
    if (assign(m_unattendedCouponAutoVerifyEnabled, value))
        emit unattendedCouponAutoVerifyEnabledChanged();
}

// The amount is in cents and never goes below 0: -100 is stored as 0, while 1250 stays 1250.
void SettingsController::setUnattendedDefaultAmountCents(int value)
{
    if (assign(m_unattendedDefaultAmountCents, qMax(0, value)))
        emit unattendedDefaultAmountCentsChanged();
}

void SettingsController::setUnattendedVerifyCountMode(const QString& value)
{
    if (assign(m_unattendedVerifyCountMode, canonicalVerifyCountMode(value)))
        emit unattendedVerifyCountModeChanged();
}

void SettingsController::setOfflineRetailModeEnabled(bool value)
{
    if (assign(m_offlineRetailModeEnabled, value))
        emit offlineRetailModeEnabledChanged();
}

void SettingsController::setDesktopShowWindowShortcut(const QString& value)
{
    if (assign(m_desktopShowWindowShortcut, value.trimmed()))
        emit desktopShowWindowShortcutChanged();
}

void SettingsController::setDesktopGroupBuyShortcut(const QString& value)
{
    if (assign(m_desktopGroupBuyShortcut, value.trimmed()))
        emit desktopGroupBuyShortcutChanged();
}

void SettingsController::setDesktopUnattendedVerifyShortcut(const QString& value)
{
    if (assign(m_desktopUnattendedVerifyShortcut, value.trimmed()))
        emit desktopUnattendedVerifyShortcutChanged();
}

void SettingsController::setDesktopBackgroundCouponVerifyShortcut(const QString& value)
{
    if (assign(m_desktopBackgroundCouponVerifyShortcut, value.trimmed()))
        emit desktopBackgroundCouponVerifyShortcutChanged();
}

void SettingsController::setDesktopAiVoiceShortcut(const QString& value)
{
    if (assign(m_desktopAiVoiceShortcut, value.trimmed()))
        emit desktopAiVoiceShortcutChanged();
}

void SettingsController::setDesktopRetailShortcut(const QString& value)
{
    if (assign(m_desktopRetailShortcut, value.trimmed()))
        emit desktopRetailShortcutChanged();
}

void SettingsController::setWechatCouponsEnabled(bool value)
{
    if (assign(m_wechatCouponsEnabled, value))
        emit wechatCouponsEnabledChanged();
}

void SettingsController::setApiBaseUrl(const QString& value)
{
    // The API address follows the environment and the built-in default; only a load changes it.
    Q_UNUSED(value)
}

// Unrecognised text falls back to the real-voice mode. Going through the enum and back to its name
// means that the member holds one fixed spelling per mode, which the comparison in assign()
// depends on.
void SettingsController::setSpeechMode(const QString& value)
{
    assignSpeechMode(speechModeName(normalizeSpeechMode(value, SpeechMode::Real)));
}

// The switch is only another way to set the mode. Switching on selects "real" and does not bring
// back the mode that was in use before switching off.
void SettingsController::setSpeechEnabled(bool value)
{
    setSpeechMode(value ? QStringLiteral("real") : QStringLiteral("off"));
}

// One member stands behind two properties, the mode and whether speech is on, so both signals are
// decided here.
void SettingsController::assignSpeechMode(const QString& mode)
{
    // Must be read before the assignment, because speechEnabled() reflects the current mode and
    // the old answer would be gone afterwards.
    const bool wasEnabled = speechEnabled();
    if (!assign(m_speechMode, mode))
        return;
    emit speechModeChanged();
    // Moving from "off" to "real" emits both signals, while moving between two modes that both
    // speak emits only speechModeChanged.
    if (wasEnabled != speechEnabled())
        emit speechEnabledChanged();
}

// Maps a mode text and a switch to the mode name that group-buy speech may use. A disabled switch
// wins over any text. Synthesiser and screen-reader modes and "off" keep their own names, while
// the real and system modes, along with text that falls back to System, end up as "sapi5". For
// example, "system" with the switch on gives "sapi5", and with the switch off gives "off".
QString SettingsController::groupBuySpeechModeValue(const QString& text, bool enabled)
{
    if (!enabled)
        return QStringLiteral("off");
    const SpeechMode mode = normalizeSpeechMode(text, SpeechMode::System);
    // There is no default case, so a compiler that warns about unhandled enum values can point
    // here when a SpeechMode is added and a decision for group-buy speech is needed.
    switch (mode) {
    case SpeechMode::SkyVoice:
    case SpeechMode::Sapi5:
    case SpeechMode::Baoyi:
    case SpeechMode::Zdsr:
    case SpeechMode::Nvda:
    case SpeechMode::Off:
        return speechModeName(mode);
    case SpeechMode::Real:
    case SpeechMode::System:
        break;
    }
    // Group-buy texts are synthesised, never recorded clips or the platform voice.
    return QStringLiteral("sapi5");
}

// Passes true for the switch because here the text alone decides; "off" is itself one of the
// accepted modes.
void SettingsController::setGroupBuySpeechMode(const QString& value)
{
    assignGroupBuySpeechMode(groupBuySpeechModeValue(value, true));
}

// Switching on asks for "system", which groupBuySpeechModeValue() turns into "sapi5", so that is
// the mode a plain switch-on ends with.
void SettingsController::setGroupBuySpeechEnabled(bool value)
{
    setGroupBuySpeechMode(value ? QStringLiteral("system") : QStringLiteral("off"));
}

// Same pattern as assignSpeechMode(): the on/off state is taken before the change and its signal
// is sent only when the new mode flips it. It expects a mode that groupBuySpeechModeValue() has
// already mapped and does no mapping itself.
void SettingsController::assignGroupBuySpeechMode(const QString& mode)
{
    const bool wasEnabled = groupBuySpeechEnabled();
    if (!assign(m_groupBuySpeechMode, mode))
        return;
    emit groupBuySpeechModeChanged();
    if (wasEnabled != groupBuySpeechEnabled())
        emit groupBuySpeechEnabledChanged();
}

// Case and outer spaces are ignored, and text other than the two known words means "all". So "
// Selected " is stored as "selected", and an empty text as "all".
void SettingsController::setVoiceTerminalMode(const QString& value)
{
    QString mode = value.trimmed().toLower();
    if (mode != QLatin1String("current") && mode != QLatin1String("selected"))
        mode = QStringLiteral("all");
    if (assign(m_voiceTerminalMode, mode))
        emit voiceTerminalModeChanged();
}

// Switching the scanner off also forces background verification to "off". The flag is stored and
// signalled first, so a listener to smartScanEnabledChanged can still see the old background mode
// for a moment. Switching the scanner on again does not restore the earlier mode.
void SettingsController::setSmartScanEnabled(bool value)
{
    if (!assign(m_smartScanEnabled, value))
        return;
    emit smartScanEnabledChanged();
    if (!value)
        setBackgroundCouponVerifyMode(QStringLiteral("off"));
}

// While smart scan is off, every requested mode is stored as "off". A caller that wants both
// settings on must therefore enable smart scan first.
void SettingsController::setBackgroundCouponVerifyMode(const QString& value)
{
    // Background verification reads codes through the smart scanner.
    const QString mode = m_smartScanEnabled ? normalizeBackgroundCouponVerifyMode(value) : QStringLiteral("off");
    if (assign(m_backgroundCouponVerifyMode, mode))
        emit backgroundCouponVerifyModeChanged();
}

// The scan shortcut and the cross-program scan shortcut share one member, so a change has to
// announce both properties or a view bound to the other name would keep the old text.
void SettingsController::setScanShortcut(const QString& value)
{
    if (!assign(m_scanShortcut, value.trimmed()))
        return;
    emit scanShortcutChanged();
    emit crossProgramScanShortcutChanged();
}

void SettingsController::setCrossProgramScanShortcut(const QString& value)
{
    setScanShortcut(value);
}

// Blank text becomes an empty JSON array, so the member is not left empty by this setter. The
// rules themselves are not checked here; save() and matchingWechatCouponsJson() validate them.
void SettingsController::setWechatCouponsJson(const QString& value)
{
    QString text = value.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("[]");
    if (assign(m_wechatCouponsJson, text))
        emit wechatCouponsJsonChanged();
}

// Shared tasks cannot stay on without the reminder tasks, so switching the main setting off clears
// the shared one too, with its own signal only if it was on. Switching the main setting on leaves
// the shared one as it is.
void SettingsController::setReminderTasksEnabled(bool value)
{
    if (!assign(m_reminderTasksEnabled, value))
        return;
    emit reminderTasksEnabledChanged();
    if (!value && assign(m_reminderSharedTasksEnabled, false))
        emit reminderSharedTasksEnabledChanged();
}

// A request to switch shared tasks on while the reminder tasks are off is stored as false. The
// main switch has to be set first.
void SettingsController::setReminderSharedTasksEnabled(bool value)
{
    if (assign(m_reminderSharedTasksEnabled, value && m_reminderTasksEnabled))
        emit reminderSharedTasksEnabledChanged();
}

void SettingsController::setSystemDarkMode(bool value)
{
    if (assign(m_systemDarkMode, value))
        emit systemDarkModeChanged();
}

// Takes ownership of the object that refreshAvailablePrinterNames() will query. Passing null drops
// the current one, and the next refresh then creates the platform's own.
void SettingsController::setSystemPrinters(std::unique_ptr<SystemPrinters> printers)
{
    m_printers = std::move(printers);
}

// The clock is borrowed, not owned, so it must live as long as the controller uses it. Null
// returns to the system clock, which keeps m_clock usable without a check in
// matchingWechatCouponsJson().
void SettingsController::setClock(const Clock* clock)
{
    m_clock = clock ? clock : &SystemClock::instance();
}

// Signals only a different text. Operations clear the message before they start, so the same error
// twice in a row is still announced the second time.
void SettingsController::setErrorMessage(const QString& text)
{
    if (assign(m_errorMessage, text))
        emit errorMessageChanged();
}

void SettingsController::setStatusMessage(const QString& text)
{
    if (assign(m_statusMessage, text))
        emit statusMessageChanged();
}

void SettingsController::setLastBackupPath(const QString& path)
{
    if (assign(m_lastBackupPath, path))
        emit lastBackupPathChanged();
}

// Compares the push members with a fresh load from the store, not with a remembered copy, so the
// answer reflects what is stored now. Outer spaces are ignored on both sides: adding a space after
// the secret is not an edit, while switching push from off to on is.
bool SettingsController::pushSettingsEdited() const
{
    const SettingsRecord stored = loadFromStore();
    return stored.pushEnabled() != m_pushEnabled
        || stored.pushEndpointUrl().toString().trimmed() != m_pushEndpointUrl.trimmed()
        || stored.pushSecret().trimmed() != m_pushSecret.trimmed();
}

// The defaults are handed to the store's load, and they are the whole result when there is no
// store. Callers therefore get a usable record either way.
SettingsRecord SettingsController::loadFromStore() const
{
    return m_store ? m_store->load(defaultSettings()) : defaultSettings();
}

// Declaration order: the smart-scan switch is settled before the background
// mode, the reminder tasks before the shared tasks.
void SettingsController::applySettingsRecord(const SettingsRecord& r)
{
    // Assigned directly because setApiBaseUrl() ignores its argument; calling that setter here
    // would leave the old address in place after a load.
    if (assign(m_apiBaseUrl, r.apiBaseUrl().toString()))
        emit apiBaseUrlChanged();
    setSerialScannerPortName(r.serialScannerPortName());
    setSerialScannerBaudRate(r.serialScannerBaudRate());
    setSmartScannerMode(r.smartScannerMode());
    setKioskModeEnabled(r.kioskModeEnabled());
    setAndroidFullscreenEnabled(r.androidFullscreenEnabled());
    setTouchVibrationFeedbackEnabled(r.touchVibrationFeedbackEnabled());
    setTouchSoundFeedbackEnabled(r.touchSoundFeedbackEnabled());
    setPushEnabled(r.pushEnabled());
    setPushEndpointUrl(r.pushEndpointUrl().toString());
    setPushSecret(r.pushSecret());
    setWebSocketUrl(r.webSocketUrl().toString());
    setThemeMode(r.themeMode());
    setPageTheme(r.pageTheme());
    setDesktopFloatingWindowEnabled(r.desktopFloatingWindowEnabled());
    setDesktopFloatAnimationMode(r.desktopFloatAnimationMode());
    setDesktopAutoStartEnabled(r.desktopAutoStartEnabled());
    setDesktopAutoMinimizeEnabled(r.desktopAutoMinimizeEnabled());
    setAiVoicePaymentEnabled(r.aiVoicePaymentEnabled());
    setAiVoicePauseDuringSpeechEnabled(r.aiVoicePauseDuringSpeechEnabled());
    setAiVoiceAssistantEnabled(r.aiVoiceAssistantEnabled());
    setAiVoiceRecognitionChannel(r.aiVoiceRecognitionChannel());
    setAiVoicePaymentWakeWord(r.aiVoicePaymentWakeWord());
    setAiVoiceCouponWakeWord(r.aiVoiceCouponWakeWord());
    setAiVoiceWakeupProfile(r.aiVoiceWakeupProfile());
    setAiVoiceFarFieldEnabled(r.aiVoiceFarFieldEnabled());
    setAiVoiceSensitivity(r.aiVoiceSensitivity());
    setAiVoiceMicrophoneName(r.aiVoiceMicrophoneName());
    setAiVoiceCustomWakeWordsEnabled(r.aiVoiceCustomWakeWordsEnabled());
    setAiVoiceCustomPaymentWakeWords(r.aiVoiceCustomPaymentWakeWords());
    setAiVoiceCustomCouponWakeWords(r.aiVoiceCustomCouponWakeWords());
    setSpeechMode(speechModeName(r.speechMode()));
    setSpeechKeepAliveEnabled(r.speechKeepAliveEnabled());
    setSpeechFloatingWindowEnabled(r.speechFloatingWindowEnabled());
    setSystemTtsVoiceName(r.systemTtsVoiceName());
    setRealVoiceVolume(r.realVoiceVolume());
    setSkyVoiceName(r.skyVoiceName());
    setSapiVoiceName(r.sapiVoiceName());
    setSpeechAudioOutputName(r.speechAudioOutputName());
    setSapiVolume(r.sapiVolume());
    setSapiSpeed(r.sapiSpeed());
    setSapiPitch(r.sapiPitch());
    setScheduledTaskEnabled(r.scheduledTaskEnabled());
    setScheduledTaskType(r.scheduledTaskType());
    setScheduledTaskTime(r.scheduledTaskTime());
    // The switch is applied first and the mapped mode after it, so the second call decides the
    // final value. For a record that is enabled with the sky voice mode, the member ends on that
    // mode and not on the "sapi5" that a plain switch-on selects.
    setGroupBuySpeechEnabled(r.groupBuySpeechEnabled());
    assignGroupBuySpeechMode(
        groupBuySpeechModeValue(speechModeName(r.groupBuySpeechMode()), r.groupBuySpeechEnabled()));
    setGroupBuySystemTtsVoiceName(r.groupBuySystemTtsVoiceName());
    setGroupBuySimpleSpeechEnabled(r.groupBuySimpleSpeechEnabled());
    setGroupBuyMobileRequired(r.groupBuyMobileRequired());
    setVoiceTerminalMode(r.voiceTerminalMode());
    setVoiceTerminalIds(r.voiceTerminalIds());
    setSystemPrintEnabled(r.systemPrintEnabled());
    setPrinterName(r.printerName());
    setPrintMerchantName(r.printMerchantName());
    setPrintHeader(r.printHeader());
    setPrintFooter(r.printFooter());
    setPrintCustomAdvert(r.printCustomAdvert());
    setPrintBottomPhotoPath(r.printBottomPhotoPath());
    setPrintAfterPhotoText(r.printAfterPhotoText());
    setPrintLogoPath(r.printLogoPath());
    setPrintPaperWidthMm(r.printPaperWidthMm());
    setPrintMerchantCopy(r.printMerchantCopy());
    setPrintCustomerCopy(r.printCustomerCopy());
    setPrintRefundEnabled(r.printRefundEnabled());
    setPrintNotifyEnabled(r.printNotifyEnabled());
    setPrintBarcodeEnabled(r.printBarcodeEnabled());
    setPrintGroupBuyEnabled(r.printGroupBuyEnabled());
    setPrintGroupBuyBarcodeEnabled(r.printGroupBuyBarcodeEnabled());
    setPrintSignatureLineEnabled(r.printSignatureLineEnabled());
    setPrintUnattendedGroupBuyEnabled(r.printUnattendedGroupBuyEnabled());
    setPrintZelRetailMode(r.printZelRetailMode());
    setSuppressPaymentReceiptForZelRetail(r.suppressPaymentReceiptForZelRetail());
    setZelRetailSpeechEnabled(r.zelRetailSpeechEnabled());
    // The setter keeps text as given, so the canonical form has to be made here, matching what the
    // constructor does.
    setBusinessDayStartTime(canonicalBusinessDayStart(r.businessDayStartTime()));
    setAverageTicketExcludeAmounts(r.averageTicketExcludeAmounts());
    setStoreOrderKeys(r.storeOrderKeys());
    // If the background mode were applied before this line, a controller with smart scan still off
    // would turn the loaded mode into "off", and enabling smart scan afterwards would not bring it
    // back.
    setSmartScanEnabled(r.smartScanEnabled());
    setUnattendedVerifyEnabled(r.unattendedVerifyEnabled());
    setUnattendedCouponAutoVerifyEnabled(r.unattendedCouponAutoVerifyEnabled());
    setUnattendedDefaultAmountCents(r.unattendedDefaultAmountCents());
    setUnattendedVerifyCountMode(r.unattendedVerifyCountMode());
    setBackgroundCouponVerifyMode(r.backgroundCouponVerifyMode());
    setOfflineRetailModeEnabled(r.offlineRetailModeEnabled());
    setScanShortcut(r.scanShortcut());
    setDesktopShowWindowShortcut(r.desktopShowWindowShortcut());
    setDesktopGroupBuyShortcut(r.desktopGroupBuyShortcut());
    setDesktopUnattendedVerifyShortcut(r.desktopUnattendedVerifyShortcut());
    setDesktopBackgroundCouponVerifyShortcut(r.desktopBackgroundCouponVerifyShortcut());
    setDesktopAiVoiceShortcut(r.desktopAiVoiceShortcut());
    setDesktopRetailShortcut(r.desktopRetailShortcut());
    setWechatCouponsEnabled(r.wechatCouponsEnabled());
    setWechatCouponsJson(r.wechatCouponsJson());
    // The same dependency holds for reminders: setting the shared tasks first would combine the
    // loaded value with the old main switch and could lose a true.
    setReminderTasksEnabled(r.reminderTasksEnabled());
    setReminderSharedTasksEnabled(r.reminderSharedTasksEnabled());
}

// Replaces all loaded settings, unsaved edits included, and clears old messages. It returns true
// in every case, since loadFromStore() falls back to the defaults without a store.
bool SettingsController::reload()
{
    setErrorMessage(QString());
    setStatusMessage(QString());
    applySettingsRecord(loadFromStore());
    return true;
}

void SettingsController::clearMessages()
{
    setErrorMessage(QString());
    setStatusMessage(QString());
}

// Takes a snapshot of the writable properties through Qt's meta-object, so a newly added writable
// property is covered without a change here. The order is that of declaration and the same on each
// call, which lets discardChanges() compare two snapshots position by position.
QVariantList SettingsController::editableValues() const
{
    QVariantList values;
    const QMetaObject* meta = metaObject();
    // Starting at propertyOffset() skips the properties inherited from QObject, such as
    // objectName, which are not settings.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        if (const QMetaProperty property = meta->property(i); property.isWritable())
            values.append(property.read(this));
    }
    return values;
}

bool SettingsController::discardChanges()
{
    // The snapshot must be taken before reload(), which overwrites the edits. The status text is
    // set only after reload() for a similar reason, as reload() clears it.
    const QVariantList edited = editableValues();
    reload();
    // Leaving a pane without an edit discards nothing, and says nothing.
    if (editableValues() != edited)
        setStatusMessage(QStringLiteral("已取消未保存修改"));
    return true;
}

// Checks the members in a fixed order, stops at the first problem, and only then builds and stores
// the record. A failed check leaves the store untouched, but normalised texts already written back
// to the members, such as the business-day start, stay changed. settingsSaved is emitted only
// after the store has accepted the record.
bool SettingsController::save()
{
    setErrorMessage(QString());
    setStatusMessage(QString());
    // Lets each check end with a single return: the helper publishes the message, logs it and
    // returns false as the result of save().
    const auto fail = [this](const QString& message) {
        setErrorMessage(message);
        qCInfo(lcSettings).noquote() << "SettingsController save rejected:" << message;
        return false;
    };

    // The port is required only when the scanner is on and in serial mode, so a station that does
    // not use the serial scanner can save with an empty port.
    if (m_smartScanEnabled && m_smartScannerMode == QLatin1String("serial")
        && m_serialScannerPortName.trimmed().isEmpty())
        return fail(QStringLiteral("串口模式下请选择智能扫码盒COM口"));

    // fromUserInput() accepts addresses as people type them: a bare host name gets the http
    // scheme. The parsed URL is what goes into the record, not the typed text.
    const QUrl apiUrl = QUrl::fromUserInput(m_apiBaseUrl);
    if (!hasSchemeAndHost(apiUrl))
        return fail(QStringLiteral("API 地址无效"));

    const QUrl pushUrl = QUrl::fromUserInput(m_pushEndpointUrl);
    // A fresh station has push on with no address; refusing every unrelated save (a theme,
    // a printer) until push is set up would lose those edits, so the push checks guard only
    // push values that this save would change.
    if (m_pushEnabled && pushSettingsEdited()) {
        // The empty case is tested before the URL check so that the user is asked to enter an
        // address instead of being told that it is invalid.
        if (m_pushEndpointUrl.trimmed().isEmpty())
            return fail(QStringLiteral("请先输入推送地址"));
        if (!hasSchemeAndHost(pushUrl))
            return fail(QStringLiteral("推送地址无效"));
        if (m_pushSecret.trimmed().isEmpty())
            return fail(QStringLiteral("请先输入推送密钥"));
    }

    // A host typed without a scheme is read as http and therefore fails the next check; the user
    // has to write ws or wss explicitly.
    const QUrl wsUrl = QUrl::fromUserInput(m_webSocketUrl);
    if (!isWebSocketUrl(wsUrl))
        return fail(QStringLiteral("订单订阅地址无效，请使用 ws:// 或 wss:// 地址"));

    // Written back through the setter so that the field on screen shows the same canonical text
    // that is about to be stored.
    setBusinessDayStartTime(canonicalBusinessDayStart(m_businessDayStartTime));

    // The typed text is the starting value and is replaced only by a non-empty normalised form. An
    // empty result from normalizeScheduledTaskTime() marks an unreadable time, which blocks the
    // save only while the task is on.
    const QString typedTime = m_scheduledTaskTime.trimmed();
    QString scheduledTime = typedTime;
    if (!typedTime.isEmpty()) {
        const QString normalized = normalizeScheduledTaskTime(typedTime);
        if (m_scheduledTaskEnabled && normalized.isEmpty())
            return fail(QStringLiteral("时间格式输入不正确，请使用 2330 这样的 HHmm 格式"));
        // With the task off an unreadable time stays as typed for the user to finish.
        if (!normalized.isEmpty())
            scheduledTime = normalized;
    }
    setScheduledTaskTime(scheduledTime);

    // The coupon list is validated even when coupons are switched off, so a broken list cannot be
    // stored. The validated array is then written back as compact JSON, which removes differences
    // in spacing and line breaks.
    QJsonArray coupons;
    QString couponMessage;
    if (!validateWechatCoupons(m_wechatCouponsJson, &coupons, &couponMessage))
        return fail(couponMessage);
    setWechatCouponsJson(QString::fromUtf8(QJsonDocument(coupons).toJson(QJsonDocument::Compact)));

    // The constructor copies the type unchecked. Sending the member through its own setter reduces
    // it to 0 or 1 before it enters the record.
    setScheduledTaskType(m_scheduledTaskType);

    SettingsValues v;
    v.apiBaseUrl = apiUrl;
    v.serialScannerPortName = m_serialScannerPortName;
    v.serialScannerBaudRate = m_serialScannerBaudRate;
    v.smartScannerMode = m_smartScannerMode;
    v.kioskModeEnabled = m_kioskModeEnabled;
    v.androidFullscreenEnabled = m_androidFullscreenEnabled;
    v.touchVibrationFeedbackEnabled = m_touchVibrationFeedbackEnabled;
    v.touchSoundFeedbackEnabled = m_touchSoundFeedbackEnabled;
    v.pushEnabled = m_pushEnabled;
    v.pushEndpointUrl = pushUrl;
    v.pushSecret = m_pushSecret;
    v.webSocketUrl = wsUrl;
    v.themeMode = m_themeMode;
    v.pageTheme = m_pageTheme;
    v.desktopFloatingWindowEnabled = m_desktopFloatingWindowEnabled;
    v.desktopFloatAnimationMode = m_desktopFloatAnimationMode;
    v.desktopAutoStartEnabled = m_desktopAutoStartEnabled;
    v.desktopAutoMinimizeEnabled = m_desktopAutoMinimizeEnabled;
    v.aiVoicePaymentEnabled = m_aiVoicePaymentEnabled;
    v.aiVoicePauseDuringSpeechEnabled = m_aiVoicePauseDuringSpeechEnabled;
    v.aiVoiceAssistantEnabled = m_aiVoiceAssistantEnabled;
    v.aiVoiceRecognitionChannel = m_aiVoiceRecognitionChannel;
    v.aiVoicePaymentWakeWord = m_aiVoicePaymentWakeWord;
    v.aiVoiceCouponWakeWord = m_aiVoiceCouponWakeWord;
    v.aiVoiceWakeupProfile = m_aiVoiceWakeupProfile;
    v.aiVoiceFarFieldEnabled = m_aiVoiceFarFieldEnabled;
    v.aiVoiceSensitivity = m_aiVoiceSensitivity;
    v.aiVoiceMicrophoneName = m_aiVoiceMicrophoneName;
    v.aiVoiceCustomWakeWordsEnabled = m_aiVoiceCustomWakeWordsEnabled;
    v.aiVoiceCustomPaymentWakeWords = m_aiVoiceCustomPaymentWakeWords;
    v.aiVoiceCustomCouponWakeWords = m_aiVoiceCustomCouponWakeWords;
    v.speechMode = normalizeSpeechMode(m_speechMode, SpeechMode::Real);
    v.speechKeepAliveEnabled = m_speechKeepAliveEnabled;
    v.speechFloatingWindowEnabled = m_speechFloatingWindowEnabled;
    v.systemTtsVoiceName = m_systemTtsVoiceName;
    v.realVoiceVolume = m_realVoiceVolume;
    v.skyVoiceName = m_skyVoiceName;
    v.sapiVoiceName = m_sapiVoiceName;
    v.speechAudioOutputName = m_speechAudioOutputName;
    v.sapiVolume = m_sapiVolume;
    v.sapiSpeed = m_sapiSpeed;
    v.sapiPitch = m_sapiPitch;
    v.scheduledTaskEnabled = m_scheduledTaskEnabled;
    v.scheduledTaskType = m_scheduledTaskType;
    v.scheduledTaskTime = m_scheduledTaskTime;
    // Splits the single mode member into the switch and the mode of the record. With "off" the
    // switch is false; with "sapi5" it is true and the mode is stored beside it. The constructor
    // and applySettingsRecord() join the two again.
    v.groupBuySpeechEnabled = normalizeSpeechMode(m_groupBuySpeechMode, SpeechMode::Off) != SpeechMode::Off;
    v.groupBuySpeechMode = normalizeSpeechMode(m_groupBuySpeechMode, SpeechMode::System);
    v.groupBuySystemTtsVoiceName = m_groupBuySystemTtsVoiceName;
    v.groupBuySimpleSpeechEnabled = m_groupBuySimpleSpeechEnabled;
    v.groupBuyMobileRequired = m_groupBuyMobileRequired;
    v.voiceTerminalMode = m_voiceTerminalMode;
    v.voiceTerminalIds = m_voiceTerminalIds;
    v.systemPrintEnabled = m_systemPrintEnabled;
    v.printerName = m_printerName;
    v.printMerchantName = m_printMerchantName;
    v.printHeader = m_printHeader;
    v.printFooter = m_printFooter;
    v.printCustomAdvert = m_printCustomAdvert;
    v.printBottomPhotoPath = m_printBottomPhotoPath;
    v.printAfterPhotoText = m_printAfterPhotoText;
    v.printLogoPath = m_printLogoPath;
    v.printPaperWidthMm = m_printPaperWidthMm;
    v.printMerchantCopy = m_printMerchantCopy;
    v.printCustomerCopy = m_printCustomerCopy;
    v.printRefundEnabled = m_printRefundEnabled;
    v.printNotifyEnabled = m_printNotifyEnabled;
    v.printBarcodeEnabled = m_printBarcodeEnabled;
    v.printGroupBuyEnabled = m_printGroupBuyEnabled;
    v.printGroupBuyBarcodeEnabled = m_printGroupBuyBarcodeEnabled;
    v.printSignatureLineEnabled = m_printSignatureLineEnabled;
    v.printUnattendedGroupBuyEnabled = m_printUnattendedGroupBuyEnabled;
    v.printZelRetailMode = m_printZelRetailMode;
    v.suppressPaymentReceiptForZelRetail = m_suppressPaymentReceiptForZelRetail;
    v.zelRetailSpeechEnabled = m_zelRetailSpeechEnabled;
    v.businessDayStartTime = m_businessDayStartTime;
    v.averageTicketExcludeAmounts = m_averageTicketExcludeAmounts;
    v.storeOrderKeys = m_storeOrderKeys;
    v.smartScanEnabled = m_smartScanEnabled;
    v.unattendedVerifyEnabled = m_unattendedVerifyEnabled;
    v.unattendedCouponAutoVerifyEnabled = m_unattendedCouponAutoVerifyEnabled;
    v.unattendedDefaultAmountCents = m_unattendedDefaultAmountCents;
    v.unattendedVerifyCountMode = m_unattendedVerifyCountMode;
    v.backgroundCouponVerifyMode = m_backgroundCouponVerifyMode;
    v.offlineRetailModeEnabled = m_offlineRetailModeEnabled;
    v.scanShortcut = m_scanShortcut;
    v.desktopShowWindowShortcut = m_desktopShowWindowShortcut;
    v.desktopGroupBuyShortcut = m_desktopGroupBuyShortcut;
    v.desktopUnattendedVerifyShortcut = m_desktopUnattendedVerifyShortcut;
    v.desktopBackgroundCouponVerifyShortcut = m_desktopBackgroundCouponVerifyShortcut;
    v.desktopAiVoiceShortcut = m_desktopAiVoiceShortcut;
    v.desktopRetailShortcut = m_desktopRetailShortcut;
    v.wechatCouponsEnabled = m_wechatCouponsEnabled;
    v.wechatCouponsJson = m_wechatCouponsJson;
    v.reminderTasksEnabled = m_reminderTasksEnabled;
    v.reminderSharedTasksEnabled = m_reminderSharedTasksEnabled;
    // The complete set of values goes through normalizeSettings() once more, so the store receives
    // a normalised record. The members are not refreshed from that record.
    const SettingsRecord record = normalizeSettings(v);

    QString storeError;
    // A missing store takes the same path as a failed write; storeError is then empty and the
    // general message is used.
    if (!m_store || !m_store->save(record, &storeError))
        return fail(storeError.isEmpty() ? QStringLiteral("设置保存失败") : storeError);

    setStatusMessage(QStringLiteral("设置已保存"));
    qCInfo(lcSettings) << "SettingsController saved";
    emit settingsSaved();
    return true;
}

// Passes the store only a destination, not the edited members, so edits have to be saved before
// they can be part of a backup. The store reports the path it really wrote, which can differ from
// the requested one, and that path is remembered and shown. On failure the last backup path keeps
// its earlier value.
bool SettingsController::exportBackup(const QString& destinationPath)
{
    setErrorMessage(QString());
    setStatusMessage(QString());
    QString writtenPath;
    QString error;
    if (!m_store || !m_store->exportBackup(destinationPath, &writtenPath, &error)) {
        setErrorMessage(error.isEmpty() ? QStringLiteral("备份导出失败") : error);
        return false;
    }
    setLastBackupPath(writtenPath);
    setStatusMessage(QStringLiteral("备份已导出：") + writtenPath);
    return true;
}

// The empty path leaves the choice of file to the store.
bool SettingsController::exportBackup()
{
    return exportBackup(QString());
}

// Lets the store take over the backup first and then loads the result from the store, so the
// members match what was stored and not the raw content of the file. On failure the members keep
// their values, unsaved edits included; on success those edits are replaced. The messages about
// changed and skipped settings are cleared at the start, so a failed attempt does not leave those
// of an earlier restore.
bool SettingsController::restoreBackup(const QString& sourcePath)
{
    setErrorMessage(QString());
    setStatusMessage(QString());
    m_restoreSkippedMessage.clear();
    m_restoreChangedMessage.clear();
    QString restoredPath;
    QString error;
    QString skipped;
    QString changed;
    if (!m_store || !m_store->restoreBackup(sourcePath, &restoredPath, &error, &skipped, &changed)) {
        setErrorMessage(error.isEmpty() ? QStringLiteral("备份还原失败") : error);
        return false;
    }
    applySettingsRecord(loadFromStore());
    setLastBackupPath(restoredPath);
    m_restoreSkippedMessage = skipped;
    m_restoreChangedMessage = changed;
    QString status = QStringLiteral("备份已还原：") + restoredPath;
    // The notes are added in a fixed order, changed settings before skipped ones, and empty ones
    // are left out. With only a skipped note, the status is the restored path followed by "。" and
    // that note.
    for (const QString& note : { changed, skipped }) {
        if (!note.isEmpty())
            status += QStringLiteral("。") + note;
    }
    setStatusMessage(status);
    // A restore changes the stored settings just as a save does, so listeners are told through the
    // same signal.
    emit settingsSaved();
    return true;
}

bool SettingsController::restoreBackup()
{
    return restoreBackup(QString());
}

QString SettingsController::defaultBackupDirectoryPath() const
{
    return m_store ? m_store->defaultBackupDirectoryPath() : QString();
}

// Unlike defaultBackupDirectoryPath(), which only asks for the path, this one creates the folder
// with its parents when needed. mkpath() also succeeds for an existing folder, so repeated calls
// are fine. An empty result means that there is no usable folder.
QString SettingsController::preparedBackupDirectoryPath() const
{
    const QString folder = defaultBackupDirectoryPath();
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        qCWarning(lcSettings) << "SettingsController backup folder unavailable";
        return QString();
    }
    return folder;
}

QString SettingsController::defaultBackupFilePath() const
{
    return m_store ? m_store->defaultBackupFilePath() : QString();
}

// Describes the store's backup files as a JSON array, keeping the order in which the store lists
// them. Without a store or without files the result is "[]". The modified time is local time as
// text.
QString SettingsController::defaultBackupFilesJson() const
{
    QJsonArray entries;
    const QStringList files = m_store ? m_store->defaultBackupFiles() : QStringList();
    for (const QString& path : files) {
        const QFileInfo info(path);
        entries.append(QJsonObject {
            { QStringLiteral("path"), info.absoluteFilePath() },
            { QStringLiteral("name"), info.fileName() },
            { QStringLiteral("directory"), info.absolutePath() },
            { QStringLiteral("modified"), info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) },
        });
    }
    return QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact));
}

QString SettingsController::latestDefaultBackupFilePath() const
{
    return m_store ? m_store->latestDefaultBackupFilePath() : QString();
}

// The notes only collect text and emit no signal; it waits until takeStartupNotice() is called, so
// they have to be made before that.
void SettingsController::noteDamagedSettingsFile(const QString& keptPath)
{
    addStartupNotice(QStringLiteral("设置文件已损坏，已使用默认设置，原文件已保留：") + keptPath);
}

void SettingsController::noteDamagedProtectionKey()
{
    addStartupNotice(QStringLiteral("本机加密密钥已损坏，需要重新登录"));
}

void SettingsController::noteDamagedUnknownPaymentStore(const QString& keptPath)
{
    addStartupNotice(QStringLiteral("结果未知收款的记录文件已损坏，可读出的记录已保留，原文件已另存：") + keptPath);
}

// Several problems can be found during one start, so texts are joined with a line break instead of
// replacing each other. Two notices A and B become A, a line break, then B, with no break before
// the first.
void SettingsController::addStartupNotice(const QString& text)
{
    m_startupNotice += (m_startupNotice.isEmpty() ? QString() : QStringLiteral("\n")) + text;
}

// Returns the collected text and empties it in one step, so each notice is handed out once and a
// second call gives an empty text.
QString SettingsController::takeStartupNotice()
{
    return std::exchange(m_startupNotice, QString());
}

// Creates the platform's printer object on the first refresh unless setSystemPrinters() has
// supplied one, and keeps it for later calls. The list is replaced as a whole, including the name
// seeded by the constructor.
void SettingsController::refreshAvailablePrinterNames()
{
    if (!m_printers)
        m_printers = PlatformFactory::createSystemPrinters();
    const QStringList names = systemPrinterNames(*m_printers);
    if (assign(m_availablePrinterNames, names))
        emit availablePrinterNamesChanged();
}

// Returns the coupons that fit an amount as a JSON array, and "[]" whenever coupons are off, the
// amount is zero or negative, or the list is invalid. It reads the members, so unsaved edits
// already count. The time comes from m_clock, so a clock set with setClock() decides which moment
// the rules are matched against.
QString SettingsController::matchingWechatCouponsJson(int amountCents, bool manual) const
{
    const QString none = QStringLiteral("[]");
    if (!m_wechatCouponsEnabled || amountCents <= 0)
        return none;
    QJsonArray rules;
    // One broken rule switches all of them off until the list is fixed.
    if (!validateWechatCoupons(m_wechatCouponsJson, &rules))
        return none;
    const QJsonArray matching = matchingWechatCoupons(rules, amountCents, manual, m_clock->now());
    return QString::fromUtf8(QJsonDocument(matching).toJson(QJsonDocument::Compact));
}
