/*
 * Appends each trimmed text to the sink; a blank text or null sink gives false.
 */
#include "QueuedSpeechService.h"

QueuedSpeechService::QueuedSpeechService(QStringList* sink)
    : m_sink(sink)
{
}

bool QueuedSpeechService::speak(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_sink)
        return false;
    m_sink->append(trimmed);
    return true;
}
