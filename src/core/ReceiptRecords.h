#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>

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
struct RefundReceiptData {
    QString merchantName;
    QString terminalName;
    qint64 orderId = 0;
    qint32 orderAmountCents = 0;
    qint32 refundAmountCents = 0;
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
struct GroupBuyReceiptData {
    QString storeName;
    QString dealTitle; // distinct titles joined by "、"
    QString platformText; // distinct platforms joined by "、"
    QStringList orderIds; // record order, duplicates kept
    qint32 quantity = 0;
    qint32 orderAmountCents = 0;
    qint32 merchantDiscountCents = 0;
    qint32 platformDiscountCents = 0;
    qint32 paidAmountCents = 0;
    QString useTime;
    QString cashier;
};
