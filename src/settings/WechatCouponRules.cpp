/*
 * Turns the JSON text of a coupon list into canonical rules and picks the rules that fit an amount
 * at a given moment. validateWechatCoupons parses the text and passes each object through
 * canonicalRule; a single bad rule rejects the whole list. The canonical rules then go to
 * matchingWechatCoupons, which tests mode and threshold first and asks isWechatCouponActiveAt
 * about period, day and time of day. The matching side does not validate again, so it expects
 * rules that went through validation first. The functions share no state between calls.
 */
#include "WechatCouponRules.h"

#include "SettingsValueRules.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace {

const QString invalidRuleMessage = QStringLiteral("微信优惠券名称、优惠标记、门槛金额、使用日期、时间或活动有效期无效");

// A missing key or a value that is not a string comes out as an empty string, so the caller's
// empty checks cover these cases too.
QString trimmedString(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString().trimmed();
}

// Whole numbers only: a fractional amount of cents is not an amount.
qint64 thresholdFrom(const QJsonValue& value)
{
    // 0 serves as the failure result, because canonicalRule refuses thresholds below 1. The bound
    // of 9.0e15 lies under 2^53, where a double still holds whole numbers exactly, and keeps the
    // cast within qint64.
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 9.0e15)
            return 0;
        return static_cast<qint64>(number);
    }
    // Digits in a string count as well: " 1200 " gives 1200, while "12.5" fails the conversion and
    // gives 0.
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok, 10);
        return ok ? number : 0;
    }
    return 0;
}

// Returns 0 for anything but a whole number; the caller's lower limit of 1 then refuses it. The
// bound of 1000 just keeps the cast to int defined, the real limit of 7 or 31 is checked by the
// caller.
int dayFrom(const QJsonValue& value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) > 1000.0)
        return 0;
    return static_cast<int>(number);
}

// Minutes since midnight, so "08:30" gives 510. An open start or end arrives as an empty string
// and takes the fallback, which lets callers compare windows without special cases.
int minutesOf(const QString& canonicalTime, int fallback)
{
    if (canonicalTime.isEmpty())
        return fallback;
    const QTime time = QTime::fromString(canonicalTime, QStringLiteral("HH:mm"));
    return time.isValid() ? time.hour() * 60 + time.minute() : fallback;
}

const QRegularExpression& tagPattern()
{
    // One or more parts of 1 to 32 characters joined by "|", such as "A1|b_2". An empty part, as
    // in "A1||b_2", does not match.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,32}(\\|[A-Za-z0-9_-]{1,32})*$"));
    return pattern;
}

// The canonical rule, or an empty object when the rule is invalid.
QJsonObject canonicalRule(const QJsonObject& rule)
{
    const QString name = trimmedString(rule, QStringLiteral("name"));
    const QString tag = trimmedString(rule, QStringLiteral("tag"));
    const QString mode = trimmedString(rule, QStringLiteral("mode"));
    const qint64 threshold = thresholdFrom(rule.value(QStringLiteral("thresholdCents")));
    QString scheduleType = trimmedString(rule, QStringLiteral("scheduleType"));
    // A rule without a schedule type counts as weekly, and the canonical form states that
    // outright.
    if (scheduleType.isEmpty())
        scheduleType = QStringLiteral("week");

    // The upper limit keeps the threshold within 32 bits although it is carried as qint64. Later
    // checks can only clear this flag, never set it again.
    bool valid = !name.isEmpty() && tagPattern().match(tag).hasMatch() && threshold >= 1
        && threshold <= std::numeric_limits<qint32>::max()
        && (mode == QLatin1String("manual") || mode == QLatin1String("exact") || mode == QLatin1String("atLeast"))
        && (scheduleType == QLatin1String("week") || scheduleType == QLatin1String("month"));

    // The set sorts the days and drops duplicates: [5, 1, 5] becomes [1, 5]. A missing or empty
    // list stays empty, which isWechatCouponActiveAt reads as no limit on the day.
    std::set<int> days;
    const auto daysIt = rule.constFind(QStringLiteral("days"));
    if (daysIt != rule.constEnd()) {
        if (!daysIt->isArray()) {
            valid = false;
        } else {
            const int limit = scheduleType == QLatin1String("month") ? 31 : 7;
            const QJsonArray given = daysIt->toArray();
            for (const QJsonValue& element : given) {
                const int day = dayFrom(element);
                if (day < 1 || day > limit)
                    valid = false;
                else
                    days.insert(day);
            }
        }
    }

    const QString startText = trimmedString(rule, QStringLiteral("startTime"));
    const QString endText = trimmedString(rule, QStringLiteral("endTime"));
    const QString startTime = startText.isEmpty() ? QString() : canonicalClockTime(startText);
    const QString endTime = endText.isEmpty() ? QString() : canonicalClockTime(endText);
    // An empty time is allowed and leaves that side open. Text that canonicalClockTime turns into
    // an empty string is an error, and must not pass for an open side.
    if ((!startText.isEmpty() && startTime.isEmpty()) || (!endText.isEmpty() && endTime.isEmpty()))
        valid = false;
    // The window cannot run past midnight: 22:00 to 02:00 compares 1320 with 120 and is refused.
    // Equal times pass and give a window of one minute.
    if (minutesOf(startTime, 0) > minutesOf(endTime, 23 * 60 + 59))
        valid = false;

    // A missing flag means no activity period, but a flag of another type makes the rule invalid
    // instead of being read as false.
    const auto flagIt = rule.constFind(QStringLiteral("activityPeriodEnabled"));
    if (flagIt != rule.constEnd() && !flagIt->isBool())
        valid = false;
    const bool periodEnabled = flagIt != rule.constEnd() && flagIt->toBool();
    QString activityStart;
    QString activityEnd;
    // With the period off, both activity texts stay empty in the result, and whatever the input
    // held there is dropped unchecked.
    if (periodEnabled) {
        const QDateTime start = parseActivityDateTime(rule.value(QStringLiteral("activityStartAt")).toString());
        const QDateTime end = parseActivityDateTime(rule.value(QStringLiteral("activityEndAt")).toString());
        if (!start.isValid() || !end.isValid() || end <= start) {
            valid = false;
        } else {
            activityStart = start.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            activityEnd = end.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        }
    }

    if (!valid)
        return {};

    QJsonArray dayArray;
    for (int day : days)
        dayArray.append(day);
    return QJsonObject {
        { QStringLiteral("activityEndAt"), activityEnd },
        { QStringLiteral("activityPeriodEnabled"), periodEnabled },
        { QStringLiteral("activityStartAt"), activityStart },
        { QStringLiteral("days"), dayArray },
        { QStringLiteral("endTime"), endTime },
        { QStringLiteral("mode"), mode },
        { QStringLiteral("name"), name },
        { QStringLiteral("scheduleType"), scheduleType },
        { QStringLiteral("startTime"), startTime },
        { QStringLiteral("tag"), tag },
        { QStringLiteral("thresholdCents"), threshold },
    };
}

} // namespace

bool validateWechatCoupons(const QString& text, QJsonArray* canonical, QString* message)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.trimmed().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray()) {
        if (message)
            *message = QStringLiteral("微信优惠券配置格式不正确");
        return false;
    }

    QJsonArray rules;
    const QJsonArray given = document.array();
    for (const QJsonValue& element : given) {
        if (!element.isObject()) {
            if (message)
                *message = QStringLiteral("微信优惠券配置包含无效数据");
            return false;
        }
        const QJsonObject rule = canonicalRule(element.toObject());
        // A valid rule carries its full set of keys, so an empty object can only mean refusal.
        if (rule.isEmpty()) {
            if (message)
                *message = invalidRuleMessage;
            return false;
        }
        rules.append(rule);
    }
    // Written after the last rule has passed, so the caller never sees a partly checked list. An
    // empty JSON array is valid and gives an empty list.
    if (canonical)
        *canonical = rules;
    return true;
}

QDateTime parseActivityDateTime(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    // The pattern only checks the digits; QDate refuses dates that do not exist, such as
    // 2023-02-30.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!date.isValid())
        return {};
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    if (hour > 23 || minute > 59)
        return QDateTime(date, QTime(0, 0));
    return QDateTime(date, QTime(hour, minute));
}

bool isWechatCouponActiveAt(const WechatCouponRule& rule, const QDateTime& now)
{
    if (rule.value(QStringLiteral("activityPeriodEnabled")).toBool()) {
        const QDateTime start = parseActivityDateTime(rule.value(QStringLiteral("activityStartAt")).toString());
        const QDateTime end = parseActivityDateTime(rule.value(QStringLiteral("activityEndAt")).toString());
        // The period includes its start and excludes its end: with an end of 18:00 the rule is
        // already inactive at 18:00:00. Unreadable limits also make it inactive.
        if (!start.isValid() || !end.isValid() || now < start || now >= end)
            return false;
    }

    const bool monthly = rule.value(QStringLiteral("scheduleType")).toString() == QLatin1String("month");
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, matching the weekly range of 1 to 7. A
    // monthly rule for day 31 finds no match in shorter months.
    const int today = monthly ? now.date().day() : now.date().dayOfWeek();
    const QJsonArray days = rule.value(QStringLiteral("days")).toArray();
    if (!days.isEmpty()
        && std::none_of(days.begin(), days.end(), [today](const QJsonValue& day) { return day.toInt() == today; }))
        return false;

    const int start = minutesOf(rule.value(QStringLiteral("startTime")).toString(), 0);
    const int end = minutesOf(rule.value(QStringLiteral("endTime")).toString(), 23 * 60 + 59);
    const int minute = now.time().hour() * 60 + now.time().minute();
    // Both ends are included and seconds are ignored, so an end of 18:00 still holds at 18:00:59.
    // The default end of 23:59, minute 1439, covers the last minute of the day.
    return start <= minute && minute <= end;
}

QJsonArray matchingWechatCoupons(const QJsonArray& rules, qint64 amountCents, bool manual, const QDateTime& now)
{
    QJsonArray matching;
    if (amountCents <= 0)
        return matching;
    for (const QJsonValue& value : rules) {
        const QJsonObject rule = value.toObject();
        const qint64 threshold = rule.value(QStringLiteral("thresholdCents")).toInteger();
        const QString mode = rule.value(QStringLiteral("mode")).toString();
        // The || belongs to the non-manual branch, since ?: binds more weakly. With a threshold of
        // 5000, an amount of 5001 fits "atLeast" and "manual" but not "exact". Manual rules never
        // show up in an automatic match, nor the others in a manual one.
        const bool candidate = manual ? mode == QLatin1String("manual") && amountCents >= threshold
                                      : (mode == QLatin1String("exact") && amountCents == threshold)
                || (mode == QLatin1String("atLeast") && amountCents >= threshold);
        if (candidate && isWechatCouponActiveAt(rule, now))
            matching.append(rule);
    }
    return matching;
}
