#pragma once

#include "backend/ApiResult.h"
#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// Tolerant readers of one payment order record as the backend sends it: the same figure arrives
// under several keys, as a number or as text, in yuan or in cents. Money comes out as integer
// cents by the station's one yuan rule (Money), so an order reads the same here as in a push.
// A reader that takes `held` may be given the order's own key set, made once for many readers:
// it reads the same, without searching the order for the aliases it does not hold.

// The value under key, looked up only when the key set (the object's own; none means look) holds
// it: most aliases of a list are absent, and the set answers for them without a search of the object.
inline QJsonValue heldValue(const QJsonObject& object, QLatin1StringView key, const JsonRead::KeySet* held)
{
    return held && !held->contains(key) ? QJsonValue(QJsonValue::Undefined) : object.value(key);
}

// Whether the object has the key, answered by its key set when given.
inline bool holdsKey(const QJsonObject& object, QLatin1StringView key, const JsonRead::KeySet* held)
{
    return held ? held->contains(key) : object.contains(key);
}

// JsonRead::firstAccepted over the aliases that the object's key set (every alias when none) holds.
template <typename Convert>
auto firstAcceptedHeld(const QJsonObject& object, JsonRead::Keys keys, Convert convert, const JsonRead::KeySet* held)
    -> decltype(convert(QJsonValue()))
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = heldValue(object, key, held);
        if (value.isUndefined() || value.isNull())
            continue;
        if (auto converted = convert(value))
            return converted;
    }
    return {};
}

// The amount charged: "amountCents"/"AmountCents" when present (whole numbers only, else 0), else
// the first yuan figure under "Amount", "amount", "money", "totalAmount".
qint64 orderFieldAmountCents(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
// The discount carried by coupons.
qint64 orderFieldCouponCents(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
// The amount refunded so far: a refund total field wins over the sum of the refund list.
qint64 orderFieldRefundCents(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);

// 0 not paid, 1 paid, 2 refunded in part or whole, other numbers as sent (a failed payment).
// Integer texts read as their numbers; other texts by the payment status words, where a failed
// or closed payment gives failedStatusCode.
int orderStatusCode(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
inline constexpr int failedStatusCode = -1;
// Whether the order's money reached the merchant: codes 1 and 2 only.
bool isPaidStatusCode(int code);

struct PaidOrderSummary {
    int count = 0;
    qint64 netCents = 0;

    // One order counted: a paid one adds what is left of its amount after coupon and refund
    // (netCents), never less than 0; an unpaid one adds nothing.
    void addOrder(bool paid, qint64 orderNetCents)
    {
        if (!paid)
            return;
        ++count;
        if (orderNetCents > 0)
            netCents += orderNetCents;
    }

    bool operator==(const PaidOrderSummary&) const = default;
    PaidOrderSummary& operator+=(const PaidOrderSummary& other)
    {
        count += other.count;
        netCents += other.netCents;
        return *this;
    }
};
// Paid orders counted; each adds what is left of its amount after coupon and refund, never less than 0.
PaidOrderSummary summarizePaidOrders(const QJsonArray& orders);
// The same over the orders from index first up to, not including, last; the parts of a list add up to its whole.
PaidOrderSummary summarizePaidOrders(const QJsonArray& orders, qsizetype first, qsizetype last);

// "wx", "alipay", "unionpay", "dc", "lakala", or the text trimmed and lower-cased.
QString paymentChannelKey(const QString& text);
// The channel key of the first non-blank method text of the order; empty when there is none.
QString orderFieldPaymentMethod(const QJsonObject& order, const JsonRead::KeySet* held = nullptr);
// The records whose channel matches payType; every record for an empty or "all" filter.
QJsonArray filterOrdersByPayType(const QJsonArray& records, const QString& payType);

// The one order of an order-detail answer; empty for a list answer or data that is no object.
QJsonObject orderRecordFromResult(const ApiResult& result);
