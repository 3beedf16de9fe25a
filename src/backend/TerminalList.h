#pragma once

#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// Flattens the loosely shaped terminal-list answer (plain arrays, shops holding terminals, paging
// wrappers, many key spellings) into one array of collection terminals, each carrying its shop.
namespace TerminalList {

// The first value above 0: a number truncated, or integer text; other values and failures pass over.
qint64 readPositiveId(const QJsonObject& object, JsonRead::Keys keys);
qint64 terminalIdOf(const QJsonObject& terminal);
// Fixed QR plates are listed as terminals but cannot collect a payment.
bool isFixedCodeTerminal(const QJsonObject& terminal);
bool isExternalTerminal(const QJsonObject& terminal);
void collectTerminals(const QJsonValue& value, QJsonArray& output, const QJsonObject& context);
QJsonObject buildTerminalRecord(const QJsonObject& terminal, const QJsonObject& context);

} // namespace TerminalList

// The terminals of a terminal-list answer's data; the non-external ones when there are any.
QJsonArray normalizeTerminalList(const QJsonValue& data);
// The id of the first terminal that has one; 0 when none.
qint64 firstTerminalId(const QJsonArray& terminals);
// The first value that is a string and not blank, trimmed; empty when none.
QString firstJsonString(const QJsonObject& object, const QStringList& keys);
