#include "BenchTable.h"

#include <QElapsedTimer>

#include <algorithm>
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
    std::printf("  ratio (project vs peer, >1 is better): %.2f   goal: %s\n", ratio, qPrintable(goal));
    std::fflush(stdout);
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

} // namespace bench
