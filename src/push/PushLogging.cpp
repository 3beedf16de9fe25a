/*
 * Defines the push log category, with debug messages off by default.
 */
#include "PushLogging.h"

Q_LOGGING_CATEGORY(lcPush, "cashier.push", QtInfoMsg)
