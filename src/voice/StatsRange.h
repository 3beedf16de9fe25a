#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

class Clock;

// A spoken time range laid on the shop's business day: both bounds are local
// "yyyyMMddHHmm" minutes and both are included, so a day that starts at 06:00
// ends at 05:59 the next morning.
struct StatsRange {
    QString label;
    QString start;
    QString end;

    friend bool operator==(const StatsRange&, const StatsRange&) = default;
};

// Whether the text names a time range at all (a month or one of the range words).
bool hasExplicitStatsRange(const QString& text);
// The range the text names; wording it does not know gives today. The business day
// starts at the setting's time ("H:mm", 06:00 when it does not read).
StatsRange resolveStatsRange(const QString& text, const QString& businessDayStart, const Clock& clock);
// The sentence said before a query of the range.
QString statsProgressText(const StatsRange& range, const QString& businessDayStart);
bool isLongStatsRange(const StatsRange& range);

// The builders behind resolveStatsRange, for the commands that name a range themselves.
StatsRange dayRange(const QString& label, const QString& businessDayStart, const Clock& clock, int offset);
StatsRange halfMonthRange(const QString& label, const QString& businessDayStart, const Clock& clock, bool firstHalf);
StatsRange monthRange(const QString& label, const QString& businessDayStart, const Clock& clock, int offset);
StatsRange weekRange(const QString& label, const QString& businessDayStart, const Clock& clock, int offset);
StatsRange yearRange(const QString& label, const QString& businessDayStart, const Clock& clock, int offset);
StatsRange previousDaysRange(const QString& label, const QString& businessDayStart, const Clock& clock, int days);
StatsRange recentDaysRange(const QString& label, const QString& businessDayStart, const Clock& clock, int days);
StatsRange namedMonthRange(int month, const QString& businessDayStart, const Clock& clock);
StatsRange namedMonthSpanRange(int firstMonth, int lastMonth, const QString& businessDayStart, const Clock& clock);

// The month numbers the text names ("5月", "十二月份", "05月"), in order, repeats kept.
QList<int> extractMonthNumbers(const QString& text);
// 1 to 12 for a numeral of a month, else 0.
int parseMonthNumber(const QString& numeral);

QTime parseBusinessDayStart(const QString& businessDayStart);
QDateTime currentBusinessDayStart(const QString& businessDayStart, const Clock& clock);
// The business date a bound belongs to: an end bound before the day's start time is
// still the day before.
QDate businessDateOf(const QDateTime& bound, const QString& businessDayStart, bool endBound);
QString formatRangeTime(const QDateTime& time);
QDateTime parseRangeTime(const QString& text);
// "5月14号"; empty for an invalid date.
QString shortDateText(const QDate& date);
