/*
 * Refuses every text, so speak reports false and makes no sound.
 */
#include "AndroidTtsSpeechService.h"

bool AndroidTtsSpeechService::speak(const QString& text)
{
    Q_UNUSED(text)
    return false;
}
