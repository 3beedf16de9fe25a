/*
 * Answers false without looking at the text or keeping it.
 */
#include "NullSpeechService.h"

bool NullSpeechService::speak(const QString& text)
{
    Q_UNUSED(text)
    return false;
}
