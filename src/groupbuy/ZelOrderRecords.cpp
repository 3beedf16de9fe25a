/*
 * Works out when an order was last acted on, which key identifies it, and how page summaries add
 * up. Keys are read from the given object itself, without the nested search of the tolerant
 * readers, so a value deeper down cannot stand in for a missing one. The functions share only the
 * key lists and small text helpers, and the sole object changed is the running summary passed in
 * by the caller.
 */
#include "ZelOrderRecords.h"

#include "ExactJsonText.h"

#include "backend/TolerantJson.h"
#include "core/JsonRead.h"

#include <QJsonArray>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array summaryCountKeys { "orderCount"_L1, "quantity"_L1, "verifiedQuantity"_L1, "availableQuantity"_L1 };
constexpr std::array summaryAmountKeys { "orderAmount"_L1, "originalAmount"_L1, "discountAmount"_L1,
    "refundedAmount"_L1, "verifiedAmount"_L1 };
// Order matters: an action's general time comes before its revocation time, and that before its
// verification time.
constexpr std::array actionTimeKeys { "actionTime"_L1, "actionTimeText"_L1, "revokedAt"_L1, "revokedAtText"_L1,
    "verifiedAt"_L1, "verifiedAtText"_L1 };
// From the latest kind of event to the earliest: last action, revocation, verification, payment,
// update, creation.
constexpr std::array orderTimeKeys { "latestActionAt"_L1, "latestActionAtText"_L1, "latestVerifyRevokedAt"_L1,
    "latestVerifyRevokedAtText"_L1, "latestVerifiedAt"_L1, "latestVerifiedAtText"_L1, "paidAt"_L1, "paidAtText"_L1,
    "updatedAt"_L1, "updatedAtText"_L1, "createdAt"_L1, "createdAtText"_L1 };
constexpr std::array orderKeyKeys { "id"_L1, "orderId"_L1, "orderNo"_L1 };

// Only the first key with a non-blank text counts; a later key is never a fallback for an
// unreadable earlier one.
QString firstNonBlankText(const QJsonObject& object, JsonRead::Keys keys)
{
    for (QLatin1StringView key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString().trimmed();
    }
    return {};
}

// Tries the ISO forms first, then the two fixed patterns, which are read as local time.
// "2024/03/05 14:30:00" is read by the first of these patterns.
QDateTime readActivityText(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Qt reads a text without a zone as local time and one with "Z" or an offset as that instant.
    for (Qt::DateFormat format : { Qt::ISODateWithMs, Qt::ISODate }) {
        const QDateTime time = QDateTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    for (const QString& format : { u"yyyy/MM/dd HH:mm:ss"_s, u"yyyy-MM-dd HH:mm:ss"_s }) {
        const QDateTime time = QDateTime::fromString(text, format);
        if (time.isValid())
            return time;
    }
    return {};
}

} // namespace

double jsonNumberOrText(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    return JsonRead::parseDecimalText(value.toString().trimmed()).value_or(0.0);
}

void addZelOrdersSummary(QJsonObject& running, const QJsonObject& page)
{
    // A missing or unreadable value adds 0, so an empty running object is a valid start and has
    // its keys after the first page.
    for (QLatin1StringView key : summaryCountKeys)
        running.insert(key, jsonNumberOrText(page.value(key)) + jsonNumberOrText(running.value(key)));
    for (QLatin1StringView key : summaryAmountKeys) {
        // The running amount is read back from its own text: "12.30" plus a page amount of 7.7 is
        // stored as "20.00". Each page thus starts from a sum rounded to two decimals.
        const double sum = jsonNumberOrText(page.value(key)) + jsonNumberOrText(running.value(key));
        running.insert(key, QString::number(sum, 'f', 2));
    }
}

QDateTime zelOrderActivityTime(const QJsonObject& order)
{
    QString actionCandidate;
    const QJsonArray actions = order.value("verifyActions"_L1).toArray();
    // Only the first action is looked at, so the result relies on the list having its latest
    // action in front.
    if (!actions.isEmpty() && actions.first().isObject())
        actionCandidate = firstNonBlankText(actions.first().toObject(), actionTimeKeys);
    // An unreadable action time still falls back on the order's times. Among those there is no
    // second try: an unreadable latestActionAt gives an invalid time even if paidAt is fine.
    if (const QDateTime time = readActivityText(actionCandidate); time.isValid())
        return time;
    return readActivityText(firstNonBlankText(order, orderTimeKeys));
}

// Differs from zelOrderListKey in skipping numbers: with id 42 and orderNo "A1" this gives "A1",
// the list key "42".
QString zelOrderIdentity(const QJsonObject& order)
{
    return firstNonBlankText(order, orderKeyKeys);
}

QString zelOrderListKey(const QJsonObject& order)
{
    for (QLatin1StringView key : orderKeyKeys) {
        const QJsonValue value = order.value(key);
        if (!isMeaningfulJsonValue(value))
            continue;
        // An object or array under the first meaningful key ends the search with an empty key; the
        // later keys are not tried.
        return value.isObject() || value.isArray() ? QString() : jsonValueExactText(value);
    }
    return {};
}
