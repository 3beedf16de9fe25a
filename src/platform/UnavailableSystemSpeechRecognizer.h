#pragma once

#include "SystemSpeechRecognizer.h"

// Linux has no system dictation recogniser: every run ends at its start with the cashier's text.
class UnavailableSystemSpeechRecognizer final : public SystemSpeechRecognizer {
public:
    bool open(const QString& microphoneName, QString* error) override;
    WaitResult waitForPhrases(int, QList<Phrase>*, QString*) override { return WaitResult::Failed; }
    void close() override { }
};
