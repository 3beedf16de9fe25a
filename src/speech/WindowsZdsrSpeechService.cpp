/*
 * Trims the text, refuses blank input, and asks the engine to speak only after ensureReady
 * succeeds; any failing step gives false.
 */
#include "WindowsZdsrSpeechService.h"

#include "ScreenReaderEngines.h"

WindowsZdsrSpeechService::WindowsZdsrSpeechService(ZdsrEngine* engine)
    : m_engine(engine)
{
}

bool WindowsZdsrSpeechService::speak(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    ZdsrEngine& engine = m_engine ? *m_engine : ZdsrEngine::instance();
    return engine.ensureReady() && engine.speak(trimmed);
}
