#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// What every benchmark program shares: its options and the table it prints.
namespace bench {

struct Options {
    bool quick = false; // a tiny size, for ctest
    int repetitions = 5;
};

// Reads --quick and --repetitions N (at least 5 in a full run).
Options parseOptions(int argc, char** argv);

// One measured figure: samples of one repetition each.
struct Figure {
    QString label;
    QString unit;
    QList<double> samples;
    bool higherIsBetter = true;

    double min() const;
    double median() const;
    double max() const;
};

// Runs fn once per repetition and records what it returns.
Figure measure(
    const QString& label, const QString& unit, bool higherIsBetter, int repetitions, const std::function<double()>& fn);

// Runs the project's and the peer's repetitions in turns, so that a load spike falls on both.
std::pair<Figure, Figure> measureInTurns(const Figure& ours, const std::function<double()>& oursFn, const Figure& peer,
    const std::function<double()>& peerFn, int repetitions);

// Prints one table: the project's figure, its peer's, and the ratio of the medians
// (oriented so that a ratio above 1 means the project does better), plus the goal.
void printTable(const QString& title, const Figure& ours, const Figure& peer, const QString& goal);

// The project's samples over the peer's, repetition by repetition (the two ran in turns), as
// "min x, median x, max x": the spread that a ratio of medians hides.
QString ratioSpread(const Figure& ours, const Figure& peer);

// Prints extra figures of the same program below its table, one line each.
void printNote(const QString& text);

// Wall-clock seconds with nanosecond resolution.
double nowSeconds();

// The value below which the given share of the samples lies (0.5: the median, 0.99: p99).
double percentile(QList<double> values, double share);

// A latency the station adds to a floor doing the same requests: per repetition, `rounds` calls
// of each, in turns with the first alternating, each call given a fresh index. Prints the p50 and
// p99 tables and whether the station adds at most marginMs to the floor's p50.
struct AddedLatency {
    QString title; // "<what>, <from> to <to>, N <items> a repetition"
    QString stationLabel; // without " p50"/" p99"
    QString floorLabel;
    double marginMs = 30.0;
};
void measureAddedLatency(const AddedLatency& what, int repetitions, int rounds,
    const std::function<double(int)>& station, const std::function<double(int)>& floor);

} // namespace bench
