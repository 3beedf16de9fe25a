// The whole station's path of a payment notice: a local WebSocket server sends distinct payment
// notices to the real subscription service and notification pipeline of the page tests' fixture,
// with the station's window live (App.qml offscreen: the cashier page after a login, the floating
// window and its notice window) and the station's file log on. A burst and a steady 40 a second,
// in CPU per notice of the whole process and the burst's throughput, beside the floor: a bare
// QWebSocket client that reads and JSON-parses the same frames. Speech off, and the recorded
// voice's joining only (joined files in a cache at its cap, handed to a player that decodes and
// plays nothing and ends each file at once).

#include "BenchLogin.h"
#include "BenchTable.h"
#include "BenchWaits.h"
#include "DemoNoticeFrame.h"
#include "DemoRoutes.h"
#include "FakeBackend.h"
#include "RealVoiceCacheFill.h"
#include "ShellPageBench.h"
#include "core/PersistentLog.h"
#include "speech/RealVoiceSnippets.h"
#include "speech/SpeechAudioPlayer.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr int steadyIntervalMs = 25; // 40 notices a second

// User and system CPU seconds of every thread of the process.
double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A player whose every file plays to its end on the next turn, as if each notice came after the
// one before had been heard.
class InstantPlayer final : public SpeechAudioPlayer {
public:
    bool isPlaying() const override { return m_playing; }
    void playFile(const QString&) override
    {
        m_playing = true;
        ++played;
        QTimer::singleShot(0, this, [this] {
            if (!m_playing)
                return;
            m_playing = false;
            emit stopped();
            emit mediaEnded();
        });
    }
    void stop() override
    {
        if (!m_playing)
            return;
        m_playing = false;
        emit stopped();
    }
    void setVolume(float) override { }
    void setOutputDeviceName(const QString&) override { }

    static inline int played = 0;

private:
    bool m_playing = false;
};

// What one run of notices cost and how fast it went.
struct Run {
    double cpuMsPerNotice = 0;
    double noticesPerSecond = 0;
    bool complete = true;
};

// Sends count frames, all at once or one every 25 ms, and waits until handled() reaches the
// count; CPU from the first frame to the last one handled.
Run sendNotices(const std::function<void(const QString&)>& push, int count, bool burst, qint64& nextId,
    qint64& nextCents, const std::function<int()>& handled)
{
    const int target = handled() + count;
    const double cpu = processCpuSeconds();
    const double started = bench::nowSeconds();
    if (burst) {
        for (int i = 0; i < count; ++i)
            push(demoNoticeFrame(nextId++, nextCents++));
    } else {
        int sent = 0;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        pace.setInterval(steadyIntervalMs);
        QObject::connect(&pace, &QTimer::timeout, &pace, [&] {
            push(demoNoticeFrame(nextId++, nextCents++));
            if (++sent == count)
                pace.stop();
        });
        pace.start();
        bench::waitAsleepUntil([&] { return sent == count; }, count * steadyIntervalMs * 4 + 10000);
    }
    Run run;
    run.complete = bench::waitAsleepUntil([&] { return handled() >= target; }, 120000 + count * 10);
    const double seconds = bench::nowSeconds() - started;
    run.cpuMsPerNotice = (processCpuSeconds() - cpu) * 1000.0 / count;
    run.noticesPerSecond = count / seconds;
    return run;
}

// The floor: a bare client that reads each frame and parses its JSON.
class Floor {
public:
    Floor()
    {
        server.start();
        QObject::connect(&client, &QWebSocket::textMessageReceived, &client, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.value(u"order"_s).isObject())
                ++received;
        });
        client.open(QUrl(server.webSocketUrl().toString() + u"/ws/floor"_s));
        if (!bench::waitUntil(
                [this] {
                    return client.state() == QAbstractSocket::ConnectedState && server.webSocketClientCount() == 1;
                },
                10000))
            qFatal("the floor's client did not connect");
    }

    FakeBackend server;
    QWebSocket client;
    int received = 0;
};

// Counts the window's notices.
class NoticeCounter : public QObject {
    Q_OBJECT
public slots:
    void count() { ++shown; }

public:
    int shown = 0;
};

// Counts the frames each window draws while counting is on, by the window's title.
class FrameCounter {
public:
    void watch(QQuickWindow* window)
    {
        if (!window)
            return;
        const QString title = window->title().isEmpty() ? u"main"_s : window->title();
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [this, title] {
            if (counting)
                ++frames[title];
        });
        frames.insert(title, 0);
    }

    QMap<QString, int> frames;
    bool counting = false;
};

QObject* contextObject(bench::ShellPageBench& bench, const char* name)
{
    return bench.published(name);
}

void printCpuGoal(const QString& what, double ms, double goalMs)
{
    bench::printNote(u"%1: %2 ms per notice (goal <= %3 ms) [%4]"_s.arg(what)
                         .arg(ms, 0, 'f', 3)
                         .arg(goalMs, 0, 'f', 1)
                         .arg(ms <= goalMs ? u"goal met"_s : u"goal missed"_s));
}

} // namespace

int main(int argc, char** argv)
{
    // The recorded voice's joined files go to a cache of this run only.
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.path()));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QQuickStyle::setStyle(u"Basic"_s);
    // The station's own file log, written as the station writes it.
    QTemporaryDir logHome;
    setPersistentLogDirectory(logHome.filePath(u"logs"_s));
    const ScopedPersistentLogWriter logWriter;
    qInstallMessageHandler(installPersistentMessageHandler);
    const bench::Options options = bench::parseOptions(argc, argv);
    int notices = options.quick ? 100 : 5000;
    // --notices N: a shorter run, for profiling.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--notices") == 0)
            notices = std::max(10, std::atoi(argv[i + 1]));
    }
    // The steady notices are split over the repetitions; each burst sends them all.
    const int steadyPerRun = std::max(10, notices / options.repetitions);
    // Order ids of the size the backend hands out.
    qint64 nextId = 4000000000000001LL;
    qint64 nextCents = 100001; // amounts no notice had before: each one joins a new file

    // The floor first, alone in the process.
    bench::Figure floorBurstRate { u"floor: read + parse"_s, u"notices/s"_s, {}, true };
    bench::Figure floorBurstCpu { u"floor: read + parse"_s, u"ms"_s, {}, false };
    bench::Figure floorSteadyCpu { u"floor: read + parse"_s, u"ms"_s, {}, false };
    {
        Floor floor;
        const auto floorPush = [&floor](const QString& text) { floor.server.pushText(text); };
        for (int i = 0; i < options.repetitions; ++i) {
            const Run burst = sendNotices(floorPush, notices, true, nextId, nextCents, [&] { return floor.received; });
            floorBurstRate.samples << burst.noticesPerSecond;
            floorBurstCpu.samples << burst.cpuMsPerNotice;
            floorSteadyCpu.samples << sendNotices(floorPush, steadyPerRun, false, nextId, nextCents, [&] {
                return floor.received;
            }).cpuMsPerNotice;
        }
    }

    ShellFixture::Options fixtureOptions;
    fixtureOptions.orderControllers = true;
    fixtureOptions.stationSpeech = true;
    fixtureOptions.voicePlayer = [] { return std::make_unique<InstantPlayer>(); };
    bench::ShellPageBench bench(fixtureOptions);
    QObject* settings = contextObject(bench, "settingsController");
    settings->setProperty("desktopFloatingWindowEnabled", true);
    settings->setProperty("desktopAutoMinimizeEnabled", false);
    // A station in service reads a settings file saved long before; the store trusts the stamp of
    // a settled file only, so one saved just now would be read again for every notice. The file is
    // saved as the settings sheet saves it: an empty one (made by opening it to set its time) fails
    // to parse at every notice, with a warning written at once each time.
    const QString configPath = contextObject(bench, "settingsFixture")->property("path").toString();
    const auto setSpeechMode = [settings, &configPath](const QString& mode) {
        settings->setProperty("speechMode", mode);
        bool saved = false;
        QMetaObject::invokeMethod(settings, "save", Q_RETURN_ARG(bool, saved));
        QFile config(configPath);
        if (!saved || !config.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            qFatal("the settings were not saved");
        config.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    };
    setSpeechMode(u"off"_s);
    QMetaObject::invokeMethod(contextObject(bench, "privacyConsentController"), "acceptLicense");
    QQuickWindow* shell = bench.showShell();
    if (!bench::waitUntil([shell] { return shell->property("firstFrameShown").toBool(); }, 10000))
        qFatal("the station window drew no frame");
    bench::logInToFakeBackend(contextObject(bench, "loginController"));
    if (!bench::waitUntil(
            [shell] {
                auto* floating = shell->property("desktopFloatWindow").value<QObject*>();
                return floating && floating->property("visible").toBool() && shell->property("cashierPage").isValid()
                    && shell->property("cashierPage").value<QObject*>();
            },
            10000))
        qFatal("the page or the floating window did not show");
    QObject* pushLink = contextObject(bench, "pushLink");
    QMetaObject::invokeMethod(pushLink, "restart", Q_ARG(QVariantList, QVariantList { DemoRoutes::terminalId }));
    if (!bench::waitUntil(
            [pushLink] {
                bool connected = false;
                QMetaObject::invokeMethod(pushLink, "connected", Q_RETURN_ARG(bool, connected));
                return connected;
            },
            10000))
        qFatal("the push link did not connect");
    // Each notice is handled once the window has shown it: the pipeline and the page had it first.
    NoticeCounter shown;
    const int shownSignal = shell->metaObject()->indexOfSignal("desktopFloatNoticeShown(QString,QString)");
    if (shownSignal < 0)
        qFatal("the window has no notice signal");
    QObject::connect(shell, shell->metaObject()->method(shownSignal), &shown,
        shown.metaObject()->method(shown.metaObject()->indexOfSlot("count()")));
    auto* backend = qobject_cast<FakeBackendHandle*>(contextObject(bench, "fakeBackend"));
    const auto server = [backend](const QString& text) { backend->pushText(text); };
    const auto handled = [&shown] { return shown.shown; };

    // The recorded voice's cache at its cap; the first recorded announcement, timed at the call.
    if (!bench::fillRealVoiceCache())
        qFatal("the recorded voice cache could not be filled");
    QObject* feedback = contextObject(bench, "feedbackController");
    setSpeechMode(u"real"_s);
    double firstSpeakMs = 0;
    {
        const double started = bench::nowSeconds();
        bool accepted = false;
        QMetaObject::invokeMethod(
            feedback, "speak", Q_RETURN_ARG(bool, accepted), Q_ARG(QString, u"成功收款 1.01 元"_s));
        firstSpeakMs = (bench::nowSeconds() - started) * 1000.0;
    }
    // One notice in each mode before any count: the notice window is made by the first.
    for (const QString& mode : { u"off"_s, u"real"_s }) {
        setSpeechMode(mode);
        sendNotices(server, 1, true, nextId, nextCents, handled);
    }

    // What the station costs with no notice at all: its timers and animations, which a steady
    // stream's per-notice figure carries too. Taken once the bubble of the notices above has gone
    // and the order list they asked for has come: what they left behind is no idle cost.
    double idleMsPerSecond = 0;
    {
        const auto bubbleShown = [shell] {
            auto* bubble = shell->property("desktopFloatNoticeWindow").value<QObject*>();
            return bubble && bubble->property("visible").toBool();
        };
        if (!bench::waitAsleepUntil([&] { return !bubbleShown(); }, 30000))
            qFatal("the notice bubble did not hide");
        const double cpu = processCpuSeconds();
        QTimer idle;
        idle.setSingleShot(true);
        idle.start(3000);
        bench::waitAsleepUntil([&idle] { return !idle.isActive(); }, 10000);
        idleMsPerSecond = (processCpuSeconds() - cpu) * 1000.0 / 3.0;
    }

    // The station's windows drawn at the steady pace, speech off: the notice changes the bubble only.
    FrameCounter frames;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        frames.watch(qobject_cast<QQuickWindow*>(window));

    bench::Figure burstRate { u"station: notice handled"_s, u"notices/s"_s, {}, true };
    bench::Figure burstCpu { u"station, speech off"_s, u"ms"_s, {}, false };
    bench::Figure steadyOff { u"station, speech off"_s, u"ms"_s, {}, false };
    bench::Figure steadyReal { u"station, recorded voice, joining only"_s, u"ms"_s, {}, false };
    bool complete = true;
    const int playedBefore = InstantPlayer::played;
    for (int i = 0; i < options.repetitions; ++i) {
        setSpeechMode(u"off"_s);
        const Run burst = sendNotices(server, notices, true, nextId, nextCents, handled);
        burstRate.samples << burst.noticesPerSecond;
        burstCpu.samples << burst.cpuMsPerNotice;
        frames.counting = true;
        const Run off = sendNotices(server, steadyPerRun, false, nextId, nextCents, handled);
        frames.counting = false;
        steadyOff.samples << off.cpuMsPerNotice;
        setSpeechMode(u"real"_s);
        const Run real = sendNotices(server, steadyPerRun, false, nextId, nextCents, handled);
        steadyReal.samples << real.cpuMsPerNotice;
        complete = complete && burst.complete && off.complete && real.complete;
    }
    setSpeechMode(u"off"_s);
    // The last notice is shown before its file is joined and played: wait for it, bounded.
    const int spoken = steadyReal.samples.size() * steadyPerRun;
    bench::waitAsleepUntil([&] { return InstantPlayer::played - playedBefore >= spoken; }, 5000);

    bench::printTable(u"Whole station, burst of %1 distinct payment notices: throughput until all shown"_s.arg(notices),
        burstRate, floorBurstRate, u">= 1000 notices/s"_s);
    bench::printTable(u"Whole station, burst of %1: CPU per notice, whole process"_s.arg(notices), burstCpu,
        floorBurstCpu, u"(at most 1 ms, in the notes)"_s);
    printCpuGoal(u"burst, speech off (median)"_s, burstCpu.median(), 1.0);
    bench::printTable(u"Whole station, %1 notices a second (%2 a repetition): CPU per notice, whole process"_s
                          .arg(1000 / steadyIntervalMs)
                          .arg(steadyPerRun),
        steadyOff, floorSteadyCpu, u"(at most 1 ms, in the notes)"_s);
    printCpuGoal(u"steady, speech off (median)"_s, steadyOff.median(), 1.0);
    // The floor pays the same pace of wake-ups (the sending timer, the socket, the waits' tick):
    // what is left is the station's own work for one notice.
    bench::printNote(u"steady, speech off: the station's own share over the floor's read + parse: %1 ms per notice "
                     u"(%2 - %3)"_s.arg(steadyOff.median() - floorSteadyCpu.median(), 0, 'f', 3)
                         .arg(steadyOff.median(), 0, 'f', 3)
                         .arg(floorSteadyCpu.median(), 0, 'f', 3));
    const int steadyOffNotices = steadyOff.samples.size() * steadyPerRun;
    for (auto it = frames.frames.cbegin(); it != frames.frames.cend(); ++it)
        bench::printNote(u"steady, speech off: window \"%1\" drew %2 frames for %3 notices"_s.arg(it.key())
                             .arg(it.value())
                             .arg(steadyOffNotices));
    // Its player decodes and plays nothing: the ratio is the joining's, not the playback's.
    bench::printTable(u"Whole station, %1 notices a second: recorded voice beside speech off, CPU per notice, "
                      u"whole process: joining only (no decoding, no output)"_s.arg(1000 / steadyIntervalMs),
        steadyReal, steadyOff, u"<= 2x speech off (ratio >= 0.5)"_s);
    bench::printNote(
        u"steady, recorded voice, joining only: the station's own share over the floor's read + parse: %1 ms per "
        u"notice, %2x the speech-off share"_s.arg(steadyReal.median() - floorSteadyCpu.median(), 0, 'f', 3)
            .arg((steadyReal.median() - floorSteadyCpu.median())
                    / std::max(0.001, steadyOff.median() - floorSteadyCpu.median()),
                0, 'f', 2));
    bench::printNote(u"the station idle (no notice, the same waits): %1 ms CPU a second, %2 ms per notice at 40 a "
                     u"second"_s.arg(idleMsPerSecond, 0, 'f', 1)
                         .arg(idleMsPerSecond * steadyIntervalMs / 1000.0, 0, 'f', 3));
    bench::printNote(
        u"the first recorded announcement's speak() call returned after %1 ms (its player plays nothing: the "
        u"station's media player is not made here)"_s.arg(firstSpeakMs, 0, 'f', 1));
    bench::printNote(u"recorded voice, joining only: %1 files handed to the player for %2 notices spoken%3"_s
                         .arg(InstantPlayer::played - playedBefore)
                         .arg(spoken)
                         .arg(complete ? QString() : u"; SOME NOTICES WERE NOT SHOWN"_s));
    bench.closePage();
    return complete ? 0 : 1;
}

#include "notice_path.moc"
