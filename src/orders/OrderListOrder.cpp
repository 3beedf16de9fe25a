#include "orders/OrderListOrder.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using namespace Qt::StringLiterals;

constexpr double epochMillisFloor = 100000000000.0;

int digitAt(const QString& text, int index)
{
    const int code = text.at(index).unicode() - '0';
    return code >= 0 && code <= 9 ? code : -1;
}

int twoDigitsAt(const QString& text, int index)
{
    const int high = digitAt(text, index);
    const int low = digitAt(text, index + 1);
    return high < 0 || low < 0 ? -1 : high * 10 + low;
}

bool dateSeparatorAt(const QString& text, int index)
{
    const char16_t code = text.at(index).unicode();
    return code == u'-' || code == u'/';
}

// A wall time read with the offset at the start of its hour, as the page's reader does.
std::optional<double> localWallMillis(
    LocalHourStarts& hours, int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1000 || minute > 59 || second > 59)
        return std::nullopt;
    const std::optional<double> start = hours.startMillis(year, month, day, hour);
    if (!start)
        return std::nullopt;
    return *start + (minute * 60.0 + second) * 1000.0;
}

// nullopt: a layout this reader does not take; NaN: no time.
std::optional<double> textMillis(const QString& value, LocalHourStarts& hours)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return std::nan("");
    if (text.size() < 19 || !dateSeparatorAt(text, 4) || !dateSeparatorAt(text, 7))
        return std::nullopt;
    const char16_t timeSeparator = text.at(10).unicode();
    if ((timeSeparator != u' ' && timeSeparator != u'T') || text.at(13) != u':' || text.at(16) != u':')
        return std::nullopt;
    const int parts[] = { twoDigitsAt(text, 0), twoDigitsAt(text, 2), twoDigitsAt(text, 5), twoDigitsAt(text, 8),
        twoDigitsAt(text, 11), twoDigitsAt(text, 14), twoDigitsAt(text, 17) };
    for (const int part : parts) {
        if (part < 0)
            return std::nullopt;
    }
    return localWallMillis(hours, parts[0] * 100 + parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
}

const QString sortTimeKeys[] = { u"PayTime"_s, u"payTime"_s, u"paidAtText"_s, u"paidAt"_s, u"PaidAt"_s, u"CreateTime"_s,
    u"createTime"_s, u"createdAt"_s, u"time"_s };

// The sort key of one record (0 without a time), or nullopt when the page must read it.
std::optional<double> sortKey(const QJsonValue& record, LocalHourStarts& hours)
{
    if (!record.isObject())
        return 0.0;
    const QJsonObject object = record.toObject();
    for (const QString& key : sortTimeKeys) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty()))
            continue;
        return orderTimeSortMillis(value, hours);
    }
    return 0.0;
}

} // namespace

std::optional<double> LocalHourStarts::startMillis(int year, int month, int day, int hour)
{
    const qint64 key = ((qint64(year) * 100 + month) * 100 + day) * 100 + hour;
    const auto known = m_known.constFind(key);
    if (known != m_known.constEnd())
        return *known;
    std::optional<double> start;
    const QDate date(year, month, day);
    const QTime hourStart(hour, 0);
    if (date.isValid() && hourStart.isValid()) {
        const QDateTime local(date, hourStart, Qt::LocalTime);
        // An hour that falls in a clock change gap is left to the page's reader.
        if (local.isValid() && local.time() == hourStart && local.date() == date)
            start = double(local.toMSecsSinceEpoch());
    }
    m_known.insert(key, start);
    return start;
}

std::optional<double> orderTimeSortMillis(const QJsonValue& value, LocalHourStarts& hours)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        return number > epochMillisFloor ? number : number * 1000.0;
    }
    if (!value.isString())
        return std::nullopt;
    const std::optional<double> millis = textMillis(value.toString(), hours);
    if (!millis)
        return std::nullopt;
    return std::isnan(*millis) ? 0.0 : *millis;
}

QJsonArray orderListRecords(const QString& listJson)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(listJson.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    if (document.isArray())
        return document.array();
    const QJsonObject object = document.object();
    for (const QString& member : { u"records"_s, u"list"_s, u"items"_s, u"rows"_s }) {
        const QJsonValue value = object.value(member);
        if (value.isArray())
            return value.toArray();
    }
    return {};
}

std::optional<QList<int>> newestFirstOrderIndexes(const QString& listJson)
{
    const QJsonArray records = orderListRecords(listJson);
    LocalHourStarts hours;
    QList<double> keys;
    keys.reserve(records.size());
    for (const QJsonValue& record : records) {
        const std::optional<double> key = sortKey(record, hours);
        if (!key)
            return std::nullopt;
        keys.append(*key);
    }
    QList<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys.at(a) > keys.at(b); });
    return order;
}
