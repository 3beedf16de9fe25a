#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>

class SpeechEngineLibrary;

// Loading the outside speech engines' libraries and the entry points the station calls.
// Wide texts are UTF-16 ending in a zero character; 8-bit texts use the local code page.

// The file name in the program's folder, in the current folder, and bare (duplicates removed).
QStringList speechLibraryCandidates(const QString& fileName);
// As above, then "zdsr/zdsr/<file>" under the ProgramFiles(x86) and ProgramFiles folders.
QStringList zdsrLibraryCandidates(const QString& fileName);
// Tries the candidates in order: a bare name always, a path only when the file exists.
bool loadSpeechLibrary(SpeechEngineLibrary& library, const QStringList& candidates, const QString& label);
// The program's folder, made the current folder before some engines load or start.
QString speechProgramDirectory();
void enterSpeechProgramDirectory();
// An entry point as its function type; null when the library lacks it.
QFunctionPointer resolveSpeechEntryPoint(SpeechEngineLibrary& library, const char* symbol);
template <typename T> T speechEntryPoint(SpeechEngineLibrary& library, const char* symbol)
{
    return reinterpret_cast<T>(resolveSpeechEntryPoint(library, symbol));
}

// An engine is loaded once per process: the first call runs the load, every later call
// answers what it gave, so a failed engine is not tried again on each text.
class SpeechEngineLoad {
public:
    template <typename Load> bool once(Load&& load)
    {
        std::lock_guard lock(m_mutex);
        if (!m_tried) {
            m_tried = true;
            m_ready = load();
        }
        return m_ready;
    }
    bool ready() const { return m_ready; }

private:
    std::mutex m_mutex;
    bool m_tried = false;
    std::atomic<bool> m_ready = false;
};

namespace SpeechEntryPoints {
using BoyCtrlInitialize = int (*)(const char16_t* logPath);
using BoyCtrlSpeak2 = int (*)(
    const char16_t* text, bool withSlave, const char16_t* appName, bool allowBreak, bool queueing, void* callback);
using BoyCtrlIsReaderRunning = bool (*)();
using NvdaTestIfRunning = int (*)();
using NvdaSpeakText = int (*)(const char16_t* text);
using ZdsrInitTts = int (*)(int type, const char16_t* channelName, int keyDownInterrupt);
using ZdsrSpeak = int (*)(const char16_t* text, int interrupt);

// The voice list the SkyVoice engine fills in: up to 10 voices, texts of 256 bytes each.
struct SkyVoiceInfoBlock {
    qint32 count;
    char labels[10][256];
    char names[10][256];
};
using TtsInitial = int (*)(const char* iniPath);
using TtsGetAudLibInfoList = int (*)(int reserved, SkyVoiceInfoBlock* block);
using TtsSetAudLib = int (*)(int reserved, const char* voiceName);
using TtsPlay = int (*)(int reserved, const char* text);
using TtsSetValue = void (*)(float value);
}
