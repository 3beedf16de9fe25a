/*
 * Defines the speech log category, with info messages enabled by default.
 */
#include "SpeechLogging.h"

Q_LOGGING_CATEGORY(lcSpeech, "cashier.speech", QtInfoMsg)
