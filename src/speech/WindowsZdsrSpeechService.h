#pragma once

#include "SpeechService.h"

class ZdsrEngine;

// Passes texts to the ZDSR screen reader.
// The engine is the process's own unless a test hands one in.
class WindowsZdsrSpeechService final : public SpeechService {
public:
    explicit WindowsZdsrSpeechService(ZdsrEngine* engine = nullptr);

    bool speak(const QString& text) override;

private:
    ZdsrEngine* m_engine = nullptr;
};
