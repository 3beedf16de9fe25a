#pragma once

#include <QString>

// Plays one sound file to its end on the default audio output. The call blocks for as long as that
// takes, the opening of the output included, which a sound server can hold up without bound (a lock
// left taken by a killed process): callers run it on a thread of their own, never the GUI thread.
class SoundFilePlayer {
public:
    virtual ~SoundFilePlayer() = default;

    // True when the file played to its end; otherwise false, with why in failure.
    virtual bool playToEnd(const QString& path, QString* failure) = 0;
};
