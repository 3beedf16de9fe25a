/*
 * Defines the backend's logging category, which shows messages from info level up by default.
 */
#include "BackendLogging.h"

Q_LOGGING_CATEGORY(lcBackend, "cashier.backend", QtInfoMsg)
