/*
 * Adds up in whole cents what one shop took through certain payment channels, net of coupons and
 * refunds, and builds the settings key for the reminder. The sum first checks that the answer has
 * a list and that the list is complete, then takes each order through shop, channel, status and
 * duplicate checks before reading its money fields. An order that does not count is passed over,
 * but a reading that fails ends the sum at once with an invalid result. Amounts are capped and
 * additions checked, so the total cannot wrap.
 */
#include "MonthlyReceiptReminder.h"

#include "OrderFieldReaders.h"
#include "OrderRecords.h"
#include "backend/ApiResultJson.h"
#include "core/JsonRead.h"
#include "core/Money.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSet>

#include <array>
#include <cmath>
#include <limits>

namespace {

using L = QLatin1StringView;

constexpr std::array<L, 7> shopIdKeys { L("shopId"), L("ShopId"), L("shop_id"), L("storeId"), L("StoreId"),
    L("merchantId"), L("MerchantId") };
constexpr std::array<L, 8> listKeys { L("records"), L("list"), L("items"), L("rows"), L("Records"), L("List"),
    L("Items"), L("Rows") };
constexpr std::array<L, 2> centsKeys { L("amountCents"), L("AmountCents") };
// The order is a precedence: an order holding both "Amount" and "money" is read from "Amount".
constexpr std::array<L, 4> yuanAmountKeys { L("Amount"), L("amount"), L("money"), L("totalAmount") };
constexpr std::array<L, 5> couponKeys { L("CouponAmount"), L("couponAmount"), L("coupon_amount"), L("coupon_fee"),
    L("CouponFee") };
constexpr std::array<L, 2> refundKeys { L("RefundAmount"), L("refundAmount") };
constexpr std::array<L, 2> refundEntryKeys { L("Amount"), L("amount") };
// Well below 2^53, so every whole number of cents up to it is exact as a double.
constexpr double maxCents = 9e14;

const CentsReading invalid {};

// Expects a total and a value that are not negative. The room left is compared instead of the sum,
// which could itself overflow; on false the total is unchanged.
bool addChecked(qint64& total, qint64 value)
{
    if (value > std::numeric_limits<qint64>::max() - total)
        return false;
    total += value;
    return true;
}

CentsReading refundListCents(const QJsonObject& order)
{
    // Presence decides, not content: a null "RefundList" hides a filled "refundList" and counts as
    // no refunds.
    const QJsonValue list
        = order.contains(L("RefundList")) ? order.value(L("RefundList")) : order.value(L("refundList"));
    if (list.isNull() || list.isUndefined())
        return { 0, true };
    if (!list.isArray())
        return invalid;
    qint64 sum = 0;
    for (const QJsonValue& element : list.toArray()) {
        // An element that is no object becomes an empty one, lacks the required amount and so
        // makes the list invalid.
        const QJsonObject entry = element.toObject();
        // An entry without a status counts as refunded; one whose status does not read as 1 is
        // left out.
        if (entry.contains(L("status")) && JsonRead::toInt64(entry.value(L("status"))) != std::optional<qint64>(1))
            continue;
        const CentsReading amount = jsonCentsByKeys(entry, refundEntryKeys, true, false);
        if (!amount.valid || !addChecked(sum, amount.cents))
            return invalid;
    }
    return { sum, true };
}

} // namespace

CentsReading jsonCentsByKeys(
    const QJsonObject& order, std::span<const QLatin1StringView> keys, bool required, bool centsKeys)
{
    for (L key : keys) {
        const QJsonValue value = order.value(key);
        if (value.isNull() || value.isUndefined())
            continue;
        qint64 cents = 0;
        if (centsKeys) {
            const std::optional<double> number = JsonRead::toDouble(value);
            // An unusable value ends the search; a good number under a later key is not tried.
            if (!number || !std::isfinite(*number) || *number < 0 || *number > maxCents)
                return invalid;
            // Half a cent rounds up, 1250.5 to 1251. Adding 0.5 and cutting off works only because
            // negative numbers were refused above.
            cents = qint64(*number + 0.5);
        } else {
            // Yuan go through the station's one decimal rule, so 12.5 is 1250 here as everywhere.
            const std::optional<qint64> converted = Money::yuanValueToCents(value);
            if (!converted || *converted < 0 || double(*converted) > maxCents)
                return invalid;
            cents = *converted;
        }
        return { cents, true };
    }
    return { 0, !required };
}

QString orderShopIdText(const QJsonObject& order)
{
    const qint64 id = jsonIntegerByKeys(order, shopIdKeys);
    return id > 0 ? QString::number(id) : QString();
}

CentsReading sumMonthlyPaidCents(const QJsonValue& data, const QString& shopIdText)
{
    const QJsonArray orders = recordsArray(data);
    // A bare array is taken as it is. An object must hold an array under a known key: an empty
    // list is a valid 0, whereas no list at all must not pass for a month without takings.
    if (!data.isArray()) {
        if (!data.isObject())
            return invalid;
        const QJsonObject object = data.toObject();
        bool hasList = false;
        for (L key : listKeys)
            hasList = hasList || object.value(key).isArray();
        if (!hasList)
            return invalid;
        // A total above what the answer lists means this is only part of the month.
        for (L key : { L("total"), L("totalCount") }) {
            // A total of 120 with 100 orders listed is refused, 100 with 100 passes. A total that
            // cannot be read counts as 0 and refuses nothing.
            if (object.contains(key) && JsonRead::toInt64(object.value(key)).value_or(0) > orders.size())
                return invalid;
        }
    }

    qint64 total = 0;
    QSet<QString> seenIds;
    for (const QJsonValue& element : orders) {
        if (!element.isObject())
            return invalid;
        const QJsonObject order = element.toObject();
        const QString shop = orderShopIdText(order);
        // An order without a shop id is accepted as this shop's. The test comes before the channel
        // filter, so a foreign order spoils the month even if its payment would not count.
        if (!shop.isEmpty() && shop != shopIdText)
            return invalid;
        const QString channel = orderFieldPaymentMethod(order);
        // Other channels drop out before status and amounts are read, so an unreadable field in
        // them does no harm.
        if (channel != L("wx") && channel != L("alipay") && channel != L("unionpay") && channel != L("dc"))
            continue;
        const QJsonValue statusValue
            = order.contains(L("Status")) ? order.value(L("Status")) : order.value(L("status"));
        const std::optional<qint64> status = JsonRead::toInt64(statusValue);
        if (!status)
            return invalid;
        if (*status != 1 && *status != 2)
            continue;
        const QString id = jsonScalarText(order.contains(L("id")) ? order.value(L("id")) : order.value(L("Id")));
        // Only orders that passed the status test are remembered, so a skipped row does not hide a
        // later countable one with the same id. Rows without an id cannot be matched and each of
        // them counts.
        if (!id.isEmpty()) {
            if (seenIds.contains(id))
                continue;
            seenIds.insert(id);
        }

        // Once a cents key is present the yuan keys are not consulted, even if the cents turn out
        // unreadable.
        const bool hasCents = JsonRead::containsAnyKey(order, centsKeys);
        const CentsReading amount = hasCents ? jsonCentsByKeys(order, centsKeys, true, true)
                                             : jsonCentsByKeys(order, yuanAmountKeys, true, false);
        const CentsReading coupon = jsonCentsByKeys(order, couponKeys, false, false);
        // A refund total on the order takes the place of the refund list; adding both would
        // subtract the same refund twice.
        const CentsReading refund = JsonRead::containsAnyKey(order, refundKeys)
            ? jsonCentsByKeys(order, refundKeys, false, false)
            : refundListCents(order);
        if (!amount.valid || !coupon.valid || !refund.valid)
            return invalid;
        // 10000 paid with a 1500 coupon and 9000 refunded is 8500 - 9000, taken as 0. No order
        // falls below 0, so one refunded too far cannot eat into the takings of the others.
        const qint64 net = std::max<qint64>(0, std::max<qint64>(0, amount.cents - coupon.cents) - refund.cents);
        if (!addChecked(total, net))
            return invalid;
    }
    return { total, true };
}

QString monthlyReceiptReminderKey(const QString& account, qint64 shopId)
{
    // The hex digest keeps slashes and other special characters of the account out of the key, and
    // it holds no "%", so the second arg call cannot replace anything inside it.
    const QByteArray digest = QCryptographicHash::hash(account.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("monthlyReceiptReminder/%1/%2").arg(QString::fromLatin1(digest)).arg(shopId);
}
