#include "JsonInteger.h"

#include "JsonRead.h"

#include <cmath>

qint64 jsonValueToInteger(const QJsonValue& value)
{
    return JsonRead::toInt64(value).value_or(0);
}

std::optional<qint64> jsonWholeInteger(const QJsonValue& value)
{
    if (value.isString())
        return JsonRead::parseInt64Text(value.toString());
    if (!value.isDouble())
        return std::nullopt;
    // 2^63 itself is one past the largest 64-bit integer; a converted value beyond it is undefined.
    static const double limit = std::ldexp(1.0, 63);
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || number < -limit || number >= limit)
        return std::nullopt;
    return JsonRead::numberToInt64(value);
}
