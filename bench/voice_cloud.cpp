// One spoken command recognised in the cloud: the worker's command audio (3600 ms, as the worker
// writes it on its standard output) goes through the voice engine and the voice command controller
// to the fake speech gateway, whose answer "十二块" comes back as paymentAmountRequested. The floor is
// a bare QNetworkAccessManager POST of the same body to the same gateway, its reply read and parsed.
// Station and floor take turns round by round, so that the machine's load falls on both.
// A round's wall time is mostly a wait on the loopback exchange that both sides share alike, so the
// goal is judged on each side's own share: the CPU time the process spends on a round (the fake
// gateway runs in this process and does the same work for both).
#include "BenchTable.h"
#include "FakeSpeechGateway.h"
#include "voice/AiVoiceCommandController.h"
#include "voice/SherpaOnnxVoiceEngine.h"
#include "voiceworker/VoiceWorkerMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <numbers>
#include <vector>

namespace {

constexpr int commandMs = 3600;
constexpr double goalRatio = 1.5;

QByteArray commandWav()
{
    constexpr int rate = 16000;
    std::vector<float> samples(size_t(rate * commandMs / 1000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(0.3 * std::sin(2.0 * std::numbers::pi * 300.0 * double(i) / rate));
    return VoiceWorkerMessage::buildWavFile(samples, rate);
}

// Runs the event loop until done() holds; false after ten seconds. It sleeps between events, so
// that the wait itself costs no CPU time on either side.
template <typename Done> bool waitFor(Done done)
{
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // lets the deadline be seen while nothing else happens
    wake.start(100);
    while (!done() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

struct Samples {
    QList<double> total;
    QList<double> toGateway;
    QList<double> cpu;
};

// CPU milliseconds of every thread of this process so far.
double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
}

bench::Figure figure(const QString& label, double share, const QList<QList<double>>& repetitions)
{
    bench::Figure result { label, QStringLiteral("ms"), {}, false };
    for (const QList<double>& values : repetitions)
        result.samples.append(bench::percentile(values, share));
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int rounds = options.quick ? 10 : 200;
    // The station writes its log to a file; the terminal here would cost more than the work.
    QLoggingCategory::setFilterRules(QStringLiteral("cashier.*.info=false"));

    FakeSpeechGateway gateway;
    if (!gateway.start()) {
        std::fprintf(stderr, "fake gateway did not start\n");
        return 1;
    }
    gateway.backend.setRecording(false);
    gateway.answerSentence(QStringLiteral("十二块"));
    double arrivedAt = 0;
    QObject::connect(&gateway.backend, &FakeBackend::requestReceived, &gateway.backend,
        [&arrivedAt](const RecordedRequest&) { arrivedAt = bench::nowSeconds(); });
    qputenv("NORVALY_ASR_GATEWAY_URL", gateway.url());
    qputenv("NORVALY_ASR_GATEWAY_TOKEN", "bench-token");

    AiVoiceCommandController controller(nullptr, nullptr);
    SherpaOnnxVoiceEngine engine;
    QObject::connect(&engine, &SherpaOnnxVoiceEngine::commandAudioReady, &controller,
        &AiVoiceCommandController::handleWorkerCommandAudio);
    int amounts = 0;
    QObject::connect(&controller, &AiVoiceCommandController::paymentAmountRequested, &controller,
        [&amounts](qint64 cents, const QString&) { amounts += cents == 1200 ? 1 : 0; });

    const QByteArray wav = commandWav();
    const QByteArray workerLine
        = QJsonDocument(QJsonObject {
                            { QStringLiteral("type"), QStringLiteral("commandAudio") },
                            { QStringLiteral("wakeWord"), QStringLiteral("你好小铃") },
                            { QStringLiteral("audioBase64"), QString::fromLatin1(wav.toBase64()) },
                            { QStringLiteral("sampleRate"), 16000 },
                            { QStringLiteral("audioDurationMs"), commandMs },
                        })
              .toJson(QJsonDocument::Compact)
        + '\n';

    QNetworkAccessManager network;
    const auto floorBody = [&wav] {
        return QJsonDocument(QJsonObject {
                                 { QStringLiteral("requestId"), QUuid::createUuid().toString(QUuid::WithoutBraces) },
                                 { QStringLiteral("clientId"), QStringLiteral("merlo-app") },
                                 { QStringLiteral("audioFormat"), QStringLiteral("wav") },
                                 { QStringLiteral("engine"), QStringLiteral("16k_zh") },
                                 { QStringLiteral("sampleRate"), 16000 },
                                 { QStringLiteral("audioDurationMs"), commandMs },
                                 { QStringLiteral("audioBase64"), QString::fromLatin1(wav.toBase64()) },
                             })
            .toJson(QJsonDocument::Compact);
    };

    bool failed = false;
    const auto station = [&](Samples& into) {
        const int before = amounts;
        arrivedAt = 0;
        const double cpuStart = processCpuMs();
        const double start = bench::nowSeconds();
        engine.consumeWorkerOutput(workerLine);
        if (!waitFor([&] { return amounts > before; }))
            failed = true;
        const double end = bench::nowSeconds();
        into.cpu.append(processCpuMs() - cpuStart);
        into.total.append((end - start) * 1000.0);
        into.toGateway.append((arrivedAt - start) * 1000.0);
    };
    const auto floor = [&](Samples& into) {
        arrivedAt = 0;
        const double cpuStart = processCpuMs();
        const double start = bench::nowSeconds();
        QNetworkRequest request(QUrl(QString::fromUtf8(gateway.url()) + FakeSpeechGateway::sentencePath()));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
        request.setRawHeader("Authorization", "Bearer bench-token");
        QNetworkReply* reply = network.post(request, floorBody());
        bool done = false;
        QString sentence;
        QObject::connect(reply, &QNetworkReply::finished, reply, [&] {
            sentence = QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("result")).toString();
            done = true;
        });
        if (!waitFor([&] { return done; }) || sentence != QStringLiteral("十二块"))
            failed = true;
        reply->deleteLater();
        const double end = bench::nowSeconds();
        into.cpu.append(processCpuMs() - cpuStart);
        into.total.append((end - start) * 1000.0);
        into.toGateway.append((arrivedAt - start) * 1000.0);
    };

    QList<QList<double>> stationTotals, floorTotals, stationArrivals, floorArrivals, stationCpu, floorCpu;
    for (int repetition = 0; repetition < options.repetitions; ++repetition) {
        Samples ours;
        Samples bare;
        for (int i = 0; i < rounds; ++i) {
            // Who goes first alternates too.
            if (i % 2 == 0) {
                station(ours);
                floor(bare);
            } else {
                floor(bare);
                station(ours);
            }
        }
        stationTotals.append(ours.total);
        floorTotals.append(bare.total);
        stationArrivals.append(ours.toGateway);
        floorArrivals.append(bare.toGateway);
        stationCpu.append(ours.cpu);
        floorCpu.append(bare.cpu);
    }
    if (failed) {
        std::fprintf(stderr, "a round did not complete\n");
        return 1;
    }

    const QString title
        = QStringLiteral("Cloud command, %1 ms of worker audio to paymentAmountRequested, %2 rounds a repetition")
              .arg(commandMs)
              .arg(rounds);
    const QString goal = QStringLiteral("p50 <= %1 x floor").arg(goalRatio);
    const bench::Figure oursP50 = figure(QStringLiteral("station CPU, p50"), 0.5, stationCpu);
    const bench::Figure bareP50 = figure(QStringLiteral("bare POST and reply CPU, p50"), 0.5, floorCpu);
    bench::printTable(
        QStringLiteral("Cloud command, CPU time of the process per round, %1 rounds a repetition (p50)").arg(rounds),
        oursP50, bareP50, goal);
    bench::printTable(QStringLiteral("Cloud command, CPU time of the process per round (p99)"),
        figure(QStringLiteral("station CPU, p99"), 0.99, stationCpu),
        figure(QStringLiteral("bare POST and reply CPU, p99"), 0.99, floorCpu),
        QStringLiteral("none, shown beside p50"));
    const bench::Figure wallP50 = figure(QStringLiteral("station, p50"), 0.5, stationTotals);
    const bench::Figure bareWallP50 = figure(QStringLiteral("bare POST and reply, p50"), 0.5, floorTotals);
    bench::printTable(title + QStringLiteral(" (p50)"), wallP50, bareWallP50,
        QStringLiteral("none, mostly the exchange's wait both share"));
    bench::printTable(title + QStringLiteral(" (p99)"), figure(QStringLiteral("station, p99"), 0.99, stationTotals),
        figure(QStringLiteral("bare POST and reply, p99"), 0.99, floorTotals),
        QStringLiteral("none, shown beside p50"));
    bench::printTable(QStringLiteral("Cloud command, audio to request complete at the gateway (p50)"),
        figure(QStringLiteral("station, p50"), 0.5, stationArrivals),
        figure(QStringLiteral("bare POST, p50"), 0.5, floorArrivals), QStringLiteral("none, part of the above"));
    bench::printTable(QStringLiteral("Cloud command, audio to request complete at the gateway (p99)"),
        figure(QStringLiteral("station, p99"), 0.99, stationArrivals),
        figure(QStringLiteral("bare POST, p99"), 0.99, floorArrivals), QStringLiteral("none, part of the above"));
    const double ratio = oursP50.median() / bareP50.median();
    bench::printNote(QStringLiteral("station's own share (CPU) p50 is %1 x the floor's (median of repetitions): %2; "
                                    "wall time p50 %3 ms against %4 ms")
                         .arg(ratio, 0, 'f', 2)
                         .arg(ratio <= goalRatio ? QStringLiteral("met") : QStringLiteral("missed"))
                         .arg(wallP50.median(), 0, 'f', 2)
                         .arg(bareWallP50.median(), 0, 'f', 2));
    return 0;
}
