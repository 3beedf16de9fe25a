/*
 * Drives the SkyVoice library: load resolves its functions and initialises it with the ini file,
 * applySettings selects a voice and scales the settings, and play hands over the text. Only the
 * initialise and play functions are required; the others may be null and are tested before each
 * use. voicesJson starts the engine by itself, whereas voiceNames, applySettings and play do
 * nothing useful until ensureReady has succeeded. Text crosses to and from the library in the
 * local 8-bit encoding.
 */
#include "SkyVoiceEngine.h"

#include "SpeechLogging.h"
#include "platform/PlatformFactory.h"
#include "platform/SpeechEngineLibrary.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace {

// Reads at most 256 bytes, so a field filled to its end without a terminating zero does not run on
// into the next one.
QString fixedText(const char* bytes)
{
    return QString::fromLocal8Bit(bytes, qsizetype(strnlen(bytes, 256))).trimmed();
}

} // namespace

SkyVoiceEngine::SkyVoiceEngine(std::unique_ptr<SpeechEngineLibrary> library)
    : m_library(std::move(library))
{
}

SkyVoiceEngine::~SkyVoiceEngine() = default;

SkyVoiceEngine& SkyVoiceEngine::instance()
{
    static SkyVoiceEngine engine(PlatformFactory::createSpeechEngineLibrary());
    return engine;
}

bool SkyVoiceEngine::ensureReady()
{
    return m_load.once([this] { return load(); });
}

bool SkyVoiceEngine::load()
{
    // The candidates are built before the directory change further down, so the current directory
    // searched here is still the one the process had.
    if (!loadSpeechLibrary(
            *m_library, speechLibraryCandidates(QStringLiteral("SkyVoice.dll")), QStringLiteral("朗声"))) {
        qCWarning(lcSpeech).noquote() << "朗声语音初始化失败，未找到 SkyVoice.dll";
        return false;
    }
    m_initial = speechEntryPoint<SpeechEntryPoints::TtsInitial>(*m_library, "ttsInitial");
    m_getVoices = speechEntryPoint<SpeechEntryPoints::TtsGetAudLibInfoList>(*m_library, "ttsGetAudLibInfoList");
    m_setVoice = speechEntryPoint<SpeechEntryPoints::TtsSetAudLib>(*m_library, "ttsSetAudLib");
    m_play = speechEntryPoint<SpeechEntryPoints::TtsPlay>(*m_library, "ttsPlay");
    m_setVolume = speechEntryPoint<SpeechEntryPoints::TtsSetValue>(*m_library, "ttsSetVolume");
    m_setSpeed = speechEntryPoint<SpeechEntryPoints::TtsSetValue>(*m_library, "ttsSetSpeed");
    m_setPitch = speechEntryPoint<SpeechEntryPoints::TtsSetValue>(*m_library, "ttsSetPitchRatio");
    // Without a voice list or setters the engine can still speak with its own voice and levels, so
    // their absence is no failure.
    if (!m_initial || !m_play) {
        qCWarning(lcSpeech).noquote() << "朗声语音初始化失败，SkyVoice.dll 缺少必要接口";
        return false;
    }
    enterSpeechProgramDirectory();
    const QString iniPath = QDir(speechProgramDirectory()).filePath(QStringLiteral("SkyVoice.ini"));
    if (m_initial(QFile::encodeName(iniPath).constData()) != 0) {
        qCWarning(lcSpeech).noquote() << "朗声语音初始化失败，SkyVoice.ini=" + iniPath;
        return false;
    }
    // These starting levels equal what applySettings computes for 50: 50 * 0.04 = 2.0 for volume
    // and 50 * 0.1 = 5.0 for speed and pitch.
    if (m_setVolume)
        m_setVolume(2.0f);
    if (m_setSpeed)
        m_setSpeed(5.0f);
    if (m_setPitch)
        m_setPitch(5.0f);
    qCInfo(lcSpeech).noquote() << "朗声语音初始化完成";
    return true;
}

QJsonArray SkyVoiceEngine::voiceList()
{
    QJsonArray voices;
    if (!m_load.ready() || !m_getVoices)
        return voices;
    auto block = std::make_unique<SpeechEntryPoints::SkyVoiceInfoBlock>();
    // Zeroed so that entries the library does not fill read as empty names and are skipped below.
    std::memset(block.get(), 0, sizeof(*block));
    if (m_getVoices(0, block.get()) != 0)
        return voices;
    // Limits the library's count to 0..10 before it is used as an index: 12 becomes 10, and -1
    // becomes 0.
    const int count = qBound(0, int(block->count), 10);
    for (int i = 0; i < count; ++i) {
        const QString name = fixedText(block->names[i]);
        // An entry without a name could not be selected, so it is dropped and the list may be
        // shorter than count.
        if (name.isEmpty())
            continue;
        const QString label = fixedText(block->labels[i]);
        voices.append(QJsonObject {
            { QStringLiteral("name"), name }, { QStringLiteral("label"), label.isEmpty() ? name : label } });
    }
    return voices;
}

QString SkyVoiceEngine::voicesJson()
{
    if (!ensureReady())
        return QStringLiteral("[]");
    return QString::fromUtf8(QJsonDocument(voiceList()).toJson(QJsonDocument::Compact));
}

// Returns the names in the order of voiceList, and an empty list when the engine is not ready or
// offers no voice function.
QStringList SkyVoiceEngine::voiceNames()
{
    QStringList names;
    const QJsonArray voices = voiceList();
    for (const QJsonValue& voice : voices)
        names << voice.toObject().value(QStringLiteral("name")).toString();
    return names;
}

void SkyVoiceEngine::applySettings(const QString& voiceName, int volume, int speed, int pitch)
{
    if (!m_load.ready())
        return;
    if (m_setVoice) {
        QString chosen = voiceName.trimmed();
        // An empty or unknown name falls back to the last voice listed: with A, B and C available,
        // D selects C. If no names can be read, chosen becomes empty and the library's current
        // voice stays.
        if (chosen.isEmpty() || !voiceNames().contains(chosen)) {
            const QStringList names = voiceNames();
            chosen = names.isEmpty() ? QString() : names.last();
        }
        if (!chosen.isEmpty()) {
            const int code = m_setVoice(0, chosen.toLocal8Bit().constData());
            if (code != 0)
                qCWarning(lcSpeech).noquote() << "朗声音色设置失败:" << chosen << "error=" + QString::number(code);
        }
    }
    // Volume 0..100 maps to 0.0..4.0, so 75 gives 3.0. Speed and pitch map 1..100 to 0.1..10.0; a
    // 0 is first raised to 1 and gives 0.1.
    if (m_setVolume)
        m_setVolume(float(qBound(0, volume, 100)) * 0.04f);
    if (m_setSpeed)
        m_setSpeed(float(qBound(1, speed, 100)) * 0.1f);
    if (m_setPitch)
        m_setPitch(float(qBound(1, pitch, 100)) * 0.1f);
}

bool SkyVoiceEngine::play(const QString& text)
{
    if (!m_load.ready())
        return false;
    const int code = m_play(0, text.toLocal8Bit().constData());
    if (code != 0) {
        qCWarning(lcSpeech).noquote() << "朗声语音播报失败，错误码：" + QString::number(code);
        return false;
    }
    return true;
}

QString skyVoiceVoicesJson()
{
    return SkyVoiceEngine::instance().voicesJson();
}

QStringList skyVoiceVoiceNames()
{
    // voiceNames does not start the engine, so it is started here; a failed start gives an empty
    // list.
    SkyVoiceEngine& engine = SkyVoiceEngine::instance();
    return engine.ensureReady() ? engine.voiceNames() : QStringList();
}
