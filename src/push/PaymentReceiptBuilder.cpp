#include "PaymentReceiptBuilder.h"

#include "PayloadReaders.h"
#include "PushLogging.h"

#include <QDateTime>

#include <array>

using namespace Qt::Literals::StringLiterals;
using JsonRead::readText;

namespace {

constexpr std::array merchantKeys { "MerchantName"_L1, "merchantName"_L1, "ShopName"_L1, "shopName"_L1, "storeName"_L1,
    "StoreName"_L1 };
constexpr std::array terminalNameKeys { "TerminalName"_L1, "terminalName"_L1, "terminal"_L1, "Terminal"_L1 };
constexpr std::array payTimeKeys { "paidAtText"_L1, "PayTimeStr"_L1, "payTimeStr"_L1, "PayTime"_L1, "payTime"_L1,
    "PaidAt"_L1, "paidAt"_L1, "OrderTimeStr"_L1, "orderTimeStr"_L1, "CreateTime"_L1, "createTime"_L1 };
constexpr std::array tradeNoKeys { "ThirdId"_L1, "thirdId"_L1, "third_id"_L1, "transactionNo"_L1, "TransactionNo"_L1,
    "tradeNo"_L1, "TradeNo"_L1, "channelOrderNo"_L1, "ChannelOrderNo"_L1, "payOrderNo"_L1, "PayOrderNo"_L1 };
constexpr std::array thirdPartyKeys { "NativeId"_L1, "nativeId"_L1, "native_id"_L1, "thirdPartyOrderNo"_L1,
    "ThirdPartyOrderNo"_L1, "thirdOrderNo"_L1, "ThirdOrderNo"_L1, "outTradeNo"_L1, "OutTradeNo"_L1 };
constexpr std::array terminalCodeKeys { "TerminalCode"_L1, "terminalCode"_L1, "AuthCode"_L1, "authCode"_L1,
    "AuthorizeCode"_L1, "authorizeCode"_L1, "AuthorizationCode"_L1, "authorizationCode"_L1 };
constexpr std::array cashierKeys { "Cashier"_L1, "cashier"_L1, "cashierName"_L1, "CashierName"_L1 };
constexpr std::array remarkKeys { "Remarks"_L1, "remarks"_L1, "Remark"_L1, "remark"_L1 };

// Adds the value unless one of the alias keys is already present, whatever its value.
void addMissing(QJsonObject& payload, JsonRead::Keys present, const QString& key, const QJsonValue& value)
{
    if (!JsonRead::containsAnyKey(payload, present))
        payload.insert(key, value);
}

} // namespace

PaymentReceiptData buildPaymentReceiptData(const QJsonObject& order, const QString& fallbackMerchantName)
{
    PaymentReceiptData data;
    data.merchantName = readText(order, merchantKeys);
    if (data.merchantName.isEmpty())
        data.merchantName = fallbackMerchantName;
    data.terminalName = readText(order, terminalNameKeys);
    data.orderId = PayloadReaders::readOrderId(order);
    data.amountCents = PayloadReaders::readAmountCents(order);
    data.discountCents = PayloadReaders::readCouponAmountCents(order);
    data.paymentMethod = PayloadReaders::readPaymentMethodName(order);
    data.payTime = readText(order, payTimeKeys);
    data.tradeNo = readText(order, tradeNoKeys);
    data.thirdPartyOrderNo = readText(order, thirdPartyKeys);
    data.terminalCode = readText(order, terminalCodeKeys);
    data.cashier = readText(order, cashierKeys);
    data.remark = readText(order, remarkKeys);
    return data;
}

QString paymentSpeechText(qint32 amountCents, const QString& paymentMethod)
{
    const QString name = PayloadReaders::paymentMethodDisplayName(paymentMethod);
    const QString amount = PayloadReaders::formatCentsAsYuan(amountCents);
    // The payment controller's own labels for code and QR payments say nothing about the channel.
    if (name.isEmpty() || name == u"付款码支付" || name == u"二维码支付")
        return QStringLiteral("成功收款 %1 元").arg(amount);
    return QStringLiteral("%1收款 %2 元").arg(name, amount);
}

QJsonObject buildPaymentPushPayload(const TransactionDetailFetch& fetchTransaction, qint64 orderId, qint32 amountCents,
    const QString& paymentMethod, const QString& shopName, const QString& terminalName, qint64 terminalId)
{
    QJsonObject payload;
    if (orderId >= 1) {
        ApiResult detail;
        if (fetchTransaction)
            detail = fetchTransaction(orderId);
        else
            detail.networkError = QStringLiteral("No transaction fetch available");
        if (detail.isSuccess() && detail.data().isObject()) {
            payload = detail.data().toObject();
        } else {
            qCWarning(lcPush).noquote() << "Payment push detail fetch failed, using fallback payload:"
                                        << "orderId=" << orderId << "networkError=" << detail.networkError
                                        << "apiError=" << detail.message;
        }
    }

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
    addMissing(payload, { "PayTime"_L1, "payTime"_L1, "paidAtText"_L1 }, u"PayTime"_s,
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
    return payload;
}
