/*
 * Turns payment and group-buy records, whose keys come in many spellings, into JSON bodies with
 * one fixed set of field names. Every field is looked up through a list of aliases, and the value
 * found is normalised to text, a number or an id before it is inserted. The two build functions
 * put the bodies together from the smaller readers, which keep no state and can be called on their
 * own. Unusable values become empty text or 0 instead of an error.
 */
#include "ExternalPushBodies.h"

#include "PaymentNotice.h"

#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace ExternalPushBodies {

namespace {

constexpr std::array orderNoKeys { "Id"_L1, "id"_L1, "ID"_L1, "OrderId"_L1, "orderId"_L1, "orderNo"_L1, "OrderNo"_L1,
    "TransactionId"_L1, "transactionId"_L1 };
constexpr std::array amountYuanKeys { "Amount"_L1, "amount"_L1, "PayAmount"_L1, "payAmount"_L1, "ActualAmount"_L1,
    "actualAmount"_L1, "PaidAmount"_L1, "paidAmount"_L1, "money"_L1, "Money"_L1 };
// Kept apart from the yuan aliases because values found here are divided by 100. An alias in the
// wrong list would make an amount a hundred times too large or too small.
constexpr std::array amountCentsKeys { "amountCents"_L1, "AmountCents"_L1, "totalFee"_L1, "TotalFee"_L1 };
constexpr std::array methodKeys { "PaymentStr"_L1, "paymentStr"_L1, "PaymentMethodStr"_L1, "paymentMethodStr"_L1,
    "PayTypeStr"_L1, "payTypeStr"_L1, "ChannelStr"_L1, "channelStr"_L1, "paymentMethod"_L1, "PaymentMethod"_L1,
    "PayType"_L1, "payType"_L1, "payMethod"_L1, "PayMethod"_L1, "channel"_L1, "Channel"_L1, "payChannel"_L1,
    "PayChannel"_L1 };
constexpr std::array payTimeKeys { "PayTime"_L1, "payTime"_L1, "PayTimeStr"_L1, "payTimeStr"_L1, "PaidAt"_L1,
    "paidAt"_L1, "paidAtText"_L1, "OrderTimeStr"_L1, "orderTimeStr"_L1 };
constexpr std::array payerKeys { "SubOpenId"_L1, "subOpenId"_L1, "sub_openid"_L1, "openid"_L1, "OpenId"_L1, "openId"_L1,
    "buyerUserId"_L1, "BuyerUserId"_L1, "alipayUserId"_L1, "AlipayUserId"_L1 };
constexpr std::array couponNameKeys { "CouponName"_L1, "couponName"_L1, "coupon_name"_L1 };
constexpr std::array discountYuanKeys { "CouponAmount"_L1, "couponAmount"_L1, "coupon_amount"_L1, "DiscountAmount"_L1,
    "discountAmount"_L1, "discount_amount"_L1 };
constexpr std::array discountCentsKeys { "CouponAmountCents"_L1, "couponAmountCents"_L1, "discountAmountCents"_L1,
    "DiscountAmountCents"_L1 };
constexpr std::array storeNameKeys { "ShopName"_L1, "shopName"_L1, "StoreName"_L1, "storeName"_L1, "MerchantName"_L1,
    "merchantName"_L1 };
constexpr std::array remarkKeys { "Remark"_L1, "remark"_L1, "Remarks"_L1, "remarks"_L1 };

constexpr std::array useRecordIdKeys { "Id"_L1, "id"_L1, "ID"_L1, "OrderId"_L1, "orderId"_L1, "UseRecordId"_L1,
    "useRecordId"_L1 };
constexpr std::array productKeys { "DealTitle"_L1, "dealTitle"_L1, "ProductDisplayName"_L1, "productDisplayName"_L1,
    "ProductName"_L1, "productName"_L1, "GoodsName"_L1, "goodsName"_L1, "Title"_L1, "title"_L1, "Name"_L1, "name"_L1,
    "_dealTitle"_L1 };
constexpr std::array platformTextKeys { "TypeStr"_L1, "typeStr"_L1, "_platformText"_L1, "Platform"_L1, "platform"_L1,
    "Source"_L1, "source"_L1 };
constexpr std::array platformTypeKeys { "Type"_L1, "type"_L1 };
constexpr std::array providerKeys { "_couponProvider"_L1 };
constexpr std::array verifyNoKeys { "verifyNo"_L1, "VerifyNo"_L1, "actionNo"_L1, "ActionNo"_L1 };
constexpr std::array ticketKeys { "ticketCode"_L1, "TicketCode"_L1, "Code"_L1, "code"_L1, "CouponCode"_L1,
    "couponCode"_L1 };
constexpr std::array verifyTimeKeys { "CreateTime"_L1, "createTime"_L1, "VerifyTime"_L1, "verifyTime"_L1, "UseTime"_L1,
    "useTime"_L1 };
constexpr std::array phoneKeys { "OrderMobile"_L1, "orderMobile"_L1, "mobile"_L1, "Mobile"_L1, "phone"_L1, "Phone"_L1 };
// Unlike discountYuanKeys this list has no coupon aliases, so a CouponAmount in a group-buy record
// is not read as its discount.
constexpr std::array groupDiscountKeys { "DiscountAmount"_L1, "discountAmount"_L1, "discount_amount"_L1 };
constexpr std::array merchantDiscountKeys { "Mdiscount"_L1, "mdiscount"_L1, "merchantDiscount"_L1 };
constexpr std::array platformDiscountKeys { "Pdiscount"_L1, "pdiscount"_L1, "platformDiscount"_L1 };
constexpr std::array speechKeys { "speechText"_L1, "SpeechText"_L1, "voiceText"_L1, "VoiceText"_L1, "broadcastText"_L1,
    "BroadcastText"_L1 };

// buildGroupBuyNoticeBody compares the platform with this constant to decide on the spoken text,
// so groupBuyPlatformText has to return exactly this spelling.
const QString zelPlatform = QStringLiteral("NorvalyZelmart");

QString textOf(const QJsonObject& object, Keys keys)
{
    return pushValueText(firstJsonValue(object, keys));
}

// Yuan aliases first; cent aliases (divided by 100) only when the yuan value is not above 0.
double yuanThenCents(const QJsonObject& object, Keys yuanKeys, Keys centsKeys)
{
    // With Amount 0 and totalFee 1250 the result is 12.5. Negative values are passed over like
    // zero, so the result is never below 0.
    if (const double yuan = readPushNumber(object, yuanKeys); yuan > 0)
        return yuan;
    if (const double cents = readPushNumber(object, centsKeys); cents > 0)
        return cents / 100.0;
    return 0;
}

// Compares the whole text, which suits short codes: "union" matches "UNION" but not "reunion".
bool equalsAnyCaseless(const QString& text, std::initializer_list<QLatin1StringView> words)
{
    for (QLatin1StringView word : words) {
        if (text.compare(word, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Matches anywhere inside the text, so a platform name is found with other words around it.
bool containsAnyCaseless(const QString& text, std::initializer_list<QStringView> parts)
{
    for (QStringView part : parts) {
        if (text.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

qint64 readPlatformType(const QJsonObject& record)
{
    const QJsonValue value = firstJsonValue(record, platformTypeKeys);
    // The type may arrive as a number or as text such as "2". Anything unreadable gives 0, which
    // stands for none of the platforms in groupBuyPlatformText.
    if (value.isDouble())
        return JsonRead::truncateToInt64(value.toDouble());
    return JsonRead::parseInt64Text(value.toString().trimmed()).value_or(0);
}

// The value as text; a zero number (0, 0.00) counts as no id.
QString pushIdText(const QJsonValue& value)
{
    const QString text = pushValueText(value).trimmed();
    if (text.isEmpty())
        return {};
    // Without this, records carrying 0 as a placeholder would share one id, and with it one
    // dedupKey. Text that does not parse as a number is kept as it is.
    if (const std::optional<double> number = JsonRead::parseDecimalText(text); number && std::abs(*number) <= 1e-12)
        return {};
    return text;
}

} // namespace

// Null, missing values, arrays and objects all give empty text, so callers need no type check of
// their own.
QString pushValueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double: {
        const double v = value.toDouble();
        // The tests below compare the value with its whole part. Both are raised by 1 in the
        // rounding test, because a relative comparison fails close to 0: 0.00000000000001 is
        // written as "0" and 5.0000000000001 as "5". The separate case for a whole part of 0 also
        // avoids "-0".
        const double t = std::trunc(v);
        // Whole numbers are written from the parsed integer, so order numbers beyond 2^53 keep every digit.
        if (v == t && std::abs(v) < 9.2e18)
            return QString::number(JsonRead::numberToInt64(value));
        // A whole number up to rounding noise is written without its fraction.
        if (std::abs((v + 1) - (t + 1)) * 1e12 <= qMin(std::abs(v + 1), std::abs(t + 1)))
            return t == 0 ? u"0"_s : QString::number(t, 'f', 0);
        // Fifteen significant digits hide the noise of binary fractions: the sum of 0.1 and 0.2 is
        // written as 0.3.
        return QString::asprintf("%.15g", v);
    }
    default:
        return {};
    }
}

double readPushNumber(const QJsonObject& object, Keys keys)
{
    const QJsonValue value = firstJsonValue(object, keys);
    if (value.isDouble())
        return value.toDouble();
    // Text is read as a decimal number, and unreadable text counts as 0, so a caller cannot tell a
    // missing value from a real zero.
    return JsonRead::parseDecimalText(value.toString().trimmed()).value_or(0);
}

QString readPushId(const QJsonObject& object, Keys keys)
{
    return pushIdText(firstJsonValue(object, keys));
}

double readPaymentYuanAmount(const QJsonObject& payment)
{
    return yuanThenCents(payment, amountYuanKeys, amountCentsKeys);
}

double readCouponDiscountYuan(const QJsonObject& payment)
{
    return yuanThenCents(payment, discountYuanKeys, discountCentsKeys);
}

double readGroupBuyDiscount(const QJsonObject& record)
{
    // A positive total wins. Otherwise the shares of merchant and platform are added: 3 and 2 give
    // 5, and a missing share counts as 0.
    if (const double discount = readPushNumber(record, groupDiscountKeys); discount > 0)
        return discount;
    return readPushNumber(record, merchantDiscountKeys) + readPushNumber(record, platformDiscountKeys);
}

// held may be null; the lookup then works from the payment alone. The aliases are the same either
// way, and a payer id of zero comes back as empty text.
QString readPayerId(const QJsonObject& payment, const JsonRead::KeySet* held)
{
    return pushIdText(held ? firstJsonValue(payment, payerKeys, *held) : firstJsonValue(payment, payerKeys));
}

// Maps the known codes and names to one display name each and returns anything else trimmed but
// otherwise unchanged. buildPaymentNoticeBody compares the result with two of these names to
// choose the payer field, so they must be changed together. The first match wins: a text naming
// both 微信 and 拉卡拉 gives 微信.
QString pushPaymentMethodName(const QJsonObject& payment)
{
    const QString s = textOf(payment, methodKeys).trimmed();
    if (equalsAnyCaseless(s, { "wx"_L1, "wechat"_L1, "wxpay"_L1 }) || s.contains(u"微信"))
        return QStringLiteral("微信");
    if (equalsAnyCaseless(s, { "alipay"_L1, "ali"_L1 }) || s.contains(u"支付宝"))
        return QStringLiteral("支付宝");
    if (equalsAnyCaseless(s, { "unionpay"_L1, "unpay"_L1, "union"_L1 }) || s.contains(u"银联") || s.contains(u"云闪付"))
        return QStringLiteral("银联");
    if (equalsAnyCaseless(s, { "dc"_L1 }) || s.contains(u"数字"))
        return QStringLiteral("数字货币");
    if (equalsAnyCaseless(s, { "lakala_mis_card"_L1, "lakala_mis_scan"_L1 }) || s.contains(u"拉卡拉"))
        return QStringLiteral("拉卡拉POS");
    return s;
}

// The platform's own text decides first, then the type number, then the provider mark. A record
// with unrecognised text and type 2 is therefore 抖音; only when all three fail is the text returned
// as it came.
QString groupBuyPlatformText(const QJsonObject& record)
{
    const QString s = textOf(record, platformTextKeys).trimmed();
    if (containsAnyCaseless(s, { u"Zelmart", u"zel" }))
        return zelPlatform;
    if (containsAnyCaseless(s, { u"美团", u"meituan" }))
        return QStringLiteral("美团");
    if (containsAnyCaseless(s, { u"抖", u"douyin" }))
        return QStringLiteral("抖音");
    switch (readPlatformType(record)) {
    case 1:
        return QStringLiteral("美团");
    case 2:
        return QStringLiteral("抖音");
    case 3:
        return zelPlatform;
    default:
        break;
    }
    // Unlike the text tests above, this one is exact and sensitive to case.
    if (textOf(record, providerKeys) == u"zel")
        return zelPlatform;
    return s;
}

QJsonObject buildPaymentNoticeBody(const PaymentNotice& notice)
{
    const QJsonObject& payment = notice.json;
    QJsonObject body;
    body.insert(u"orderNo"_s, textOf(payment, orderNoKeys));
    body.insert(u"amount"_s, readPaymentYuanAmount(payment));
    const QString method = pushPaymentMethodName(payment);
    body.insert(u"payMethod"_s, method);
    body.insert(u"payTime"_s, textOf(payment, payTimeKeys));
    // The payer id goes into a field named after its payment method. For any other method it is
    // left out, as neither field would fit.
    if (const QString& payer = notice.payerId; !payer.isEmpty()) {
        if (method == u"支付宝")
            body.insert(u"alipayUserId"_s, payer);
        else if (method == u"微信")
            body.insert(u"subOpenId"_s, payer);
    }
    body.insert(u"couponName"_s, textOf(payment, couponNameKeys));
    body.insert(u"discountAmount"_s, readCouponDiscountYuan(payment));
    body.insert(u"storeName"_s, textOf(payment, storeNameKeys));
    body.insert(u"remark"_s, textOf(payment, remarkKeys));
    return body;
}

QJsonObject buildGroupBuyNoticeBody(const QJsonArray& records)
{
    // Only the first record supplies the fields, while the quantity is the number of all records.
    // An empty array gives a body with empty texts and quantity 0.
    const QJsonObject record = records.isEmpty() ? QJsonObject() : records.first().toObject();
    const qsizetype count = records.size();
    QJsonObject body;
    body.insert(u"orderNo"_s, textOf(record, useRecordIdKeys));
    const QString product = textOf(record, productKeys);
    body.insert(u"productName"_s, product);
    const QString platform = groupBuyPlatformText(record);
    body.insert(u"platform"_s, platform);
    body.insert(u"verifyQuantity"_s, count);
    // Both fields appear only with a usable number: verifyNo 123 gives the dedupKey "verify:123",
    // and a number of 0 gives neither.
    if (const QString verifyNo = readPushId(record, verifyNoKeys); !verifyNo.isEmpty()) {
        body.insert(u"verifyNo"_s, verifyNo);
        body.insert(u"dedupKey"_s, QStringLiteral("verify:%1").arg(verifyNo));
    }
    if (const QString ticket = textOf(record, ticketKeys); !ticket.isEmpty())
        body.insert(u"ticketCode"_s, ticket);
    body.insert(u"verifyTime"_s, textOf(record, verifyTimeKeys));
    body.insert(u"mobile"_s, textOf(record, phoneKeys));
    body.insert(u"discountAmount"_s, readGroupBuyDiscount(record));
    // A text supplied in the record takes precedence. Without one, a sentence is made up for a
    // single platform, and for the others the field is absent.
    if (const QString speech = textOf(record, speechKeys); !speech.isEmpty()) {
        body.insert(u"speechText"_s, speech);
    } else if (platform == zelPlatform) {
        // Product and count are filled in by one arg call, so a product name that itself contains
        // "%2" is not replaced by the count.
        body.insert(u"speechText"_s,
            product.isEmpty()
                ? QStringLiteral("NorvalyZelmart核销成功，核销%1份").arg(count)
                : QStringLiteral("NorvalyZelmart核销成功，%1，核销%2份").arg(product, QString::number(count)));
    }
    return body;
}

} // namespace ExternalPushBodies
