#pragma once

#include <QJsonValue>
#include <QtGlobal>

#include <optional>

// A JSON number truncated to 64 bits, or trimmed base-10 integer text; 0 for anything else.
qint64 jsonValueToInteger(const QJsonValue& value);
// A JSON number that is a whole number inside the 64-bit range, or trimmed base-10 integer text;
// nothing for a fraction, a number beyond that range or any other value: a reader that must not
// take a nearby figure for the one written.
std::optional<qint64> jsonWholeInteger(const QJsonValue& value);
