#include "RefundReceiptBuilder.h"

#include "PayloadReaders.h"
#include "PaymentReceiptBuilder.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

qint32 readRefundAmountCents(const PaymentNotice& order, const PaymentNotice& refund)
{
    if (const qint32 v = refund.refund.amountCents(true); v > 0)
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

QString readRecordedRefundTime(const PaymentNotice& order, const PaymentNotice& refund)
{
    if (!refund.refund.time.isEmpty())
        return refund.refund.time;
    if (!refund.latestRefund.time.isEmpty())
        return refund.latestRefund.time;
    return order.latestRefund.time;
}

QString readRefundTime(const PaymentNotice& order, const PaymentNotice& refund)
{
    if (QString time = readRecordedRefundTime(order, refund); !time.isEmpty())
        return time;
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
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
    data.orderAmountCents = payment.amountCents;
    if (data.orderAmountCents < 1)
        data.orderAmountCents = refund.orderAmountCents;
    data.refundAmountCents = readRefundAmountCents(order, refund);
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
    // The refund's time as the backend recorded it, never the station's clock that fills in a missing
    // one on the slip: the same refund reported twice without a time must give the same key.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(QString::number(id), readRefundId(order, refund), QString::number(data.refundAmountCents),
            readRecordedRefundTime(order, refund));
}
