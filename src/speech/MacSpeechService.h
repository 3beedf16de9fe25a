#pragma once

#include "SpeechService.h"

#include <QObject>
#include <QStringList>

class QProcess;

// The macOS system voice ("say"); the desktop program refuses every text and never starts a process.
class MacSpeechService final : public QObject, public SpeechService {
public:
    explicit MacSpeechService(QObject* parent = nullptr);
    ~MacSpeechService() override;

    bool speak(const QString& text) override;
    void setPlaybackActiveHandler(PlaybackActiveHandler handler) override;

private:
    void speakNext();
    void abort();

    QProcess* m_process = nullptr;
    QStringList m_queue;
    PlaybackActiveHandler m_handler;
    bool m_playing = false;
};
