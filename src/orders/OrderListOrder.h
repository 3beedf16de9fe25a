#pragma once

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
