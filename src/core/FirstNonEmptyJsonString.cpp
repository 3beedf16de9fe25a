#include "FirstNonEmptyJsonString.h"

#include <QJsonValue>

QString firstNonEmptyJsonString(const QJsonObject& object, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isString()) {
            const QString text = value.toString().trimmed();
            if (!text.isEmpty())
                return text;
        } else if (value.isDouble()) {
            // QJsonValue::toInt gives 0 for fractions and for values outside the int range.
            return QString::number(value.toInt());
        }
    }
    return {};
}
