#pragma once

#include "XlsxWriter.h"

#include <QJsonArray>
#include <QString>

// The order workbook: one row of 25 columns per order, sorted by order number as text, then the
// seven totals and a closing note. Only paid orders (status 1 or 2) carry a fee, a paid net and takings,
// in their cells and in the totals, so the money columns add up to the summary.
XlsxSheet buildOrderExportSheet(const QJsonArray& orders);

// The trimmed path with ".xlsx" appended unless it already ends so (any case); the default file
// of the prefix for a blank one. Every workbook export of the station follows this rule.
QString normalizeExportPath(const QString& destinationPath, const QString& filePrefix = QStringLiteral("订单明细"));
// "<downloads, else documents, else home>/NorvalyTillmoro导出": where every workbook goes by default.
QString defaultExportFolder();
// defaultExportFolder() + "/<prefix>-<yyyyMMdd-HHmmss>.xlsx", anew at each call, with "-2", "-3" …
// before the suffix while a file of that name is already there; the folder is left to the writer
// to create.
QString defaultExportPath(const QString& filePrefix);
// The order workbook's default: prefix "订单明细".
QString defaultOrderExportPath();
