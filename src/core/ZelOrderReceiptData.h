#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One line of a store-platform order as its receipt lists it. An empty count or amount is one
// outside ReceiptRange and prints as unknown.
struct ZelReceiptItem {
    QString name;
    std::optional<qint32> quantity = 0;
    std::optional<qint64> amountCents = 0;
};

// What a store-platform order receipt prints; empty amounts print as unknown.
struct ZelOrderReceiptData {
    QString storeName;
    QString orderNo;
    QString tillmoroOrderNo;
    QString thirdPartyOrderNo;
    QString providerOrderNoLabel; // label of thirdPartyOrderNo; blank picks one from paymentMethod
    QString paymentMethod;
    QList<ZelReceiptItem> items;
    std::optional<qint64> originalAmountCents = 0;
    std::optional<qint64> discountAmountCents = 0;
    std::optional<qint64> paidAmountCents = 0;
    QString paidAtText;
    QString cashier;
};
