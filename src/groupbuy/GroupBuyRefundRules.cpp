/*
 * Decides from one verification record whether its money can go back, and how much of it.
 * validateGroupRefund goes through groupRefundUnavailableReason first, which tests the id, the
 * status, the use time and the refundable amount in that order, and only then looks at the typed
 * amount and the note. A failed check answers with the message to show, and an empty string means
 * that all of them passed.
 */
#include "GroupBuyRefundRules.h"

#include "GroupBuyReceipts.h"
#include "backend/TolerantJson.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::array useRecordIdKeys { "Id"_L1, "id"_L1, "ID"_L1, "UseRecordId"_L1, "useRecordId"_L1 };
constexpr std::array statusKeys { "Status"_L1, "status"_L1 };
constexpr std::array statusTextKeys { "StatusStr"_L1, "statusStr"_L1, "StatusText"_L1, "statusText"_L1, "StatusName"_L1,
    "statusName"_L1 };
constexpr std::array useTimeKeys { "UseTime"_L1, "useTime"_L1, "CreateTime"_L1, "createTime"_L1 };
constexpr std::array feeKeys { "fee"_L1, "Fee"_L1 };
constexpr std::array refundedKeys { "RefundAmount"_L1, "refundAmount"_L1, "refundedAmount"_L1 };

// A leading sign is accepted, so "-1" counts as an integer; "1.0", an empty text and a number
// beyond 64 bits do not.
bool isIntegerText(const QString& text)
{
    bool ok = false;
    text.toLongLong(&ok, 10);
    return ok;
}

QString textOf(const QJsonObject& record, JsonRead::Keys keys)
{
    return jsonValueText(firstJsonValue(record, keys)).trimmed();
}

std::optional<QDateTime> parseUseTime(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The first layout that parses wins. A text without a zone offset is read as local time.
    for (const QDateTime& parsed :
        { QDateTime::fromString(text, Qt::ISODateWithMs), QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s),
            QDateTime::fromString(text, u"yyyy/MM/dd HH:mm:ss"_s) }) {
        if (parsed.isValid())
            return parsed;
    }
    return std::nullopt;
}

bool isFinite(double value)
{
    return std::isfinite(value);
}

} // namespace

QString groupRecordStatusText(const QJsonObject& record)
{
    // A status text that is only a number says nothing to a reader, so it is passed over for the
    // status code: StatusStr "1" with Status 1 shows 已撤销.
    const QString text = textOf(record, statusTextKeys);
    if (!text.isEmpty() && !isIntegerText(text))
        return text;
    const QString status = textOf(record, statusKeys);
    const QString lower = status.toLower();
    // A missing status is displayed as normal, but groupRefundUnavailableReason reads the code
    // itself and refuses such a record.
    if (status.isEmpty() || lower == "0"_L1 || lower == "normal"_L1 || status == u"正常"_s)
        return u"正常"_s;
    if (lower == "1"_L1 || lower.contains("revoke"_L1) || status.contains(u"撤销"_s))
        return u"已撤销"_s;
    if (isIntegerText(status))
        return u"未知状态（%1）"_s.arg(status);
    return status;
}

std::optional<qint64> groupRecordUseRecordId(const QJsonObject& record)
{
    const QJsonValue value = firstJsonValue(record, useRecordIdKeys);
    qint64 id = 0;
    // A fraction such as 12.5 takes the default 0 here and is then refused by the check for ids
    // below 1.
    if (value.isDouble()) {
        // Read the number itself, not its 15-digit text, so a long id is never altered.
        id = value.toInteger(0);
        if (id > maxExactJsonInteger)
            return std::nullopt;
    } else {
        // An id sent as text is parsed in 64 bits, so the limit for JSON numbers does not apply to
        // it.
        bool ok = false;
        id = jsonValueText(value).toLongLong(&ok, 10);
        if (!ok)
            return std::nullopt;
    }
    if (id < 1)
        return std::nullopt;
    return id;
}

QString groupRefundUnavailableReason(const QJsonObject& record, const QDateTime& now)
{
    if (!groupRecordUseRecordId(record))
        return u"核销记录号无效，请刷新团购订单"_s;
    const QString status = textOf(record, statusKeys).toLower();
    if (status != "0"_L1 && status != "normal"_L1 && status != u"正常"_s)
        return u"仅正常核销的团购订单可以退款，请刷新订单状态"_s;
    // The text can contradict the code: Status 0 with StatusStr "已退款" passes the check above and
    // is refused here. Lower case lets "Refunded" match as well.
    const QString statusText = groupRecordStatusText(record).toLower();
    for (const QString& word : { u"退款"_s, u"refund"_s, u"撤销"_s, u"revoke"_s }) {
        if (statusText.contains(word))
            return u"仅正常核销的团购订单可以退款，请刷新订单状态"_s;
    }
    const std::optional<QDateTime> useTime = parseUseTime(textOf(record, useTimeKeys));
    if (!useTime)
        return u"无法确认核销时间，请刷新团购订单后再退款"_s;
    // A use time ahead of now wraps to a huge unsigned span and is refused with the window text.
    const auto elapsed = quint64(now.toMSecsSinceEpoch() - useTime->toMSecsSinceEpoch());
    // The limit is inclusive: exactly 2592000000 ms (30 days of 24 hours) still passes, one
    // millisecond more does not.
    if (elapsed > quint64(groupRefundWindowMs))
        return u"仅核销后30天内的团购订单可以退款"_s;
    if (!(groupRefundableAmount(record) > 0))
        return u"当前团购订单暂无可退金额，请刷新订单后重试"_s;
    return QString();
}

double groupRefundableAmount(const QJsonObject& record)
{
    const double paid = groupRecordPaidAmount(record);
    double fee = 0;
    const QJsonValue feeValue = firstJsonValue(record, feeKeys);
    // No fee means 0, but a fee that is present and not a number makes the whole amount 0, which
    // blocks the refund.
    if (!feeValue.isNull() && !feeValue.isUndefined()) {
        bool ok = false;
        fee = jsonValueText(feeValue).toDouble(&ok);
        if (!ok)
            return 0;
    }
    double refunded = 0;
    const QJsonValue refundedValue = firstJsonValue(record, refundedKeys);
    if (refundedValue.isDouble())
        refunded = refundedValue.toDouble();
    else if (refundedValue.isString())
        refunded = refundedValue.toString().trimmed().toDouble();
    if (!isFinite(fee) || !isFinite(paid) || !isFinite(refunded) || fee < 0 || !(paid > 0) || refunded < 0)
        return 0;
    // Rounding to whole cents drops the binary residue: a fee of 0.1 and 0.2 paid add up to
    // slightly more than 0.3 and become 30 cents.
    const double cents = std::round((fee + paid - refunded) * 100);
    if (!isFinite(cents) || cents > double(maxExactJsonInteger))
        return 0;
    // When more was refunded than fee and payment together, the result is 0 rather than negative.
    return qMax(0.0, cents / 100);
}

QString validateGroupRefund(const QJsonObject& record, const QString& amount, const QString& desc, const QDateTime& now)
{
    const QString reason = groupRefundUnavailableReason(record, now);
    if (!reason.isEmpty())
        return reason;
    static const QRegularExpression amountPattern(u"^[0-9]+(?:\\.[0-9]{1,2})?$"_s);
    const QString trimmed = amount.trimmed();
    bool ok = false;
    const double yuan = trimmed.toDouble(&ok);
    if (!amountPattern.match(trimmed).hasMatch() || !ok || !isFinite(yuan) || !(yuan > 0))
        return u"请输入正确的退款金额，单位为元，最多两位小数"_s;
    const double refundable = groupRefundableAmount(record);
    // Both sides are compared in whole cents, so refunding the full amount is not refused over a
    // floating-point difference: 0.29 * 100 is just under 29 and rounds to 29.
    if (std::round(yuan * 100) > std::round(refundable * 100))
        return u"退款金额不能超过可退金额 %1 元"_s.arg(QString::number(refundable, 'f', 2));
    if (desc.trimmed().isEmpty())
        return u"请填写退款备注"_s;
    return QString();
}
