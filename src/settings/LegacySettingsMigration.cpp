/*
 * Carries the settings of an old QSettings store into a SettingsRecord. settingsFromLegacy() walks
 * the field table and lays each stored value over its default, then settles the speech modes and
 * shortcuts, which depend on more than one key, and normalizes the result. hasLegacySettings() and
 * removeLegacySettings() go by the same key list, so what counts as present is also what gets
 * removed.
 */
#include "LegacySettingsMigration.h"

#include "SettingsFields.h"
#include "SettingsNormalizers.h"
#include "SettingsStore.h"

#include <QSettings>

namespace {

QString key(const char* k)
{
    return QString::fromLatin1(k);
}

// An old value that is not a number keeps the default: 0 would silence a
// volume or zero a baud rate.
int legacyInt(const QSettings& legacy, const QString& k, int fallback)
{
    bool ok = false;
    // A missing key yields the fallback through value() itself; a stored "abc" fails to convert
    // and yields it through ok.
    const int value = legacy.value(k, fallback).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

const QStringList& knownSettingsKeys()
{
    static const QStringList keys = [] {
        QStringList list;
        for (const SettingsField& f : settingsFields())
            list.append(key(f.key));
        // Not in the field table, yet read below when there is no speech mode key. Listed here, it
        // is also found and removed with the others.
        list.append(key(SettingsKeys::speechEnabled));
        return list;
    }();
    return keys;
}

SettingsRecord settingsFromLegacy(const SettingsStore& store, const SettingsRecord& defaults)
{
    const QSettings* legacy = store.legacySettings();
    if (!legacy)
        return defaults;
    const SettingsValues d = defaults.values();
    SettingsValues v = d;

    // Each entry points to its member in SettingsValues, and its kind says which of the member
    // pointers to use.
    for (const SettingsField& f : settingsFields()) {
        const QString k = key(f.key);
        switch (f.kind) {
        case SettingsField::Kind::Text:
            v.*f.text = legacy->value(k, d.*f.text).toString();
            break;
        case SettingsField::Kind::Integer:
            v.*f.integer = legacyInt(*legacy, k, d.*f.integer);
            break;
        case SettingsField::Kind::Flag:
            v.*f.flag = legacy->value(k, d.*f.flag).toBool();
            break;
        case SettingsField::Kind::Address:
            v.*f.address = QUrl::fromUserInput(
                legacy->value(k, (d.*f.address).toString()).toString(), QString(), QUrl::DefaultResolution);
            break;
        case SettingsField::Kind::Speech:
            break; // below
        }
    }

    const QString speechModeKey = key(SettingsKeys::speechMode);
    const QString speechEnabledKey = key(SettingsKeys::speechEnabled);
    // The mode key wins over the older on/off flag. With only the flag, true becomes Real and
    // false Off.
    if (legacy->contains(speechModeKey))
        v.speechMode = normalizeSpeechMode(legacy->value(speechModeKey).toString(), d.speechMode);
    else if (legacy->contains(speechEnabledKey))
        v.speechMode = legacy->value(speechEnabledKey).toBool() ? SpeechMode::Real : SpeechMode::Off;
    else
        v.speechMode = d.speechMode;

    v.groupBuySpeechEnabled = legacy
                                  ->value(key(SettingsKeys::groupBuySpeechEnabled),
                                      d.groupBuySpeechEnabled && d.groupBuySpeechMode != SpeechMode::Off)
                                  .toBool();
    // Needs the flag read just above: without a mode key, a flag that is on takes the default
    // mode, and one that is off gives Off.
    const QString groupBuyModeKey = key(SettingsKeys::groupBuySpeechMode);
    if (legacy->contains(groupBuyModeKey))
        v.groupBuySpeechMode = normalizeSpeechMode(legacy->value(groupBuyModeKey).toString(), d.groupBuySpeechMode);
    else
        v.groupBuySpeechMode = v.groupBuySpeechEnabled ? d.groupBuySpeechMode : SpeechMode::Off;

    // Starts from the shortcuts the loop has already filled in, so it must come after it.
    v.desktopUnattendedVerifyShortcut = migrateUnattendedVerifyShortcut(
        v.desktopUnattendedVerifyShortcut, legacy->contains(key(SettingsKeys::aiVoiceShortcut)));
    v.desktopAiVoiceShortcut = migrateAiVoiceShortcut(v.desktopAiVoiceShortcut);

    // A base address of the old store is never carried over.
    v.apiBaseUrl = d.apiBaseUrl;
    return normalizeSettings(v);
}

bool hasLegacySettings(const SettingsStore& store)
{
    const QSettings* legacy = store.legacySettings();
    if (!legacy)
        return false;
    // Enough by itself, though settingsFromLegacy() takes no value from it.
    if (legacy->contains(key(SettingsKeys::apiBaseUrl)))
        return true;
    for (const QString& k : knownSettingsKeys()) {
        if (legacy->contains(k))
            return true;
    }
    return false;
}

// To be called only once the migrated record has been saved, as the values can't be read back from
// the old store afterwards.
void removeLegacySettings(const SettingsStore& store)
{
    QSettings* legacy = store.legacySettings();
    if (!legacy)
        return;
    legacy->remove(key(SettingsKeys::apiBaseUrl));
    for (const QString& k : knownSettingsKeys())
        legacy->remove(k);
    // Writes the removals out now instead of leaving them to a later automatic sync.
    legacy->sync();
}
