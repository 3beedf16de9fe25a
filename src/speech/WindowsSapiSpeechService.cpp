/*
 * Turns each text into a request that carries a copy of the current voice, output, volume, speed
 * and pitch, and queues it on the worker. The setters only store values, so a change reaches the
 * next request and leaves queued ones as they are. A true result from speak means the request was
 * queued, not that it has been heard.
 */
#include "WindowsSapiSpeechService.h"

#include "SapiSpeechWorker.h"
#include "SpeechLogging.h"

WindowsSapiSpeechService::WindowsSapiSpeechService(SapiSpeechWorker& worker)
    : m_worker(&worker)
{
}

bool WindowsSapiSpeechService::speak(const QString& message)
{
    const QString text = message.trimmed();
    if (text.isEmpty())
        return false;
    SapiSpeechRequest request { text, m_voiceName, m_audioOutputName, m_volume, m_speed, m_pitch, m_handler };
    SapiSpeechWorker& worker = m_worker ? *m_worker : SapiSpeechWorker::instance();
    if (!worker.enqueue(std::move(request))) {
        qCWarning(lcSpeech) << "SAPI5 speech worker enqueue failed";
        return false;
    }
    qCInfo(lcSpeech).noquote() << "SAPI5 speech requested: accepted=true voice=" + m_voiceName
                               << "audioOutput="
            + (m_audioOutputName.isEmpty() ? QStringLiteral("default") : m_audioOutputName)
                               << "volume=" + QString::number(m_volume) << "speed=" + QString::number(m_speed)
                               << "pitch=" + QString::number(m_pitch) << "message=" + text;
    return true;
}

void WindowsSapiSpeechService::warmUp()
{
    // Carries no text and no playback handler: prepareOnly marks it as preparation, so nobody is
    // told that playback began.
    SapiSpeechRequest request { {}, m_voiceName, m_audioOutputName, m_volume, m_speed, m_pitch, {} };
    request.prepareOnly = true;
    SapiSpeechWorker& worker = m_worker ? *m_worker : SapiSpeechWorker::instance();
    if (!worker.enqueue(std::move(request)))
        qCWarning(lcSpeech) << "SAPI5 speech worker warm-up enqueue failed";
}

void WindowsSapiSpeechService::setPlaybackActiveHandler(PlaybackActiveHandler handler)
{
    m_handler = std::move(handler);
}

void WindowsSapiSpeechService::setTtsVoiceName(const QString& name)
{
    m_voiceName = name.trimmed();
}

void WindowsSapiSpeechService::setAudioOutputName(const QString& name)
{
    m_audioOutputName = name.trimmed();
}

void WindowsSapiSpeechService::setVolume(int volume)
{
    // Out-of-range values are clamped, not rejected: 130 becomes 100 and -5 becomes 0. Speed and
    // pitch start at 1 instead.
    m_volume = qBound(0, volume, 100);
}

void WindowsSapiSpeechService::setSpeed(int speed)
{
    m_speed = qBound(1, speed, 100);
}

void WindowsSapiSpeechService::setPitch(int pitch)
{
    m_pitch = qBound(1, pitch, 100);
}

std::unique_ptr<WindowsSapiSpeechService> makeWindowsSapiSpeechService()
{
    return std::make_unique<WindowsSapiSpeechService>();
}
