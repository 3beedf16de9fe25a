#pragma once

#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Readers for server JSON whose field names, number forms and nesting vary between endpoints:
// a field is named by its key spellings in order of preference and searched through wrappers.
// They hold no state, never fail and never log.

// Objects nested deeper than this below the starting object are not entered.
inline constexpr int MaxJsonSearchDepth = 4;

// Not null or missing; a string with a non-blank character; a non-empty array or object; any bool or number.
bool isMeaningfulJsonValue(const QJsonValue& value);

// The first meaningful value under one of the keys: all keys at this level first, then depth first
// through member objects and the objects inside member arrays, in member-name order. Null when none.
QJsonValue firstJsonValue(const QJsonObject& object, JsonRead::Keys keys, int depth = 0);
// The same search, the keys of the object's own level looked up only among those it holds.
QJsonValue firstJsonValue(const QJsonObject& object, JsonRead::Keys keys, const JsonRead::KeySet& held);

// The value found, truncated toward zero: numbers, integer text or decimal text; 0 otherwise.
// Out-of-range values saturate, NaN gives 0.
int jsonIntValue(const QJsonObject& object, JsonRead::Keys keys);
// The number found, or its decimal text; 0 otherwise.
double jsonDoubleValue(const QJsonObject& object, JsonRead::Keys keys);
// The array found, or the array held as JSON text; empty otherwise.
QJsonArray jsonArrayValue(const QJsonObject& object, JsonRead::Keys keys);

// Rounded half away from zero; a whole number keeps every digit; integer or decimal text; 0 otherwise.
qint64 jsonInt64Value(const QJsonValue& value);

// Trimmed strings, numbers with 15 significant digits, "true"/"false"; objects and arrays as compact
// JSON only when allowCompound is set.
QString jsonValueText(const QJsonValue& value, bool allowCompound = false);

// An object that may arrive as its text encoded once or twice more (quoted, backslash-escaped); an
// array text becomes {"certificates": array}. Anything else gives an empty object.
QJsonObject parseEmbeddedJsonObject(const QString& text);
