#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// Whether a verification record may be refunded and for how much. Pure: they read the record and
// the time passed in.

// The largest whole number a double holds exactly; record ids and cent totals stay below it.
inline constexpr qint64 maxExactJsonInteger = 9007199254740991LL;
// How long after verification a coupon may still be refunded.
inline constexpr qint64 groupRefundWindowMs = 2592000000LL;

// The display status of a record.
QString groupRecordStatusText(const QJsonObject& record);
// The record's use-record id, exactly as the server sent it; nothing when it is missing, not a
// positive integer, or a JSON number too large to be exact.
std::optional<qint64> groupRecordUseRecordId(const QJsonObject& record);
// Why the record cannot be refunded at `now`; empty when it can.
QString groupRefundUnavailableReason(const QJsonObject& record, const QDateTime& now);
// The refundable yuan, 0 when none.
double groupRefundableAmount(const QJsonObject& record);
// The first problem of a refund form; empty when the refund may be sent.
QString validateGroupRefund(
    const QJsonObject& record, const QString& amount, const QString& desc, const QDateTime& now);
