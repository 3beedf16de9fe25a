#pragma once

#include "SpeechService.h"

class BaoyiEngine;

// Passes texts to the Baoyi screen reader, which speaks them in its own voice.
// The engine is the process's own unless a test hands one in.
class WindowsBaoyiSpeechService final : public SpeechService {
public:
    explicit WindowsBaoyiSpeechService(BaoyiEngine* engine = nullptr);

    bool speak(const QString& text) override;

private:
    BaoyiEngine* m_engine = nullptr;
};
