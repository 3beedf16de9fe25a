#include "VoiceWorkerMessage.h"

#include <QJsonDocument>
#include <cstdio>

namespace VoiceWorkerMessage {

void writeJsonLine(const QJsonObject& message)
{
    const QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
}

void sendStatus(const QString& message)
{
    writeJsonLine({ { QStringLiteral("type"), QStringLiteral("status") }, { QStringLiteral("message"), message } });
}

void sendFatal(const QString& message)
{
    writeJsonLine({ { QStringLiteral("type"), QStringLiteral("fatal") }, { QStringLiteral("message"), message } });
}

} // namespace VoiceWorkerMessage
