/*
 * Feeds coupon configuration text to validateWechatCoupons and checks the verdict, the message and
 * the canonical array it hands back. The rule tests start from baseRule(), change fields through
 * with() and go through listText(), because the validator takes text and not JSON objects.
 * canonicalOf() turns a rule into the form on which isWechatCouponActiveAt and
 * matchingWechatCoupons are tested, so the time and amount tests need validation to work first.
 * Points in time are fixed and passed in, so no result depends on the clock.
 */
#include "settings/WechatCouponRules.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// The three messages stand for three levels, checked from the outside in: this one for text that
// is not a JSON array, the next for an element that is not an object, the last for a field that
// breaks a rule.
const QString couponFormatMessage = QStringLiteral("微信优惠券配置格式不正确");
const QString elementMessage = QStringLiteral("微信优惠券配置包含无效数据");
const QString ruleMessage = QStringLiteral("微信优惠券名称、优惠标记、门槛金额、使用日期、时间或活动有效期无效");

// A valid rule to change one field of.
QJsonObject baseRule()
{
    // Holds just the four fields without defaults, so removing one makes the rule invalid. The
    // threshold of 1000 is the number that the matching rows lie around.
    return QJsonObject {
        { QStringLiteral("name"), QStringLiteral("满十元") },
        { QStringLiteral("tag"), QStringLiteral("TAG_1") },
        { QStringLiteral("thresholdCents"), 1000 },
        { QStringLiteral("mode"), QStringLiteral("atLeast") },
    };
}

// Wraps the rule in a list of one. The compact form has no blanks, so the text starts with "[{"
// and ends with "}]", which listShape_data() relies on when it cuts the brackets off.
QString listText(const QJsonObject& rule)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray { rule }).toJson(QJsonDocument::Compact));
}

// Takes the rule by value and returns the changed copy, so calls can be nested and the caller's
// rule stays as it was.
QJsonObject with(QJsonObject rule, const QString& key, const QJsonValue& value)
{
    // Undefined stands for a missing field, so the key is removed.
    if (value.isUndefined())
        rule.remove(key);
    else
        rule.insert(key, value);
    return rule;
}

// Returns the validated form of a single rule, or an empty object if it is refused. Callers use
// isEmpty() as the verdict.
QJsonObject canonicalOf(const QJsonObject& rule)
{
    QJsonArray canonical;
    if (!validateWechatCoupons(listText(rule), &canonical))
        return {};
    return canonical.first().toObject();
}

// Gives a local time with seconds. Text in another shape gives an invalid QDateTime rather than an
// error.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class tst_WechatCouponRules : public QObject {
    Q_OBJECT

private slots:
    void listShape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        // A list without coupons is a valid configuration, but empty text, two rows below, is not
        // a list at all.
        QTest::newRow("empty list") << "[]" << true << "";
        QTest::newRow("blanks around") << "  [ ]  " << true << "";
        QTest::newRow("empty text") << "" << false << couponFormatMessage;
        QTest::newRow("not JSON") << "[{" << false << couponFormatMessage;
        QTest::newRow("object") << "{}" << false << couponFormatMessage;
        QTest::newRow("number") << "3" << false << couponFormatMessage;
        QTest::newRow("element not an object") << "[1]" << false << elementMessage;
        QTest::newRow("null element") << "[null]" << false << elementMessage;
        // An object without fields passes the element check and fails on its content, hence the
        // third message.
        QTest::newRow("empty object") << "[{}]" << false << ruleMessage;
        // mid(1) and chopped(1) strip the list brackets from each text, and the two bare objects
        // are joined into one list. The second has an empty tag: a single bad rule refuses the
        // whole list.
        QTest::newRow("invalid among valid") << QStringLiteral("[%1,%2]").arg(listText(baseRule()).mid(1).chopped(1),
            listText(with(baseRule(), QStringLiteral("tag"), QString())).mid(1).chopped(1))
                                             << false << ruleMessage;
    }

    void listShape()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        // Filled beforehand so that a refusal can be seen to leave the caller's array alone; an
        // empty array would look the same either way.
        const QJsonArray untouched { QStringLiteral("keep") };
        QJsonArray canonical = untouched;
        QString got;
        QCOMPARE(validateWechatCoupons(text, &canonical, &got), valid);
        if (valid) {
            QVERIFY(got.isEmpty());
        } else {
            QCOMPARE(got, message);
            QCOMPARE(canonical, untouched);
        }
    }

    void fields_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("valid");

        // Takes a QJsonValue, so rows can mix strings, numbers, arrays and the Undefined that
        // makes with() remove the key.
        const auto row = [](const char* name, const char* key, const QJsonValue& value, bool valid) {
            QTest::newRow(name) << QString::fromLatin1(key) << value << valid;
        };
        row("name blank", "name", QStringLiteral("   "), false);
        row("name not a string", "name", 5, false);
        row("name missing", "name", QJsonValue::Undefined, false);
        // The limit is inclusive: 32 characters pass and 33 do not.
        row("tag 32 characters", "tag", QStringLiteral("a").repeated(32), true);
        row("tag 33 characters", "tag", QStringLiteral("a").repeated(33), false);
        // The bar separates tags. Each part must have text, so a doubled, leading or trailing bar
        // is refused in the rows below.
        row("two tags", "tag", QStringLiteral("A-1|b_2"), true);
        row("tag empty", "tag", QString(), false);
        row("tag doubled bar", "tag", QStringLiteral("a||b"), false);
        row("tag leading bar", "tag", QStringLiteral("|a"), false);
        row("tag trailing bar", "tag", QStringLiteral("a|"), false);
        row("tag inner blank", "tag", QStringLiteral("a b"), false);
        row("tag Chinese", "tag", QStringLiteral("优惠"), false);
        // Only the blanks around the tag are dropped; one inside it is an error, as two rows
        // above.
        row("tag surrounding blanks trimmed", "tag", QStringLiteral("  abc  "), true);
        row("threshold 1", "thresholdCents", 1, true);
        row("threshold 0", "thresholdCents", 0, false);
        row("threshold negative", "thresholdCents", -5, false);
        // Written as doubles because 2147483648 does not fit an int. The largest signed 32-bit
        // value passes, and one more is refused instead of wrapping round.
        row("threshold max", "thresholdCents", 2147483647.0, true);
        row("threshold 2147483648", "thresholdCents", 2147483648.0, false);
        // A threshold may come as a string of digits. For days, the same leniency does not hold:
        // "1" as text is refused further down.
        row("threshold string", "thresholdCents", QStringLiteral("1500"), true);
        row("threshold string not digits", "thresholdCents", QStringLiteral("15元"), false);
        // A fraction is refused and not rounded to 10 or 11.
        row("threshold fraction", "thresholdCents", 10.5, false);
        row("threshold missing", "thresholdCents", QJsonValue::Undefined, false);
        row("mode manual", "mode", QStringLiteral("manual"), true);
        // Blanks around a mode are dropped, but upper and lower case matter, as the next two rows
        // show.
        row("mode exact", "mode", QStringLiteral(" exact "), true);
        row("mode Exact", "mode", QStringLiteral("Exact"), false);
        row("mode ATLEAST", "mode", QStringLiteral("ATLEAST"), false);
        row("scheduleType month", "scheduleType", QStringLiteral("month"), true);
        row("scheduleType blank", "scheduleType", QStringLiteral(" "), true);
        row("scheduleType day", "scheduleType", QStringLiteral("day"), false);
        row("days not an array", "days", QStringLiteral("1,2"), false);
        // baseRule() has no scheduleType, so days are taken as weekdays from 1 to 7; 0 and 8 are
        // the values just outside.
        row("days week 7", "days", QJsonArray { 1, 7 }, true);
        row("days week 0", "days", QJsonArray { 0 }, false);
        row("days week 8", "days", QJsonArray { 8 }, false);
        row("days as text", "days", QJsonArray { QStringLiteral("1") }, false);
        row("days fraction", "days", QJsonArray { 1.5 }, false);
        // The colon may be left out; the canonical form puts it back, as canonicalForm() checks.
        row("startTime 0800", "startTime", QStringLiteral("0800"), true);
        row("startTime unreadable", "startTime", QStringLiteral("8.30"), false);
        // Hour 24 is refused, so a rule that runs to the end of the day leaves the end time out
        // instead.
        row("endTime 2400", "endTime", QStringLiteral("2400"), false);
        // The flag must be a JSON boolean. The text "true" and the number 1 are refused rather
        // than converted.
        row("activity flag text", "activityPeriodEnabled", QStringLiteral("true"), false);
        row("activity flag number", "activityPeriodEnabled", 1, false);
        row("activity flag false", "activityPeriodEnabled", false, true);
        // Switching the period on makes both dates required; while it is off, they are not looked
        // at.
        row("activity enabled without dates", "activityPeriodEnabled", true, false);
    }

    void fields()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, valid);
        QString message;
        // The canonical array is optional: a null pointer is passed where only verdict and message
        // count.
        QCOMPARE(validateWechatCoupons(listText(with(baseRule(), key, value)), nullptr, &message), valid);
        if (!valid)
            QCOMPARE(message, ruleMessage);
    }

    void monthDays()
    {
        QJsonObject rule = with(baseRule(), QStringLiteral("scheduleType"), QStringLiteral("month"));
        // For a month schedule the range is 1 to 31, so 31 passes here although it would fail as a
        // weekday. The order of the days does not matter for the verdict.
        QVERIFY(!canonicalOf(with(rule, QStringLiteral("days"), QJsonArray { 31, 1 })).isEmpty());
        QVERIFY(canonicalOf(with(rule, QStringLiteral("days"), QJsonArray { 32 })).isEmpty());
        QVERIFY(canonicalOf(with(rule, QStringLiteral("days"), QJsonArray { 0 })).isEmpty());
    }

    void dailyWindow()
    {
        QJsonObject rule = with(baseRule(), QStringLiteral("startTime"), QStringLiteral("18:00"));
        // A window from 18:00 to 09:00 would cross midnight, which a rule cannot express, so it is
        // refused.
        QVERIFY(canonicalOf(with(rule, QStringLiteral("endTime"), QStringLiteral("09:00"))).isEmpty());
        rule = with(baseRule(), QStringLiteral("startTime"), QStringLiteral("12:00"));
        // Equal times are allowed and mean that one minute. Here "12:00" meets "1200", so the
        // times are compared by value and not as text.
        QVERIFY(!canonicalOf(with(rule, QStringLiteral("endTime"), QStringLiteral("1200"))).isEmpty());
    }

    void activityPeriod()
    {
        QJsonObject rule = with(baseRule(), QStringLiteral("activityPeriodEnabled"), true);
        // The blanks around the text are there on purpose: the canonical value checked below has
        // lost them.
        rule = with(rule, QStringLiteral("activityStartAt"), QStringLiteral(" 2026-12-01 08:00 "));
        // An end equal to the start is refused, unlike in the daily window: the end of a period is
        // excluded, so nothing would be left of it.
        QVERIFY(canonicalOf(with(rule, QStringLiteral("activityEndAt"), QStringLiteral("2026-12-01 08:00"))).isEmpty());
        QVERIFY(canonicalOf(with(rule, QStringLiteral("activityEndAt"), QStringLiteral("2026-11-30 08:00"))).isEmpty());
        QVERIFY(canonicalOf(with(rule, QStringLiteral("activityEndAt"), QStringLiteral("2026-02-30 08:00"))).isEmpty());
        const QJsonObject canonical
            = canonicalOf(with(rule, QStringLiteral("activityEndAt"), QStringLiteral("2026-12-31 23:59")));
        QCOMPARE(canonical.value(QStringLiteral("activityStartAt")).toString(), QStringLiteral("2026-12-01 08:00"));
        QCOMPARE(canonical.value(QStringLiteral("activityEndAt")).toString(), QStringLiteral("2026-12-31 23:59"));
        QCOMPARE(canonical.value(QStringLiteral("activityPeriodEnabled")).toBool(), true);
    }

    void canonicalForm()
    {
        // Builds one rule with many loose forms at once; the expected text further down shows what
        // becomes of each.
        QJsonObject rule = baseRule();
        rule.insert(QStringLiteral("name"), QStringLiteral("  满十元 "));
        rule.insert(QStringLiteral("thresholdCents"), QStringLiteral("1000"));
        // Comes out as [1,3], sorted and without the duplicate.
        rule.insert(QStringLiteral("days"), QJsonArray { 3, 1, 3 });
        rule.insert(QStringLiteral("startTime"), QStringLiteral("0800"));
        // Fields that the rules do not know are not carried into the canonical form.
        rule.insert(QStringLiteral("extra"), QStringLiteral("dropped"));
        // Disabled period: its texts are ignored and stored empty.
        rule.insert(QStringLiteral("activityStartAt"), QStringLiteral("garbage"));
        QJsonArray canonical;
        QVERIFY(validateWechatCoupons(listText(rule), &canonical));
        const QString text = QString::fromUtf8(QJsonDocument(canonical).toJson(QJsonDocument::Compact));
        // QJsonObject writes its keys in sorted order, so the text can be compared as a whole. It
        // also shows what a field left out becomes: scheduleType is "week" and endTime is empty.
        QCOMPARE(text,
            QStringLiteral("[{\"activityEndAt\":\"\",\"activityPeriodEnabled\":false,\"activityStartAt\":\"\","
                           "\"days\":[1,3],\"endTime\":\"\",\"mode\":\"atLeast\",\"name\":\"满十元\","
                           "\"scheduleType\":\"week\",\"startTime\":\"08:00\",\"tag\":\"TAG_1\","
                           "\"thresholdCents\":1000}]"));
        // The canonical text is a fixed point.
        QJsonArray again;
        // Canonical text validated again must give the same array, so that loading and saving
        // repeatedly changes nothing.
        QVERIFY(validateWechatCoupons(text, &again));
        QCOMPARE(again, canonical);
    }

    void activityDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("plain") << "2026-12-12 13:50" << QDateTime(QDate(2026, 12, 12), QTime(13, 50));
        QTest::newRow("blanks") << "  2026-12-12 13:50 " << QDateTime(QDate(2026, 12, 12), QTime(13, 50));
        QTest::newRow("leap day") << "2028-02-29 00:00" << QDateTime(QDate(2028, 2, 29), QTime(0, 0));
        // An unreadable time of day falls back to 00:00 of the same date; 24:00 does not move on
        // to the next day.
        QTest::newRow("hour 24 gives midnight") << "2026-12-12 24:00" << QDateTime(QDate(2026, 12, 12), QTime(0, 0));
        QTest::newRow("minute 60 gives midnight") << "2026-12-12 10:60" << QDateTime(QDate(2026, 12, 12), QTime(0, 0));
        // A date that does not exist makes the whole value invalid, unlike a bad time.
        QTest::newRow("common-year 29 Feb") << "2026-02-29 10:00" << QDateTime();
        QTest::newRow("31 April") << "2026-04-31 10:00" << QDateTime();
        QTest::newRow("month 13") << "2026-13-01 10:00" << QDateTime();
        // The text must have exactly the shape of "2026-12-12 13:50": seconds, a T between date
        // and time or a one-digit hour are refused.
        QTest::newRow("seconds") << "2026-12-12 13:50:00" << QDateTime();
        QTest::newRow("T separator") << "2026-12-12T13:50" << QDateTime();
        QTest::newRow("short hour") << "2026-12-12 9:50" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }

    void activityDateTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime parsed = parseActivityDateTime(text);
        // Validity is compared first, because the value and its time spec are only worth checking
        // for a valid result.
        QCOMPARE(parsed.isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(parsed, expected);
            // Local time is needed because the value is compared with a local "now".
            QCOMPARE(parsed.timeSpec(), Qt::LocalTime);
        }
    }

    void activeAt_data()
    {
        // Fields laid over baseRule(); an empty object leaves the rule without any limit in time.
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("active");

        const QJsonObject period { { QStringLiteral("activityPeriodEnabled"), true },
            { QStringLiteral("activityStartAt"), QStringLiteral("2026-12-01 08:00") },
            { QStringLiteral("activityEndAt"), QStringLiteral("2026-12-10 20:00") } };
        // The period includes its start and excludes its end: 08:00:00 on the first day is in,
        // 20:00:00 on the last day is out.
        QTest::newRow("period start included") << period << at("2026-12-01 08:00:00") << true;
        QTest::newRow("period before start") << period << at("2026-12-01 07:59:59") << false;
        QTest::newRow("period end excluded") << period << at("2026-12-10 20:00:00") << false;
        QTest::newRow("period last minute") << period << at("2026-12-10 19:59:59") << true;

        // 2026-12-14 is a Monday.
        const QJsonObject weekdays { { QStringLiteral("days"), QJsonArray { 1, 5 } } };
        QTest::newRow("Monday listed") << weekdays << at("2026-12-14 10:00:00") << true;
        QTest::newRow("Friday listed") << weekdays << at("2026-12-18 10:00:00") << true;
        QTest::newRow("Sunday not listed") << weekdays << at("2026-12-20 10:00:00") << false;
        const QJsonObject sunday { { QStringLiteral("days"), QJsonArray { 7 } } };
        // Days are numbered as in QDate::dayOfWeek(), from Monday as 1 to Sunday as 7.
        QTest::newRow("Sunday is 7") << sunday << at("2026-12-20 10:00:00") << true;
        // The same days field holds days of the month here: the 31st is listed and the 14th is
        // not, although the 14th is a Monday and 1 is in the list.
        const QJsonObject monthDays { { QStringLiteral("scheduleType"), QStringLiteral("month") },
            { QStringLiteral("days"), QJsonArray { 1, 31 } } };
        QTest::newRow("month day 31") << monthDays << at("2026-12-31 10:00:00") << true;
        QTest::newRow("month day 14") << monthDays << at("2026-12-14 10:00:00") << false;

        // Without days and times the rule holds all day, from the first second to the last.
        QTest::newRow("whole day first minute") << QJsonObject() << at("2026-12-14 00:00:00") << true;
        QTest::newRow("whole day last minute") << QJsonObject() << at("2026-12-14 23:59:59") << true;
        const QJsonObject noon { { QStringLiteral("startTime"), QStringLiteral("12:00") },
            { QStringLiteral("endTime"), QStringLiteral("12:00") } };
        // The end minute counts in full: with 12:00 to 12:00 the rule holds up to 12:00:59 and
        // stops at 12:01:00. This differs from the activity period, whose end is excluded.
        QTest::newRow("noon minute") << noon << at("2026-12-14 12:00:59") << true;
        QTest::newRow("before noon") << noon << at("2026-12-14 11:59:59") << false;
        QTest::newRow("after noon minute") << noon << at("2026-12-14 12:01:00") << false;
        // A window with only a start runs to the end of the day, the seconds of 23:59 included.
        const QJsonObject evening { { QStringLiteral("startTime"), QStringLiteral("1800") } };
        QTest::newRow("evening until 23:59") << evening << at("2026-12-14 23:59:30") << true;
        QTest::newRow("evening not yet") << evening << at("2026-12-14 17:59:59") << false;
    }

    void activeAt()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QDateTime, now);
        QFETCH(bool, active);
        QJsonObject rule = baseRule();
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            rule.insert(it.key(), it.value());
        const QJsonObject canonical = canonicalOf(rule);
        // Without this check a mistyped row would give an empty rule, and the rows that expect
        // false could pass for the wrong reason.
        QVERIFY(!canonical.isEmpty());
        QCOMPARE(isWechatCouponActiveAt(canonical, now), active);
    }

    void matching_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("matches");
        // The amount is set against the base threshold of 1000, and equality is enough.
        QTest::newRow("atLeast equal") << "atLeast" << qint64(1000) << false << true;
        QTest::newRow("atLeast above") << "atLeast" << qint64(1500) << false << true;
        QTest::newRow("atLeast below") << "atLeast" << qint64(999) << false << false;
        // The manual flag must agree with the mode in both directions: a request for manual
        // coupons skips automatic ones, and the other way round further down.
        QTest::newRow("atLeast never manual") << "atLeast" << qint64(1500) << true << false;
        QTest::newRow("exact equal") << "exact" << qint64(1000) << false << true;
        QTest::newRow("exact above") << "exact" << qint64(1001) << false << false;
        QTest::newRow("exact never manual") << "exact" << qint64(1000) << true << false;
        // A manual coupon still needs its threshold: 1200 reaches 1000, while 999 in the next row
        // does not.
        QTest::newRow("manual above") << "manual" << qint64(1200) << true << true;
        QTest::newRow("manual below") << "manual" << qint64(999) << true << false;
        QTest::newRow("manual never automatic") << "manual" << qint64(1200) << false << false;
        QTest::newRow("amount zero") << "atLeast" << qint64(0) << false << false;
    }

    void matching()
    {
        QFETCH(QString, mode);
        QFETCH(qint64, amount);
        QFETCH(bool, manual);
        QFETCH(bool, matches);
        // The rule has no days or times, so the moment passed below cannot be what decides the
        // result.
        const QJsonArray rules { canonicalOf(with(baseRule(), QStringLiteral("mode"), mode)) };
        const QJsonArray result = matchingWechatCoupons(rules, amount, manual, at("2026-12-14 10:00:00"));
        QCOMPARE(result.size(), matches ? 1 : 0);
    }

    void matchingKeepsListOrderAndSkipsInactive()
    {
        // Named "B" and listed before "A", so a result sorted by name would show up as a wrong
        // order.
        const QJsonObject first = canonicalOf(with(baseRule(), QStringLiteral("name"), QStringLiteral("B")));
        // With an end at 09:00 and no start, this rule is over at 10:00. It sits between the other
        // two to show that skipping it does not end the search.
        const QJsonObject closed = canonicalOf(with(with(baseRule(), QStringLiteral("name"), QStringLiteral("closed")),
            QStringLiteral("endTime"), QStringLiteral("09:00")));
        // Its lower threshold of 500 would put it first if the result were sorted by threshold.
        const QJsonObject last = canonicalOf(
            with(with(baseRule(), QStringLiteral("name"), QStringLiteral("A")), QStringLiteral("thresholdCents"), 500));
        // The amount of 1000 reaches the thresholds of all three rules, so only the time can leave
        // one out.
        const QJsonArray result
            = matchingWechatCoupons({ first, closed, last }, 1000, false, at("2026-12-14 10:00:00"));
        QCOMPARE(result, (QJsonArray { first, last }));
    }
};

QTEST_GUILESS_MAIN(tst_WechatCouponRules)
#include "tst_WechatCouponRules.moc"
