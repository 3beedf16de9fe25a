// Start-up of the station (offscreen, private home) to its first shown frame, and its peak memory
// by then and two seconds later, against the smallest Qt Quick program on the same Qt: the start a
// shop sees every morning (the login kept: the cashier page first), a later start without a kept
// login (the login screen alone) and the very first one (the consent popup over the login screen).
#include "BenchTable.h"
#include "BenchWaits.h"
#include "CounterScreen.h"
#include "StationProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <optional>

namespace {

// What the first frame cost, and the peak two seconds on: what the window made right after its
// frame (the floating window, the tray, the warm-ups) is memory the shop pays for as well.
constexpr int settleMs = 2000;

struct StartSample {
    double seconds = 0;
    double peakMegabytes = 0;
    double settledPeakMegabytes = 0;
    QString logText;
};

// Every "*.log" file under folder together (the station's log file is named by date).
QByteArray readLogs(const QString& folder)
{
    QByteArray text;
    QDirIterator it(folder, { QStringLiteral("*.log") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return text;
}

// The station's own start-up milestones ("Startup milestone: <name> elapsedMs= <n>"), in ms.
QList<QPair<QString, double>> milestones(const QString& logText)
{
    QList<QPair<QString, double>> found;
    static const QRegularExpression pattern(QStringLiteral("Startup milestone: ([a-z-]+) elapsedMs= ?([0-9]+)"));
    for (const QRegularExpressionMatch& match : pattern.globalMatch(logText))
        found.append({ match.captured(1), match.captured(2).toDouble() });
    return found;
}

// Starts the program, polls its log folder for the milestone and the peak memory it logs at that
// frame, ends it.
std::optional<StartSample> startOnce(
    const QString& program, const QStringList& arguments, const QString& logFolder, const QString& root)
{
    // On a counter's screen: the station lays out the wide page a shop sees, not the narrow one of the
    // offscreen platform's own screen.
    QProcessEnvironment environment = bench::privateEnvironment(root);
    if (!useCounterScreen(environment, root))
        qFatal("the screen file could not be written");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const double start = bench::nowSeconds();
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return std::nullopt;
    std::optional<StartSample> sample;
    while (bench::nowSeconds() - start < 30) {
        const QByteArray logs = readLogs(logFolder);
        if (logs.contains("first-frame")) {
            sample = StartSample { bench::nowSeconds() - start, 0, 0, QString::fromUtf8(logs) };
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        QThread::usleep(500);
    }
    // Both programs log their own peak right at the frame, the station the line after the
    // milestone, the floor in its marker file: a peak read from here would include a little of
    // what the program does next, and more of it for the slower reader.
    static const QRegularExpression reported(QStringLiteral("Startup memory: first-frame peakRssKb= ?([0-9]+)"));
    while (sample && sample->peakMegabytes == 0) {
        const QRegularExpressionMatch match = reported.match(sample->logText);
        if (match.hasMatch()) {
            sample->peakMegabytes = match.captured(1).toDouble() / 1024.0;
            break;
        }
        if (bench::nowSeconds() - start >= 30 || process.state() != QProcess::Running) {
            sample.reset(); // no peak logged at the frame
            break;
        }
        QThread::usleep(500);
        sample->logText = QString::fromUtf8(readLogs(logFolder));
    }
    if (sample) {
        const double settled = start + sample->seconds + settleMs / 1000.0;
        while (bench::nowSeconds() < settled && process.state() == QProcess::Running)
            QThread::usleep(10000);
        sample->settledPeakMegabytes = bench::peakMegabytes(QString::number(process.processId()));
        if (sample->settledPeakMegabytes == 0)
            sample.reset(); // ended before it settled
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    return sample;
}

// A station whose login was kept: a session saved where and as the station keeps it, so the
// cashier page is its first screen. The station's addresses stay the built-in placeholders: the
// first frame waits for no answer, and the calls that follow fail as a station's do offline.
void keepLogin(const bench::StationHome& home)
{
    if (!home.keepLogin(QStringLiteral("bench-access-token"), QStringLiteral("bench-refresh-token"),
            QStringLiteral("bench-account")))
        qFatal("the kept login could not be saved");
}

// The milestones' medians in the order the station logs them.
QString milestoneMedians(const QList<QPair<QString, QList<double>>>& found)
{
    QStringList phases;
    for (const auto& [name, samples] : found)
        phases << QStringLiteral("%1 %2").arg(name).arg(
            bench::Figure { name, QStringLiteral("ms"), samples, false }.median(), 0, 'f', 0);
    return phases.join(QStringLiteral(", "));
}

struct Runs {
    bench::Figure seconds;
    bench::Figure megabytes;
    QList<QPair<QString, QList<double>>> milestones;
    bench::Figure settledMegabytes {};

    void add(const StartSample& sample)
    {
        seconds.samples << sample.seconds;
        megabytes.samples << sample.peakMegabytes;
        settledMegabytes.samples << sample.settledPeakMegabytes;
        for (const auto& [name, ms] : ::milestones(sample.logText)) {
            auto it
                = std::find_if(milestones.begin(), milestones.end(), [&](const auto& m) { return m.first == name; });
            if (it == milestones.end())
                milestones.append({ name, { ms } });
            else
                it->second << ms;
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
    QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
    const bench::Options options = bench::parseOptions(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString station = bin + QStringLiteral("/NorvalyCashierPro");
    const QString floor = bin + QStringLiteral("/cashier_startup_floor");

    enum class Start { FirstStation, LaterStation, SavedSession, Floor };
    const auto run = [&](Start start) {
        QTemporaryDir root;
        if (!root.isValid())
            qFatal("no temporary folder");
        const bool isStation = start != Start::Floor;
        if (isStation) {
            const bench::StationHome home(root.path());
            if (start != Start::FirstStation)
                home.giveConsent();
            if (start == Start::SavedSession)
                keepLogin(home);
        }
        const QString logs
            = isStation ? root.filePath(QStringLiteral("data")) : root.filePath(QStringLiteral("marker"));
        QDir().mkpath(root.filePath(QStringLiteral("marker")));
        const QStringList arguments
            = isStation ? QStringList() : QStringList { root.filePath(QStringLiteral("marker/first-frame.log")) };
        const std::optional<StartSample> sample = startOnce(isStation ? station : floor, arguments, logs, root.path());
        if (!sample)
            qFatal("%s showed no first frame", qPrintable(isStation ? station : floor));
        return *sample;
    };

    // The first starts pay for cold disk caches; they are not counted.
    run(Start::FirstStation);
    run(Start::Floor);
    Runs first { { QStringLiteral("first start (consent popup)"), QStringLiteral("s"), {}, false },
        { QStringLiteral("first start peak RSS"), QStringLiteral("MB"), {}, false }, {} };
    Runs later { { QStringLiteral("later start (login screen)"), QStringLiteral("s"), {}, false },
        { QStringLiteral("later start peak RSS"), QStringLiteral("MB"), {}, false }, {} };
    Runs saved { { QStringLiteral("saved-session start (cashier page)"), QStringLiteral("s"), {}, false },
        { QStringLiteral("saved-session start peak RSS"), QStringLiteral("MB"), {}, false }, {} };
    Runs bare { { QStringLiteral("minimal Qt Quick window"), QStringLiteral("s"), {}, false },
        { QStringLiteral("minimal Qt Quick window peak RSS"), QStringLiteral("MB"), {}, false }, {} };
    for (Runs* runs : { &first, &later, &saved, &bare })
        runs->settledMegabytes
            = { runs->megabytes.label + QStringLiteral(" 2 s later"), QStringLiteral("MB"), {}, false };
    // The four take turns, so a busy spell on a shared machine falls on all rather than on one.
    for (int i = 0; i < options.repetitions; ++i) {
        saved.add(run(Start::SavedSession));
        first.add(run(Start::FirstStation));
        later.add(run(Start::LaterStation));
        bare.add(run(Start::Floor));
    }

    // The morning's start: its own goals, both memory readings.
    const QString savedMemoryGoal = QStringLiteral("<= 2.5x the floor's peak (ratio >= 0.4)");
    bench::printTable(
        QStringLiteral("bench_startup: exec to the saved session's first frame (login kept: the cashier page first)"),
        saved.seconds, bare.seconds, QStringLiteral("<= 3x the floor's time (ratio >= 0.33)"));
    bench::printNote(QStringLiteral("station milestones, median ms after main: ") + milestoneMedians(saved.milestones));
    bench::printTable(QStringLiteral("bench_startup: peak resident memory at that frame"), saved.megabytes,
        bare.megabytes, savedMemoryGoal);
    bench::printTable(QStringLiteral("bench_startup: peak resident memory 2 s after that frame"),
        saved.settledMegabytes, bare.settledMegabytes, savedMemoryGoal);

    const QString timeGoal = QStringLiteral("<= 3x the floor's time (ratio >= 0.33)");
    const QString memoryGoal = QStringLiteral("<= 2x the floor's peak (ratio >= 0.5)");
    bench::printTable(QStringLiteral("bench_startup: exec to the login window's first frame, offscreen, private home"),
        later.seconds, bare.seconds, timeGoal);
    bench::printNote(QStringLiteral("station milestones, median ms after main: ") + milestoneMedians(later.milestones));
    bench::printTable(QStringLiteral("bench_startup: peak resident memory at that frame"), later.megabytes,
        bare.megabytes, memoryGoal);
    bench::printTable(QStringLiteral("bench_startup: the very first start, consent popup over the login screen"),
        first.seconds, bare.seconds, timeGoal);
    bench::printNote(QStringLiteral("station milestones, median ms after main: ") + milestoneMedians(first.milestones));
    bench::printTable(QStringLiteral("bench_startup: peak resident memory at that frame"), first.megabytes,
        bare.megabytes, memoryGoal);

    const auto metOrMissed = [](bool met) { return met ? QStringLiteral("met") : QStringLiteral("missed"); };
    // Against the floor and against the absolute goals (0.6 s, 120 MB):
    // one can be met while the other is missed, so both are printed.
    const auto verdict = [&](const Runs& runs) {
        const double time = runs.seconds.median() / bare.seconds.median();
        const double memory = runs.megabytes.median() / bare.megabytes.median();
        return QStringLiteral("%1: ratio goals: time %2x the floor's (%3), memory %4x (%5); absolute goals: "
                              "%6 s (< 0.6 s: %7), %8 MB (< 120 MB: %9)")
            .arg(runs.seconds.label)
            .arg(time, 0, 'f', 2)
            .arg(metOrMissed(time <= 3))
            .arg(memory, 0, 'f', 2)
            .arg(metOrMissed(memory <= 2))
            .arg(runs.seconds.median(), 0, 'f', 3)
            .arg(metOrMissed(runs.seconds.median() < 0.6))
            .arg(runs.megabytes.median(), 0, 'f', 1)
            .arg(metOrMissed(runs.megabytes.median() < 120));
    };
    // Each reading's verdict with the spread of the per-run ratios (the runs took turns).
    const auto savedVerdict
        = [&](const QString& what, const bench::Figure& ours, const bench::Figure& floorFigure, double goal) {
              const double ratio = ours.median() / floorFigure.median();
              return QStringLiteral("%1: %2x the floor's (goal <= %3x): %4; per run %5")
                  .arg(what)
                  .arg(ratio, 0, 'f', 2)
                  .arg(goal, 0, 'f', 1)
                  .arg(metOrMissed(ratio <= goal))
                  .arg(bench::ratioSpread(ours, floorFigure));
          };
    bench::printNote(QStringLiteral("goals: saved-session start: ")
        + savedVerdict(QStringLiteral("time to the first frame"), saved.seconds, bare.seconds, 3.0));
    bench::printNote(QStringLiteral("goals: saved-session start: ")
        + savedVerdict(QStringLiteral("peak memory at the frame"), saved.megabytes, bare.megabytes, 2.5));
    bench::printNote(QStringLiteral("goals: saved-session start: ")
        + savedVerdict(QStringLiteral("peak memory 2 s later"), saved.settledMegabytes, bare.settledMegabytes, 2.5));
    bench::printNote(QStringLiteral("goals: ") + verdict(later));
    bench::printNote(QStringLiteral("goals: ") + verdict(first));
    return 0;
}
