/*
 * Trims each text, refuses empty ones, and passes the rest to the given engine or the shared
 * instance once it is ready.
 */
#include "WindowsBaoyiSpeechService.h"

#include "ScreenReaderEngines.h"

WindowsBaoyiSpeechService::WindowsBaoyiSpeechService(BaoyiEngine* engine)
    : m_engine(engine)
{
}

bool WindowsBaoyiSpeechService::speak(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    BaoyiEngine& engine = m_engine ? *m_engine : BaoyiEngine::instance();
    return engine.ensureReady() && engine.speak(trimmed);
}
