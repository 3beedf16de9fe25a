#include "OrderRecords.h"

#include "core/JsonRead.h"
#include "core/Money.h"
#include "core/PaymentStatusText.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

using L = QLatin1StringView;

constexpr std::array<L, 4> amountKeys { L("Amount"), L("amount"), L("money"), L("totalAmount") };
constexpr std::array<L, 5> couponKeys { L("CouponAmount"), L("couponAmount"), L("coupon_amount"), L("coupon_fee"),
    L("CouponFee") };
constexpr std::array<L, 2> refundEntryKeys { L("Amount"), L("amount") };
constexpr std::array<L, 18> paymentMethodKeys { L("PaymentStr"), L("paymentStr"), L("PaymentMethodStr"),
    L("paymentMethodStr"), L("PayTypeStr"), L("payTypeStr"), L("ChannelStr"), L("channelStr"), L("payType"),
    L("PayType"), L("paymentMethod"), L("PaymentMethod"), L("payMethod"), L("PayMethod"), L("channel"), L("Channel"),
    L("payChannel"), L("PayChannel") };
constexpr std::array<L, 8> listKeys { L("records"), L("list"), L("items"), L("rows"), L("Records"), L("List"),
    L("Items"), L("Rows") };
constexpr std::array<L, 6> orderWrapperKeys { L("order"), L("Order"), L("detail"), L("Detail"), L("transaction"),
    L("Transaction") };

// The first alias holding yuan as a number or decimal text, in cents; 0 when none does.
qint64 centsByKeys(const QJsonObject& object, JsonRead::Keys keys, const JsonRead::KeySet* held = nullptr)
{
    return firstAcceptedHeld(object, keys, Money::yuanValueToCents, held).value_or(0);
}

// A JSON number that is a whole number within range; nothing for fractions and other kinds.
template <typename Int> std::optional<Int> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number || number < double(std::numeric_limits<Int>::min())
        || number > double(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return Int(number);
}

// A status text as the payment readers read it: "3" and "-1" are the codes they spell, and a
// failed or negated word ("FAILED", "支付失败", "没有成功") is a failed payment, not takings.
int statusCodeOfText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (const std::optional<qint32> code = JsonRead::parseInt32Text(trimmed))
        return *code;
    if (trimmed.contains(L("refund"), Qt::CaseInsensitive))
        return 2;
    switch (classifyStatusText(trimmed)) {
    case PaymentQueryStatus::Success:
        return 1;
    case PaymentQueryStatus::Pending:
        return 0;
    case PaymentQueryStatus::Failed:
    case PaymentQueryStatus::Cancelled:
        return failedStatusCode;
    case PaymentQueryStatus::Unknown:
        break;
    }
    // A text that names no state (empty, true) reads as a record without a status.
    return 1;
}

} // namespace

qint64 orderFieldAmountCents(const QJsonObject& order, const JsonRead::KeySet* held)
{
    // A cents field, when present, decides alone: its text or fraction is not guessed at.
    for (L key : { L("amountCents"), L("AmountCents") }) {
        if (holdsKey(order, key, held))
            return wholeNumber<qint64>(order.value(key)).value_or(0);
    }
    return centsByKeys(order, amountKeys, held);
}

qint64 orderFieldCouponCents(const QJsonObject& order, const JsonRead::KeySet* held)
{
    return centsByKeys(order, couponKeys, held);
}

qint64 orderFieldRefundCents(const QJsonObject& order, const JsonRead::KeySet* held)
{
    const QJsonValue total = holdsKey(order, L("RefundAmount"), held) ? order.value(L("RefundAmount"))
                                                                      : heldValue(order, L("refundAmount"), held);
    if (const std::optional<qint64> cents = Money::yuanValueToCents(total))
        return *cents;
    const QJsonValue list = heldValue(order, L("RefundList"), held);
    const QJsonArray entries = list.isArray() ? list.toArray() : heldValue(order, L("refundList"), held).toArray();
    qint64 sum = 0;
    for (const QJsonValue& entry : entries)
        sum += centsByKeys(entry.toObject(), refundEntryKeys);
    return sum;
}

int orderStatusCode(const QJsonObject& order, const JsonRead::KeySet* held)
{
    // A "Status" present as null is used as it is; only an absent one falls through.
    const QJsonValue value
        = holdsKey(order, L("Status"), held) ? order.value(L("Status")) : heldValue(order, L("status"), held);
    if (value.isUndefined())
        return 1;
    if (value.isDouble())
        return wholeNumber<int>(value).value_or(0);
    return statusCodeOfText(value.toString());
}

bool isPaidStatusCode(int code)
{
    // Any other code is a payment that failed or never settled: it brought in nothing.
    return code == 1 || code == 2;
}

PaidOrderSummary summarizePaidOrders(const QJsonArray& orders)
{
    return summarizePaidOrders(orders, 0, orders.size());
}

PaidOrderSummary summarizePaidOrders(const QJsonArray& orders, qsizetype first, qsizetype last)
{
    PaidOrderSummary summary;
    for (qsizetype i = std::max<qsizetype>(first, 0); i < std::min(last, orders.size()); ++i) {
        const QJsonObject order = orders.at(i).toObject();
        if (isPaidStatusCode(orderStatusCode(order)))
            summary.addOrder(
                true, orderFieldAmountCents(order) - orderFieldCouponCents(order) - orderFieldRefundCents(order));
    }
    return summary;
}

QString paymentChannelKey(const QString& text)
{
    const QString t = text.trimmed().toLower();
    const auto is = [&t](std::initializer_list<const char*> keys) {
        for (const char* key : keys) {
            if (t == QLatin1StringView(key))
                return true;
        }
        return false;
    };
    const auto contains = [&t](const char16_t* word) { return t.contains(QStringView(word)); };
    if (is({ "wx", "wechat" }) || contains(u"微信"))
        return QStringLiteral("wx");
    if (is({ "alipay" }) || contains(u"支付宝"))
        return QStringLiteral("alipay");
    if (is({ "unionpay", "unpay" }) || contains(u"银联") || contains(u"云闪付"))
        return QStringLiteral("unionpay");
    if (is({ "dc", "digital_cny", "digital-cny", "ecny", "e-cny" }) || contains(u"数字人民币") || contains(u"数字货币"))
        return QStringLiteral("dc");
    if (is({ "lakala", "lakala_mis_card", "lakala_mis_scan", "lakala_pos" }) || contains(u"拉卡拉"))
        return QStringLiteral("lakala");
    return t;
}

QString orderFieldPaymentMethod(const QJsonObject& order, const JsonRead::KeySet* held)
{
    QString method;
    for (L key : paymentMethodKeys) {
        method = JsonRead::trimmedString(heldValue(order, key, held));
        if (!method.isEmpty())
            break;
    }
    return method.isEmpty() ? QString() : paymentChannelKey(method);
}

QJsonArray filterOrdersByPayType(const QJsonArray& records, const QString& payType)
{
    const QString key = paymentChannelKey(payType);
    if (key.isEmpty() || key == L("all"))
        return records;
    QJsonArray filtered;
    for (const QJsonValue& element : records) {
        if (element.isObject() && orderFieldPaymentMethod(element.toObject()) == key)
            filtered.append(element);
    }
    return filtered;
}

QJsonObject orderRecordFromResult(const ApiResult& result)
{
    const QJsonValue data = result.data();
    if (!data.isObject())
        return {};
    const QJsonObject object = data.toObject();
    for (L key : listKeys) {
        if (object.value(key).isArray())
            return {};
    }
    for (L key : orderWrapperKeys) {
        const QJsonValue inner = object.value(key);
        if (inner.isObject())
            return inner.toObject();
    }
    return object;
}
