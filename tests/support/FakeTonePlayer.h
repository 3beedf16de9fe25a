#pragma once

#include "platform/TonePlayer.h"

#include <QList>

// Records the cue beeps it is asked to play and answers as scripted.
class FakeTonePlayer final : public TonePlayer {
public:
    struct Call {
        QList<Tone> tones;
        int pauseMs = 0;
    };

    bool playTones(const QList<Tone>& tones, int pauseMs) override
    {
        calls.append({ tones, pauseMs });
        return accept;
    }

    QList<Call> calls;
    bool accept = true;
};
