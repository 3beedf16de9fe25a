#pragma once

#include <QString>
#include <QStringList>

// The voice settings as the settings controller holds them.
struct VoiceSettingValues {
    bool paymentEnabled = false;
    QString recognitionChannel;
    QString paymentWakeWord;
    QString couponWakeWord;
    bool customWakeWordsEnabled = false;
    QString customPaymentWakeWords;
    QString customCouponWakeWords;
    QString wakeupProfile;
    bool farFieldEnabled = false;
    QString sensitivity;
    QString microphoneName;
};

// The voice settings as the voice command controller works with them: wake-word lists
// built, names cleaned, and the speech gateway's address and token resolved.
struct VoiceSettingsSnapshot {
    bool enabled = false;
    QString recognitionChannel; // trimmed, lower case
    QString paymentWakeWord;
    QStringList paymentWakeWords;
    QString couponWakeWord;
    QStringList couponWakeWords;
    bool customWakeWordsEnabled = false;
    QString customPaymentWakeWords;
    QString customCouponWakeWords;
    QString wakeupProfile; // "profile1" or "profile2"
    bool farFieldEnabled = false;
    QString sensitivity;
    QString microphoneName;
    QString asrGatewayUrl; // no trailing "/"; empty: no cloud recognition
    QString asrGatewayToken; // empty: requests carry no Authorization header

    bool operator==(const VoiceSettingsSnapshot&) const = default;
};

// Reads the gateway variables of the environment now; everything else comes from values.
VoiceSettingsSnapshot makeVoiceSettingsSnapshot(const VoiceSettingValues& values);
