/*
 * Holds the application's settings in two forms: an open struct that can be filled in freely, and
 * a read-only record whose values have passed the rules. Loading starts from a defaults record,
 * overlays what the file holds on its values and normalises the result; saving reads the values
 * back out of a record. To change a setting, take values(), edit the copy and normalise it again,
 * since the record has no setters. A new setting needs a member and a getter here, a rule in
 * normalizeSettings() if its range is limited, and handling in the store's JSON conversion to be
 * kept.
 */
#pragma once

#include "SpeechMode.h"

#include <QString>
#include <QUrl>

// The raw value of every setting before normalisation, initialised to the
// built-in defaults. Fill it, then build a record with normalizeSettings().
struct SettingsValues {
    // settingsFromJson() puts the value of the defaults record back at its end, so an address in
    // the settings file has no effect.
    QUrl apiBaseUrl;
    QString serialScannerPortName;
    int serialScannerBaudRate = 9600;
    // Flags pass through normalizeSettings() unchanged, except groupBuySpeechEnabled and
    // reminderSharedTasksEnabled, which depend on a second member.
    bool kioskModeEnabled = false;
    // Kept as given, valid or not; externalPushConfigured() is where validity is tested.
    QUrl pushEndpointUrl;
    // The settings file may hold this secret, so the store creates that file and its damaged
    // copies with owner-only permissions.
    QString pushSecret;
    // On by default, yet push counts as configured just when a valid endpoint and a secret are
    // present too.
    bool pushEnabled = true;
    // Left empty, or without scheme or host, it is derived from the normalised apiBaseUrl.
    QUrl webSocketUrl;
    // A settings file with just the older on/off flag gives Real for on and Off for off.
    SpeechMode speechMode = SpeechMode::Real;
    bool systemPrintEnabled = false;
    QString businessDayStartTime = QStringLiteral("06:00");
    QString voiceTerminalMode = QStringLiteral("all");
    QString voiceTerminalIds;
    QString printerName;
    QString printMerchantName;
    QString printHeader;
    QString printFooter;
    QString printCustomAdvert;
    QString printBottomPhotoPath;
    QString printAfterPhotoText;
    QString printLogoPath;
    // Either 58 or 80; any other width becomes 58.
    int printPaperWidthMm = 58;
    bool printMerchantCopy = false;
    bool printCustomerCopy = false;
    bool printRefundEnabled = false;
    bool printNotifyEnabled = false;
    bool printBarcodeEnabled = true;
    bool printGroupBuyEnabled = false;
    bool printGroupBuyBarcodeEnabled = true;
    bool printSignatureLineEnabled = false;
    bool printUnattendedGroupBuyEnabled = false;
    // Also gates backgroundCouponVerifyMode, which is forced to "off" while this is false.
    bool smartScanEnabled = false;
    QString smartScannerMode = QStringLiteral("command");
    bool unattendedVerifyEnabled = false;
    bool unattendedCouponAutoVerifyEnabled = false;
    // An amount in whole cents; negative values become 0.
    int unattendedDefaultAmountCents = 0;
    QString unattendedVerifyCountMode = QStringLiteral("all");
    // The built-in shortcuts all differ, but normalizeSettings() does not compare them, so a clash
    // between edited ones goes through unnoticed.
    QString scanShortcut = QStringLiteral("Ctrl+F6");
    QString desktopShowWindowShortcut = QStringLiteral("Ctrl+F12");
    QString desktopGroupBuyShortcut = QStringLiteral("Ctrl+F8");
    // On loading, Ctrl+F5 is moved to this key if the file has no entry for the AI voice shortcut.
    // If it has one, Ctrl+F5 is taken as a deliberate choice and stays.
    QString desktopUnattendedVerifyShortcut = QStringLiteral("Ctrl+F7");
    // Any mode other than "off" needs smartScanEnabled set in the same struct, or normalisation
    // discards it.
    QString backgroundCouponVerifyMode = QStringLiteral("off");
    QString desktopBackgroundCouponVerifyShortcut = QStringLiteral("Ctrl+F9");
    // Each load from JSON turns Ctrl+F5, in any letter case, into this value, so that key cannot
    // be kept here across a restart.
    QString desktopAiVoiceShortcut = QStringLiteral("Ctrl+Alt+F5");
    QString desktopRetailShortcut = QStringLiteral("Ctrl+Alt+F6");
    QString themeMode = QStringLiteral("light");
    QString pageTheme = QStringLiteral("orange");
    QString storeOrderKeys;
    QString desktopFloatAnimationMode = QStringLiteral("standard");
    bool speechKeepAliveEnabled = false;
    QString systemTtsVoiceName;
    // From 0 to 100, where 0 is a legal value; 101 or -1 becomes 100.
    int realVoiceVolume = 100;
    QString skyVoiceName;
    QString sapiVoiceName;
    int sapiVolume = 100;
    // Speed and pitch run from 1 to 100, so 0 is out of range and becomes 10, not 1.
    int sapiSpeed = 10;
    int sapiPitch = 10;
    bool scheduledTaskEnabled = false;
    // Exactly 1 is kept, and every other number becomes 0.
    int scheduledTaskType = 0;
    // Stored without a colon, unlike businessDayStartTime: half past ten at night is "2230" here.
    // Empty means no time was set.
    QString scheduledTaskTime;
    // Must be set together with groupBuySpeechMode: true with mode Off is normalised back to
    // false.
    bool groupBuySpeechEnabled = true;
    // If the file has no mode, loading takes the default one when group-buy speech is on and Off
    // when it is not.
    SpeechMode groupBuySpeechMode = SpeechMode::System;
    QString groupBuySystemTtsVoiceName;
    bool groupBuySimpleSpeechEnabled = false;
    bool groupBuyMobileRequired = false;
    QString averageTicketExcludeAmounts;
    bool speechFloatingWindowEnabled = false;
    bool desktopFloatingWindowEnabled = true;
    bool desktopAutoStartEnabled = false;
    bool desktopAutoMinimizeEnabled = false;
    bool androidFullscreenEnabled = false;
    QString speechAudioOutputName;
    bool aiVoicePaymentEnabled = false;
    bool aiVoicePauseDuringSpeechEnabled = false;
    bool aiVoiceAssistantEnabled = false;
    QString aiVoiceRecognitionChannel = QStringLiteral("local");
    QString aiVoicePaymentWakeWord = QStringLiteral("你好小铃");
    QString aiVoiceCouponWakeWord = QStringLiteral("小铃团购核销");
    QString aiVoiceWakeupProfile = QStringLiteral("profile1");
    bool aiVoiceFarFieldEnabled = false;
    QString aiVoiceSensitivity = QStringLiteral("normal");
    QString aiVoiceMicrophoneName;
    bool aiVoiceCustomWakeWordsEnabled = false;
    QString aiVoiceCustomPaymentWakeWords;
    QString aiVoiceCustomCouponWakeWords;
    bool touchVibrationFeedbackEnabled = true;
    bool touchSoundFeedbackEnabled = true;
    bool offlineRetailModeEnabled = false;
    // Clamped to 0 to 2 rather than reset, so 7 becomes 2.
    int printZelRetailMode = 0;
    bool suppressPaymentReceiptForZelRetail = false;
    bool zelRetailSpeechEnabled = true;
    bool wechatCouponsEnabled = false;
    // Starts as an empty array, the same text that normalisation puts in place of a blank value.
    QString wechatCouponsJson = QStringLiteral("[]");
    bool reminderTasksEnabled = false;
    // Takes effect just with reminderTasksEnabled; without it normalisation clears this flag.
    bool reminderSharedTasksEnabled = false;

    // Compares every member, so a new one is included without further work. The store's load cache
    // relies on this: it rebuilds its record when the defaults differ in any value.
    bool operator==(const SettingsValues&) const = default;
};

// Declared ahead because normalizeSettings() names the record as its return type before the class
// is defined.
class SettingsRecord;

// The only way to build a record: applies every value rule and derives the
// dependent members (WebSocket address, group-buy speech pair, reminders).
SettingsRecord normalizeSettings(const SettingsValues& values);

// Immutable snapshot of every application setting, handed around by value.
class SettingsRecord {
public:
    // The built-in values without environment overrides, normalised.
    SettingsRecord();

    // Getters return copies, so a result stays usable after the record it came from is replaced.
    // Copying is cheap, as QString and QUrl share their data until one side changes it.
    QUrl apiBaseUrl() const { return m_values.apiBaseUrl; }
    QString serialScannerPortName() const { return m_values.serialScannerPortName; }
    int serialScannerBaudRate() const { return m_values.serialScannerBaudRate; }
    bool kioskModeEnabled() const { return m_values.kioskModeEnabled; }
    QUrl pushEndpointUrl() const { return m_values.pushEndpointUrl; }
    QString pushSecret() const { return m_values.pushSecret; }
    bool pushEnabled() const { return m_values.pushEnabled; }
    // May be the given address or the derived one; the record does not tell which.
    QUrl webSocketUrl() const { return m_values.webSocketUrl; }
    SpeechMode speechMode() const { return m_values.speechMode; }
    bool systemPrintEnabled() const { return m_values.systemPrintEnabled; }
    QString businessDayStartTime() const { return m_values.businessDayStartTime; }
    QString voiceTerminalMode() const { return m_values.voiceTerminalMode; }
    QString voiceTerminalIds() const { return m_values.voiceTerminalIds; }
    QString printerName() const { return m_values.printerName; }
    QString printMerchantName() const { return m_values.printMerchantName; }
    QString printHeader() const { return m_values.printHeader; }
    QString printFooter() const { return m_values.printFooter; }
    QString printCustomAdvert() const { return m_values.printCustomAdvert; }
    QString printBottomPhotoPath() const { return m_values.printBottomPhotoPath; }
    QString printAfterPhotoText() const { return m_values.printAfterPhotoText; }
    QString printLogoPath() const { return m_values.printLogoPath; }
    int printPaperWidthMm() const { return m_values.printPaperWidthMm; }
    bool printMerchantCopy() const { return m_values.printMerchantCopy; }
    bool printCustomerCopy() const { return m_values.printCustomerCopy; }
    bool printRefundEnabled() const { return m_values.printRefundEnabled; }
    bool printNotifyEnabled() const { return m_values.printNotifyEnabled; }
    bool printBarcodeEnabled() const { return m_values.printBarcodeEnabled; }
    bool printGroupBuyEnabled() const { return m_values.printGroupBuyEnabled; }
    bool printGroupBuyBarcodeEnabled() const { return m_values.printGroupBuyBarcodeEnabled; }
    bool printSignatureLineEnabled() const { return m_values.printSignatureLineEnabled; }
    bool printUnattendedGroupBuyEnabled() const { return m_values.printUnattendedGroupBuyEnabled; }
    bool smartScanEnabled() const { return m_values.smartScanEnabled; }
    QString smartScannerMode() const { return m_values.smartScannerMode; }
    bool unattendedVerifyEnabled() const { return m_values.unattendedVerifyEnabled; }
    bool unattendedCouponAutoVerifyEnabled() const { return m_values.unattendedCouponAutoVerifyEnabled; }
    int unattendedDefaultAmountCents() const { return m_values.unattendedDefaultAmountCents; }
    QString unattendedVerifyCountMode() const { return m_values.unattendedVerifyCountMode; }
    QString scanShortcut() const { return m_values.scanShortcut; }
    QString desktopShowWindowShortcut() const { return m_values.desktopShowWindowShortcut; }
    QString desktopGroupBuyShortcut() const { return m_values.desktopGroupBuyShortcut; }
    QString desktopUnattendedVerifyShortcut() const { return m_values.desktopUnattendedVerifyShortcut; }
    // Returns "off" whenever smartScanEnabled() is false, so callers need not test both.
    QString backgroundCouponVerifyMode() const { return m_values.backgroundCouponVerifyMode; }
    QString desktopBackgroundCouponVerifyShortcut() const { return m_values.desktopBackgroundCouponVerifyShortcut; }
    QString desktopAiVoiceShortcut() const { return m_values.desktopAiVoiceShortcut; }
    QString desktopRetailShortcut() const { return m_values.desktopRetailShortcut; }
    QString themeMode() const { return m_values.themeMode; }
    QString pageTheme() const { return m_values.pageTheme; }
    QString storeOrderKeys() const { return m_values.storeOrderKeys; }
    QString desktopFloatAnimationMode() const { return m_values.desktopFloatAnimationMode; }
    bool speechKeepAliveEnabled() const { return m_values.speechKeepAliveEnabled; }
    QString systemTtsVoiceName() const { return m_values.systemTtsVoiceName; }
    int realVoiceVolume() const { return m_values.realVoiceVolume; }
    QString skyVoiceName() const { return m_values.skyVoiceName; }
    QString sapiVoiceName() const { return m_values.sapiVoiceName; }
    int sapiVolume() const { return m_values.sapiVolume; }
    int sapiSpeed() const { return m_values.sapiSpeed; }
    int sapiPitch() const { return m_values.sapiPitch; }
    bool scheduledTaskEnabled() const { return m_values.scheduledTaskEnabled; }
    int scheduledTaskType() const { return m_values.scheduledTaskType; }
    // Can hold text that is not a time, since unreadable input is kept for the user to see. Check
    // it before arming anything from it.
    QString scheduledTaskTime() const { return m_values.scheduledTaskTime; }
    bool groupBuySpeechEnabled() const { return m_values.groupBuySpeechEnabled; }
    // Off exactly when groupBuySpeechEnabled() is false, so testing either one is enough.
    SpeechMode groupBuySpeechMode() const { return m_values.groupBuySpeechMode; }
    QString groupBuySystemTtsVoiceName() const { return m_values.groupBuySystemTtsVoiceName; }
    bool groupBuySimpleSpeechEnabled() const { return m_values.groupBuySimpleSpeechEnabled; }
    bool groupBuyMobileRequired() const { return m_values.groupBuyMobileRequired; }
    QString averageTicketExcludeAmounts() const { return m_values.averageTicketExcludeAmounts; }
    bool speechFloatingWindowEnabled() const { return m_values.speechFloatingWindowEnabled; }
    bool desktopFloatingWindowEnabled() const { return m_values.desktopFloatingWindowEnabled; }
    bool desktopAutoStartEnabled() const { return m_values.desktopAutoStartEnabled; }
    bool desktopAutoMinimizeEnabled() const { return m_values.desktopAutoMinimizeEnabled; }
    bool androidFullscreenEnabled() const { return m_values.androidFullscreenEnabled; }
    QString speechAudioOutputName() const { return m_values.speechAudioOutputName; }
    bool aiVoicePaymentEnabled() const { return m_values.aiVoicePaymentEnabled; }
    bool aiVoicePauseDuringSpeechEnabled() const { return m_values.aiVoicePauseDuringSpeechEnabled; }
    bool aiVoiceAssistantEnabled() const { return m_values.aiVoiceAssistantEnabled; }
    QString aiVoiceRecognitionChannel() const { return m_values.aiVoiceRecognitionChannel; }
    QString aiVoicePaymentWakeWord() const { return m_values.aiVoicePaymentWakeWord; }
    QString aiVoiceCouponWakeWord() const { return m_values.aiVoiceCouponWakeWord; }
    QString aiVoiceWakeupProfile() const { return m_values.aiVoiceWakeupProfile; }
    bool aiVoiceFarFieldEnabled() const { return m_values.aiVoiceFarFieldEnabled; }
    QString aiVoiceSensitivity() const { return m_values.aiVoiceSensitivity; }
    QString aiVoiceMicrophoneName() const { return m_values.aiVoiceMicrophoneName; }
    bool aiVoiceCustomWakeWordsEnabled() const { return m_values.aiVoiceCustomWakeWordsEnabled; }
    QString aiVoiceCustomPaymentWakeWords() const { return m_values.aiVoiceCustomPaymentWakeWords; }
    QString aiVoiceCustomCouponWakeWords() const { return m_values.aiVoiceCustomCouponWakeWords; }
    bool touchVibrationFeedbackEnabled() const { return m_values.touchVibrationFeedbackEnabled; }
    bool touchSoundFeedbackEnabled() const { return m_values.touchSoundFeedbackEnabled; }
    bool offlineRetailModeEnabled() const { return m_values.offlineRetailModeEnabled; }
    int printZelRetailMode() const { return m_values.printZelRetailMode; }
    bool suppressPaymentReceiptForZelRetail() const { return m_values.suppressPaymentReceiptForZelRetail; }
    bool zelRetailSpeechEnabled() const { return m_values.zelRetailSpeechEnabled; }
    bool wechatCouponsEnabled() const { return m_values.wechatCouponsEnabled; }
    // Not empty, but possibly not valid JSON; a caller that parses it must handle a failure.
    QString wechatCouponsJson() const { return m_values.wechatCouponsJson; }
    bool reminderTasksEnabled() const { return m_values.reminderTasksEnabled; }
    // True implies that reminderTasksEnabled() is true as well.
    bool reminderSharedTasksEnabled() const { return m_values.reminderSharedTasksEnabled; }

    // The value written under "feedback/speechEnabled".
    bool speechEnabled() const { return m_values.speechMode != SpeechMode::Off; }
    // Needs the switch, a valid endpoint and a non-empty secret together; it does not contact the
    // endpoint.
    bool externalPushConfigured() const;

    // A copy to edit and hand back to normalizeSettings().
    SettingsValues values() const { return m_values; }

    // Compares normalised values, so records built from different input can be equal: baud rates 0
    // and 9600 both end as 9600.
    bool operator==(const SettingsRecord& other) const { return m_values == other.m_values; }

private:
    // Friendship gives this one free function access to the tag and the constructor below, which
    // other code cannot call.
    friend SettingsRecord normalizeSettings(const SettingsValues& values);
    // An empty tag that marks values as already normalised. It keeps the storing constructor apart
    // from a plain conversion from SettingsValues, which would skip the rules.
    struct Normalized { };
    // Stores the values without checking them, so it must be called last, once every rule has been
    // applied.
    SettingsRecord(Normalized, const SettingsValues& values)
        : m_values(values)
    {
    }

    // Has no setter, but is not const: whole records stay assignable, which the store's load cache
    // needs to replace the one it holds.
    SettingsValues m_values;
};
