#pragma once

#include "SpeechService.h"

// Speech switched off: refuses every text.
class NullSpeechService final : public SpeechService {
public:
    bool speak(const QString& text) override;
};
