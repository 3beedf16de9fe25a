#include "BenchTable.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace bench {

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            options.quick = true;
        else if (std::strcmp(argv[i], "--repetitions") == 0 && i + 1 < argc)
            options.repetitions = std::max(1, std::atoi(argv[++i]));
    }
    if (!options.quick)
        options.repetitions = std::max(5, options.repetitions);
    else
        options.repetitions = std::min(options.repetitions, 3);
    return options;
}

namespace {
QList<double> sorted(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values;
}
}

double Figure::min() const
{
    return samples.isEmpty() ? 0 : sorted(samples).first();
}

double Figure::max() const
{
    return samples.isEmpty() ? 0 : sorted(samples).last();
}

double Figure::median() const
{
    if (samples.isEmpty())
        return 0;
    const QList<double> s = sorted(samples);
    const qsizetype n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

Figure measure(
    const QString& label, const QString& unit, bool higherIsBetter, int repetitions, const std::function<double()>& fn)
{
    Figure figure { label, unit, {}, higherIsBetter };
    for (int i = 0; i < repetitions; ++i)
        figure.samples.append(fn());
    return figure;
}

std::pair<Figure, Figure> measureInTurns(const Figure& ours, const std::function<double()>& oursFn, const Figure& peer,
    const std::function<double()>& peerFn, int repetitions)
{
    std::pair<Figure, Figure> figures { ours, peer };
    for (int i = 0; i < repetitions; ++i) {
        figures.first.samples.append(oursFn());
        figures.second.samples.append(peerFn());
    }
    return figures;
}

namespace {
// Whether the figures meet a goal written in one of the tables' usual forms: "ratio >= R",
// ">= Nx …", "<= Nx …" or "at most Nx …" (of the peer's time), ">= N <unit>" (the project's median),
// "p50 <= floor + N <unit>". A goal in parentheses, or "none", is no goal here; one with more than one
// condition, or in another form, is left to the program's notes.
QString goalVerdict(const QString& goal, double ratio, const Figure& ours, const Figure& peer)
{
    const QString text = goal.trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char('(')) || text.startsWith(QLatin1String("none")))
        return QStringLiteral("no goal at this size");
    const QString number = QStringLiteral("(\\d+(?:\\.\\d+)?)");
    double threshold = -1;
    // A stated ratio decides; it is the form a goal takes when it names the peer's time.
    if (const auto m = QRegularExpression(QStringLiteral("ratio >= ") + number).match(text); m.hasMatch())
        threshold = m.captured(1).toDouble();
    else if (const QString plain = QString(text).remove(QRegularExpression(QStringLiteral("\\([^)]*\\)")));
             plain.contains(QLatin1Char(',')) || plain.contains(QLatin1String(" and ")))
        return {};
    else if (const auto m = QRegularExpression(QStringLiteral("^>= ") + number + QStringLiteral("x\\b")).match(text);
             m.hasMatch())
        threshold = m.captured(1).toDouble();
    else if (const auto m
             = QRegularExpression(QStringLiteral("^(?:<=|at most) ") + number + QStringLiteral("x\\b")).match(text);
             m.hasMatch())
        threshold = 1.0 / m.captured(1).toDouble();
    else if (const auto m = QRegularExpression(QStringLiteral("^>= ") + number + QStringLiteral(" (\\S+)")).match(text);
             m.hasMatch() && m.captured(2) == ours.unit)
        return ours.median() >= m.captured(1).toDouble() ? QStringLiteral("goal met") : QStringLiteral("goal missed");
    else if (const auto m
             = QRegularExpression(QStringLiteral("^p50 <= floor \\+ ") + number + QStringLiteral(" (\\S+)$"))
                   .match(text);
             m.hasMatch() && m.captured(2) == ours.unit)
        return ours.median() - peer.median() <= m.captured(1).toDouble() ? QStringLiteral("goal met")
                                                                         : QStringLiteral("goal missed");
    if (threshold <= 0 || ratio <= 0)
        return {};
    // The ratio itself, not as printed: 2.02x the floor rounds to 0.50 and is still over a 2x goal.
    return ratio >= threshold - 1e-9 ? QStringLiteral("goal met") : QStringLiteral("goal missed");
}
} // namespace

void printTable(const QString& title, const Figure& ours, const Figure& peer, const QString& goal)
{
    const auto row = [](const Figure& f) {
        return QStringLiteral("  %1 %2 %3 %4  %5 (n=%6)")
            .arg(f.label, -34)
            .arg(f.min(), 12, 'g', 5)
            .arg(f.median(), 12, 'g', 5)
            .arg(f.max(), 12, 'g', 5)
            .arg(f.unit)
            .arg(f.samples.size());
    };
    double ratio = 0;
    if (ours.median() > 0 && peer.median() > 0)
        ratio = ours.higherIsBetter ? ours.median() / peer.median() : peer.median() / ours.median();
    std::printf("== %s\n", qPrintable(title));
    std::printf("  %-34s %12s %12s %12s\n", "", "min", "median", "max");
    std::printf("%s\n%s\n", qPrintable(row(ours)), qPrintable(row(peer)));
    const QString verdict = goalVerdict(goal, ratio, ours, peer);
    std::printf("  ratio (project vs peer, >1 is better): %.2f   goal: %s   [%s]\n", ratio, qPrintable(goal),
        qPrintable(verdict.isEmpty() ? QStringLiteral("goal judged in the notes") : verdict));
    std::fflush(stdout);
}

QString ratioSpread(const Figure& ours, const Figure& peer)
{
    Figure ratios { QString(), QString(), {}, true };
    for (qsizetype i = 0; i < std::min(ours.samples.size(), peer.samples.size()); ++i) {
        if (peer.samples.at(i) > 0)
            ratios.samples.append(ours.samples.at(i) / peer.samples.at(i));
    }
    return QStringLiteral("%1x, %2x, %3x")
        .arg(ratios.min(), 0, 'f', 2)
        .arg(ratios.median(), 0, 'f', 2)
        .arg(ratios.max(), 0, 'f', 2);
}

void printNote(const QString& text)
{
    std::printf("  %s\n", qPrintable(text));
    std::fflush(stdout);
}

double nowSeconds()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.nsecsElapsed() / 1e9;
}

double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(share * double(values.size()))));
}

void measureAddedLatency(const AddedLatency& what, int repetitions, int rounds,
    const std::function<double(int)>& station, const std::function<double(int)>& floor)
{
    const QString ms = QStringLiteral("ms");
    Figure stationP50 { what.stationLabel + QStringLiteral(", p50"), ms, {}, false };
    Figure floorP50 { what.floorLabel + QStringLiteral(", p50"), ms, {}, false };
    Figure stationP99 { what.stationLabel + QStringLiteral(", p99"), ms, {}, false };
    Figure floorP99 { what.floorLabel + QStringLiteral(", p99"), ms, {}, false };
    int next = 0;
    for (int repetition = 0; repetition < repetitions; ++repetition) {
        QList<double> ours;
        QList<double> bare;
        for (int i = 0; i < rounds; ++i) {
            // Who goes first alternates too, so neither always runs right after the other.
            if (i % 2 == 0) {
                ours.append(station(next++));
                bare.append(floor(next++));
            } else {
                bare.append(floor(next++));
                ours.append(station(next++));
            }
        }
        stationP50.samples.append(percentile(ours, 0.5));
        floorP50.samples.append(percentile(bare, 0.5));
        stationP99.samples.append(percentile(ours, 0.99));
        floorP99.samples.append(percentile(bare, 0.99));
    }
    const QString margin = QString::number(what.marginMs, 'g', 4);
    printTable(what.title + QStringLiteral(" (p50)"), stationP50, floorP50,
        QStringLiteral("p50 <= floor + %1 ms").arg(margin));
    printTable(what.title + QStringLiteral(" (p99)"), stationP99, floorP99, QStringLiteral("none, shown beside p50"));
    const double added = stationP50.median() - floorP50.median();
    printNote(QStringLiteral("station adds %1 ms at p50 (median of repetitions): %2")
                  .arg(added, 0, 'f', 2)
                  .arg(added <= what.marginMs ? QStringLiteral("met") : QStringLiteral("missed")));
}

} // namespace bench
