/*
 * Records texts and lets a test drive playback: speak() can report true through the handler, and
 * finishPlayback() later reports false.
 */
#include "RecordingSpeechService.h"

bool RecordingSpeechService::speak(const QString& text)
{
    spokenTexts << text;
    if (!accept || text.trimmed().isEmpty())
        return false;
    if (reportPlayback && m_handler) {
        ++activePlaybacks;
        m_handler(true);
    }
    return true;
}

void RecordingSpeechService::setPlaybackActiveHandler(PlaybackActiveHandler handler)
{
    m_handler = std::move(handler);
}

void RecordingSpeechService::finishPlayback()
{
    // A surplus call does nothing, so this never takes the count below zero.
    if (activePlaybacks <= 0 || !m_handler)
        return;
    --activePlaybacks;
    m_handler(false);
}
