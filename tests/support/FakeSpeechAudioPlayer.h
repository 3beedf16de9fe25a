#pragma once

#include "speech/SpeechAudioPlayer.h"

#include <QStringList>

// Records what the recorded voice would play; tests end, stop or fail the current file.
// A file that is gone when it is to play fails as Qt Multimedia fails it here: an error,
// and the player goes on saying it plays.
class FakeSpeechAudioPlayer final : public SpeechAudioPlayer {
public:
    explicit FakeSpeechAudioPlayer(QObject* parent = nullptr);
    ~FakeSpeechAudioPlayer() override;

    bool isPlaying() const override { return m_playing; }
    void playFile(const QString& path) override;
    void stop() override;
    void setVolume(float volume) override { volumes << volume; }
    void setOutputDeviceName(const QString& name) override { outputDeviceNames << name; }

    // The current file reaches its end the way Qt Multimedia reports it here: stopped, then end of media.
    void finishCurrent();
    // The same with the two reports the other way round.
    void finishCurrentEndFirst();
    // The file cannot be played: an error, invalid media, stopped.
    void failCurrent(const QString& message = QStringLiteral("no audio device"));
    // An error and nothing else: the player still says it plays.
    void failCurrentStillPlaying(const QString& message = QStringLiteral("decoder error"));

    QStringList playedFiles;
    // Files that were no longer there when they were to play.
    QStringList missingFiles;
    int stopCount = 0;
    QList<float> volumes;
    QStringList outputDeviceNames;
    // Incremented on destruction so tests can see the player go away.
    static int destroyedCount;

private:
    bool m_playing = false;
};
