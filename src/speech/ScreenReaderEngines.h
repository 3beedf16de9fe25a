#pragma once

#include <QString>
#include <memory>

#include "SpeechEngineLibraries.h"

class SpeechEngineLibrary;

// The Baoyi screen reader's client library, loaded and initialised once per process.
class BaoyiEngine {
public:
    explicit BaoyiEngine(std::unique_ptr<SpeechEngineLibrary> library);
    ~BaoyiEngine();
    static BaoyiEngine& instance();

    // False for the rest of the process once an attempt failed.
    bool ensureReady();
    // The engine must be ready.
    bool speak(const QString& text);

private:
    bool load();
    std::unique_ptr<SpeechEngineLibrary> m_library;
    SpeechEntryPoints::BoyCtrlInitialize m_initialize = nullptr;
    SpeechEntryPoints::BoyCtrlSpeak2 m_speak = nullptr;
    SpeechEntryPoints::BoyCtrlIsReaderRunning m_isReaderRunning = nullptr;
    SpeechEngineLoad m_load;
};

// The NVDA screen reader's controller client.
class NvdaEngine {
public:
    explicit NvdaEngine(std::unique_ptr<SpeechEngineLibrary> library);
    ~NvdaEngine();
    static NvdaEngine& instance();

    bool ensureReady();
    // Asks whether NVDA runs on every call.
    bool speak(const QString& text);

private:
    bool load();
    std::unique_ptr<SpeechEngineLibrary> m_library;
    SpeechEntryPoints::NvdaTestIfRunning m_testIfRunning = nullptr;
    SpeechEntryPoints::NvdaSpeakText m_speakText = nullptr;
    SpeechEngineLoad m_load;
};

// The ZDSR screen reader's API library.
class ZdsrEngine {
public:
    explicit ZdsrEngine(std::unique_ptr<SpeechEngineLibrary> library);
    ~ZdsrEngine();
    static ZdsrEngine& instance();

    bool ensureReady();
    bool speak(const QString& text);

private:
    bool load();
    std::unique_ptr<SpeechEngineLibrary> m_library;
    SpeechEntryPoints::ZdsrInitTts m_initTts = nullptr;
    SpeechEntryPoints::ZdsrSpeak m_speak = nullptr;
    SpeechEngineLoad m_load;
};
