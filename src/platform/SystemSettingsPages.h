#pragma once

// The system's own pages where the cashier sets up the microphone and speech recognition.
class SystemSettingsPages {
public:
    virtual ~SystemSettingsPages() = default;

    // Each starts its page detached and says whether it could.
    virtual bool openMicrophoneSettings() = 0;
    virtual bool openSpeechRecognitionSettings() = 0;
};
