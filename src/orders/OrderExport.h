#pragma once

#include "XlsxWriter.h"

#include <QJsonArray>
#include <QString>

// The order workbook: one row of 25 columns per order, sorted by order number as text, then the
// seven totals and a closing note. Only paid orders (status 1 or 2) enter the money totals.
XlsxSheet buildOrderExportSheet(const QJsonArray& orders);

// The trimmed path with ".xlsx" appended unless it already ends so (any case); the default for a
// blank one.
QString normalizeExportPath(const QString& destinationPath);
// "<downloads, else documents, else home>/NorvalyTillmoro导出/订单明细-<yyyyMMdd-HHmmss>.xlsx".
QString defaultOrderExportPath();
