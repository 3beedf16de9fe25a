/*
 * Renders the whole cue into one PCM buffer first, then hands that buffer to a detached thread, so
 * the caller waits for the rendering but not for the sound. A false result means nothing was
 * started.
 */
#include "LinuxTonePlayer.h"

#include "EspeakSpeechSynthesizer.h"
#include "PlatformLogging.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <cmath>
#include <numbers>
#include <system_error>
#include <thread>

namespace {

void appendSample(QByteArray& pcm, qint16 sample)
{
    // Low byte first: 0x1234 is stored as 34 12.
    pcm.append(char(sample & 0xff));
    pcm.append(char((sample >> 8) & 0xff));
}

} // namespace

QByteArray LinuxTonePlayer::renderTones(const QList<Tone>& tones, int pauseMs)
{
    QByteArray pcm;
    // A few milliseconds of fade keep the speaker from clicking at the edges.
    const int fadeSamples = kSampleRate * 4 / 1000;
    const int pauseSamples = kSampleRate * qMax(0, pauseMs) / 1000;
    for (qsizetype index = 0; index < tones.size(); ++index) {
        const Tone& tone = tones.at(index);
        const int samples = kSampleRate * qMax(0, tone.durationMs) / 1000;
        for (int i = 0; i < samples; ++i) {
            // Half scale at most, ramped over the first and last 88 samples (22050 * 4 / 1000):
            // sample 44 gets 0.25.
            double gain = 0.5;
            if (i < fadeSamples)
                gain *= double(i) / fadeSamples;
            else if (samples - i < fadeSamples)
                gain *= double(samples - i) / fadeSamples;
            const double value = std::sin(2.0 * std::numbers::pi * tone.frequencyHz * i / kSampleRate);
            appendSample(pcm, qint16(std::lround(value * gain * 32767.0)));
        }
        // No pause after the last tone, so the cue ends with its fade.
        if (index + 1 < tones.size()) {
            for (int i = 0; i < pauseSamples; ++i)
                appendSample(pcm, 0);
        }
    }
    return pcm;
}

bool LinuxTonePlayer::playTones(const QList<Tone>& tones, int pauseMs)
{
    const QByteArray pcm = renderTones(tones, pauseMs);
    if (pcm.isEmpty())
        return false;
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        qCInfo(lcPlatform) << "tone player skipped reason=no_audio_output";
        return false;
    }
    try {
        // The lambda holds its own QByteArray, which keeps the samples alive after this call has
        // returned.
        std::thread([pcm] { EspeakSpeechSynthesizer::playOnAudioOutput(pcm, kSampleRate, QByteArray()); }).detach();
    } catch (const std::system_error& error) {
        qCWarning(lcPlatform) << "tone player thread failed error=" << error.what();
        return false;
    }
    return true;
}
