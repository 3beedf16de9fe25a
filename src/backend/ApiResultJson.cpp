#include "ApiResultJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLatin1StringView>

#include <array>

namespace {

constexpr std::array<QLatin1StringView, 8> recordsKeys { QLatin1StringView("records"), QLatin1StringView("list"),
    QLatin1StringView("items"), QLatin1StringView("rows"), QLatin1StringView("Records"), QLatin1StringView("List"),
    QLatin1StringView("Items"), QLatin1StringView("Rows") };

} // namespace

QString apiResultDataJson(const ApiResult& result)
{
    const QJsonValue data = result.data();
    if (data.isArray())
        return QString::fromUtf8(QJsonDocument(data.toArray()).toJson(QJsonDocument::Compact));
    if (data.isObject())
        return QString::fromUtf8(QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact));
    return QStringLiteral("{}");
}

QJsonArray recordsArray(const QJsonValue& value)
{
    if (value.isArray())
        return value.toArray();
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    for (QLatin1StringView key : recordsKeys) {
        const QJsonValue records = object.value(key);
        if (records.isArray())
            return records.toArray();
    }
    return {};
}

QString compactJsonArrayText(const QJsonArray& array)
{
    // Element by element into one buffer sized up front: the same text as QJsonDocument writes, without
    // regrowing (and copying) a buffer of megabytes for a long order list.
    QByteArray text;
    text.append('[');
    qsizetype index = 0;
    for (const QJsonValue& element : array) {
        if (index > 0)
            text.append(',');
        if (element.isObject()) {
            text.append(QJsonDocument(element.toObject()).toJson(QJsonDocument::Compact));
        } else if (element.isArray()) {
            text.append(QJsonDocument(element.toArray()).toJson(QJsonDocument::Compact));
        } else {
            const QByteArray wrapped = QJsonDocument(QJsonArray { element }).toJson(QJsonDocument::Compact);
            text.append(wrapped.constData() + 1, wrapped.size() - 2);
        }
        if (index == 0)
            text.reserve(qsizetype(double(text.size() + 1) * double(array.size()) * 1.25) + 16);
        ++index;
    }
    text.append(']');
    return QString::fromUtf8(text);
}

QString apiErrorText(const ApiResult& result, const QString& fallback)
{
    if (!result.message.isEmpty())
        return result.message;
    if (!result.networkError.isEmpty())
        return result.networkError;
    return fallback;
}

QList<qlonglong> uniqueShopIds(const QVariantList& ids)
{
    QList<qlonglong> unique;
    for (const QVariant& item : ids) {
        bool ok = false;
        const qlonglong id = item.toLongLong(&ok);
        if (ok && id > 0 && !unique.contains(id))
            unique.append(id);
    }
    return unique;
}

QJsonArray recordsArrayFromJsonText(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (document.isArray())
        return document.array();
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    const QJsonArray records = recordsArray(object);
    if (records.isEmpty() && (object.contains(QLatin1StringView("id")) || object.contains(QLatin1StringView("Id"))))
        return QJsonArray { object };
    return records;
}
