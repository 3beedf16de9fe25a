/*
 * Plays one local file at a time through a media player and its audio output, and passes the
 * player's signals on as mediaEnded, stopped and failed. Volume and device are set on the output
 * alone, so they carry over from file to file. A device is looked up by name among those present
 * at that moment, with the system default as the fallback.
 */
#include "MediaSpeechAudioPlayer.h"

#include "SpeechLogging.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

int findAudioOutputIndex(const QStringList& descriptions, const QList<QByteArray>& ids, const QString& name)
{
    const QString wanted = name.trimmed();
    // A blank name would otherwise equal a device whose description is blank.
    if (wanted.isEmpty())
        return -1;
    for (qsizetype i = 0; i < descriptions.size(); ++i) {
        // The id list may be the shorter one; an entry with no id or a blank one can match by
        // description only.
        const QString id = i < ids.size() ? QString::fromUtf8(ids.at(i)).trimmed() : QString();
        if (descriptions.at(i).trimmed().compare(wanted, Qt::CaseInsensitive) == 0
            || (!id.isEmpty() && id.compare(wanted, Qt::CaseInsensitive) == 0))
            return int(i);
    }
    return -1;
}

MediaSpeechAudioPlayer::MediaSpeechAudioPlayer(QObject* parent)
    : SpeechAudioPlayer(parent)
    , m_output(new QAudioOutput(this))
    , m_player(new QMediaPlayer(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // Media that cannot be played counts as ended too, so a listener is not left waiting for
        // it.
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            emit mediaEnded();
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        // Reached when a file runs out as well as through stop().
        if (state == QMediaPlayer::StoppedState)
            emit stopped();
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString& message) { emit failed(message); });
}

MediaSpeechAudioPlayer::~MediaSpeechAudioPlayer()
{
    // The player goes before its output, and neither reports anything on the way out.
    m_player->disconnect(this);
    // Left to QObject, the children would go in creation order, the output first.
    delete m_player;
    delete m_output;
}

void MediaSpeechAudioPlayer::prepareBackend()
{
    QMediaDevices::defaultAudioOutput();
    // Declared before the player, so it is destroyed after it.
    QAudioOutput output;
    QMediaPlayer player;
    player.setAudioOutput(&output);
}

bool MediaSpeechAudioPlayer::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}

void MediaSpeechAudioPlayer::playFile(const QString& path)
{
    // Without a sound card the player would report the file as played in silence.
    if (m_output->device().isNull() && QMediaDevices::defaultAudioOutput().isNull()) {
        emit failed(noOutputMessage());
        return;
    }
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void MediaSpeechAudioPlayer::stop()
{
    m_player->stop();
}

void MediaSpeechAudioPlayer::setVolume(float volume)
{
    m_output->setVolume(volume);
}

void MediaSpeechAudioPlayer::setOutputDeviceName(const QString& name)
{
    if (name.trimmed().isEmpty()) {
        m_output->setDevice(QMediaDevices::defaultAudioOutput());
        return;
    }
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    QStringList descriptions;
    QList<QByteArray> ids;
    for (const QAudioDevice& device : devices) {
        // Both lists follow the order of devices, so the index found below fits it as well.
        descriptions << device.description();
        ids << device.id();
    }
    const int index = findAudioOutputIndex(descriptions, ids, name);
    if (index < 0) {
        qCWarning(lcSpeech).noquote() << "Real voice audio output not found, using default:" << name;
        m_output->setDevice(QMediaDevices::defaultAudioOutput());
        return;
    }
    m_output->setDevice(devices.at(index));
}
