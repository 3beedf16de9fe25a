#pragma once

#include "SpeechService.h"

// The Android system voice; the desktop program has none and refuses every text.
class AndroidTtsSpeechService final : public SpeechService {
public:
    bool speak(const QString& text) override;
};
