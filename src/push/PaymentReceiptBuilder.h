#pragma once

#include "PaymentNotice.h"
#include "backend/ApiResult.h"
#include "core/ReceiptRecords.h"

#include <QJsonObject>
#include <QString>

#include <functional>

// Fetches one transaction detail synchronously (GET "transaction/<id>" of the order repository).
using TransactionDetailFetch = std::function<ApiResult(qint64 orderId)>;

// The payment receipt record of one order, payment notice or transaction detail.
PaymentReceiptData buildPaymentReceiptData(const PaymentNotice& order, const QString& fallbackMerchantName);

// The sentence spoken after a payment succeeded at this station.
QString paymentSpeechText(qint32 amountCents, const QString& paymentMethod);

// The external push payload of a payment confirmed here: the fetched detail (when usable) with the local
// values added under keys it lacks. Blocks for the fetch, which runs only for an order id of 1 or more.
QJsonObject buildPaymentPushPayload(const TransactionDetailFetch& fetchTransaction, qint64 orderId, qint32 amountCents,
    const QString& paymentMethod, const QString& shopName, const QString& terminalName, qint64 terminalId);
