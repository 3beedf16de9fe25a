#pragma once

#include <QJsonObject>

// Yuan amounts of one verification record, as the refund rules and the verification sheet read
// them. The receipt itself reads cents through its own key lists.
double groupRecordOrderAmount(const QJsonObject& record);
double groupRecordMerchantDiscount(const QJsonObject& record);
double groupRecordPlatformDiscount(const QJsonObject& record);
// The paid value given in the record (a non-numeric text gives 0); else the order amount less both
// discounts, not below 0.
double groupRecordPaidAmount(const QJsonObject& record);
