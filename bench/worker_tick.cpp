// The voice worker's tick while it collects a command: take the buffered bytes,
// make them mono floats, judge the chunk for the end of speech and append it,
// per second of captured audio, beside a loop that only sums the same samples.
#include "BenchTable.h"

#include "SherpaTestRoot.h"
#include "platform/TonePlayer.h"
#include "voiceworker/MicrophoneInput.h"
#include "voiceworker/VoiceWorker.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

// Hands out the chunk the benchmark put in, as the audio back end would have filled it.
class ReplayMicrophone final : public MicrophoneInput {
public:
    explicit ReplayMicrophone(QAudioFormat format)
        : m_format(format)
    {
    }
    bool open(QString*) override { return true; }
    QString deviceDescription() const override { return QStringLiteral("bench"); }
    QAudioFormat format() const override { return m_format; }
    QByteArray takeAudio() override { return std::exchange(pending, QByteArray()); }
    void stop() override { }

    QByteArray pending;

private:
    QAudioFormat m_format;
};

QAudioFormat makeFormat(QAudioFormat::SampleFormat sampleFormat, int channels, int rate)
{
    QAudioFormat format;
    format.setSampleFormat(sampleFormat);
    format.setChannelCount(channels);
    format.setSampleRate(rate);
    return format;
}

// Spoken-level noise in 30 ms chunks: loud enough to wake the spotter and to
// keep a command going without an end of speech.
QList<QByteArray> makeChunks(const QAudioFormat& format, int ms, float level)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    const int rate = format.sampleRate();
    const int channels = format.channelCount();
    const int perChunk = rate * 30 / 1000;
    QList<QByteArray> chunks;
    for (int at = 0; at + 30 <= ms; at += 30) {
        QByteArray bytes;
        bytes.reserve(perChunk * format.bytesPerFrame());
        for (int i = 0; i < perChunk * channels; ++i) {
            const float value = std::clamp(level * noise(random), -1.0f, 1.0f);
            if (format.sampleFormat() == QAudioFormat::Float) {
                bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
            } else {
                const qint16 s = qint16(std::lround(value * 32767.0f));
                bytes.append(reinterpret_cast<const char*>(&s), sizeof s);
            }
        }
        chunks.append(bytes);
    }
    return chunks;
}

// The floor: one pass summing the chunk's samples as they arrive, nothing else.
double sumChunks(const QList<QByteArray>& chunks, const QAudioFormat& format)
{
    double total = 0.0;
    for (const QByteArray& chunk : chunks) {
        const char* data = chunk.constData();
        if (format.sampleFormat() == QAudioFormat::Float) {
            const qsizetype n = chunk.size() / qsizetype(sizeof(float));
            for (qsizetype i = 0; i < n; ++i) {
                float v;
                std::memcpy(&v, data + i * sizeof v, sizeof v);
                total += v;
            }
        } else {
            const qsizetype n = chunk.size() / qsizetype(sizeof(qint16));
            for (qsizetype i = 0; i < n; ++i) {
                qint16 v;
                std::memcpy(&v, data + i * sizeof v, sizeof v);
                total += v;
            }
        }
    }
    return total;
}

volatile double sink = 0.0;

class SilentTones final : public TonePlayer {
public:
    bool playTones(const QList<Tone>&, int) override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    // One worker in continuous mode collects this many commands per repetition,
    // each 7.5 s long (the duration limit is raised to 8 s); only the ticks that
    // collect a command are timed, not the wake word nor the end of the command.
    const int commands = options.quick ? 3 : 40;
    const int commandMs = 7500;

    SherpaTestRoot root(QStringLiteral(FAKE_SHERPA_LIBRARY));
    QTemporaryDir appDir;
    if (!root.isValid() || !appDir.isValid())
        qFatal("no resource root");
    qputenv("NORVALY_SHERPA_ONNX_DIR", QFile::encodeName(root.path()));
    qputenv("NORVALY_SHERPA_ONNX_COMMAND_MS", "8000");
    qputenv("FAKE_SHERPA_KEYWORD", "你好小铃");

    struct Case {
        const char* name;
        QAudioFormat format;
    };
    const Case cases[] = {
        { "48 kHz stereo float", makeFormat(QAudioFormat::Float, 2, 48000) },
        { "16 kHz mono int16", makeFormat(QAudioFormat::Int16, 1, 16000) },
    };
    for (const Case& c : cases) {
        const QList<QByteArray> command = makeChunks(c.format, commandMs, 0.2f);
        const QList<QByteArray> quiet = makeChunks(c.format, 300, 0.0005f);
        const double audioSeconds = double(command.size()) * 0.030 * commands;

        VoiceWorkerSettings settings;
        settings.commandRecognition = QStringLiteral("cloud");
        VoiceWorker worker(true, settings);
        auto owned = std::make_unique<ReplayMicrophone>(c.format);
        ReplayMicrophone* mic = owned.get();
        worker.setApplicationDir(appDir.path());
        worker.setMicrophone(std::move(owned));
        worker.setTonePlayer(std::make_shared<SilentTones>());
        worker.setMessageSink([](const QJsonObject&) {});
        worker.setQuitRequest([] { qFatal("the worker quit"); });
        if (!worker.startWorker())
            qFatal("the worker did not start");
        const auto feedUntil = [&](const QList<QByteArray>& chunks, bool capturing) {
            for (int guard = 0; worker.isCapturing() != capturing; ++guard) {
                if (guard > 1000)
                    qFatal("the worker is stuck");
                mic->pending = chunks.at(guard % chunks.size());
                worker.processAudioTick();
            }
        };

        const auto [ours, peer] = bench::measureInTurns(
            { QStringLiteral("tick: take, mono, endpoint, append"), QStringLiteral("s audio/ms"), {}, true },
            [&] {
                double busy = 0.0;
                for (int i = 0; i < commands; ++i) {
                    feedUntil(command, true); // the wake word
                    const double start = bench::nowSeconds();
                    for (const QByteArray& chunk : command) {
                        mic->pending = chunk;
                        worker.processAudioTick();
                    }
                    busy += bench::nowSeconds() - start;
                    if (!worker.isCapturing())
                        qFatal("the command ended early");
                    feedUntil(quiet, false); // its end and the return to listening
                }
                return audioSeconds / (busy * 1000.0);
            },
            { QStringLiteral("loop summing the same samples"), QStringLiteral("s audio/ms"), {}, true },
            [&] {
                const double start = bench::nowSeconds();
                for (int i = 0; i < commands; ++i)
                    sink = sink + sumChunks(command, c.format);
                return audioSeconds / ((bench::nowSeconds() - start) * 1000.0);
            },
            options.repetitions);
        bench::printTable(QStringLiteral("bench_worker_tick: %1 s of %2 audio in 30 ms ticks while collecting commands")
                              .arg(audioSeconds, 0, 'f', 1)
                              .arg(QLatin1String(c.name)),
            ours, peer, QStringLiteral("<= 3x the summing loop's time (ratio >= 0.33)"));
    }
    return 0;
}
