#pragma once

#include "platform/SystemSettingsPages.h"

#include <QStringList>

// Records which page was asked for; each launch succeeds as the test says.
class FakeSystemSettingsPages final : public SystemSettingsPages {
public:
    bool openMicrophoneSettings() override
    {
        opened.append(QStringLiteral("microphone"));
        return microphoneOpens;
    }
    bool openSpeechRecognitionSettings() override
    {
        opened.append(QStringLiteral("speech"));
        return speechOpens;
    }

    QStringList opened;
    bool microphoneOpens = true;
    bool speechOpens = true;
};
