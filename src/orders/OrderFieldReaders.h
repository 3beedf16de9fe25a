#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <span>

#include "core/JsonRead.h"

// The readers with which an order record becomes an export row, a reprinted receipt or a reminder
// figure. Like the amount readers beside them they never fail: a missing key, a value of another
// kind or a blank text moves on to the next alias, and an exhausted list gives 0 or an empty text.
// `held`, where a reader takes it, is the record's own key set (see OrderRecords.h).

// The first number (truncated toward zero) or integer text; 0 when none.
qint64 jsonIntegerByKeys(const QJsonObject& object, JsonRead::Keys keys);
// A string trimmed, a number as plain digits (or up to two decimals without trailing zeros), a
// boolean as "true"/"false"; empty for null, arrays and objects.
QString jsonScalarText(const QJsonValue& value);
// The first non-empty jsonScalarText.
QString jsonTextByKeys(const QJsonObject& object, JsonRead::Keys keys, const JsonRead::KeySet* held = nullptr);
// Yuan without trailing zeros, "-" before a negative amount: 150 → "1.5", -250 → "-2.5".
QString signedYuanText(qint64 cents);

QString orderFieldShopName(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
QString orderFieldTerminalName(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
QString orderFieldTerminalCode(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
QString orderFieldThirdPartyNo(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
// A zero ("0", "0.00", 0) counts as no id.
QString orderFieldSubOpenId(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
// Only ids beginning with "2088" are Alipay user ids, whichever key holds them.
QString orderFieldAlipayUserId(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
// A fixed fee stays whole; a rate fee shrinks with what a refund took back from the order.
qint64 orderFieldFeeCents(
    const QJsonObject& order, qint64 amountCents, qint64 refundCents, const JsonRead::KeySet* held = nullptr);
// What one order brought in, in cents: the one reading of its money that the order list, its
// summary and the workbook all show. Only a paid order (status 1 or 2) carries a fee, a paid net
// and takings; a pending, refused or closed one brought in nothing.
struct OrderTakings {
    qint64 amountCents = 0;
    qint64 couponCents = 0;
    qint64 refundCents = 0;
    qint64 feeCents = 0;
    qint64 paidNetCents = 0; // amount less refund, never below 0
    qint64 receivedCents = 0; // paid net less coupon and fee, never below 0
    int statusCode = 1;
    bool paid = false;
};
OrderTakings orderTakings(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);

// One "label：value" line per filled entry of a customer form object.
QString orderFieldCustomForm(const QJsonObject& form);

// Discount source names: collected under the name keys (plus Name/name/Title/title inside nested
// objects) and inside the container keys, depth first, at most four levels below the order.
std::span<const QLatin1StringView> discountSourceNameKeys(bool nested);
std::span<const QLatin1StringView> discountSourceContainerKeys();
void orderFieldDiscountSources(const QJsonValue& value, QStringList& sources, int depth = 0);

// A refunded amount, status code 2 or a true refund flag.
bool orderFieldHasRefund(const QJsonObject& order, qint64 refundCents, const JsonRead::KeySet* held = nullptr);
// The refund text with its amount, else the backend's status text, else the text of the code.
QString orderStatusLabel(
    const QJsonObject& order, qint64 amountCents, qint64 refundCents, const JsonRead::KeySet* held = nullptr);
// The backend's payment text, else the Chinese name of the channel; empty without a method.
QString paymentCategoryLabel(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
