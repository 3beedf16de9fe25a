#pragma once

#include <QList>

// One beep of a cue: a frequency held for a time.
struct Tone {
    int frequencyHz = 0;
    int durationMs = 0;
};

// Short cue beeps (the system beep on Windows); plays without holding up the caller.
class TonePlayer {
public:
    virtual ~TonePlayer() = default;

    // Starts playing the tones one after another with a pause between them; true once started.
    virtual bool playTones(const QList<Tone>& tones, int pauseMs) = 0;
};
