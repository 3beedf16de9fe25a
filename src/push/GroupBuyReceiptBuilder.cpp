/*
 * Brings coupon records with differing key spellings into one form and condenses a list of them
 * into a single receipt. buildGroupBuyReceiptJson merges the looked-up coupon with the
 * verification result and stamps underscore keys such as _printQuantity and _platformText, which
 * the readers here look for along with the outside spellings. buildGroupBuyReceiptData runs each
 * record through those readers, multiplies its amounts by its quantity and adds them up, leaving a
 * total empty once a value falls out of range. readVerifiedCount counts separately and does not
 * look at _printQuantity. Nothing is kept between calls.
 */
#include "GroupBuyReceiptBuilder.h"

#include "PayloadReaders.h"
#include "PushLogging.h"
#include "ZelEventReaders.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using JsonRead::readInt64;
using JsonRead::readText;
using PayloadReaders::readRoundedInt;
using PayloadReaders::readRoundedInt64;

namespace {

// Order ids are listed ahead of record and verification ids, which serve as substitutes.
constexpr std::array orderIdKeys { "OrderId"_L1, "orderId"_L1, "order_id"_L1, "OrderNo"_L1, "orderNo"_L1, "order_no"_L1,
    "Id"_L1, "id"_L1, "ID"_L1, "UseRecordId"_L1, "useRecordId"_L1, "use_record_id"_L1, "RecordId"_L1, "recordId"_L1,
    "record_id"_L1, "VerifyId"_L1, "verifyId"_L1, "verify_id"_L1 };
constexpr std::array dealTitleKeys { "DealTitle"_L1, "dealTitle"_L1, "deal_title"_L1, "ProductName"_L1,
    "productName"_L1, "product_name"_L1, "ProductDisplayName"_L1, "productDisplayName"_L1, "Title"_L1, "title"_L1,
    "Name"_L1, "name"_L1, "GoodsName"_L1, "goodsName"_L1, "goods_name"_L1, "PackageName"_L1, "packageName"_L1 };
constexpr std::array countKeys { "Count"_L1, "count"_L1, "UseCount"_L1, "useCount"_L1, "num"_L1, "Num"_L1 };
constexpr std::array verifiedCountKeys { "_verifiedCount"_L1, "verifiedQuantity"_L1, "VerifiedQuantity"_L1,
    "verifiedCount"_L1, "VerifiedCount"_L1 };
constexpr std::array orderCentsKeys { "OrderAmountCents"_L1, "orderAmountCents"_L1, "order_amount_cents"_L1,
    "AmountCents"_L1, "amountCents"_L1 };
constexpr std::array orderYuanKeys { "OrderAmount"_L1, "orderAmount"_L1, "order_amount"_L1, "Amount"_L1, "amount"_L1 };
constexpr std::array merchantCentsKeys { "MdiscountCents"_L1, "mdiscountCents"_L1, "merchantDiscountCents"_L1 };
constexpr std::array merchantYuanKeys { "Mdiscount"_L1, "mdiscount"_L1, "merchantDiscount"_L1, "merchant_discount"_L1 };
constexpr std::array platformCentsKeys { "PdiscountCents"_L1, "pdiscountCents"_L1, "platformDiscountCents"_L1 };
constexpr std::array platformYuanKeys { "Pdiscount"_L1, "pdiscount"_L1, "platformDiscount"_L1, "platform_discount"_L1 };
constexpr std::array paidCentsKeys { "PayAmountCents"_L1, "payAmountCents"_L1, "ActualAmountCents"_L1,
    "actualAmountCents"_L1, "ReceivedAmountCents"_L1, "receivedAmountCents"_L1, "RealAmountCents"_L1,
    "realAmountCents"_L1 };
constexpr std::array paidYuanKeys { "PayAmount"_L1, "payAmount"_L1, "pay_amount"_L1, "ActualAmount"_L1,
    "actualAmount"_L1, "ReceivedAmount"_L1, "receivedAmount"_L1, "RealAmount"_L1, "realAmount"_L1 };
constexpr std::array platformTextKeys { "_platformText"_L1, "TypeStr"_L1, "typeStr"_L1, "Platform"_L1, "platform"_L1,
    "Source"_L1, "source"_L1 };
constexpr std::array platformTypeKeys { "Type"_L1, "type"_L1, "PlatformType"_L1, "platformType"_L1 };
constexpr std::array providerKeys { "_couponProvider"_L1 };
constexpr std::array couponCodeKeys { "Code"_L1, "code"_L1, "CouponCode"_L1, "couponCode"_L1, "coupon_code"_L1 };
constexpr std::array useTimeKeys { "UseTime"_L1, "useTime"_L1, "VerifyTime"_L1, "verifyTime"_L1, "CreateTime"_L1,
    "createTime"_L1, "CreatedAt"_L1, "createdAt"_L1 };
constexpr std::array cashierKeys { "CashierName"_L1, "cashierName"_L1, "Cashier"_L1, "cashier"_L1, "StaffName"_L1,
    "staffName"_L1, "OperatorName"_L1, "operatorName"_L1 };
constexpr std::array storeNameKeys { "ShopName"_L1, "shopName"_L1, "storeName"_L1, "merchantName"_L1,
    "MerchantName"_L1 };

const QString zelPlatform = QStringLiteral("NorvalyZelmart");

qint32 clampToInt32(qint64 value)
{
    // Clamping comes before narrowing, so 3000000000 becomes 2147483647 instead of wrapping to a
    // negative number.
    return static_cast<qint32>(
        std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

// Adds one record's share, held far inside 64 bits so that no later term can overflow; the result
// is clamped to 32 bits at the end.
qint64 saturatingAdd(qint64 sum, qint64 term)
{
    // Sum and term each stay within 2^40, so adding them reaches 2^41 at most. The bound lies far
    // above the 32-bit limit, so a sum held here still ends at that limit.
    constexpr qint64 bound = qint64(1) << 40;
    return std::clamp<qint64>(std::clamp<qint64>(term, -bound, bound) + sum, -bound, bound);
}

bool hasAny(const QJsonObject& object, JsonRead::Keys keys)
{
    return JsonRead::containsAnyKey(object, keys);
}

} // namespace

namespace GroupBuyRecordReaders {

QString readGroupBuyOrderId(const QJsonObject& record)
{
    return readText(record, orderIdKeys);
}

QString readDealTitle(const QJsonObject& record)
{
    const QString title = readText(record, dealTitleKeys);
    return title.isEmpty() ? QStringLiteral("团购券") : title;
}

QString readPlatformText(const QJsonObject& record)
{
    // Text decides before the type number: a record with the text 美团 and type 3 reads as 美团. The
    // stamped zelPlatform contains "zel" once lowered, so it reads back as itself.
    const QString t = readText(record, platformTextKeys).trimmed().toLower();
    if (t.contains(u"zelmart") || t.contains(u"zel"))
        return zelPlatform;
    if (t.contains(u"美团") || t.contains(u"meituan"))
        return QStringLiteral("美团");
    if (t.contains(u"抖") || t.contains(u"douyin"))
        return QStringLiteral("抖音");
    // Reached when the text is missing or matches no known platform; unrecognised text is not
    // passed on to the receipt.
    const qint64 type = readInt64(record, platformTypeKeys);
    if (type == 3 || readText(record, providerKeys) == u"zel")
        return zelPlatform;
    if (type == 1)
        return QStringLiteral("美团");
    if (type == 2)
        return QStringLiteral("抖音");
    // Last resort: a coupon code that is itself a web link counts as 抖音. Otherwise the result is
    // empty and the receipt lists no platform for this record.
    if (readText(record, couponCodeKeys).startsWith(u"http", Qt::CaseInsensitive))
        return QStringLiteral("抖音");
    return {};
}

qint64 readPrintQuantity(const QJsonObject& record)
{
    // A stamped quantity wins over the record's count, because one such record already stands for
    // one coupon: _printQuantity 1 with Count 3 gives 1. Without the stamp Count 3 gives 3, and a
    // missing, zero or negative count gives 1, so the result is never below 1.
    const qint64 printQuantity = readInt64(record, { "_printQuantity"_L1 });
    if (printQuantity > 0)
        return printQuantity;
    const qint64 count = readInt64(record, countKeys);
    return count > 0 ? count : 1;
}

// This amount and the discounts below are per coupon; buildGroupBuyReceiptData multiplies them by
// the quantity.
qint64 readGroupBuyOrderAmountCents(const QJsonObject& record)
{
    return readRoundedInt64(record, orderCentsKeys, orderYuanKeys);
}

qint64 readMerchantDiscountCents(const QJsonObject& record)
{
    return readRoundedInt64(record, merchantCentsKeys, merchantYuanKeys);
}

qint64 readPlatformDiscountCents(const QJsonObject& record)
{
    return readRoundedInt64(record, platformCentsKeys, platformYuanKeys);
}

qint64 readPaidAmountCents(
    const QJsonObject& record, qint64 orderAmountCents, qint64 merchantDiscountCents, qint64 platformDiscountCents)
{
    // The presence of a key decides, not its value, so a paid amount of 0 stays 0 and is not
    // replaced by the derived one.
    if (hasAny(record, paidCentsKeys) || hasAny(record, paidYuanKeys))
        return std::max<qint64>(0, readRoundedInt64(record, paidCentsKeys, paidYuanKeys));
    // For example 10000 - 1500 - 500 gives 8000; discounts larger than the order amount give 0.
    return std::max<qint64>(0, orderAmountCents - merchantDiscountCents - platformDiscountCents);
}

} // namespace GroupBuyRecordReaders

using namespace GroupBuyRecordReaders;

QJsonArray buildGroupBuyReceiptJson(
    const QString& couponJson, const QString& useResultJson, const QString& code, qint32 count, qint64 useRecordId)
{
    const QJsonObject base = JsonRead::jsonObjectFromText(couponJson);
    const QJsonArray records = PayloadReaders::recordsArrayFromText(useResultJson);
    // An empty result list still counts as one, so the coupon alone yields a record. The larger of
    // count and list length wins: count 3 with 2 records gives 3, count 1 with 4 records gives 4.
    const qint32 n = records.isEmpty() ? 1 : clampToInt32(records.size());
    qint32 total = count >= 2 ? count : 1;
    total = qMax(total, n);
    const QString trimmedCode = code.trimmed();
    // Taken once before the loop, so records without a time of their own all get the same one.
    const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);

    QJsonArray result;
    for (qint32 i = 0; i < total; ++i) {
        QJsonObject record = base;
        if (!records.isEmpty()) {
            // When more coupons than records are wanted, the last record is repeated: total 3 with
            // 2 records reads indexes 0, 1, 1. An element that is no object leaves just the
            // coupon's fields.
            const QJsonValue element = records.at(qMin(i, n - 1));
            if (element.isObject()) {
                const QJsonObject r = element.toObject();
                // Merged in a fixed order onto the coupon: the nested order, the element itself,
                // then its nested record. The order matters wherever two of them hold the same
                // key.
                JsonRead::mergeJsonObject(record, JsonRead::readObjectAny(r, { "order"_L1, "Order"_L1 }));
                JsonRead::mergeJsonObject(record, r);
                JsonRead::mergeJsonObject(record,
                    JsonRead::readObjectAny(r, { "record"_L1, "Record"_L1, "verifyRecord"_L1, "VerifyRecord"_L1 }));
            }
        }
        // The arguments only fill gaps. Both spellings are checked, since adding Code beside an
        // existing code would leave the record with two codes that may differ.
        if (!trimmedCode.isEmpty() && !hasAny(record, { "Code"_L1, "code"_L1 }))
            record.insert(u"Code"_s, trimmedCode);
        // A useRecordId below 1 means there is none to add.
        if (useRecordId >= 1 && !hasAny(record, { "Id"_L1, "id"_L1 }))
            record.insert(u"Id"_s, QString::number(useRecordId));
        if (!hasAny(record, { "CreateTime"_L1, "createTime"_L1 }))
            record.insert(u"CreateTime"_s, now);
        // Each record carries the total of the whole action, not its own share, so
        // readVerifiedCount can take it from the first record without summing.
        record.insert(u"_verifiedCount"_s, total);
        // Any one sign is enough: the provider mark, a verification number found in the record, or
        // an entered code beginning with 818.
        const bool storePlatform = readText(record, { "_couponProvider"_L1 }) == u"zel"
            || !ZelEventReaders::readVerifyNo(record).isEmpty() || trimmedCode.startsWith(u"818");
        if (storePlatform) {
            // These inserts replace whatever platform text was merged in, so readPlatformText
            // gives zelPlatform for the record. Only the speech text is left alone when already
            // present.
            record.insert(u"_couponProvider"_s, u"zel"_s);
            record.insert(u"_platformText"_s, zelPlatform);
            record.insert(u"TypeStr"_s, zelPlatform);
            if (!hasAny(record, { "speechText"_L1, "SpeechText"_L1 }))
                record.insert(u"speechText"_s, ZelEventReaders::zelVerifySpeechText(record));
        }
        // The list already holds one record per coupon, so a merged count must not multiply it
        // again: three records that each carry Count 3 would otherwise print as 9.
        record.insert(u"_printQuantity"_s, 1);
        result.append(record);
    }
    return result;
}

GroupBuyReceiptData buildGroupBuyReceiptData(const QJsonArray& records, const QString& storeName)
{
    GroupBuyReceiptData data;
    data.storeName = storeName;
    QStringList titles;
    QStringList platforms;
    // Counts and amounts come from outside: a value beyond the printable range, or a total that
    // would leave it, prints as unknown rather than as some other number.
    const auto add = [](std::optional<qint64> sum, std::optional<qint64> term) {
        // An empty sum stays empty, so a later record cannot turn an unknown total back into a
        // number that lacks a share.
        return sum && term ? ReceiptRange::amountCents(*sum + *term) : std::nullopt;
    };
    std::optional<qint32> quantity = 0;
    std::optional<qint64> orderAmount = 0;
    std::optional<qint64> merchantDiscount = 0;
    std::optional<qint64> platformDiscount = 0;
    std::optional<qint64> paidAmount = 0;

    for (const QJsonValue& element : records) {
        // Skipped elements add nothing to the totals.
        if (!element.isObject())
            continue;
        const QJsonObject record = element.toObject();
        // Ids are kept for every record that has one, repeats included, while titles and platforms
        // are listed once each in order of first appearance.
        if (const QString id = readGroupBuyOrderId(record); !id.isEmpty())
            data.orderIds.append(id);
        if (const QString title = readDealTitle(record); !title.isEmpty() && !titles.contains(title))
            titles.append(title);
        if (const QString platform = readPlatformText(record); !platform.isEmpty() && !platforms.contains(platform))
            platforms.append(platform);
        const std::optional<qint32> q = ReceiptRange::quantity(readPrintQuantity(record));
        const std::optional<qint64> a = ReceiptRange::amountCents(readGroupBuyOrderAmountCents(record));
        const std::optional<qint64> m = ReceiptRange::amountCents(readMerchantDiscountCents(record));
        const std::optional<qint64> p = ReceiptRange::amountCents(readPlatformDiscountCents(record));
        // Without a paid key the paid amount follows from the other three, so it is known only when they are.
        const bool paidGiven = hasAny(record, paidCentsKeys) || hasAny(record, paidYuanKeys);
        // The zeros from value_or stand in only when a paid key is given, and then
        // readPaidAmountCents does not use them.
        const std::optional<qint64> paid = paidGiven || (a && m && p)
            ? ReceiptRange::amountCents(readPaidAmountCents(record, a.value_or(0), m.value_or(0), p.value_or(0)))
            : std::nullopt;
        quantity = quantity && q ? ReceiptRange::quantity(qint64(*quantity) + *q) : std::nullopt;
        // Two coupons at 5000 and one at 3000 add up to 13000.
        orderAmount = add(orderAmount, ReceiptRange::times(a, q));
        merchantDiscount = add(merchantDiscount, ReceiptRange::times(m, q));
        platformDiscount = add(platformDiscount, ReceiptRange::times(p, q));
        paidAmount = add(paidAmount, ReceiptRange::times(paid, q));
        // Time and cashier come from the first record that has them; later records do not
        // overwrite them.
        if (data.useTime.isEmpty())
            data.useTime = readText(record, useTimeKeys);
        if (data.cashier.isEmpty())
            data.cashier = readText(record, cashierKeys);
        // A store name passed in wins; the records are asked only while the name is blank.
        if (data.storeName.trimmed().isEmpty())
            data.storeName = readText(record, storeNameKeys);
    }

    data.quantity = quantity;
    data.orderAmountCents = orderAmount;
    data.merchantDiscountCents = merchantDiscount;
    data.platformDiscountCents = platformDiscount;
    data.paidAmountCents = paidAmount;
    data.dealTitle = titles.join(u"、");
    // readDealTitle always returns a title, so this is reached only when a list that is not empty
    // holds no object.
    if (data.dealTitle.isEmpty() && !records.isEmpty())
        data.dealTitle = QStringLiteral("团购券");
    data.platformText = platforms.join(u"、");
    // Each object adds at least 1, so a total of 0 means the list held none. The quantity then
    // falls back to the list's length, which is 0 for an empty list.
    if (data.quantity && *data.quantity < 1)
        data.quantity = ReceiptRange::quantity(data.orderIds.isEmpty() ? records.size() : data.orderIds.size());

    if (const QStringList unknown = data.unknownFields(); !unknown.isEmpty()) {
        // value(0) gives an empty id when no record had one, so the warning can be logged without
        // checking the list first.
        qCWarning(lcPush).noquote() << "Group-buy receipt values out of range printed as unknown: orderId="
                + data.orderIds.value(0) + " fields=" + unknown.join(u',');
    }
    return data;
}

qint32 readVerifiedCount(const QJsonArray& records)
{
    if (!records.isEmpty() && records.first().isObject()) {
        // A positive total in the first record speaks for the whole list; the others are then not
        // read.
        const qint64 verified = readInt64(records.first().toObject(), verifiedCountKeys);
        if (verified > 0)
            return clampToInt32(verified);
    }
    qint64 sum = 0;
    for (const QJsonValue& element : records) {
        // A missing or zero count is one coupon: counts of 2, 0 and none add up to 4.
        if (element.isObject())
            sum = saturatingAdd(sum, qMax<qint64>(1, readInt64(element.toObject(), countKeys)));
    }
    // Reached only when the list holds no object, since each one adds at least 1; an empty list
    // gives 0.
    if (sum < 1)
        return clampToInt32(records.size());
    return clampToInt32(sum);
}
