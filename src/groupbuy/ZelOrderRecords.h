#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The rules the station applies to a store-platform order object as it is: when it happened, who
// it is, and how page summaries add up. The object itself is never converted.

// A number's value; any other value's text (empty unless a string), trimmed and read as a decimal
// in the C locale; 0 when it does not read.
double jsonNumberOrText(const QJsonValue& value);

// Adds a page summary into the running one: the four counts as numbers, the five amounts as yuan
// text with two decimals. All nine keys are present afterwards; other keys are ignored.
void addZelOrdersSummary(QJsonObject& running, const QJsonObject& page);

// When the order was last acted on, the key of newest-first ordering: the first action's own time,
// else the order's latest time. A zone-less text is local time. Invalid when no candidate reads.
QDateTime zelOrderActivityTime(const QJsonObject& order);

// The identity under which merged mode answers drop a repeated order: the first of "id", "orderId",
// "orderNo" that is a non-blank string, trimmed. Numbers do not count; empty when none.
QString zelOrderIdentity(const QJsonObject& order);

// The key under which an order list drops an order it already holds: the text of the first
// meaningful "id", "orderId" or "orderNo" of the order object itself (a whole number keeps every
// digit; an object or array gives empty). Nested objects are never searched: an order without one
// of these keys is never taken for another.
QString zelOrderListKey(const QJsonObject& order);
