#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The newest-first order of an order list text, as the order screens show it: the index of each
// record of the list (the array itself, or its "records", "list", "items" or "rows" member) by
// its pay time, else its creation time, newest first; equal or missing times keep the list's
// order. Read without a script engine, so a long list needs no script-side sort.
//
// Times are read as the backend sends them ("yyyy-MM-dd HH:mm:ss", "/" and "T" also taken,
// local time) or as epoch seconds or milliseconds. Any other value gives nullopt: the caller
// then sorts with its own, wider reader.
std::optional<QList<int>> newestFirstOrderIndexes(const QString& listJson);

// The epoch milliseconds at which each local wall-clock hour starts, asked of the time zone once
// per hour for one read of a list: asking per record costs more than the rest of the reading.
class LocalHourStarts {
public:
    // nullopt for no such hour, or one in a clock change gap.
    std::optional<double> startMillis(int year, int month, int day, int hour);

private:
    QHash<qint64, std::optional<double>> m_known;
};

// The sort key of the first present time value of a record (a number, or text in the layouts
// above); 0 for a blank text, nullopt for a value left to the page's reader.
std::optional<double> orderTimeSortMillis(const QJsonValue& value, LocalHourStarts& hours);

// The records of an order list text as the page reads them: the array itself, or the first array
// under "records", "list", "items", "rows"; empty for anything else.
QJsonArray orderListRecords(const QString& listJson);
