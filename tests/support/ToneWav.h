#pragma once

#include "voiceworker/VoiceWorkerMessage.h"

#include <QByteArray>
#include <QList>

#include <cmath>
#include <numbers>
#include <vector>

// A stretch of a 440 Hz tone (silence at amplitude 0), for what a test microphone hears.
struct ToneStretch {
    int ms;
    float amplitude;
};

// The stretches one after the other as a 16-bit mono WAV file.
inline QByteArray toneWav(const QList<ToneStretch>& stretches, int rate = 16000)
{
    std::vector<float> samples;
    for (const ToneStretch& s : stretches) {
        const int n = int(qint64(rate) * s.ms / 1000);
        for (int i = 0; i < n; ++i)
            samples.push_back(s.amplitude * float(std::sin(2.0 * std::numbers::pi * 440.0 * i / rate)));
    }
    return VoiceWorkerMessage::buildWavFile(samples, rate);
}
