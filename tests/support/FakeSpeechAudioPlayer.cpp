/*
 * Plays no sound: it records requests and emits the player's signals in the order each test method
 * stands for, with m_playing as the state behind isPlaying().
 */
#include "FakeSpeechAudioPlayer.h"

#include <QFileInfo>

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
    if (!QFileInfo::exists(path)) {
        missingFiles << path;
        emit failed(QStringLiteral("Could not open file"));
    }
}

void FakeSpeechAudioPlayer::stop()
{
    ++stopCount;
    // A stop while idle is counted but emits nothing.
    if (!m_playing)
        return;
    m_playing = false;
    emit stopped();
}

void FakeSpeechAudioPlayer::finishCurrent()
{
    // Cleared before the signals, so a directly connected slot that asks isPlaying() gets false.
    m_playing = false;
    emit stopped();
    emit mediaEnded();
}

void FakeSpeechAudioPlayer::finishCurrentEndFirst()
{
    // Here slots on mediaEnded still see the player as playing.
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

void FakeSpeechAudioPlayer::failCurrentStillPlaying(const QString& message)
{
    emit failed(message);
}
