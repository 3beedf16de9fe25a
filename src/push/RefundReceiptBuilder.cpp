#include "RefundReceiptBuilder.h"

#include "PayloadReaders.h"
#include "PaymentReceiptBuilder.h"
#include "PushLogging.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

qint32 readRefundAmountCents(const PaymentNotice& order, const PaymentNotice& refund)
{
    // A refund answer's plain amount is the refund's; a pushed refund is the refunded order itself,
    // whose plain amount is what was paid.
    const bool refundIsOrder = refund.json == order.json;
    if (const qint32 v = refund.refund.amountCents(!refundIsOrder); v > 0)
        return v;
    if (const qint32 v = refund.latestRefund.amountCents(true); v > 0)
        return v;
    // The order's own amount is the paid amount, not the refund: only its refund keys count.
    if (const qint32 v = order.refund.amountCents(false); v > 0)
        return v;
    return order.latestRefund.amountCents(true);
}

QString readRefundId(const PaymentNotice& order, const PaymentNotice& refund)
{
    for (const NoticeRefund* source : { &refund.refund, &refund.latestRefund, &order.latestRefund, &order.refund }) {
        if (!source->refundId.isEmpty())
            return source->refundId;
    }
    return {};
}

QString refundMethodText(const QString& paymentMethod)
{
    const QString name = PayloadReaders::paymentMethodDisplayName(paymentMethod);
    if (name.isEmpty())
        return QStringLiteral("原路返回");
    return QStringLiteral("原路返回%1").arg(name);
}

QString readRefundTime(const PaymentNotice& order, const PaymentNotice& refund)
{
    for (const NoticeRefund* source : { &refund.refund, &refund.latestRefund, &order.latestRefund }) {
        if (!source->time.isEmpty())
            return source->time;
    }
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

QString refundIdentity(const PaymentNotice& order, const PaymentNotice& refund)
{
    // Only the refund and its own list: the order of a refund made here was read before the refund
    // and names earlier refunds only. For a pushed refund the two are one notice anyway.
    for (const NoticeRefund* source : { &refund.refund, &refund.latestRefund }) {
        if (!source->refundId.isEmpty())
            return source->refundId;
    }
    QString time = refund.refund.recordedTime;
    if (time.isEmpty())
        time = refund.latestRefund.recordedTime;
    // Told apart by nothing of the backend's, two refunds made here still differ by when they were asked for.
    if (time.isEmpty())
        time = refund.refund.time;
    return QStringLiteral("%1@%2").arg(readRefundAmountCents(order, refund)).arg(time);
}

RefundReceiptData buildRefundReceiptData(
    const PaymentNotice& order, const PaymentNotice& refund, const QString& fallbackMerchantName)
{
    const PaymentReceiptData payment = buildPaymentReceiptData(order, fallbackMerchantName);
    RefundReceiptData data;
    data.merchantName = payment.merchantName;
    data.terminalName = payment.terminalName;
    data.orderId = payment.orderId;
    data.tradeNo = payment.tradeNo;
    data.thirdPartyOrderNo = payment.thirdPartyOrderNo;
    data.terminalCode = payment.terminalCode;
    data.cashier = payment.cashier;
    const qint32 orderCents = payment.amountCents >= 1 ? payment.amountCents : refund.orderAmountCents;
    const qint32 refundCents = readRefundAmountCents(order, refund);
    // Amounts come from outside: one no payment could have been made for prints as unknown rather
    // than as some other number (a clamped 21474836.47, or 0.00 for an unreadable one).
    data.orderAmountCents = ReceiptRange::paymentAmountCents(orderCents);
    data.refundAmountCents = ReceiptRange::paymentAmountCents(refundCents);
    const bool orderUnknown = !data.orderAmountCents && orderCents != 0;
    const bool refundUnknown = !data.refundAmountCents && refundCents != 0;
    if (orderUnknown || refundUnknown) {
        QStringList fields;
        if (orderUnknown)
            fields << QStringLiteral("orderAmount");
        if (refundUnknown)
            fields << QStringLiteral("refundAmount");
        qCWarning(lcPush).noquote() << "Refund receipt values out of range printed as unknown: orderId="
                + QString::number(data.orderId) + " fields=" + fields.join(u',');
    }
    data.paymentMethod = payment.paymentMethod;
    if (data.paymentMethod.trimmed().isEmpty())
        data.paymentMethod = refund.methodName;
    data.refundMethod = refundMethodText(data.paymentMethod);
    data.refundTime = readRefundTime(order, refund);
    data.refundRemark = refund.refund.remark;
    if (data.refundRemark.isEmpty())
        data.refundRemark = refund.latestRefund.remark;
    return data;
}

QString refundReceiptPrintKey(
    qint64 orderId, const PaymentNotice& order, const PaymentNotice& refund, const RefundReceiptData& data)
{
    const qint64 id = orderId >= 1 ? orderId : data.orderId;
    // The refund's own identity, never a time the station put on the slip or the request: the same
    // refund made here, pushed by the backend and pushed again prints one slip.
    return QStringLiteral("%1|%2").arg(QString::number(id), refundIdentity(order, refund));
}
