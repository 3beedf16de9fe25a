// Start-up of the station (offscreen, private home) to its first shown frame, and its peak memory
// by then, against the smallest Qt Quick program on the same Qt.
#include "BenchTable.h"
#include "BenchWaits.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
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

// Starts the program, polls its log folder for the milestone, reads its peak memory, ends it.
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
            sample = StartSample { bench::nowSeconds() - start,
                bench::peakMegabytes(QString::number(process.processId())), QString::fromUtf8(logs) };
            break;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        QThread::usleep(500);
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
    return sample;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString station = bin + QStringLiteral("/NorvalyCashierPro");
    const QString floor = bin + QStringLiteral("/cashier_startup_floor");

    QList<double> stationMegabytes;
    QList<double> floorMegabytes;
    QMap<QString, QList<double>> stationMilestones;
    const auto run = [&stationMilestones](const QString& program, bool isStation, QList<double>& megabytes) {
        QTemporaryDir root;
        if (!root.isValid())
            qFatal("no temporary folder");
        const QString logs
            = isStation ? root.filePath(QStringLiteral("data")) : root.filePath(QStringLiteral("marker"));
        QDir().mkpath(root.filePath(QStringLiteral("marker")));
        const QStringList arguments
            = isStation ? QStringList() : QStringList { root.filePath(QStringLiteral("marker/first-frame.log")) };
        const std::optional<StartSample> sample = startOnce(program, arguments, logs, root.path());
        if (!sample)
            qFatal("%s showed no first frame", qPrintable(program));
        megabytes << sample->peakMegabytes;
        for (const auto& [name, ms] : milestones(sample->logText))
            stationMilestones[name] << ms;
        return sample->seconds;
    };

    run(station, true, stationMegabytes); // the first starts pay for cold disk caches; they are not counted
    run(floor, false, floorMegabytes);
    stationMegabytes.clear();
    floorMegabytes.clear();
    stationMilestones.clear();
    // The two take turns, so a busy spell on a shared machine falls on both rather than on one.
    bench::Figure ours { QStringLiteral("NorvalyCashierPro to first frame"), QStringLiteral("s"), {}, false };
    bench::Figure peer { QStringLiteral("minimal Qt Quick window"), QStringLiteral("s"), {}, false };
    for (int i = 0; i < options.repetitions; ++i) {
        ours.samples.append(run(station, true, stationMegabytes));
        peer.samples.append(run(floor, false, floorMegabytes));
    }
    bench::printTable(QStringLiteral("bench_startup: exec to first frame, offscreen, private home"), ours, peer,
        QStringLiteral("< 0.6 s, <= 3x the floor's time (ratio >= 0.33)"));

    const bench::Figure ourMemory { QStringLiteral("NorvalyCashierPro peak RSS"), QStringLiteral("MB"),
        stationMegabytes, false };
    const bench::Figure peerMemory { QStringLiteral("minimal Qt Quick window peak RSS"), QStringLiteral("MB"),
        floorMegabytes, false };
    bench::printTable(QStringLiteral("bench_startup: peak resident memory at the first frame"), ourMemory, peerMemory,
        QStringLiteral("< 120 MB"));
    // Where the station's own clock (from main) puts its milestones: which phase to look at first.
    QList<QPair<double, QString>> medians;
    for (auto it = stationMilestones.cbegin(); it != stationMilestones.cend(); ++it)
        medians.append({ bench::Figure { it.key(), QStringLiteral("ms"), it.value(), false }.median(), it.key() });
    std::sort(medians.begin(), medians.end());
    QStringList phases;
    for (const auto& [ms, name] : medians)
        phases << QStringLiteral("%1 %2").arg(name).arg(ms, 0, 'f', 0);
    bench::printNote(QStringLiteral("station milestones, median ms after main: ") + phases.join(QStringLiteral(", ")));
    bench::printNote(QStringLiteral("goals: time %1 (median %2 s), memory %3 (median %4 MB), %5x the floor's time")
                         .arg(ours.median() < 0.6 ? QStringLiteral("met") : QStringLiteral("missed"))
                         .arg(ours.median(), 0, 'f', 3)
                         .arg(ourMemory.median() < 120 ? QStringLiteral("met") : QStringLiteral("missed"))
                         .arg(ourMemory.median(), 0, 'f', 1)
                         .arg(peer.median() > 0 ? ours.median() / peer.median() : 0, 0, 'f', 2));
    return 0;
}
