/*
 * Defines the worker's log category; debug messages are off by default.
 */
#include "VoiceWorkerLogging.h"

Q_LOGGING_CATEGORY(lcVoiceWorker, "cashier.voiceworker", QtInfoMsg)
