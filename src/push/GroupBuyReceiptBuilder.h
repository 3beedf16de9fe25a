#pragma once

#include "core/ReceiptRecords.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The verified-coupon records of a verification made at this station: the looked-up coupon (couponJson)
// merged with each record of the verification result (useResultJson), at least one record, at least count.
QJsonArray buildGroupBuyReceiptJson(
    const QString& couponJson, const QString& useResultJson, const QString& code, qint32 count, qint64 useRecordId);

// Condenses a list of verified-coupon records into one receipt; amounts are summed per printed coupon.
GroupBuyReceiptData buildGroupBuyReceiptData(const QJsonArray& records, const QString& storeName);

// Coupons verified in the action that produced the list.
qint32 readVerifiedCount(const QJsonArray& records);

// Field readers of one verified-coupon record.
namespace GroupBuyRecordReaders {

QString readGroupBuyOrderId(const QJsonObject& record);
QString readDealTitle(const QJsonObject& record); // "团购券" when the record names no deal
QString readPlatformText(const QJsonObject& record);
// Counts and amounts as the record gives them, in 64 bits: the receipt checks their range.
qint64 readPrintQuantity(const QJsonObject& record);
qint64 readGroupBuyOrderAmountCents(const QJsonObject& record);
qint64 readMerchantDiscountCents(const QJsonObject& record);
qint64 readPlatformDiscountCents(const QJsonObject& record);
// A paid-amount key decides when present (never below 0); else order amount minus both discounts.
qint64 readPaidAmountCents(
    const QJsonObject& record, qint64 orderAmountCents, qint64 merchantDiscountCents, qint64 platformDiscountCents);

} // namespace GroupBuyRecordReaders
