// The offline voice engine's costs on the GUI thread: reading the worker's output (status lines and
// long command-audio lines arriving in 4 KiB reads) beside QJsonDocument parsing the same lines
// already split; and the stall of start() and stop() with the real worker program beside QProcess
// starting /bin/true and ending a sleeping child.
#include "BenchTable.h"

#include "VoiceWorkerRig.h"
#include "voice/SherpaOnnxVoiceEngine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <random>

namespace {

// The parsing floor adds its results to this volatile, so the compiler has to keep the parses
// whose values nothing else uses.
volatile qsizetype benchSink = 0;

// A worker's output: per command a few status lines and one command-audio line of about 670 KB.
QList<QByteArray> workerOutputLines(int commands)
{
    // The fixed seed gives the same bytes on each run, so figures from separate runs rest on the
    // same input.
    std::mt19937 random(11);
    QByteArray wav(500 * 1024, Qt::Uninitialized);
    for (char& c : wav)
        c = char(random());
    // 512000 bytes of noise become 682668 base64 characters, all in one JSON line; the raw string
    // pieces are joined before the audio and the closing quote and brace are added.
    const QByteArray audio
        = R"({"type":"commandAudio","wakeWord":"你好小铃","audioFormat":"wav","endpointed":true,)"
          R"("speechMs":1800,"silenceMs":600,"sampleRate":48000,"audioDurationMs":5333,"audioBase64":")"
        + wav.toBase64() + "\"}";
    QList<QByteArray> lines;
    for (int i = 0; i < commands; ++i) {
        // Each command adds exactly four lines, one of them audio. parsingTable divides the line
        // count by 4 to know how many audios to expect, so a line added here must change that
        // divisor too.
        lines << R"({"type":"status","message":"已唤醒，请说收款金额"})"
              << R"({"type":"status","message":"正在识别语音指令"})" << audio
              << R"({"type":"status","message":"麦克风已打开：TestMicrophone"})";
    }
    return lines;
}

// Joins the lines with a newline after each and cuts the stream every readSize bytes, without
// regard to line ends. At 4096 an audio line spans more than 166 reads, and one read may hold the
// end of one line and the start of the next. The last read may be shorter. readSize must be
// positive, or the loop would not advance.
QList<QByteArray> inReads(const QList<QByteArray>& lines, qsizetype readSize)
{
    QByteArray stream;
    for (const QByteArray& line : lines)
        stream += line + '\n';
    QList<QByteArray> reads;
    for (qsizetype at = 0; at < stream.size(); at += readSize)
        reads.append(stream.mid(at, readSize));
    return reads;
}

void parsingTable(const bench::Options& options)
{
    const QList<QByteArray> lines = workerOutputLines(options.quick ? 2 : 12);
    const QList<QByteArray> reads = inReads(lines, 4096);
    qsizetype bytes = 0;
    for (const QByteArray& read : reads)
        bytes += read.size();
    const double megabytes = double(bytes) / 1e6;

    // One engine serves all repetitions without being started; it is only fed bytes. The stream
    // ends with a newline, so no repetition leaves off in the middle of a line.
    SherpaOnnxVoiceEngine engine(nullptr);
    int audios = 0;
    QObject::connect(&engine, &SherpaOnnxVoiceEngine::commandAudioReady,
        [&audios](const QString&, const QByteArray& wav, int, int) { audios += wav.isEmpty() ? 0 : 1; });

    const auto [ours, peer] = bench::measureInTurns(
        { QStringLiteral("engine: 4 KiB reads to signals"), QStringLiteral("MB/s"), {}, true },
        [&] {
            audios = 0;
            const double start = bench::nowSeconds();
            for (const QByteArray& read : reads)
                engine.consumeWorkerOutput(read);
            const double seconds = bench::nowSeconds() - start;
            // No event loop runs between feeding and this check, so the signals must arrive during
            // consumeWorkerOutput itself. With 12 commands there are 48 lines and 12 audios are
            // expected.
            if (audios != lines.size() / 4)
                qFatal("the engine lost command audio");
            return megabytes / seconds;
        },
        { QStringLiteral("QJsonDocument over the split lines"), QStringLiteral("MB/s"), {}, true },
        [&] {
            const double start = bench::nowSeconds();
            // The floor gets whole lines and leaves the base64 text undecoded, yet its rate is
            // worked out from the same megabytes, newlines included.
            for (const QByteArray& line : lines)
                benchSink = benchSink + QJsonDocument::fromJson(line).object().size();
            return megabytes / (bench::nowSeconds() - start);
        },
        options.repetitions);
    bench::printTable(QStringLiteral("bench_voice_engine: %1 MB of worker output (%2 lines) in 4 KiB reads")
                          .arg(megabytes, 0, 'f', 1)
                          .arg(lines.size()),
        ours, peer, QStringLiteral(">= 0.5x the floor (ratio >= 0.5)"));
}

void stallTables(const bench::Options& options)
{
    // Declared before the engine, so it is destroyed after it and the application directory
    // outlasts the engine using it.
    VoiceWorkerRig rig(QStringLiteral(FAKE_SHERPA_LIBRARY), VOICE_WORKER_PROGRAM);

    SherpaOnnxVoiceEngine engine;
    engine.setApplicationDir(rig.applicationDir.path());
    bool ready = false;
    // Once set, the flag survives later status lines; only the next start clears it.
    QObject::connect(&engine, &SherpaOnnxVoiceEngine::statusMessageChanged,
        [&ready](const QString& text) { ready = ready || VoiceWorkerRig::isReadyLine(text); });
    VoiceWorkerSettings settings;
    settings.commandRecognition = QStringLiteral("cloud");
    const auto waitForReady = [&] {
        QDeadlineTimer deadline(15000);
        while (!ready && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!ready)
            qFatal("the worker did not get ready");
    };

    // A measured side returns a single number, here the start time, so the stop times are gathered
    // in these lists along the way.
    QList<double> stopSamples;
    QList<double> stopFloorSamples;
    const auto [ours, peer] = bench::measureInTurns(
        { QStringLiteral("engine start() with the worker"), QStringLiteral("ms"), {}, false },
        [&] {
            // Cleared before start(), otherwise the last round's value would end the wait at once
            // and stop() would be timed on a worker that is not yet ready.
            ready = false;
            const double start = bench::nowSeconds();
            if (!engine.start(settings))
                qFatal("start failed");
            const double ms = (bench::nowSeconds() - start) * 1000.0;
            waitForReady();
            const double stopStart = bench::nowSeconds();
            engine.stop();
            stopSamples.append((bench::nowSeconds() - stopStart) * 1000.0);
            return ms;
        },
        { QStringLiteral("QProcess starting /bin/true"), QStringLiteral("ms"), {}, false },
        [&] {
            QProcess process;
            const double start = bench::nowSeconds();
            process.start(QStringLiteral("/bin/true"), {});
            process.waitForStarted(3000);
            const double ms = (bench::nowSeconds() - start) * 1000.0;
            // Waited for outside the timing, so that the child has ended before its QProcess is
            // destroyed.
            process.waitForFinished(3000);

            QProcess sleeper;
            sleeper.start(QStringLiteral("sleep"), { QStringLiteral("60") });
            sleeper.waitForStarted(3000);
            const double stopStart = bench::nowSeconds();
            // On Unix this sends SIGTERM, which ends sleep at once; the time also covers waiting
            // for the exit.
            sleeper.terminate();
            sleeper.waitForFinished(3000);
            stopFloorSamples.append((bench::nowSeconds() - stopStart) * 1000.0);
            return ms;
        },
        options.repetitions);
    // The limit is absolute: a floor median of 2.0 ms would print 52.0 ms as the most start() may
    // take.
    bench::printTable(QStringLiteral("bench_voice_engine: GUI-thread stall of start()"), ours, peer,
        QStringLiteral("<= the floor + 50 ms (ours %1 ms, floor + 50 = %2 ms)")
            .arg(ours.median(), 0, 'f', 1)
            .arg(peer.median() + 50.0, 0, 'f', 1));

    const bench::Figure stopOurs { QStringLiteral("engine stop() of the running worker"), QStringLiteral("ms"),
        stopSamples, false };
    const bench::Figure stopPeer { QStringLiteral("QProcess terminating a sleeping child"), QStringLiteral("ms"),
        stopFloorSamples, false };
    bench::printTable(QStringLiteral("bench_voice_engine: GUI-thread stall of stop()"), stopOurs, stopPeer,
        QStringLiteral("shown beside its floor"));
}

} // namespace

// The exit code is 0 whatever the ratios turn out to be; a failed check ends the run through
// qFatal instead.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    parsingTable(options);
    stallTables(options);
    return 0;
}
