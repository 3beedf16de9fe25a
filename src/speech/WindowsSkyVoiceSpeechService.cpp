/*
 * Stores voice settings and hands them to the engine just before each text is played; blank text
 * or an engine that is not ready gives false.
 */
#include "WindowsSkyVoiceSpeechService.h"

#include "SkyVoiceEngine.h"

WindowsSkyVoiceSpeechService::WindowsSkyVoiceSpeechService(SkyVoiceEngine* engine)
    : m_engine(engine)
{
}

bool WindowsSkyVoiceSpeechService::speak(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    SkyVoiceEngine& engine = m_engine ? *m_engine : SkyVoiceEngine::instance();
    if (!engine.ensureReady())
        return false;
    // The setters never touch the engine, so this must come before play for a changed setting to
    // be heard.
    engine.applySettings(m_voiceName, m_volume, m_speed, m_pitch);
    return engine.play(trimmed);
}

void WindowsSkyVoiceSpeechService::setTtsVoiceName(const QString& name)
{
    m_voiceName = name.trimmed();
}

void WindowsSkyVoiceSpeechService::setVolume(int volume)
{
    m_volume = qBound(0, volume, 100);
}

void WindowsSkyVoiceSpeechService::setSpeed(int speed)
{
    m_speed = qBound(1, speed, 100);
}

void WindowsSkyVoiceSpeechService::setPitch(int pitch)
{
    m_pitch = qBound(1, pitch, 100);
}
