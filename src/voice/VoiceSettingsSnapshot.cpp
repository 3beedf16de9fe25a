/*
 * Turns raw setting values into a cleaned snapshot that can be compared as a whole: names are
 * trimmed, wake words are normalised and expanded into lists, and the gateway address and token
 * are resolved. The environment is read on every call, so equal values can still give different
 * snapshots.
 */
#include "VoiceSettingsSnapshot.h"

#include "TranscriptText.h"

#include <BuildConfig.h>

using namespace TranscriptText;

namespace {

// The first non-blank of the two variables, else the build's own value.
QString environmentOr(const char* first, const char* second, const char* builtIn)
{
    // A variable holding only blanks counts as unset, so it cannot switch the built-in value off.
    for (const char* name : { first, second }) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QString::fromUtf8(builtIn).trimmed();
}

} // namespace

VoiceSettingsSnapshot makeVoiceSettingsSnapshot(const VoiceSettingValues& values)
{
    VoiceSettingsSnapshot s;
    s.enabled = values.paymentEnabled;
    s.recognitionChannel = values.recognitionChannel.trimmed().toLower();
    s.paymentWakeWord = normalizeOrDefault(values.paymentWakeWord, defaultPaymentWakeWord());
    s.paymentWakeWords = buildPaymentWakeWords(s.paymentWakeWord);
    s.couponWakeWord = normalizeOrDefault(values.couponWakeWord, defaultCouponWakeWord());
    s.customWakeWordsEnabled = values.customWakeWordsEnabled;
    s.customPaymentWakeWords = values.customPaymentWakeWords;
    s.customCouponWakeWords = values.customCouponWakeWords;
    QStringList customCouponWords;
    // The custom texts are kept in the snapshot even when switched off; only the lists built from
    // them depend on the switch.
    if (s.customWakeWordsEnabled) {
        for (const QString& word : splitWakeWordList(s.customPaymentWakeWords))
            appendWakeWord(s.paymentWakeWords, word);
        customCouponWords = splitWakeWordList(s.customCouponWakeWords);
    }
    s.couponWakeWords = buildCouponWakeWords(s.couponWakeWord, customCouponWords);
    s.wakeupProfile = values.wakeupProfile.trimmed().toLower();
    // Any other value, including an empty one, falls back to "profile1"; " Profile2 " passes
    // because it was trimmed and lowered first.
    if (s.wakeupProfile != QLatin1String("profile2"))
        s.wakeupProfile = QStringLiteral("profile1");
    s.farFieldEnabled = values.farFieldEnabled;
    s.sensitivity = values.sensitivity;
    s.microphoneName = values.microphoneName.trimmed();

    s.asrGatewayUrl = environmentOr("NORVALY_ASR_GATEWAY_URL", "ZRVT_ASR_GATEWAY_URL", BuildConfig::asrGatewayUrl);
    // Removes repeated slashes too: "host/api//" becomes "host/api".
    while (s.asrGatewayUrl.endsWith(QLatin1Char('/')))
        s.asrGatewayUrl.chop(1);
    // The built-in token is a build setting (CASHIER_ASR_GATEWAY_TOKEN), never written in the source.
    s.asrGatewayToken
        = environmentOr("NORVALY_ASR_GATEWAY_TOKEN", "ZRVT_ASR_GATEWAY_TOKEN", BuildConfig::asrGatewayToken);
    return s;
}
