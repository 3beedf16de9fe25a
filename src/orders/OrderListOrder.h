#pragma once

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

// The sort key of the first present time value of a record (a number, or text in the layouts
// above); 0 for a blank text, nullopt for a value left to the page's reader.
std::optional<double> orderTimeSortMillis(const QJsonValue& value);

// The records of an order list text as the page reads them: the array itself, or the first array
// under "records", "list", "items", "rows"; empty for anything else.
QJsonArray orderListRecords(const QString& listJson);
