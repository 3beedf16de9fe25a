/*
 * Defines the settings log category; debug messages stay off by default.
 */
#include "SettingsLogging.h"

Q_LOGGING_CATEGORY(lcSettings, "cashier.settings", QtInfoMsg)
