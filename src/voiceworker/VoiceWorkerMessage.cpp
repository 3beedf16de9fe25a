/*
 * Builds the worker's JSON messages and writes them to standard output. Most kinds share one shape
 * of a type and a text, while a captured command also carries its audio as 16-bit PCM behind a WAV
 * header, in Base64. The builders write nothing themselves, so their objects can go to another
 * sink; writeJsonLine does the output.
 */
#include "VoiceWorkerMessage.h"

#include <QJsonDocument>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace VoiceWorkerMessage {

namespace {

QJsonObject textMessage(const char* type, const char* key, const QString& text)
{
    return { { QStringLiteral("type"), QLatin1String(type) }, { QLatin1String(key), text } };
}

// WAV numbers are little-endian whatever the byte order of the machine.
void appendLe32(QByteArray& bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

void appendLe16(QByteArray& bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}

qint16 pcmSample(float value)
{
    // Checked first because clamp lets NaN through and lround has no defined result for it.
    if (std::isnan(value))
        return 0;
    // Halves round away from zero: 0.5 becomes 16384.
    return qint16(std::lround(double(std::clamp(value, -1.0f, 1.0f)) * 32767.0));
}

} // namespace

QJsonObject status(const QString& message)
{
    return textMessage("status", "message", message);
}

QJsonObject ready(const QString& runtimeVersion, bool continuousMode)
{
    QString text;
    if (!runtimeVersion.isEmpty())
        text = QStringLiteral("sherpa-onnx %1 已就绪").arg(runtimeVersion);
    else if (continuousMode)
        text = QStringLiteral("AI语音收款正在等待唤醒");
    else
        text = QStringLiteral("请说收款指令");
    return textMessage("ready", "message", text);
}

QJsonObject transcript(const QString& text)
{
    return textMessage("transcript", "text", text);
}

QJsonObject commandAudio(const QString& wakeWord, std::span<const float> samples, int sampleRate, bool endpointed,
    int speechMs, int silenceMs)
{
    // 8000 samples at 16000 Hz give 500 ms; a rate below 1 gives 0 instead of a division by zero.
    const qint64 durationMs = sampleRate < 1 ? 0 : qint64(samples.size()) * 1000 / sampleRate;
    return {
        { QStringLiteral("type"), QStringLiteral("commandAudio") },
        { QStringLiteral("wakeWord"), wakeWord },
        { QStringLiteral("audioFormat"), QStringLiteral("wav") },
        { QStringLiteral("endpointed"), endpointed },
        { QStringLiteral("speechMs"), speechMs },
        { QStringLiteral("silenceMs"), silenceMs },
        { QStringLiteral("sampleRate"), sampleRate },
        { QStringLiteral("audioDurationMs"), durationMs },
        { QStringLiteral("audioBase64"), QString::fromLatin1(buildWavFile(samples, sampleRate).toBase64()) },
    };
}

QJsonObject ignored(const QString& message)
{
    return textMessage("ignored", "message", message);
}

QJsonObject fatal(const QString& message)
{
    return textMessage("fatal", "message", message);
}

QByteArray wavHeader(qint64 dataSize, int channels, int sampleRate)
{
    const quint32 rate = quint32(std::max(sampleRate, 1));
    const quint16 channelCount = quint16(std::clamp(channels, 1, 0xFFFF));
    const quint32 size = quint32(std::max<qint64>(dataSize, 0));
    QByteArray header;
    header.reserve(44);
    header.append("RIFF", 4);
    // The RIFF size leaves out its own tag and size field, 8 of the 44 header bytes: 1000 bytes of
    // data give 1036.
    appendLe32(header, 36 + size);
    header.append("WAVEfmt ", 8);
    // Length of the format block, the six fields that follow.
    appendLe32(header, 16);
    appendLe16(header, 1); // PCM
    appendLe16(header, channelCount);
    appendLe32(header, rate);
    // Bytes per second, two for each sample: 16000 Hz mono gives 32000.
    appendLe32(header, rate * channelCount * 2);
    appendLe16(header, quint16(channelCount * 2));
    appendLe16(header, 16);
    header.append("data", 4);
    appendLe32(header, size);
    return header;
}

QByteArray buildWavFile(std::span<const float> samples, int sampleRate)
{
    // The header can come first because each sample takes exactly two bytes, so the data size is
    // known beforehand.
    QByteArray wav = wavHeader(qint64(samples.size()) * 2, 1, sampleRate);
    wav.reserve(wav.size() + qsizetype(samples.size()) * 2);
    for (float sample : samples)
        appendLe16(wav, quint16(pcmSample(sample)));
    return wav;
}

void writeJsonLine(const QJsonObject& message)
{
    // Compact JSON escapes line breaks inside strings, so the added one marks the end of the
    // message.
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    // Output to a pipe is buffered; without the flush the parent could wait for a message already
    // written.
    std::fflush(stdout);
}

void sendStatus(const QString& message)
{
    writeJsonLine(status(message));
}

void sendFatal(const QString& message)
{
    writeJsonLine(fatal(message));
}

} // namespace VoiceWorkerMessage
