/*
 * Reads group-buy records whose fields come under many names and turns them into slip data or
 * single values for other callers. The slip path works in whole cents with optional values, where
 * an empty one means unknown, and multiplies amounts for one coupon by the quantity. The
 * groupRecord amount functions at the end read yuan as doubles and do not multiply. Platform,
 * title and quantity rules have their own functions, so callers share the same fallbacks.
 */
#include "GroupBuyReceipts.h"

#include "CouponReaders.h"
#include "ExactJsonText.h"
#include "GroupBuyLogging.h"
#include "backend/TolerantJson.h"
#include "core/Money.h"

#include <array>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array orderAmountKeys { "OrderAmount"_L1, "orderAmount"_L1, "order_amount"_L1, "Amount"_L1,
    "amount"_L1 };
constexpr std::array orderCentsKeys { "OrderAmountCents"_L1, "orderAmountCents"_L1, "order_amount_cents"_L1,
    "AmountCents"_L1, "amountCents"_L1 };
constexpr std::array merchantDiscountKeys { "Mdiscount"_L1, "mdiscount"_L1, "merchantDiscount"_L1 };
// The slip lists also accept the spelling with underscores; the shorter lists serve the
// groupRecord functions.
constexpr std::array merchantReceiptKeys { "Mdiscount"_L1, "mdiscount"_L1, "merchantDiscount"_L1,
    "merchant_discount"_L1 };
constexpr std::array merchantCentsKeys { "MdiscountCents"_L1, "mdiscountCents"_L1, "merchantDiscountCents"_L1 };
constexpr std::array platformDiscountKeys { "Pdiscount"_L1, "pdiscount"_L1, "platformDiscount"_L1 };
constexpr std::array platformReceiptKeys { "Pdiscount"_L1, "pdiscount"_L1, "platformDiscount"_L1,
    "platform_discount"_L1 };
constexpr std::array platformCentsKeys { "PdiscountCents"_L1, "pdiscountCents"_L1, "platformDiscountCents"_L1 };
constexpr std::array paidAmountKeys { "PayAmount"_L1, "payAmount"_L1, "pay_amount"_L1, "ActualAmount"_L1,
    "actualAmount"_L1, "ReceivedAmount"_L1, "receivedAmount"_L1, "RealAmount"_L1, "realAmount"_L1 };
constexpr std::array paidCentsKeys { "PayAmountCents"_L1, "payAmountCents"_L1, "ActualAmountCents"_L1,
    "actualAmountCents"_L1, "ReceivedAmountCents"_L1, "receivedAmountCents"_L1, "RealAmountCents"_L1,
    "realAmountCents"_L1 };
// Must hold each key of the two paid lists above. If one were missing here, a record carrying only
// that field would have its paid amount calculated instead of read.
constexpr std::array paidAnyKeys { "PayAmountCents"_L1, "payAmountCents"_L1, "ActualAmountCents"_L1,
    "actualAmountCents"_L1, "ReceivedAmountCents"_L1, "receivedAmountCents"_L1, "RealAmountCents"_L1,
    "realAmountCents"_L1, "PayAmount"_L1, "payAmount"_L1, "pay_amount"_L1, "ActualAmount"_L1, "actualAmount"_L1,
    "ReceivedAmount"_L1, "receivedAmount"_L1, "RealAmount"_L1, "realAmount"_L1 };
constexpr std::array orderIdKeys { "OrderId"_L1, "orderId"_L1, "order_id"_L1, "OrderNo"_L1, "orderNo"_L1, "order_no"_L1,
    "Id"_L1, "id"_L1, "ID"_L1, "UseRecordId"_L1, "useRecordId"_L1, "use_record_id"_L1, "RecordId"_L1, "recordId"_L1,
    "record_id"_L1, "VerifyId"_L1, "verifyId"_L1, "verify_id"_L1 };
constexpr std::array dealTitleKeys { "DealTitle"_L1, "dealTitle"_L1, "deal_title"_L1, "ProductName"_L1,
    "productName"_L1, "product_name"_L1, "ProductDisplayName"_L1, "productDisplayName"_L1, "Title"_L1, "title"_L1,
    "Name"_L1, "name"_L1, "GoodsName"_L1, "goodsName"_L1, "goods_name"_L1, "PackageName"_L1, "packageName"_L1 };
constexpr std::array quantityKeys { "_printQuantity"_L1, "Count"_L1, "count"_L1, "UseCount"_L1, "useCount"_L1,
    "Quantity"_L1, "quantity"_L1, "Num"_L1, "num"_L1 };
constexpr std::array platformTextKeys { "_platformText"_L1, "TypeStr"_L1, "typeStr"_L1, "platform"_L1, "source"_L1 };
constexpr std::array platformTypeKeys { "Type"_L1, "type"_L1 };
constexpr std::array providerKeys { "_couponProvider"_L1 };
constexpr std::array useTimeKeys { "UseTime"_L1, "useTime"_L1, "VerifyTime"_L1, "verifyTime"_L1, "CreateTime"_L1,
    "createTime"_L1, "CreatedAt"_L1, "createdAt"_L1, "time"_L1 };
constexpr std::array cashierKeys { "CashierName"_L1, "cashierName"_L1, "Cashier"_L1, "cashier"_L1, "StaffName"_L1,
    "staffName"_L1, "OperatorName"_L1, "operatorName"_L1 };
constexpr std::array storeNameKeys { "ShopName"_L1, "shopName"_L1, "storeName"_L1, "merchantName"_L1,
    "MerchantName"_L1 };

// Tells an absent value from a given one: 0 and empty text count as found.
bool found(const QJsonValue& value)
{
    return !value.isNull() && !value.isUndefined();
}

QString textOf(const QJsonObject& record, JsonRead::Keys keys)
{
    return jsonValueText(firstJsonValue(record, keys)).trimmed();
}

} // namespace

// Cents fields come first, and the first readable one ends the search, even when it is 0. With
// cents text "abc" and a yuan amount of 12.5, the text is skipped and the result is 1250. If
// nothing can be read, the result is 0.
qint64 amountCentsFromKeys(const QJsonObject& record, JsonRead::Keys centsKeys, JsonRead::Keys yuanKeys)
{
    for (QLatin1StringView key : centsKeys) {
        // Keys are looked up one at a time so that unreadable text under one spelling does not
        // hide a good value under the next.
        const QJsonValue value = firstJsonValue(record, { key });
        if (!found(value))
            continue;
        if (value.isDouble())
            return jsonInt64Value(value);
        if (const std::optional<qint64> cents = JsonRead::parseInt64Text(value.toString()))
            return *cents;
    }
    return Money::yuanValueToCents(firstJsonValue(record, yuanKeys)).value_or(0);
}

QString groupRecordOrderId(const QJsonObject& record)
{
    // A long numeric order number keeps all its digits on the slip.
    return jsonValueExactText(firstJsonValue(record, orderIdKeys)).trimmed();
}

// Text naming a platform outranks the numeric type: "抖音" with type 1 is Douyin. Without a known
// name, type 3 or provider "zel" gives the store platform, type 1 Meituan, and the rest Douyin.
// The order workbook compares the returned "美团" literally, so changing it would move those totals.
QString groupRecordPlatformText(const QJsonObject& record)
{
    const QString text = textOf(record, platformTextKeys).toLower();
    if (text.contains("zelmart"_L1) || text.contains("zel"_L1))
        return u"NorvalyZelmart"_s;
    if (text.contains(u"美团"_s) || text.contains("meituan"_L1))
        return u"美团"_s;
    if (text.contains(u"抖"_s) || text.contains("douyin"_L1))
        return u"抖音"_s;
    const int type = jsonIntValue(record, platformTypeKeys);
    if (type == 3 || jsonValueText(firstJsonValue(record, providerKeys)) == "zel"_L1)
        return u"NorvalyZelmart"_s;
    return type == 1 ? u"美团"_s : u"抖音"_s;
}

// Zero, negative or unreadable counts become 1. The cap comes before the cast, so 3000000000
// becomes 2147483647 instead of wrapping round to another number.
int groupRecordPrintQuantity(const QJsonObject& record)
{
    const qint64 value = jsonInt64Value(firstJsonValue(record, quantityKeys));
    return value > 0 ? int(qMin<qint64>(value, std::numeric_limits<int>::max())) : 1;
}

QString groupRecordDealTitle(const QJsonObject& record)
{
    const QString title = textOf(record, dealTitleKeys);
    return title.isEmpty() ? u"团购券"_s : title;
}

// Amounts in the record are for one coupon. With an order amount of 30.00, discounts of 5.00 and
// 3.00 and a quantity of 2, the slip gets 6000 cents for the order, 1000 and 600 for the discounts
// and 4400 paid.
GroupBuyReceiptData buildGroupBuyReceipt(const QJsonObject& record)
{
    GroupBuyReceiptData data;
    const QString orderId = groupRecordOrderId(record);
    if (!orderId.isEmpty())
        data.orderIds.append(orderId);
    data.dealTitle = couponDealTitle(record).trimmed();
    if (data.dealTitle.isEmpty())
        data.dealTitle = u"团购券"_s;
    data.platformText = groupRecordPlatformText(record);
    // Counts and amounts come from outside: a value beyond the printable range, or a total that
    // would leave it, prints as unknown rather than as some other number.
    data.quantity = ReceiptRange::quantity(groupRecordPrintQuantity(record));
    const std::optional<qint64> orderEach
        = ReceiptRange::amountCents(amountCentsFromKeys(record, orderCentsKeys, orderAmountKeys));
    const std::optional<qint64> merchantEach
        = ReceiptRange::amountCents(amountCentsFromKeys(record, merchantCentsKeys, merchantReceiptKeys));
    const std::optional<qint64> platformEach
        = ReceiptRange::amountCents(amountCentsFromKeys(record, platformCentsKeys, platformReceiptKeys));
    data.orderAmountCents = ReceiptRange::times(orderEach, data.quantity);
    data.merchantDiscountCents = ReceiptRange::times(merchantEach, data.quantity);
    data.platformDiscountCents = ReceiptRange::times(platformEach, data.quantity);
    // Stays empty when no paid value is given and one of the three amounts is out of range,
    // because a difference with an unknown part is unknown too.
    std::optional<qint64> paidEach;
    if (found(firstJsonValue(record, paidAnyKeys))) {
        // A paid value given in the record is printed as given.
        paidEach = ReceiptRange::amountCents(amountCentsFromKeys(record, paidCentsKeys, paidAmountKeys));
    } else if (orderEach && merchantEach && platformEach) {
        // Discounts larger than the order amount give 0 rather than a negative payment: 30.00 less
        // 35.00 is paid as 0.
        paidEach = std::max<qint64>(*orderEach - *merchantEach - *platformEach, 0);
    }
    data.paidAmountCents = ReceiptRange::times(paidEach, data.quantity);
    data.useTime = textOf(record, useTimeKeys);
    data.cashier = textOf(record, cashierKeys);
    data.storeName = textOf(record, storeNameKeys);

    // The slip is still returned; the warning names the fields so that an unknown value on paper
    // can be traced to its record.
    if (const QStringList unknown = data.unknownFields(); !unknown.isEmpty()) {
        qCWarning(lcGroupBuy).noquote() << "Group-buy receipt values out of range printed as unknown: orderId="
                + data.orderIds.value(0) + " fields=" + unknown.join(u',');
    }
    return data;
}

double groupRecordOrderAmount(const QJsonObject& record)
{
    return jsonDoubleValue(record, orderAmountKeys);
}

double groupRecordMerchantDiscount(const QJsonObject& record)
{
    return jsonDoubleValue(record, merchantDiscountKeys);
}

double groupRecordPlatformDiscount(const QJsonObject& record)
{
    return jsonDoubleValue(record, platformDiscountKeys);
}

// A given paid value wins, and text that is no number counts as 0 without falling back to the
// calculation. When the field is absent or null, the discounts are taken off the order amount, so
// 30 less 5 and 3 gives 22, with 0 as the lower limit.
double groupRecordPaidAmount(const QJsonObject& record)
{
    const QJsonValue paid = firstJsonValue(record, paidAmountKeys);
    if (found(paid)) {
        bool ok = false;
        const double value = jsonValueText(paid).toDouble(&ok);
        return ok ? value : 0.0;
    }
    return qMax(0.0,
        groupRecordOrderAmount(record) - groupRecordMerchantDiscount(record) - groupRecordPlatformDiscount(record));
}
