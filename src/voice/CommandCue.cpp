/*
 * Starts a short tone unless one was claimed less than 1800 ms earlier. Callers on different
 * threads compete through one atomic timestamp instead of a lock.
 */
#include "CommandCue.h"

#include "platform/PlatformFactory.h"
#include "platform/TonePlayer.h"

#include <chrono>

CommandCue::CommandCue(std::shared_ptr<TonePlayer> player, MonotonicClock clock)
    : m_player(std::move(player))
    , m_clock(std::move(clock))
{
}

std::shared_ptr<CommandCue> CommandCue::processWide()
{
    static const std::shared_ptr<CommandCue> cue
        = std::make_shared<CommandCue>(std::shared_ptr<TonePlayer>(PlatformFactory::createTonePlayer()), [] {
              return quint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
          });
    return cue;
}

bool CommandCue::play()
{
    const quint64 now = m_clock();
    quint64 last = m_lastCueMs.load();
    do {
        // The first test keeps the unsigned subtraction from wrapping when another thread has
        // stored a later time. A failed exchange reloads last, so the gap is tested again.
        if (now < last || now - last < kMinimumGapMs)
            return false;
    } while (!m_lastCueMs.compare_exchange_weak(last, now));
    // The player plays on a thread of its own; a player that cannot start simply stays silent.
    return m_player && m_player->playTones({ Tone { kFrequencyHz, kDurationMs } }, 0);
}
