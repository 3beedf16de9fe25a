/*
 * Trims the text, refuses blank input, and speaks only when the engine reports ready, so false
 * covers blank, not ready and refused.
 */
#include "WindowsNvdaSpeechService.h"

#include "ScreenReaderEngines.h"

WindowsNvdaSpeechService::WindowsNvdaSpeechService(NvdaEngine* engine)
    : m_engine(engine)
{
}

bool WindowsNvdaSpeechService::speak(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    NvdaEngine& engine = m_engine ? *m_engine : NvdaEngine::instance();
    return engine.ensureReady() && engine.speak(trimmed);
}
