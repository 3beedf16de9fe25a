#pragma once

#include "core/JsonInteger.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// Tolerant readers of the payment orders and group-buy records that the assistant
// exports and counts. Field names differ between backend versions and amounts come
// as numbers or text, in cents or yuan; every reader tries a fixed alias list in
// order and gives 0 or an empty text instead of failing. Money comes back in cents.

double jsonValueToDouble(const QJsonValue& value);
QString jsonValueToString(const QJsonValue& value);

// The first value that is neither missing nor null; null when none is.
QJsonValue firstPresentValue(const QJsonObject& object, const QStringList& keys);
// These convert the first present value only, so an unreadable first value gives 0
// even when a later key would read.
double doubleByKeys(const QJsonObject& object, const QStringList& keys);
qint64 integerByKeys(const QJsonObject& object, const QStringList& keys);
QString stringByKeys(const QJsonObject& object, const QStringList& keys);
qint64 firstPositiveIntegerByKeys(const QJsonObject& object, const QStringList& keys);

// The record list of an answer: the array itself, JSON text of one, or the first
// non-empty list under the usual wrapper keys.
QJsonArray extractRecordsArray(const QJsonValue& value);

qint64 paymentAmountCents(const QJsonObject& order);
// Every key the discount reader, and the refund reader, looks at: an order holding none of one
// list reads 0 from that reader.
const QStringList& paymentDiscountKeys();
const QStringList& refundAmountKeys();
qint64 paymentDiscountCents(const QJsonObject& order);
qint64 refundAmountCents(const QJsonObject& order);
qint64 paymentFeeCents(const QJsonObject& order, qint64 amountCents, qint64 refundCents);
// "wx", "alipay", "unionpay" or the lower-cased source text.
QString paymentChannelCode(const QJsonObject& order);
// 0 pending, 1 paid, 2 refunded; a numeric status passes through.
int paymentStatusCode(const QJsonObject& order);

qint64 groupOrderAmountCents(const QJsonObject& record);
qint64 groupActualAmountCents(const QJsonObject& record);
qint64 merchantDiscountCents(const QJsonObject& record);
qint64 platformDiscountCents(const QJsonObject& record);
int groupVerifyCount(const QJsonObject& record);
// "mt", "dy" or empty when the platform is not recognised.
QString groupPlatformCode(const QJsonObject& record);
QString groupPlatformName(const QString& code);
bool groupRecordReversed(const QJsonObject& record);

// The shop ids of the loaded terminals, each once in first-seen order; the fallback
// alone when no terminal names one.
QList<qint64> shopIdsFromTerminals(const QString& terminalsJson, qint64 fallbackShopId);
