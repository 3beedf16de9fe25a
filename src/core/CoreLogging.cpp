/*
 * Defines the core's logging category, with debug messages off by default.
 */
#include "CoreLogging.h"

Q_LOGGING_CATEGORY(lcCore, "cashier.core", QtInfoMsg)
