/*
 * Checks how wording such as "last week" or "November to February" becomes a label and a first and
 * last minute, and how that range is then announced to the user. A business day begins at a
 * configurable time, so a range ends one minute before the next business day starts and usually
 * crosses midnight. The current time comes from a fake clock, which makes each expected date
 * fixed. Separate tables cover the two helpers that look for a stated range and for month numbers
 * in the text.
 */
#include "FakeClock.h"
#include "voice/StatsRange.h"

#include <QTest>

namespace {

// Wednesday 15 May 2024, 10:00, the moment most rows are asked at.
QDateTime rangeTestMorning()
{
    return QDateTime(QDate(2024, 5, 15), QTime(10, 0));
}

} // namespace

class tst_StatsRange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void resolve_data();
    void resolve();
    void explicitRange_data();
    void explicitRange();
    void monthNumbers_data();
    void monthNumbers();
    void progressText_data();
    void progressText();
};

// Runs before the other tests, and a failure here stops them from running. The zone has to be set
// in the environment by whatever launches the program.
void tst_StatsRange::initTestCase()
{
    // Every expectation below is local shop time.
    QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai"));
}

// Start and end are written as year, month, day, hour and minute without separators, and the end
// minute still belongs to the range.
void tst_StatsRange::resolve_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("dayStart");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");

    const QDateTime morning = rangeTestMorning();
    const QString six = QStringLiteral("06:00");
    // A calendar week starts on Monday: from Wednesday 15 May, last week is Monday 6 May 06:00 to
    // Monday 13 May 05:59.
    QTest::newRow("last calendar week") << morning << six << QStringLiteral("上个星期收了多少")
                                        << QStringLiteral("上周") << QStringLiteral("202405060600")
                                        << QStringLiteral("202405130559");
    // Near-identical wording, different meaning: this counts seven days back from today, 8 to 14
    // May, and ignores where weeks begin.
    QTest::newRow("the seven days before today")
        << morning << six << QStringLiteral("前一个星期") << QStringLiteral("前一周") << QStringLiteral("202405080600")
        << QStringLiteral("202405150559");
    // A running period stops at the end of today, 16 May 05:59, and not at the end of Sunday.
    QTest::newRow("this week ends with today") << morning << six << QStringLiteral("本周") << QStringLiteral("本周")
                                               << QStringLiteral("202405130600") << QStringLiteral("202405160559");
    // A month later in the year than the current one is taken from the year before, as 12 is
    // greater than 5.
    QTest::newRow("December said in May is last year's")
        << morning << six << QStringLiteral("12月") << QStringLiteral("12月") << QStringLiteral("202312010600")
        << QStringLiteral("202401010559");
    // The label is rewritten with a digit, so 五月份 and 5月 are shown alike.
    QTest::newRow("this month by name ends with today")
        << morning << six << QStringLiteral("五月份") << QStringLiteral("5月") << QStringLiteral("202405010600")
        << QStringLiteral("202405160559");
    // The first month is larger than the last, so the span starts in the previous year. It ends on
    // 1 March 05:59, which takes in 29 February 2024.
    QTest::newRow("span over the new year")
        << morning << six << QStringLiteral("11月到2月") << QStringLiteral("11月到2月")
        << QStringLiteral("202311010600") << QStringLiteral("202403010559");
    QTest::newRow("上上月 two months back") << morning << six << QStringLiteral("上上月") << QStringLiteral("前月")
                                            << QStringLiteral("202403010600") << QStringLiteral("202404010559");
    // The text contains "2月", but 前 in front makes it two months back: March, not February.
    QTest::newRow("前2月 is no month number") << morning << six << QStringLiteral("前2月") << QStringLiteral("前月")
                                              << QStringLiteral("202403010600") << QStringLiteral("202404010559");
    QTest::newRow("last month") << morning << six << QStringLiteral("上月") << QStringLiteral("上月")
                                << QStringLiteral("202404010600") << QStringLiteral("202405010559");
    // Covers days 1 to 15. On 15 May its own end and the end of today are the same minute.
    QTest::newRow("first half of the month")
        << morning << six << QStringLiteral("上半月报表") << QStringLiteral("上半月") << QStringLiteral("202405010600")
        << QStringLiteral("202405160559");
    // On 15 May this range lies wholly in the future; cutting it at the end of today would put its
    // end before its start.
    QTest::newRow("second half is not capped") << morning << six << QStringLiteral("下半月") << QStringLiteral("下半月")
                                               << QStringLiteral("202405160600") << QStringLiteral("202406010559");
    // Fifteen days with today included: 1 to 15 May. The label names the half month and not the
    // number asked for.
    QTest::newRow("recent half month includes today")
        << morning << six << QStringLiteral("近15天") << QStringLiteral("最近半个月") << QStringLiteral("202405010600")
        << QStringLiteral("202405160559");
    // 前 leaves today out: 12, 13 and 14 May. 最近 in the next row counts today as the last day.
    QTest::newRow("three days before today") << morning << six << QStringLiteral("前三天") << QStringLiteral("前三天")
                                             << QStringLiteral("202405120600") << QStringLiteral("202405150559");
    QTest::newRow("recent seven days") << morning << six << QStringLiteral("最近7天") << QStringLiteral("七日")
                                       << QStringLiteral("202405090600") << QStringLiteral("202405160559");
    QTest::newRow("this year ends with today") << morning << six << QStringLiteral("今年") << QStringLiteral("今年")
                                               << QStringLiteral("202401010600") << QStringLiteral("202405160559");
    QTest::newRow("year before last") << morning << six << QStringLiteral("前年") << QStringLiteral("前年")
                                      << QStringLiteral("202201010600") << QStringLiteral("202301010559");
    QTest::newRow("monthly report") << morning << six << QStringLiteral("月报") << QStringLiteral("本月")
                                    << QStringLiteral("202405010600") << QStringLiteral("202405160559");
    QTest::newRow("day before yesterday") << morning << six << QStringLiteral("前天") << QStringLiteral("前天")
                                          << QStringLiteral("202405130600") << QStringLiteral("202405140559");
    // Text without a known period falls back to today, so the resolver returns a range even for
    // such input.
    QTest::newRow("unknown wording is today") << morning << six << QStringLiteral("收了多少") << QStringLiteral("今天")
                                              << QStringLiteral("202405150600") << QStringLiteral("202405160559");

    // At 02:00 on 1 June the business day that began on 31 May at 06:00 is still running.
    const QDateTime beforeOpening(QDate(2024, 6, 1), QTime(2, 0));
    // Taking the calendar date here would give June; the month has to come from the business day.
    QTest::newRow("before opening, this month is still May")
        << beforeOpening << six << QStringLiteral("本月") << QStringLiteral("本月") << QStringLiteral("202405010600")
        << QStringLiteral("202406010559");
    QTest::newRow("before opening, today is still 31 May")
        << beforeOpening << six << QStringLiteral("今天") << QStringLiteral("今天") << QStringLiteral("202405310600")
        << QStringLiteral("202406010559");

    // With a midnight start the business day is the calendar day and ends at 23:59 on the same
    // date.
    QTest::newRow("midnight start") << morning << QStringLiteral("0:00") << QStringLiteral("昨天")
                                    << QStringLiteral("昨天") << QStringLiteral("202405140000")
                                    << QStringLiteral("202405142359");
    QTest::newRow("unreadable start counts as 06:00")
        << morning << QStringLiteral("soon") << QStringLiteral("昨天") << QStringLiteral("昨天")
        << QStringLiteral("202405140600") << QStringLiteral("202405150559");
    // Surrounding spaces are ignored and the hour may have one digit. The last minute follows the
    // start time: 07:30 gives 07:29.
    QTest::newRow("start with spaces and one hour digit")
        << morning << QStringLiteral(" 7:30 ") << QStringLiteral("昨天") << QStringLiteral("昨天")
        << QStringLiteral("202405140730") << QStringLiteral("202405150729");
}

void tst_StatsRange::resolve()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, dayStart);
    QFETCH(QString, text);
    QFETCH(QString, label);
    QFETCH(QString, start);
    QFETCH(QString, end);

    const FakeClock clock(now);
    // The extra parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    QCOMPARE(resolveStatsRange(text, dayStart, clock), (StatsRange { label, start, end }));
}

// Tells a period the speaker named from the fallback to today, which the resolved range alone
// cannot show.
void tst_StatsRange::explicitRange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("explicitRange");

    QTest::newRow("month number") << QStringLiteral("3月欠了多少") << true;
    QTest::newRow("range word without a row") << QStringLiteral("当日欠多少钱") << true;
    QTest::newRow("yesterday") << QStringLiteral("昨天欠了多少钱") << true;
    QTest::newRow("no range") << QStringLiteral("欠了多少钱") << false;
    // Digits alone do not make a range; otherwise each spoken amount would be taken for a month.
    QTest::newRow("a number without 月") << QStringLiteral("收款12元") << false;
}

void tst_StatsRange::explicitRange()
{
    QFETCH(QString, text);
    QFETCH(bool, explicitRange);

    QCOMPARE(hasExplicitStatsRange(text), explicitRange);
}

void tst_StatsRange::monthNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("months");

    QTest::newRow("digits with a leading zero") << QStringLiteral("05月和12月") << QList<int> { 5, 12 };
    // Numbers come back in spoken order, not sorted. A span such as 11 to 2 depends on it to know
    // where it starts.
    QTest::newRow("Chinese numerals") << QStringLiteral("十一月份到二月") << QList<int> { 11, 2 };
    QTest::newRow("repeats kept") << QStringLiteral("3月3月") << QList<int> { 3, 3 };
    // Since 13 is no month, only the digit next to 月 is used; the result is 3 and not an empty
    // list.
    QTest::newRow("13 reads as 3") << QStringLiteral("13月") << QList<int> { 3 };
    QTest::newRow("none") << QStringLiteral("本月") << QList<int> {};
}

void tst_StatsRange::monthNumbers()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, months);

    QCOMPARE(extractMonthNumbers(text), months);
}

void tst_StatsRange::progressText_data()
{
    QTest::addColumn<QString>("dayStart");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("progress");

    QTest::newRow("one day at midnight start")
        << QStringLiteral("0:00") << QStringLiteral("昨天") << QStringLiteral("正在查询5月14号数据。");
    // The range really ends on 16 May at 05:59, but the text names only the business day it
    // belongs to.
    QTest::newRow("one business day over midnight")
        << QStringLiteral("06:00") << QStringLiteral("今天") << QStringLiteral("正在查询5月15号数据。");
    QTest::newRow("a year is long") << QStringLiteral("06:00") << QStringLiteral("今年")
                                    << QStringLiteral("正在查询1月1号到5月15号数据。查询时间范围较大，请稍等。");
    // Thirty days bring no request to wait, while the 61 days of March and April in the next row
    // do.
    QTest::newRow("a whole month is not long")
        << QStringLiteral("06:00") << QStringLiteral("上月") << QStringLiteral("正在查询4月1号到4月30号数据。");
    QTest::newRow("a span of months is long")
        << QStringLiteral("06:00") << QStringLiteral("3月到4月")
        << QStringLiteral("正在查询3月1号到4月30号数据。查询时间范围较大，请稍等。");
    QTest::newRow("recent half month is not long")
        << QStringLiteral("06:00") << QStringLiteral("最近半个月") << QStringLiteral("正在查询5月1号到5月15号数据。");
}

void tst_StatsRange::progressText()
{
    QFETCH(QString, dayStart);
    QFETCH(QString, text);
    QFETCH(QString, progress);

    const FakeClock clock(rangeTestMorning());
    // The day start is needed twice: once to build the range, and again to turn its last minute
    // back into a business day.
    QCOMPARE(statsProgressText(resolveStatsRange(text, dayStart, clock), dayStart), progress);
    // A range whose start cannot be read gives a general sentence without dates. This does not
    // depend on the row and is simply repeated for each day start.
    QCOMPARE(statsProgressText(StatsRange { QStringLiteral("今天"), QStringLiteral("bad"), QString() }, dayStart),
        QStringLiteral("正在查询数据。"));
}

QTEST_GUILESS_MAIN(tst_StatsRange)
#include "tst_StatsRange.moc"
