#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <span>

// The worker's only channel to its parent: one compact JSON object per line on stdout.
namespace VoiceWorkerMessage {

QJsonObject status(const QString& message);
// The runtime's version when it reports one, else the waiting text of the mode.
QJsonObject ready(const QString& runtimeVersion, bool continuousMode);
QJsonObject transcript(const QString& text);
// One captured command for cloud recognition; the samples are mono floats at sampleRate.
QJsonObject commandAudio(const QString& wakeWord, std::span<const float> samples, int sampleRate, bool endpointed,
    int speechMs, int silenceMs);
QJsonObject ignored(const QString& message);
QJsonObject fatal(const QString& message);

// The 44-byte RIFF/WAVE header of 16-bit PCM; channels and rate below 1 are written as 1, a
// negative data size as 0.
QByteArray wavHeader(qint64 dataSize, int channels, int sampleRate);
// 16-bit mono PCM RIFF/WAVE bytes of the samples, clamped to -1..1.
QByteArray buildWavFile(std::span<const float> samples, int sampleRate);

void writeJsonLine(const QJsonObject& message);
void sendStatus(const QString& message);
void sendFatal(const QString& message);

} // namespace VoiceWorkerMessage
