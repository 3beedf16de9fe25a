#pragma once

#include "ApiResult.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantList>

// What list and detail screens make of a backend answer: its data as JSON text, the records array
// inside it, the error text to show, and the usable ids of a QML list.

// The result's data as compact JSON text when it is an array or an object, otherwise "{}".
QString apiResultDataJson(const ApiResult& result);

// The value itself when it is an array; for an object the first array under "records", "list",
// "items", "rows" (and their capitalised spellings, in that order, top level only); else empty.
QJsonArray recordsArray(const QJsonValue& value);

// The array as compact JSON text.
QString compactJsonArrayText(const QJsonArray& array);

// The records array of the result's data (recordsArray) as compact JSON text, the same text as
// compactJsonArrayText writes for it.
QString recordsArrayJson(const ApiResult& result);

// The result's message, else its network error, else the fallback.
QString apiErrorText(const ApiResult& result, const QString& fallback);
// The same for a write, except that a write whose outcome is unknown (ApiResult::writeOutcome) gives
// lostText: the backend may have acted on it, so the user checks before trying again.
QString writeErrorText(const ApiResult& result, const QString& lostText, const QString& fallback);

// Each element as a 64-bit integer, kept when it converts, is above 0 and was not seen before.
QList<qlonglong> uniqueShopIds(const QVariantList& ids);

// An array as given; an object's records array, or the object alone when it has none and carries an
// "id" or "Id"; anything else, including text that is not JSON, gives an empty array.
QJsonArray recordsArrayFromJsonText(const QString& text);
