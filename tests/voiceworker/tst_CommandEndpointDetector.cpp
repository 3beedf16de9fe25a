/*
 * Drives the detector with synthetic chunks of constant level and compares its counters with
 * hand-computed times. Patterns of loud and quiet chunks cover the path from warm-up through the
 * start of speech to the closing silence. Further tests cover the sample limit that ends a
 * recording when silence doesn't, the rounding of chunk lengths, the loudness threshold and the
 * adapting noise floor. The detector keeps state between chunks, so the order of feeding matters
 * throughout.
 */
#include "voiceworker/CommandEndpointDetector.h"
#include "voiceworker/VoiceWorkerSettings.h"

#include <QTest>

#include <cmath>
#include <vector>

namespace {

constexpr int rate = 16000;
// 480 samples / 16000 Hz = 30 ms, the step in which the expected times below advance.
constexpr int chunkSamples = 480; // 30 ms

std::vector<float> chunk(float level, int count = chunkSamples)
{
    // With all samples equal, the root mean square equals the level, so a test sets a chunk's
    // loudness directly.
    return std::vector<float>(static_cast<size_t>(count), level);
}

const float loud = 0.1f;
const float quiet = 0.0f;

} // namespace

// The end-of-speech detector at 16 kHz with 30 ms chunks, the way the worker feeds it.
class tst_CommandEndpointDetector : public QObject {
    Q_OBJECT

private:
    // Feeds a pattern of chunks ('L' loud, 'q' quiet) and gives the index of the
    // chunk that ended speech, or -1.
    static int feed(CommandEndpointDetector& detector, const QString& pattern)
    {
        // Returns at the first chunk that ends speech and leaves the rest unfed, so the counters
        // show the state at that moment. The detector is passed by reference, so a later call
        // continues where this one stopped.
        for (int i = 0; i < pattern.size(); ++i) {
            if (detector.judgeChunk(chunk(pattern.at(i) == QLatin1Char('L') ? loud : quiet), rate))
                return i;
        }
        return -1;
    }

    // Eight chunks are 240 ms, the default warm-up; the chunk after them is the first to be
    // judged.
    static QString warmup() { return QString(8, QLatin1Char('q')); }

private slots:
    // loudRunMs keeps the run that started speech: it is only read before that.
    void chunkSequences_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("endedAt");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<bool>("speechStarted");
        QTest::addColumn<int>("loudRunMs");
        QTest::addColumn<int>("speechMs");
        QTest::addColumn<int>("silenceMs");

        // Elapsed time runs during warm-up (8 x 30 = 240) while the loud run stays at 0.
        QTest::newRow("eight loud warm-up chunks are not judged") << "LLLLLLLL" << -1 << 240 << false << 0 << 0 << 0;
        QTest::newRow("the ninth chunk is the first judged") << "LLLLLLLLL" << -1 << 270 << false << 30 << 0 << 0;
        // The run that starts speech counts as speech too, hence 90 in both columns.
        QTest::newRow("three loud chunks start speech at 90 ms")
            << warmup() + "LLL" << -1 << 330 << true << 90 << 90 << 0;
        QTest::newRow("loud, loud, quiet clears the run") << warmup() + "LLq" << -1 << 330 << false << 0 << 0 << 0;
        // 8 + 10 + 19 = 37 chunks give 1110 ms; the silence of 570 ms is one chunk short of the
        // 600 ms that end speech.
        QTest::newRow("19 quiet chunks after 300 ms of speech do not end it")
            << warmup() + "LLLLLLLLLL" + QString(19, 'q') << -1 << 1110 << true << 90 << 300 << 570;
        // Chunk 38 completes 600 ms of silence; its index, counted from zero, is 37.
        QTest::newRow("20 quiet chunks after 300 ms of speech end it")
            << warmup() + "LLLLLLLLLL" + QString(20, 'q') << 37 << 1140 << true << 90 << 300 << 600;
        // The first ten quiet chunks no longer count after the loud one, which also raises speech
        // from 300 to 330 ms.
        QTest::newRow("a loud chunk in between restarts the silence")
            << warmup() + "LLLLLLLLLL" + QString(10, 'q') + "L" + QString(19, 'q') << -1 << 1440 << true << 90 << 330
            << 570;
        // Below 300 ms of speech even 3000 ms of silence doesn't end it, so a caller needs the
        // duration limit as well.
        QTest::newRow("240 ms of speech never ends by silence")
            << warmup() + "LLLLLLLL" + QString(100, 'q') << -1 << 3480 << true << 90 << 240 << 3000;
    }

    void chunkSequences()
    {
        QFETCH(QString, pattern);
        QFETCH(int, endedAt);
        QFETCH(int, elapsedMs);
        QFETCH(bool, speechStarted);
        QFETCH(int, loudRunMs);
        QFETCH(int, speechMs);
        QFETCH(int, silenceMs);

        CommandEndpointDetector detector;
        QCOMPARE(feed(detector, pattern), endedAt);
        QCOMPARE(detector.elapsedMs(), elapsedMs);
        QCOMPARE(detector.speechStarted(), speechStarted);
        QCOMPARE(detector.loudRunMs(), loudRunMs);
        QCOMPARE(detector.speechMs(), speechMs);
        QCOMPARE(detector.silenceMs(), silenceMs);
        // The flag has to agree with the return value: set exactly when some chunk ended speech.
        QCOMPARE(detector.endpointed(), endedAt >= 0);
    }

    // The worker's loop: append, judge, then test the limit.
    void durationLimitEndsAShortUtterance()
    {
        CommandEndpointDetector detector;
        VoiceWorkerSettings settings = readWorkerSettings({});
        const int limit = detector.durationLimitSamples(rate, true, settings);
        // 57600 samples are 3.6 s, or exactly 120 chunks, so the collected count can hit the limit
        // without overshooting.
        QCOMPARE(limit, 57600);
        const QString pattern = warmup() + "LLLLLLLL";
        int collected = 0;
        for (int i = 0;; ++i) {
            // Past the end of the pattern the input stays quiet; with just 240 ms of speech, the
            // silence can't end the loop.
            const bool isLoud = i < pattern.size() && pattern.at(i) == QLatin1Char('L');
            collected += chunkSamples;
            if (detector.judgeChunk(chunk(isLoud ? loud : quiet), rate) || collected >= limit)
                break;
            // Keeps a wrong limit from turning into an endless loop.
            QVERIFY(i < 1000);
        }
        QCOMPARE(collected, 57600);
        QVERIFY(!detector.endpointed());
        QCOMPARE(detector.speechMs(), 240);
    }

    void durationLimits_data()
    {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<bool>("farField");
        QTest::addColumn<QString>("sensitivity");
        QTest::addColumn<int>("samples");
        // 57600 samples are 3.6 s and 83200 are 5.2 s at 16 kHz. High sensitivity lengthens the
        // limit in continuous mode alone, far field in both modes.
        QTest::newRow("continuous, normal") << true << false << "normal" << 57600;
        QTest::newRow("continuous, high") << true << false << "high" << 83200;
        QTest::newRow("manual, high") << false << false << "high" << 57600;
        QTest::newRow("manual, far field") << false << true << "normal" << 83200;
        QTest::newRow("continuous, far field") << true << true << "normal" << 83200;
        // The capital letter makes the value differ from "high", so the normal limit applies.
        QTest::newRow("sensitivity compared exactly") << true << false << "High" << 57600;
    }

    void durationLimits()
    {
        QFETCH(bool, continuous);
        QFETCH(bool, farField);
        QFETCH(QString, sensitivity);
        QFETCH(int, samples);
        VoiceWorkerSettings settings;
        settings.farFieldEnabled = farField;
        settings.sensitivity = sensitivity;
        QCOMPARE(CommandEndpointDetector().durationLimitSamples(rate, continuous, settings), samples);
    }

    void disabledDetectorCountsNothing()
    {
        SherpaOnnxConfig config = defaultSherpaConfig();
        config.endpointingEnabled = false;
        CommandEndpointDetector detector(config);
        // With the detector enabled, ten loud and thirty quiet chunks would end speech at the
        // twentieth quiet one.
        QCOMPARE(feed(detector, warmup() + "LLLLLLLLLL" + QString(30, 'q')), -1);
        QCOMPARE(detector.elapsedMs(), 0);
        QCOMPARE(detector.speechMs(), 0);
        QCOMPARE(detector.silenceMs(), 0);
        QVERIFY(!detector.endpointed());
    }

    void tinyChunksCountOneMillisecond_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("elapsedMs");
        // 10 samples last 0.625 ms, which would truncate to 0; a chunk that isn't empty counts at
        // least 1 ms.
        QTest::newRow("10 samples") << 10 << 1;
        QTest::newRow("1 sample") << 1 << 1;
        // 31 samples last 1.94 ms and count as 1; 32 are the first to reach 2.
        QTest::newRow("31 samples truncate") << 31 << 1;
        QTest::newRow("32 samples") << 32 << 2;
        QTest::newRow("no samples") << 0 << 0;
    }

    void tinyChunksCountOneMillisecond()
    {
        QFETCH(int, samples);
        QFETCH(int, elapsedMs);
        CommandEndpointDetector detector;
        detector.judgeChunk(chunk(loud, samples), rate);
        QCOMPARE(detector.elapsedMs(), elapsedMs);
        // A sample rate of 0 gives no usable duration, so the chunk must leave the elapsed time
        // unchanged.
        detector.judgeChunk(chunk(loud, 480), 0);
        QCOMPARE(detector.elapsedMs(), elapsedMs);
    }

    void rmsEqualToTheThresholdIsLoud_data()
    {
        QTest::addColumn<float>("level");
        QTest::addColumn<int>("loudRunMs");
        // 2^-7: the floor starts at half of it, so both terms of the threshold equal it
        // and every sum is exact.
        QTest::newRow("equal") << 0.0078125f << 30;
        // nextafter gives the closest smaller float, so the pair of rows pins the comparison down
        // to a single representable step.
        QTest::newRow("just below") << std::nextafter(0.0078125f, 0.0f) << 0;
    }

    void rmsEqualToTheThresholdIsLoud()
    {
        QFETCH(float, level);
        QFETCH(int, loudRunMs);
        SherpaOnnxConfig config = defaultSherpaConfig();
        config.minSpeechRms = 0.0078125f;
        // Without a warm-up the very first chunk is judged, before any adaptation could move the
        // floor.
        config.warmupMs = 0;
        CommandEndpointDetector detector(config);
        QCOMPARE(detector.noiseFloor(), 0.00390625f);
        detector.judgeChunk(chunk(level), rate);
        QCOMPARE(detector.loudRunMs(), loudRunMs);
    }

    void noiseFloorAdaptsOnlyWhileWaitingAndStaysAboveItsBottom()
    {
        SherpaOnnxConfig config = defaultSherpaConfig();
        config.minSpeechRms = 0.002f;
        CommandEndpointDetector detector(config);
        // Half of 0.002 would be 0.001, so this start value already shows the lower bound at work.
        QCOMPARE(detector.noiseFloor(), 0.002f);

        // Silence would pull the floor toward zero: it stops at 0.002.
        for (int i = 0; i < 12; ++i) {
            detector.judgeChunk(chunk(0.0f), rate);
            QVERIFY(detector.noiseFloor() >= 0.002f);
        }
        QCOMPARE(detector.noiseFloor(), 0.002f);

        // A background hum raises it while quiet.
        detector.judgeChunk(chunk(0.003f), rate);
        const float raised = detector.noiseFloor();
        // The floor moves part of the way towards the hum instead of jumping to its level.
        QVERIFY(raised > 0.002f && raised < 0.003f);

        // Loud chunks leave it alone.
        detector.judgeChunk(chunk(loud), rate);
        QCOMPARE(detector.noiseFloor(), raised);

        // Once speech has started it no longer adapts.
        feed(detector, "LL");
        // The loud chunk above and these two make three in a row, the 90 ms that start speech.
        QVERIFY(detector.speechStarted());
        detector.judgeChunk(chunk(0.003f), rate);
        QCOMPARE(detector.noiseFloor(), raised);

        // Reset starts over from half the lowest loudness, not below 0.002.
        detector.reset();
        // The raised value must not survive a reset, or one utterance would shift the threshold of
        // the next.
        QCOMPARE(detector.noiseFloor(), 0.002f);
        QCOMPARE(detector.elapsedMs(), 0);
        QVERIFY(!detector.speechStarted());
    }

    void noiseFloorStopsAdaptingAfterItsWindow()
    {
        SherpaOnnxConfig config = defaultSherpaConfig();
        // A window of zero closes adaptation from the start.
        config.noiseFloorAdaptMs = 0;
        CommandEndpointDetector detector(config);
        const float start = detector.noiseFloor();
        feed(detector, warmup() + "qqq");
        QCOMPARE(detector.noiseFloor(), start);
        // Silence and a faint sound are both tried, so the floor is shown to move neither down nor
        // up.
        detector.judgeChunk(chunk(0.005f), rate);
        QCOMPARE(detector.noiseFloor(), start);
    }
};

QTEST_GUILESS_MAIN(tst_CommandEndpointDetector)
#include "tst_CommandEndpointDetector.moc"
