#pragma once

#include "SettingsRecord.h"

class HardwareInfo;

// The built-in API base address of this build.
QUrl builtInApiBaseUrl();

// Built-in defaults with the "NORVALY_" environment overrides, read afresh on
// every call; the machine figures are read once per process. The overload
// takes the machine figures for tests.
SettingsRecord defaultSettings();
SettingsRecord defaultSettings(const HardwareInfo& hardware);

// "subtle" on small machines (1-2 cores, at most 4 GiB), else "standard".
QString defaultFloatAnimationMode();
QString defaultFloatAnimationMode(const HardwareInfo& hardware);
