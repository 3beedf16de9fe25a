#pragma once

#include "Money.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The amounts and counts a receipt prints as numbers. A record beyond them is broken (an amount
// of 10^12 yuan, a count of two billion): the field prints as unknown instead of as a number.
namespace ReceiptRange {

inline constexpr qint64 maxAmountCents = 1'000'000'000; // 10,000,000.00 yuan, either sign
inline constexpr qint64 maxQuantity = 1'000'000;

inline std::optional<qint64> amountCents(qint64 cents)
{
    return cents >= -maxAmountCents && cents <= maxAmountCents ? std::optional<qint64>(cents) : std::nullopt;
}

inline std::optional<qint32> quantity(qint64 count)
{
    return count >= 0 && count <= maxQuantity ? std::optional<qint32>(qint32(count)) : std::nullopt;
}

// An amount that stands for one payment or its refund: what a payment could be created for
// (Money::isPaymentAmount), else unknown.
inline std::optional<qint64> paymentAmountCents(qint64 cents)
{
    return Money::isPaymentAmount(cents) ? std::optional<qint64>(cents) : std::nullopt;
}

// The amount of one use times the count, when both and the product are in range. Both factors
// in range keep the product far inside 64 bits.
inline std::optional<qint64> times(std::optional<qint64> cents, std::optional<qint32> count)
{
    if (!cents || !count)
        return std::nullopt;
    return amountCents(*cents * *count);
}

} // namespace ReceiptRange

// What a payment receipt prints; filled from a pushed notice, a transaction detail or an order record.
struct PaymentReceiptData {
    QString merchantName;
    QString terminalName;
    qint64 orderId = 0;
    qint32 amountCents = 0;
    qint32 discountCents = 0; // above 0: the receipt also prints the discount and the paid amount
    QString paymentMethod; // display name; also picks the label of thirdPartyOrderNo
    QString payTime;
    QString tradeNo;
    QString thirdPartyOrderNo;
    QString terminalCode;
    QString cashier;
    QString remark;

    // Whether the set holds the order id, or the trade or channel number trimmed and upper-cased.
    bool matchesOrderKeys(const QSet<QString>& keys) const;
};

// What a refund receipt prints, gathered from the refunded order and the refund record.
// An empty amount is none, or one outside ReceiptRange::paymentAmountCents, and prints as unknown.
struct RefundReceiptData {
    QString merchantName;
    QString terminalName;
    qint64 orderId = 0;
    std::optional<qint64> orderAmountCents;
    std::optional<qint64> refundAmountCents;
    QString paymentMethod;
    QString refundMethod;
    QString refundTime;
    QString tradeNo;
    QString thirdPartyOrderNo;
    QString terminalCode;
    QString cashier;
    QString refundRemark;
};

// One group-buy verification condensed for its receipt; amounts are totals over all verified coupons.
// An empty count or amount is one outside ReceiptRange and prints as unknown.
struct GroupBuyReceiptData {
    QString storeName;
    QString dealTitle; // distinct titles joined by "、"
    QString platformText; // distinct platforms joined by "、"
    QStringList orderIds; // record order, duplicates kept
    std::optional<qint32> quantity = 0;
    std::optional<qint64> orderAmountCents = 0;
    std::optional<qint64> merchantDiscountCents = 0;
    std::optional<qint64> platformDiscountCents = 0;
    std::optional<qint64> paidAmountCents = 0;
    QString useTime;
    QString cashier;

    // The fields left unknown, for the log line that names them: "quantity", "orderAmount",
    // "merchantDiscount", "platformDiscount", "paidAmount".
    QStringList unknownFields() const;
};
