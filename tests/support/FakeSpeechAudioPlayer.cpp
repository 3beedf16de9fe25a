#include "FakeSpeechAudioPlayer.h"

int FakeSpeechAudioPlayer::destroyedCount = 0;

FakeSpeechAudioPlayer::FakeSpeechAudioPlayer(QObject* parent)
    : SpeechAudioPlayer(parent)
{
}

FakeSpeechAudioPlayer::~FakeSpeechAudioPlayer()
{
    ++destroyedCount;
}

void FakeSpeechAudioPlayer::playFile(const QString& path)
{
    playedFiles << path;
    m_playing = true;
}

void FakeSpeechAudioPlayer::finishCurrent()
{
    m_playing = false;
    emit stopped();
    emit mediaEnded();
}

void FakeSpeechAudioPlayer::finishCurrentEndFirst()
{
    emit mediaEnded();
    m_playing = false;
    emit stopped();
}

void FakeSpeechAudioPlayer::failCurrent(const QString& message)
{
    m_playing = false;
    emit failed(message);
    emit mediaEnded();
    emit stopped();
}
