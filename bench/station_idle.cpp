// The real station program at rest and at a steady stream of payment notices: the program of the
// build, offscreen with the counter's screen, its login kept (the cashier page and the floating
// window up) against the tests' fake backend over real sockets, speech off. Its CPU is read from
// the system for the whole process. Floors, each a program of its own measured the same way: the
// smallest Qt Quick window at rest, and the smallest push client (read, parse, acknowledge) at the
// same pace.
#include "BenchTable.h"
#include "BenchWaits.h"
#include "CounterScreen.h"
#include "DemoNoticeFrame.h"
#include "DemoRoutes.h"
#include "FakeBackend.h"
#include "StationProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int steadyIntervalMs = 25; // 40 notices a second

// Sleeps in the event loop (the fake backend answers meanwhile) for ms.
void rest(int ms)
{
    QTimer done;
    done.setSingleShot(true);
    done.start(ms);
    bench::waitAsleepUntil([&done] { return !done.isActive(); }, ms + 10000);
}

// A program of the bench's, ended by its pid when the bench is done with it.
class Program {
public:
    Program(const QString& path, const QStringList& arguments, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(path, arguments);
        if (!m_process.waitForStarted(10000))
            qFatal("%s did not start", qPrintable(path));
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    double cpuSeconds() const { return bench::processCpuSeconds(m_process.processId()); }

private:
    QProcess m_process;
};

// CPU ms a second of a program at rest, over a window of windowMs.
double idleMsPerSecond(const Program& program, int windowMs)
{
    const double cpu = program.cpuSeconds();
    const double started = bench::nowSeconds();
    rest(windowMs);
    return (program.cpuSeconds() - cpu) * 1000.0 / (bench::nowSeconds() - started);
}

// Pushes count notices at 40 a second and waits for each one's acknowledgement; CPU ms per notice
// of the program from the first push to a short while after the last acknowledgement, when what
// a notice set off has run.
double steadyMsPerNotice(
    FakeBackend& backend, const Program& program, int count, qint64& nextId, const std::function<int()>& acked)
{
    const int target = acked() + count;
    const double cpu = program.cpuSeconds();
    int sent = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    pace.setInterval(steadyIntervalMs);
    QObject::connect(&pace, &QTimer::timeout, &pace, [&] {
        backend.pushText(demoNoticeFrame(nextId, 100000 + nextId % 100000));
        ++nextId;
        if (++sent == count)
            pace.stop();
    });
    pace.start();
    if (!bench::waitAsleepUntil([&] { return acked() >= target; }, count * steadyIntervalMs * 4 + 30000))
        qFatal("the notices were not all acknowledged");
    rest(300);
    return (program.cpuSeconds() - cpu) * 1000.0 / count;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(u"Norvaly"_s);
    QCoreApplication::setApplicationName(u"NorvalyTillmoroPro"_s);
    const bench::Options options = bench::parseOptions(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const int settleMs = options.quick ? 3000 : 15000;
    const int idleWindowMs = options.quick ? 1000 : 5000;
    const int steadyCount = options.quick ? 20 : 200;

    FakeBackend backend;
    DemoRoutes::install(backend);
    backend.setRecording(false);
    if (!backend.start())
        qFatal("the fake backend did not start");
    int acked = 0;
    bool subscribed = false;
    QObject::connect(&backend, &FakeBackend::webSocketTextReceived, &backend, [&](const QString& text) {
        if (text.contains("\"orderNotify\""_L1) && text.contains("\"code\":0"_L1))
            ++acked;
        if (text.contains("\"orderSubscribe\""_L1))
            subscribed = true;
    });
    const auto ackedCount = [&acked] { return acked; };
    qint64 nextId = 4000000000000001LL;

    QTemporaryDir root;
    if (!root.isValid())
        qFatal("no temporary folder");

    // The floors first, each alone: the push client would get the station's notices too.
    bench::Figure floorIdle { u"minimal Qt Quick window"_s, u"ms/s"_s, {}, false };
    bench::Figure floorSteady { u"push client: read, parse, ack"_s, u"ms"_s, {}, false };
    {
        const QString folder = root.filePath(u"floor"_s);
        QDir().mkpath(folder);
        const Program window(
            bin + u"/cashier_startup_floor"_s, { folder + u"/first-frame.log"_s }, bench::privateEnvironment(folder));
        const Program client(bin + u"/cashier_notice_floor"_s, { backend.webSocketUrl().toString() + u"/ws/floor"_s },
            bench::privateEnvironment(folder));
        if (!bench::waitAsleepUntil([&backend] { return backend.webSocketClientCount() == 1; }, 10000))
            qFatal("the floor's push client did not connect");
        rest(settleMs / 3);
        for (int i = 0; i < options.repetitions; ++i) {
            floorIdle.samples << idleMsPerSecond(window, idleWindowMs);
            floorSteady.samples << steadyMsPerNotice(backend, client, steadyCount, nextId, ackedCount);
        }
    }
    bench::waitAsleepUntil([&backend] { return backend.webSocketClientCount() == 0; }, 10000);

    // The station, as a shop leaves it running: consent given, login kept, speech off.
    const QString home = root.filePath(u"station"_s);
    QDir().mkpath(home);
    QProcessEnvironment env = bench::privateEnvironment(home);
    const QString api = backend.baseUrl().toString() + u"/"_s;
    const QString push = backend.webSocketUrl().toString() + u"/"_s;
    qputenv("NORVALY_API_BASE_URL", api.toUtf8());
    qputenv("NORVALY_WEBSOCKET_URL", push.toUtf8());
    {
        const bench::StationHome station(home);
        station.giveConsent();
        const bool saved = station.keepLogin(QString::fromLatin1(DemoRoutes::accessToken),
                               QString::fromLatin1(DemoRoutes::refreshToken), QString::fromLatin1(DemoRoutes::account))
            && station.saveSettings([](SettingsValues& values) {
                   values.speechMode = SpeechMode::Off;
                   values.desktopFloatingWindowEnabled = true;
                   values.desktopAutoMinimizeEnabled = false;
               });
        if (!saved)
            qFatal("the station's home could not be prepared");
        if (!useCounterScreen(env, home))
            qFatal("no screen file");
    }
    env.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
    env.insert(u"NORVALY_API_BASE_URL"_s, api);
    env.insert(u"NORVALY_WEBSOCKET_URL"_s, push);
    const Program station(bin + u"/NorvalyCashierPro"_s, {}, env);
    if (!bench::waitAsleepUntil([&] { return subscribed || !station.running(); }, 60000) || !station.running())
        qFatal("the station did not subscribe to its notices");
    // One notice before any count: the floating window's notice window is made by the first.
    steadyMsPerNotice(backend, station, 1, nextId, ackedCount);
    rest(settleMs);

    bench::Figure stationIdle { u"station at rest"_s, u"ms/s"_s, {}, false };
    bench::Figure stationSteady { u"station, speech off"_s, u"ms"_s, {}, false };
    for (int i = 0; i < options.repetitions; ++i) {
        stationIdle.samples << idleMsPerSecond(station, idleWindowMs);
        stationSteady.samples << steadyMsPerNotice(backend, station, steadyCount, nextId, ackedCount);
        // The notices' bubble and what they asked for are over before the next rest is read.
        rest(settleMs / 2);
    }
    if (!station.running())
        qFatal("the station ended during the bench");

    bench::printTable(u"Real station at rest, %1 s after its push channel settled: CPU a second, whole process"_s.arg(
                          settleMs / 1000),
        stationIdle, floorIdle, u"(under 1 ms/s, in the notes)"_s);
    bench::printTable(u"Real station, %1 notices a second (%2 a repetition): CPU per notice, whole process"_s
                          .arg(1000 / steadyIntervalMs)
                          .arg(steadyCount),
        stationSteady, floorSteady, u"(at most 1 ms, in the notes)"_s);
    const auto goal
        = [](const QString& what, const bench::Figure& figure, const QString& unit, double limit, bool strictly) {
              const bool met = strictly ? figure.median() < limit : figure.median() <= limit;
              bench::printNote(u"%1: median %2 %3 (min %4, max %5; goal %6 %7 %3) [%8]"_s.arg(what)
                                   .arg(figure.median(), 0, 'f', 3)
                                   .arg(unit)
                                   .arg(figure.min(), 0, 'f', 3)
                                   .arg(figure.max(), 0, 'f', 3)
                                   .arg(strictly ? u"<"_s : u"<="_s)
                                   .arg(limit, 0, 'f', 1)
                                   .arg(met ? u"goal met"_s : u"goal missed"_s));
          };
    goal(u"station at rest"_s, stationIdle, u"ms/s"_s, 1.0, true);
    goal(u"steady notice, speech off"_s, stationSteady, u"ms"_s, 1.0, false);
    bench::printNote(u"steady notice: the station's own share over the push client's: %1 ms per notice"_s.arg(
        stationSteady.median() - floorSteady.median(), 0, 'f', 3));
    return 0;
}
