#pragma once

#include "core/JsonRead.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The rules of coupon codes and the readers of a looked-up coupon detail, shared by the lookup,
// the verification and the group-buy receipt. Platform types: 1 Meituan, 2 Douyin, 3 the store
// platform, 0 left to the code and the detail.

// Trimmed, with every run of white space inside removed.
QString normalizeCouponCode(const QString& text);
// "818" and twelve of A-Z, 0-9, after normalising and upper-casing.
bool isZelCouponCode(const QString& text);
// Starts with "818" after normalising and upper-casing but is no valid ticket.
bool isMalformedZelCouponCode(const QString& text);

int availableCouponCount(const QJsonObject& detail, const QString& code, int type);
QString couponDetailJson(QJsonObject detail, const QString& code, int type, int count);
QString couponSummaryText(const QJsonObject& detail, const QString& code, int type, int count);
QString couponPlatformText(const QJsonObject& detail, const QString& code, int type);
QString couponDealTitle(const QJsonObject& detail);
QString couponTypeText(const QJsonObject& detail);
QString rawResponseText(const QJsonObject& detail);
int douyinCertificateCount(const QString& text);
bool hasDouyinCertificates(const QString& text);
int couponCodesCount(const QJsonObject& object);
int countCodesValue(const QJsonValue& value);

// "shop:type:code" with the code trimmed.
QString couponInFlightKey(qint64 shopId, int type, const QString& code);
// Nested containers first (data, record, records, result, list, useRecords), then the keys; 0 when none.
qint64 extractUseRecordId(const QJsonValue& value, JsonRead::Keys keys);

// The key spellings of a use-record id in a verification answer of each platform.
JsonRead::Keys paymentUseRecordIdKeys();
JsonRead::Keys zelUseRecordIdKeys();
