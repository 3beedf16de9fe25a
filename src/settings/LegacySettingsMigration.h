#pragma once

#include "SettingsRecord.h"

#include <QStringList>

class SettingsStore;

// Reads the settings keys of the old QSettings store over the defaults; changes nothing.
SettingsRecord settingsFromLegacy(const SettingsStore& store, const SettingsRecord& defaults);
// The 95 persisted keys (the 94 members' keys and "feedback/speechEnabled").
const QStringList& knownSettingsKeys();
// Removes "network/apiBaseUrl" and the known keys from the old store, then syncs it.
void removeLegacySettings(const SettingsStore& store);
// True when the old store holds anything worth migrating.
bool hasLegacySettings(const SettingsStore& store);
