/*
 * Defines the platform layers' shared log category; debug messages are off by default.
 */
#include "PlatformLogging.h"

Q_LOGGING_CATEGORY(lcPlatform, "cashier.platform", QtInfoMsg)
