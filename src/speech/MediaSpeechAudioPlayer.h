#pragma once

#include "SpeechAudioPlayer.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class QAudioOutput;
class QMediaPlayer;

// Index of the first output whose trimmed description, or trimmed id read as UTF-8,
// equals the name ignoring case; -1 when none does.
int findAudioOutputIndex(const QStringList& descriptions, const QList<QByteArray>& ids, const QString& name);

// The recorded voice's player on Qt Multimedia.
class MediaSpeechAudioPlayer final : public SpeechAudioPlayer {
public:
    explicit MediaSpeechAudioPlayer(QObject* parent = nullptr);
    ~MediaSpeechAudioPlayer() override;

    // Loads Qt Multimedia's back end and the device list on the calling thread, by making
    // a player and its output and throwing them away: the back end is process-wide, and a
    // player made afterwards on the GUI thread costs milliseconds instead of up to seconds.
    static void prepareBackend();

    bool isPlaying() const override;
    void playFile(const QString& path) override;
    void stop() override;
    void setVolume(float volume) override;
    void setOutputDeviceName(const QString& name) override;

private:
    QAudioOutput* m_output = nullptr;
    QMediaPlayer* m_player = nullptr;
};
