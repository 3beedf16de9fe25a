#pragma once

#include "orders/XlsxWriter.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The store-platform order workbook: one row per item and verify action of each order (item by
// item), 45 columns, then six totals that count every order once, and a note.
XlsxSheet buildZelOrdersSheet(const QJsonArray& records);
// Appends the row of one order, item and action (either may be the empty object).
void appendZelOrderExportRows(
    XlsxSheet& sheet, const QJsonObject& order, const QJsonObject& item, const QJsonObject& action);

QString normalizeZelOrdersExportPath(const QString& destinationPath);
QString defaultZelOrdersExportPath();

// Cell readers of the sheet; each gives the empty text when its source is missing.
QString zelExportQuantity(const QJsonObject& order, const QJsonObject& item);
QString zelExportSpecName(const QJsonObject& order, const QJsonObject& item);
QString zelExportActionNo(const QJsonObject& action);
QString zelExportActionType(const QJsonObject& action);
QString zelExportTicketCodes(const QJsonObject& action);
QString zelExportVerifyStatus(const QJsonObject& order, const QJsonObject& action);
QString zelExportCardCodeSummary(const QJsonObject& order);
QString zelExportRefundRecords(const QJsonObject& order);
QString zelExportAppointments(const QJsonObject& order);
