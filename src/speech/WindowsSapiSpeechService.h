#pragma once

#include "SpeechService.h"

#include <QString>
#include <memory>

class SapiSpeechWorker;

// Speaks through the system synthesiser (SAPI 5 on Windows, espeak-ng here) by handing
// each text with the current settings to the process's speech worker.
class WindowsSapiSpeechService final : public SpeechService {
public:
    // Uses the process's worker, created on the first speak.
    WindowsSapiSpeechService() = default;
    explicit WindowsSapiSpeechService(SapiSpeechWorker& worker);

    bool speak(const QString& message) override;
    void setPlaybackActiveHandler(PlaybackActiveHandler handler) override;
    // Starts the worker and readies the synthesiser and voice of the current settings on
    // its thread; returns at once.
    void warmUp();

    void setTtsVoiceName(const QString& name);
    void setAudioOutputName(const QString& name);
    void setVolume(int volume);
    void setSpeed(int speed);
    void setPitch(int pitch);

    QString ttsVoiceName() const { return m_voiceName; }
    QString audioOutputName() const { return m_audioOutputName; }
    int volume() const { return m_volume; }
    int speed() const { return m_speed; }
    int pitch() const { return m_pitch; }

private:
    SapiSpeechWorker* m_worker = nullptr;
    QString m_voiceName;
    QString m_audioOutputName;
    int m_volume = 100;
    int m_speed = 10;
    int m_pitch = 10;
    PlaybackActiveHandler m_handler;
};

// The service container's own instance: defaults, settings applied by the caller.
std::unique_ptr<WindowsSapiSpeechService> makeWindowsSapiSpeechService();
