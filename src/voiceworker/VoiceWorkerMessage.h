#pragma once

#include <QJsonObject>
#include <QString>

// The worker's only channel to its parent: one compact JSON object per line on stdout.
namespace VoiceWorkerMessage {
void writeJsonLine(const QJsonObject& message);
void sendStatus(const QString& message);
void sendFatal(const QString& message);
} // namespace VoiceWorkerMessage
