#pragma once

#include "core/ReceiptOptions.h"
#include "core/ReceiptRecords.h"

#include <QJsonObject>

// The payment receipt of an order record, for printing it again. The amount is read by the one
// order amount rule (yuan unless a cents key says otherwise), as the refund check reads it.
qint64 receiptAmountCents(const QJsonObject& order);
PaymentReceiptData reprintReceiptData(const QJsonObject& order);
// A reprint is asked for by hand and is exactly one copy: the merchant's when it is enabled (or
// when neither is), else the customer's.
ReceiptOptions reprintReceiptOptions(const ReceiptOptions& configured);
