// Payment push to announcement and receipt: a local WebSocket server sends order notices to the
// real subscription service and notification pipeline (recording speech and print services);
// the floor is a bare QWebSocket client that reads and JSON-parses the same frames. A second
// table sets the station's recorded voice (joined files in a cache at its cap, handed to a
// player that decodes and plays nothing and ends each file when the next notice comes) beside
// the same station with speech off, in CPU per notice: the recorded voice's joining only, not its
// playback. A note gives the recorded voice one notice at a time. The station's log
// lines go to its daily log file, as in the program.

#include "BenchTable.h"
#include "BenchWaits.h"
#include "FakeBackend.h"
#include "FakeSpeechAudioPlayer.h"
#include "NotificationPipeline.h"
#include "RealVoiceCacheFill.h"
#include "backend/BackendClock.h"
#include "core/PersistentLog.h"
#include "printing/PrintService.h"
#include "push/TransactionSubscriptionService.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "settings/TokenStore.h"
#include "speech/FeedbackController.h"
#include "speech/RealVoiceSnippets.h"
#include "speech/RealVoiceSpeechService.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWebSocket>

#include <atomic>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QJsonObject paidOrder(qint64 id, qint64 cents = 1234)
{
    return QJsonObject { { u"notifyId"_s, id }, { u"id"_s, id }, { u"terminalId"_s, 9 }, { u"status"_s, 1 },
        { u"amount"_s, double(cents) / 100.0 }, { u"payType"_s, u"wechat"_s }, { u"tradeNo"_s, u"T%1"_s.arg(id) },
        { u"PayTime"_s, u"2024-05-01 10:00:00"_s } };
}

QString noticeFrame(qint64 id, qint64 cents = 1234)
{
    return compact({ { u"_type"_s, u"orderNotify"_s }, { u"_requestId"_s, u"r%1"_s.arg(id) },
        { u"order"_s, paidOrder(id, cents) } });
}

// Runs the event loop until the condition holds or the bound passes. With longestTurnMs, the
// longest single turn of the loop (the longest the GUI thread was kept from its events) is kept there.
bool spinUntil(const std::function<bool()>& done, int boundMs = 10000, double* longestTurnMs = nullptr)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > boundMs)
            return false;
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (longestTurnMs)
            *longestTurnMs = std::max(*longestTurnMs, turn.nsecsElapsed() / 1e6);
    }
    return true;
}

using bench::percentile;

// CPU seconds of the calling thread: with the server on the same thread, what a drain cost,
// apart from time the machine gave to other processes.
double threadCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU seconds of every thread of the process, pool threads included.
double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Notes the moment each receipt is handed in.
class StampingPrintService final : public PrintService {
public:
    bool print(const QString&) override
    {
        stamps.append(bench::nowSeconds());
        return true;
    }
    QList<double> stamps;
};

// The station side: real subscription and pipeline on a live link to a local server. Without a
// speech mode a recorder takes the announcements; with one, the station's feedback controller
// speaks them, its recorded voice into a player that only records.
class Station {
public:
    explicit Station(std::optional<SpeechMode> speechMode = std::nullopt)
    {
        settings = std::make_unique<QSettings>(dir.filePath(u"station.ini"_s), QSettings::IniFormat);
        store = std::make_unique<SettingsStore>(settings.get(), dir.filePath(u"config.json"_s));
        SettingsValues values = store->load(defaultSettings()).values();
        values.printNotifyEnabled = true;
        values.systemPrintEnabled = false;
        if (speechMode)
            values.speechMode = *speechMode;
        store->save(normalizeSettings(values));
        // A station in service reads a settings file saved long before; the store trusts the stamp
        // of a settled file only, so a fresh one would be read again for every notice.
        QFile config(store->configFilePath());
        if (config.open(QIODevice::ReadWrite))
            config.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
        tokens = std::make_unique<TokenStore>(settings.get());
        tokens->setTokens(u"bench-access"_s, u"bench-refresh"_s);

        server.start();
        QObject::connect(&server, &FakeBackend::webSocketTextReceived, &server, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            const QString type = message.value(u"_type"_s).toString();
            if (type == u"orderNotify"_s) {
                ackStamps.append(bench::nowSeconds());
                return;
            }
            if (type != u"login"_s && type != u"orderSubscribe"_s)
                return;
            QJsonObject reply { { u"_type"_s, type }, { u"code"_s, 0 },
                { u"_requestId"_s, message.value(u"_requestId"_s) } };
            if (type == u"orderSubscribe"_s) {
                // The drain counts from here, as the floor's does: the answer composed and sent.
                answerStartedAt = bench::nowSeconds();
                reply.insert(u"orderList"_s, backlog);
                backlog = QJsonArray();
                ++subscribeReplies;
            }
            server.pushText(compact(reply));
        });

        subscription = std::make_unique<TransactionSubscriptionService>(
            QUrl(server.webSocketUrl().toString() + u"/ws/main"_s), tokens.get(), backendClock);
        NotificationPipeline::Dependencies deps;
        deps.settingsStore = store.get();
        deps.subscription = subscription.get();
        deps.isAuthenticated = [] { return true; };
        deps.storeName = [] { return u"Bench store"_s; };
        if (speechMode) {
            settingsController = std::make_unique<SettingsController>(store.get(), store->load(defaultSettings()));
            FeedbackEngines engines;
            engines.makeRealVoice = [this] {
                return std::make_unique<RealVoiceSpeechService>([this] {
                    auto made = std::make_unique<FakeSpeechAudioPlayer>();
                    player = made.get();
                    return made;
                });
            };
            feedback = std::make_unique<FeedbackController>(settingsController.get(), std::move(engines));
            deps.settingsController = settingsController.get();
        }
        deps.speak = [this](const QString& text) {
            const bool accepted = feedback ? feedback->speak(text) : true;
            speechStamps.append(bench::nowSeconds());
            return accepted;
        };
        deps.printService = [this] { return &printer; };
        pipeline = std::make_unique<NotificationPipeline>(std::move(deps), PipelineStores());
        QObject::connect(subscription.get(), &TransactionSubscriptionService::paymentOrderNotified, pipeline.get(),
            &NotificationPipeline::handleSubscriptionPaymentNotice);
        subscription->startSubscription({ 9 });
        spinUntil([this] { return subscribeReplies == 1; });
    }

    // Frame sent -> speak() and -> print submission, in milliseconds.
    void measureOne(qint64 id, QList<double>& toSpeech, QList<double>& toPrint, qint64 cents = 1234)
    {
        // The file of the notice before has played to its end by now (when it has started: it
        // is joined on another thread, and waits in the queue otherwise). Paced, the notice
        // waits for it to start, as a station idle between notices would.
        if (player) {
            if (paced)
                bench::waitAsleepUntil([this] { return player->playedFiles.size() >= speechStamps.size(); }, 10000);
            if (player->isPlaying())
                player->finishCurrent();
        }
        const qsizetype spoken = speechStamps.size();
        const qsizetype printed = printer.stamps.size();
        const double sent = bench::nowSeconds();
        server.pushText(noticeFrame(id, cents));
        spinUntil([&] { return speechStamps.size() > spoken && printer.stamps.size() > printed; });
        toSpeech.append((speechStamps.last() - sent) * 1000.0);
        toPrint.append((printer.stamps.last() - sent) * 1000.0);
    }

    // Plays out the files still queued, outside any count; true once every spoken notice's
    // file has played.
    bool drainPlayer()
    {
        return bench::waitAsleepUntil(
            [this] {
                if (player->isPlaying())
                    player->finishCurrent();
                return player->playedFiles.size() >= speechStamps.size() && !player->isPlaying();
            },
            10000);
    }

    // CPU milliseconds per notice of the whole process over count notices of distinct amounts:
    // the recorded voice joins its files on a thread of its own, which the main thread's figure
    // would leave out. The main thread's per notice is added to mainThreadMs.
    double cpuPerNotice(qint64& nextId, qint64& nextCents, int count, QList<double>& mainThreadMs)
    {
        QList<double> speech;
        QList<double> print;
        const double cpu = threadCpuSeconds();
        const double process = processCpuSeconds();
        for (int i = 0; i < count; ++i)
            measureOne(nextId++, speech, print, nextCents++);
        mainThreadMs.append((threadCpuSeconds() - cpu) * 1000.0 / count);
        return (processCpuSeconds() - process) * 1000.0 / count;
    }

    // A resubscription whose answer carries a backlog of count new orders; ms from the server
    // starting its answer until the last order is spoken.
    double drainBacklog(qint64 firstId, int count)
    {
        for (int i = 0; i < count; ++i)
            backlog.append(paidOrder(firstId + i));
        const qsizetype spoken = speechStamps.size();
        answerStartedAt = 0;
        // A changed terminal list resubscribes on the live link.
        terminalToggle = !terminalToggle;
        subscription->setTerminalIds(terminalToggle ? QList<qint64> { 9, 10 } : QList<qint64> { 9 });
        spinUntil([&] { return speechStamps.size() >= spoken + count; }, 60000);
        return (speechStamps.last() - answerStartedAt) * 1000.0;
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<TokenStore> tokens;
    // No answer of the push link tells the backend's time: the station's clock stands in.
    BackendClock backendClock;
    FakeBackend server;
    StampingPrintService printer;
    std::unique_ptr<TransactionSubscriptionService> subscription;
    std::unique_ptr<SettingsController> settingsController;
    std::unique_ptr<FeedbackController> feedback;
    FakeSpeechAudioPlayer* player = nullptr;
    bool paced = false;
    std::unique_ptr<NotificationPipeline> pipeline;
    QJsonArray backlog;
    QList<double> speechStamps;
    QList<double> ackStamps;
    double answerStartedAt = 0;
    int subscribeReplies = 0;
    bool terminalToggle = false;
};

// The floor: a bare client that reads each frame and parses its JSON.
class Floor {
public:
    Floor()
    {
        server.start();
        QObject::connect(&client, &QWebSocket::textMessageReceived, &client, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            const QJsonArray list = message.value(u"orderList"_s).toArray();
            received += list.isEmpty() ? 1 : int(list.size());
            stamps.append(bench::nowSeconds());
        });
        client.open(QUrl(server.webSocketUrl().toString() + u"/ws/floor"_s));
        spinUntil(
            [this] { return client.state() == QAbstractSocket::ConnectedState && server.webSocketClientCount() == 1; });
    }

    double measureOne(qint64 id)
    {
        const qsizetype before = stamps.size();
        const double sent = bench::nowSeconds();
        server.pushText(noticeFrame(id));
        spinUntil([&] { return stamps.size() > before; });
        return (stamps.last() - sent) * 1000.0;
    }

    double drainBacklog(qint64 firstId, int count)
    {
        QJsonArray orders;
        for (int i = 0; i < count; ++i)
            orders.append(paidOrder(firstId + i));
        const int before = received;
        const double started = bench::nowSeconds();
        server.pushText(compact({ { u"_type"_s, u"orderSubscribe"_s }, { u"code"_s, 0 }, { u"orderList"_s, orders } }));
        spinUntil([&] { return received >= before + count; });
        return (stamps.last() - started) * 1000.0;
    }

    FakeBackend server;
    QWebSocket client;
    QList<double> stamps;
    int received = 0;
};

// The first acknowledgement of a fresh station, with the speech of the default mode: the server
// runs on its own thread, so it takes the acknowledgement while the GUI thread is in speak().
struct FirstAck {
    double ackMs = -1;
    double firstSpeakCallMs = -1;
    // From the push until the announcement has played or was handed to the fallback voice.
    double longestTurnMs = -1;
    bool announced = false;
    QString speechMode;
};

FirstAck measureFirstAckWithDefaultSpeech()
{
    FirstAck result;
    QTemporaryDir dir;
    QSettings settings(dir.filePath(u"station.ini"_s), QSettings::IniFormat);
    SettingsStore store(&settings, dir.filePath(u"config.json"_s));
    SettingsValues values = store.load(defaultSettings()).values();
    values.systemPrintEnabled = false; // receipts go to the stamping printer, never a real queue
    store.save(normalizeSettings(values));
    StampingPrintService printer;
    SettingsController settingsController(&store, store.load(defaultSettings()));
    result.speechMode = settingsController.speechMode();
    FeedbackController feedback(&settingsController);
    TokenStore tokens(&settings);
    tokens.setTokens(u"bench-access"_s, u"bench-refresh"_s);

    QThread serverThread;
    serverThread.start();
    QObject home;
    home.moveToThread(&serverThread);
    FakeBackend* server = nullptr;
    std::atomic<double> ackAt { 0 };
    std::atomic<int> subscribed { 0 };
    QMetaObject::invokeMethod(
        &home,
        [&] {
            server = new FakeBackend;
            server->start();
            QObject::connect(server, &FakeBackend::webSocketTextReceived, server, [&](const QString& text) {
                const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
                const QString type = message.value(u"_type"_s).toString();
                if (type == u"orderNotify"_s && ackAt.load() == 0) {
                    ackAt.store(bench::nowSeconds());
                } else if (type == u"login"_s || type == u"orderSubscribe"_s) {
                    server->pushText(compact({ { u"_type"_s, type }, { u"code"_s, 0 },
                        { u"_requestId"_s, message.value(u"_requestId"_s) } }));
                    if (type == u"orderSubscribe"_s)
                        subscribed.store(1);
                }
            });
        },
        Qt::BlockingQueuedConnection);

    const BackendClock backendClock;
    TransactionSubscriptionService subscription(
        QUrl(server->webSocketUrl().toString() + u"/ws/main"_s), &tokens, backendClock);
    NotificationPipeline::Dependencies deps;
    deps.settingsStore = &store;
    deps.settingsController = &settingsController;
    deps.subscription = &subscription;
    deps.isAuthenticated = [] { return true; };
    deps.printService = [&printer] { return &printer; };
    bool spoken = false;
    bool accepted = false;
    deps.speak = [&](const QString& text) {
        const double started = bench::nowSeconds();
        accepted = feedback.speak(text);
        result.firstSpeakCallMs = (bench::nowSeconds() - started) * 1000.0;
        spoken = true;
        return accepted;
    };
    // The recorded voice's playback ends when its file has played, or failed and went to the system voice.
    QObject::connect(&feedback, &FeedbackController::speechPlaybackActiveChanged, &feedback, [&] {
        if (!feedback.speechPlaybackActive())
            result.announced = true;
    });
    NotificationPipeline pipeline(std::move(deps), PipelineStores());
    QObject::connect(&subscription, &TransactionSubscriptionService::paymentOrderNotified, &pipeline,
        &NotificationPipeline::handleSubscriptionPaymentNotice);
    subscription.startSubscription({ 9 });
    if (spinUntil([&] { return subscribed.load() == 1; })) {
        const double sent = bench::nowSeconds();
        QMetaObject::invokeMethod(server, [server] { server->pushText(noticeFrame(42)); });
        result.longestTurnMs = 0;
        spinUntil([&] { return spoken && ackAt.load() != 0 && (!accepted || result.announced); }, 30000,
            &result.longestTurnMs);
        if (ackAt.load() != 0)
            result.ackMs = (ackAt.load() - sent) * 1000.0;
    }
    subscription.stopSubscription();
    QMetaObject::invokeMethod(
        &home, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    // The recorded voice's joined files go to a cache of this run only.
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.path()));
    QGuiApplication app(argc, argv);
    // The station's own file log, written as the station writes it.
    QTemporaryDir logHome;
    setPersistentLogDirectory(logHome.filePath(u"logs"_s));
    const ScopedPersistentLogWriter logWriter;
    qInstallMessageHandler(installPersistentMessageHandler);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int notices = options.quick ? 100 : 1000;
    const int backlogSize = options.quick ? 100 : 500;
    // Only the backlog tables, for profiling the drain.
    const bool backlogOnly
        = std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::strcmp(arg, "--backlog-only") == 0; });

    // First, before anything has started a speech engine in this process.
    const FirstAck firstAck = backlogOnly ? FirstAck() : measureFirstAckWithDefaultSpeech();

    Station station;
    Floor floor;
    qint64 nextId = 1790000000000000001LL; // beyond 2^53, as real order numbers can be

    // First acknowledgement of a fresh link: push sent -> ack received by the server.
    const qsizetype acksBefore = station.ackStamps.size();
    const double firstSent = bench::nowSeconds();
    QList<double> warmSpeech;
    QList<double> warmPrint;
    station.measureOne(nextId++, warmSpeech, warmPrint);
    spinUntil([&] { return station.ackStamps.size() > acksBefore; });
    const double firstAckMs = (station.ackStamps.value(acksBefore, firstSent) - firstSent) * 1000.0;

    QList<double> toSpeech;
    QList<double> toPrint;
    QList<double> floorLatency;
    if (!backlogOnly) {
        const auto [p99Speech, p99Floor] = bench::measureInTurns(
            { u"push -> speak() p99"_s, u"ms"_s, {}, false },
            [&] {
                QList<double> speech;
                QList<double> print;
                for (int i = 0; i < notices; ++i)
                    station.measureOne(nextId++, speech, print);
                toSpeech += speech;
                toPrint += print;
                return percentile(speech, 0.99);
            },
            { u"frame -> parsed p99"_s, u"ms"_s, {}, false },
            [&] {
                QList<double> latency;
                for (int i = 0; i < notices; ++i)
                    latency.append(floor.measureOne(nextId++));
                floorLatency += latency;
                return percentile(latency, 0.99);
            },
            options.repetitions);
        bench::printTable(
            u"Push notice latency over %1 notices (p99)"_s.arg(notices), p99Speech, p99Floor, u"p99 < 5 ms"_s);
        bench::printNote(u"push -> speak(): p50 %1 ms, p99 %2 ms; push -> print submission: p50 %3 ms, p99 %4 ms"_s
                             .arg(percentile(toSpeech, 0.5), 0, 'f', 3)
                             .arg(percentile(toSpeech, 0.99), 0, 'f', 3)
                             .arg(percentile(toPrint, 0.5), 0, 'f', 3)
                             .arg(percentile(toPrint, 0.99), 0, 'f', 3));
        bench::printNote(u"floor frame -> parsed: p50 %1 ms, p99 %2 ms"_s.arg(percentile(floorLatency, 0.5), 0, 'f', 3)
                             .arg(percentile(floorLatency, 0.99), 0, 'f', 3));
    }

    if (!backlogOnly) {
        Station realVoice(SpeechMode::Real);
        Station speechOff(SpeechMode::Off);
        if (!bench::fillRealVoiceCache()) {
            std::fprintf(stderr, "the recorded voice cache could not be filled\n");
            return 1;
        }
        // Amounts no notice had before: each one joins a new file.
        qint64 nextCents = 100001;
        QList<double> warm;
        realVoice.measureOne(nextId++, warm, warm, nextCents++);
        speechOff.measureOne(nextId++, warm, warm, nextCents++);
        QList<double> realVoiceMain;
        QList<double> speechOffMain;
        const auto [realVoiceCpu, speechOffCpu] = bench::measureInTurns(
            { u"recorded voice, joining only"_s, u"ms"_s, {}, false },
            [&] { return realVoice.cpuPerNotice(nextId, nextCents, notices, realVoiceMain); },
            { u"speech off, whole process"_s, u"ms"_s, {}, false },
            [&] { return speechOff.cpuPerNotice(nextId, nextCents, notices, speechOffMain); }, options.repetitions);
        // The player decodes and plays nothing: the ratio is the joining's, not the playback's.
        bench::printTable(u"CPU per notice of the whole process, recorded voice over %1 notices of distinct "
                          u"amounts, cache at its cap: joining only (no decoding, no output)"_s.arg(notices),
            realVoiceCpu, speechOffCpu, u"<= 2x speech off (ratio >= 0.5)"_s);
        const QString combined = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/sound/combined"_s;
        bench::printNote(
            u"CPU per notice of the main thread alone (median): recorded voice, joining only %1 ms, speech off %2 ms"_s
                .arg(percentile(realVoiceMain, 0.5), 0, 'f', 3)
                .arg(percentile(speechOffMain, 0.5), 0, 'f', 3));
        // The same notices one at a time: every file is joined and started before the next
        // notice, so the main thread also sleeps and wakes for each joined file.
        realVoice.drainPlayer();
        realVoice.paced = true;
        QList<double> pacedCpu;
        QList<double> pacedProcess;
        for (int i = 0; i < 3; ++i)
            pacedProcess.append(realVoice.cpuPerNotice(nextId, nextCents, notices, pacedCpu));
        bench::printNote(
            u"recorded voice one notice at a time, joining only (each waits for its file to start): %1 ms per notice "
            u"on the main thread, %2 ms in the whole process (median of 3 x %3)"_s
                .arg(percentile(pacedCpu, 0.5), 0, 'f', 3)
                .arg(percentile(pacedProcess, 0.5), 0, 'f', 3)
                .arg(notices));
        const bool drained = realVoice.player && realVoice.drainPlayer();
        bench::printNote(
            u"recorded voice: %1 notices spoken, %2 files played%3, %4 joined files in the cache (cap %5)"_s
                .arg(realVoice.speechStamps.size())
                .arg(realVoice.player ? realVoice.player->playedFiles.size() : 0)
                .arg(drained ? QString() : u" (NOT ALL)"_s)
                .arg(QDir(combined).entryList({ u"*.mp3"_s }, QDir::Files).size())
                .arg(RealVoiceCacheLimits().maxFiles));
    }

    QList<double> drainCpu;
    QList<double> floorCpu;
    // The two take turns, so a load spike on this shared machine falls on both.
    const auto [drainOurs, drainFloor] = bench::measureInTurns(
        { u"backlog drain"_s, u"ms"_s, {}, false },
        [&] {
            const double cpu = threadCpuSeconds();
            const double ms = station.drainBacklog(nextId, backlogSize);
            drainCpu.append((threadCpuSeconds() - cpu) * 1000.0);
            nextId += backlogSize;
            return ms;
        },
        { u"backlog read + parse"_s, u"ms"_s, {}, false },
        [&] {
            const double cpu = threadCpuSeconds();
            const double ms = floor.drainBacklog(nextId, backlogSize);
            floorCpu.append((threadCpuSeconds() - cpu) * 1000.0);
            nextId += backlogSize;
            return ms;
        },
        options.repetitions);
    bench::printTable(
        u"Backlog of %1 notices drained"_s.arg(backlogSize), drainOurs, drainFloor, u"<= 3x floor (ratio >= 0.33)"_s);
    bench::printNote(u"main-thread CPU per drain (median; server, resubscription and client included): "
                     u"station %1 ms, floor %2 ms"_s.arg(percentile(drainCpu, 0.5), 0, 'f', 3)
                         .arg(percentile(floorCpu, 0.5), 0, 'f', 3));
    // The default mode is the recorded voice, whose first player needs the audio back end loaded.
    bench::printNote(u"first acknowledgement, speech mode \"%1\" (push sent -> ack at a server thread): %2 ms"_s
                         .arg(firstAck.speechMode)
                         .arg(firstAck.ackMs, 0, 'f', 3));
    const bool firstTurnMet = firstAck.announced && firstAck.longestTurnMs < 50;
    bench::printNote(u"first speak() of a fresh station: the call blocked the GUI thread %1 ms; its longest "
                     u"event-loop turn from the push until the announcement had played or gone to the fallback "
                     u"voice%2: %3 ms (goal < 50 ms: %4)"_s.arg(firstAck.firstSpeakCallMs, 0, 'f', 3)
                         .arg(firstAck.announced ? QString() : u" (NOT ANNOUNCED)"_s)
                         .arg(firstAck.longestTurnMs, 0, 'f', 3)
                         .arg(firstTurnMet ? u"met"_s : u"missed"_s));
    bench::printNote(u"first acknowledgement, recording speech (push sent -> ack at the server): %1 ms"_s.arg(
        firstAckMs, 0, 'f', 3));
    return 0;
}
