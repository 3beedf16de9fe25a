#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// One line of a store-platform order as its receipt lists it.
struct ZelReceiptItem {
    QString name;
    qint32 quantity = 0;
    qint32 amountCents = 0;
};

// What a store-platform order receipt prints.
struct ZelOrderReceiptData {
    QString storeName;
    QString orderNo;
    QString tillmoroOrderNo;
    QString thirdPartyOrderNo;
    QString providerOrderNoLabel; // label of thirdPartyOrderNo; blank picks one from paymentMethod
    QString paymentMethod;
    QList<ZelReceiptItem> items;
    qint32 originalAmountCents = 0;
    qint32 discountAmountCents = 0;
    qint32 paidAmountCents = 0;
    QString paidAtText;
    QString cashier;
};
