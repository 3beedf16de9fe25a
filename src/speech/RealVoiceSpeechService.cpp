#include "RealVoiceSpeechService.h"

#include "MediaSpeechAudioPlayer.h"
#include "RealVoiceSnippets.h"
#include "SpeechLogging.h"

#include <QCoreApplication>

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
}

bool RealVoiceSpeechService::speak(const QString& text)
{
    return speakWithFallback(text, {});
}

bool RealVoiceSpeechService::speakWithFallback(const QString& text, std::function<void()> onPlaybackFailed)
{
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
    m_queue.append({ path, text, std::move(onPlaybackFailed) });

    const QCoreApplication* app = QCoreApplication::instance();
    if (app && app->inherits("QGuiApplication")) {
        if (m_handler)
            m_handler(true);
        ensurePlayer();
        if (!m_player->isPlaying())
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
    connect(
        m_player.get(), &SpeechAudioPlayer::failed, this,
        [this](const QString& message) { handlePlayerFailed(message); }, Qt::QueuedConnection);
}

void RealVoiceSpeechService::handlePlayerIdle()
{
    if (!m_player || m_player->isPlaying())
        return;
    finishCurrent();
    playNextQueued();
}

void RealVoiceSpeechService::handlePlayerFailed(const QString& message)
{
    qCWarning(lcSpeech).noquote() << "Real voice playback failed: error=" + message;
    if (!m_playing) {
        handlePlayerIdle();
        return;
    }
    // A text the player could not sound was not announced.
    std::function<void()> fallback = std::move(m_current.onPlaybackFailed);
    qCWarning(lcSpeech).noquote() << "Real voice speech failed: message=" + m_current.text
                                  << "fallback=" + QString::fromLatin1(fallback ? "true" : "false");
    m_current = {};
    finishCurrent();
    if (fallback)
        fallback();
    if (m_player && !m_player->isPlaying())
        playNextQueued();
}

void RealVoiceSpeechService::finishCurrent()
{
    if (!m_playing)
        return;
    m_playing = false;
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
    qCInfo(lcSpeech).noquote() << "Real voice speech play file:" << m_current.path;
    m_player->playFile(m_current.path);
}
