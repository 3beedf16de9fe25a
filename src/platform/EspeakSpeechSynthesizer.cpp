#include "EspeakSpeechSynthesizer.h"

#include "PlatformLogging.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QTimer>
#include <QXmlStreamReader>

#include <espeak-ng/speak_lib.h>

#include <cmath>
#include <mutex>

namespace {

// espeak-ng keeps one global state: every call goes through this lock.
std::mutex espeakMutex;
int espeakSampleRate = 0;
thread_local int threadInitDepth = 0;

int collectSamples(short* wav, int count, espeak_EVENT* events)
{
    if (wav && count > 0 && events && events->user_data)
        static_cast<QByteArray*>(events->user_data)->append(reinterpret_cast<const char*>(wav), count * 2);
    return 0;
}

// Caller holds espeakMutex.
bool ensureEspeakLocked()
{
    if (espeakSampleRate > 0)
        return true;
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) {
        qCWarning(lcPlatform) << "espeak initialize failed result=" << rate;
        return false;
    }
    espeak_SetSynthCallback(collectSamples);
    espeakSampleRate = rate;
    return true;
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

QAudioDevice findOutput(const QByteArray& deviceId)
{
    if (!deviceId.isEmpty()) {
        const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
        for (const QAudioDevice& device : devices) {
            if (device.id() == deviceId)
                return device;
        }
    }
    return QMediaDevices::defaultAudioOutput();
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
        if (espeak_SetVoiceByName(voice.id.toUtf8().constData()) != EE_OK)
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
        QByteArray pcm;
        int sampleRate = 0;
        const qint32 result = m_synthesizer.synthesize(text, flags, m_prosody, &pcm, &sampleRate);
        if (result < 0)
            return result;
        return m_synthesizer.play(pcm, sampleRate, m_deviceId);
    }

private:
    EspeakSpeechSynthesizer& m_synthesizer;
    EspeakSpeechSynthesizer::Prosody m_prosody;
    QByteArray m_deviceId;
};

} // namespace

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(const QString& defaultVoiceId, PcmPlayer player)
    : m_defaultVoiceId(defaultVoiceId)
    , m_player(std::move(player))
{
    if (!m_player)
        m_player = &EspeakSpeechSynthesizer::playOnAudioOutput;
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
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices && voices[i]; ++i) {
        const QString name = QString::fromUtf8(voices[i]->name);
        tokens->append({ QString::fromUtf8(voices[i]->identifier), name,
            QString(name).replace(QLatin1Char('_'), QLatin1Char(' ')) });
    }
    return SpeechResult::Ok;
}

qint32 EspeakSpeechSynthesizer::audioOutputTokens(QList<SpeechToken>* tokens)
{
    tokens->clear();
    const QList<QAudioDevice> devices = QMediaDevices::audioOutputs();
    for (const QAudioDevice& device : devices)
        tokens->append({ QString::fromUtf8(device.id()), device.description(), device.description() });
    return SpeechResult::Ok;
}

qint32 EspeakSpeechSynthesizer::synthesize(
    const QString& text, quint32 flags, const Prosody& prosody, QByteArray* pcm, int* sampleRate)
{
    QList<Segment> segments;
    if (flags & SpeechVoice::IsXml) {
        if (!parseMarkup(text, prosody.pitch, &segments))
            return SpeechResult::InvalidMarkup;
    } else if (!text.trimmed().isEmpty()) {
        segments.append({ text, prosody.pitch });
    }

    std::lock_guard lock(espeakMutex);
    if (!ensureEspeakLocked())
        return SpeechResult::Failed;
    const QByteArray voiceId = (prosody.voiceId.isEmpty() ? m_defaultVoiceId : prosody.voiceId).toUtf8();
    if (espeak_SetVoiceByName(voiceId.constData()) != EE_OK)
        return SpeechResult::NoSuchToken;
    // Rate steps of the SAPI scale: 10 steps triple or third the speed.
    const int wordsPerMinute = qBound(80, int(std::lround(175.0 * std::pow(3.0, prosody.rate / 10.0))), 450);
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    espeak_SetParameter(espeakVOLUME, qBound(0, prosody.volume, 100), 0);
    pcm->clear();
    for (const Segment& segment : std::as_const(segments)) {
        espeak_SetParameter(espeakPITCH, qBound(0, 50 + segment.pitch * 5, 100), 0);
        const QByteArray utf8 = segment.text.toUtf8();
        const espeak_ERROR error = espeak_Synth(
            utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, pcm);
        if (error != EE_OK)
            return SpeechResult::Failed;
    }
    *sampleRate = espeakSampleRate;
    return SpeechResult::Ok;
}

qint32 EspeakSpeechSynthesizer::play(const QByteArray& pcm, int sampleRate, const QByteArray& deviceId) const
{
    if (pcm.isEmpty())
        return SpeechResult::Ok;
    return m_player(pcm, sampleRate, deviceId);
}

qint32 EspeakSpeechSynthesizer::playOnAudioOutput(const QByteArray& pcm, int sampleRate, const QByteArray& deviceId)
{
    const QAudioDevice device = findOutput(deviceId);
    if (device.isNull())
        return SpeechResult::NoAudioOutput;
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);

    QByteArray data = pcm;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QAudioSink sink(device, format);
    QEventLoop loop;
    QObject::connect(&sink, &QAudioSink::stateChanged, &loop, [&loop](QAudio::State state) {
        if (state == QAudio::IdleState || state == QAudio::StoppedState)
            loop.quit();
    });
    sink.start(&buffer);
    if (sink.error() != QAudio::NoError || sink.state() == QAudio::StoppedState)
        return SpeechResult::NoAudioOutput;
    const qint64 durationMs = qint64(pcm.size()) / 2 * 1000 / qMax(1, sampleRate);
    QTimer::singleShot(int(qMin<qint64>(durationMs + 3000, 600000)), &loop, &QEventLoop::quit);
    loop.exec();
    const bool complete = sink.state() == QAudio::IdleState && sink.error() != QAudio::IOError;
    sink.stop();
    return complete ? SpeechResult::Ok : SpeechResult::Failed;
}
