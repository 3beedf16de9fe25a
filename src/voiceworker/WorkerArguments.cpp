/*
 * Packs the settings into one command-line value and reads the worker's arguments back, with a
 * fallback result for bad input.
 */
#include "WorkerArguments.h"

#include <QJsonDocument>

QJsonObject decodeWorkerSettingsArgument(const QString& value)
{
    // Decoding skips invalid characters without an error, so damage shows up in the JSON parse.
    const QByteArray decoded = QByteArray::fromBase64(value.toUtf8(), QByteArray::Base64UrlEncoding);
    const QJsonDocument document = QJsonDocument::fromJson(decoded);
    return document.isObject() ? document.object() : QJsonObject();
}

QString encodeWorkerSettingsArgument(const QJsonObject& settings)
{
    const QByteArray json = QJsonDocument(settings).toJson(QJsonDocument::Compact);
    return QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool isContinuousModeArgument(const QString& value)
{
    // An empty value gives continuous mode.
    return value.trimmed().toLower() != QLatin1String("manual");
}

qint64 parseParentPidArgument(const QString& value)
{
    bool ok = false;
    const qint64 pid = value.toLongLong(&ok, 10);
    // Trailing text such as "12abc" fails the conversion.
    if (!ok || pid < 1 || pid > 4294967295LL)
        return 0;
    return pid;
}
