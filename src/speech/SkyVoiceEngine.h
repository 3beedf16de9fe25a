#pragma once

#include "SpeechEngineLibraries.h"

#include <QJsonArray>
#include <QStringList>
#include <memory>

class SpeechEngineLibrary;

// The SkyVoice text-to-speech engine ("SkyVoice.dll" with "SkyVoice.ini"), loaded and
// initialised once per process.
class SkyVoiceEngine {
public:
    explicit SkyVoiceEngine(std::unique_ptr<SpeechEngineLibrary> library);
    ~SkyVoiceEngine();
    static SkyVoiceEngine& instance();

    bool ensureReady();
    // Voice, volume 0..100, speed and pitch 1..100, applied before each text.
    void applySettings(const QString& voiceName, int volume, int speed, int pitch);
    bool play(const QString& text);

    // [{"name", "label"}] in the engine's order; "[]" when the engine cannot start.
    QString voicesJson();
    QStringList voiceNames();

private:
    bool load();
    QJsonArray voiceList();

    std::unique_ptr<SpeechEngineLibrary> m_library;
    SpeechEntryPoints::TtsInitial m_initial = nullptr;
    SpeechEntryPoints::TtsGetAudLibInfoList m_getVoices = nullptr;
    SpeechEntryPoints::TtsSetAudLib m_setVoice = nullptr;
    SpeechEntryPoints::TtsPlay m_play = nullptr;
    SpeechEntryPoints::TtsSetValue m_setVolume = nullptr;
    SpeechEntryPoints::TtsSetValue m_setSpeed = nullptr;
    SpeechEntryPoints::TtsSetValue m_setPitch = nullptr;
    SpeechEngineLoad m_load;
};

// The process's engine: the voice list for the settings sheet.
QString skyVoiceVoicesJson();
QStringList skyVoiceVoiceNames();
