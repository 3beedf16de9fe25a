/*
 * Reads payment orders and group-buy records whose field names and value types vary. The field
 * readers hold ordered key lists, take the first key with a value through firstPresentValue and
 * convert that value; yuan amounts end as whole cents. The key order therefore decides which
 * figure wins when a record carries several. Missing or unreadable values end in a fallback such
 * as 0, an empty text or a default code, not in an error.
 */
#include "OrderRecordReaders.h"

#include "core/JsonInteger.h"
#include "core/JsonRead.h"
#include "core/Money.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QStringList keyList(std::initializer_list<const char*> keys)
{
    QStringList list;
    list.reserve(qsizetype(keys.size()));
    for (const char* key : keys)
        list.append(QString::fromLatin1(key));
    return list;
}

qint64 yuanByKeys(const QJsonObject& object, const QStringList& keys)
{
    return Money::yuanToCents(doubleByKeys(object, keys));
}

bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.contains(QString::fromUtf8(word)))
            return true;
    }
    return false;
}

// Depth-first search for a record list. An array is the answer as it stands, a text is parsed when
// it looks like JSON, and an object is searched through its wrapper keys, so a "data" member
// holding the text {"list":[7]} gives [7].
QJsonArray extractRecordsArrayAt(const QJsonValue& value, int depth)
{
    // Wrappers inside wrappers stop somewhere, so a hostile answer cannot exhaust the stack.
    if (depth > JsonRead::MaxNestingDepth)
        return {};
    if (value.isArray())
        return value.toArray();
    QJsonValue object = value;
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (!text.startsWith(QLatin1Char('[')) && !text.startsWith(QLatin1Char('{')))
            return {};
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return {};
        if (document.isArray())
            return document.array();
        object = document.object();
    }
    if (!object.isObject())
        return {};
    static const QStringList wrappers
        = keyList({ "records", "list", "items", "rows", "data", "Records", "List", "Items", "Rows", "Data" });
    const QJsonObject members = object.toObject();
    for (const QString& key : wrappers) {
        const QJsonArray found = extractRecordsArrayAt(members.value(key), depth + 1);
        // An empty list does not end the search: with records [] and data [7] the result is [7].
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

double jsonValueToDouble(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString())
        return JsonRead::parseDecimalText(value.toString()).value_or(0.0);
    return 0.0;
}

// Numbers go through a 64-bit integer, so ids and status codes come out without exponent or
// decimal point; null, arrays and objects give an empty text.
QString jsonValueToString(const QJsonValue& value)
{
    if (value.isDouble())
        return QString::number(JsonRead::numberToInt64(value));
    if (value.isString())
        return value.toString().trimmed();
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Only undefined and null count as absent. A 0, a false or an empty text is present and stops the
// search, which lets a reader tell a stated zero from a missing field.
QJsonValue firstPresentValue(const QJsonObject& object, const QStringList& keys)
{
    for (const QString& key : keys) {
        const QJsonValue value = object.value(key);
        if (!value.isUndefined() && !value.isNull())
            return value;
    }
    return QJsonValue(QJsonValue::Null);
}

double doubleByKeys(const QJsonObject& object, const QStringList& keys)
{
    return jsonValueToDouble(firstPresentValue(object, keys));
}

qint64 integerByKeys(const QJsonObject& object, const QStringList& keys)
{
    return jsonValueToInteger(firstPresentValue(object, keys));
}

QString stringByKeys(const QJsonObject& object, const QStringList& keys)
{
    return jsonValueToString(firstPresentValue(object, keys));
}

// Unlike integerByKeys, this goes on past zeros: shopId 0 followed by ShopId 7 gives 7.
qint64 firstPositiveIntegerByKeys(const QJsonObject& object, const QStringList& keys)
{
    for (const QString& key : keys) {
        const qint64 value = jsonValueToInteger(object.value(key));
        if (value > 0)
            return value;
    }
    return 0;
}

QJsonArray extractRecordsArray(const QJsonValue& value)
{
    return extractRecordsArrayAt(value, 0);
}

// Cents keys are taken unscaled and yuan keys are converted: amountCents 1250 and Amount "12.5"
// both give 1250.
qint64 paymentAmountCents(const QJsonObject& order)
{
    static const QStringList centKeys = keyList({ "amountCents", "AmountCents", "totalAmountCents" });
    static const QStringList yuanKeys = keyList({ "Amount", "amount", "money", "totalAmount" });
    const QJsonValue cents = firstPresentValue(order, centKeys);
    // A cents key wins even when it does not read: the yuan keys may hold another unit's figure.
    if (!cents.isNull())
        return jsonValueToInteger(cents);
    return yuanByKeys(order, yuanKeys);
}

// The first key present supplies the whole discount and nothing is added up: CouponAmount 3 and
// Discount 5 give 300 cents.
const QStringList& paymentDiscountKeys()
{
    static const QStringList keys = keyList({ "CouponAmount", "couponAmount", "coupon_amount", "coupon_fee",
        "CouponFee", "DiscountAmount", "discountAmount", "discount_amount", "Discount", "discount", "Mdiscount",
        "mdiscount", "Pdiscount", "pdiscount" });
    return keys;
}

namespace {

const QStringList& refundTotalKeys()
{
    static const QStringList keys = keyList({ "RefundAmount", "refundAmount", "refund_amount" });
    return keys;
}

// Upper camel case first; the other is read only when that one holds no list.
const QStringList& refundListKeys()
{
    static const QStringList keys = keyList({ "RefundList", "refundList" });
    return keys;
}

} // namespace

const QStringList& refundAmountKeys()
{
    static const QStringList keys = refundTotalKeys() + refundListKeys();
    return keys;
}

qint64 paymentDiscountCents(const QJsonObject& order)
{
    return yuanByKeys(order, paymentDiscountKeys());
}

qint64 refundAmountCents(const QJsonObject& order)
{
    static const QStringList itemKeys = keyList({ "Amount", "amount" });
    const QJsonValue total = firstPresentValue(order, refundTotalKeys());
    if (!total.isNull())
        return Money::yuanToCents(jsonValueToDouble(total));
    const QJsonValue upper = order.value(refundListKeys().first());
    const QJsonArray items = upper.isArray() ? upper.toArray() : order.value(refundListKeys().last()).toArray();
    qint64 sum = 0;
    for (const QJsonValue& item : items)
        sum += yuanByKeys(item.toObject(), itemKeys);
    return sum;
}

// On a refunded order the rate fee shrinks with the part of the amount that was kept: fee 60,
// amount 10000 and refund 2500 give 60 * 7500 / 10000 = 45 cents.
qint64 paymentFeeCents(const QJsonObject& order, qint64 amountCents, qint64 refundCents)
{
    static const QStringList fixedKeys = keyList({ "FixedFee", "fixedFee" });
    static const QStringList feeKeys = keyList({ "Fee", "fee", "serviceFee", "ServiceFee" });
    // A fixed fee, even a null one, replaces the rate fee and is never prorated.
    if (order.contains(fixedKeys.at(0)) || order.contains(fixedKeys.at(1)))
        return yuanByKeys(order, fixedKeys);
    const qint64 fee = yuanByKeys(order, feeKeys);
    // The status lookup last: most orders carry no refund.
    if (amountCents >= 1 && refundCents >= 1 && paymentStatusCode(order) == 2) {
        // A refund above the amount leaves 0 kept instead of a negative part; amountCents >= 1 in
        // the condition rules out dividing by zero.
        const double kept = double(std::max<qint64>(amountCents - refundCents, 0));
        return qint64(std::round(double(fee) * kept / double(amountCents)));
    }
    return fee;
}

// The text is lowered before comparing, so "WeChat" and "wx" both give wx. Chinese names match
// anywhere in the text, Latin ones only as the whole text.
QString paymentChannelCode(const QJsonObject& order)
{
    static const QStringList keys = keyList(
        { "payType", "PayType", "paymentMethod", "PaymentMethod", "channel", "Channel", "PaymentStr", "paymentStr" });
    const QString text = stringByKeys(order, keys).trimmed().toLower();
    if (text == QLatin1String("wx") || text == QLatin1String("wechat") || containsAny(text, { "微信" }))
        return QStringLiteral("wx");
    if (text == QLatin1String("alipay") || containsAny(text, { "支付宝" }))
        return QStringLiteral("alipay");
    if (text == QLatin1String("unionpay") || text == QLatin1String("unpay") || containsAny(text, { "银联", "云闪付" }))
        return QStringLiteral("unionpay");
    // Other channels pass through in lower case, and a missing one gives an empty text.
    return text;
}

// Text maps to 0 for pending, 2 for refunded and 1 otherwise, a missing status included. A number
// is returned unmapped, so 3 stays 3 while the text "3" gives 1.
int paymentStatusCode(const QJsonObject& order)
{
    static const QStringList keys = keyList({ "Status", "status", "PayStatus", "payStatus", "state" });
    const QJsonValue value = firstPresentValue(order, keys);
    if (value.isDouble())
        return int(JsonRead::numberToInt64(value));
    const QString text = jsonValueToString(value).toLower();
    if (text.isEmpty())
        return 1;
    // Tested before the refund word, so a text with both, such as "refund pending", gives 0.
    if (text == QLatin1String("0") || text.contains(QLatin1String("pending")) || text.contains(QLatin1String("wait")))
        return 0;
    if (text == QLatin1String("2") || text.contains(QLatin1String("refund")))
        return 2;
    return 1;
}

// BuyAmount is also a key of groupActualAmountCents, so a record whose only amount is that one
// gives the same figure for both.
qint64 groupOrderAmountCents(const QJsonObject& record)
{
    static const QStringList keys
        = keyList({ "OrderAmount", "orderAmount", "order_amount", "Amount", "amount", "DealValue", "dealValue",
            "deal_value", "BuyAmount", "buyAmount", "buy_amount", "Money", "money", "TotalAmount", "totalAmount" });
    return yuanByKeys(record, keys);
}

qint64 merchantDiscountCents(const QJsonObject& record)
{
    static const QStringList keys = keyList(
        { "Mdiscount", "mDiscount", "mdiscount", "MerchantDiscount", "merchantDiscount", "merchant_discount" });
    return yuanByKeys(record, keys);
}

qint64 platformDiscountCents(const QJsonObject& record)
{
    static const QStringList keys = keyList(
        { "Pdiscount", "pDiscount", "pdiscount", "PlatformDiscount", "platformDiscount", "platform_discount" });
    return yuanByKeys(record, keys);
}

// A stated amount wins, 0 included. Without one the amount is derived: order 10000 less merchant
// discount 1500 and platform discount 500 gives 8000 cents, and discounts above the order amount
// give 0.
qint64 groupActualAmountCents(const QJsonObject& record)
{
    static const QStringList keys = keyList({ "PayAmount", "payAmount", "pay_amount", "ActualAmount", "actualAmount",
        "actual_amount", "ReceivedAmount", "receivedAmount", "received_amount", "RealAmount", "realAmount",
        "real_amount", "BuyAmount", "buyAmount", "buy_amount" });
    const QJsonValue value = firstPresentValue(record, keys);
    // An empty text is present for firstPresentValue, so it needs its own test to reach the
    // derived amount.
    if (!value.isNull() && !jsonValueToString(value).isEmpty())
        return Money::yuanToCents(jsonValueToDouble(value));
    const qint64 net = groupOrderAmountCents(record) - merchantDiscountCents(record) - platformDiscountCents(record);
    return std::max<qint64>(net, 0);
}

int groupVerifyCount(const QJsonObject& record)
{
    static const QStringList keys
        = keyList({ "Count", "count", "UseCount", "useCount", "Quantity", "quantity", "Num", "num", "verifyQuantity" });
    const qint64 count = integerByKeys(record, keys);
    // Missing and non-positive counts are taken as one use. The upper limit is applied in 64 bits,
    // before narrowing to int.
    return count <= 0 ? 1 : int(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

// Clues are tried in a fixed order: platform text, type number, then the shape of the code. An
// empty result means that none of them matched.
QString groupPlatformCode(const QJsonObject& record)
{
    static const QStringList textKeys
        = keyList({ "_platformText", "Platform", "platform", "Source", "source", "TypeStr", "typeStr" });
    static const QStringList typeKeys
        = keyList({ "Type", "type", "CouponType", "couponType", "PlatformType", "platformType" });
    static const QStringList codeKeys
        = keyList({ "Code", "code", "CouponCode", "couponCode", "TicketCode", "ticketCode" });
    static const QRegularExpression meituanCode(QStringLiteral("^\\d{11,14}$"));
    const QString text = stringByKeys(record, textKeys).trimmed().toLower();
    if (containsAny(text, { "美团", "meituan" }))
        return QStringLiteral("mt");
    if (containsAny(text, { "抖", "douyin" }))
        return QStringLiteral("dy");
    const qint64 type = integerByKeys(record, typeKeys);
    if (type == 1)
        return QStringLiteral("mt");
    // Whatever else stands under Type or type means dy: Type 3 gives dy, whereas a record with
    // only CouponType 3 goes on to the code test.
    if (type == 2 || record.contains(QLatin1String("Type")) || record.contains(QLatin1String("type")))
        return QStringLiteral("dy");
    // A 12-digit code gives mt, a 10-digit one leaves the platform empty. A code sent as a JSON
    // number can match too, since stringByKeys writes it out as digits.
    if (meituanCode.match(stringByKeys(record, codeKeys)).hasMatch())
        return QStringLiteral("mt");
    return {};
}

QString groupPlatformName(const QString& code)
{
    if (code == QLatin1String("mt"))
        return QStringLiteral("美团");
    if (code == QLatin1String("dy"))
        return QStringLiteral("抖音");
    return QStringLiteral("团购");
}

// Status 1, as number or text, is enough by itself; otherwise the words in the first status text
// present decide.
bool groupRecordReversed(const QJsonObject& record)
{
    static const QStringList statusKeys = keyList({ "Status", "status" });
    static const QStringList textKeys
        = keyList({ "StatusStr", "statusText", "statusName", "StatusName", "Status", "status", "State", "state" });
    const QJsonValue status = firstPresentValue(record, statusKeys);
    if (status.isDouble() && JsonRead::numberToInt64(status) == 1)
        return true;
    if (jsonValueToString(status) == QLatin1String("1"))
        return true;
    const QString text = stringByKeys(record, textKeys);
    if (containsAny(text, { "撤销", "退款", "已退" }))
        return true;
    // The text was not lowered here, so the comparison ignores case and "Refunded" matches too.
    return text.contains(QLatin1String("revoke"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("refund"), Qt::CaseInsensitive);
}

// Collects shop ids in record order, each once. Text that is not JSON, or an object without a
// record list such as {"shopId":5}, yields no ids and leaves only the fallback.
QList<qint64> shopIdsFromTerminals(const QString& terminalsJson, qint64 fallbackShopId)
{
    static const QStringList keys
        = keyList({ "shopId", "ShopId", "shop_id", "storeId", "StoreId", "merchantId", "MerchantId" });
    const QJsonDocument document = QJsonDocument::fromJson(terminalsJson.toUtf8());
    QJsonArray records;
    if (document.isArray())
        records = extractRecordsArray(document.array());
    else if (document.isObject())
        records = extractRecordsArray(document.object());
    QList<qint64> ids;
    for (const QJsonValue& record : records) {
        if (!record.isObject())
            continue;
        const qint64 id = firstPositiveIntegerByKeys(record.toObject(), keys);
        if (id > 0 && !ids.contains(id))
            ids.append(id);
    }
    // The fallback is never added to ids that were found. When it is 0 or less as well, the result
    // is empty, so callers must handle an empty list.
    if (ids.isEmpty() && fallbackShopId > 0)
        ids.append(fallbackShopId);
    return ids;
}
