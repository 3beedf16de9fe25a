/*
 * Answers false to every text. One child process reports back through two signals: a normal finish
 * leads to speakNext(), an error to abort(), and both share the queue and the playing flag.
 */
#include "MacSpeechService.h"

#include <QProcess>

MacSpeechService::MacSpeechService(QObject* parent)
    : QObject(parent)
    , m_process(new QProcess(this))
{
    connect(m_process, &QProcess::finished, this, [this] { speakNext(); });
    connect(m_process, &QProcess::errorOccurred, this, [this] { abort(); });
}

MacSpeechService::~MacSpeechService()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(1000);
    }
    // The process is a child, deleted only by the QObject base destructor, when the queue and
    // handler are already gone.
    m_process->disconnect(this);
}

bool MacSpeechService::speak(const QString& text)
{
    // Only the macOS build speaks through "say".
    Q_UNUSED(text)
    return false;
}

void MacSpeechService::setPlaybackActiveHandler(PlaybackActiveHandler handler)
{
    m_handler = std::move(handler);
}

void MacSpeechService::speakNext()
{
    if (!m_queue.isEmpty()) {
        m_process->start(QStringLiteral("/usr/bin/say"), { m_queue.takeFirst() }, QIODevice::ReadWrite);
        return;
    }
    if (m_playing) {
        // Cleared before the call, so a handler that calls back in finds playback already over.
        m_playing = false;
        if (m_handler)
            m_handler(false);
    }
}

void MacSpeechService::abort()
{
    m_queue.clear();
    if (m_playing) {
        m_playing = false;
        if (m_handler)
            m_handler(false);
    }
}
