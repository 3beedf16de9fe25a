#pragma once

#include "SpeechService.h"

class NvdaEngine;

// Passes texts to the NVDA screen reader while it runs.
// The engine is the process's own unless a test hands one in.
class WindowsNvdaSpeechService final : public SpeechService {
public:
    explicit WindowsNvdaSpeechService(NvdaEngine* engine = nullptr);

    bool speak(const QString& text) override;

private:
    NvdaEngine* m_engine = nullptr;
};
