/*
 * Drives three screen readers through their client DLLs, with one engine class for each.
 * ensureReady runs load at most once through m_load; load finds the DLL, resolves its entry points
 * and, for Baoyi and ZDSR, calls the library's own initialisation. speak does not load anything:
 * it returns false until ensureReady has succeeded, and after that relies on the required function
 * pointers being set. The libraries return 0 for success, which speak turns into true.
 */
#include "ScreenReaderEngines.h"

#include "SpeechLogging.h"
#include "platform/PlatformFactory.h"
#include "platform/SpeechEngineLibrary.h"

namespace {

// The pointer borrows the string's own null-terminated buffer, so it is valid only while text
// lives unchanged.
const char16_t* wide(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Kept for the life of the process, so the name pointers passed to the libraries do not refer to a
// temporary.
const QString kAppName = QStringLiteral("Cashier");

} // namespace

BaoyiEngine::BaoyiEngine(std::unique_ptr<SpeechEngineLibrary> library)
    : m_library(std::move(library))
{
}

BaoyiEngine::~BaoyiEngine() = default;

BaoyiEngine& BaoyiEngine::instance()
{
    static BaoyiEngine engine(PlatformFactory::createSpeechEngineLibrary());
    return engine;
}

bool BaoyiEngine::ensureReady()
{
    return m_load.once([this] { return load(); });
}

bool BaoyiEngine::load()
{
    // Changes the current directory of the whole process, and does so before the candidate list is
    // built, because that list includes the current directory.
    enterSpeechProgramDirectory();
    if (!loadSpeechLibrary(
            *m_library, speechLibraryCandidates(QStringLiteral("byctrl-x64.dll")), QStringLiteral("保益"))) {
        qCWarning(lcSpeech).noquote() << "保益语音初始化失败，未找到 byctrl 接口 DLL";
        return false;
    }
    m_initialize = speechEntryPoint<SpeechEntryPoints::BoyCtrlInitialize>(*m_library, "BoyCtrlInitialize");
    m_speak = speechEntryPoint<SpeechEntryPoints::BoyCtrlSpeak2>(*m_library, "BoyCtrlSpeak2");
    m_isReaderRunning
        = speechEntryPoint<SpeechEntryPoints::BoyCtrlIsReaderRunning>(*m_library, "BoyCtrlIsReaderRunning");
    // m_isReaderRunning is left out of this test because it is optional; it is tested for null
    // before its use below.
    if (!m_initialize || !m_speak) {
        qCWarning(lcSpeech).noquote() << "保益语音初始化失败，DLL 缺少必要接口";
        return false;
    }
    if (m_initialize(nullptr) != 0) {
        qCWarning(lcSpeech).noquote() << "保益语音初始化失败";
        return false;
    }
    // A reader that is not running is only logged. The engine still becomes ready, since the
    // result of load is final and the reader may be started later.
    if (m_isReaderRunning && !m_isReaderRunning())
        qCInfo(lcSpeech).noquote() << "保益语音初始化完成，但保益悦听未运行";
    qCInfo(lcSpeech).noquote() << "保益语音初始化完成";
    return true;
}

// Unlike NvdaEngine::speak, this does not ask first whether the reader runs; the result rests on
// the library's return code alone.
bool BaoyiEngine::speak(const QString& text)
{
    if (!m_load.ready())
        return false;
    const int code = m_speak(wide(text), true, wide(kAppName), true, true, nullptr);
    if (code != 0) {
        qCWarning(lcSpeech).noquote() << "保益语音播报失败，错误码：" + QString::number(code);
        return false;
    }
    return true;
}

NvdaEngine::NvdaEngine(std::unique_ptr<SpeechEngineLibrary> library)
    : m_library(std::move(library))
{
}

NvdaEngine::~NvdaEngine() = default;

NvdaEngine& NvdaEngine::instance()
{
    static NvdaEngine engine(PlatformFactory::createSpeechEngineLibrary());
    return engine;
}

bool NvdaEngine::ensureReady()
{
    return m_load.once([this] { return load(); });
}

bool NvdaEngine::load()
{
    enterSpeechProgramDirectory();
    // The name works out as nvdaControllerClient_x64.dll.
    if (!loadSpeechLibrary(*m_library,
            speechLibraryCandidates(QStringLiteral("nvdaControllerClient%1.dll").arg(QStringLiteral("_x64"))),
            QStringLiteral("NVDA"))) {
        qCWarning(lcSpeech).noquote() << "NVDA读屏初始化失败，未找到 nvdaControllerClient 接口 DLL";
        return false;
    }
    m_testIfRunning
        = speechEntryPoint<SpeechEntryPoints::NvdaTestIfRunning>(*m_library, "nvdaController_testIfRunning");
    m_speakText = speechEntryPoint<SpeechEntryPoints::NvdaSpeakText>(*m_library, "nvdaController_speakText");
    // speak calls both pointers without testing them, so a DLL that lacks either one is rejected
    // here.
    if (!m_testIfRunning || !m_speakText) {
        qCWarning(lcSpeech).noquote() << "NVDA读屏初始化失败，DLL 缺少必要接口";
        return false;
    }
    qCInfo(lcSpeech).noquote() << "NVDA读屏初始化完成";
    return true;
}

bool NvdaEngine::speak(const QString& text)
{
    if (!m_load.ready())
        return false;
    // Asked before each text because NVDA can be started or closed at any time after the DLL was
    // loaded. Nonzero means it cannot be reached; that is an ordinary state, logged as information
    // rather than as a warning.
    const int running = m_testIfRunning();
    if (running != 0) {
        qCInfo(lcSpeech).noquote() << "NVDA读屏未运行或不可用，错误码：" + QString::number(running);
        return false;
    }
    const int code = m_speakText(wide(text));
    if (code != 0) {
        qCWarning(lcSpeech).noquote() << "NVDA读屏播报失败，错误码：" + QString::number(code);
        return false;
    }
    return true;
}

ZdsrEngine::ZdsrEngine(std::unique_ptr<SpeechEngineLibrary> library)
    : m_library(std::move(library))
{
}

ZdsrEngine::~ZdsrEngine() = default;

ZdsrEngine& ZdsrEngine::instance()
{
    static ZdsrEngine engine(PlatformFactory::createSpeechEngineLibrary());
    return engine;
}

bool ZdsrEngine::ensureReady()
{
    return m_load.once([this] { return load(); });
}

bool ZdsrEngine::load()
{
    enterSpeechProgramDirectory();
    // Besides the usual places, this list covers the reader's own folder under Program Files, so
    // the DLL need not be shipped with the program.
    if (!loadSpeechLibrary(*m_library,
            zdsrLibraryCandidates(QStringLiteral("ZDSRAPI%1.dll").arg(QStringLiteral("_x64"))),
            QStringLiteral("争渡"))) {
        qCWarning(lcSpeech).noquote() << "争渡语音初始化失败，未找到 ZDSRAPI 接口 DLL";
        return false;
    }
    m_initTts = speechEntryPoint<SpeechEntryPoints::ZdsrInitTts>(*m_library, "InitTTS");
    m_speak = speechEntryPoint<SpeechEntryPoints::ZdsrSpeak>(*m_library, "Speak");
    if (!m_initTts || !m_speak) {
        qCWarning(lcSpeech).noquote() << "争渡语音初始化失败，DLL 缺少必要接口";
        return false;
    }
    // Called only after both pointers are known to be set. A nonzero result makes load fail, and
    // once keeps that outcome, so speak goes on returning false.
    if (m_initTts(1, wide(kAppName), 0) != 0) {
        qCWarning(lcSpeech).noquote() << "争渡语音初始化失败";
        return false;
    }
    qCInfo(lcSpeech).noquote() << "争渡语音初始化完成";
    return true;
}

bool ZdsrEngine::speak(const QString& text)
{
    if (!m_load.ready())
        return false;
    const int code = m_speak(wide(text), 0);
    if (code != 0) {
        qCWarning(lcSpeech).noquote() << "争渡语音播报失败，错误码：" + QString::number(code);
        return false;
    }
    return true;
}
