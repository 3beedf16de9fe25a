#pragma once

#include "SpeechService.h"

#include <QString>

class SkyVoiceEngine;

// Speaks through the SkyVoice engine with the chosen voice, volume, speed and pitch.
class WindowsSkyVoiceSpeechService final : public SpeechService {
public:
    // The engine is the process's own unless a test hands one in.
    explicit WindowsSkyVoiceSpeechService(SkyVoiceEngine* engine = nullptr);

    bool speak(const QString& text) override;

    void setTtsVoiceName(const QString& name);
    void setVolume(int volume);
    void setSpeed(int speed);
    void setPitch(int pitch);

    QString ttsVoiceName() const { return m_voiceName; }
    int volume() const { return m_volume; }
    int speed() const { return m_speed; }
    int pitch() const { return m_pitch; }

private:
    SkyVoiceEngine* m_engine = nullptr;
    QString m_voiceName;
    int m_volume = 100;
    int m_speed = 10;
    int m_pitch = 10;
};
