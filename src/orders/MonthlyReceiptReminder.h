#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <span>

// The strict month sum behind the monthly receipt reminder: any doubt about the data (a partial
// page, another shop's order, an unreadable status or amount) makes the whole month invalid, so
// the reminder stays silent rather than nag on wrong figures.

struct CentsReading {
    qint64 cents = 0;
    bool valid = false;

    bool operator==(const CentsReading&) const = default;
};

// Below this many cents of paid takings in the month so far, the reminder is due.
inline constexpr qint64 monthlyReceiptThresholdCents = 1000000;

// The first key holding a value (null counts as absent) decides: a number or numeric text, in
// cents or yuan, not negative and at most 9e14 cents. No value: 0 and valid unless required.
CentsReading jsonCentsByKeys(
    const QJsonObject& order, std::span<const QLatin1StringView> keys, bool required, bool centsKeys);
// The order's shop id as decimal text; empty when it has none above 0.
QString orderShopIdText(const QJsonObject& order);
// The paid takings of the shop in one "transaction/list" answer.
CentsReading sumMonthlyPaidCents(const QJsonValue& data, const QString& shopIdText);
// "monthlyReceiptReminder/<sha256 of the trimmed account>/<shop id>".
QString monthlyReceiptReminderKey(const QString& account, qint64 shopId);
