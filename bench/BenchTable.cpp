/*
 * Turns repeated measurements into printed tables with a verdict. One sample per repetition goes
 * into a Figure, in the same order for the project and its peer, and printTable reduces both to
 * min, median and max. It reads the goal's text into a Decider, judges the medians by it, and then
 * judges the single repetitions to see whether the verdict would have turned. The only state kept
 * between calls is the clock that nowSeconds starts.
 */
#include "BenchTable.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace bench {

Options parseOptions(int argc, char** argv)
{
    Options options;
    // An argument that is neither flag is skipped, and so is --repetitions as the last word,
    // because its value is read from the word after it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            options.quick = true;
        else if (std::strcmp(argv[i], "--repetitions") == 0 && i + 1 < argc)
            options.repetitions = std::max(1, std::atoi(argv[++i]));
    }
    // Applied after the loop, so the flags may come in either order. A full run raises
    // --repetitions 2 to 5; a quick run lowers the default 5 to 3 but leaves 2 as it is.
    if (!options.quick)
        options.repetitions = std::max(5, options.repetitions);
    else
        options.repetitions = std::min(options.repetitions, 3);
    return options;
}

namespace {
// Takes its list by value: the figure's own samples must stay in repetition order, since
// decidingFigure and ratioSpread pair the two sides by index.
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
    // An empty figure reads as 0, which printTable takes as "no ratio" instead of dividing by it.
    if (samples.isEmpty())
        return 0;
    const QList<double> s = sorted(samples);
    const qsizetype n = s.size();
    // An even count takes the mean of the two middle values: 1, 2, 3, 4 gives (2 + 3) / 2 = 2.5,
    // while five values give s[2].
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
}

// fn hands back the sample itself, so it does its own timing and must answer in the figure's unit.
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
    // The arguments serve as templates for label, unit and direction; samples they already hold
    // are kept and the new ones follow.
    std::pair<Figure, Figure> figures { ours, peer };
    for (int i = 0; i < repetitions; ++i) {
        figures.first.samples.append(oursFn());
        figures.second.samples.append(peerFn());
    }
    return figures;
}

namespace {
// What decides a goal: the ratio of the medians against a threshold, or the project's median, or its
// median over the peer's, against a bound.
struct Decider {
    // Ratio compares the oriented ratio with the bound; AtLeast and Under compare the project's
    // median in its own unit; AddedAtMost compares the difference of the two medians.
    enum Kind { Ratio, AtLeast, Under, AddedAtMost } kind = Ratio;
    double bound = -1;
};

// The goal's decider when it is written in one of the tables' usual forms: "ratio >= R", ">= Nx …",
// "<= Nx …" or "at most Nx …" (of the peer's time), ">= N <unit>" or "under N <unit>" (the project's
// median), "p50 <= floor + N <unit>". A goal in parentheses, or "none", is no goal here; one with more
// than one condition, or in another form, is left to the program's notes.
std::optional<Decider> goalDecider(const QString& text, const Figure& ours)
{
    // Group 1 of every pattern below, which makes the unit group 2. It takes no sign and no
    // exponent.
    const QString number = QStringLiteral("(\\d+(?:\\.\\d+)?)");
    // A stated ratio decides; it is the form a goal takes when it names the peer's time.
    if (const auto m = QRegularExpression(QStringLiteral("ratio >= ") + number).match(text); m.hasMatch())
        return Decider { Decider::Ratio, m.captured(1).toDouble() };
    // Asides in parentheses are dropped first, so a comma inside one does not make the goal a
    // compound one. The "ratio >=" form was tried before this and decides even when the text holds
    // further conditions.
    if (const QString plain = QString(text).remove(QRegularExpression(QStringLiteral("\\([^)]*\\)")));
        plain.contains(QLatin1Char(',')) || plain.contains(QLatin1String(" and ")))
        return std::nullopt;
    if (const auto m = QRegularExpression(QStringLiteral("^>= ") + number + QStringLiteral("x\\b")).match(text);
        m.hasMatch())
        return Decider { Decider::Ratio, m.captured(1).toDouble() };
    // A limit on time is turned into a ratio: "<= 2x" allows twice the peer's time, and as the
    // ratio of times is peer over project, the bound becomes 1 / 2 = 0.5.
    if (const auto m
        = QRegularExpression(QStringLiteral("^(?:<=|at most) ") + number + QStringLiteral("x\\b")).match(text);
        m.hasMatch())
        return Decider { Decider::Ratio, 1.0 / m.captured(1).toDouble() };
    // A goal in a unit other than the figure's is not converted; it falls through to no decider.
    // Words may follow the unit here, but not in the two forms below.
    if (const auto m = QRegularExpression(QStringLiteral("^>= ") + number + QStringLiteral(" (\\S+)")).match(text);
        m.hasMatch() && m.captured(2) == ours.unit)
        return Decider { Decider::AtLeast, m.captured(1).toDouble() };
    if (const auto m = QRegularExpression(QStringLiteral("^under ") + number + QStringLiteral(" (\\S+)$")).match(text);
        m.hasMatch() && m.captured(2) == ours.unit)
        return Decider { Decider::Under, m.captured(1).toDouble() };
    if (const auto m
        = QRegularExpression(QStringLiteral("^p50 <= floor \\+ ") + number + QStringLiteral(" (\\S+)$")).match(text);
        m.hasMatch() && m.captured(2) == ours.unit)
        return Decider { Decider::AddedAtMost, m.captured(1).toDouble() };
    return std::nullopt;
}

// The deciding figure repetition by repetition (the two sides ran in turns): the ratio oriented as
// printed, the project's own figure, or the project's over the peer's.
Figure decidingFigure(const Decider& decider, const Figure& ours, const Figure& peer)
{
    Figure figure { QString(), ours.unit, {}, true };
    // These kinds never look at the peer, so each of the project's samples counts, whatever the
    // peer's number of them.
    if (decider.kind == Decider::AtLeast || decider.kind == Decider::Under) {
        figure.samples = ours.samples;
        return figure;
    }
    // Only repetitions that both sides have are paired. For ratios, a pair with a reading of 0 or
    // less is left out too, so the result can be shorter than either list, or empty.
    for (qsizetype i = 0; i < std::min(ours.samples.size(), peer.samples.size()); ++i) {
        const double a = ours.samples.at(i);
        const double b = peer.samples.at(i);
        if (decider.kind == Decider::AddedAtMost)
            figure.samples.append(a - b);
        else if (a > 0 && b > 0)
            figure.samples.append(ours.higherIsBetter ? a / b : b / a);
    }
    return figure;
}

bool meets(const Decider& decider, double value)
{
    // The 1e-9 absorbs the rounding of a bound made by 1.0 / N. Under is strict: a median of
    // exactly 10 misses "under 10 ms", while the other kinds accept their bound.
    switch (decider.kind) {
    case Decider::Ratio:
        // The ratio itself, not as printed: 2.02x the floor rounds to 0.50 and is still over a 2x goal.
        return value >= decider.bound - 1e-9;
    case Decider::AtLeast:
        return value >= decider.bound;
    case Decider::Under:
        return value < decider.bound;
    case Decider::AddedAtMost:
        return value <= decider.bound;
    }
    return false;
}
} // namespace

void printTable(const QString& title, const Figure& ours, const Figure& peer, const QString& goal)
{
    // The column widths (34, then three of 12) repeat those of the heading line printed below;
    // change them together.
    const auto row = [](const Figure& f) {
        return QStringLiteral("  %1 %2 %3 %4  %5 (n=%6)")
            .arg(f.label, -34)
            .arg(f.min(), 12, 'g', 5)
            .arg(f.median(), 12, 'g', 5)
            .arg(f.max(), 12, 'g', 5)
            .arg(f.unit)
            .arg(f.samples.size());
    };
    // Stays 0 when either median is not above 0. Otherwise the division follows the direction: 20
    // ms against the peer's 30 ms gives 30 / 20 = 1.5, and 300 rows/s against 200 gives 1.5 as
    // well.
    double ratio = 0;
    if (ours.median() > 0 && peer.median() > 0)
        ratio = ours.higherIsBetter ? ours.median() / peer.median() : peer.median() / ours.median();
    std::printf("== %s\n", qPrintable(title));
    std::printf("  %-34s %12s %12s %12s\n", "", "min", "median", "max");
    std::printf("%s\n%s\n", qPrintable(row(ours)), qPrintable(row(peer)));

    const QString text = goal.trimmed();
    // Still empty at the end when the goal has no decider, or needs a ratio that could not be
    // formed; the last line then refers to the notes.
    QString verdict;
    QString spread;
    if (text.isEmpty() || text.startsWith(QLatin1Char('(')) || text.startsWith(QLatin1String("none"))) {
        verdict = QStringLiteral("no goal at this size");
    } else if (const std::optional<Decider> decider = goalDecider(text, ours);
               decider && (decider->kind != Decider::Ratio || (decider->bound > 0 && ratio > 0))) {
        const double decided = decider->kind == Decider::Ratio ? ratio
            : decider->kind == Decider::AddedAtMost            ? ours.median() - peer.median()
                                                               : ours.median();
        verdict = meets(*decider, decided) ? QStringLiteral("goal met") : QStringLiteral("goal missed");
        // A verdict that some repetitions would have turned is within the run's noise.
        const Figure by = decidingFigure(*decider, ours, peer);
        if (!by.samples.isEmpty()) {
            const bool unit = decider->kind != Decider::Ratio;
            // The unit is %4, the highest number, because each arg() fills the lowest one left; a
            // single call then puts it behind all three values. Ratios get two decimals and no
            // unit.
            spread = QStringLiteral(" (by repetition %1%4, %2%4, %3%4)")
                         .arg(by.min(), 0, 'f', unit ? 1 : 2)
                         .arg(by.median(), 0, 'f', unit ? 1 : 2)
                         .arg(by.max(), 0, 'f', unit ? 1 : 2)
                         .arg(unit ? QLatin1Char(' ') + ours.unit : QString());
            // Each test changes its answer at most once as the value grows, so the two extremes
            // speak for all repetitions. Under 10 ms with 9, 9.5 and 11: the median meets the
            // goal, 11 does not, and the verdict reads "goal met, within the noise".
            if (meets(*decider, by.min()) != meets(*decider, by.max()))
                verdict += QStringLiteral(", within the noise");
        }
    }
    std::printf("  ratio (project vs peer, >1 is better): %.2f%s   goal: %s   [%s]\n", ratio, qPrintable(spread),
        qPrintable(goal), qPrintable(verdict.isEmpty() ? QStringLiteral("goal judged in the notes") : verdict));
    // Output to a pipe or file is buffered, and a later qFatal could end the program before it is
    // written.
    std::fflush(stdout);
}

QString ratioSpread(const Figure& ours, const Figure& peer)
{
    Figure ratios { QString(), QString(), {}, true };
    for (qsizetype i = 0; i < std::min(ours.samples.size(), peer.samples.size()); ++i) {
        // Always project over peer, whatever higherIsBetter says, so for times a value below 1 is
        // the better one. Samples 10 and 12 against 20 and 20 give "0.50x, 0.55x, 0.60x"; without
        // a usable pair all three are 0.00x.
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
    // Started by the first call, so the value counts from there and only differences between two
    // calls mean anything.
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
    // Picks an existing sample, without the averaging of Figure::median: a share of 0.5 over 1, 2,
    // 3, 4 takes index 2, which is 3. The cap keeps a share of 1 on the last sample.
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
    // Runs on across both sides and all repetitions, so no index is used twice: round 0 gives the
    // station 0 and the floor 1, round 1 gives the floor 2 and the station 3.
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
        // Each repetition shrinks to one sample per figure, so the tables' spread is that between
        // repetitions, not between single calls.
        stationP50.samples.append(percentile(ours, 0.5));
        floorP50.samples.append(percentile(bare, 0.5));
        stationP99.samples.append(percentile(ours, 0.99));
        floorP99.samples.append(percentile(bare, 0.99));
    }
    const QString margin = QString::number(what.marginMs, 'g', 4);
    // The goal must keep the wording and unit that goalDecider matches, or the table gets no
    // verdict.
    printTable(what.title + QStringLiteral(" (p50)"), stationP50, floorP50,
        QStringLiteral("p50 <= floor + %1 ms").arg(margin));
    printTable(what.title + QStringLiteral(" (p99)"), stationP99, floorP99, QStringLiteral("none, shown beside p50"));
    // The same difference of medians that the p50 table judges: 42.5 ms over a floor of 15 ms adds
    // 27.5 and meets a margin of 30.
    const double added = stationP50.median() - floorP50.median();
    printNote(QStringLiteral("station adds %1 ms at p50 (median of repetitions): %2")
                  .arg(added, 0, 'f', 2)
                  .arg(added <= what.marginMs ? QStringLiteral("met") : QStringLiteral("missed")));
}

} // namespace bench
