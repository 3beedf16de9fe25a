#pragma once

#include "SystemSettingsPages.h"

// Linux: the input devices of the PulseAudio volume control when it is installed; there is no
// system speech recognition to set up.
class LinuxSystemSettingsPages final : public SystemSettingsPages {
public:
    bool openMicrophoneSettings() override;
    bool openSpeechRecognitionSettings() override { return false; }
};
