#pragma once

#include <QHash>
#include <QJsonArray>
#include <QString>

// The epoch milliseconds at which each local wall-clock hour starts, asked of the time zone once
// per hour for one read of a list: asking per record costs more than the rest of the reading.
class LocalHourStarts {
public:
    // The hours this thread has asked for, kept between reads.
    static LocalHourStarts& ofThisThread();

    // The hour given as its wall clock read as UTC (a whole hour). An hour in a clock change gap
    // takes the offset from after the change, a repeated hour its first occurrence.
    double startMillis(double wallHourMillis);

private:
    QHash<qint64, double> m_known;
};

// The records of an order list text as the page reads them: the array itself, or the first array
// under "records", "list", "items", "rows"; empty for anything else.
QJsonArray orderListRecords(const QString& listJson);
