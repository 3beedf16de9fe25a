#pragma once

#include "SettingsRecord.h"

#include <QList>

// One persisted member of the settings record and its key in "config.json"
// (and in the old QSettings store). Exactly one member pointer is set.
struct SettingsField {
    enum class Kind { Text, Integer, Flag, Address, Speech };

    const char* key = nullptr;
    Kind kind = Kind::Text;
    QString SettingsValues::*text = nullptr;
    int SettingsValues::*integer = nullptr;
    bool SettingsValues::*flag = nullptr;
    QUrl SettingsValues::*address = nullptr;
    SpeechMode SettingsValues::*speech = nullptr;
};

// The 94 persisted members (every member but the API base address), in the
// order the settings writer builds its object.
const QList<SettingsField>& settingsFields();

namespace SettingsKeys {
inline constexpr char apiBaseUrl[] = "network/apiBaseUrl";
inline constexpr char speechMode[] = "feedback/speechMode";
// Derived from the speech mode; has no member of its own.
inline constexpr char speechEnabled[] = "feedback/speechEnabled";
inline constexpr char groupBuySpeechEnabled[] = "feedback/groupBuySpeechEnabled";
inline constexpr char groupBuySpeechMode[] = "feedback/groupBuySpeechMode";
inline constexpr char aiVoiceShortcut[] = "hotkeys/aiVoice";
inline constexpr char unattendedVerifyShortcut[] = "hotkeys/unattendedVerify";
} // namespace SettingsKeys
