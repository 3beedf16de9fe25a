#pragma once

#include "orders/XlsxWriter.h"

#include <QJsonArray>
#include <QString>

// The verification workbook: one row of 15 columns per verification record, in the given order,
// then nine totals split by platform and a note.
XlsxSheet buildGroupBuyOrdersSheet(const QJsonArray& records);

// Both group-buy workbooks name their files by the order export's rule (orders/OrderExport.h).
QString normalizeGroupBuyOrdersExportPath(const QString& destinationPath);
QString defaultGroupBuyOrdersExportPath();
