#include "RefundReceiptBuilder.h"

#include "PayloadReaders.h"
#include "PaymentReceiptBuilder.h"

#include <QDateTime>

#include <array>

using namespace Qt::Literals::StringLiterals;
using JsonRead::readText;
using PayloadReaders::readLatestRefundRecord;
using PayloadReaders::readRoundedInt;

namespace {

constexpr std::array refundCentsKeys { "_requestedRefundAmountCents"_L1, "RefundAmountCents"_L1, "refundAmountCents"_L1,
    "refund_amount_cents"_L1, "RefundFee"_L1, "refundFee"_L1, "refund_fee"_L1, "RefundMoneyCents"_L1,
    "refundMoneyCents"_L1 };
constexpr std::array refundYuanKeys { "_requestedRefundAmount"_L1, "RefundAmount"_L1, "refundAmount"_L1,
    "refund_amount"_L1, "RefundMoney"_L1, "refundMoney"_L1, "refund_money"_L1 };
constexpr std::array genericCentsKeys { "AmountCents"_L1, "amountCents"_L1, "amount_cents"_L1 };
constexpr std::array genericYuanKeys { "Amount"_L1, "amount"_L1, "Money"_L1, "money"_L1 };
constexpr std::array refundIdKeys { "RefundId"_L1, "refundId"_L1, "refund_id"_L1, "RefundNo"_L1, "refundNo"_L1,
    "refund_no"_L1, "RefundOrderNo"_L1, "refundOrderNo"_L1, "refund_order_no"_L1, "OutRefundNo"_L1, "outRefundNo"_L1,
    "out_refund_no"_L1 };
constexpr std::array firstTimeKeys { "_requestedRefundTime"_L1, "RefundTime"_L1, "refundTime"_L1, "refund_time"_L1,
    "CreateTime"_L1, "createTime"_L1, "CreatedAt"_L1, "createdAt"_L1 };
constexpr std::array recordTimeKeys { "RefundTime"_L1, "refundTime"_L1, "refund_time"_L1, "CreateTime"_L1,
    "createTime"_L1, "CreatedAt"_L1, "createdAt"_L1 };
constexpr std::array remarkKeys { "RefundRemark"_L1, "refundRemark"_L1, "refund_remark"_L1, "Remarks"_L1, "remarks"_L1,
    "Remark"_L1, "remark"_L1 };

} // namespace

qint32 readRecordRefundAmountCents(const QJsonObject& object, bool genericAllowed)
{
    const qint32 value = readRoundedInt(object, refundCentsKeys, refundYuanKeys);
    if (value < 1 && genericAllowed)
        return readRoundedInt(object, genericCentsKeys, genericYuanKeys);
    return value;
}

qint32 readRefundAmountCents(const QJsonObject& order, const QJsonObject& refund)
{
    if (const qint32 v = readRecordRefundAmountCents(refund, true); v > 0)
        return v;
    if (const qint32 v = readRecordRefundAmountCents(readLatestRefundRecord(refund), true); v > 0)
        return v;
    // The order's own amount is the paid amount, not the refund: only its refund keys count.
    if (const qint32 v = readRecordRefundAmountCents(order, false); v > 0)
        return v;
    return readRecordRefundAmountCents(readLatestRefundRecord(order), true);
}

QString readRefundId(const QJsonObject& order, const QJsonObject& refund)
{
    const QJsonObject sources[] = { refund, readLatestRefundRecord(refund), readLatestRefundRecord(order), order };
    for (const QJsonObject& source : sources) {
        if (QString id = readText(source, refundIdKeys); !id.isEmpty())
            return id;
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

QString readRecordedRefundTime(const QJsonObject& order, const QJsonObject& refund)
{
    if (QString time = readText(refund, firstTimeKeys); !time.isEmpty())
        return time;
    if (QString time = readText(readLatestRefundRecord(refund), recordTimeKeys); !time.isEmpty())
        return time;
    return readText(readLatestRefundRecord(order), recordTimeKeys);
}

QString readRefundTime(const QJsonObject& order, const QJsonObject& refund)
{
    if (QString time = readRecordedRefundTime(order, refund); !time.isEmpty())
        return time;
    return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

RefundReceiptData buildRefundReceiptData(
    const QJsonObject& order, const QJsonObject& refund, const QString& fallbackMerchantName)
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
        data.orderAmountCents = PayloadReaders::readOrderAmountCents(refund);
    data.refundAmountCents = readRefundAmountCents(order, refund);
    data.paymentMethod = payment.paymentMethod;
    if (data.paymentMethod.trimmed().isEmpty())
        data.paymentMethod = PayloadReaders::readPaymentMethodName(refund);
    data.refundMethod = refundMethodText(data.paymentMethod);
    data.refundTime = readRefundTime(order, refund);
    data.refundRemark = readText(refund, remarkKeys);
    if (data.refundRemark.isEmpty())
        data.refundRemark = readText(readLatestRefundRecord(refund), remarkKeys);
    return data;
}

QString refundReceiptPrintKey(
    qint64 orderId, const QJsonObject& order, const QJsonObject& refund, const RefundReceiptData& data)
{
    const qint64 id = orderId >= 1 ? orderId : data.orderId;
    return QStringLiteral("%1|%2|%3|%4")
        .arg(
            QString::number(id), readRefundId(order, refund), QString::number(data.refundAmountCents), data.refundTime);
}
