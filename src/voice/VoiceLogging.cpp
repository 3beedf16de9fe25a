/*
 * Defines the voice log category, which drops debug messages by default.
 */
#include "VoiceLogging.h"

Q_LOGGING_CATEGORY(lcVoice, "cashier.voice", QtInfoMsg)
