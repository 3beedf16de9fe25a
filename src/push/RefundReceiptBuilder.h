#pragma once

#include "PaymentNotice.h"
#include "core/ReceiptRecords.h"

#include <QString>

// The refund receipt of a refunded order and its refund (the same pushed notice for a pushed refund).
// Both are read with their refund fields (NoticeRefundFields::Always, or a notice that is a refund).
RefundReceiptData buildRefundReceiptData(
    const PaymentNotice& order, const PaymentNotice& refund, const QString& fallbackMerchantName);

// The refund amount from the refund, its latest refund record, the order's refund keys or the order's latest record.
qint32 readRefundAmountCents(const PaymentNotice& order, const PaymentNotice& refund);
QString readRefundId(const PaymentNotice& order, const PaymentNotice& refund);
// "原路返回" followed by the payment method's display name.
QString refundMethodText(const QString& paymentMethod);
// The refund time as found (the station's stamp on its own request first), else the current local time.
QString readRefundTime(const PaymentNotice& order, const PaymentNotice& refund);
// What tells one refund of an order from another: its refund number, else "cents@time" with the backend's
// time (the station's request stamp only when the backend gives no time).
QString refundIdentity(const PaymentNotice& order, const PaymentNotice& refund);
// "id|refund identity": the key under which a printed refund receipt is remembered.
QString refundReceiptPrintKey(
    qint64 orderId, const PaymentNotice& order, const PaymentNotice& refund, const RefundReceiptData& data);
