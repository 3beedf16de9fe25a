#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// One canonical rule of the WeChat coupon list: the eleven keys "activityEndAt",
// "activityPeriodEnabled", "activityStartAt", "days", "endTime", "mode", "name",
// "scheduleType", "startTime", "tag" and "thresholdCents".
using WechatCouponRule = QJsonObject;

// Checks the whole rule list and builds its canonical form. On failure the
// canonical target is left alone and the message says what kind of fault it was.
bool validateWechatCoupons(const QString& text, QJsonArray* canonical = nullptr, QString* message = nullptr);

// "yyyy-MM-dd HH:mm" in local time; invalid when the text does not fit or the date does not exist.
QDateTime parseActivityDateTime(const QString& text);

// Whether the rule's activity period, days and daily window contain the moment.
bool isWechatCouponActiveAt(const WechatCouponRule& rule, const QDateTime& now);

// The canonical rules that apply to the amount at the moment, in list order:
// manual rules for a manual choice, exact and at-least rules otherwise.
QJsonArray matchingWechatCoupons(const QJsonArray& rules, qint64 amountCents, bool manual, const QDateTime& now);
