/*
 * Plays 16-bit mono speech and reports the outcome as a result code. The constructor picks how a
 * stream is opened: with a caller's player the chunks are collected and handed over in one piece,
 * otherwise they are pushed to an audio sink while rendering still runs. Either way, write() takes
 * the chunks and finish() ends the stream and gives the verdict. The sink's finish() and the
 * one-shot playback both wait in a local event loop, so other events of the thread are handled
 * meanwhile.
 */
#include "EspeakSpeechSynthesizer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>

// Qt Multimedia playback of the rendered speech. Kept apart from the renderer, so that a program
// that only renders (its own output opener) does not load Qt Multimedia and the libraries behind it.

namespace {

// An id that matches no present device, such as one since unplugged, falls back to the default
// output. That may itself be null, which callers must check.
QAudioDevice findOutput(const QByteArray& deviceId)
{
    if (!deviceId.isEmpty()) {
        const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
        for (const QAudioDevice& device : devices) {
            if (device.id() == deviceId)
                return device;
        }
    }
    return QMediaDevices::defaultAudioOutput();
}

// Hands the whole text to a player at the end.
class WholeTextStream final : public PcmStream {
public:
    WholeTextStream(EspeakSpeechSynthesizer::PcmPlayer player, int sampleRate, QByteArray deviceId)
        : m_player(std::move(player))
        , m_sampleRate(sampleRate)
        , m_deviceId(std::move(deviceId))
    {
    }

    bool write(const QByteArray& chunk) override
    {
        m_pcm += chunk;
        return true;
    }

    // Empty speech succeeds without calling the player.
    qint32 finish() override { return m_pcm.isEmpty() ? SpeechResult::Ok : m_player(m_pcm, m_sampleRate, m_deviceId); }

private:
    EspeakSpeechSynthesizer::PcmPlayer m_player;
    int m_sampleRate = 0;
    QByteArray m_deviceId;
    QByteArray m_pcm;
};

QAudioFormat pcmFormat(int sampleRate)
{
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// A push-mode audio sink fed while rendering goes on; what the device cannot take yet
// waits and is written out in finish().
class AudioSinkStream final : public PcmStream {
public:
    AudioSinkStream(const QAudioDevice& device, int sampleRate)
        : m_sink(device, pcmFormat(sampleRate))
        , m_sampleRate(sampleRate)
    {
        // Starting without a source selects push mode; the returned device belongs to the sink and
        // must not be deleted here.
        m_io = m_sink.start();
    }

    bool isOpen() const { return m_io && m_sink.error() == QAudio::NoError && m_sink.state() != QAudio::StoppedState; }

    bool write(const QByteArray& chunk) override
    {
        m_pending += chunk;
        m_total += chunk.size();
        return push();
    }

    // Blocks until the device has played everything, pushing what is left every 10 ms as room
    // appears.
    qint32 finish() override
    {
        // Two bytes make one sample: 48000 bytes at 24000 Hz give 24000 samples, so 1000 ms. qMax
        // avoids a division by zero.
        const qint64 durationMs = m_total / 2 * 1000 / qMax(1, m_sampleRate);
        QEventLoop loop;
        QTimer poll;
        bool failed = false;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!push()) {
                failed = true;
                // Idle alone is not the end: the sink also goes idle when it runs dry while bytes
                // still wait here.
                loop.quit();
            } else if (m_pending.isEmpty() && m_sink.state() == QAudio::IdleState) {
                loop.quit();
            }
        });
        poll.start(10);
        // A device that stalls must not hold the caller forever: the wait is the playing time plus
        // 3 s, at most 10 minutes, so 1000 ms of speech waits up to 4000 ms.
        QTimer::singleShot(int(qMin<qint64>(durationMs + 3000, 600000)), &loop, &QEventLoop::quit);
        loop.exec();
        // Must be read before stop(), which changes the state. Running dry at the end can leave an
        // underrun error, so only an IO error counts as failure; a timeout shows as a sink not yet
        // idle.
        const bool complete = !failed && m_pending.isEmpty() && m_sink.state() == QAudio::IdleState
            && m_sink.error() != QAudio::IOError;
        m_sink.stop();
        return complete ? SpeechResult::Ok : SpeechResult::Failed;
    }

private:
    bool push()
    {
        if (!m_io || m_sink.state() == QAudio::StoppedState)
            return false;
        // A full device is no failure: nothing is written and the bytes wait. With 10000 pending
        // and 4096 free, at most 4096 go out and at least 5904 stay.
        const qint64 room = qMin<qint64>(m_sink.bytesFree(), m_pending.size());
        if (room > 0) {
            const qint64 written = m_io->write(m_pending.constData(), room);
            if (written < 0)
                return false;
            m_pending.remove(0, written);
        }
        return true;
    }

    QAudioSink m_sink;
    QIODevice* m_io = nullptr;
    int m_sampleRate = 0;
    QByteArray m_pending;
    qint64 m_total = 0;
};

} // namespace

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(const QString& defaultVoiceId, PcmPlayer player)
    : m_defaultVoiceId(defaultVoiceId)
{
    if (player) {
        // The player is captured by copy because the opener outlives this constructor. The result
        // pointer is left untouched; the player's own code comes back from finish().
        m_opener = [player](int sampleRate, const QByteArray& deviceId, qint32*) {
            return std::make_unique<WholeTextStream>(player, sampleRate, deviceId);
        };
    } else {
        m_opener = &EspeakSpeechSynthesizer::openAudioOutput;
    }
    m_listOutputs = &EspeakSpeechSynthesizer::listAudioOutputs;
}

qint32 EspeakSpeechSynthesizer::listAudioOutputs(QList<SpeechToken>* tokens)
{
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    for (const QAudioDevice& device : devices)
        tokens->append({ QString::fromUtf8(device.id()), device.description(), device.description() });
    return SpeechResult::Ok;
}

std::unique_ptr<PcmStream> EspeakSpeechSynthesizer::openAudioOutput(
    int sampleRate, const QByteArray& deviceId, qint32* result)
{
    const QAudioDevice device = findOutput(deviceId);
    if (device.isNull()) {
        *result = SpeechResult::NoAudioOutput;
        return nullptr;
    }
    auto stream = std::make_unique<AudioSinkStream>(device, sampleRate);
    // A sink that failed to start is destroyed here, so the caller gets either a running stream or
    // null with the result set.
    if (!stream->isOpen()) {
        *result = SpeechResult::NoAudioOutput;
        return nullptr;
    }
    *result = SpeechResult::Ok;
    return stream;
}

// Plays a finished rendering in pull mode: the sink reads from the buffer itself, and the call
// returns after playback, failure or timeout.
qint32 EspeakSpeechSynthesizer::playOnAudioOutput(const QByteArray& pcm, int sampleRate, const QByteArray& deviceId)
{
    const QAudioDevice device = findOutput(deviceId);
    if (device.isNull())
        return SpeechResult::NoAudioOutput;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);

    QByteArray data = pcm;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QAudioSink sink(device, format);
    QEventLoop loop;
    QObject::connect(&sink, &QAudioSink::stateChanged, &loop, [&loop](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            loop.quit();
    });
    sink.start(&buffer);
    // A stop during start() must be caught here: the handler's quit() has no effect before exec(),
    // and the loop would then wait for the timer.
    if (sink.error() != QAudio::NoError || sink.state() == QAudio::StoppedState)
        return SpeechResult::NoAudioOutput;
    const qint64 durationMs = qint64(pcm.size()) / 2 * 1000 / qMax(1, sampleRate);
    QTimer::singleShot(int(qMin<qint64>(durationMs + 3000, 600000)), &loop, &QEventLoop::quit);
    loop.exec();
    // Idle means the sink used up the buffer; after a timeout it is still active, which gives
    // Failed. Read before stop() for the same reason as in the stream's finish().
    const bool complete = sink.state() == QAudio::IdleState && sink.error() != QAudio::IOError;
    sink.stop();
    return complete ? SpeechResult::Ok : SpeechResult::Failed;
}
