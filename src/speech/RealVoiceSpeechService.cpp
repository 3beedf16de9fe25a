#include "RealVoiceSpeechService.h"

#include "MediaSpeechAudioPlayer.h"
#include "RealVoiceSnippets.h"
#include "SpeechLogging.h"
#include "core/LogLine.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

struct RealVoiceSpeechService::JoinedFiles {
    struct Job {
        quint64 serial = 0;
        QString text;
        QStringList names;
        QList<QByteArray> parts;
    };
    std::mutex lock;
    // Texts to join, oldest first; the joining thread sleeps on wake while there are none. A
    // thread of its own rather than a pool: handing a text to a pool cost more than the rest
    // of speak() together.
    std::condition_variable wake;
    QList<Job> jobs;
    bool closed = false; // the service is going: files joined from now on are let go of at once
    QList<Joined> done;
    // The GUI thread is told of joined files only while nothing plays, or of one that failed; while
    // a file plays, it takes them as that file ends. A wake-up of that thread per file cost as much
    // as the rest of a text's handling there.
    // Also written without the lock, to false: a call made on a stale true finds the files taken.
    std::atomic_bool guiWaits { true };
    bool told = false; // a call to take the files is on its way
    // Files the player is done with: the joining thread lets go of them before its next file,
    // so the GUI thread never waits for the cache's lock.
    QStringList played;
};

RealVoiceSpeechService::RealVoiceSpeechService(QObject* parent)
    : RealVoiceSpeechService(PlayerFactory(), parent)
{
}

RealVoiceSpeechService::RealVoiceSpeechService(PlayerFactory playerFactory, QObject* parent)
    : RealVoiceSpeechService(std::move(playerFactory), PlayerPreparation(), parent)
{
}

RealVoiceSpeechService::RealVoiceSpeechService(
    PlayerFactory playerFactory, PlayerPreparation preparation, QObject* parent)
    : QObject(parent)
    , m_playerFactory(std::move(playerFactory))
    , m_preparation(std::move(preparation))
    , m_joined(std::make_shared<JoinedFiles>())
{
    if (!m_playerFactory) {
        m_playerFactory = [] { return std::make_unique<MediaSpeechAudioPlayer>(); };
        if (!m_preparation)
            m_preparation = &MediaSpeechAudioPlayer::prepareBackend;
    }
}

RealVoiceSpeechService::~RealVoiceSpeechService()
{
    {
        std::lock_guard lock(m_joined->lock);
        m_joined->closed = true;
    }
    m_joined->wake.notify_one();
    if (m_joiner.joinable())
        m_joiner.join();
    // Its report to this object is dropped with the object's posted events.
    if (m_preparing)
        m_preparing->wait();
    for (const Joined& joined : std::as_const(m_joined->done)) {
        if (!joined.path.isEmpty())
            releaseRealVoiceFile(joined.path);
    }
    for (const QString& path : std::as_const(m_joined->played))
        releaseRealVoiceFile(path);
    if (m_player)
        m_player->disconnect(this);
    m_player.reset();
    if (m_playing)
        releaseRealVoiceFile(m_current.path);
    for (const Announcement& announcement : std::as_const(m_queue)) {
        if (!announcement.path.isEmpty())
            releaseRealVoiceFile(announcement.path);
    }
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
    // A sentence nobody recorded (a payment method without a prefix, a refund) is an everyday
    // refusal that the system voice takes over, not a broken snippet set.
    if (lacksSentenceRecording(text, names)) {
        qCInfo(lcSpeech).noquote() << "Real voice has no recording for message:" << text;
        return false;
    }
    // A text without recordings is refused here; the disk's answer comes with the joined file.
    const QList<QByteArray> parts = realVoiceSnippetFrames(names);
    if (parts.isEmpty()) {
        qCWarning(lcSpeech).noquote() << "Real voice speech failed to compose audio: message=" + text
                                      << "files=" + names.join(QLatin1Char(','));
        return false;
    }
    const quint64 serial = m_nextSerial++;
    const QCoreApplication* app = QCoreApplication::instance();
    const bool gui = app && app->inherits("QGuiApplication");
    // The text keeps its parts until its file is joined, so their memory is freed on this
    // thread and the two threads' allocators do not wait for each other.
    m_queue.append({ serial, {}, text, names, parts, std::move(onPlaybackFailed), gui && m_handler });
    {
        std::lock_guard lock(m_joined->lock);
        m_joined->jobs.append({ serial, text, names, parts });
    }
    m_joined->wake.notify_one();
    if (!m_joiner.joinable())
        m_joiner = std::thread(&RealVoiceSpeechService::joinTexts, m_joined, this);
    if (gui) {
        if (m_handler)
            m_handler(true);
        ensurePlayer();
    }
    return true;
}

void RealVoiceSpeechService::joinTexts(std::shared_ptr<JoinedFiles> joined, RealVoiceSpeechService* self)
{
    for (;;) {
        JoinedFiles::Job job;
        QStringList played;
        {
            std::unique_lock lock(joined->lock);
            joined->wake.wait(lock, [&joined] { return joined->closed || !joined->jobs.isEmpty(); });
            if (joined->closed)
                return;
            job = joined->jobs.takeFirst();
            played.swap(joined->played);
        }
        for (const QString& path : std::as_const(played))
            releaseRealVoiceFile(path);
        // Held until played: pruning for later texts must not delete it.
        const QString path = joinRealVoiceAudio(job.names, job.parts, {}, RealVoiceHold::Held);
        if (!path.isEmpty())
            qCInfoLine(lcSpeech) << "Real voice speech queued:"
                                 << "message=" + job.text << "file=" + path
                                 << "parts=" + job.names.join(QLatin1Char(','));
        std::lock_guard lock(joined->lock);
        if (joined->closed) {
            if (!path.isEmpty())
                releaseRealVoiceFile(path);
            return;
        }
        joined->done.append({ job.serial, path });
        // One call takes every file joined by then.
        if ((joined->guiWaits || path.isEmpty()) && !joined->told) {
            joined->told = true;
            QMetaObject::invokeMethod(
                self, [self] { self->takeJoinedFiles(); }, Qt::QueuedConnection);
        }
    }
}

void RealVoiceSpeechService::takeJoinedFiles()
{
    QList<Joined> done;
    {
        std::lock_guard lock(m_joined->lock);
        done.swap(m_joined->done);
        m_joined->told = false;
    }
    useJoinedFiles(done);
}

void RealVoiceSpeechService::useJoinedFiles(const QList<Joined>& done)
{
    for (const Joined& joined : std::as_const(done)) {
        const auto waiting = std::find_if(m_queue.begin(), m_queue.end(),
            [&joined](const Announcement& announcement) { return announcement.serial == joined.serial; });
        if (waiting == m_queue.end()) {
            if (!joined.path.isEmpty())
                letGo(joined.path);
            continue;
        }
        waiting->parts.clear();
        if (!joined.path.isEmpty()) {
            waiting->path = joined.path;
            continue;
        }
        // Not written: the text was not announced, and is said another way.
        const Announcement failed = std::move(*waiting);
        m_queue.erase(waiting);
        qCWarning(lcSpeech).noquote() << "Real voice speech failed to compose audio: message=" + failed.text
                                      << "files=" + failed.names.join(QLatin1Char(','));
        if (failed.reported && m_handler)
            m_handler(false);
        if (failed.onPlaybackFailed)
            failed.onPlaybackFailed();
    }
    // The player's own state alone is not enough: after a failure it may still say it is
    // playing while nothing plays.
    if (m_player && (!m_playing || !m_player->isPlaying()))
        playNextQueued();
}

void RealVoiceSpeechService::warmUp()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && app->inherits("QGuiApplication"))
        ensurePlayer();
}

QStringList RealVoiceSpeechService::queuedFiles() const
{
    // While a file plays, the files joined meanwhile are taken when it ends; nothing playing, they
    // are taken (and the first played) as the joining thread's call comes.
    QHash<quint64, QString> joined;
    if (m_playing) {
        std::lock_guard lock(m_joined->lock);
        for (const Joined& file : std::as_const(m_joined->done))
            joined.insert(file.serial, file.path);
    }
    QStringList paths;
    for (const Announcement& announcement : m_queue)
        paths << (announcement.path.isEmpty() ? joined.value(announcement.serial) : announcement.path);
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
    if (m_player || m_preparing)
        return;
    if (!m_preparation) {
        makePlayer();
        return;
    }
    // Loading the audio back end takes from a fifth of a second to seconds (a fresh plugin
    // registry): done here, the first payment of the day would freeze the counter.
    m_preparing.reset(QThread::create([this, prepare = std::move(m_preparation)] {
        prepare();
        QMetaObject::invokeMethod(
            this, [this] { preparationFinished(); }, Qt::QueuedConnection);
    }));
    m_preparation = {};
    m_preparing->start();
}

void RealVoiceSpeechService::preparationFinished()
{
    m_preparing->wait();
    m_preparing.reset();
    makePlayer();
    playNextQueued();
}

void RealVoiceSpeechService::makePlayer()
{
    m_player = m_playerFactory();
    m_player->setVolume(float(m_volume) / 100.0f);
    m_player->setOutputDeviceName(m_audioOutputName);
    // Queued: the player reports end, stop and errors in different orders and sometimes
    // from inside setSource(); acting on them later, against the player's state at that
    // moment, keeps a stale report from cutting off the next file. The end of a file comes
    // as two reports: one look at the player answers both.
    const auto idleReported = [this] {
        if (m_idleCheckPending)
            return;
        m_idleCheckPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_idleCheckPending = false;
                handlePlayerIdle();
            },
            Qt::QueuedConnection);
    };
    connect(m_player.get(), &SpeechAudioPlayer::mediaEnded, this, idleReported);
    connect(m_player.get(), &SpeechAudioPlayer::stopped, this, idleReported);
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
    if (m_playing)
        m_noOutputReported = false;
    finishCurrent();
    playNextQueued();
}

void RealVoiceSpeechService::handlePlayerFailed(
    quint64 file, const QString& message, const QString& text, std::function<void()> fallback)
{
    const bool noOutput = message == SpeechAudioPlayer::noOutputMessage();
    // With a fallback the text goes on to the fallback voice, which meets the same missing device and
    // says so itself: one station without a sound device is one warning, not one per voice.
    const bool warn = !noOutput || (!m_noOutputReported && !fallback);
    m_noOutputReported = noOutput;
    const bool current = file == m_fileSerial && m_playing;
    QStringList lines { QStringLiteral("Real voice playback failed: error=") + message };
    // A text the player could not sound was not announced.
    if (current || fallback)
        lines << QStringLiteral("Real voice speech failed: message=%1 fallback=%2")
                     .arg(text, QLatin1String(fallback ? "true" : "false"));
    for (const QString& line : std::as_const(lines)) {
        if (warn)
            qCWarning(lcSpeech).noquote() << line;
        else
            qCInfo(lcSpeech).noquote() << line;
    }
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

void RealVoiceSpeechService::letGo(const QString& path)
{
    std::lock_guard lock(m_joined->lock);
    m_joined->played.append(path);
}

void RealVoiceSpeechService::finishCurrent()
{
    if (!m_playing)
        return;
    m_playing = false;
    {
        std::lock_guard lock(m_joined->lock);
        m_joined->played.append(m_current.path);
        m_joined->guiWaits = true;
    }
    m_current = {};
    if (m_handler)
        m_handler(false);
}

void RealVoiceSpeechService::playNextQueued()
{
    if (!m_player || m_queue.isEmpty())
        return;
    if (m_queue.first().path.isEmpty()) {
        QList<Joined> done;
        {
            std::lock_guard lock(m_joined->lock);
            // Still being joined: played when the joining thread says the file is there.
            if (m_joined->done.isEmpty())
                return;
            done.swap(m_joined->done);
        }
        // Takes the files joined meanwhile, and comes back here.
        useJoinedFiles(done);
        return;
    }
    // Starting a file ends whatever the player had before, reported or not.
    finishCurrent();
    m_current = m_queue.takeFirst();
    m_playing = true;
    m_joined->guiWaits = false;
    ++m_fileSerial;
    qCInfoLine(lcSpeech) << "Real voice speech play file:" << m_current.path;
    m_player->playFile(m_current.path);
}
