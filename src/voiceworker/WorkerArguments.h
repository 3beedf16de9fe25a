#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Decodes the "--settings" value: Base64url of compact JSON, "=" padding
// optional. Anything undecodable or not an object gives an empty object.
QJsonObject decodeWorkerSettingsArgument(const QString& value);
// The parent's side of the same value (no padding).
QString encodeWorkerSettingsArgument(const QJsonObject& settings);

// Only the word "manual" (any case, blanks around) selects manual mode.
bool isContinuousModeArgument(const QString& value);

// A "--parent-pid" value in 1..4294967295, or 0 when it is not one.
qint64 parseParentPidArgument(const QString& value);
