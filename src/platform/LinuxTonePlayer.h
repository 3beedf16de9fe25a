#pragma once

#include "TonePlayer.h"

#include <QByteArray>

// Cue beeps on Linux: sine tones rendered to PCM and played on the default audio output
// from a detached thread, as the Windows beeps are.
class LinuxTonePlayer final : public TonePlayer {
public:
    static constexpr int kSampleRate = 22050;

    bool playTones(const QList<Tone>& tones, int pauseMs) override;

    // 16-bit mono PCM at kSampleRate: each tone with short fades, silence between tones.
    static QByteArray renderTones(const QList<Tone>& tones, int pauseMs);
};
