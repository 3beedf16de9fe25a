/*
 * Turns one payment into three outputs: the receipt record, the sentence spoken at the station and
 * the JSON for the external push. The first two only reshape the values they are given. The push
 * payload may first block on the injected detail fetch, then fills gaps with what the station
 * knows. Backend values win over local ones because the local ones go in last and only under keys
 * whose aliases are all absent.
 */
#include "PaymentReceiptBuilder.h"

#include "PayloadReaders.h"
#include "PushLogging.h"

#include <QDateTime>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

// Adds the value unless one of the alias keys is already present, whatever its value.
void addMissing(QJsonObject& payload, JsonRead::Keys present, const QString& key, const QJsonValue& value)
{
    // Presence decides, not content: a detail holding "payTime": "" keeps that empty text, and no
    // PayTime is added beside it.
    if (!JsonRead::containsAnyKey(payload, present))
        payload.insert(key, value);
}

} // namespace

PaymentReceiptData buildPaymentReceiptData(const PaymentNotice& order, const QString& fallbackMerchantName)
{
    PaymentReceiptData data;
    // Only an empty name falls back; one made of spaces is kept, since nothing is trimmed here.
    // The refund receipt takes its merchant name through this function too, so a change here shows
    // on both slips.
    data.merchantName = order.merchantName.isEmpty() ? fallbackMerchantName : order.merchantName;
    data.terminalName = order.terminalName;
    data.orderId = order.orderId;
    data.amountCents = order.amountCents;
    data.discountCents = order.couponAmountCents;
    data.paymentMethod = order.methodName;
    data.payTime = order.payTime;
    data.tradeNo = order.tradeNo;
    data.thirdPartyOrderNo = order.thirdPartyOrderNo;
    data.terminalCode = order.terminalCode;
    data.cashier = order.cashier;
    data.remark = order.remark;
    return data;
}

QString paymentSpeechText(qint32 amountCents, const QString& paymentMethod)
{
    const QString name = PayloadReaders::paymentMethodDisplayName(paymentMethod);
    const QString amount = PayloadReaders::formatCentsAsYuan(amountCents);
    // The payment controller's own labels for code and QR payments say nothing about the channel.
    if (name.isEmpty() || name == u"付款码支付" || name == u"二维码支付")
        return QStringLiteral("成功收款 %1 元").arg(amount);
    // Both texts go into one arg call, so a "%2" inside the method name is left alone instead of
    // being replaced by the amount. A display name of 微信 gives 微信收款, then the amount and 元.
    return QStringLiteral("%1收款 %2 元").arg(name, amount);
}

QJsonObject buildPaymentPushPayload(const TransactionDetailFetch& fetchTransaction, qint64 orderId, qint32 amountCents,
    const QString& paymentMethod, const QString& shopName, const QString& terminalName, qint64 terminalId)
{
    QJsonObject payload;
    // Without a usable order id there is nothing to look up, so the payload is built from local
    // values alone and no warning is logged.
    if (orderId >= 1) {
        ApiResult detail;
        if (fetchTransaction)
            detail = fetchTransaction(orderId);
        else
            detail.networkError = QStringLiteral("No transaction fetch available");
        // An answer whose data is not an object counts as failed as well: the warning is logged
        // and the payload starts empty.
        if (detail.isSuccess() && detail.data().isObject()) {
            payload = detail.data().toObject();
        } else {
            qCWarning(lcPush).noquote() << "Payment push detail fetch failed, using fallback payload:"
                                        << "orderId=" << orderId << "networkError=" << detail.networkError
                                        << "apiError=" << detail.message;
        }
    }

    // Sent as text because a JSON number read as a double is exact only up to 2^53, which a 64-bit
    // id can exceed.
    addMissing(payload, { "Id"_L1, "id"_L1 }, u"Id"_s, QString::number(orderId));
    addMissing(payload, { "amountCents"_L1, "Amount"_L1, "amount"_L1 }, u"amountCents"_s, amountCents);
    if (const QString method = paymentMethod.trimmed(); !method.isEmpty())
        addMissing(payload, { "PaymentStr"_L1, "PayType"_L1, "payType"_L1 }, u"PaymentStr"_s, method);
    if (const QString shop = shopName.trimmed(); !shop.isEmpty())
        addMissing(payload, { "ShopName"_L1, "shopName"_L1, "storeName"_L1 }, u"ShopName"_s, shop);
    if (const QString terminal = terminalName.trimmed(); !terminal.isEmpty())
        addMissing(payload, { "TerminalName"_L1, "terminalName"_L1 }, u"TerminalName"_s, terminal);
    if (terminalId >= 1)
        addMissing(payload, { "TerminalId"_L1, "terminalId"_L1 }, u"TerminalId"_s, QString::number(terminalId));
    // The station's local time at the moment the payload is built, after the fetch has returned.
    addMissing(payload, { "PayTime"_L1, "payTime"_L1, "paidAtText"_L1 }, u"PayTime"_s,
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
    return payload;
}
