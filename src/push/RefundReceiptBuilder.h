#pragma once

#include "core/ReceiptRecords.h"

#include <QJsonObject>
#include <QString>

// Reads a refunded order and its refund record (the same pushed notice for a pushed refund) into the refund receipt.
RefundReceiptData buildRefundReceiptData(
    const QJsonObject& order, const QJsonObject& refund, const QString& fallbackMerchantName);

// The refund amount from the refund, its latest refund record, the order's refund keys or the order's latest record.
qint32 readRefundAmountCents(const QJsonObject& order, const QJsonObject& refund);
// The refund-specific amount keys; with genericAllowed also the plain amount keys when those give nothing above 0.
qint32 readRecordRefundAmountCents(const QJsonObject& object, bool genericAllowed);
QString readRefundId(const QJsonObject& order, const QJsonObject& refund);
// "原路返回" followed by the payment method's display name.
QString refundMethodText(const QString& paymentMethod);
// The refund time as found, else the current local time.
QString readRefundTime(const QJsonObject& order, const QJsonObject& refund);
// The refund time as found; empty when the objects carry none.
QString readRecordedRefundTime(const QJsonObject& order, const QJsonObject& refund);
// "id|refund id|refund cents|refund time": the key under which a printed refund receipt is remembered.
QString refundReceiptPrintKey(
    qint64 orderId, const QJsonObject& order, const QJsonObject& refund, const RefundReceiptData& data);
