/*
 * Sorts pushed events into reversals, verifications and payments, and reads numbers, quantities
 * and speech texts out of JSON payloads whose key names vary. The reversal test takes precedence:
 * both the verification and the payment test reject a type that passes it. The duplicate key
 * builds on the same tests, so changing a type word there also changes which pushes count as the
 * same. The retail functions at the end work on a result object with "order" and "payment" members
 * instead of an event. Nothing here keeps state between calls.
 */
#include "ZelEventReaders.h"

#include "PayloadReaders.h"

#include <QJsonDocument>

#include <array>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using PayloadReaders::readNestedText;
using PayloadReaders::trimmedUpper;

namespace ZelEventReaders {

namespace {

// QJsonObject looks keys up case-sensitively, hence both spellings. The order matters: quantityAt
// opens the wrappers in this sequence and stops at the first positive quantity.
constexpr std::array quantityWrappers { "payload"_L1, "record"_L1, "Record"_L1, "order"_L1, "Order"_L1, "data"_L1,
    "Data"_L1 };
constexpr std::array quantityKeys { "verifiedQuantity"_L1, "VerifiedQuantity"_L1, "verifyQuantity"_L1,
    "VerifyQuantity"_L1, "quantity"_L1, "Quantity"_L1, "count"_L1, "Count"_L1, "num"_L1, "Num"_L1 };
constexpr std::array speechKeys { "speechText"_L1, "SpeechText"_L1, "voiceText"_L1, "VoiceText"_L1, "broadcastText"_L1,
    "BroadcastText"_L1 };
constexpr std::array revokeKeys { "revokeNo"_L1, "RevokeNo"_L1 };
constexpr std::array orderNoKeys { "orderNo"_L1, "OrderNo"_L1, "payOrderNo"_L1, "PayOrderNo"_L1, "thirdPartyOrderNo"_L1,
    "ThirdPartyOrderNo"_L1, "id"_L1, "Id"_L1 };
constexpr std::array productKeys { "productDisplayName"_L1, "ProductDisplayName"_L1, "productName"_L1, "ProductName"_L1,
    "goodsName"_L1, "GoodsName"_L1, "title"_L1, "Title"_L1, "name"_L1, "Name"_L1 };
constexpr std::array verifyNoKeys { "verifyNo"_L1, "VerifyNo"_L1, "actionNo"_L1, "ActionNo"_L1, "recordId"_L1,
    "RecordId"_L1, "verifyRecordId"_L1, "VerifyRecordId"_L1 };
constexpr std::array modeKeys { "deliveryMode"_L1, "DeliveryMode"_L1, "orderType"_L1, "OrderType"_L1 };
constexpr std::array modeTextKeys { "deliveryModeText"_L1, "DeliveryModeText"_L1, "orderTypeText"_L1,
    "OrderTypeText"_L1, "serviceModeText"_L1, "ServiceModeText"_L1 };
constexpr std::array statusKeys { "status"_L1, "Status"_L1, "payStatus"_L1, "PayStatus"_L1, "paymentStatus"_L1,
    "PaymentStatus"_L1 };
constexpr std::array paymentOrderNoKeys { "payOrderNo"_L1, "paymentOrderNo"_L1, "orderNo"_L1, "tillmoroOrderNo"_L1,
    "thirdPartyOrderNo"_L1, "thirdPartyPaymentOrderNo"_L1, "providerTransactionId"_L1, "transactionId"_L1 };

QString normalizedType(const QString& type)
{
    return type.trimmed().toLower();
}

// Depth-first search: a positive quantity at this level beats one in a wrapper, while zero or a
// negative number counts as not found. With {"data":{"count":3}} the outer level yields nothing,
// so "data" is opened and 3 comes back.
qint64 quantityAt(const QJsonObject& object, int depth)
{
    const qint64 direct = JsonRead::readInt64(object, quantityKeys);
    if (direct > 0)
        return direct;
    // Bounds the recursion on deeply nested input; an object at the limit still has its own keys
    // read, but its wrappers stay closed.
    if (depth >= JsonRead::MaxNestingDepth)
        return 0;
    for (QLatin1StringView wrapper : quantityWrappers) {
        const QJsonValue value = object.value(wrapper);
        if (!value.isObject())
            continue;
        if (const qint64 found = quantityAt(value.toObject(), depth + 1); found > 0)
            return found;
    }
    return 0;
}

// A missing or non-object member gives an empty object, so callers can read on without a check.
QJsonObject objectMember(const QJsonObject& object, QLatin1StringView key)
{
    return object.value(key).toObject();
}

} // namespace

QString readZelOrderNo(const QJsonObject& object)
{
    return readNestedText(object, orderNoKeys);
}

QString readProductName(const QJsonObject& object)
{
    return readNestedText(object, productKeys);
}

QString readVerifyNo(const QJsonObject& object)
{
    return readNestedText(object, verifyNoKeys);
}

// A payload without a positive quantity counts as one item. Larger values are capped before the
// narrowing cast, so 3000000000 becomes 2147483647 instead of wrapping.
qint32 readVerifyQuantity(const QJsonObject& object)
{
    const qint64 quantity = quantityAt(object, 0);
    if (quantity <= 0)
        return 1;
    return static_cast<qint32>(qMin<qint64>(quantity, std::numeric_limits<qint32>::max()));
}

// Matches parts of the type, so "ORDER_REFUNDED" counts through "refund", and a failed payment is
// grouped with the reversals.
bool isZelReversalEvent(const QString& type)
{
    const QString t = normalizedType(type);
    return t.contains(u"refund") || t.contains(u"revoke") || t.contains(u"cancel") || t.contains(u"fail");
}

bool isZelVerifyEvent(const QString& type, const QJsonObject& payload)
{
    // Must come first: "verify_cancel" also contains "verify" but undoes a verification.
    if (isZelReversalEvent(type))
        return false;
    const QString t = normalizedType(type);
    // Both words are needed, since "verified" does not contain "verify".
    if (t.contains(u"verify") || t.contains(u"verified"))
        return true;
    // When the type says nothing, the payload decides: a verification number without a revoke
    // number makes it a verification.
    if (readVerifyNo(payload).isEmpty())
        return false;
    return readNestedText(payload, revokeKeys).isEmpty();
}

bool isZelNonTicketOrder(const QJsonObject& payload)
{
    if (readNestedText(payload, modeKeys).trimmed().toLower().contains(u"ticket"))
        return false;
    const QString modeText = readNestedText(payload, modeTextKeys);
    // Tested before the last line because "无需核销" contains "核销" too, yet means that no verification
    // is needed. An order that states no mode at all counts as non-ticket.
    if (modeText.contains(u"无需"))
        return true;
    return !modeText.contains(u"核销");
}

bool isZelPaidEvent(const QString& type, const QJsonObject& payload)
{
    if (isZelReversalEvent(type) || !isZelNonTicketOrder(payload))
        return false;
    const QString t = normalizedType(type);
    if (t.contains(u"order_paid") || t.contains(u"paid") || t.contains(u"pay_success"))
        return true;
    // The status is compared whole, unlike the type, so a status of "unpaid" does not pass for
    // "paid".
    const QString status = readNestedText(payload, statusKeys).trimmed().toLower();
    return status == u"paid" || status == u"success" || status == u"pay_success" || status == u"trade_success";
}

// Uses the most specific number available, so that repeated pushes of one happening share a key
// even when their event ids differ: two payment pushes for order A1 both give "paid:A1".
QString zelPushDedupKey(const QString& eventId, const QString& type, const QJsonObject& payload)
{
    const QString t = normalizedType(type);
    if (isZelVerifyEvent(type, payload)) {
        if (const QString verifyNo = readVerifyNo(payload); !verifyNo.isEmpty())
            return QStringLiteral("verify:%1").arg(verifyNo);
    }
    const QString orderNo = readZelOrderNo(payload);
    if (isZelReversalEvent(type)) {
        // The type is part of a reversal's key, which keeps "order_refund:A1" apart from
        // "paid:A1"; otherwise the refund of an order already announced would look like a repeat.
        if (const QString revokeNo = readNestedText(payload, revokeKeys); !revokeNo.isEmpty())
            return QStringLiteral("%1:%2").arg(t, revokeNo);
        if (!orderNo.isEmpty())
            return QStringLiteral("%1:%2").arg(t, orderNo);
    }
    if (!orderNo.isEmpty())
        return QStringLiteral("paid:%1").arg(orderNo);
    if (const QString id = eventId.trimmed(); !id.isEmpty())
        return QStringLiteral("event:%1").arg(id);
    // Last resort without any number or event id: the start of the payload itself. QJsonObject
    // keeps its keys sorted, so equal content gives equal text.
    const QString compact = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return QStringLiteral("%1:%2").arg(type, compact.left(160));
}

// A speech text sent in the payload wins over the composed one. Otherwise a missing product or an
// amount that is not positive is simply left out of the sentence.
QString zelPaidSpeechText(const QJsonObject& payload)
{
    if (QString speech = readNestedText(payload, speechKeys); !speech.isEmpty())
        return speech;
    QStringList parts { QStringLiteral("NorvalyZelmart订单支付成功") };
    if (const QString product = readProductName(payload); !product.isEmpty())
        parts.append(product);
    if (const qint32 cents = PayloadReaders::readAmountCents(payload); cents > 0)
        parts.append(QStringLiteral("金额%1元").arg(PayloadReaders::formatCentsAsYuan(cents)));
    return parts.join(u"，");
}

QString zelVerifySpeechText(const QJsonObject& payload)
{
    if (QString speech = readNestedText(payload, speechKeys); !speech.isEmpty())
        return speech;
    const QString quantity = QString::number(readVerifyQuantity(payload));
    const QString product = readProductName(payload);
    if (product.isEmpty())
        return QStringLiteral("NorvalyZelmart核销成功，核销%1份").arg(quantity);
    // Both values go into one arg call, so a "%2" inside a product name is not taken for the
    // quantity's place.
    return QStringLiteral("NorvalyZelmart核销成功，%1，核销%2份").arg(product, quantity);
}

// Only a JSON true counts as the flag, not 1 or "true"; otherwise the order's status decides.
bool isZelRetailPaid(const QJsonObject& result)
{
    if (result.value(u"paid"_s) == QJsonValue(true))
        return true;
    const QString status
        = JsonRead::readText(objectMember(result, "order"_L1), { "payStatus"_L1, "status"_L1 }).toUpper();
    return status == u"PAID" || status == u"PAY_SUCCESS" || status == u"SUCCESS";
}

// Independent of isZelRetailPaid: when both return false, the result states neither outcome, as
// with an order status of "PENDING".
bool isZelRetailPaymentFailed(const QJsonObject& result)
{
    if (result.value(u"failed"_s) == QJsonValue(true))
        return true;
    const QString status
        = JsonRead::readText(objectMember(result, "order"_L1), { "payStatus"_L1, "paymentStatus"_L1, "status"_L1 })
              .toUpper();
    return status == u"FAILED" || status == u"FAIL" || status == u"CANCELLED" || status == u"CANCELED"
        || status == u"CLOSED";
}

QString readZelRetailOrderNo(const QJsonObject& result)
{
    return trimmedUpper(
        JsonRead::readText(objectMember(result, "order"_L1), { "orderNo"_L1, "id"_L1, "payOrderNo"_L1 }));
}

// Collects every distinct number instead of the first match, reading one key at a time from the
// result, then its order, then its payment. Duplicates are dropped after trimmedUpper, the same
// form readZelRetailOrderNo returns, so the two can be compared directly.
QStringList readZelPaymentOrderNos(const QJsonObject& result)
{
    QStringList numbers;
    const QJsonObject sources[] = { result, objectMember(result, "order"_L1), objectMember(result, "payment"_L1) };
    for (const QJsonObject& source : sources) {
        for (QLatin1StringView key : paymentOrderNoKeys) {
            const QString value = trimmedUpper(JsonRead::readText(source, { key }));
            if (!value.isEmpty() && !numbers.contains(value))
                numbers.append(value);
        }
    }
    return numbers;
}

} // namespace ZelEventReaders
