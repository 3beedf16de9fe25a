#include "RealVoiceSpeechService.h"

#include "MediaSpeechAudioPlayer.h"
#include "RealVoiceSnippets.h"
#include "SpeechLogging.h"

#include <QCoreApplication>

#include <utility>

RealVoiceSpeechService::RealVoiceSpeechService(QObject* parent)
    : RealVoiceSpeechService(PlayerFactory(), parent)
{
}

RealVoiceSpeechService::RealVoiceSpeechService(PlayerFactory playerFactory, QObject* parent)
    : QObject(parent)
    , m_playerFactory(std::move(playerFactory))
{
    if (!m_playerFactory)
        m_playerFactory = [] { return std::make_unique<MediaSpeechAudioPlayer>(); };
}

RealVoiceSpeechService::~RealVoiceSpeechService()
{
    if (m_player)
        m_player->disconnect(this);
    m_player.reset();
    if (m_playing)
        releaseRealVoiceFile(m_current.path);
    for (const Announcement& announcement : std::as_const(m_queue))
        releaseRealVoiceFile(announcement.path);
}

bool RealVoiceSpeechService::speak(const QString& text)
{
    return speakWithFallback(text, {});
}

bool RealVoiceSpeechService::speakWithFallback(const QString& text, std::function<void()> onPlaybackFailed)
{
    if (m_queue.size() >= MaxQueuedFiles) {
        qCWarning(lcSpeech).noquote() << "Real voice speech queue full: message=" + text
                                      << "queued=" + QString::number(m_queue.size());
        return false;
    }
    const QStringList names = realVoiceSnippetsForMessage(text);
    if (names.isEmpty()) {
        qCWarning(lcSpeech).noquote() << "Real voice speech ignored, no sound mapping for message:" << text;
        return false;
    }
    const QString path = composeRealVoiceAudio(names, {}, RealVoiceDeletion::InBackground);
    if (path.isEmpty()) {
        qCWarning(lcSpeech).noquote() << "Real voice speech failed to compose audio: message=" + text
                                      << "files=" + names.join(QLatin1Char(','));
        return false;
    }
    qCInfo(lcSpeech).noquote() << "Real voice speech queued: message=" + text << "file=" + path
                               << "parts=" + names.join(QLatin1Char(','));
    // Kept in the cache until played: pruning for later texts must not delete it.
    holdRealVoiceFile(path);
    m_queue.append({ path, text, std::move(onPlaybackFailed) });

    const QCoreApplication* app = QCoreApplication::instance();
    if (app && app->inherits("QGuiApplication")) {
        if (m_handler)
            m_handler(true);
        ensurePlayer();
        // The player's own state alone is not enough: after a failure it may still say it
        // is playing while nothing plays.
        if (!m_playing || !m_player->isPlaying())
            playNextQueued();
    }
    return true;
}

void RealVoiceSpeechService::warmUp()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && app->inherits("QGuiApplication"))
        ensurePlayer();
}

QStringList RealVoiceSpeechService::queuedFiles() const
{
    QStringList paths;
    for (const Announcement& announcement : m_queue)
        paths << announcement.path;
    return paths;
}

void RealVoiceSpeechService::setPlaybackActiveHandler(PlaybackActiveHandler handler)
{
    m_handler = std::move(handler);
}

void RealVoiceSpeechService::setVolume(int volume)
{
    volume = qBound(0, volume, 100);
    if (volume == m_volume)
        return;
    m_volume = volume;
    if (m_player)
        m_player->setVolume(float(m_volume) / 100.0f);
}

void RealVoiceSpeechService::setAudioOutputName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed == m_audioOutputName)
        return;
    m_audioOutputName = trimmed;
    if (m_player)
        m_player->setOutputDeviceName(m_audioOutputName);
}

void RealVoiceSpeechService::ensurePlayer()
{
    if (m_player)
        return;
    m_player = m_playerFactory();
    m_player->setVolume(float(m_volume) / 100.0f);
    m_player->setOutputDeviceName(m_audioOutputName);
    // Queued: the player reports end, stop and errors in different orders and sometimes
    // from inside setSource(); acting on them later, against the player's state at that
    // moment, keeps a stale report from cutting off the next file.
    connect(
        m_player.get(), &SpeechAudioPlayer::mediaEnded, this, [this] { handlePlayerIdle(); }, Qt::QueuedConnection);
    connect(
        m_player.get(), &SpeechAudioPlayer::stopped, this, [this] { handlePlayerIdle(); }, Qt::QueuedConnection);
    // The failing file and its fallback are taken as the report is made: by the time the
    // queued handling runs, another file may be playing.
    connect(m_player.get(), &SpeechAudioPlayer::failed, this, [this](const QString& message) {
        std::function<void()> fallback = std::exchange(m_current.onPlaybackFailed, {});
        QMetaObject::invokeMethod(
            this,
            [this, file = m_fileSerial, message, text = m_current.text, fallback = std::move(fallback)] {
                handlePlayerFailed(file, message, text, fallback);
            },
            Qt::QueuedConnection);
    });
}

void RealVoiceSpeechService::handlePlayerIdle()
{
    if (!m_player || m_player->isPlaying())
        return;
    finishCurrent();
    playNextQueued();
}

void RealVoiceSpeechService::handlePlayerFailed(
    quint64 file, const QString& message, const QString& text, std::function<void()> fallback)
{
    qCWarning(lcSpeech).noquote() << "Real voice playback failed: error=" + message;
    const bool current = file == m_fileSerial && m_playing;
    // A text the player could not sound was not announced.
    if (current || fallback)
        qCWarning(lcSpeech).noquote() << "Real voice speech failed: message=" + text
                                      << "fallback=" + QString::fromLatin1(fallback ? "true" : "false");
    if (current)
        finishCurrent();
    if (fallback)
        fallback();
    if (file != m_fileSerial || !m_player)
        return;
    // A player that failed may go on saying it plays, and would then take no further file:
    // stopped, it takes the next one.
    m_player->stop();
    playNextQueued();
}

void RealVoiceSpeechService::finishCurrent()
{
    if (!m_playing)
        return;
    m_playing = false;
    releaseRealVoiceFile(m_current.path);
    m_current = {};
    if (m_handler)
        m_handler(false);
}

void RealVoiceSpeechService::playNextQueued()
{
    if (!m_player || m_queue.isEmpty())
        return;
    // Starting a file ends whatever the player had before, reported or not.
    finishCurrent();
    m_current = m_queue.takeFirst();
    m_playing = true;
    ++m_fileSerial;
    qCInfo(lcSpeech).noquote() << "Real voice speech play file:" << m_current.path;
    m_player->playFile(m_current.path);
}
