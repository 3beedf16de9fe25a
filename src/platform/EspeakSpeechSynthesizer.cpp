#include "EspeakSpeechSynthesizer.h"

#include "PlatformLogging.h"

#include <QXmlStreamReader>

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <mutex>

namespace {

// espeak-ng keeps one global state: every call goes through this lock.
std::mutex espeakMutex;
std::atomic<int> espeakSampleRate { 0 };
// The voice the library has loaded; loading one reads its dictionary, so it is only
// done when the wanted voice changes. Guarded by espeakMutex.
QByteArray espeakVoice;
// The rate, volume and pitch last handed to the library, -1 before any; each is set only when it
// changes, as every call re-derives the library's tables. Guarded by espeakMutex.
int espeakRate = -1;
int espeakVolume = -1;
int espeakPitch = -1;
thread_local int threadInitDepth = 0;

// Where one synthesis call sends its samples.
struct ChunkTarget {
    const EspeakSpeechSynthesizer::PcmChunkHandler* handler = nullptr;
    bool stopped = false;
};

int forwardSamples(short* wav, int count, espeak_EVENT* events)
{
    if (!wav || count <= 0 || !events || !events->user_data)
        return 0;
    auto* target = static_cast<ChunkTarget*>(events->user_data);
    if (target->stopped)
        return 1;
    // A copy: the library reuses its buffer for the next chunk.
    if (!(*target->handler)(QByteArray(reinterpret_cast<const char*>(wav), count * 2)))
        target->stopped = true;
    return target->stopped ? 1 : 0;
}

// The library is opened on first use rather than linked: it and the audio and codec libraries it
// pulls in would otherwise all be loaded and relocated before the window's first frame.
struct EspeakApi {
    decltype(&espeak_Initialize) initialize = nullptr;
    decltype(&espeak_SetSynthCallback) setSynthCallback = nullptr;
    decltype(&espeak_SetVoiceByName) setVoiceByName = nullptr;
    decltype(&espeak_ListVoices) listVoices = nullptr;
    decltype(&espeak_SetParameter) setParameter = nullptr;
    decltype(&espeak_Synth) synth = nullptr;
};
EspeakApi espeakApi;

constexpr char kEspeakLibrary[] = "libespeak-ng.so.1";

// Symbols the library's own chain defines are looked up there first: otherwise each relocation of
// it and its audio and codec libraries searches QtCore, ICU and the rest of the process's libraries
// before reaching them. The address sanitizer's runtime refuses deep binding.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kEspeakOpenFlags = RTLD_LAZY | RTLD_LOCAL;
#else
constexpr int kEspeakOpenFlags = RTLD_LAZY | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

template <typename Function> void resolveEspeak(void* library, const char* name, Function* function)
{
    *function = reinterpret_cast<Function>(dlsym(library, name));
}

// Caller holds espeakMutex. dlopen rather than QLibrary: a process whose first use of Qt's library
// loader is this call would otherwise also set up Qt's logging rules and read their files.
bool loadEspeakLocked()
{
    if (espeakApi.synth)
        return true;
    static void* library = nullptr;
    if (!library)
        library = dlopen(kEspeakLibrary, kEspeakOpenFlags);
    if (!library) {
        const char* error = dlerror();
        qCWarning(lcPlatform) << "espeak library not loaded error=" << (error ? error : "unknown");
        return false;
    }
    EspeakApi api;
    resolveEspeak(library, "espeak_Initialize", &api.initialize);
    resolveEspeak(library, "espeak_SetSynthCallback", &api.setSynthCallback);
    resolveEspeak(library, "espeak_SetVoiceByName", &api.setVoiceByName);
    resolveEspeak(library, "espeak_ListVoices", &api.listVoices);
    resolveEspeak(library, "espeak_SetParameter", &api.setParameter);
    resolveEspeak(library, "espeak_Synth", &api.synth);
    if (!api.initialize || !api.setSynthCallback || !api.setVoiceByName || !api.listVoices || !api.setParameter
        || !api.synth) {
        qCWarning(lcPlatform).nospace() << "espeak library lacks a function file=" << kEspeakLibrary;
        return false;
    }
    espeakApi = api;
    return true;
}

// Caller holds espeakMutex.
bool ensureEspeakLocked()
{
    if (espeakSampleRate > 0)
        return true;
    if (!loadEspeakLocked())
        return false;
    const int rate = espeakApi.initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        qCWarning(lcPlatform) << "espeak initialize failed result=" << rate;
        return false;
    }
    espeakApi.setSynthCallback(forwardSamples);
    espeakSampleRate = rate;
    return true;
}

// Caller holds espeakMutex and has loaded the library.
bool selectVoiceLocked(const QByteArray& voiceId)
{
    if (voiceId == espeakVoice)
        return true;
    bool selected = espeakApi.setVoiceByName(voiceId.constData()) == EE_OK;
    // Where the data keeps the Mandarin voice's file elsewhere, the default is found by its language.
    if (!selected && voiceId == EspeakSpeechSynthesizer::defaultMandarinVoice().toUtf8())
        selected = espeakApi.setVoiceByName("cmn") == EE_OK;
    if (!selected) {
        espeakVoice.clear();
        return false;
    }
    espeakVoice = voiceId;
    // A new voice brings its own prosody: hand the next values over again.
    espeakRate = espeakVolume = espeakPitch = -1;
    return true;
}

// Caller holds espeakMutex.
void setParameterLocked(espeak_PARAMETER parameter, int value, int* current)
{
    if (*current == value)
        return;
    espeakApi.setParameter(parameter, value, 0);
    *current = value;
}

struct Segment {
    QString text;
    int pitch = 0;
};

// Reads the synthesiser markup: pitch elements set the pitch of their content, other
// elements are passed over with their content spoken.
bool parseMarkup(const QString& markup, int basePitch, QList<Segment>* segments)
{
    QXmlStreamReader reader(QStringLiteral("<speak>") + markup + QStringLiteral("</speak>"));
    QList<int> pitches { basePitch };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            int pitch = pitches.last();
            if (reader.name() == QLatin1String("pitch")) {
                const auto attributes = reader.attributes();
                bool ok = true;
                if (attributes.hasAttribute(QLatin1String("absmiddle")))
                    pitch = attributes.value(QLatin1String("absmiddle")).toInt(&ok);
                else if (attributes.hasAttribute(QLatin1String("middle")))
                    pitch += attributes.value(QLatin1String("middle")).toInt(&ok);
                if (!ok)
                    return false;
            }
            pitches.append(qBound(-10, pitch, 10));
            break;
        }
        case QXmlStreamReader::EndElement:
            pitches.removeLast();
            break;
        case QXmlStreamReader::Characters:
            if (!reader.text().trimmed().isEmpty())
                segments->append({ reader.text().toString(), pitches.last() });
            break;
        default:
            break;
        }
    }
    return !reader.hasError();
}

// Holds the voice's settings; speaks through the shared espeak-ng state.
class EspeakSpeechVoice final : public SpeechVoice {
public:
    explicit EspeakSpeechVoice(EspeakSpeechSynthesizer& synthesizer)
        : m_synthesizer(synthesizer)
    {
        m_prosody.voiceId = synthesizer.defaultVoiceId();
    }

    qint32 setVoice(const SpeechToken& voice) override
    {
        std::lock_guard lock(espeakMutex);
        if (!ensureEspeakLocked())
            return SpeechResult::Failed;
        if (!selectVoiceLocked(voice.id.toUtf8()))
            return SpeechResult::NoSuchToken;
        m_prosody.voiceId = voice.id;
        return SpeechResult::Ok;
    }

    qint32 setOutput(const SpeechToken& output) override
    {
        m_deviceId = output.id.toUtf8();
        return SpeechResult::Ok;
    }

    qint32 setVolume(int volume) override
    {
        m_prosody.volume = qBound(0, volume, 100);
        return SpeechResult::Ok;
    }

    qint32 setRate(int rate) override
    {
        m_prosody.rate = qBound(-10, rate, 10);
        return SpeechResult::Ok;
    }

    qint32 speak(const QString& text, quint32 flags) override
    {
        return m_synthesizer.speak(text, flags, m_prosody, m_deviceId);
    }

    qint32 prepare() override { return m_synthesizer.prepare(m_prosody.voiceId); }

private:
    EspeakSpeechSynthesizer& m_synthesizer;
    EspeakSpeechSynthesizer::Prosody m_prosody;
    QByteArray m_deviceId;
};

// Parses the text into the parts said at their own pitch.
qint32 segmentsOf(const QString& text, quint32 flags, int pitch, QList<Segment>* segments)
{
    if (flags & SpeechVoice::IsXml) {
        if (!parseMarkup(text, pitch, segments))
            return SpeechResult::InvalidMarkup;
    } else if (!QStringView(text).trimmed().isEmpty()) {
        segments->append({ text, pitch });
    }
    return SpeechResult::Ok;
}

// Renders parsed text in the voice, handing over each chunk as it is made.
qint32 renderSegments(const QList<Segment>& segments, const QString& voiceId,
    const EspeakSpeechSynthesizer::Prosody& prosody, const EspeakSpeechSynthesizer::PcmChunkHandler& onChunk)
{
    std::lock_guard lock(espeakMutex);
    if (!ensureEspeakLocked())
        return SpeechResult::Failed;
    if (!selectVoiceLocked(voiceId.toUtf8()))
        return SpeechResult::NoSuchToken;
    // Rate steps of the SAPI scale: 10 steps triple or third the speed.
    const int wordsPerMinute = qBound(80, int(std::lround(175.0 * std::pow(3.0, prosody.rate / 10.0))), 450);
    setParameterLocked(espeakRATE, wordsPerMinute, &espeakRate);
    setParameterLocked(espeakVOLUME, qBound(0, prosody.volume, 100), &espeakVolume);
    ChunkTarget target { &onChunk, false };
    for (const Segment& segment : std::as_const(segments)) {
        setParameterLocked(espeakPITCH, qBound(0, 50 + segment.pitch * 5, 100), &espeakPitch);
        const QByteArray utf8 = segment.text.toUtf8();
        const espeak_ERROR error = espeakApi.synth(
            utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, &target);
        if (error != EE_OK)
            return SpeechResult::Failed;
        if (target.stopped)
            break;
    }
    return SpeechResult::Ok;
}

} // namespace

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(const QString& defaultVoiceId, PcmStreamOpener opener)
    : m_defaultVoiceId(defaultVoiceId)
    , m_opener(std::move(opener))
{
    if (!m_opener) {
        m_opener = [](int, const QByteArray&, qint32* result) {
            *result = SpeechResult::NoAudioOutput;
            return std::unique_ptr<PcmStream>();
        };
    }
}

qint32 EspeakSpeechSynthesizer::audioOutputTokens(QList<SpeechToken>* tokens)
{
    tokens->clear();
    return m_listOutputs ? m_listOutputs(tokens) : SpeechResult::Ok;
}

int EspeakSpeechSynthesizer::sampleRate()
{
    return espeakSampleRate.load();
}

qint32 EspeakSpeechSynthesizer::initializeThread()
{
    {
        std::lock_guard lock(espeakMutex);
        if (!ensureEspeakLocked())
            return SpeechResult::Failed;
    }
    return threadInitDepth++ == 0 ? SpeechResult::Ok : SpeechResult::False;
}

void EspeakSpeechSynthesizer::uninitializeThread()
{
    if (threadInitDepth > 0)
        --threadInitDepth;
}

qint32 EspeakSpeechSynthesizer::createVoice(std::unique_ptr<SpeechVoice>* voice)
{
    {
        std::lock_guard lock(espeakMutex);
        if (!ensureEspeakLocked())
            return SpeechResult::Failed;
    }
    *voice = std::make_unique<EspeakSpeechVoice>(*this);
    return SpeechResult::Ok;
}

qint32 EspeakSpeechSynthesizer::voiceTokens(QList<SpeechToken>* tokens)
{
    tokens->clear();
    std::lock_guard lock(espeakMutex);
    if (!ensureEspeakLocked())
        return SpeechResult::Failed;
    const espeak_VOICE** voices = espeakApi.listVoices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
        const QString name = QString::fromUtf8(voices[i]->name);
        tokens->append({ QString::fromUtf8(voices[i]->identifier), name,
            QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')) });
    }
    return SpeechResult::Ok;
}

qint32 EspeakSpeechSynthesizer::synthesize(
    const QString& text, quint32 flags, const Prosody& prosody, QByteArray* pcm, int* sampleRate)
{
    pcm->clear();
    const PcmChunkHandler collect = [pcm](const QByteArray& chunk) {
        pcm->append(chunk);
        return true;
    };
    const qint32 result = synthesize(text, flags, prosody, collect);
    if (result >= 0)
        *sampleRate = espeakSampleRate.load();
    return result;
}

qint32 EspeakSpeechSynthesizer::synthesize(
    const QString& text, quint32 flags, const Prosody& prosody, const PcmChunkHandler& onChunk)
{
    QList<Segment> segments;
    const qint32 parsed = segmentsOf(text, flags, prosody.pitch, &segments);
    if (parsed < 0)
        return parsed;
    return renderSegments(segments, prosody.voiceId.isEmpty() ? m_defaultVoiceId : prosody.voiceId, prosody, onChunk);
}

qint32 EspeakSpeechSynthesizer::prepare(const QString& voiceId)
{
    std::lock_guard lock(espeakMutex);
    if (!ensureEspeakLocked())
        return SpeechResult::Failed;
    return selectVoiceLocked((voiceId.isEmpty() ? m_defaultVoiceId : voiceId).toUtf8()) ? SpeechResult::Ok
                                                                                        : SpeechResult::NoSuchToken;
}

qint32 EspeakSpeechSynthesizer::speak(
    const QString& text, quint32 flags, const Prosody& prosody, const QByteArray& deviceId)
{
    QList<Segment> segments;
    const qint32 parsed = segmentsOf(text, flags, prosody.pitch, &segments);
    if (parsed < 0)
        return parsed;
    if (segments.isEmpty())
        return SpeechResult::Ok;
    {
        std::lock_guard lock(espeakMutex);
        if (!ensureEspeakLocked())
            return SpeechResult::Failed;
    }
    // Opened before rendering, so the first chunk goes out the moment it exists.
    qint32 opened = SpeechResult::Failed;
    const std::unique_ptr<PcmStream> stream = m_opener(espeakSampleRate.load(), deviceId, &opened);
    if (!stream)
        return opened < 0 ? opened : SpeechResult::Failed;
    bool deviceFailed = false;
    // The text parsed above is rendered as it is, not parsed again.
    const qint32 rendered = renderSegments(segments, prosody.voiceId.isEmpty() ? m_defaultVoiceId : prosody.voiceId,
        prosody, [&](const QByteArray& chunk) {
            deviceFailed = !stream->write(chunk);
            return !deviceFailed;
        });
    const qint32 played = stream->finish();
    if (rendered < 0)
        return rendered;
    return deviceFailed ? SpeechResult::Failed : played;
}
