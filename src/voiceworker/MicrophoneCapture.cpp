/*
 * Chooses an audio input, agrees a capture format with it and runs a QAudioSource that pushes raw
 * bytes into a sink kept across openings. openMicrophone() passes through the free functions in a
 * fixed order: list the inputs, choose an entry, agree the format, then replace the source.
 * takeBufferedAudio() hands out raw bytes, which become mono floats through appendMonoFloat() with
 * the format they were captured in. stopSource() and handleSourceState() share m_stoppingSource,
 * which tells a wanted stop from a failure.
 */
#include "MicrophoneCapture.h"

#include "VoiceWorkerLogging.h"

#include <QAudioSource>
#include <QMediaDevices>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Matches by substring after folding only the name, so the words must be given in lower case. A
// short word also matches inside a longer one: "mic" is found in "USB Microphone".
bool containsAnyWord(const QString& name, std::initializer_list<const char16_t*> words)
{
    const QString folded = name.trimmed().toLower();
    return std::any_of(words.begin(), words.end(),
        [&folded](const char16_t* word) { return folded.contains(QString::fromUtf16(word)); });
}

// 0 marks a sample format that cannot be converted; agreeCaptureFormat() relies on it to turn such
// formats down.
int bytesPerSample(QAudioFormat::SampleFormat sampleFormat)
{
    switch (sampleFormat) {
    case QAudioFormat::UInt8:
        return 1;
    case QAudioFormat::Int16:
        return 2;
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        return 4;
    default:
        return 0;
    }
}

QAudioFormat makeFormat(QAudioFormat::SampleFormat sampleFormat, int channels, int sampleRate)
{
    QAudioFormat format;
    format.setSampleFormat(sampleFormat);
    format.setChannelCount(channels);
    format.setSampleRate(sampleRate);
    return format;
}

// One loop per sample type keeps the per-sample work free of format switches.
template <typename Sample, int Channels, typename ToUnit>
void averageFixedFrames(const char* data, qsizetype frames, ToUnit toUnit, float* out)
{
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const char* at = data + frame * qsizetype(sizeof(Sample)) * Channels;
        double sum = 0.0;
        for (int channel = 0; channel < Channels; ++channel) {
            Sample value;
            // Copied rather than read through a cast pointer, because a byte buffer gives no
            // guarantee that it is aligned for Sample.
            std::memcpy(&value, at + channel * qsizetype(sizeof(Sample)), sizeof(Sample));
            sum += toUnit(value);
        }
        // Stereo int16 values 16384 and -8192 become 0.5 and -0.25, so the frame is written as
        // 0.125.
        out[frame] = float(std::clamp(sum / Channels, -1.0, 1.0));
    }
}

template <typename Sample, typename ToUnit>
void averageFrames(const char* data, qsizetype frames, int channels, ToUnit toUnit, float* out)
{
    // Mono and stereo, nearly every microphone, get loops the compiler can unroll.
    if (channels == 1)
        return averageFixedFrames<Sample, 1>(data, frames, toUnit, out);
    if (channels == 2)
        return averageFixedFrames<Sample, 2>(data, frames, toUnit, out);
    // Three or more channels take this general loop; the arithmetic matches the fixed versions,
    // with the frame size worked out at run time.
    const qsizetype frameBytes = qsizetype(sizeof(Sample)) * channels;
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const char* at = data + frame * frameBytes;
        double sum = 0.0;
        for (int channel = 0; channel < channels; ++channel) {
            Sample value;
            std::memcpy(&value, at + channel * qsizetype(sizeof(Sample)), sizeof(Sample));
            sum += toUnit(value);
        }
        out[frame] = float(std::clamp(sum / channels, -1.0, 1.0));
    }
}

} // namespace

// A blank name does not count as loopback, so an input without a description can still be chosen
// as the default or as the last resort.
bool isLoopbackInputName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    return containsAnyWord(name,
        { u"立体声混音", u"混音", u"stereo mix", u"what u hear", u"wave out", u"loopback", u"wasapi loopback",
            u"monitor of", u"扬声器", u"speaker" });
}

bool isMicrophoneLikeName(const QString& name)
{
    return containsAnyWord(name, { u"麦克风", u"话筒", u"microphone", u"mic", u"headset", u"耳机", u"array", u"阵列" });
}

// Tries the passes in order and returns at the first hit. With inputs "Stereo Mix" (default) and
// "USB Microphone" and no configured name, the default pass finds nothing because its entry is
// loopback, and the microphone-like pass returns index 1.
InputDeviceChoice chooseInputDevice(
    const QList<AudioInputEntry>& inputs, const QString& microphoneName, ConfiguredLoopbackInput configuredLoopback)
{
    // The loopback test sits here, ahead of the caller's own condition, so all the passes below
    // inherit it. Of several entries that match, the first in list order wins.
    const auto firstWhere = [&inputs](auto&& accept) -> qsizetype {
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            if (!isLoopbackInputName(inputs[i].description) && accept(inputs[i]))
                return i;
        }
        return -1;
    };
    if (!microphoneName.isEmpty()) {
        // Refusal needs the configured name to be present in the list. A name that is not listed,
        // such as an unplugged device, goes on to the automatic choice in both modes.
        if (configuredLoopback == ConfiguredLoopbackInput::Refuse) {
            for (const AudioInputEntry& input : inputs) {
                if (input.description != microphoneName)
                    continue;
                if (isLoopbackInputName(input.description))
                    return { -1, QStringLiteral("当前选择的是电脑内部声音输入，请在AI语音设置里改选麦克风。") };
                // Entries with the same description would get the same loopback answer, so the
                // first match settles it.
                break;
            }
        }
        const qsizetype named = firstWhere(
            [&microphoneName](const AudioInputEntry& input) { return input.description == microphoneName; });
        if (named >= 0)
            return { named, {} };
    }
    if (const qsizetype byDefault = firstWhere([](const AudioInputEntry& input) { return input.isDefault; });
        byDefault >= 0)
        return { byDefault, {} };
    if (const qsizetype microphone
        = firstWhere([](const AudioInputEntry& input) { return isMicrophoneLikeName(input.description); });
        microphone >= 0)
        return { microphone, {} };
    if (const qsizetype any = firstWhere([](const AudioInputEntry&) { return true; }); any >= 0)
        return { any, {} };
    // A non-empty list can reach this point only if its entries are all loopback inputs, which is
    // why the second text points to the system's sound settings.
    return { -1,
        inputs.isEmpty() ? QStringLiteral("未检测到可用麦克风")
                         : QStringLiteral("系统默认录音设备是电脑内部声音输入，请在Windows声音设置里启用麦克风。") };
}

qsizetype chooseInputDevice(const QList<AudioInputEntry>& inputs, const QString& microphoneName)
{
    return chooseInputDevice(inputs, microphoneName, ConfiguredLoopbackInput::FallBack).index;
}

// The entries and the devices are built in step: index i means the same input in both, and
// chooseSystemInputDevice() depends on that.
QList<AudioInputEntry> systemAudioInputs(QList<QAudioDevice>* devices)
{
    QList<QAudioDevice> listed = QMediaDevices::audioInputs();
    const QAudioDevice systemDefault = QMediaDevices::defaultAudioInput();
    QList<AudioInputEntry> entries;
    bool defaultListed = false;
    for (const QAudioDevice& device : std::as_const(listed)) {
        // Without the null check, a system that has no default input would have its devices
        // compared with the id of a null device.
        const bool isDefault = !systemDefault.isNull() && device.id() == systemDefault.id();
        defaultListed = defaultListed || isDefault;
        entries.append({ device.description(), isDefault });
    }
    if (!systemDefault.isNull() && !defaultListed) {
        // Appended to both lists, so that the indexes still match.
        listed.append(systemDefault);
        entries.append({ systemDefault.description(), true });
    }
    if (devices)
        *devices = listed;
    return entries;
}

QAudioDevice chooseSystemInputDevice(const QString& microphoneName)
{
    QList<QAudioDevice> devices;
    const QList<AudioInputEntry> entries = systemAudioInputs(&devices);
    const qsizetype chosen = chooseInputDevice(entries, microphoneName);
    // A negative index must not reach at(), which requires a valid position.
    return chosen < 0 ? QAudioDevice() : devices.at(chosen);
}

int bytesPerFrame(const QAudioFormat& format)
{
    return bytesPerSample(format.sampleFormat()) * format.channelCount();
}

int captureBufferSize(const QAudioFormat& format)
{
    // 16 kHz mono int16 gives 2 * 16000 / 5 = 6400 bytes. At 8 kHz the same sum is 3200, so the
    // 4096 floor applies. The inner max counts an unknown sample format as one byte per frame.
    return std::max(4096, std::max(1, bytesPerFrame(format)) * format.sampleRate() / 5);
}

QAudioFormat agreeCaptureFormat(
    const QAudioFormat& preferred, const std::function<bool(const QAudioFormat&)>& isSupported)
{
    QAudioFormat agreed;
    const QAudioFormat speechFormat = makeFormat(QAudioFormat::Int16, 1, 16000);
    // The limits turn an incomplete preferred format into a usable candidate: 0 channels at 0 Hz
    // becomes mono int16 at 8000 Hz.
    const QAudioFormat preferredInt16 = makeFormat(
        QAudioFormat::Int16, std::max(1, preferred.channelCount()), std::max(8000, preferred.sampleRate()));
    // The speech format and the int16 fallback are put to isSupported; the device's own preferred
    // format is taken on its fields alone.
    if (isSupported(speechFormat))
        agreed = speechFormat;
    else if (preferred.sampleRate() >= 1 && preferred.channelCount() >= 1
        && bytesPerSample(preferred.sampleFormat()) > 0)
        agreed = preferred;
    else if (isSupported(preferredInt16))
        agreed = preferredInt16;
    // When no branch assigned a format, agreed is still default-constructed and fails this test,
    // so the caller gets a format whose isValid() is false.
    if (agreed.sampleRate() < 1 || agreed.channelCount() < 1 || bytesPerSample(agreed.sampleFormat()) == 0)
        return QAudioFormat();
    return agreed;
}

std::vector<float> convertToMonoFloat(const QByteArray& bytes, const QAudioFormat& format)
{
    std::vector<float> samples;
    appendMonoFloat(bytes, format, samples);
    return samples;
}

// The frame count is a whole division, so 7 bytes of stereo int16 give one 4-byte frame and the
// last 3 bytes are left out. Samples already in out are kept.
qsizetype appendMonoFloat(const QByteArray& bytes, const QAudioFormat& format, std::vector<float>& out)
{
    const int channels = std::max(1, format.channelCount());
    const qsizetype frames = bytes.size() / std::max(1, bytesPerFrame(format));
    const char* data = bytes.constData();
    const size_t start = out.size();
    // The resize must come before target is taken, since growing the vector may move its storage.
    out.resize(start + size_t(frames));
    float* target = out.data() + start;
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
        // Unsigned 8-bit audio is centred on 128: 128 becomes 0.0, 0 becomes -1.0 and 255 becomes
        // about 0.992.
        averageFrames<quint8>(
            data, frames, channels, [](quint8 v) { return (double(v) - 128.0) / 128.0; }, target);
        break;
    case QAudioFormat::Int16:
        averageFrames<qint16>(
            data, frames, channels, [](qint16 v) { return double(v) / 32768.0; }, target);
        break;
    case QAudioFormat::Int32:
        averageFrames<qint32>(
            data, frames, channels, [](qint32 v) { return double(v) / 2147483648.0; }, target);
        break;
    case QAudioFormat::Float:
        // Float input may exceed full scale, so each sample is limited before averaging; otherwise
        // one overdriven channel would outweigh the others.
        averageFrames<float>(
            data, frames, channels, [](float v) { return std::clamp(double(v), -1.0, 1.0); }, target);
        break;
    default:
        // Undoes the resize above, so an unknown sample format leaves out as it was.
        out.resize(start);
        return 0;
    }
    return frames;
}

MicrophoneCapture::MicrophoneCapture(QString microphoneName, QObject* parent)
    : QObject(parent)
    , m_microphoneName(std::move(microphoneName))
{
}

// Stops the source while the sink and the flag still exist, so the stop is recognised as a wanted
// one.
MicrophoneCapture::~MicrophoneCapture()
{
    stopSource();
}

// The checks that can fail come before stopSource(), so an opening that finds no device or no
// format leaves an earlier source running. error must not be null, as each failure writes to it.
bool MicrophoneCapture::openMicrophone(QString* error)
{
    const QAudioDevice device = chooseSystemInputDevice(m_microphoneName);
    if (device.isNull()) {
        *error = QStringLiteral("未检测到可用麦克风");
        return false;
    }
    const QAudioFormat format = agreeCaptureFormat(device.preferredFormat(),
        [&device](const QAudioFormat& candidate) { return device.isFormatSupported(candidate); });
    if (!format.isValid()) {
        *error = QStringLiteral("当前麦克风没有可用录音格式");
        return false;
    }
    m_captureFormat = format;

    // Created at the first opening and then reused, since the source writes into a QIODevice that
    // has to be open already.
    if (!m_sink) {
        auto sink = std::make_unique<AudioBufferDevice>();
        if (!sink->open(QIODevice::WriteOnly)) {
            *error = QStringLiteral("录音缓存创建失败");
            return false;
        }
        m_sink = std::move(sink);
    }
    m_sink->takeAll();

    auto source = std::make_unique<QAudioSource>(device, m_captureFormat);
    // The old source goes through stopSource() rather than being destroyed by the assignment
    // below, so that its stop happens with m_stoppingSource set.
    stopSource();
    m_source = std::move(source);
    // The buffer size has to be set before start() to take effect. The signal is connected before
    // start() too, so a state change during the start already reaches the handler.
    m_source->setBufferSize(captureBufferSize(m_captureFormat));
    connect(m_source.get(), &QAudioSource::stateChanged, this, &MicrophoneCapture::handleSourceState);
    m_source->start(m_sink.get());

    m_deviceDescription = device.description();
    qCInfo(lcVoiceWorker).noquote() << QStringLiteral("microphone opened device=\"%1\" rate=%2 channels=%3 format=%4")
                                           .arg(m_deviceDescription)
                                           .arg(m_captureFormat.sampleRate())
                                           .arg(m_captureFormat.channelCount())
                                           .arg(int(m_captureFormat.sampleFormat()));
    return true;
}

void MicrophoneCapture::stopSource()
{
    if (!m_source)
        return;
    // stop() can raise stateChanged directly, while m_source is still set; the flag makes
    // handleSourceState() ignore it.
    m_stoppingSource = true;
    m_source->stop();
    m_source.reset();
    m_stoppingSource = false;
}

// Gives an empty array before the first successful opening, when there is no sink yet.
QByteArray MicrophoneCapture::takeBufferedAudio()
{
    return m_sink ? m_sink->takeAll() : QByteArray();
}

void MicrophoneCapture::handleSourceState(QAudio::State state)
{
    // What passes this filter is a stop with an error, from a source that still exists and that
    // stopSource() is not ending.
    if (state != QAudio::StoppedState || m_stoppingSource || !m_source || m_source->error() == QAudio::NoError)
        return;
    qCWarning(lcVoiceWorker).noquote() << QStringLiteral("microphone failed error=%1").arg(int(m_source->error()));
    emit captureFailed(captureFailureText());
}
