#pragma once

#include "SherpaOnnxConfig.h"

#include <QtGlobal>

#include <span>

struct VoiceWorkerSettings;

// Decides from chunk energy alone when a spoken command has started and ended,
// and how many samples a command may last at most. Its counters stay as they
// ended until the next reset, so the finished command can report them.
class CommandEndpointDetector {
public:
    explicit CommandEndpointDetector(const SherpaOnnxConfig& config = defaultSherpaConfig());

    // At the start of the worker and at each payment wake word.
    void reset();
    // One chunk of newly captured mono samples; true when the end of speech was found.
    bool judgeChunk(std::span<const float> samples, int sampleRate);
    // The collected sample count at which a command ends without an end of speech.
    int durationLimitSamples(int sampleRate, bool continuousMode, const VoiceWorkerSettings& settings) const;

    int elapsedMs() const { return m_elapsedMs; }
    int loudRunMs() const { return m_loudRunMs; }
    int speechMs() const { return m_speechMs; }
    int silenceMs() const { return m_silenceMs; }
    float noiseFloor() const { return m_noiseFloor; }
    bool speechStarted() const { return m_speechStarted; }
    bool endpointed() const { return m_endpointed; }

private:
    bool m_enabled;
    int m_warmupMs;
    int m_speechStartMs;
    int m_speechEndSilenceMs;
    int m_minSpeechMs;
    int m_noiseFloorAdaptMs;
    float m_energyRatio;
    float m_minSpeechRms;
    int m_commandDurationMs;
    int m_farFieldCommandDurationMs;

    qint32 m_elapsedMs = 0;
    qint32 m_loudRunMs = 0;
    qint32 m_speechMs = 0;
    qint32 m_silenceMs = 0;
    float m_noiseFloor = 0.0f;
    bool m_speechStarted = false;
    bool m_endpointed = false;
};
