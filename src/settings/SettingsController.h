/*
 * Exposes a station's settings to QML as properties, with typed getters, setters and change
 * signals over one in-memory working copy. Values come in as a SettingsRecord, handed to the
 * constructor or read back from the store, and the getters then answer from members without
 * touching the disk. Edits go through the setters, save() turns the working copy into stored
 * settings, and discardChanges(), reload() and restoreBackup() replace it wholesale. Outcomes are
 * reported as a bool plus the read-only message properties. Printers and time come from
 * replaceable helper objects, and since the class holds no lock, calls belong on the thread the
 * object lives in.
 */
#pragma once

#include "SettingsRecord.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// These three types appear in this header just as pointers or as a smart pointer's target, so
// forward declarations are enough and files including the header do not depend on their
// definitions. Code that calls into them needs their own headers.
class Clock;
class SettingsStore;
// Held through std::unique_ptr while still incomplete here. Whatever destroys or resets that
// pointer must be compiled where the full definition is visible, because deleting through the
// default deleter needs a complete type.
class SystemPrinters;

// The editable working copy of the settings that the settings screens and the
// other controllers bind to. Every write is normalised at once; nothing
// reaches "config.json" until save() validates the whole set, and
// settingsSaved() is the one signal by which saved changes reach the rest.
class SettingsController : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString apiBaseUrl READ apiBaseUrl WRITE setApiBaseUrl NOTIFY apiBaseUrlChanged)
    Q_PROPERTY(QString serialScannerPortName READ serialScannerPortName WRITE setSerialScannerPortName NOTIFY
            serialScannerPortNameChanged)
    Q_PROPERTY(int serialScannerBaudRate READ serialScannerBaudRate WRITE setSerialScannerBaudRate NOTIFY
            serialScannerBaudRateChanged)
    Q_PROPERTY(QString smartScannerMode READ smartScannerMode WRITE setSmartScannerMode NOTIFY smartScannerModeChanged)
    Q_PROPERTY(bool kioskModeEnabled READ kioskModeEnabled WRITE setKioskModeEnabled NOTIFY kioskModeEnabledChanged)
    Q_PROPERTY(bool androidFullscreenEnabled READ androidFullscreenEnabled WRITE setAndroidFullscreenEnabled NOTIFY
            androidFullscreenEnabledChanged)
    Q_PROPERTY(bool touchVibrationFeedbackEnabled READ touchVibrationFeedbackEnabled WRITE
            setTouchVibrationFeedbackEnabled NOTIFY touchVibrationFeedbackEnabledChanged)
    Q_PROPERTY(bool touchSoundFeedbackEnabled READ touchSoundFeedbackEnabled WRITE setTouchSoundFeedbackEnabled NOTIFY
            touchSoundFeedbackEnabledChanged)
    Q_PROPERTY(bool pushEnabled READ pushEnabled WRITE setPushEnabled NOTIFY pushEnabledChanged)
    Q_PROPERTY(QString pushEndpointUrl READ pushEndpointUrl WRITE setPushEndpointUrl NOTIFY pushEndpointUrlChanged)
    Q_PROPERTY(QString pushSecret READ pushSecret WRITE setPushSecret NOTIFY pushSecretChanged)
    Q_PROPERTY(QString webSocketUrl READ webSocketUrl WRITE setWebSocketUrl NOTIFY webSocketUrlChanged)
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY themeModeChanged)
    Q_PROPERTY(bool systemDarkMode READ systemDarkMode NOTIFY systemDarkModeChanged)
    Q_PROPERTY(QString pageTheme READ pageTheme WRITE setPageTheme NOTIFY pageThemeChanged)
    Q_PROPERTY(bool desktopFloatingWindowEnabled READ desktopFloatingWindowEnabled WRITE setDesktopFloatingWindowEnabled
            NOTIFY desktopFloatingWindowEnabledChanged)
    Q_PROPERTY(QString desktopFloatAnimationMode READ desktopFloatAnimationMode WRITE setDesktopFloatAnimationMode
            NOTIFY desktopFloatAnimationModeChanged)
    Q_PROPERTY(bool desktopAutoStartEnabled READ desktopAutoStartEnabled WRITE setDesktopAutoStartEnabled NOTIFY
            desktopAutoStartEnabledChanged)
    Q_PROPERTY(bool desktopAutoMinimizeEnabled READ desktopAutoMinimizeEnabled WRITE setDesktopAutoMinimizeEnabled
            NOTIFY desktopAutoMinimizeEnabledChanged)
    Q_PROPERTY(bool aiVoicePaymentEnabled READ aiVoicePaymentEnabled WRITE setAiVoicePaymentEnabled NOTIFY
            aiVoicePaymentEnabledChanged)
    Q_PROPERTY(bool aiVoicePauseDuringSpeechEnabled READ aiVoicePauseDuringSpeechEnabled WRITE
            setAiVoicePauseDuringSpeechEnabled NOTIFY aiVoicePauseDuringSpeechEnabledChanged)
    Q_PROPERTY(bool aiVoiceAssistantEnabled READ aiVoiceAssistantEnabled WRITE setAiVoiceAssistantEnabled NOTIFY
            aiVoiceAssistantEnabledChanged)
    Q_PROPERTY(QString aiVoiceRecognitionChannel READ aiVoiceRecognitionChannel WRITE setAiVoiceRecognitionChannel
            NOTIFY aiVoiceRecognitionChannelChanged)
    Q_PROPERTY(QString aiVoicePaymentWakeWord READ aiVoicePaymentWakeWord WRITE setAiVoicePaymentWakeWord NOTIFY
            aiVoicePaymentWakeWordChanged)
    Q_PROPERTY(QString aiVoiceCouponWakeWord READ aiVoiceCouponWakeWord WRITE setAiVoiceCouponWakeWord NOTIFY
            aiVoiceCouponWakeWordChanged)
    Q_PROPERTY(QString aiVoiceWakeupProfile READ aiVoiceWakeupProfile WRITE setAiVoiceWakeupProfile NOTIFY
            aiVoiceWakeupProfileChanged)
    Q_PROPERTY(bool aiVoiceFarFieldEnabled READ aiVoiceFarFieldEnabled WRITE setAiVoiceFarFieldEnabled NOTIFY
            aiVoiceFarFieldEnabledChanged)
    Q_PROPERTY(
        QString aiVoiceSensitivity READ aiVoiceSensitivity WRITE setAiVoiceSensitivity NOTIFY aiVoiceSensitivityChanged)
    Q_PROPERTY(QString aiVoiceMicrophoneName READ aiVoiceMicrophoneName WRITE setAiVoiceMicrophoneName NOTIFY
            aiVoiceMicrophoneNameChanged)
    Q_PROPERTY(bool aiVoiceCustomWakeWordsEnabled READ aiVoiceCustomWakeWordsEnabled WRITE
            setAiVoiceCustomWakeWordsEnabled NOTIFY aiVoiceCustomWakeWordsEnabledChanged)
    Q_PROPERTY(QString aiVoiceCustomPaymentWakeWords READ aiVoiceCustomPaymentWakeWords WRITE
            setAiVoiceCustomPaymentWakeWords NOTIFY aiVoiceCustomPaymentWakeWordsChanged)
    Q_PROPERTY(QString aiVoiceCustomCouponWakeWords READ aiVoiceCustomCouponWakeWords WRITE
            setAiVoiceCustomCouponWakeWords NOTIFY aiVoiceCustomCouponWakeWordsChanged)
    Q_PROPERTY(QString speechMode READ speechMode WRITE setSpeechMode NOTIFY speechModeChanged)
    Q_PROPERTY(bool speechEnabled READ speechEnabled WRITE setSpeechEnabled NOTIFY speechEnabledChanged)
    Q_PROPERTY(bool speechKeepAliveEnabled READ speechKeepAliveEnabled WRITE setSpeechKeepAliveEnabled NOTIFY
            speechKeepAliveEnabledChanged)
    Q_PROPERTY(bool speechFloatingWindowEnabled READ speechFloatingWindowEnabled WRITE setSpeechFloatingWindowEnabled
            NOTIFY speechFloatingWindowEnabledChanged)
    Q_PROPERTY(
        QString systemTtsVoiceName READ systemTtsVoiceName WRITE setSystemTtsVoiceName NOTIFY systemTtsVoiceNameChanged)
    Q_PROPERTY(int realVoiceVolume READ realVoiceVolume WRITE setRealVoiceVolume NOTIFY realVoiceVolumeChanged)
    Q_PROPERTY(QString skyVoiceName READ skyVoiceName WRITE setSkyVoiceName NOTIFY skyVoiceNameChanged)
    Q_PROPERTY(QString sapiVoiceName READ sapiVoiceName WRITE setSapiVoiceName NOTIFY sapiVoiceNameChanged)
    Q_PROPERTY(QString speechAudioOutputName READ speechAudioOutputName WRITE setSpeechAudioOutputName NOTIFY
            speechAudioOutputNameChanged)
    Q_PROPERTY(int sapiVolume READ sapiVolume WRITE setSapiVolume NOTIFY sapiVolumeChanged)
    Q_PROPERTY(int sapiSpeed READ sapiSpeed WRITE setSapiSpeed NOTIFY sapiSpeedChanged)
    Q_PROPERTY(int sapiPitch READ sapiPitch WRITE setSapiPitch NOTIFY sapiPitchChanged)
    Q_PROPERTY(bool scheduledTaskEnabled READ scheduledTaskEnabled WRITE setScheduledTaskEnabled NOTIFY
            scheduledTaskEnabledChanged)
    Q_PROPERTY(int scheduledTaskType READ scheduledTaskType WRITE setScheduledTaskType NOTIFY scheduledTaskTypeChanged)
    Q_PROPERTY(
        QString scheduledTaskTime READ scheduledTaskTime WRITE setScheduledTaskTime NOTIFY scheduledTaskTimeChanged)
    Q_PROPERTY(bool groupBuySpeechEnabled READ groupBuySpeechEnabled WRITE setGroupBuySpeechEnabled NOTIFY
            groupBuySpeechEnabledChanged)
    Q_PROPERTY(
        QString groupBuySpeechMode READ groupBuySpeechMode WRITE setGroupBuySpeechMode NOTIFY groupBuySpeechModeChanged)
    Q_PROPERTY(QString groupBuySystemTtsVoiceName READ groupBuySystemTtsVoiceName WRITE setGroupBuySystemTtsVoiceName
            NOTIFY groupBuySystemTtsVoiceNameChanged)
    Q_PROPERTY(bool groupBuySimpleSpeechEnabled READ groupBuySimpleSpeechEnabled WRITE setGroupBuySimpleSpeechEnabled
            NOTIFY groupBuySimpleSpeechEnabledChanged)
    Q_PROPERTY(bool groupBuyMobileRequired READ groupBuyMobileRequired WRITE setGroupBuyMobileRequired NOTIFY
            groupBuyMobileRequiredChanged)
    Q_PROPERTY(
        QString voiceTerminalMode READ voiceTerminalMode WRITE setVoiceTerminalMode NOTIFY voiceTerminalModeChanged)
    Q_PROPERTY(QString voiceTerminalIds READ voiceTerminalIds WRITE setVoiceTerminalIds NOTIFY voiceTerminalIdsChanged)
    Q_PROPERTY(
        bool systemPrintEnabled READ systemPrintEnabled WRITE setSystemPrintEnabled NOTIFY systemPrintEnabledChanged)
    Q_PROPERTY(QString printerName READ printerName WRITE setPrinterName NOTIFY printerNameChanged)
    Q_PROPERTY(QStringList availablePrinterNames READ availablePrinterNames NOTIFY availablePrinterNamesChanged)
    Q_PROPERTY(
        QString printMerchantName READ printMerchantName WRITE setPrintMerchantName NOTIFY printMerchantNameChanged)
    Q_PROPERTY(QString printHeader READ printHeader WRITE setPrintHeader NOTIFY printHeaderChanged)
    Q_PROPERTY(QString printFooter READ printFooter WRITE setPrintFooter NOTIFY printFooterChanged)
    Q_PROPERTY(
        QString printCustomAdvert READ printCustomAdvert WRITE setPrintCustomAdvert NOTIFY printCustomAdvertChanged)
    Q_PROPERTY(QString printBottomPhotoPath READ printBottomPhotoPath WRITE setPrintBottomPhotoPath NOTIFY
            printBottomPhotoPathChanged)
    Q_PROPERTY(QString printAfterPhotoText READ printAfterPhotoText WRITE setPrintAfterPhotoText NOTIFY
            printAfterPhotoTextChanged)
    Q_PROPERTY(QString printLogoPath READ printLogoPath WRITE setPrintLogoPath NOTIFY printLogoPathChanged)
    Q_PROPERTY(int printPaperWidthMm READ printPaperWidthMm WRITE setPrintPaperWidthMm NOTIFY printPaperWidthMmChanged)
    Q_PROPERTY(bool printMerchantCopy READ printMerchantCopy WRITE setPrintMerchantCopy NOTIFY printMerchantCopyChanged)
    Q_PROPERTY(bool printCustomerCopy READ printCustomerCopy WRITE setPrintCustomerCopy NOTIFY printCustomerCopyChanged)
    Q_PROPERTY(
        bool printRefundEnabled READ printRefundEnabled WRITE setPrintRefundEnabled NOTIFY printRefundEnabledChanged)
    Q_PROPERTY(
        bool printNotifyEnabled READ printNotifyEnabled WRITE setPrintNotifyEnabled NOTIFY printNotifyEnabledChanged)
    Q_PROPERTY(bool printBarcodeEnabled READ printBarcodeEnabled WRITE setPrintBarcodeEnabled NOTIFY
            printBarcodeEnabledChanged)
    Q_PROPERTY(bool printGroupBuyEnabled READ printGroupBuyEnabled WRITE setPrintGroupBuyEnabled NOTIFY
            printGroupBuyEnabledChanged)
    Q_PROPERTY(bool printGroupBuyBarcodeEnabled READ printGroupBuyBarcodeEnabled WRITE setPrintGroupBuyBarcodeEnabled
            NOTIFY printGroupBuyBarcodeEnabledChanged)
    Q_PROPERTY(bool printSignatureLineEnabled READ printSignatureLineEnabled WRITE setPrintSignatureLineEnabled NOTIFY
            printSignatureLineEnabledChanged)
    Q_PROPERTY(bool printUnattendedGroupBuyEnabled READ printUnattendedGroupBuyEnabled WRITE
            setPrintUnattendedGroupBuyEnabled NOTIFY printUnattendedGroupBuyEnabledChanged)
    Q_PROPERTY(
        int printZelRetailMode READ printZelRetailMode WRITE setPrintZelRetailMode NOTIFY printZelRetailModeChanged)
    Q_PROPERTY(bool suppressPaymentReceiptForZelRetail READ suppressPaymentReceiptForZelRetail WRITE
            setSuppressPaymentReceiptForZelRetail NOTIFY suppressPaymentReceiptForZelRetailChanged)
    Q_PROPERTY(bool zelRetailSpeechEnabled READ zelRetailSpeechEnabled WRITE setZelRetailSpeechEnabled NOTIFY
            zelRetailSpeechEnabledChanged)
    Q_PROPERTY(QString businessDayStartTime READ businessDayStartTime WRITE setBusinessDayStartTime NOTIFY
            businessDayStartTimeChanged)
    Q_PROPERTY(QString averageTicketExcludeAmounts READ averageTicketExcludeAmounts WRITE setAverageTicketExcludeAmounts
            NOTIFY averageTicketExcludeAmountsChanged)
    Q_PROPERTY(QString storeOrderKeys READ storeOrderKeys WRITE setStoreOrderKeys NOTIFY storeOrderKeysChanged)
    Q_PROPERTY(bool smartScanEnabled READ smartScanEnabled WRITE setSmartScanEnabled NOTIFY smartScanEnabledChanged)
    Q_PROPERTY(bool unattendedVerifyEnabled READ unattendedVerifyEnabled WRITE setUnattendedVerifyEnabled NOTIFY
            unattendedVerifyEnabledChanged)
    Q_PROPERTY(bool unattendedCouponAutoVerifyEnabled READ unattendedCouponAutoVerifyEnabled WRITE
            setUnattendedCouponAutoVerifyEnabled NOTIFY unattendedCouponAutoVerifyEnabledChanged)
    Q_PROPERTY(int unattendedDefaultAmountCents READ unattendedDefaultAmountCents WRITE setUnattendedDefaultAmountCents
            NOTIFY unattendedDefaultAmountCentsChanged)
    Q_PROPERTY(QString unattendedVerifyCountMode READ unattendedVerifyCountMode WRITE setUnattendedVerifyCountMode
            NOTIFY unattendedVerifyCountModeChanged)
    Q_PROPERTY(QString backgroundCouponVerifyMode READ backgroundCouponVerifyMode WRITE setBackgroundCouponVerifyMode
            NOTIFY backgroundCouponVerifyModeChanged)
    Q_PROPERTY(bool offlineRetailModeEnabled READ offlineRetailModeEnabled WRITE setOfflineRetailModeEnabled NOTIFY
            offlineRetailModeEnabledChanged)
    Q_PROPERTY(QString scanShortcut READ scanShortcut WRITE setScanShortcut NOTIFY scanShortcutChanged)
    Q_PROPERTY(QString desktopShowWindowShortcut READ desktopShowWindowShortcut WRITE setDesktopShowWindowShortcut
            NOTIFY desktopShowWindowShortcutChanged)
    Q_PROPERTY(QString desktopGroupBuyShortcut READ desktopGroupBuyShortcut WRITE setDesktopGroupBuyShortcut NOTIFY
            desktopGroupBuyShortcutChanged)
    Q_PROPERTY(QString desktopUnattendedVerifyShortcut READ desktopUnattendedVerifyShortcut WRITE
            setDesktopUnattendedVerifyShortcut NOTIFY desktopUnattendedVerifyShortcutChanged)
    Q_PROPERTY(QString desktopBackgroundCouponVerifyShortcut READ desktopBackgroundCouponVerifyShortcut WRITE
            setDesktopBackgroundCouponVerifyShortcut NOTIFY desktopBackgroundCouponVerifyShortcutChanged)
    Q_PROPERTY(QString desktopAiVoiceShortcut READ desktopAiVoiceShortcut WRITE setDesktopAiVoiceShortcut NOTIFY
            desktopAiVoiceShortcutChanged)
    Q_PROPERTY(QString desktopRetailShortcut READ desktopRetailShortcut WRITE setDesktopRetailShortcut NOTIFY
            desktopRetailShortcutChanged)
    Q_PROPERTY(QString crossProgramScanShortcut READ crossProgramScanShortcut WRITE setCrossProgramScanShortcut NOTIFY
            crossProgramScanShortcutChanged)
    Q_PROPERTY(bool wechatCouponsEnabled READ wechatCouponsEnabled WRITE setWechatCouponsEnabled NOTIFY
            wechatCouponsEnabledChanged)
    Q_PROPERTY(
        QString wechatCouponsJson READ wechatCouponsJson WRITE setWechatCouponsJson NOTIFY wechatCouponsJsonChanged)
    Q_PROPERTY(bool reminderTasksEnabled READ reminderTasksEnabled WRITE setReminderTasksEnabled NOTIFY
            reminderTasksEnabledChanged)
    Q_PROPERTY(bool reminderSharedTasksEnabled READ reminderSharedTasksEnabled WRITE setReminderSharedTasksEnabled
            NOTIFY reminderSharedTasksEnabledChanged)
    Q_PROPERTY(QString lastBackupPath READ lastBackupPath NOTIFY lastBackupPathChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)

public:
    // The store is not owned and must outlive the controller.
    SettingsController(SettingsStore* store, const SettingsRecord& settings, QObject* parent = nullptr);
    // Declared here and defined elsewhere because of the std::unique_ptr<SystemPrinters> member:
    // an inline or defaulted destructor in this header would instantiate the deleter on an
    // incomplete type, and files that include the header would stop compiling.
    ~SettingsController() override;

    // The getters return the working copy, so they include edits that have not been saved. Strings
    // come back by value; QString shares its data implicitly, so the copy is cheap, and a caller's
    // copy stays unchanged when a setter later replaces the member.
    QString apiBaseUrl() const { return m_apiBaseUrl; }
    QString serialScannerPortName() const { return m_serialScannerPortName; }
    int serialScannerBaudRate() const { return m_serialScannerBaudRate; }
    // Choice settings like this one are plain strings, not enums. The compiler cannot catch a
    // misspelt mode, so code that compares the result must match the stored spelling and letter
    // case exactly.
    QString smartScannerMode() const { return m_smartScannerMode; }
    bool kioskModeEnabled() const { return m_kioskModeEnabled; }
    // Returned as stored on whatever platform the program runs; no platform test happens here. The
    // same goes for the desktop settings below, so the code acting on them has to check for itself
    // that they apply.
    bool androidFullscreenEnabled() const { return m_androidFullscreenEnabled; }
    bool touchVibrationFeedbackEnabled() const { return m_touchVibrationFeedbackEnabled; }
    bool touchSoundFeedbackEnabled() const { return m_touchSoundFeedbackEnabled; }
    // A switch kept apart from the endpoint and the secret that follow. Those getters answer even
    // while this is false, so code that sends must test the switch first and not take a filled-in
    // endpoint as permission.
    bool pushEnabled() const { return m_pushEnabled; }
    QString pushEndpointUrl() const { return m_pushEndpointUrl; }
    QString pushSecret() const { return m_pushSecret; }
    QString webSocketUrl() const { return m_webSocketUrl; }
    QString themeMode() const { return m_themeMode; }
    // Independent of themeMode(): neither getter consults the other, so they may disagree, for
    // example a dark system beside a differently chosen theme. Code that picks colours has to
    // combine the two itself.
    bool systemDarkMode() const { return m_systemDarkMode; }
    QString pageTheme() const { return m_pageTheme; }
    bool desktopFloatingWindowEnabled() const { return m_desktopFloatingWindowEnabled; }
    QString desktopFloatAnimationMode() const { return m_desktopFloatAnimationMode; }
    bool desktopAutoStartEnabled() const { return m_desktopAutoStartEnabled; }
    bool desktopAutoMinimizeEnabled() const { return m_desktopAutoMinimizeEnabled; }
    bool aiVoicePaymentEnabled() const { return m_aiVoicePaymentEnabled; }
    bool aiVoicePauseDuringSpeechEnabled() const { return m_aiVoicePauseDuringSpeechEnabled; }
    bool aiVoiceAssistantEnabled() const { return m_aiVoiceAssistantEnabled; }
    QString aiVoiceRecognitionChannel() const { return m_aiVoiceRecognitionChannel; }
    QString aiVoicePaymentWakeWord() const { return m_aiVoicePaymentWakeWord; }
    QString aiVoiceCouponWakeWord() const { return m_aiVoiceCouponWakeWord; }
    QString aiVoiceWakeupProfile() const { return m_aiVoiceWakeupProfile; }
    bool aiVoiceFarFieldEnabled() const { return m_aiVoiceFarFieldEnabled; }
    QString aiVoiceSensitivity() const { return m_aiVoiceSensitivity; }
    QString aiVoiceMicrophoneName() const { return m_aiVoiceMicrophoneName; }
    // Does not filter the two lists below. With the switch off they still return the words typed
    // earlier, so a recogniser must check this flag before using them, and switching it back on
    // needs no retyping.
    bool aiVoiceCustomWakeWordsEnabled() const { return m_aiVoiceCustomWakeWordsEnabled; }
    QString aiVoiceCustomPaymentWakeWords() const { return m_aiVoiceCustomPaymentWakeWords; }
    QString aiVoiceCustomCouponWakeWords() const { return m_aiVoiceCustomCouponWakeWords; }
    QString speechMode() const { return m_speechMode; }
    // Derived from the mode; no separate bool exists that could contradict it. The comparison is
    // exact and case-sensitive: "off" gives false, while "Off" or an empty string would give true,
    // so the member must hold the normalised spelling.
    bool speechEnabled() const { return m_speechMode != QLatin1String("off"); }
    bool speechKeepAliveEnabled() const { return m_speechKeepAliveEnabled; }
    bool speechFloatingWindowEnabled() const { return m_speechFloatingWindowEnabled; }
    QString systemTtsVoiceName() const { return m_systemTtsVoiceName; }
    int realVoiceVolume() const { return m_realVoiceVolume; }
    // The voice names sit in separate members, so a choice for one speech source can be held
    // alongside the others. The getter does not look at speechMode(); the caller decides which
    // name applies to the mode in force.
    QString skyVoiceName() const { return m_skyVoiceName; }
    QString sapiVoiceName() const { return m_sapiVoiceName; }
    QString speechAudioOutputName() const { return m_speechAudioOutputName; }
    // Volume, speed and pitch are handed out as stored, without scaling or clamping on the way
    // out. Range limits therefore have to be enforced when a value is written, and a reader must
    // not assume that these three share one scale with realVoiceVolume().
    int sapiVolume() const { return m_sapiVolume; }
    int sapiSpeed() const { return m_sapiSpeed; }
    int sapiPitch() const { return m_sapiPitch; }
    // The type and time below stay readable while this is false, which keeps the entries for the
    // next time it is switched on. A scheduler must test this flag before it reads them.
    bool scheduledTaskEnabled() const { return m_scheduledTaskEnabled; }
    int scheduledTaskType() const { return m_scheduledTaskType; }
    QString scheduledTaskTime() const { return m_scheduledTaskTime; }
    // Worked out from the group-buy mode in the same way as speechEnabled(), but from its own
    // member. The two kinds of speech can therefore be on or off independently: a speech mode of
    // "off" does not silence group-buy speech.
    bool groupBuySpeechEnabled() const { return m_groupBuySpeechMode != QLatin1String("off"); }
    QString groupBuySpeechMode() const { return m_groupBuySpeechMode; }
    QString groupBuySystemTtsVoiceName() const { return m_groupBuySystemTtsVoiceName; }
    bool groupBuySimpleSpeechEnabled() const { return m_groupBuySimpleSpeechEnabled; }
    bool groupBuyMobileRequired() const { return m_groupBuyMobileRequired; }
    QString voiceTerminalMode() const { return m_voiceTerminalMode; }
    // One text value, not a list. Code that needs separate ids must split it, and must cope with
    // an empty result.
    QString voiceTerminalIds() const { return m_voiceTerminalIds; }
    bool systemPrintEnabled() const { return m_systemPrintEnabled; }
    QString printerName() const { return m_printerName; }
    // A snapshot taken at the last refresh, not a live query. It is independent of printerName(),
    // which returns the chosen name even when the list lacks it, as when that printer has since
    // been removed from the system.
    QStringList availablePrinterNames() const { return m_availablePrinterNames; }
    QString printMerchantName() const { return m_printMerchantName; }
    QString printHeader() const { return m_printHeader; }
    QString printFooter() const { return m_printFooter; }
    QString printCustomAdvert() const { return m_printCustomAdvert; }
    QString printBottomPhotoPath() const { return m_printBottomPhotoPath; }
    QString printAfterPhotoText() const { return m_printAfterPhotoText; }
    QString printLogoPath() const { return m_printLogoPath; }
    int printPaperWidthMm() const { return m_printPaperWidthMm; }
    // Two independent switches, this one and the customer copy below, give four combinations: true
    // and false asks for the merchant copy alone, and false with false asks for neither. Receipt
    // code has to handle that last case too.
    bool printMerchantCopy() const { return m_printMerchantCopy; }
    bool printCustomerCopy() const { return m_printCustomerCopy; }
    bool printRefundEnabled() const { return m_printRefundEnabled; }
    bool printNotifyEnabled() const { return m_printNotifyEnabled; }
    bool printBarcodeEnabled() const { return m_printBarcodeEnabled; }
    bool printGroupBuyEnabled() const { return m_printGroupBuyEnabled; }
    bool printGroupBuyBarcodeEnabled() const { return m_printGroupBuyBarcodeEnabled; }
    bool printSignatureLineEnabled() const { return m_printSignatureLineEnabled; }
    bool printUnattendedGroupBuyEnabled() const { return m_printUnattendedGroupBuyEnabled; }
    // An integer mode among bool switches. Testing it as a truth value would merge the non-zero
    // modes into one, so compare it with specific numbers.
    int printZelRetailMode() const { return m_printZelRetailMode; }
    bool suppressPaymentReceiptForZelRetail() const { return m_suppressPaymentReceiptForZelRetail; }
    bool zelRetailSpeechEnabled() const { return m_zelRetailSpeechEnabled; }
    // The time is kept as text and returned unparsed, like scheduledTaskTime(). Code that works
    // out which business day a payment belongs to has to parse it and decide what an empty or
    // invalid text means.
    QString businessDayStartTime() const { return m_businessDayStartTime; }
    // Holds several amounts in one string, as the user entered them after normalisation. The
    // reader has to split and convert it before comparing with numeric amounts.
    QString averageTicketExcludeAmounts() const { return m_averageTicketExcludeAmounts; }
    QString storeOrderKeys() const { return m_storeOrderKeys; }
    bool smartScanEnabled() const { return m_smartScanEnabled; }
    bool unattendedVerifyEnabled() const { return m_unattendedVerifyEnabled; }
    bool unattendedCouponAutoVerifyEnabled() const { return m_unattendedCouponAutoVerifyEnabled; }
    // Whole cents in an int, which avoids rounding in sums: 1250 stands for 12.50. The value is
    // returned even when unattendedVerifyEnabled() is false, so a non-zero amount does not show
    // that unattended operation is on.
    int unattendedDefaultAmountCents() const { return m_unattendedDefaultAmountCents; }
    QString unattendedVerifyCountMode() const { return m_unattendedVerifyCountMode; }
    QString backgroundCouponVerifyMode() const { return m_backgroundCouponVerifyMode; }
    bool offlineRetailModeEnabled() const { return m_offlineRetailModeEnabled; }
    QString scanShortcut() const { return m_scanShortcut; }
    QString desktopShowWindowShortcut() const { return m_desktopShowWindowShortcut; }
    QString desktopGroupBuyShortcut() const { return m_desktopGroupBuyShortcut; }
    QString desktopUnattendedVerifyShortcut() const { return m_desktopUnattendedVerifyShortcut; }
    QString desktopBackgroundCouponVerifyShortcut() const { return m_desktopBackgroundCouponVerifyShortcut; }
    QString desktopAiVoiceShortcut() const { return m_desktopAiVoiceShortcut; }
    QString desktopRetailShortcut() const { return m_desktopRetailShortcut; }
    // A second name for scanShortcut(): both read m_scanShortcut, and there is no member of its
    // own. Whatever is stored under one name is what the other returns, so the two can never
    // differ.
    QString crossProgramScanShortcut() const { return m_scanShortcut; }
    bool wechatCouponsEnabled() const { return m_wechatCouponsEnabled; }
    // The whole coupon set as one JSON text, returned even when wechatCouponsEnabled() is false.
    // There is no per-coupon access, so an editor has to parse it, change it and write the
    // complete text back. For the coupons that fit a payment, use matchingWechatCouponsJson().
    QString wechatCouponsJson() const { return m_wechatCouponsJson; }
    bool reminderTasksEnabled() const { return m_reminderTasksEnabled; }
    bool reminderSharedTasksEnabled() const { return m_reminderSharedTasksEnabled; }
    // This and the two messages below have no WRITE accessor in their properties: QML can bind to
    // them but not assign them, and their values come from the private setters.
    QString lastBackupPath() const { return m_lastBackupPath; }
    QString statusMessage() const { return m_statusMessage; }
    QString errorMessage() const { return m_errorMessage; }

    // The setters return nothing, so a caller is not told that its value was altered by
    // normalisation. A caller that needs to know what was kept must read the getter afterwards,
    // and an input field should show the property instead of its own typed text.
    void setApiBaseUrl(const QString& value);
    void setSerialScannerPortName(const QString& value);
    void setSerialScannerBaudRate(int value);
    void setSmartScannerMode(const QString& value);
    void setKioskModeEnabled(bool value);
    void setAndroidFullscreenEnabled(bool value);
    void setTouchVibrationFeedbackEnabled(bool value);
    void setTouchSoundFeedbackEnabled(bool value);
    // The whole set is judged in save(), not here, so between separate calls the working copy can
    // hold a half-finished combination such as push switched on with no endpoint yet. Code
    // reacting to pushEnabledChanged() must be ready for that.
    void setPushEnabled(bool value);
    void setPushEndpointUrl(const QString& value);
    void setPushSecret(const QString& value);
    void setWebSocketUrl(const QString& value);
    void setThemeMode(const QString& value);
    void setPageTheme(const QString& value);
    void setDesktopFloatingWindowEnabled(bool value);
    void setDesktopFloatAnimationMode(const QString& value);
    void setDesktopAutoStartEnabled(bool value);
    void setDesktopAutoMinimizeEnabled(bool value);
    void setAiVoicePaymentEnabled(bool value);
    void setAiVoicePauseDuringSpeechEnabled(bool value);
    void setAiVoiceAssistantEnabled(bool value);
    void setAiVoiceRecognitionChannel(const QString& value);
    void setAiVoicePaymentWakeWord(const QString& value);
    void setAiVoiceCouponWakeWord(const QString& value);
    void setAiVoiceWakeupProfile(const QString& value);
    void setAiVoiceFarFieldEnabled(bool value);
    void setAiVoiceSensitivity(const QString& value);
    void setAiVoiceMicrophoneName(const QString& value);
    void setAiVoiceCustomWakeWordsEnabled(bool value);
    void setAiVoiceCustomPaymentWakeWords(const QString& value);
    void setAiVoiceCustomCouponWakeWords(const QString& value);
    // Also decides speechEnabled(), since both properties rest on the same member. When the mode
    // and the switch are both set, the later call wins: storing a mode other than "off" after
    // setSpeechEnabled(false) turns speech on again.
    void setSpeechMode(const QString& value);
    // There is no bool to store. False has to end as the mode "off", which replaces the earlier
    // mode in the member, and true has to end as some other mode. Because the earlier choice is no
    // longer held there, switching off and on again cannot simply return to it from that member.
    void setSpeechEnabled(bool value);
    void setSpeechKeepAliveEnabled(bool value);
    void setSpeechFloatingWindowEnabled(bool value);
    void setSystemTtsVoiceName(const QString& value);
    void setRealVoiceVolume(int value);
    void setSkyVoiceName(const QString& value);
    void setSapiVoiceName(const QString& value);
    void setSpeechAudioOutputName(const QString& value);
    void setSapiVolume(int value);
    void setSapiSpeed(int value);
    void setSapiPitch(int value);
    void setScheduledTaskEnabled(bool value);
    void setScheduledTaskType(int value);
    void setScheduledTaskTime(const QString& value);
    // Works on the group-buy mode in place of a flag, so the result has to stay inside the
    // narrower set of values described at groupBuySpeechModeValue(). Copying the general speech
    // mode across unfiltered could bring in "real" or "system", which that set excludes.
    void setGroupBuySpeechEnabled(bool value);
    void setGroupBuySpeechMode(const QString& value);
    void setGroupBuySystemTtsVoiceName(const QString& value);
    void setGroupBuySimpleSpeechEnabled(bool value);
    void setGroupBuyMobileRequired(bool value);
    void setVoiceTerminalMode(const QString& value);
    void setVoiceTerminalIds(const QString& value);
    void setSystemPrintEnabled(bool value);
    void setPrinterName(const QString& value);
    void setPrintMerchantName(const QString& value);
    void setPrintHeader(const QString& value);
    void setPrintFooter(const QString& value);
    void setPrintCustomAdvert(const QString& value);
    void setPrintBottomPhotoPath(const QString& value);
    void setPrintAfterPhotoText(const QString& value);
    void setPrintLogoPath(const QString& value);
    void setPrintPaperWidthMm(int value);
    void setPrintMerchantCopy(bool value);
    void setPrintCustomerCopy(bool value);
    void setPrintRefundEnabled(bool value);
    void setPrintNotifyEnabled(bool value);
    void setPrintBarcodeEnabled(bool value);
    void setPrintGroupBuyEnabled(bool value);
    void setPrintGroupBuyBarcodeEnabled(bool value);
    void setPrintSignatureLineEnabled(bool value);
    void setPrintUnattendedGroupBuyEnabled(bool value);
    void setPrintZelRetailMode(int value);
    void setSuppressPaymentReceiptForZelRetail(bool value);
    void setZelRetailSpeechEnabled(bool value);
    void setBusinessDayStartTime(const QString& value);
    void setAverageTicketExcludeAmounts(const QString& value);
    void setStoreOrderKeys(const QString& value);
    void setSmartScanEnabled(bool value);
    void setUnattendedVerifyEnabled(bool value);
    void setUnattendedCouponAutoVerifyEnabled(bool value);
    // Callers must convert to cents before calling, and round while doing so: 19.99 * 100 in
    // double arithmetic comes to slightly less than 1999, and plain truncation to int would pass
    // 1998.
    void setUnattendedDefaultAmountCents(int value);
    void setUnattendedVerifyCountMode(const QString& value);
    void setBackgroundCouponVerifyMode(const QString& value);
    void setOfflineRetailModeEnabled(bool value);
    void setScanShortcut(const QString& value);
    void setDesktopShowWindowShortcut(const QString& value);
    void setDesktopGroupBuyShortcut(const QString& value);
    void setDesktopUnattendedVerifyShortcut(const QString& value);
    void setDesktopBackgroundCouponVerifyShortcut(const QString& value);
    void setDesktopAiVoiceShortcut(const QString& value);
    void setDesktopRetailShortcut(const QString& value);
    // Accepted values belong in the member behind scanShortcut, so setting this also changes what
    // setScanShortcut() stored earlier. Do not offer the two as separate shortcuts; the later
    // write replaces the earlier one.
    void setCrossProgramScanShortcut(const QString& value);
    void setWechatCouponsEnabled(bool value);
    void setWechatCouponsJson(const QString& value);
    void setReminderTasksEnabled(bool value);
    void setReminderSharedTasksEnabled(bool value);

    // Follows the system colour scheme; not writable from QML.
    void setSystemDarkMode(bool value);

    // Where the printer list comes from (the platform's spooler by default).
    void setSystemPrinters(std::unique_ptr<SystemPrinters> printers);
    // Where the coupon matching reads the time (the system clock by default); not owned.
    void setClock(const Clock* clock);

    // Check the result: on false the edits have not become the stored settings, and code that goes
    // on as if they had would work with values that a restart or reload() takes away. The reason
    // for the user belongs in errorMessage.
    Q_INVOKABLE bool save();
    // Back to the stored values; "已取消未保存修改" only when an edit was thrown away.
    Q_INVOKABLE bool discardChanges();
    // Takes the stored settings over the working copy, so edits that were not saved are lost. Ask
    // the user before calling it on a screen with pending changes.
    Q_INVOKABLE bool reload();
    // The last operation's report goes with the next action (a pane entered), edits stay.
    Q_INVOKABLE void clearMessages();
    // QML picks between the two forms by the number of arguments. An empty string still selects
    // this one, so a caller that wants no particular destination must leave the argument out.
    Q_INVOKABLE bool exportBackup(const QString& destinationPath);
    Q_INVOKABLE bool exportBackup();
    // True does not mean that everything in the backup was taken. After a success the caller
    // should also show restoreSkippedMessage() and restoreChangedMessage(), which describe that
    // restore; they are plain calls without change signals, so a QML binding on them would not
    // refresh by itself.
    Q_INVOKABLE bool restoreBackup(const QString& sourcePath);
    Q_INVOKABLE bool restoreBackup();
    // What the last successful restore left out of its backup (settings unknown here, values no
    // save could store, this machine's push settings); empty when it took everything.
    Q_INVOKABLE QString restoreSkippedMessage() const { return m_restoreSkippedMessage; }
    // The settings that make the station act on its own (scheduled task, full screen, printing,
    // volumes) that the last successful restore changed, as restored; empty when it changed none.
    Q_INVOKABLE QString restoreChangedMessage() const { return m_restoreChangedMessage; }
    // Just names the folder and gives no promise that it exists. Before opening a file dialog use
    // preparedBackupDirectoryPath(), which also creates it.
    Q_INVOKABLE QString defaultBackupDirectoryPath() const;
    // The default backup folder, made when missing, for a file dialog to open in; empty when it
    // cannot be made. A dialog opened in a missing folder lists the program's working folder instead.
    Q_INVOKABLE QString preparedBackupDirectoryPath() const;
    // Like the other path queries here this is const, so it cannot set errorMessage or
    // statusMessage. Whatever a caller learns about a problem has to come from the returned text.
    Q_INVOKABLE QString defaultBackupFilePath() const;
    // Returns JSON text, not a list object, so QML has to run it through JSON.parse before using
    // it as a model. No signal announces a change in the folder; call it again after an export.
    Q_INVOKABLE QString defaultBackupFilesJson() const;
    Q_INVOKABLE QString latestDefaultBackupFilePath() const;
    // Start-up found the settings file or the store of unknown payments damaged and kept it at
    // keptPath, or the data-protection key damaged (the saved session and passwords are gone with it);
    // the first page to show takes the notices once, one a line.
    void noteDamagedSettingsFile(const QString& keptPath);
    // Has no path parameter, unlike the notices on either side of it: there is no kept copy to
    // point the user to, just the consequence to report.
    void noteDamagedProtectionKey();
    void noteDamagedUnknownPaymentStore(const QString& keptPath);
    // Not const because taking the notices also uses them up: if two were noted, the first caller
    // gets both as two lines and a second caller gets nothing. Call it once and keep the result; a
    // binding that evaluates it twice would lose the text. No signal exists for it, so a page has
    // to ask.
    Q_INVOKABLE QString takeStartupNotice();
    // Replaces the list behind availablePrinterNames. Call it when a printer choice is about to be
    // shown, since a printer installed after the previous call is missing until then.
    Q_INVOKABLE void refreshAvailablePrinterNames();
    // The amount is in cents, so 12.50 is passed as 1250. The answer also depends on the clock:
    // the same arguments can give another result later, and no signal marks that moment. Ask again
    // for each payment and do not cache the text.
    Q_INVOKABLE QString matchingWechatCouponsJson(int amountCents, bool manual) const;

    // The value space of groupBuySpeechMode: "off" when disabled, never "real" or "system".
    static QString groupBuySpeechModeValue(const QString& text, bool enabled);

signals:
    // The change signals carry no value; receivers read the getter. A member must therefore be
    // assigned before its signal is emitted, otherwise bindings re-read the old value and stay
    // there. They also fire for edits that are not saved yet.
    void apiBaseUrlChanged();
    void serialScannerPortNameChanged();
    void serialScannerBaudRateChanged();
    void smartScannerModeChanged();
    void kioskModeEnabledChanged();
    void androidFullscreenEnabledChanged();
    void touchVibrationFeedbackEnabledChanged();
    void touchSoundFeedbackEnabledChanged();
    void pushEnabledChanged();
    void pushEndpointUrlChanged();
    void pushSecretChanged();
    void webSocketUrlChanged();
    void themeModeChanged();
    // Separate from themeModeChanged(), because the system can switch its scheme while the stored
    // theme choice stays the same. A colour binding needs both signals.
    void systemDarkModeChanged();
    void pageThemeChanged();
    void desktopFloatingWindowEnabledChanged();
    void desktopFloatAnimationModeChanged();
    void desktopAutoStartEnabledChanged();
    void desktopAutoMinimizeEnabledChanged();
    void aiVoicePaymentEnabledChanged();
    void aiVoicePauseDuringSpeechEnabledChanged();
    void aiVoiceAssistantEnabledChanged();
    void aiVoiceRecognitionChannelChanged();
    void aiVoicePaymentWakeWordChanged();
    void aiVoiceCouponWakeWordChanged();
    void aiVoiceWakeupProfileChanged();
    void aiVoiceFarFieldEnabledChanged();
    void aiVoiceSensitivityChanged();
    void aiVoiceMicrophoneNameChanged();
    void aiVoiceCustomWakeWordsEnabledChanged();
    void aiVoiceCustomPaymentWakeWordsChanged();
    void aiVoiceCustomCouponWakeWordsChanged();
    void speechModeChanged();
    // Needed next to speechModeChanged() although one member serves both. When the mode goes from
    // "off" to another value or back, bindings on speechEnabled refresh just through this signal;
    // a step between two modes other than "off" leaves the bool as it was.
    void speechEnabledChanged();
    void speechKeepAliveEnabledChanged();
    void speechFloatingWindowEnabledChanged();
    void systemTtsVoiceNameChanged();
    void realVoiceVolumeChanged();
    void skyVoiceNameChanged();
    void sapiVoiceNameChanged();
    void speechAudioOutputNameChanged();
    void sapiVolumeChanged();
    void sapiSpeedChanged();
    void sapiPitchChanged();
    void scheduledTaskEnabledChanged();
    void scheduledTaskTypeChanged();
    void scheduledTaskTimeChanged();
    // The counterpart of speechEnabledChanged() for group-buy speech: a write to the group-buy
    // mode that crosses "off" has to raise this as well as groupBuySpeechModeChanged().
    void groupBuySpeechEnabledChanged();
    void groupBuySpeechModeChanged();
    void groupBuySystemTtsVoiceNameChanged();
    void groupBuySimpleSpeechEnabledChanged();
    void groupBuyMobileRequiredChanged();
    void voiceTerminalModeChanged();
    void voiceTerminalIdsChanged();
    void systemPrintEnabledChanged();
    void printerNameChanged();
    // Tells that the choices changed, not the chosen printer. A selector has to look up
    // printerName again in the new list, because the old index may now point to another entry.
    void availablePrinterNamesChanged();
    void printMerchantNameChanged();
    void printHeaderChanged();
    void printFooterChanged();
    void printCustomAdvertChanged();
    void printBottomPhotoPathChanged();
    void printAfterPhotoTextChanged();
    void printLogoPathChanged();
    void printPaperWidthMmChanged();
    void printMerchantCopyChanged();
    void printCustomerCopyChanged();
    void printRefundEnabledChanged();
    void printNotifyEnabledChanged();
    void printBarcodeEnabledChanged();
    void printGroupBuyEnabledChanged();
    void printGroupBuyBarcodeEnabledChanged();
    void printSignatureLineEnabledChanged();
    void printUnattendedGroupBuyEnabledChanged();
    void printZelRetailModeChanged();
    void suppressPaymentReceiptForZelRetailChanged();
    void zelRetailSpeechEnabledChanged();
    void businessDayStartTimeChanged();
    void averageTicketExcludeAmountsChanged();
    void storeOrderKeysChanged();
    void smartScanEnabledChanged();
    void unattendedVerifyEnabledChanged();
    void unattendedCouponAutoVerifyEnabledChanged();
    void unattendedDefaultAmountCentsChanged();
    void unattendedVerifyCountModeChanged();
    void backgroundCouponVerifyModeChanged();
    void offlineRetailModeEnabledChanged();
    void scanShortcutChanged();
    void desktopShowWindowShortcutChanged();
    void desktopGroupBuyShortcutChanged();
    void desktopUnattendedVerifyShortcutChanged();
    void desktopBackgroundCouponVerifyShortcutChanged();
    void desktopAiVoiceShortcutChanged();
    void desktopRetailShortcutChanged();
    // Must accompany scanShortcutChanged(), whichever of the two setters was used. QML tracks each
    // property by its own signal, so leaving one out would keep a screen bound to the other name
    // on the old shortcut.
    void crossProgramScanShortcutChanged();
    void wechatCouponsEnabledChanged();
    void wechatCouponsJsonChanged();
    void reminderTasksEnabledChanged();
    void reminderSharedTasksEnabledChanged();
    void lastBackupPathChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    // Gives no hint of which settings changed and is not the NOTIFY signal of a property. A
    // receiver has to read the getters it depends on and compare them with what it is using, for
    // instance to avoid reopening a scanner port whose name and speed are unchanged.
    void settingsSaved();

private:
    // These three setters are private so that the reports stay under the controller's control; QML
    // sees their effect through the matching read-only properties and change signals.
    void setErrorMessage(const QString& text);
    void setStatusMessage(const QString& text);
    void setLastBackupPath(const QString& path);
    // Moves a complete record into the working copy. A new setting must be covered here as well as
    // in its setter, or it would keep its in-class default after a load and a later save could
    // store that in place of the user's value.
    void applySettingsRecord(const SettingsRecord& r);
    // Writes to the speech mode concern two properties at once. Keeping the assignment in one
    // helper lets the mode and the derived switch be announced together; assigning m_speechMode
    // directly would bypass that.
    void assignSpeechMode(const QString& mode);
    // The same arrangement for group-buy speech, with its own mode and its own pair of signals. It
    // expects a value that already lies in the group-buy set of modes.
    void assignGroupBuySpeechMode(const QString& mode);
    // Returns a record and, being const, leaves the working copy alone. The screens change when
    // that record is applied, which allows a caller to compare or inspect it first.
    SettingsRecord loadFromStore() const;
    bool pushSettingsEdited() const;
    // The values of the editable properties, in declaration order.
    QVariantList editableValues() const;
    // Adds to what takeStartupNotice() will hand out. Several problems can be found during one
    // start, so a new text must join the earlier ones on a line of its own and not overwrite them.
    void addStartupNotice(const QString& text);

    // The null default covers the time before the constructor stores its argument. Whoever creates
    // the controller must destroy it before the store.
    SettingsStore* m_store = nullptr; // not owned
    // Owned: giving setSystemPrinters() a new object destroys the previous one, so do not keep a
    // raw pointer to the old source.
    std::unique_ptr<SystemPrinters> m_printers;
    // A pointer to const, so the controller can read the time but not alter the clock. A clock
    // installed for a test must live as long as the controller may still be asked for coupons.
    const Clock* m_clock = nullptr; // not owned

    // The false and zero initialisers from here on merely give the members defined values; they
    // are not the program's default settings, which arrive in the SettingsRecord. A new setting
    // needs a property, getter, setter, signal and member, and also a place in the record, in
    // applySettingsRecord() and in editableValues().
    QString m_apiBaseUrl;
    QString m_serialScannerPortName;
    int m_serialScannerBaudRate = 0;
    QString m_smartScannerMode;
    bool m_kioskModeEnabled = false;
    bool m_androidFullscreenEnabled = false;
    bool m_touchVibrationFeedbackEnabled = false;
    bool m_touchSoundFeedbackEnabled = false;
    bool m_pushEnabled = false;
    QString m_pushEndpointUrl;
    QString m_pushSecret;
    QString m_webSocketUrl;
    QString m_themeMode;
    // Observed state in the middle of stored choices: it describes the system the program runs on,
    // so it is not something the user edits or discards.
    bool m_systemDarkMode = false;
    QString m_pageTheme;
    bool m_desktopFloatingWindowEnabled = false;
    QString m_desktopFloatAnimationMode;
    bool m_desktopAutoStartEnabled = false;
    bool m_desktopAutoMinimizeEnabled = false;
    bool m_aiVoicePaymentEnabled = false;
    bool m_aiVoicePauseDuringSpeechEnabled = false;
    bool m_aiVoiceAssistantEnabled = false;
    QString m_aiVoiceRecognitionChannel;
    QString m_aiVoicePaymentWakeWord;
    QString m_aiVoiceCouponWakeWord;
    QString m_aiVoiceWakeupProfile;
    bool m_aiVoiceFarFieldEnabled = false;
    QString m_aiVoiceSensitivity;
    QString m_aiVoiceMicrophoneName;
    bool m_aiVoiceCustomWakeWordsEnabled = false;
    QString m_aiVoiceCustomPaymentWakeWords;
    QString m_aiVoiceCustomCouponWakeWords;
    // The sole source for both speechMode and speechEnabled. Do not add a bool beside it, since
    // two members could then disagree.
    QString m_speechMode;
    bool m_speechKeepAliveEnabled = false;
    bool m_speechFloatingWindowEnabled = false;
    QString m_systemTtsVoiceName;
    int m_realVoiceVolume = 0;
    QString m_skyVoiceName;
    QString m_sapiVoiceName;
    QString m_speechAudioOutputName;
    int m_sapiVolume = 0;
    int m_sapiSpeed = 0;
    int m_sapiPitch = 0;
    bool m_scheduledTaskEnabled = false;
    int m_scheduledTaskType = 0;
    QString m_scheduledTaskTime;
    // Holds the group-buy mode and, through the comparison with "off", its on/off state. An empty
    // text would read as enabled, so it must not be left empty once settings are loaded.
    QString m_groupBuySpeechMode;
    QString m_groupBuySystemTtsVoiceName;
    bool m_groupBuySimpleSpeechEnabled = false;
    bool m_groupBuyMobileRequired = false;
    QString m_voiceTerminalMode;
    QString m_voiceTerminalIds;
    bool m_systemPrintEnabled = false;
    QString m_printerName;
    // Comes from the printer source and not from the settings, so it differs between machines and
    // has no setter.
    QStringList m_availablePrinterNames;
    QString m_printMerchantName;
    QString m_printHeader;
    QString m_printFooter;
    QString m_printCustomAdvert;
    QString m_printBottomPhotoPath;
    QString m_printAfterPhotoText;
    QString m_printLogoPath;
    int m_printPaperWidthMm = 0;
    bool m_printMerchantCopy = false;
    bool m_printCustomerCopy = false;
    bool m_printRefundEnabled = false;
    bool m_printNotifyEnabled = false;
    bool m_printBarcodeEnabled = false;
    bool m_printGroupBuyEnabled = false;
    bool m_printGroupBuyBarcodeEnabled = false;
    bool m_printSignatureLineEnabled = false;
    bool m_printUnattendedGroupBuyEnabled = false;
    int m_printZelRetailMode = 0;
    bool m_suppressPaymentReceiptForZelRetail = false;
    bool m_zelRetailSpeechEnabled = false;
    QString m_businessDayStartTime;
    QString m_averageTicketExcludeAmounts;
    QString m_storeOrderKeys;
    bool m_smartScanEnabled = false;
    bool m_unattendedVerifyEnabled = false;
    bool m_unattendedCouponAutoVerifyEnabled = false;
    int m_unattendedDefaultAmountCents = 0;
    QString m_unattendedVerifyCountMode;
    QString m_backgroundCouponVerifyMode;
    bool m_offlineRetailModeEnabled = false;
    // Serves both scanShortcut and crossProgramScanShortcut; a change to it concerns both
    // properties.
    QString m_scanShortcut;
    QString m_desktopShowWindowShortcut;
    QString m_desktopGroupBuyShortcut;
    QString m_desktopUnattendedVerifyShortcut;
    QString m_desktopBackgroundCouponVerifyShortcut;
    QString m_desktopAiVoiceShortcut;
    QString m_desktopRetailShortcut;
    bool m_wechatCouponsEnabled = false;
    QString m_wechatCouponsJson;
    bool m_reminderTasksEnabled = false;
    bool m_reminderSharedTasksEnabled = false;
    QString m_lastBackupPath;
    // Describes the last successful restore, not the current settings. It is kept in a member
    // because restoreBackup() can return just a bool, and the screen fetches the text afterwards.
    QString m_restoreSkippedMessage;
    QString m_restoreChangedMessage;
    // Waits here from start-up until a page collects it; it is not a property, so nothing on
    // screen reacts when it is filled.
    QString m_startupNotice;
    // Kept apart from m_errorMessage so that a screen can show success and failure differently. An
    // operation that sets one should make sure that an outdated text in the other does not remain
    // beside it.
    QString m_statusMessage;
    QString m_errorMessage;
};
