#include "ReceiptRecords.h"

bool PaymentReceiptData::matchesOrderKeys(const QSet<QString>& keys) const
{
    if (keys.isEmpty())
        return false;
    const QString candidates[] = {
        orderId > 0 ? QString::number(orderId) : QString(),
        tradeNo.trimmed().toUpper(),
        thirdPartyOrderNo.trimmed().toUpper(),
    };
    for (const QString& key : candidates) {
        if (!key.isEmpty() && keys.contains(key))
            return true;
    }
    return false;
}

QStringList GroupBuyReceiptData::unknownFields() const
{
    QStringList unknown;
    if (!quantity)
        unknown << QStringLiteral("quantity");
    if (!orderAmountCents)
        unknown << QStringLiteral("orderAmount");
    if (!merchantDiscountCents)
        unknown << QStringLiteral("merchantDiscount");
    if (!platformDiscountCents)
        unknown << QStringLiteral("platformDiscount");
    if (!paidAmountCents)
        unknown << QStringLiteral("paidAmount");
    return unknown;
}
