#pragma once

#include "orders/XlsxWriter.h"

#include <QJsonArray>
#include <QString>

// The verification workbook: one row of 15 columns per verification record, in the given order,
// then nine totals split by platform and a note.
XlsxSheet buildGroupBuyOrdersSheet(const QJsonArray& records);

// The trimmed destination with ".xlsx" appended unless its suffix already is xlsx (any case); the
// default file of the prefix when it is blank.
QString normalizeGroupBuyExportPath(const QString& destinationPath, const QString& filePrefix);
// "<downloads, else documents, else home>/NorvalyTillmoro导出/<prefix>-<yyyyMMdd-HHmmss>.xlsx", anew
// at each call; the folder is left to the writer to create.
QString defaultGroupBuyExportPath(const QString& filePrefix);

QString normalizeGroupBuyOrdersExportPath(const QString& destinationPath);
QString defaultGroupBuyOrdersExportPath();
