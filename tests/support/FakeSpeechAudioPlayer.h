#pragma once

#include "speech/SpeechAudioPlayer.h"

#include <QStringList>

// Records what the recorded voice would play; tests end, stop or fail the current file.
class FakeSpeechAudioPlayer final : public SpeechAudioPlayer {
public:
    explicit FakeSpeechAudioPlayer(QObject* parent = nullptr);
    ~FakeSpeechAudioPlayer() override;

    bool isPlaying() const override { return m_playing; }
    void playFile(const QString& path) override;
    void setVolume(float volume) override { volumes << volume; }
    void setOutputDeviceName(const QString& name) override { outputDeviceNames << name; }

    // The current file reaches its end the way Qt Multimedia reports it here: stopped, then end of media.
    void finishCurrent();
    // The same with the two reports the other way round.
    void finishCurrentEndFirst();
    // The file cannot be played: an error, invalid media, stopped.
    void failCurrent(const QString& message = QStringLiteral("no audio device"));

    QStringList playedFiles;
    QList<float> volumes;
    QStringList outputDeviceNames;
    // Incremented on destruction so tests can see the player go away.
    static int destroyedCount;

private:
    bool m_playing = false;
};
