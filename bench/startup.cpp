// Start-up of the station (offscreen, private home) to its first shown frame, and its peak memory
// by then, against the smallest Qt Quick program on the same Qt: a later start (consent given,
// the login screen alone) and the very first one (the consent popup over the login screen).
#include "BenchTable.h"
#include "BenchWaits.h"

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

struct StartSample {
    double seconds = 0;
    double peakMegabytes = 0;
    QString logText;
};

// A home, XDG folders and a temporary folder of its own, so runs never meet the single-instance
// guard of another run (or of a station the user has open) and start without saved settings.
QProcessEnvironment privateEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QStringList folders { QStringLiteral("home"), QStringLiteral("config"), QStringLiteral("data"),
        QStringLiteral("cache"), QStringLiteral("runtime"), QStringLiteral("tmp") };
    for (const QString& folder : folders)
        QDir(root).mkpath(folder);
    QFile::setPermissions(root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TMPDIR"), root + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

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
    QProcess process;
    process.setProcessEnvironment(privateEnvironment(root));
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
            sample = StartSample { bench::nowSeconds() - start, 0, QString::fromUtf8(logs) };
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
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    return sample;
}

// A station that has started before: the consent was given, so the login screen shows alone.
void giveConsent(const QString& root)
{
    QDir().mkpath(root + QStringLiteral("/config/Norvaly"));
    QSettings settings(root + QStringLiteral("/config/Norvaly/NorvalyTillmoroPro.conf"), QSettings::NativeFormat);
    settings.setValue(QStringLiteral("privacy/licenseAccepted"), true);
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

    void add(const StartSample& sample)
    {
        seconds.samples << sample.seconds;
        megabytes.samples << sample.peakMegabytes;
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
    const bench::Options options = bench::parseOptions(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString station = bin + QStringLiteral("/NorvalyCashierPro");
    const QString floor = bin + QStringLiteral("/cashier_startup_floor");

    enum class Start { FirstStation, LaterStation, Floor };
    const auto run = [&](Start start) {
        QTemporaryDir root;
        if (!root.isValid())
            qFatal("no temporary folder");
        const bool isStation = start != Start::Floor;
        if (start == Start::LaterStation)
            giveConsent(root.path());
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
    Runs bare { { QStringLiteral("minimal Qt Quick window"), QStringLiteral("s"), {}, false },
        { QStringLiteral("minimal Qt Quick window peak RSS"), QStringLiteral("MB"), {}, false }, {} };
    // The three take turns, so a busy spell on a shared machine falls on all rather than on one.
    for (int i = 0; i < options.repetitions; ++i) {
        first.add(run(Start::FirstStation));
        later.add(run(Start::LaterStation));
        bare.add(run(Start::Floor));
    }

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
    bench::printNote(QStringLiteral("goals: ") + verdict(later));
    bench::printNote(QStringLiteral("goals: ") + verdict(first));
    return 0;
}
