/*
 * Ties stored setting keys to the members of SettingsValues in one table, so that code which loads
 * or saves settings can loop over it instead of naming the members one by one. The field overloads
 * turn a key and a member pointer into a SettingsField; the pointer's type picks the overload and
 * with it the kind. settingsFields builds the list on first use and hands out the same list from
 * then on. An entry holds no value itself: its user combines it with a SettingsValues object,
 * choosing the pointer that matches the kind.
 */
#include "SettingsFields.h"

namespace {

// Entry for a text member. The key's characters are not copied, so they must outlive the table;
// the string literals used below do. Each overload sets kind and pointer together, because a
// reader that goes by the kind would otherwise follow a null member pointer, which is undefined
// behaviour.
SettingsField field(const char* key, QString SettingsValues::*member)
{
    SettingsField f;
    f.key = key;
    f.kind = SettingsField::Kind::Text;
    f.text = member;
    return f;
}

// Entry for an int member. Pointers to members of different types do not convert into each other,
// so an int member cannot land in the bool overload, although a plain int would convert to bool.
SettingsField field(const char* key, int SettingsValues::*member)
{
    SettingsField f;
    f.key = key;
    f.kind = SettingsField::Kind::Integer;
    f.integer = member;
    return f;
}

// Entry for a bool member. Changing a member from bool to int in SettingsValues moves its entry to
// the Integer overload without any edit here, so the kind of its stored value changes too.
SettingsField field(const char* key, bool SettingsValues::*member)
{
    SettingsField f;
    f.key = key;
    f.kind = SettingsField::Kind::Flag;
    f.flag = member;
    return f;
}

// Entry for a QUrl member. The separate kind keeps addresses apart from plain text, so a reader
// knows to go through the address pointer and to expect a QUrl, not a QString.
SettingsField field(const char* key, QUrl SettingsValues::*member)
{
    SettingsField f;
    f.key = key;
    f.kind = SettingsField::Kind::Address;
    f.address = member;
    return f;
}

// Entry for a SpeechMode member. The enum needs its own overload, as a pointer to such a member
// matches none of the others. A member of yet another type will not compile in the table until
// SettingsField gains a kind and a pointer for it and an overload is added here.
SettingsField field(const char* key, SpeechMode SettingsValues::*member)
{
    SettingsField f;
    f.key = key;
    f.kind = SettingsField::Kind::Speech;
    f.speech = member;
    return f;
}

} // namespace

// Gives the shared, read-only table. To reach a value, apply the entry's pointer to an object: for
// the key "scanner/serialBaud" the kind is Integer, and values.*entry.integer is the
// serialScannerBaudRate of that object. The same entry serves for reading and, on a non-const
// object, for writing.
const QList<SettingsField>& settingsFields()
{
    // Built once, on the first call, even if several threads arrive together. A new persisted
    // member needs a line here, or loops over the table pass it by. Keys are stored data: after a
    // rename, a value saved under the old key is no longer found through this table. Some keys,
    // such as "feedback/speechMode" and "hotkeys/aiVoice", are also spelled out in SettingsKeys,
    // and the two spellings must stay equal. Nothing here rejects a key listed twice.
    static const QList<SettingsField> fields {
        field("scanner/serialPort", &SettingsValues::serialScannerPortName),
        field("scanner/serialBaud", &SettingsValues::serialScannerBaudRate),
        field("scanner/smartScannerMode", &SettingsValues::smartScannerMode),
        field("ui/kioskMode", &SettingsValues::kioskModeEnabled),
        field("ui/androidFullscreenEnabled", &SettingsValues::androidFullscreenEnabled),
        field("ui/touchVibrationFeedbackEnabled", &SettingsValues::touchVibrationFeedbackEnabled),
        field("ui/touchSoundFeedbackEnabled", &SettingsValues::touchSoundFeedbackEnabled),
        field("ui/themeMode", &SettingsValues::themeMode),
        field("ui/pageTheme", &SettingsValues::pageTheme),
        field("push/endpointUrl", &SettingsValues::pushEndpointUrl),
        field("push/secret", &SettingsValues::pushSecret),
        field("push/enabled", &SettingsValues::pushEnabled),
        field("websocket/url", &SettingsValues::webSocketUrl),
        field("feedback/speechMode", &SettingsValues::speechMode),
        field("feedback/speechKeepAliveEnabled", &SettingsValues::speechKeepAliveEnabled),
        field("feedback/systemTtsVoiceName", &SettingsValues::systemTtsVoiceName),
        field("feedback/realVoiceVolume", &SettingsValues::realVoiceVolume),
        field("feedback/skyVoiceName", &SettingsValues::skyVoiceName),
        field("feedback/sapiVoiceName", &SettingsValues::sapiVoiceName),
        field("feedback/speechAudioOutputName", &SettingsValues::speechAudioOutputName),
        field("feedback/sapiVolume", &SettingsValues::sapiVolume),
        field("feedback/sapiSpeed", &SettingsValues::sapiSpeed),
        field("feedback/sapiPitch", &SettingsValues::sapiPitch),
        field("scheduledTask/enabled", &SettingsValues::scheduledTaskEnabled),
        field("scheduledTask/type", &SettingsValues::scheduledTaskType),
        field("scheduledTask/time", &SettingsValues::scheduledTaskTime),
        field("feedback/groupBuySpeechEnabled", &SettingsValues::groupBuySpeechEnabled),
        field("feedback/groupBuySpeechMode", &SettingsValues::groupBuySpeechMode),
        field("feedback/groupBuySystemTtsVoiceName", &SettingsValues::groupBuySystemTtsVoiceName),
        field("feedback/groupBuySimpleSpeechEnabled", &SettingsValues::groupBuySimpleSpeechEnabled),
        field("groupBuy/mobileRequired", &SettingsValues::groupBuyMobileRequired),
        field("zel/offlineRetailModeEnabled", &SettingsValues::offlineRetailModeEnabled),
        field("feedback/speechFloatingWindowEnabled", &SettingsValues::speechFloatingWindowEnabled),
        field("ui/desktopFloatingWindowEnabled", &SettingsValues::desktopFloatingWindowEnabled),
        field("ui/desktopFloatAnimationMode", &SettingsValues::desktopFloatAnimationMode),
        field("ui/desktopAutoStartEnabled", &SettingsValues::desktopAutoStartEnabled),
        field("ui/desktopAutoMinimizeEnabled", &SettingsValues::desktopAutoMinimizeEnabled),
        field("aiVoicePayment/enabled", &SettingsValues::aiVoicePaymentEnabled),
        field("aiVoicePayment/pauseDuringSpeechEnabled", &SettingsValues::aiVoicePauseDuringSpeechEnabled),
        field("aiVoicePayment/assistantEnabled", &SettingsValues::aiVoiceAssistantEnabled),
        field("aiVoicePayment/recognitionChannel", &SettingsValues::aiVoiceRecognitionChannel),
        field("aiVoicePayment/paymentWakeWord", &SettingsValues::aiVoicePaymentWakeWord),
        field("aiVoicePayment/couponWakeWord", &SettingsValues::aiVoiceCouponWakeWord),
        field("aiVoicePayment/wakeupProfile", &SettingsValues::aiVoiceWakeupProfile),
        field("aiVoicePayment/farFieldEnabled", &SettingsValues::aiVoiceFarFieldEnabled),
        field("aiVoicePayment/sensitivity", &SettingsValues::aiVoiceSensitivity),
        field("aiVoicePayment/microphoneName", &SettingsValues::aiVoiceMicrophoneName),
        field("aiVoicePayment/customWakeWordsEnabled", &SettingsValues::aiVoiceCustomWakeWordsEnabled),
        field("aiVoicePayment/customPaymentWakeWords", &SettingsValues::aiVoiceCustomPaymentWakeWords),
        field("aiVoicePayment/customCouponWakeWords", &SettingsValues::aiVoiceCustomCouponWakeWords),
        field("feedback/voiceTerminalMode", &SettingsValues::voiceTerminalMode),
        field("feedback/voiceTerminalIds", &SettingsValues::voiceTerminalIds),
        field("printing/systemPrintEnabled", &SettingsValues::systemPrintEnabled),
        field("printing/printerName", &SettingsValues::printerName),
        field("printing/merchantName", &SettingsValues::printMerchantName),
        field("printing/header", &SettingsValues::printHeader),
        field("printing/footer", &SettingsValues::printFooter),
        field("printing/customAdvert", &SettingsValues::printCustomAdvert),
        field("printing/bottomPhotoPath", &SettingsValues::printBottomPhotoPath),
        field("printing/afterPhotoText", &SettingsValues::printAfterPhotoText),
        field("printing/logoPath", &SettingsValues::printLogoPath),
        field("printing/paperWidthMm", &SettingsValues::printPaperWidthMm),
        field("printing/merchantCopy", &SettingsValues::printMerchantCopy),
        field("printing/customerCopy", &SettingsValues::printCustomerCopy),
        field("printing/refundEnabled", &SettingsValues::printRefundEnabled),
        field("printing/notifyEnabled", &SettingsValues::printNotifyEnabled),
        field("printing/barcodeEnabled", &SettingsValues::printBarcodeEnabled),
        field("printing/groupBuyEnabled", &SettingsValues::printGroupBuyEnabled),
        field("printing/groupBuyBarcodeEnabled", &SettingsValues::printGroupBuyBarcodeEnabled),
        field("printing/signatureLineEnabled", &SettingsValues::printSignatureLineEnabled),
        field("printing/unattendedGroupBuyEnabled", &SettingsValues::printUnattendedGroupBuyEnabled),
        field("printing/zelRetailMode", &SettingsValues::printZelRetailMode),
        field("printing/suppressPaymentReceiptForZelRetail", &SettingsValues::suppressPaymentReceiptForZelRetail),
        field("feedback/zelRetailSpeechEnabled", &SettingsValues::zelRetailSpeechEnabled),
        field("orders/businessDayStartTime", &SettingsValues::businessDayStartTime),
        field("orders/averageTicketExcludeAmounts", &SettingsValues::averageTicketExcludeAmounts),
        field("orders/storeOrderKeys", &SettingsValues::storeOrderKeys),
        field("scanner/smartScanEnabled", &SettingsValues::smartScanEnabled),
        field("unattendedVerify/enabled", &SettingsValues::unattendedVerifyEnabled),
        field("unattendedVerify/couponAutoVerifyEnabled", &SettingsValues::unattendedCouponAutoVerifyEnabled),
        field("unattendedVerify/defaultAmountCents", &SettingsValues::unattendedDefaultAmountCents),
        field("unattendedVerify/countMode", &SettingsValues::unattendedVerifyCountMode),
        field("backgroundCouponVerify/mode", &SettingsValues::backgroundCouponVerifyMode),
        field("scanner/scanShortcut", &SettingsValues::scanShortcut),
        field("hotkeys/showWindow", &SettingsValues::desktopShowWindowShortcut),
        field("hotkeys/groupBuyVerify", &SettingsValues::desktopGroupBuyShortcut),
        field("hotkeys/unattendedVerify", &SettingsValues::desktopUnattendedVerifyShortcut),
        field("hotkeys/backgroundCouponVerify", &SettingsValues::desktopBackgroundCouponVerifyShortcut),
        field("hotkeys/aiVoice", &SettingsValues::desktopAiVoiceShortcut),
        field("hotkeys/retailCheckout", &SettingsValues::desktopRetailShortcut),
        field("wechatCoupons/enabled", &SettingsValues::wechatCouponsEnabled),
        field("wechatCoupons/items", &SettingsValues::wechatCouponsJson),
        field("customerReminders/enabled", &SettingsValues::reminderTasksEnabled),
        field("customerReminders/includeShared", &SettingsValues::reminderSharedTasksEnabled),
    };
    return fields;
}
