#pragma once

#include <QJsonValue>
#include <QtGlobal>

// A JSON number truncated to 64 bits, or trimmed base-10 integer text; 0 for anything else.
qint64 jsonValueToInteger(const QJsonValue& value);
