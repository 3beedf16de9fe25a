#include "JsonInteger.h"

#include "JsonRead.h"

qint64 jsonValueToInteger(const QJsonValue& value)
{
    return JsonRead::toInt64(value).value_or(0);
}
