// Time from asking the espeak-ng layer to speak until its first audio leaves for the
// output, against the espeak-ng command line's first byte on stdout for the same text.
// A second line gives the recorded voice's joined-file cost on a cache hit and a miss.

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

// Notes when the first chunk arrives and drops the audio.
class FirstChunkStream final : public PcmStream {
public:
    explicit FirstChunkStream(double* firstAt)
        : m_firstAt(firstAt)
    {
    }

    bool write(const QByteArray& chunk) override
    {
        if (*m_firstAt == 0 && !chunk.isEmpty())
            *m_firstAt = bench::nowSeconds();
        return true;
    }

    qint32 finish() override { return SpeechResult::Ok; }

private:
    double* m_firstAt;
};

double layerFirstAudioMs(SpeechVoice& voice, double* firstAt)
{
    *firstAt = 0;
    const double start = bench::nowSeconds();
    if (voice.speak(kText, 0) < 0 || *firstAt == 0)
        qFatal("espeak-ng layer produced no audio");
    return (*firstAt - start) * 1000.0;
}

double commandLineFirstByteMs()
{
    QProcess process;
    const double start = bench::nowSeconds();
    process.start(QStringLiteral("espeak-ng"),
        { QStringLiteral("-v"), QStringLiteral("cmn"), QStringLiteral("--stdout"), kText });
    if (!process.waitForReadyRead(10000))
        qFatal("espeak-ng gave no output");
    const double first = bench::nowSeconds();
    process.waitForFinished(10000);
    return (first - start) * 1000.0;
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

    double firstAt = 0;
    EspeakSpeechSynthesizer synthesizer(QStringLiteral("cmn"),
        EspeakSpeechSynthesizer::PcmStreamOpener([&firstAt](int, const QByteArray&, qint32* result) {
            *result = SpeechResult::Ok;
            return std::make_unique<FirstChunkStream>(&firstAt);
        }));
    // Loaded once before timing, as in the running station after its warm-up.
    std::unique_ptr<SpeechVoice> voice;
    if (synthesizer.createVoice(&voice) < 0 || voice->prepare() < 0)
        qFatal("espeak-ng layer unavailable");
    layerFirstAudioMs(*voice, &firstAt);
    commandLineFirstByteMs();

    const bench::Figure ours = bench::measure(QStringLiteral("speak() to first audio, espeak-ng layer"),
        QStringLiteral("ms"), false, options.repetitions, [&] { return layerFirstAudioMs(*voice, &firstAt); });
    const bench::Figure peer = bench::measure(QStringLiteral("espeak-ng -v cmn --stdout, first byte"),
        QStringLiteral("ms"), false, options.repetitions, [] { return commandLineFirstByteMs(); });
    bench::printTable(QStringLiteral("speech first audio: \"%1\"").arg(kText), ours, peer,
        QStringLiteral("<= 1.1x the command line"));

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
