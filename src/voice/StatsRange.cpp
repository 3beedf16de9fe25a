/*
 * Turns the words of a spoken time range into a label and two minute-precise text bounds on the
 * shop's business day. resolveStatsRange tries its word lists in a fixed order and hands the first
 * hit to one of the range builders. A builder takes today's business day from businessToday, steps
 * from it to the range's first day, and ends the range one minute before the next period opens.
 * statsProgressText and isLongStatsRange work the other way and parse the stored bounds back into
 * times. The current time comes only from the Clock passed in.
 */
#include "StatsRange.h"

#include "core/Clock.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>

namespace {

// A plain substring search with no word boundaries, so a short word also hits inside a longer one:
// "日报" is found in "七日报". Callers must therefore test the longer or more special wording first.
bool containsAnyOf(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.contains(QString::fromUtf8(word)))
            return true;
    }
    return false;
}

QString monthLabel(int month)
{
    return QStringLiteral("%1月").arg(month);
}

// The result is local time, so adding days to it later keeps the same time of day.
QDateTime atBusinessStart(const QDate& date, const QTime& start)
{
    return QDateTime(date, start);
}

// Today's business day as its start time, first minute and last minute.
struct BusinessToday {
    QTime start;
    QDateTime first;
    QDate date;
    QDateTime last;
};

BusinessToday businessToday(const QString& setting, const Clock& clock)
{
    BusinessToday today;
    today.start = parseBusinessDayStart(setting);
    today.first = currentBusinessDayStart(setting, clock);
    // The date comes from the business day, not from the clock: at 02:00 on 14 May with a 06:00
    // start it is 13 May.
    today.date = today.first.date();
    // The last minute is included, so a day opening on 14 May at 06:00 ends on 15 May at 05:59.
    today.last = today.first.addDays(1).addSecs(-60);
    return today;
}

// Formatting drops the seconds. An exclusive end would thus read as one minute too many, which is
// why the builders take 60 seconds off before they call this.
StatsRange makeRange(const QString& label, const QDateTime& start, const QDateTime& end)
{
    return StatsRange { label, formatRangeTime(start), formatRangeTime(end) };
}

// A named month is never in the future: 12月 said in May is last December.
QDate mostRecentMonthStart(int month, const BusinessToday& today)
{
    // Only a larger month number goes back a year; the current month itself stays in this year.
    const int year = today.date.month() < month ? today.date.year() - 1 : today.date.year();
    return QDate(year, month, 1);
}

} // namespace

// This list is separate from the tests in resolveStatsRange, so a range word added to one is not
// seen by the other. handleTranscript relies on the answer before it replaces a misheard sentence.
bool hasExplicitStatsRange(const QString& text)
{
    if (!extractMonthNumbers(text).isEmpty())
        return true;
    return containsAnyOf(text,
        { "今天", "今日", "当天", "当日", "昨天", "昨日", "前天", "前日", "日报", "今日报", "今天报表", "今日报表",
            "本周", "这周", "这个星期", "上周", "上个星期", "前一周", "前1周", "前一个星期", "前一星期", "前七天",
            "前7天", "前七日", "前7日", "本月", "这个月", "这月", "当月", "单月", "当前月", "本个月", "当个月", "上月",
            "上个月", "上一个月", "上一月", "前月", "上上月", "前两月", "前2月", "前一个月", "前一月", "月报",
            "月度报表", "今年", "本年", "当年", "去年", "上一年", "上年", "前一年", "前年", "年报", "年度报表",
            "三日报", "3日报", "近三日", "最近三日", "近3日", "最近3日", "近三天", "最近三天", "近3天", "最近3天",
            "三天报", "3天报", "前三天", "前3天", "七日报", "7日报", "近七日", "最近七日", "近7日", "最近7日", "近七天",
            "最近七天", "近7天", "最近7天", "七天报", "7天报", "最近半个月", "近半个月", "最近半月", "近半月",
            "最近十五天", "近十五天", "最近15天", "近15天", "上半月", "下半月" });
}

// The first hit wins, so a sentence with several range words gets the range tested earliest, not
// the one spoken first.
StatsRange resolveStatsRange(const QString& text, const QString& setting, const Clock& clock)
{
    // The order carries meaning: 上上月 before 上月, 前一个星期 (seven days) before 上个星期
    // (last calendar week), 前2月 before the month numbers read 2月.
    if (containsAnyOf(text, { "上半月报", "上半月报表", "上半月" }))
        return halfMonthRange(QStringLiteral("上半月"), setting, clock, true);
    if (containsAnyOf(text, { "下半月报", "下半月报表", "下半月" }))
        return halfMonthRange(QStringLiteral("下半月"), setting, clock, false);
    // These words count fifteen days back with today included, while 上半月 and 下半月 above are fixed
    // halves of the calendar month.
    if (containsAnyOf(
            text, { "最近半个月", "近半个月", "最近半月", "近半月", "最近十五天", "近十五天", "最近15天", "近15天" }))
        return recentDaysRange(QStringLiteral("最近半个月"), setting, clock, 15);
    // 前 ranges stop before today's business day; the 近 and 最近 ranges below include it.
    if (containsAnyOf(text, { "前一周", "前1周", "前一个星期", "前一星期", "前七天", "前7天", "前七日", "前7日" }))
        return previousDaysRange(QStringLiteral("前一周"), setting, clock, 7);
    if (containsAnyOf(text, { "前三天", "前3天", "前三日", "前3日" }))
        return previousDaysRange(QStringLiteral("前三天"), setting, clock, 3);
    if (containsAnyOf(text,
            { "七日报", "7日报", "近七日", "最近七日", "近7日", "最近7日", "近七天", "最近七天", "近7天", "最近7天",
                "七天报", "7天报" }))
        return recentDaysRange(QStringLiteral("七日"), setting, clock, 7);
    if (containsAnyOf(text,
            { "三日报", "3日报", "近三日", "最近三日", "近3日", "最近3日", "近三天", "最近三天", "近3天", "最近3天",
                "三天报", "3天报" }))
        return recentDaysRange(QStringLiteral("三日"), setting, clock, 3);
    if (containsAnyOf(text, { "前月", "上上月", "前两月", "前2月" }))
        return monthRange(QStringLiteral("前月"), setting, clock, -2);
    // 上一月 and 前一月 hold 一月, which would read as January, so they must be tested before the month
    // numbers.
    if (containsAnyOf(text, { "上个月", "上一个月", "上月", "上一月", "前一个月", "前一月" }))
        return monthRange(QStringLiteral("上月"), setting, clock, -1);
    if (containsAnyOf(text, { "本月", "这个月", "这月", "当月", "单月", "当前月", "本个月", "当个月" }))
        return monthRange(QStringLiteral("本月"), setting, clock, 0);
    // Months come before the week, year and day words, so "今年3月" gives a single month and not the
    // whole year.
    const QList<int> months = extractMonthNumbers(text);
    // Only the first and last numbers count: "1月2月5月" is read as January to May.
    if (months.size() >= 2)
        return namedMonthSpanRange(months.first(), months.last(), setting, clock);
    if (months.size() == 1)
        return namedMonthRange(months.first(), setting, clock);
    if (containsAnyOf(text, { "上周", "上个星期" }))
        return weekRange(QStringLiteral("上周"), setting, clock, -1);
    if (containsAnyOf(text, { "本周", "这周", "这个星期" }))
        return weekRange(QStringLiteral("本周"), setting, clock, 0);
    if (containsAnyOf(text, { "前年" }))
        return yearRange(QStringLiteral("前年"), setting, clock, -2);
    if (containsAnyOf(text, { "去年", "上一年", "上年", "前一年" }))
        return yearRange(QStringLiteral("去年"), setting, clock, -1);
    if (containsAnyOf(text, { "今年", "本年", "当年" }))
        return yearRange(QStringLiteral("今年"), setting, clock, 0);
    // The bare report words come after the words that name a period, so "去年年报" has already been
    // answered with last year.
    if (containsAnyOf(text, { "年报", "年度报表" }))
        return yearRange(QStringLiteral("今年"), setting, clock, 0);
    if (containsAnyOf(text, { "月报", "月度报表" }))
        return monthRange(QStringLiteral("本月"), setting, clock, 0);
    if (containsAnyOf(text, { "前天", "前日" }))
        return dayRange(QStringLiteral("前天"), setting, clock, -2);
    if (containsAnyOf(text, { "昨天", "昨日" }))
        return dayRange(QStringLiteral("昨天"), setting, clock, -1);
    // 今天 and 日报 have no test of their own; they end here together with wording that names no
    // range.
    return dayRange(QStringLiteral("今天"), setting, clock, 0);
}

QString statsProgressText(const StatsRange& range, const QString& setting)
{
    const QString first = shortDateText(businessDateOf(parseRangeTime(range.start), setting, false));
    // The end bound is moved back to its business date, so a single day from 14 May 06:00 to 15
    // May 05:59 has the same text twice and is announced as one date.
    const QString last = shortDateText(businessDateOf(parseRangeTime(range.end), setting, true));
    // A bound that does not parse gives an empty date text, and the sentence then leaves the dates
    // out.
    if (first.isEmpty() || last.isEmpty())
        return QStringLiteral("正在查询数据。");
    if (first == last)
        return QStringLiteral("正在查询%1数据。").arg(first);
    QString text = QStringLiteral("正在查询%1到%2数据。").arg(first, last);
    if (isLongStatsRange(range))
        text += QStringLiteral("查询时间范围较大，请稍等。");
    return text;
}

bool isLongStatsRange(const StatsRange& range)
{
    const QDateTime start = parseRangeTime(range.start);
    const QDateTime end = parseRangeTime(range.end);
    // A full calendar month is not long: 1 May 06:00 plus a month less a minute is 1 June 05:59,
    // exactly that month's end. Bounds that do not parse count as not long.
    return start.isValid() && end.isValid() && end > start.addMonths(1).addSecs(-60);
}

// The offset counts business days. At 02:00 on 14 May with a 06:00 start, -1 gives 12 May 06:00 to
// 13 May 05:59.
StatsRange dayRange(const QString& label, const QString& setting, const Clock& clock, int offset)
{
    const BusinessToday today = businessToday(setting, clock);
    const QDateTime start = atBusinessStart(today.date.addDays(offset), today.start);
    return makeRange(label, start, start.addDays(1).addSecs(-60));
}

StatsRange halfMonthRange(const QString& label, const QString& setting, const Clock& clock, bool firstHalf)
{
    const BusinessToday today = businessToday(setting, clock);
    const QDate first(today.date.year(), today.date.month(), 1);
    // The 1st plus 15 days is the 16th, whatever the month's length; the second half takes the
    // remaining 13 to 16 days. Neither half is cut off at today.
    const QDate middle = first.addDays(15);
    if (firstHalf)
        return makeRange(label, atBusinessStart(first, today.start), atBusinessStart(middle, today.start).addSecs(-60));
    return makeRange(
        label, atBusinessStart(middle, today.start), atBusinessStart(first.addMonths(1), today.start).addSecs(-60));
}

StatsRange monthRange(const QString& label, const QString& setting, const Clock& clock, int offset)
{
    const BusinessToday today = businessToday(setting, clock);
    // Stepping from the 1st keeps addMonths exact; from the 31st it would be clamped to the end of
    // a shorter month.
    const QDate month = QDate(today.date.year(), today.date.month(), 1).addMonths(offset);
    const QDateTime monthEnd = atBusinessStart(month.addMonths(1), today.start).addSecs(-60);
    // Only the running month is cut at today's last minute; an earlier month keeps its full end.
    return makeRange(
        label, atBusinessStart(month, today.start), offset == 0 ? std::min(monthEnd, today.last) : monthEnd);
}

StatsRange weekRange(const QString& label, const QString& setting, const Clock& clock, int offset)
{
    const BusinessToday today = businessToday(setting, clock);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday goes back two days and a
    // Sunday six. The offset then moves by whole weeks.
    const QDate monday = today.date.addDays(-(today.date.dayOfWeek() - 1)).addDays(7 * qint64(offset));
    const QDateTime weekEnd = atBusinessStart(monday.addDays(7), today.start).addSecs(-60);
    return makeRange(
        label, atBusinessStart(monday, today.start), offset == 0 ? std::min(weekEnd, today.last) : weekEnd);
}

StatsRange yearRange(const QString& label, const QString& setting, const Clock& clock, int offset)
{
    const BusinessToday today = businessToday(setting, clock);
    const int year = today.date.year() + offset;
    // Built from 1 January of the following year, so leap years need no special case.
    const QDateTime yearEnd = atBusinessStart(QDate(year + 1, 1, 1), today.start).addSecs(-60);
    return makeRange(
        label, atBusinessStart(QDate(year, 1, 1), today.start), offset == 0 ? std::min(yearEnd, today.last) : yearEnd);
}

StatsRange previousDaysRange(const QString& label, const QString& setting, const Clock& clock, int days)
{
    const BusinessToday today = businessToday(setting, clock);
    // Today is left out: on 14 May, 7 days give 7 May 06:00 to 14 May 05:59. A count below 1 is
    // taken as 1.
    return makeRange(label, today.first.addDays(-std::max(days, 1)), today.first.addSecs(-60));
}

StatsRange recentDaysRange(const QString& label, const QString& setting, const Clock& clock, int days)
{
    const BusinessToday today = businessToday(setting, clock);
    // Today is one of the days, hence the minus one: on 14 May, 7 days give 8 May 06:00 to 15 May
    // 05:59.
    return makeRange(label, today.first.addDays(-(std::max(days, 1) - 1)), today.last);
}

StatsRange namedMonthRange(int month, const QString& setting, const Clock& clock)
{
    const BusinessToday today = businessToday(setting, clock);
    const QDate first = mostRecentMonthStart(month, today);
    const QDateTime monthEnd = atBusinessStart(first.addMonths(1), today.start).addSecs(-60);
    const bool current = first.year() == today.date.year() && first.month() == today.date.month();
    // For the running month the end is today's last minute; a past month is returned whole.
    return makeRange(
        monthLabel(month), atBusinessStart(first, today.start), current ? std::min(monthEnd, today.last) : monthEnd);
}

StatsRange namedMonthSpanRange(int firstMonth, int lastMonth, const QString& setting, const Clock& clock)
{
    const BusinessToday today = businessToday(setting, clock);
    const QDate first = mostRecentMonthStart(firstMonth, today);
    QDate last(first.year(), lastMonth, 1);
    // A last month earlier in the year than the first belongs to the next year: "11月到2月" said in
    // March runs from last November to this February.
    if (last < first)
        last = QDate(first.year() + 1, lastMonth, 1);
    const QDateTime end = atBusinessStart(last.addMonths(1), today.start).addSecs(-60);
    // A span reaching past today is cut: "3月到8月" said in May starts on 1 March and ends with
    // today, though the label still names both months.
    return makeRange(QStringLiteral("%1到%2").arg(monthLabel(firstMonth), monthLabel(lastMonth)),
        atBusinessStart(first, today.start), std::min(end, today.last));
}

QList<int> extractMonthNumbers(const QString& text)
{
    // The numeral must stand directly before 月, so "3个月" names no month. The search takes the
    // leftmost match, so "十二月" is read from 十 and gives 12, not 2.
    static const QRegularExpression pattern(QStringLiteral("(1[0-2]|0?[1-9]|十二|十一|十|[一二三四五六七八九])月份?"));
    QList<int> months;
    auto matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const int month = parseMonthNumber(matches.next().captured(1));
        if (month >= 1 && month <= 12)
            months.append(month);
    }
    return months;
}

int parseMonthNumber(const QString& numeral)
{
    bool ok = false;
    // Base 10 is what makes "05" read as 5.
    const int number = numeral.toInt(&ok, 10);
    if (ok && number >= 1 && number <= 12)
        return number;
    static const QStringList words { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
        QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"),
        QStringLiteral("九"), QStringLiteral("十"), QStringLiteral("十一"), QStringLiteral("十二") };
    // indexOf gives -1 for an unknown numeral, which the plus one turns into 0; 十二 at index 11
    // becomes 12.
    return int(words.indexOf(numeral)) + 1;
}

QTime parseBusinessDayStart(const QString& setting)
{
    const QTime time = QTime::fromString(setting.trimmed(), QStringLiteral("H:mm"));
    // "0:00" is a valid time and makes the business day equal the calendar day, ending at 23:59.
    return time.isValid() ? time : QTime(6, 0);
}

QDateTime currentBusinessDayStart(const QString& setting, const Clock& clock)
{
    const QDateTime now = clock.now();
    const QDateTime candidate = atBusinessStart(now.date(), parseBusinessDayStart(setting));
    // Between midnight and the start time the business day is still yesterday's.
    return now < candidate ? candidate.addDays(-1) : candidate;
}

QDate businessDateOf(const QDateTime& bound, const QString& setting, bool endBound)
{
    if (!bound.isValid())
        return {};
    // With a 06:00 start, an end of 15 May 05:59 belongs to 14 May. A start bound is never moved,
    // whatever its time.
    if (endBound && bound.time() < parseBusinessDayStart(setting))
        return bound.date().addDays(-1);
    return bound.date();
}

QString formatRangeTime(const QDateTime& time)
{
    // parseRangeTime must use this same pattern. An invalid time becomes empty text here, which
    // parses back to an invalid time.
    return time.toString(QStringLiteral("yyyyMMddHHmm"));
}

QDateTime parseRangeTime(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyyMMddHHmm"));
}

QString shortDateText(const QDate& date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1月%2号").arg(date.month()).arg(date.day());
}
