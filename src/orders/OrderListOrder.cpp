#include "orders/OrderListOrder.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

using namespace Qt::StringLiterals;

constexpr qint64 dayMillis = 24 * 3600 * 1000;
constexpr qsizetype knownHoursLimit = 100000;

int offsetMillisAt(qint64 instant)
{
    return QDateTime::fromMSecsSinceEpoch(instant).offsetFromUtc() * 1000;
}

} // namespace

LocalHourStarts& LocalHourStarts::ofThisThread()
{
    thread_local LocalHourStarts hours;
    return hours;
}

double LocalHourStarts::startMillis(double wallHourMillis)
{
    const auto wall = qint64(wallHourMillis);
    const auto known = m_known.constFind(wall);
    if (known != m_known.constEnd())
        return *known;
    // Times spread over centuries would otherwise grow the table without end.
    if (m_known.size() >= knownHoursLimit)
        m_known.clear();
    // The offset a day before is the one in force before any change near this hour; the offset at
    // the wall time less that one is then the hour's own, and past a gap the one after the change.
    const int before = offsetMillisAt(wall - dayMillis);
    const double start = double(wall - offsetMillisAt(wall - before));
    m_known.insert(wall, start);
    return start;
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
