// Time to the first audio of one sentence, in two like-for-like pairs: the station's espeak-ng
// layer warm (library and voice loaded before the clock) against libespeak-ng called directly in
// the same way, and the layer from a fresh process against a fresh espeak-ng command line, both
// timed from exec to the first byte on stdout, once against the command line as it is usually
// typed and once with the voice named by its file on both sides; then what loading QtCore alone
// costs a fresh process. Each sample of any pair is its own process.
// A last line gives the recorded voice's joined-file cost on a cache hit and a miss.

#include "BenchTable.h"
#include "TestFolders.h"
#include "platform/EspeakSpeechSynthesizer.h"
#include "speech/RealVoiceSnippets.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kText = QStringLiteral("微信收款 12.34 元");

// A program's first byte on stdout, in ms from its start.
double firstByteMs(const QString& program, const QStringList& arguments)
{
    QProcess process;
    const double start = bench::nowSeconds();
    process.start(program, arguments);
    if (!process.waitForReadyRead(10000))
        qFatal("%s gave no output", qPrintable(program));
    const double first = bench::nowSeconds();
    process.waitForFinished(10000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    return (first - start) * 1000.0;
}

// The milliseconds a warm helper reports for its own timed call.
double reportedMs(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("%s failed", qPrintable(program));
    bool ok = false;
    const double ms = process.readAllStandardOutput().trimmed().toDouble(&ok);
    if (!ok || ms <= 0)
        qFatal("%s reported no time", qPrintable(program));
    return ms;
}

// Mean microseconds per joined file over the given snippet lists.
double composeMicros(const QList<QStringList>& lists)
{
    const double start = bench::nowSeconds();
    for (const QStringList& names : lists) {
        if (composeRealVoiceAudio(names).isEmpty())
            qFatal("joined file not made");
    }
    return (bench::nowSeconds() - start) * 1e6 / qMax<qsizetype>(1, lists.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);

    const QString bin = QCoreApplication::applicationDirPath();
    const QString probe = bin + QStringLiteral("/cashier_speech_probe");
    const QString direct = bin + QStringLiteral("/cashier_espeak_direct");
    // The first runs pay for cold disk caches; they are not counted.
    reportedMs(probe, { QStringLiteral("warm"), kText });
    const QString voiceFile = EspeakSpeechSynthesizer::defaultMandarinVoice();
    reportedMs(direct, { kText, voiceFile });
    firstByteMs(probe, { QStringLiteral("fresh"), kText });
    firstByteMs(QStringLiteral("espeak-ng"),
        { QStringLiteral("-v"), QStringLiteral("cmn"), QStringLiteral("--stdout"), kText });

    // A tenth of a millisecond, one sample per process: five of them move with the machine's load
    // more than the two sides differ, so this pair takes five times the samples.
    const auto [warmLayer, warmDirect] = bench::measureInTurns(
        { QStringLiteral("speak() to first audio, warm layer"), QStringLiteral("ms"), {}, false },
        [&] {
            return reportedMs(probe, { QStringLiteral("warm"), kText });
        },
        { QStringLiteral("espeak_Synth to first samples, warm"), QStringLiteral("ms"), {}, false },
        [&] {
            return reportedMs(direct, { kText, voiceFile });
        },
        options.repetitions * 5);
    bench::printTable(QStringLiteral("speech first audio, voice loaded: \"%1\"").arg(kText), warmLayer, warmDirect,
        QStringLiteral("<= 1.1x libespeak-ng called directly"));

    // The layer from a fresh process against the command line naming the voice as given.
    const auto freshPair = [&](const QString& title, const QString& voice, const QString& goal) {
        const QStringList arguments { QStringLiteral("-v"), voice, QStringLiteral("--stdout"), kText };
        const auto [layer, command] = bench::measureInTurns(
            { QStringLiteral("fresh process, layer, first byte"), QStringLiteral("ms"), {}, false },
            [&] {
                return firstByteMs(probe, { QStringLiteral("fresh"), kText });
            },
            { QStringLiteral("espeak-ng -v %1 --stdout, first byte").arg(voice), QStringLiteral("ms"), {}, false },
            [&] { return firstByteMs(QStringLiteral("espeak-ng"), arguments); }, options.repetitions);
        bench::printTable(title, layer, command, goal);
    };
    // The station names its default voice by the voice's file, which spares the library a read of
    // every voice file: against "-v cmn" the command line does work the station skips, so the goal
    // is judged on the second pair only, where the command line is given the file too.
    freshPair(QStringLiteral("speech first audio, fresh process: \"%1\"").arg(kText), QStringLiteral("cmn"),
        QStringLiteral("(no goal: the command line reads every voice file, the station one)"));
    freshPair(QStringLiteral("speech first audio, fresh process, the voice by its file on both sides"), voiceFile,
        QStringLiteral("<= 1.1x the command line"));

    // What a fresh process of the station pays before any speech: loading and relocating QtCore
    // and the libraries it needs (ICU, GLib, ...), which a plain C program does not.
    const auto [qtcoreStart, plainStart] = bench::measureInTurns(
        { QStringLiteral("qtcore"), QStringLiteral("ms"), {}, false },
        [&] { return firstByteMs(bin + QStringLiteral("/cashier_qtcore_floor"), {}); },
        { QStringLiteral("plain"), QStringLiteral("ms"), {}, false },
        [&] { return firstByteMs(bin + QStringLiteral("/cashier_plain_floor"), {}); }, options.repetitions);
    bench::printNote(QStringLiteral("exec to first byte of a program that only loads QtCore %1 ms, of a plain C "
                                    "program %2 ms (medians): %3 ms of the fresh pairs' difference is QtCore's own")
                         .arg(qtcoreStart.median(), 0, 'f', 2)
                         .arg(plainStart.median(), 0, 'f', 2)
                         .arg(qtcoreStart.median() - plainStart.median(), 0, 'f', 2));

    // What the first audio waited for before streaming: the whole sentence, and the voice
    // loaded again on every call.
    EspeakSpeechSynthesizer whole(QStringLiteral("cmn"));
    QByteArray pcm;
    int rate = 0;
    const bench::Figure wholeSentence
        = bench::measure(QStringLiteral("whole"), QStringLiteral("ms"), false, options.repetitions, [&] {
              const double start = bench::nowSeconds();
              whole.synthesize(kText, 0, {}, &pcm, &rate);
              return (bench::nowSeconds() - start) * 1000.0;
          });
    const bench::Figure voiceLoad
        = bench::measure(QStringLiteral("voice"), QStringLiteral("ms"), false, options.repetitions, [&] {
              whole.prepare(QStringLiteral("en"));
              const double start = bench::nowSeconds();
              whole.prepare(QStringLiteral("cmn"));
              return (bench::nowSeconds() - start) * 1000.0;
          });
    bench::printNote(
        QStringLiteral("espeak-ng layer: whole sentence rendered in %1 ms, loading the voice %2 ms (medians)")
            .arg(wholeSentence.median(), 0, 'f', 2)
            .arg(voiceLoad.median(), 0, 'f', 2));

    TestFolders folders;
    const int distinct = options.quick ? 20 : 200;
    QList<QStringList> misses;
    for (int cents = 1; cents <= distinct; ++cents)
        misses << (QStringList { QStringLiteral("微信收款.mp3") } + amountSnippets(1200 + cents));
    const double missMicros = composeMicros(misses);
    const QStringList repeated = realVoiceSnippetsForMessage(kText);
    composeRealVoiceAudio(repeated);
    const double hitMicros = composeMicros(QList<QStringList>(options.quick ? 200 : 5000, repeated));
    bench::printNote(QStringLiteral("recorded voice joined file: cache hit %1 us, miss (join, hash, write) %2 us")
                         .arg(hitMicros, 0, 'f', 1)
                         .arg(missMicros, 0, 'f', 1));
    return 0;
}
