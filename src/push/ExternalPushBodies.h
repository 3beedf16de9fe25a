#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "backend/TolerantJson.h"
#include "core/JsonRead.h"

struct PaymentNotice;

// The JSON bodies posted to the merchant's own endpoint. Fields are looked up under ordered alias
// lists, at the top level first and then depth first inside nested objects; amounts go out as yuan.
namespace ExternalPushBodies {

using JsonRead::Keys;

// Strings trimmed, whole numbers without a fraction, other numbers as %.15g, booleans as true/false.
QString pushValueText(const QJsonValue& value);
double readPushNumber(const QJsonObject& object, Keys keys);
// The value as text; a zero number (0, 0.00) counts as no id.
QString readPushId(const QJsonObject& object, Keys keys);

double readPaymentYuanAmount(const QJsonObject& payment);
double readCouponDiscountYuan(const QJsonObject& payment);
double readGroupBuyDiscount(const QJsonObject& record);
QString readPayerId(const QJsonObject& payment, const JsonRead::KeySet* held = nullptr);
QString pushPaymentMethodName(const QJsonObject& payment);
QString groupBuyPlatformText(const QJsonObject& record);

// The notice's payer, its other fields passed through from its JSON in the body's own forms.
QJsonObject buildPaymentNoticeBody(const PaymentNotice& payment);
// Reads every field from the first record; the others only count. The list must start with an object.
QJsonObject buildGroupBuyNoticeBody(const QJsonArray& records);

} // namespace ExternalPushBodies
