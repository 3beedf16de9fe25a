#pragma once

#include "SpeechEngineLibrary.h"

// Linux: the SkyVoice engine and the NVDA, ZDSR and Baoyi client libraries exist only
// as Windows DLLs, so nothing ever loads and the engines report themselves unavailable.
class UnavailableSpeechEngineLibrary final : public SpeechEngineLibrary {
public:
    bool isLoaded() const override { return false; }
    bool load(const QString& fileName, QString* errorText) override;
    QFunctionPointer resolve(const char* symbol) override;
};
