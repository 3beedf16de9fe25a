#pragma once

#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

// Readers of the loosely shaped payment, refund and order payloads the backend
// and the store platform send. Each field is looked up under its fixed list of
// key spellings; the defaults (0, empty text, empty object) mean "absent".
namespace PayloadReaders {

using JsonRead::containsAnyKey;
using JsonRead::jsonObjectFromText;
using JsonRead::Keys;
using JsonRead::mergeJsonObject;
using JsonRead::readDouble;
using JsonRead::readInt64;
using JsonRead::readNonEmptyString;
using JsonRead::readObjectAny;
using JsonRead::readText;

// Cents keys first (numbers rounded half away from zero, integer text), then
// yuan keys. The first cents value found is final, whatever its sign.
qint32 readRoundedInt(const QJsonObject& object, Keys centsKeys, Keys yuanKeys, const JsonRead::KeySet* held = nullptr);
// The same in 64 bits, for a caller that checks the range itself (a receipt prints "未知" beyond it).
qint64 readRoundedInt64(
    const QJsonObject& object, Keys centsKeys, Keys yuanKeys, const JsonRead::KeySet* held = nullptr);
// readNonEmptyString, else inside the wrapper objects "payload", "order", "record", "data" and their spellings.
QString readNestedText(const QJsonObject& object, Keys keys);

QJsonArray recordsArrayFromText(const QString& text);
// Positive ids of a comma-separated list; parts that are no positive integer are skipped.
QSet<qint64> parseIdSet(const QString& text);

qint64 roundYuanToCents(double yuan);
QString formatCentsAsYuan(qint32 cents);
QString trimmedUpper(const QString& text);
// The name a payment method is spoken and printed as: "微信", "支付宝", "银联", "数字人民币",
// "拉卡拉POS" for the known method codes and names; the station's own "付款码支付" and "二维码支付";
// otherPaymentMethodName() for any other text, or one longer than maxPaymentMethodTextLength
// characters; empty for a blank text.
QString paymentMethodDisplayName(const QString& text);
// "移动支付": the one word for a method the station has no name for.
QString otherPaymentMethodName();
inline constexpr qsizetype maxPaymentMethodTextLength = 16;

// The field readers. held, when given, names the keys the object holds (read once by a caller that
// reads many fields of it); only the object's own level is looked up through it.
qint32 readAmountCents(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);
qint32 readOrderAmountCents(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);
qint32 readCouponAmountCents(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);
qint64 readOrderId(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);
qint64 readTerminalId(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);
// The method as sent (trimmed), searched like readPaymentMethodName; numbers are no method.
QString readPaymentMethodText(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);
QString readPaymentMethodName(const QJsonObject& object);
bool isPaidStatus(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);
bool isRefundedStatus(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);
// Both of the above, the status read once.
struct PaymentStatus {
    bool paid = false;
    bool refunded = false;
};
PaymentStatus readPaymentStatus(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);
QJsonObject readLatestRefundRecord(const QJsonObject& object, const JsonRead::KeySet* held = nullptr);

} // namespace PayloadReaders
