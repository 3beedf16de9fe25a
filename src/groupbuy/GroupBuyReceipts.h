#pragma once

#include "core/JsonRead.h"
#include "core/ReceiptRecords.h"

#include <QJsonObject>
#include <QString>

// Readers of one verification record (a row of the verification history) for its reprint, the
// verification sheet and the refund rules. Keys are searched through nested objects; nothing fails,
// a missing value gives the stated default.

// Cents: the first cents key that holds a number (rounded half away from zero) or integer text, each
// key searched alone so a nested hit wins over later keys; else the yuan keys in cents, rounded half
// away from zero on the decimal digits. Read in 64 bits, saturating; the caller checks the range.
qint64 amountCentsFromKeys(const QJsonObject& record, JsonRead::Keys centsKeys, JsonRead::Keys yuanKeys);

QString groupRecordOrderId(const QJsonObject& record);
// "NorvalyZelmart", "美团" or "抖音" (the default).
QString groupRecordPlatformText(const QJsonObject& record);
// At least 1.
int groupRecordPrintQuantity(const QJsonObject& record);
// "团购券" when the record names no deal.
QString groupRecordDealTitle(const QJsonObject& record);

// The reprint of one record; every money field covers all its uses. A count or amount outside
// ReceiptRange is left empty (printed as unknown) and logged.
GroupBuyReceiptData buildGroupBuyReceipt(const QJsonObject& record);

// Yuan amounts of one record, as the refund rules and the verification sheet read them.
double groupRecordOrderAmount(const QJsonObject& record);
double groupRecordMerchantDiscount(const QJsonObject& record);
double groupRecordPlatformDiscount(const QJsonObject& record);
// The paid value given in the record (a non-numeric text gives 0); else the order amount less both
// discounts, not below 0.
double groupRecordPaidAmount(const QJsonObject& record);
