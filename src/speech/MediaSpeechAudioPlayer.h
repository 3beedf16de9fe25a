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

    bool isPlaying() const override;
    void playFile(const QString& path) override;
    void stop() override;
    void setVolume(float volume) override;
    void setOutputDeviceName(const QString& name) override;

private:
    QAudioOutput* m_output = nullptr;
    QMediaPlayer* m_player = nullptr;
};
