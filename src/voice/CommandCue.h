#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class TonePlayer;

// The short beep that tells the cashier a command was heard. Recognisers on several
// threads may ask at once; one beep per 1800 ms is enough, so the last beep's time is
// one atomic shared by every caller of the same cue.
class CommandCue {
public:
    static constexpr int kFrequencyHz = 1046;
    static constexpr int kDurationMs = 85;
    static constexpr quint64 kMinimumGapMs = 1800;

    // Milliseconds of a clock that never goes back.
    using MonotonicClock = std::function<quint64()>;

    CommandCue(std::shared_ptr<TonePlayer> player, MonotonicClock clock);

    // The one cue of the process: the platform's tone player on the steady clock.
    static std::shared_ptr<CommandCue> processWide();

    // True when a beep was started; false inside the gap or when the player refused.
    bool play();

private:
    std::shared_ptr<TonePlayer> m_player;
    MonotonicClock m_clock;
    std::atomic<quint64> m_lastCueMs { 0 };
};
