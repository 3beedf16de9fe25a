#pragma once

#include <QString>
#include <functional>

// Called with true when a service accepts a text for playback and with false when
// that playback ends or fails; may run on any thread.
using PlaybackActiveHandler = std::function<void(bool active)>;

// The one door through which every spoken output leaves the station.
class SpeechService {
public:
    virtual ~SpeechService() = default;

    // True when the text was accepted (queued, started or handed to the engine).
    virtual bool speak(const QString& text) = 0;
    // Replaces any earlier handler. Services that cannot observe their playback drop it.
    virtual void setPlaybackActiveHandler(PlaybackActiveHandler handler) { Q_UNUSED(handler) }
};
