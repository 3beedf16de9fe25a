/*
 * Reads amounts, ids, the payment method, status and refund records out of JSON objects whose key
 * spellings vary. Each reader tries a fixed key list on the object itself; the id and method
 * readers then go down into wrapper objects, up to a depth limit. Amounts end up in cents, from
 * cents keys where possible and from yuan keys otherwise. The order of keys and wrappers decides
 * which value wins when a payload carries several, so reordering a list can change results.
 */
#include "PayloadReaders.h"

#include "core/Money.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace PayloadReaders {

namespace {

// Wrapper objects searched by the text lookups.
constexpr std::array wrappersA { "payload"_L1, "order"_L1, "Order"_L1, "record"_L1, "Record"_L1, "data"_L1, "Data"_L1 };
// Wrapper objects searched for order and terminal ids.
constexpr std::array wrappersC { "payInfo"_L1, "PayInfo"_L1, "payment"_L1, "Payment"_L1, "transaction"_L1,
    "Transaction"_L1, "order"_L1, "Order"_L1, "record"_L1, "Record"_L1, "detail"_L1, "Detail"_L1, "result"_L1,
    "Result"_L1, "data"_L1, "Data"_L1, "payload"_L1, "Payload"_L1 };
// Wrapper objects searched for the payment method: list C without the payload keys.
constexpr std::array wrappersD { "payInfo"_L1, "PayInfo"_L1, "payment"_L1, "Payment"_L1, "transaction"_L1,
    "Transaction"_L1, "order"_L1, "Order"_L1, "record"_L1, "Record"_L1, "detail"_L1, "Detail"_L1, "result"_L1,
    "Result"_L1, "data"_L1, "Data"_L1 };

constexpr std::array numericStatusKeys { "Status"_L1, "status"_L1, "payStatus"_L1, "PayStatus"_L1 };
// The state keys are looked at only for a text status, not for the numeric one.
constexpr std::array textStatusKeys { "Status"_L1, "status"_L1, "payStatus"_L1, "PayStatus"_L1, "state"_L1,
    "State"_L1 };

constexpr std::array amountCentsKeys { "amountCents"_L1, "AmountCents"_L1, "totalFee"_L1, "TotalFee"_L1 };
constexpr std::array amountYuanKeys { "Amount"_L1, "amount"_L1, "actualAmount"_L1, "ActualAmount"_L1, "paidAmount"_L1,
    "PaidAmount"_L1, "money"_L1, "Money"_L1 };
constexpr std::array couponCentsKeys { "couponAmountCents"_L1, "CouponAmountCents"_L1, "couponFee"_L1, "CouponFee"_L1 };
constexpr std::array couponYuanKeys { "CouponAmount"_L1, "couponAmount"_L1, "coupon_amount"_L1, "discountAmount"_L1,
    "DiscountAmount"_L1 };
constexpr std::array orderCentsKeys { "OrderAmountCents"_L1, "orderAmountCents"_L1, "order_amount_cents"_L1,
    "OriginalAmountCents"_L1, "originalAmountCents"_L1, "PayAmountCents"_L1, "payAmountCents"_L1 };
constexpr std::array orderYuanKeys { "OrderAmount"_L1, "orderAmount"_L1, "order_amount"_L1, "OriginalAmount"_L1,
    "originalAmount"_L1, "PayAmount"_L1, "payAmount"_L1 };

constexpr std::array orderIdKeys { "Id"_L1, "id"_L1, "OrderId"_L1, "orderId"_L1, "order_id"_L1, "PayOrderId"_L1,
    "payOrderId"_L1, "pay_order_id"_L1, "PaymentId"_L1, "paymentId"_L1, "payment_id"_L1, "PayId"_L1, "payId"_L1,
    "TransactionId"_L1, "transactionId"_L1, "transaction_id"_L1, "TransactionOrderId"_L1, "transactionOrderId"_L1,
    "transaction_order_id"_L1, "TradeId"_L1, "tradeId"_L1, "trade_id"_L1 };
constexpr std::array terminalIdKeys { "TerminalId"_L1, "terminalId"_L1, "terminal_id"_L1, "TermId"_L1, "termId"_L1,
    "DeviceId"_L1, "deviceId"_L1 };
constexpr std::array paymentMethodKeys { "PaymentStr"_L1, "paymentStr"_L1, "PaymentMethodStr"_L1, "paymentMethodStr"_L1,
    "PayTypeStr"_L1, "payTypeStr"_L1, "ChannelStr"_L1, "channelStr"_L1, "paymentMethod"_L1, "PaymentMethod"_L1,
    "PayType"_L1, "payType"_L1, "payMethod"_L1, "PayMethod"_L1, "channel"_L1, "Channel"_L1, "payChannel"_L1,
    "PayChannel"_L1 };

// The data keys come last, so a list under a more specific name wins over them.
constexpr std::array recordListKeys { "records"_L1, "list"_L1, "items"_L1, "rows"_L1, "Records"_L1, "List"_L1,
    "Items"_L1, "Rows"_L1, "data"_L1, "Data"_L1 };
constexpr std::array refundListKeys { "RefundList"_L1, "refundList"_L1, "refund_list"_L1, "Refunds"_L1, "refunds"_L1,
    "RefundRecords"_L1, "refundRecords"_L1, "refund_records"_L1, "RefundInfos"_L1, "refundInfos"_L1,
    "refund_infos"_L1 };

// Holds an amount at the nearest limit instead of letting it wrap: 3000000000 becomes 2147483647,
// where a plain cast would give a negative amount.
qint32 clampToInt32(qint64 value)
{
    return static_cast<qint32>(
        std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// The first cents key's value: a number rounded half away from zero, or an integer text that parse takes.
template <typename Parsed>
std::optional<qint64> readCentsKeys(
    const QJsonObject& object, Keys centsKeys, const JsonRead::KeySet* held, Parsed (*parse)(QStringView))
{
    // An empty result from the lambda means the value is not accepted and the search goes on to
    // the next key. The parse function sets the range for texts only; a number is taken whatever
    // its size, and the caller has to clamp it if it needs 32 bits.
    return JsonRead::firstAccepted(
        object, JsonRead::HeldKeys(held, centsKeys), [parse](const QJsonValue& value) -> std::optional<qint64> {
            // Rounds first and truncates after, so 12.5 gives 13 and -12.5 gives -13; truncating
            // alone would give 12 and -12.
            if (value.isDouble())
                return JsonRead::truncateToInt64(std::round(value.toDouble())); // std::round: half away from zero
            if (const Parsed parsed = parse(value.toString()))
                return *parsed;
            return std::nullopt;
        });
}

// Yuan keys in order: the first number or decimal text, as cents; 0 when none.
qint64 readYuanAsCents(const QJsonObject& object, Keys yuanKeys, const JsonRead::KeySet* held)
{
    return JsonRead::firstAccepted(object, JsonRead::HeldKeys(held, yuanKeys), [](const QJsonValue& value) {
        return Money::yuanValueToCents(value);
    }).value_or(0);
}

// Searches depth first: the object's own id keys, then each wrapper in list order, with all that
// lies inside one wrapper tried before the next. The result is 0 when no positive id turns up.
qint64 orderIdAt(const QJsonObject& object, int depth, const JsonRead::KeySet* held)
{
    const qint64 direct = readInt64(object, JsonRead::HeldKeys(held, orderIdKeys));
    if (direct >= 1)
        return direct;
    // A wrapper key may hold the id itself instead of an object: {"order": 123} gives 123. Such a
    // plain value is read even at the depth limit, which stops only the descent into objects. The
    // nested call gets no key set, because held describes this object and not the inner one.
    for (QLatin1StringView wrapper : JsonRead::HeldKeys(held, wrappersC)) {
        const QJsonValue value = object.value(wrapper);
        qint64 found = 0;
        if (value.isDouble())
            found = JsonRead::numberToInt64(value);
        else if (value.isString())
            found = JsonRead::parseInt64Text(value.toString()).value_or(0);
        else if (value.isObject() && depth < JsonRead::MaxNestingDepth)
            found = orderIdAt(value.toObject(), depth + 1, nullptr);
        if (found > 0)
            return found;
    }
    return 0;
}

// Searches like orderIdAt, but enters wrappers only when they are objects. A bare number under
// "order" is read there as an order id and must not be taken for a terminal id here.
qint64 terminalIdAt(const QJsonObject& object, int depth, const JsonRead::KeySet* held)
{
    const qint64 direct = readInt64(object, JsonRead::HeldKeys(held, terminalIdKeys));
    if (direct >= 1)
        return direct;
    if (depth >= JsonRead::MaxNestingDepth)
        return 0;
    for (QLatin1StringView wrapper : JsonRead::HeldKeys(held, wrappersC)) {
        const QJsonValue value = object.value(wrapper);
        if (!value.isObject())
            continue;
        if (const qint64 found = terminalIdAt(value.toObject(), depth + 1, nullptr); found > 0)
            return found;
    }
    return 0;
}

// Goes by the first non-empty text, the object's own level before its wrappers. At the depth limit
// the text is returned as it is, empty or not, so the recursion ends on payloads nested without
// end in practice.
QString paymentMethodTextAt(const QJsonObject& object, int depth, const JsonRead::KeySet* held)
{
    QString text = readNonEmptyString(object, JsonRead::HeldKeys(held, paymentMethodKeys));
    if (!text.isEmpty() || depth >= JsonRead::MaxNestingDepth)
        return text;
    for (QLatin1StringView wrapper : JsonRead::HeldKeys(held, wrappersD)) {
        const QJsonValue value = object.value(wrapper);
        if (!value.isObject())
            continue;
        text = paymentMethodTextAt(value.toObject(), depth + 1, nullptr);
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

// The form of the cents value matters when it is too large: the text "3000000000" is refused and
// the yuan keys decide, while the number 3000000000 is accepted and clamped to 2147483647.
qint32 readRoundedInt(const QJsonObject& object, Keys centsKeys, Keys yuanKeys, const JsonRead::KeySet* held)
{
    // A cents text beyond 32 bits is no cents value here: the yuan keys are read instead.
    if (const std::optional<qint64> cents = readCentsKeys(object, centsKeys, held, &JsonRead::parseInt32Text))
        return clampToInt32(*cents);
    return clampToInt32(readYuanAsCents(object, yuanKeys, held));
}

qint64 readRoundedInt64(const QJsonObject& object, Keys centsKeys, Keys yuanKeys, const JsonRead::KeySet* held)
{
    // Nothing is clamped here, and a cents value of 0 is final too: the yuan keys are read only
    // when no cents key gave a value.
    if (const std::optional<qint64> cents = readCentsKeys(object, centsKeys, held, &JsonRead::parseInt64Text))
        return *cents;
    return readYuanAsCents(object, yuanKeys, held);
}

QString readNestedText(const QJsonObject& object, Keys keys)
{
    return JsonRead::readNestedText(object, keys, wrappersA);
}

// Accepts three shapes: a bare array, an object with an array under one of the list keys, or a
// single record. Text that fails to parse gives an empty array, the same as a list without
// entries.
QJsonArray recordsArrayFromText(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    if (document.isArray())
        return document.array();
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    // The first key that holds an array decides, even if that array is empty; a later key with
    // entries is then not looked at.
    for (QLatin1StringView key : recordListKeys) {
        const QJsonValue value = object.value(key);
        if (value.isArray())
            return value.toArray();
    }
    // An empty object is no record; without this check "{}" would count as a list of one.
    if (object.isEmpty())
        return {};
    // An object without a list is itself the only record. {"data": {"id": 5}} lands here as well,
    // since its data is no array, and the whole object becomes the entry, not the inner one.
    return QJsonArray { object };
}

// Duplicates collapse in the set: "3,,5,x,3" gives 3 and 5.
QSet<qint64> parseIdSet(const QString& text)
{
    QSet<qint64> ids;
    const QStringList parts = text.split(u',', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const std::optional<qint64> id = JsonRead::parseInt64Text(part);
        if (id && *id > 0)
            ids.insert(*id);
    }
    return ids;
}

qint64 roundYuanToCents(double yuan)
{
    return Money::yuanToCents(yuan);
}

QString formatCentsAsYuan(qint32 cents)
{
    return Money::centsToYuanText(cents);
}

QString trimmedUpper(const QString& text)
{
    return text.trimmed().toUpper();
}

// The tests run in order and the first match wins, so a short text naming two methods gets the
// name tested first. Short codes must match as a whole, while Chinese names may stand anywhere in
// the text. Each name returned here maps to itself when passed in again, so a text may go through
// twice; a new name has to keep that property.
QString paymentMethodDisplayName(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Longer than any method's name: a text that merely mentions a channel ("支付宝收款 888.00 元，
    // 微信") names no method, and none of it is announced or printed.
    if (trimmed.size() > maxPaymentMethodTextLength)
        return otherPaymentMethodName();
    // Lower-casing lets the codes match in any case, so "WXPAY" is found as "wxpay".
    const QString s = trimmed.toLower();
    if (s == u"wx" || s == u"wechat" || s == u"wxpay" || s.contains(u"微信"))
        return QStringLiteral("微信");
    if (s == u"alipay" || s == u"ali" || s.contains(u"支付宝"))
        return QStringLiteral("支付宝");
    if (s == u"unionpay" || s == u"unpay" || s == u"union" || s.contains(u"银联") || s.contains(u"云闪付"))
        return QStringLiteral("银联");
    if (s == u"dc" || s.contains(u"数字"))
        return QStringLiteral("数字人民币");
    // The longest codes here have 15 characters, just under the length limit checked above; a
    // lower limit would turn them into the general word.
    if (s == u"lakala_mis_card" || s == u"lakala_mis_scan" || s.contains(u"拉卡拉"))
        return QStringLiteral("拉卡拉POS");
    // The station's own labels for a payment it made, which name no channel, stay as they are.
    if (trimmed == u"付款码支付" || trimmed == u"二维码支付" || trimmed == otherPaymentMethodName())
        return trimmed;
    // Whatever else a push or an answer names is spoken and printed as one word, never as sent.
    return otherPaymentMethodName();
}

QString otherPaymentMethodName()
{
    return QStringLiteral("移动支付");
}

qint32 readAmountCents(const QJsonObject& object, const JsonRead::KeySet* held)
{
    // A cents value counts only when positive, so amountCents 0 beside Amount 8.88 gives 888. This
    // differs from readOrderAmountCents, where a cents value of 0 is final.
    const qint64 cents = readInt64(object, JsonRead::HeldKeys(held, amountCentsKeys));
    if (cents > 0)
        return clampToInt32(cents);
    return clampToInt32(readYuanAsCents(object, amountYuanKeys, held));
}

qint32 readOrderAmountCents(const QJsonObject& object, const JsonRead::KeySet* held)
{
    return readRoundedInt(object, orderCentsKeys, orderYuanKeys, held);
}

qint32 readCouponAmountCents(const QJsonObject& object, const JsonRead::KeySet* held)
{
    // The same rule as in readAmountCents: zero or negative cents leave the decision to the yuan
    // keys.
    const qint64 cents = readInt64(object, JsonRead::HeldKeys(held, couponCentsKeys));
    if (cents > 0)
        return clampToInt32(cents);
    return clampToInt32(readYuanAsCents(object, couponYuanKeys, held));
}

qint64 readOrderId(const QJsonObject& object, const JsonRead::KeySet* held)
{
    return orderIdAt(object, 0, held);
}

qint64 readTerminalId(const QJsonObject& object, const JsonRead::KeySet* held)
{
    return terminalIdAt(object, 0, held);
}

QString readPaymentMethodText(const QJsonObject& object, const JsonRead::KeySet* held)
{
    return paymentMethodTextAt(object, 0, held);
}

QString readPaymentMethodName(const QJsonObject& object)
{
    // Non-blank text always has a display name, so the first text found decides.
    return paymentMethodDisplayName(readPaymentMethodText(object));
}

// Number 1 means paid and 2 means refunded; a text can only add paid. The two flags do not exclude
// each other: status 2 beside a state of "SUCCESS" sets both, so a caller must choose which one to
// test first.
PaymentStatus readPaymentStatus(const QJsonObject& object, const JsonRead::KeySet* held)
{
    PaymentStatus result;
    const qint64 status = readInt64(object, JsonRead::HeldKeys(held, numericStatusKeys));
    result.refunded = status == 2;
    result.paid = status == 1;
    if (!result.paid) {
        // Upper-cased before comparing, so "paid" counts as well; isPaidNotifyStatus compares the
        // text as sent.
        const QString text = readNonEmptyString(object, JsonRead::HeldKeys(held, textStatusKeys)).toUpper();
        result.paid = text == u"SUCCESS" || text == u"PAY_SUCCESS" || text == u"PAID" || text == u"TRADE_SUCCESS";
    }
    return result;
}

bool isPaidStatus(const QJsonObject& object, const JsonRead::KeySet* held)
{
    return readPaymentStatus(object, held).paid;
}

bool isRefundedStatus(const QJsonObject& object, const JsonRead::KeySet* held)
{
    return readPaymentStatus(object, held).refunded;
}

QJsonObject readLatestRefundRecord(const QJsonObject& object, const JsonRead::KeySet* held)
{
    // A single object under a refund key is returned at once. An array without any object in it
    // does not end the search, and the next key is tried.
    for (QLatin1StringView key : JsonRead::HeldKeys(held, refundListKeys)) {
        const QJsonValue value = object.value(key);
        if (value.isObject())
            return value.toObject();
        if (!value.isArray())
            continue;
        const QJsonArray records = value.toArray();
        // Walks from the end, so the last object in the list is taken as the latest; no times are
        // compared. The signed index lets the loop end below 0 and skip an empty array.
        for (qsizetype i = records.size() - 1; i >= 0; --i) {
            if (records.at(i).isObject())
                return records.at(i).toObject();
        }
    }
    return {};
}

} // namespace PayloadReaders
