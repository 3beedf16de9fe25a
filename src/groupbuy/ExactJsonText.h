#pragma once

#include "backend/TolerantJson.h"

#include <QJsonValue>
#include <QString>

#include <cmath>

// jsonValueText, except that a whole number keeps every digit (within the 64-bit range) instead of
// 15 significant ones: a long numeric order or record number is never written as
// "1.23456789012346e+17". The JSON parser holds such integers exactly; only the double loses them.
inline QString jsonValueExactText(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9223372036854775808.0)
            return QString::number(JsonRead::numberToInt64(value));
    }
    return jsonValueText(value);
}
