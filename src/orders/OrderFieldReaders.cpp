#include "OrderFieldReaders.h"

#include "OrderRecords.h"
#include "core/Money.h"

#include <QHash>
#include <QJsonArray>
#include <QVarLengthArray>

#include <algorithm>

#include <array>
#include <cmath>

namespace {

using L = QLatin1StringView;

constexpr std::array<L, 6> shopNameKeys { L("ShopName"), L("shopName"), L("storeName"), L("StoreName"),
    L("MerchantName"), L("merchantName") };
constexpr std::array<L, 4> terminalNameKeys { L("TerminalName"), L("terminalName"), L("terminal"), L("Terminal") };
constexpr std::array<L, 15> terminalCodeKeys { L("TerminalCode"), L("terminalCode"), L("terminal_code"),
    L("PaymentTerminalNo"), L("paymentTerminalNo"), L("payment_terminal_no"), L("PaymentTerminalId"),
    L("paymentTerminalId"), L("payment_terminal_id"), L("AuthCode"), L("authCode"), L("AuthorizeCode"),
    L("authorizeCode"), L("AuthorizationCode"), L("authorizationCode") };
constexpr std::array<L, 21> thirdPartyNoKeys { L("NativeId"), L("nativeId"), L("native_id"), L("thirdPartyOrderNo"),
    L("ThirdPartyOrderNo"), L("third_party_order_no"), L("thirdOrderNo"), L("ThirdOrderNo"), L("third_order_no"),
    L("wechatOrderNo"), L("WechatOrderNo"), L("wechat_order_no"), L("wxOrderNo"), L("WxOrderNo"), L("wx_order_no"),
    L("alipayTradeNo"), L("AlipayTradeNo"), L("alipay_trade_no"), L("unionPayOrderNo"), L("UnionPayOrderNo"),
    L("union_pay_order_no") };
constexpr std::array<L, 7> subOpenIdKeys { L("SubOpenId"), L("subOpenId"), L("sub_openid"), L("subOpenID"),
    L("SubOpenID"), L("subOpenid"), L("SubOpenid") };
constexpr std::array<L, 20> alipayUserIdKeys { L("buyer_id"), L("buyerId"), L("BuyerId"), L("buyer_user_id"),
    L("buyerUserId"), L("BuyerUserId"), L("buyerUserID"), L("BuyerUserID"), L("alipayUserId"), L("AlipayUserId"),
    L("alipayUserID"), L("AlipayUserID"), L("alipay_user_id"), L("alipayUid"), L("AlipayUid"), L("alipay_uid"),
    L("openId"), L("OpenId"), L("openid"), L("OpenID") };
constexpr std::array<L, 2> fixedFeeKeys { L("FixedFee"), L("fixedFee") };
constexpr std::array<L, 4> feeKeys { L("Fee"), L("fee"), L("serviceFee"), L("ServiceFee") };
constexpr std::array<L, 4> formListKeys { L("FieldList"), L("fieldList"), L("fields"), L("Fields") };
constexpr std::array<L, 3> formLabelKeys { L("Name"), L("name"), L("label") };
constexpr std::array<L, 2> formValueKeys { L("Value"), L("value") };

constexpr std::array<L, 52> discountNameKeysNested { L("CouponName"), L("couponName"), L("coupon_name"),
    L("CouponTitle"), L("couponTitle"), L("coupon_title"), L("CouponSource"), L("couponSource"), L("coupon_source"),
    L("DiscountSource"), L("discountSource"), L("discount_source"), L("PromotionSource"), L("promotionSource"),
    L("promotion_source"), L("ActivitySource"), L("activitySource"), L("activity_source"), L("DiscountTypeStr"),
    L("discountTypeStr"), L("discount_type_str"), L("CouponTypeStr"), L("couponTypeStr"), L("coupon_type_str"),
    L("DiscountName"), L("discountName"), L("discount_name"), L("ActivityName"), L("activityName"), L("activity_name"),
    L("PromotionName"), L("promotionName"), L("promotion_name"), L("MarketingName"), L("marketingName"),
    L("marketing_name"), L("PreferentialName"), L("preferentialName"), L("preferential_name"), L("PreferentialTitle"),
    L("preferentialTitle"), L("preferential_title"), L("FullReductionName"), L("fullReductionName"),
    L("full_reduction_name"), L("RuleName"), L("ruleName"), L("rule_name"),
    // Generic names only mean a discount inside a discount object, never on the order itself.
    L("Name"), L("name"), L("Title"), L("title") };
constexpr std::array<L, 49> discountContainerKeys { L("Coupon"), L("coupon"), L("Coupons"), L("coupons"),
    L("CouponInfo"), L("couponInfo"), L("coupon_info"), L("CouponList"), L("couponList"), L("coupon_list"),
    L("Discount"), L("discount"), L("DiscountInfo"), L("discountInfo"), L("discount_info"), L("DiscountList"),
    L("discountList"), L("discount_list"), L("Promotion"), L("promotion"), L("PromotionInfo"), L("promotionInfo"),
    L("PromotionList"), L("promotionList"), L("promotion_list"), L("Activity"), L("activity"), L("ActivityInfo"),
    L("activityInfo"), L("ActivityList"), L("activityList"), L("activity_list"), L("Marketing"), L("marketing"),
    L("MarketingInfo"), L("marketingInfo"), L("MarketingList"), L("marketingList"), L("marketing_list"),
    L("Preferential"), L("preferential"), L("PreferentialInfo"), L("preferentialInfo"), L("PreferentialList"),
    L("preferentialList"), L("preferential_list"), L("PayInfo"), L("payInfo"), L("pay_info") };
constexpr int discountMaxDepth = 4;
constexpr int genericNameRank = 48; // "Name", "name", "Title", "title": nested objects only
constexpr int containerRank = 100;

const QHash<QString, int>& discountKeyRanks()
{
    static const QHash<QString, int> ranks = [] {
        QHash<QString, int> r;
        for (int i = 0; i < int(discountNameKeysNested.size()); ++i)
            r.insert(QString(discountNameKeysNested[i]), i);
        for (int i = 0; i < int(discountContainerKeys.size()); ++i)
            r.insert(QString(discountContainerKeys[i]), containerRank + i);
        return r;
    }();
    return ranks;
}

constexpr std::array<L, 4> statusTextKeys { L("PayStatusStr"), L("payStatusStr"), L("statusText"), L("stateText") };
constexpr std::array<L, 2> refundFlagKeys { L("IsRefund"), L("isRefund") };
constexpr std::array<L, 6> paymentTextKeys { L("paymentMethod"), L("PaymentMethod"), L("PaymentStr"), L("paymentStr"),
    L("paymentText"), L("PaymentText") };

bool isWholeNumber(double v, qint64 t)
{
    const double a = v + 1.0;
    const double b = double(t) + 1.0;
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

// A non-empty scalar text that is not a zero written as a number.
QString identifierText(const QJsonValue& value)
{
    const QString text = jsonScalarText(value);
    if (text.isEmpty())
        return {};
    const std::optional<double> number = JsonRead::parseDecimalText(text);
    if (number && std::fabs(*number) <= 1e-12)
        return {};
    return text;
}

qint64 yuanCentsByKeys(const QJsonObject& order, JsonRead::Keys keys, const JsonRead::KeySet* held)
{
    return firstAcceptedHeld(order, keys, Money::yuanValueToCents, held).value_or(0);
}

} // namespace

qint64 jsonIntegerByKeys(const QJsonObject& object, JsonRead::Keys keys)
{
    return JsonRead::firstAccepted(object, keys, JsonRead::toInt64).value_or(0);
}

QString jsonScalarText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString().trimmed();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double v = value.toDouble();
        const qint64 t = JsonRead::truncateToInt64(v);
        // A whole number is written from the parsed integer: an order id beyond 2^53 keeps the
        // digits its double loses.
        if (isWholeNumber(v, t))
            return QString::number(JsonRead::numberToInt64(value));
        QString text = QString::number(v, 'f', 2);
        // Trailing zeros and a bare point go: 12.50 → 12.5, 0.00 → 0.
        while (text.endsWith(QLatin1Char('0')) && text.contains(QLatin1Char('.')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text;
    }
    default:
        return {};
    }
}

QString jsonTextByKeys(const QJsonObject& object, JsonRead::Keys keys, const JsonRead::KeySet* held)
{
    for (L key : keys) {
        QString text = jsonScalarText(heldValue(object, key, held));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString signedYuanText(qint64 cents)
{
    QString text = Money::centsToYuanText(cents < 0 ? -cents : cents);
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return cents < 0 ? QLatin1Char('-') + text : text;
}

QString orderFieldShopName(const QJsonObject& order, const JsonRead::KeySet* held)
{
    return jsonTextByKeys(order, shopNameKeys, held);
}

QString orderFieldTerminalName(const QJsonObject& order, const JsonRead::KeySet* held)
{
    return jsonTextByKeys(order, terminalNameKeys, held);
}

QString orderFieldTerminalCode(const QJsonObject& order, const JsonRead::KeySet* held)
{
    return jsonTextByKeys(order, terminalCodeKeys, held);
}

QString orderFieldThirdPartyNo(const QJsonObject& order, const JsonRead::KeySet* held)
{
    return jsonTextByKeys(order, thirdPartyNoKeys, held);
}

QString orderFieldSubOpenId(const QJsonObject& order, const JsonRead::KeySet* held)
{
    for (L key : subOpenIdKeys) {
        QString text = identifierText(heldValue(order, key, held));
        if (!text.isEmpty())
            return text;
    }
    return {};
}

QString orderFieldAlipayUserId(const QJsonObject& order, const JsonRead::KeySet* held)
{
    for (L key : alipayUserIdKeys) {
        QString text = identifierText(heldValue(order, key, held));
        if (text.startsWith(QLatin1String("2088")))
            return text;
    }
    return {};
}

qint64 orderFieldFeeCents(
    const QJsonObject& order, qint64 amountCents, qint64 refundCents, const JsonRead::KeySet* held)
{
    if (std::any_of(fixedFeeKeys.begin(), fixedFeeKeys.end(), [&](L key) { return holdsKey(order, key, held); }))
        return yuanCentsByKeys(order, fixedFeeKeys, held);
    const qint64 fee = yuanCentsByKeys(order, feeKeys, held);
    if (orderStatusCode(order, held) == 2 && amountCents >= 1 && refundCents >= 1) {
        const double kept = double(std::max<qint64>(amountCents - refundCents, 0));
        return std::llround(double(fee) * kept / double(amountCents));
    }
    return fee;
}

OrderTakings orderTakings(const QJsonObject& order, const JsonRead::KeySet* held)
{
    OrderTakings takings;
    takings.amountCents = orderFieldAmountCents(order, held);
    takings.couponCents = orderFieldCouponCents(order, held);
    takings.refundCents = orderFieldRefundCents(order, held);
    takings.statusCode = orderStatusCode(order, held);
    takings.paid = isPaidStatusCode(takings.statusCode);
    if (!takings.paid || takings.amountCents < 1)
        return takings;
    takings.feeCents = orderFieldFeeCents(order, takings.amountCents, takings.refundCents, held);
    takings.paidNetCents = std::max<qint64>(takings.amountCents - takings.refundCents, 0);
    takings.receivedCents = std::max<qint64>(takings.paidNetCents - takings.couponCents - takings.feeCents, 0);
    return takings;
}

QString orderFieldCustomForm(const QJsonObject& form)
{
    QJsonArray fields;
    for (L key : formListKeys) {
        const QJsonValue value = form.value(key);
        if (value.isArray()) {
            fields = value.toArray();
            break;
        }
    }
    QStringList lines;
    for (const QJsonValue& element : fields) {
        const QJsonObject entry = element.toObject();
        const QString label = jsonTextByKeys(entry, formLabelKeys);
        const QString value = jsonTextByKeys(entry, formValueKeys);
        if (label.isEmpty() && value.isEmpty())
            continue;
        lines.append(label + QStringLiteral("：") + value);
    }
    return lines.join(QLatin1Char('\n'));
}

std::span<const QLatin1StringView> discountSourceNameKeys(bool nested)
{
    const std::span<const QLatin1StringView> all(discountNameKeysNested);
    return nested ? all : all.first(all.size() - 4);
}

std::span<const QLatin1StringView> discountSourceContainerKeys()
{
    return discountContainerKeys;
}

void orderFieldDiscountSources(const QJsonValue& value, QStringList& sources, int depth)
{
    if (value.isNull() || value.isUndefined() || depth > discountMaxDepth)
        return;
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        if (!text.isEmpty() && !sources.contains(text))
            sources.append(text);
        return;
    }
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            orderFieldDiscountSources(element, sources, depth + 1);
        return;
    }
    if (!value.isObject())
        return;
    // Rather than looking up all hundred keys, the object's own (few) keys are ranked by their
    // place in the lists: name keys first, then containers, each in list order.
    const QJsonObject object = value.toObject();
    const QHash<QString, int>& ranks = discountKeyRanks();
    QVarLengthArray<std::pair<int, QJsonValue>, 8> found;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const auto rank = ranks.constFind(it.key());
        if (rank == ranks.constEnd() || (depth == 0 && rank.value() >= genericNameRank && rank.value() < containerRank))
            continue;
        found.append({ rank.value(), it.value() });
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [rank, inner] : found)
        orderFieldDiscountSources(inner, sources, depth + 1);
}

bool orderFieldHasRefund(const QJsonObject& order, qint64 refundCents, const JsonRead::KeySet* held)
{
    if (refundCents > 0 || orderStatusCode(order, held) == 2)
        return true;
    for (L key : refundFlagKeys) {
        const QJsonValue flag = heldValue(order, key, held);
        if (flag.isBool())
            return flag.toBool();
        if (flag.isString()) {
            const QString text = flag.toString().trimmed().toLower();
            if (text == L("true") || text == L("1"))
                return true;
        }
    }
    return false;
}

QString orderStatusLabel(const QJsonObject& order, qint64 amountCents, qint64 refundCents, const JsonRead::KeySet* held)
{
    if (orderFieldHasRefund(order, refundCents, held)) {
        const bool whole = refundCents >= amountCents && amountCents >= 1;
        return (whole ? QStringLiteral("已退款%1元") : QStringLiteral("已部分退款%1元"))
            .arg(signedYuanText(refundCents));
    }
    const QString backendText = jsonTextByKeys(order, statusTextKeys, held);
    if (!backendText.isEmpty())
        return backendText;
    switch (orderStatusCode(order, held)) {
    case 0:
        return QStringLiteral("待支付");
    case 1:
        return QStringLiteral("支付成功");
    case 2:
        return QStringLiteral("有退款");
    default:
        return QStringLiteral("支付失败");
    }
}

QString paymentCategoryLabel(const QJsonObject& order, const JsonRead::KeySet* held)
{
    const QString backendText = jsonTextByKeys(order, paymentTextKeys, held);
    if (!backendText.isEmpty())
        return backendText;
    const QString code = orderFieldPaymentMethod(order, held);
    if (code.isEmpty())
        return {};
    if (code == L("wx"))
        return QStringLiteral("微信");
    if (code == L("alipay"))
        return QStringLiteral("支付宝");
    if (code == L("unionpay"))
        return QStringLiteral("银联");
    if (code == L("dc"))
        return QStringLiteral("数字货币");
    if (code == L("lakala"))
        return QStringLiteral("拉卡拉POS");
    return QStringLiteral("其它");
}
