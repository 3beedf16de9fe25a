/*
 * Decides from loudness when a spoken command has ended. Each chunk advances a clock and is
 * reduced to an RMS level, which is compared with a threshold based on an adapting noise floor; a
 * long enough loud run starts speech, and enough silence after it marks the end. Chunks must
 * arrive in order, and reset() clears the state between commands. The length limit is computed
 * separately and does not touch that state.
 */
#include "CommandEndpointDetector.h"

#include "VoiceWorkerSettings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float lowestNoiseFloor = 0.002f;

} // namespace

CommandEndpointDetector::CommandEndpointDetector(const SherpaOnnxConfig& config)
    : m_enabled(config.endpointingEnabled)
    , m_warmupMs(config.warmupMs)
    , m_speechStartMs(config.speechStartMs)
    , m_speechEndSilenceMs(config.speechEndSilenceMs)
    , m_minSpeechMs(config.minSpeechMs)
    , m_noiseFloorAdaptMs(config.noiseFloorAdaptMs)
    , m_energyRatio(config.energyRatio)
    , m_minSpeechRms(config.minSpeechRms)
    , m_commandDurationMs(config.commandDurationMs)
    , m_farFieldCommandDurationMs(config.farFieldCommandDurationMs)
{
    reset();
}

void CommandEndpointDetector::reset()
{
    m_elapsedMs = 0;
    m_loudRunMs = 0;
    m_speechMs = 0;
    m_silenceMs = 0;
    m_speechStarted = false;
    m_endpointed = false;
    // With a minimum speech RMS of 0.01 the floor starts at 0.005; with 0.001 it is lifted to
    // 0.002.
    m_noiseFloor = std::max(0.5f * m_minSpeechRms, lowestNoiseFloor);
}

bool CommandEndpointDetector::judgeChunk(std::span<const float> samples, int sampleRate)
{
    if (!m_enabled || sampleRate <= 0 || samples.empty())
        return false;

    // Whole milliseconds per chunk, at least one, so tiny chunks still advance time.
    const qint32 chunkMs = qint32(std::max<qint64>(qint64(samples.size()) * 1000 / sampleRate, 1));
    m_elapsedMs += chunkMs;
    // Warm-up chunks advance the clock but change neither the floor nor the speech counters. With
    // 300 ms of warm-up and 100 ms chunks, the fourth is the first one judged.
    if (m_elapsedMs <= m_warmupMs)
        return false;

    // Four running sums let the additions overlap instead of waiting on each other;
    // the tick runs this over every captured sample.
    double partial[4] = { 0.0, 0.0, 0.0, 0.0 };
    size_t i = 0;
    for (; i + 4 <= samples.size(); i += 4) {
        for (size_t k = 0; k < 4; ++k)
            partial[k] += double(samples[i + k]) * double(samples[i + k]);
    }
    // Takes the samples left after the groups of four: of ten, the last two.
    for (; i < samples.size(); ++i)
        partial[0] += double(samples[i]) * double(samples[i]);
    const double sumOfSquares = (partial[0] + partial[1]) + (partial[2] + partial[3]);
    const double rms = std::sqrt(sumOfSquares / double(samples.size()));

    // With a ratio of 3, a floor of 0.005 and a minimum of 0.01 the threshold is 0.015; a floor of
    // 0.002 gives 0.006, so the minimum applies.
    const double threshold = std::max(double(m_energyRatio) * double(m_noiseFloor), double(m_minSpeechRms));
    const bool loud = rms >= threshold;

    // Only quiet chunks before speech move the floor, so a voice cannot raise its own threshold. A
    // floor of 0.005 and an RMS of 0.001 give 0.0046, which counts from the next chunk on.
    if (!loud && !m_speechStarted && m_elapsedMs <= m_warmupMs + m_noiseFloorAdaptMs) {
        const double adapted = 0.9 * double(m_noiseFloor) + 0.1 * rms;
        m_noiseFloor = std::max(float(adapted), lowestNoiseFloor);
    }

    if (!m_speechStarted) {
        if (loud) {
            m_loudRunMs += chunkMs;
            if (m_loudRunMs >= m_speechStartMs) {
                m_speechStarted = true;
                // The run that proved speech counts as speech; a single quiet chunk before this
                // point starts the run again from zero.
                m_speechMs = m_loudRunMs;
                m_silenceMs = 0;
            }
        } else {
            m_loudRunMs = 0;
        }
        return false;
    }

    if (loud) {
        m_speechMs += chunkMs;
        m_silenceMs = 0;
        return false;
    }
    m_silenceMs += chunkMs;
    // Silence must be unbroken, as a loud chunk clears it, while speech adds up across pauses.
    // Below the minimum speech time, silence of any length does not end the command.
    if (m_speechMs >= m_minSpeechMs && m_silenceMs >= m_speechEndSilenceMs) {
        m_endpointed = true;
        return true;
    }
    return false;
}

int CommandEndpointDetector::durationLimitSamples(
    int sampleRate, bool continuousMode, const VoiceWorkerSettings& settings) const
{
    // High sensitivity means a speaker further away, so a longer limit; a manual
    // command is spoken close to the microphone and only far-field lengthens it.
    const bool farField = settings.farFieldEnabled || (continuousMode && settings.sensitivity == QLatin1String("high"));
    const int limitMs = farField ? m_farFieldCommandDurationMs : m_commandDurationMs;
    // Multiplied in 64 bits, since 48000 Hz times 60000 ms exceeds an int; 16000 Hz and 8000 ms
    // give 128000 samples.
    return int(qint64(sampleRate) * limitMs / 1000);
}
