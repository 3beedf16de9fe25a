/*
 * Stands in for the speech engines' native libraries with plain functions that log their calls and
 * return scripted results. A test fills the script, load() checks the file name against it, and
 * resolve() then hands out function pointers by symbol name. Since plain functions carry no
 * object, they and the library objects share the one script reached through current(). Texts count
 * as spoken only when the scripted result is 0.
 */
#include "FakeSpeechEngineLibrary.h"

#include "speech/SpeechEngineLibraries.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cstring>

namespace {

// Created on first use by current() and kept until the process ends, so references to it stay
// valid.
FakeSpeechEngineScript* script = nullptr;

// A null pointer is logged as "<null>", which keeps it apart from an empty string in the call log.
QString fromWide(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QStringLiteral("<null>");
}

QString flag(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

int boyCtrlInitialize(const char16_t* logPath)
{
    auto& s = FakeSpeechEngineScript::current();
    s.calls << QStringLiteral("BoyCtrlInitialize(%1)").arg(fromWide(logPath));
    return s.baoyiInitializeResult;
}

int boyCtrlSpeak2(
    const char16_t* text, bool withSlave, const char16_t* appName, bool allowBreak, bool queueing, void* callback)
{
    auto& s = FakeSpeechEngineScript::current();
    // The arguments go into one arg() call, which replaces all markers in a single pass, so a "%2"
    // inside the spoken text stays as it is.
    s.calls << QStringLiteral("BoyCtrlSpeak2(%1,%2,%3,%4,%5,%6)")
                   .arg(fromWide(text), flag(withSlave), fromWide(appName), flag(allowBreak), flag(queueing),
                       callback ? QStringLiteral("callback") : QStringLiteral("<null>"));
    // A refused text still appears in calls, but not in spokenTexts.
    if (s.baoyiSpeakResult == 0)
        s.spokenTexts << fromWide(text);
    return s.baoyiSpeakResult;
}

bool boyCtrlIsReaderRunning()
{
    auto& s = FakeSpeechEngineScript::current();
    s.calls << QStringLiteral("BoyCtrlIsReaderRunning()");
    return s.baoyiReaderRunning;
}

int nvdaTestIfRunning()
{
    auto& s = FakeSpeechEngineScript::current();
    s.calls << QStringLiteral("nvdaController_testIfRunning()");
    return s.nvdaRunningResult;
}

int nvdaSpeakText(const char16_t* text)
{
    auto& s = FakeSpeechEngineScript::current();
    s.calls << QStringLiteral("nvdaController_speakText(%1)").arg(fromWide(text));
    if (s.nvdaSpeakResult == 0)
        s.spokenTexts << fromWide(text);
    return s.nvdaSpeakResult;
}

int zdsrInitTts(int type, const char16_t* channelName, int keyDownInterrupt)
{
    auto& s = FakeSpeechEngineScript::current();
    s.calls << QStringLiteral("InitTTS(%1,%2,%3)").arg(type).arg(fromWide(channelName)).arg(keyDownInterrupt);
    return s.zdsrInitResult;
}

int zdsrSpeak(const char16_t* text, int interrupt)
{
    auto& s = FakeSpeechEngineScript::current();
    s.calls << QStringLiteral("Speak(%1,%2)").arg(fromWide(text)).arg(interrupt);
    if (s.zdsrSpeakResult == 0)
        s.spokenTexts << fromWide(text);
    return s.zdsrSpeakResult;
}

int ttsInitial(const char* iniPath)
{
    auto& s = FakeSpeechEngineScript::current();
    // The path is decoded as a file name, while voice names and texts below are decoded from the
    // local 8-bit encoding.
    s.calls << QStringLiteral("ttsInitial(%1)").arg(QFile::decodeName(iniPath));
    return s.skyInitialResult;
}

int ttsGetAudLibInfoList(int reserved, SpeechEntryPoints::SkyVoiceInfoBlock* block)
{
    auto& s = FakeSpeechEngineScript::current();
    s.calls << QStringLiteral("ttsGetAudLibInfoList(%1)").arg(reserved);
    // A scripted failure returns before the block is touched, so the caller keeps whatever it
    // held.
    if (s.skyListResult != 0)
        return s.skyListResult;
    // At most ten voices are written: twelve scripted voices fill ten entries.
    const int filled = qMin(int(s.skyVoices.size()), 10);
    for (int i = 0; i < filled; ++i) {
        // strncpy pads a shorter label with zeros up to 256 bytes, so nothing from an earlier fill
        // remains behind it.
        std::strncpy(block->labels[i], s.skyVoices[i].first.constData(), 256);
        std::strncpy(block->names[i], s.skyVoices[i].second.constData(), 256);
    }
    // The reported count can be scripted apart from the entries: three voices with
    // skyReportedCount 12 write three entries but report 12, while -1 reports 3.
    block->count = s.skyReportedCount >= 0 ? s.skyReportedCount : filled;
    return 0;
}

int ttsSetAudLib(int reserved, const char* voiceName)
{
    auto& s = FakeSpeechEngineScript::current();
    s.calls << QStringLiteral("ttsSetAudLib(%1,%2)").arg(reserved).arg(QString::fromLocal8Bit(voiceName));
    return s.skySetVoiceResult;
}

int ttsPlay(int reserved, const char* text)
{
    auto& s = FakeSpeechEngineScript::current();
    s.calls << QStringLiteral("ttsPlay(%1,%2)").arg(reserved).arg(QString::fromLocal8Bit(text));
    if (s.skyPlayResult == 0)
        s.spokenTexts << QString::fromLocal8Bit(text);
    return s.skyPlayResult;
}

void ttsSetVolume(float value)
{
    // Volume, speed and pitch go to their own lists as numbers and leave no entry in calls.
    FakeSpeechEngineScript::current().skyVolumes << value;
}

void ttsSetSpeed(float value)
{
    FakeSpeechEngineScript::current().skySpeeds << value;
}

void ttsSetPitchRatio(float value)
{
    FakeSpeechEngineScript::current().skyPitches << value;
}

const QHash<QByteArray, QFunctionPointer>& entryPoints()
{
    // The pointers are stored under one generic function type, so a caller must cast each back to
    // the exact signature defined above before calling it. The table holds the symbols of all the
    // engines together, so a loaded library resolves them whatever its file name.
    static const QHash<QByteArray, QFunctionPointer> table {
        { "BoyCtrlInitialize", reinterpret_cast<QFunctionPointer>(&boyCtrlInitialize) },
        { "BoyCtrlSpeak2", reinterpret_cast<QFunctionPointer>(&boyCtrlSpeak2) },
        { "BoyCtrlIsReaderRunning", reinterpret_cast<QFunctionPointer>(&boyCtrlIsReaderRunning) },
        { "nvdaController_testIfRunning", reinterpret_cast<QFunctionPointer>(&nvdaTestIfRunning) },
        { "nvdaController_speakText", reinterpret_cast<QFunctionPointer>(&nvdaSpeakText) },
        { "InitTTS", reinterpret_cast<QFunctionPointer>(&zdsrInitTts) },
        { "Speak", reinterpret_cast<QFunctionPointer>(&zdsrSpeak) },
        { "ttsInitial", reinterpret_cast<QFunctionPointer>(&ttsInitial) },
        { "ttsGetAudLibInfoList", reinterpret_cast<QFunctionPointer>(&ttsGetAudLibInfoList) },
        { "ttsSetAudLib", reinterpret_cast<QFunctionPointer>(&ttsSetAudLib) },
        { "ttsPlay", reinterpret_cast<QFunctionPointer>(&ttsPlay) },
        { "ttsSetVolume", reinterpret_cast<QFunctionPointer>(&ttsSetVolume) },
        { "ttsSetSpeed", reinterpret_cast<QFunctionPointer>(&ttsSetSpeed) },
        { "ttsSetPitchRatio", reinterpret_cast<QFunctionPointer>(&ttsSetPitchRatio) },
    };
    return table;
}

} // namespace

FakeSpeechEngineScript& FakeSpeechEngineScript::current()
{
    if (!script)
        script = new FakeSpeechEngineScript;
    return *script;
}

void FakeSpeechEngineScript::reset()
{
    // Assigns a fresh script over the existing object, which clears both settings and records
    // while references stay valid. Library objects that are already loaded keep their own
    // m_loaded.
    current() = FakeSpeechEngineScript();
}

bool FakeSpeechEngineLibrary::load(const QString& fileName, QString* errorText)
{
    auto& s = FakeSpeechEngineScript::current();
    // Recorded before the check, so refused attempts show up too, in the order they were tried.
    s.loadAttempts << fileName;
    const QString bare = QFileInfo(fileName).fileName();
    // A scripted "a.so" loads from any directory, such as "/opt/x/a.so". A scripted "/opt/x/a.so"
    // contains a slash and so matches only that exact string.
    const bool loadable = s.loadableFileNames.contains(fileName)
        || std::any_of(s.loadableFileNames.cbegin(), s.loadableFileNames.cend(),
            [&bare](const QString& name) { return !name.contains(QLatin1Char('/')) && name == bare; });
    if (!loadable) {
        if (errorText)
            *errorText = QStringLiteral("Cannot load library %1: not scripted").arg(fileName);
        // A refusal leaves m_loaded unchanged.
        return false;
    }
    m_loaded = true;
    return true;
}

QFunctionPointer FakeSpeechEngineLibrary::resolve(const char* symbol)
{
    const auto& s = FakeSpeechEngineScript::current();
    // The script is read on each call, so a symbol marked missing after loading is gone from the
    // next resolve() on.
    if (!m_loaded || s.missingSymbols.contains(symbol))
        return nullptr;
    // A name outside the table gives a null pointer, the same answer as a missing symbol.
    return entryPoints().value(symbol);
}
