/*
 * Builds what a second print of an order's payment receipt needs from the order's JSON. Texts and
 * the order id are looked up by the alias lists below. Money goes through the cents readers of
 * OrderRecords and is then narrowed to the receipt's 32-bit fields. The configured print options
 * are adjusted separately, on a copy.
 */
#include "OrderReprint.h"

#include "OrderFieldReaders.h"
#include "OrderRecords.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

using L = QLatin1StringView;

constexpr std::array<L, 6> merchantKeys { L("MerchantName"), L("merchantName"), L("ShopName"), L("shopName"),
    L("storeName"), L("StoreName") };
constexpr std::array<L, 4> terminalNameKeys { L("TerminalName"), L("terminalName"), L("terminal"), L("Terminal") };
constexpr std::array<L, 6> orderIdKeys { L("Id"), L("id"), L("orderId"), L("OrderId"), L("transactionId"),
    L("TransactionId") };
constexpr std::array<L, 9> payTimeKeys { L("paidAtText"), L("PayTimeStr"), L("payTimeStr"), L("PayTime"), L("payTime"),
    L("paidAt"), L("PaidAt"), L("CreateTime"), L("createTime") };
constexpr std::array<L, 11> serialKeys { L("ThirdId"), L("thirdId"), L("third_id"), L("transactionNo"),
    L("TransactionNo"), L("tradeNo"), L("TradeNo"), L("channelOrderNo"), L("ChannelOrderNo"), L("payOrderNo"),
    L("PayOrderNo") };
constexpr std::array<L, 9> channelOrderKeys { L("NativeId"), L("nativeId"), L("native_id"), L("thirdPartyOrderNo"),
    L("ThirdPartyOrderNo"), L("thirdOrderNo"), L("ThirdOrderNo"), L("outTradeNo"), L("OutTradeNo") };
constexpr std::array<L, 8> terminalCodeKeys { L("TerminalCode"), L("terminalCode"), L("AuthCode"), L("authCode"),
    L("AuthorizeCode"), L("authorizeCode"), L("AuthorizationCode"), L("authorizationCode") };
constexpr std::array<L, 4> cashierKeys { L("Cashier"), L("cashier"), L("cashierName"), L("CashierName") };
constexpr std::array<L, 6> remarkKeys { L("Remarks"), L("remarks"), L("Remark"), L("remark"), L("customerRemark"),
    L("CustomerRemark") };

// Clamps rather than casts, because a plain narrowing would wrap: 3000000000 cents becomes
// 2147483647 here, not a negative amount.
qint32 toReceiptCents(qint64 cents)
{
    return qint32(std::clamp<qint64>(cents, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

} // namespace

qint64 receiptAmountCents(const QJsonObject& order)
{
    return orderFieldAmountCents(order);
}

PaymentReceiptData reprintReceiptData(const QJsonObject& order)
{
    // Discount and amount are read separately and stay separate, so amountCents is the amount
    // before the coupon is taken off.
    PaymentReceiptData data;
    data.merchantName = jsonTextByKeys(order, merchantKeys);
    data.terminalName = jsonTextByKeys(order, terminalNameKeys);
    data.orderId = jsonIntegerByKeys(order, orderIdKeys);
    data.amountCents = toReceiptCents(receiptAmountCents(order));
    data.discountCents = toReceiptCents(orderFieldCouponCents(order));
    data.paymentMethod = paymentCategoryLabel(order);
    data.payTime = jsonTextByKeys(order, payTimeKeys);
    data.tradeNo = jsonTextByKeys(order, serialKeys);
    data.thirdPartyOrderNo = jsonTextByKeys(order, channelOrderKeys);
    data.terminalCode = jsonTextByKeys(order, terminalCodeKeys);
    data.cashier = jsonTextByKeys(order, cashierKeys);
    data.remark = jsonTextByKeys(order, remarkKeys);
    return data;
}

ReceiptOptions reprintReceiptOptions(const ReceiptOptions& configured)
{
    // Works on a copy, so the configured options keep their own settings for ordinary receipts.
    ReceiptOptions options = configured;
    options.forcePrint = true;
    // With both copies enabled, the customer's is switched off so that one print comes out. With
    // merchantCopy off, customerCopy stays as configured.
    if (options.merchantCopy)
        options.customerCopy = false;
    return options;
}
