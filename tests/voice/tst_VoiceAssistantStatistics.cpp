/*
 * Sends spoken questions through the voice assistant and checks the whole round trip: the HTTP
 * requests that reach the fake backend, the sentences spoken, the order query sent to the page and
 * the log lines. A test builds its own AssistantQueryRig, may load terminals and canned answers,
 * then calls handleTranscript. For an accepted query that call returns only once the result has
 * been spoken, so the checks can follow it directly. A successful query speaks twice, a progress
 * sentence and then the result. Ranges are business days from 06:00 to 05:59 the next morning,
 * with 15 May 2024 as today.
 */
#include "AssistantQueryRig.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kRangePrompt = u"没有听清时间，请只说今天、昨天、当月、上月或5月。"_s;
// Progress sentence for the range of today alone. It names the day, so it fits only while the
// rig's clock stands on 15 May; a range of several days names both ends, as monthProgress below
// does.
const QString kTodayProgress = u"正在查询5月15号数据。"_s;

// With exactly one terminal loaded the rig has a selected terminal. Payment requests then carry
// terminalList=11 and group requests shopId=5.
QJsonArray oneShopTerminal()
{
    return QJsonArray { QJsonObject { { u"id"_s, 11 }, { u"shopId"_s, 5 }, { u"name"_s, u"前台"_s } } };
}

// Three entries for two terminals, because terminal 11 in shop 5 appears twice. Requests built
// from them must still name terminals 11 and 12, and shops 5 and 6, once each.
QJsonArray twoShopTerminals()
{
    return QJsonArray { QJsonObject { { u"id"_s, 11 }, { u"shopId"_s, 5 } },
        QJsonObject { { u"id"_s, 12 }, { u"shopId"_s, 6 } }, QJsonObject { { u"id"_s, 11 }, { u"shopId"_s, 5 } } };
}

// The "voiceOrderQuery" details the page was asked for, as objects.
QList<QJsonObject> orderQueries(const QSignalSpy& actions)
{
    QList<QJsonObject> details;
    for (const QList<QVariant>& action : actions) {
        // Argument 0 is the action's name and argument 1 its details as JSON text. Parsing the
        // text makes the comparison independent of key order, and text that is no JSON object
        // becomes an empty object, which then fails against the expected query.
        if (action.at(0).toString() == u"voiceOrderQuery"_s)
            details.append(QJsonDocument::fromJson(action.at(1).toString().toUtf8()).object());
    }
    return details;
}

} // namespace

// Spoken statistics from the question to the sentence, over the real repositories and the fake
// merchant backend: what is asked of the backend, what is said, and when nothing is asked.
class tst_VoiceAssistantStatistics : public QObject {
    Q_OBJECT

private slots:
    // The zone is only checked here, not set, so the process has to be started with it. A failing
    // initTestCase keeps the other tests from running, rather than letting them fail one by one on
    // shifted times.
    void initTestCase() { QCOMPARE(qgetenv("TZ"), QByteArray("Asia/Shanghai")); }

    // The number of distinct shops decides the group route: exactly one goes to gdpk/history, two
    // or none to gdpk/manage-history. The routes also differ in time format, 202405150600 for the
    // payment and single-shop routes against 2024-05-15 06:00:00 for gdpk/manage-history.
    void requestsAsTheBackendRecordsThem_data()
    {
        QTest::addColumn<QJsonArray>("terminals"); // empty: none loaded, terminal id 0
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("reply");

        // The day ends at 05:59 on the 16th, so a payment at 02:00 that night still counts for the
        // 15th.
        const QString today = u"stime=202405150600"_s;
        const QString todayEnd = u"etime=202405160559"_s;
        QTest::newRow("takings of two terminals, each once")
            << twoShopTerminals() << u"今天收了多少钱"_s << u"transaction/list"_s
            << QStringList { u"timeType=0"_s, today, todayEnd, u"terminalList=11"_s, u"terminalList=12"_s,
                   u"fetchUserForm=true"_s }
            << u"今天全部支付收款0元，共0笔。"_s;
        // Without a terminal the terminalList item is left out altogether; no terminalList=0 is
        // sent.
        QTest::newRow("no terminals and terminal id 0")
            << QJsonArray() << u"今天收了多少钱"_s << u"transaction/list"_s
            << QStringList { u"timeType=0"_s, today, todayEnd, u"fetchUserForm=true"_s }
            << u"今天全部支付收款0元，共0笔。"_s;
        // The platform named in the question does not appear among the items. The answer therefore
        // holds records of other platforms too, and they are sorted out after it arrives.
        QTest::newRow("group question, one shop")
            << oneShopTerminal() << u"今天美团核销几笔"_s << u"gdpk/history"_s
            << QStringList { u"timeType=0"_s, today, todayEnd, u"shopId=5"_s, u"id="_s }
            << u"今天美团核销0笔，实收0元。"_s;
        QTest::newRow("group question, two shops")
            << twoShopTerminals() << u"今天核销了几张"_s << u"gdpk/manage-history"_s
            << QStringList { u"timeType=0"_s, u"stime=2024-05-15 06:00:00"_s, u"etime=2024-05-16 05:59:00"_s,
                   u"shopIdList=5"_s, u"shopIdList=6"_s }
            << u"今天团购共0笔，实收0元。"_s;
        // 15 May 2024 is a Wednesday, so last week runs from Monday the 6th to Sunday the 12th and
        // closes at 05:59 on Monday the 13th. With no shop known, shopIdList is left out.
        QTest::newRow("group question, no shop")
            << QJsonArray() << u"上周抖音流水"_s << u"gdpk/manage-history"_s
            << QStringList { u"timeType=0"_s, u"stime=2024-05-06 06:00:00"_s, u"etime=2024-05-13 05:59:00"_s }
            << u"上周抖音流水0元，实收0元，共0笔。"_s;
        // This wording names no range and yet is answered at once, with last month as its default:
        // 1 April 06:00 to 1 May 05:59. An ordinary question without a range, such as 收了多少钱, is
        // met with kRangePrompt instead.
        QTest::newRow("a misheard question is asked for last month")
            << oneShopTerminal() << u"欠了多少钱"_s << u"transaction/list"_s
            << QStringList { u"timeType=0"_s, u"stime=202404010600"_s, u"etime=202405010559"_s, u"terminalList=11"_s,
                   u"fetchUserForm=true"_s }
            << u"上月全部支付收款0元，共0笔。"_s;
        // A spoken range beats the last-month default, so 昨天 gives 14 May 06:00 to 15 May 05:59.
        QTest::newRow("a misheard question with its own range keeps it")
            << oneShopTerminal() << u"昨天欠了多少钱"_s << u"transaction/list"_s
            << QStringList { u"timeType=0"_s, u"stime=202405140600"_s, u"etime=202405150559"_s, u"terminalList=11"_s,
                   u"fetchUserForm=true"_s }
            << u"昨天全部支付收款0元，共0笔。"_s;
    }
    void requestsAsTheBackendRecordsThem()
    {
        QFETCH(QJsonArray, terminals);
        QFETCH(QString, transcript);
        QFETCH(QString, path);
        QFETCH(QStringList, items);
        QFETCH(QString, reply);

        AssistantQueryRig rig;
        QVERIFY(rig.isValid());
        if (!terminals.isEmpty())
            rig.loadTerminals(terminals);
        // A terminal is selected only when a single one is loaded. The three entries of
        // twoShopTerminals leave the id at 0 just as an empty list does, so those rows cannot be
        // relying on a selected terminal.
        QCOMPARE(rig.payment->terminalId() > 0, terminals.size() == 1);
        // Drops whatever was recorded during setup, so that the count of one below covers the
        // question alone.
        rig.session.backend.clearRequests();

        QVERIFY(rig.assistant->handleTranscript(transcript));

        // One request, to one route only.
        QCOMPARE(rig.session.backend.requests().size(), 1);
        const QList<RecordedRequest> sent = rig.requestsTo(path);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        // The items are compared as an ordered list, so a repeated terminal, an extra item or a
        // changed order fails as well as a wrong value.
        QCOMPARE(AssistantQueryRig::queryItems(sent.first()), items);
        // The progress sentence and the result. This test sets up no records, hence the zero
        // figures in the rows.
        QCOMPARE(rig.replies().size(), 2);
        QCOMPARE(rig.replies().last(), reply);
        QVERIFY(!rig.assistant->statsQueryActive());
    }

    // The rows share one payment fixture and one group fixture, so their figures can be checked
    // against each other, and the 本月 and 今天 rows rest on the same records.
    void sentencesOverSmallFixtures_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("excluded"); // the average-ticket exclusion setting
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QJsonObject>("query"); // the page's order query

        // Both ranges used with payments end today, so only the start varies. The page is given
        // the bounds in the same compact form as the payment request.
        const auto paymentQuery = [](const QString& filter, const QString& label, const QString& start) {
            return QJsonObject { { u"kind"_s, u"payment"_s }, { u"start"_s, start }, { u"end"_s, u"202405160559"_s },
                { u"filter"_s, filter }, { u"label"_s, label } };
        };
        const auto groupQuery = [](const QString& filter) {
            return QJsonObject { { u"kind"_s, u"group"_s }, { u"start"_s, u"202405150600"_s },
                { u"end"_s, u"202405160559"_s }, { u"filter"_s, filter }, { u"label"_s, u"今天"_s } };
        };
        const QString monthProgress = u"正在查询5月1号到5月15号数据。"_s;
        const QString monthStart = u"202405010600"_s;
        const QString todayStart = u"202405150600"_s;

        // The average is 108.01 / 3 = 36.003, spoken as 36. The received amount is 108.01 less 0
        // refunded, 5 discount and 0.6 fee, which is 102.41. Trailing zeros are not spoken.
        QTest::newRow("report of one channel")
            << u"本月微信报表"_s << QString()
            << QStringList { monthProgress,
                   u"本月微信报表，订单金额108.01元，有效订单3笔，客单价36元，退款金额0元，退款1笔，手续费0.6元，"
                   "优惠金额5元，优惠1笔，实收金额102.41元。"_s }
            << paymentQuery(u"wx"_s, u"本月"_s, monthStart);
        // Here 171.01 / 6 = 28.5017 is spoken as 28.5, and 171.01 - 20 - 0.78 - 10 = 140.23.
        QTest::newRow("report of all channels names no channel")
            << u"本月报表"_s << QString()
            << QStringList { monthProgress,
                   u"本月报表，订单金额171.01元，有效订单6笔，客单价28.5元，退款金额20元，退款2笔，手续费0.78元，"
                   "优惠金额10元，优惠2笔，实收金额140.23元。"_s }
            << paymentQuery(QString(), u"本月"_s, monthStart);
        QTest::newRow("gross of all channels")
            << u"本月流水"_s << QString() << QStringList { monthProgress, u"本月全部支付流水171.01元，共6笔。"_s }
            << paymentQuery(QString(), u"本月"_s, monthStart);
        // The two channels come to 133.01 over 5 orders, while the same fixture gives 143.01 over
        // 6 for all channels in aSecondQueryWaitsForNone. The page query has a single filter,
        // which stays empty when two channels are named.
        QTest::newRow("wechat and alipay apart, unionpay left out")
            << u"今天微信和支付宝分别收了多少"_s << QString()
            << QStringList { kTodayProgress, u"今天微信收款103.01元，共3笔；支付宝收款30元，共2笔。"_s }
            << paymentQuery(QString(), u"今天"_s, todayStart);
        // The setting's text mixes a full-width comma, a unit and a spaced semicolon. Leaving out
        // the 0.01 order gives 171.00 / 5 = 34.2 instead of 28.5, but the spoken count still
        // covers all 6 orders.
        QTest::newRow("the exclusion setting leaves 1 cent out of the average")
            << u"今天客单价"_s << u"0.01，1元 ; 2"_s
            << QStringList { kTodayProgress, u"今天全部支付客单价34.2元，共6笔。"_s }
            << paymentQuery(QString(), u"今天"_s, todayStart);
        QTest::newRow("meituan verifications (row 5)")
            << u"今天美团核销几笔"_s << QString() << QStringList { kTodayProgress, u"今天美团核销2笔，实收28.01元。"_s }
            << groupQuery(u"mt"_s);
        QTest::newRow("coupons of all platforms (row 4)")
            << u"今天核销了几张"_s << QString() << QStringList { kTodayProgress, u"今天团购共4笔，实收40.01元。"_s }
            << groupQuery(QString());
        // The average is 30.01 / 2 = 15.005, which rounds up to 15.01.
        QTest::newRow("meituan report")
            << u"今天美团报表"_s << QString()
            << QStringList { kTodayProgress,
                   u"今天美团报表，订单总金额30.01元，总笔数2笔，客单价15.01元，实收金额28.01元。"_s }
            << groupQuery(u"mt"_s);
        // The totals cover more than the two platforms named: 30.01 + 10 leaves 5 of the 45.01, 2
        // + 1 leaves one of the 4 records, and 28.01 + 8 leaves 4 of the 40.01. The overall
        // average is 45.01 / 4 = 11.2525, spoken as 11.25.
        QTest::newRow("group-buy report with its thirteen figures")
            << u"今天团购报表"_s << QString()
            << QStringList { kTodayProgress,
                   u"今天团购报表，订单总金额45.01元，总笔数4笔，客单价11.25元，美团金额30.01元，美团笔数2笔，"
                   "美团客单价15.01元，抖音金额10元，抖音笔数1笔，抖音客单价10元，美团实收28.01元，抖音实收8元，"
                   "实收金额40.01元。"_s }
            << groupQuery(QString());
    }
    void sentencesOverSmallFixtures()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, excluded);
        QFETCH(QStringList, replies);
        QFETCH(QJsonObject, query);

        AssistantQueryRig rig;
        QVERIFY(rig.isValid());
        rig.loadTerminals(oneShopTerminal());
        rig.settings.setAverageTicketExcludeAmounts(excluded);
        rig.answerPayments(assistantPaymentFixture());
        // The group-buy records come wrapped, as the history answers carry them.
        rig.answerGroupBuy(QJsonObject { { u"records"_s, assistantGroupFixture() } });
        // Has to be connected before the question is put, because the action is emitted while
        // handleTranscript runs and a later spy would miss it.
        QSignalSpy actions(rig.assistant.get(), &VoiceAssistantController::pageActionRequested);

        QVERIFY(rig.assistant->handleTranscript(transcript));

        QCOMPARE(rig.replies(), replies);
        // The raw count and the filtered list are both checked, so a second action under another
        // name fails too.
        QCOMPARE(actions.size(), 1);
        QCOMPARE(orderQueries(actions), QList<QJsonObject> { query });
    }

    // An empty list is a successful answer: zeros are spoken and the page still gets its query.
    // After a failed request the page is not asked, as failuresAreSpoken checks.
    void noRecordsStillAsksThePage()
    {
        AssistantQueryRig rig;
        QVERIFY(rig.isValid());
        rig.answerPayments(QJsonObject { { u"list"_s, QJsonArray() } });
        QSignalSpy actions(rig.assistant.get(), &VoiceAssistantController::pageActionRequested);

        QVERIFY(rig.assistant->handleTranscript(u"今天收了多少钱"_s));

        QCOMPARE(rig.replies(), (QStringList { kTodayProgress, u"今天全部支付收款0元，共0笔。"_s }));
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first().at(0).toString(), u"voiceOrderQuery"_s);
        QCOMPARE(QJsonDocument::fromJson(actions.first().at(1).toString().toUtf8()).object(),
            (QJsonObject { { u"kind"_s, u"payment"_s }, { u"start"_s, u"202405150600"_s },
                { u"end"_s, u"202405160559"_s }, { u"filter"_s, QString() }, { u"label"_s, u"今天"_s } }));
    }

    // Each of the three questions logs four lines in a fixed order: command, request, response,
    // figures. Amounts are in cents, so netCents= 10301 is the 103.01元 spoken for this channel. Of
    // the 7 group records fetched, 2 remain in the figures for mt.
    void infoLinesAsGiven()
    {
        AssistantQueryRig rig;
        QVERIFY(rig.isValid());
        rig.loadTerminals(oneShopTerminal());
        rig.answerPayments(assistantPaymentFixture());
        // The fixture is passed bare here, not under "records" as in sentencesOverSmallFixtures,
        // and the figures line is still expected to count 7 records.
        rig.answerGroupBuy(assistantGroupFixture());

        QVERIFY(rig.assistant->handleTranscript(u"今天美团核销几笔"_s));
        QVERIFY(rig.assistant->handleTranscript(u"今天微信收了多少"_s));
        QVERIFY(rig.assistant->handleTranscript(u"今天微信和支付宝各收了多少"_s));

        const QString range = u"range= 202405150600 202405160559"_s;
        // The question about two channels logs channel= wx in its request line, but channel= split
        // in its figures line, which then carries no statsCount or netCents.
        const QStringList expected {
            u"Voice assistant stats command: normalized= 今天美团核销几笔 rangeLabel= 今天 start= 202405150600 "
            "end= 202405160559"_s,
            u"Voice assistant group stats request: %1 platform= mt shopIds= [5]"_s.arg(range),
            u"Voice assistant group stats response: success= true elapsedMs= * apiCode= 0 apiMessage= ok "
            "networkError= "_s,
            u"Voice group stats: %1 platform= mt shopIds= [5] records= 7 statsRecords= 2 grossCents= 3001 "
            "actualCents= 2801"_s.arg(range),
            u"Voice assistant stats command: normalized= 今天微信收了多少 rangeLabel= 今天 start= 202405150600 "
            "end= 202405160559"_s,
            u"Voice assistant payment stats request: %1 channel= wx terminalIds= [11]"_s.arg(range),
            u"Voice assistant payment stats response: success= true elapsedMs= * apiCode= 0 apiMessage= ok "
            "networkError= "_s,
            u"Voice payment stats: %1 channel= wx terminalIds= [11] records= 9 statsCount= 3 netCents= 10301"_s.arg(
                range),
            u"Voice assistant stats command: normalized= 今天微信和支付宝各收了多少 rangeLabel= 今天 "
            "start= 202405150600 end= 202405160559"_s,
            u"Voice assistant payment stats request: %1 channel= wx terminalIds= [11]"_s.arg(range),
            u"Voice assistant payment stats response: success= true elapsedMs= * apiCode= 0 apiMessage= ok "
            "networkError= "_s,
            u"Voice payment stats: %1 channel= split terminalIds= [11] records= 9"_s.arg(range),
        };
        QStringList lines;
        for (const MessageCapture::Line& line : rig.logs.lines()) {
            // A captured warning or debug line fails here by its type, before any text is
            // compared.
            QCOMPARE(line.type, QtInfoMsg);
            QString text = line.text;
            // The elapsed time differs from run to run, so it is replaced by the star that the
            // expected lines contain.
            text.replace(QRegularExpression(u"elapsedMs= \\d+"_s), u"elapsedMs= *"_s);
            lines.append(text);
        }
        QCOMPARE(lines, expected);
    }

    // The limit is inclusive: a range said at 30000 ms still completes the question, one said at
    // 30001 ms does not.
    void missingRangeIsAskedForAndRemembered_data()
    {
        QTest::addColumn<qint64>("waitMs");
        QTest::addColumn<bool>("combined");
        QTest::newRow("range said within 30 s") << qint64(20000) << true;
        QTest::newRow("range said at 30 s") << qint64(30000) << true;
        QTest::newRow("range said after 30 s") << qint64(30001) << false;
    }
    void missingRangeIsAskedForAndRemembered()
    {
        QFETCH(qint64, waitMs);
        QFETCH(bool, combined);

        AssistantQueryRig rig;
        QVERIFY(rig.isValid());
        rig.loadTerminals(oneShopTerminal());
        rig.session.backend.clearRequests();

        QVERIFY(rig.assistant->handleTranscript(u"收了多少钱"_s));
        QCOMPARE(rig.replies(), QStringList { kRangePrompt });
        // The question is kept as spoken, and nothing is sent until a range is known.
        QCOMPARE(rig.assistant->pendingStatsText(), u"收了多少钱"_s);
        QVERIFY(rig.session.backend.requests().isEmpty());

        rig.clock.advanceMs(waitMs);
        // The return value tells whether the transcript was taken. A bare range means nothing
        // without a live question to complete, so after the limit it is refused. The kept question
        // is gone in both cases, so a later range cannot revive it.
        QCOMPARE(rig.assistant->handleTranscript(u"今天"_s), combined);
        QVERIFY(rig.assistant->pendingStatsText().isEmpty());
        if (combined) {
            QCOMPARE(rig.requestsTo(u"transaction/list"_s).size(), 1);
            QCOMPARE(rig.replies(), (QStringList { kRangePrompt, kTodayProgress, u"今天全部支付收款0元，共0笔。"_s }));
            // The range is appended to the kept question, and the joined text 收了多少钱今天 then runs as
            // a normal command, as its own command line in the log shows.
            QVERIFY(rig.logs.all().contains(u"Voice assistant stats range clarification: pending= 收了多少钱 "
                                            "rangeText= 今天 combined= 收了多少钱今天"_s));
            QCOMPARE(rig.logs.starting(u"Voice assistant stats command: normalized= 收了多少钱今天 "_s).size(), 1);
        } else {
            QVERIFY(rig.session.backend.requests().isEmpty());
            QCOMPARE(rig.replies(), QStringList { kRangePrompt });
            QVERIFY(rig.logs.all().contains(u"Voice assistant pending stats command expired: pending= 收了多少钱"_s));
        }
    }

    // The four questions come at 0, 5000, 12000 and 12001 ms, and only the first and the last are
    // answered with the prompt. Holding back the prompt does not hold back the question: 退款多少
    // replaces the pending text although nothing is said.
    void repeatedMissingRangesPromptOnce()
    {
        AssistantQueryRig rig;
        QVERIFY(rig.isValid());

        QVERIFY(rig.assistant->handleTranscript(u"收了多少钱"_s));
        rig.clock.advanceMs(5000);
        QVERIFY(rig.assistant->handleTranscript(u"退款多少"_s));
        QCOMPARE(rig.replies(), QStringList { kRangePrompt });
        QCOMPARE(rig.assistant->pendingStatsText(), u"退款多少"_s);
        // The count includes the question that was prompted for, so the first suppressed one is
        // already number 2.
        QCOMPARE(rig.logs.starting(u"Voice assistant missing range prompt suppressed:"_s),
            QStringList { u"Voice assistant missing range prompt suppressed: count= 2 normalized= 退款多少"_s });

        // 12 s after the last prompt, not after the last request, it is said again.
        rig.clock.advanceMs(7000);
        QVERIFY(rig.assistant->handleTranscript(u"查询流水"_s));
        QCOMPARE(rig.replies(), QStringList { kRangePrompt });
        // At exactly 12000 ms the prompt was still held back; one more millisecond lets it
        // through.
        rig.clock.advanceMs(1);
        QVERIFY(rig.assistant->handleTranscript(u"看看手续费"_s));
        QCOMPARE(rig.replies(), (QStringList { kRangePrompt, kRangePrompt }));
        QCOMPARE(rig.assistant->pendingStatsText(), u"看看手续费"_s);

        // The range then completes the newest request.
        QVERIFY(rig.assistant->handleTranscript(u"昨天"_s));
        // The fee sentence can only come from 看看手续费; the earlier questions asked for takings,
        // refunds and turnover.
        QCOMPARE(rig.replies().last(), u"昨天全部支付手续费0元，共0笔。"_s);
    }

    // 三天 says how many days but not which, so it does not count as a range. The whole text becomes
    // pending and no request is sent.
    void groupWordsWithAShortRangeStillNeedAnExplicitOne()
    {
        AssistantQueryRig rig;
        QVERIFY(rig.isValid());

        QVERIFY(rig.assistant->handleTranscript(u"美团三天"_s));

        QCOMPARE(rig.replies(), QStringList { kRangePrompt });
        QCOMPARE(rig.assistant->pendingStatsText(), u"美团三天"_s);
        QVERIFY(rig.session.backend.requests().isEmpty());
    }

    void aSecondQueryWaitsForNone()
    {
        AssistantQueryRig rig;
        QVERIFY(rig.isValid());
        rig.loadTerminals(oneShopTerminal());
        // The delay keeps the first query waiting long enough for the timer below to fire in the
        // middle of it.
        rig.answerPayments(assistantPaymentFixture(), 400);
        rig.session.backend.clearRequests();

        // Asked again from inside the first query's wait, the way a new transcript arrives: the first
        // events the query's own loop delivers, long before the delayed answer.
        bool secondTaken = false;
        bool activeDuringWait = false;
        QString spokenDuringWait;
        // The lambda only records what it sees, since a failing QVERIFY inside it would return
        // from the lambda and let the test run on. lastMessage has to be read before the second
        // question, whose own reply replaces it. The locals captured by reference are still alive,
        // because the outer handleTranscript is running at that point.
        QTimer::singleShot(0, rig.assistant.get(), [&] {
            activeDuringWait = rig.assistant->statsQueryActive();
            spokenDuringWait = rig.assistant->lastMessage();
            secondTaken = rig.assistant->handleTranscript(u"昨天收了多少钱"_s);
        });

        QVERIFY(rig.assistant->handleTranscript(u"今天收了多少钱"_s));

        // The second question counts as taken although it is turned down. It gets the busy
        // sentence, sends no request and is not kept as pending, so it has to be asked again.
        QVERIFY(secondTaken);
        QVERIFY(activeDuringWait);
        QCOMPARE(spokenDuringWait, kTodayProgress);
        QVERIFY(!rig.assistant->statsQueryActive());
        QVERIFY(rig.assistant->pendingStatsText().isEmpty());
        QCOMPARE(rig.requestsTo(u"transaction/list"_s).size(), 1);
        // The busy sentence falls between the progress and the result of the first query, whose
        // figures it leaves untouched.
        QCOMPARE(rig.replies(),
            (QStringList {
                kTodayProgress, u"上一次查询还在处理中，请稍后。"_s, u"今天全部支付收款143.01元，共6笔。"_s }));
        QCOMPARE(rig.logs.starting(u"Voice assistant stats command ignored because another query is active:"_s),
            QStringList { u"Voice assistant stats command ignored because another query is active: "
                          "normalized= 昨天收了多少钱 rangeLabel= 昨天 start= 202405140600 end= 202405150559"_s });

        // Free again once the first has answered.
        QVERIFY(rig.assistant->handleTranscript(u"昨天收了多少钱"_s));
        // The first query's request is included in the count, so the repeated question sent
        // exactly one.
        QCOMPARE(rig.requestsTo(u"transaction/list"_s).size(), 2);
    }

    // A backend message is spoken after the colon as it stands, with no full stop added. A missing
    // or empty message gives the short sentence ending in a full stop instead.
    void failuresAreSpoken_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body"); // empty: the connection is dropped
        QTest::addColumn<QString>("reply"); // empty: the transport's own text after the prefix
        QTest::addColumn<QString>("prefix");

        QTest::newRow("payment, backend message") << u"今天收了多少钱"_s << u"transaction/list"_s
                                                  << QJsonObject { { u"code"_s, 1 }, { u"message"_s, u"商户不存在"_s } }
                                                  << u"支付统计查询失败：商户不存在"_s << QString();
        QTest::newRow("payment, no message")
            << u"今天收了多少钱"_s << u"transaction/list"_s << QJsonObject { { u"code"_s, 500 } }
            << u"支付统计查询失败。"_s << QString();
        QTest::newRow("payment, transport error")
            << u"今天收了多少钱"_s << u"transaction/list"_s << QJsonObject() << QString() << u"支付统计查询失败："_s;
        QTest::newRow("group, empty message")
            << u"今天美团核销几笔"_s << u"gdpk/history"_s
            << QJsonObject { { u"code"_s, 3 }, { u"message"_s, QString() } } << u"团购统计查询失败。"_s << QString();
        QTest::newRow("group, backend message") << u"今天美团核销几笔"_s << u"gdpk/history"_s
                                                << QJsonObject { { u"code"_s, 3 }, { u"message"_s, u"门店未授权"_s } }
                                                << u"团购统计查询失败：门店未授权"_s << QString();
        QTest::newRow("group, transport error")
            << u"今天美团核销几笔"_s << u"gdpk/history"_s << QJsonObject() << QString() << u"团购统计查询失败："_s;
    }
    void failuresAreSpoken()
    {
        QFETCH(QString, transcript);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, reply);
        QFETCH(QString, prefix);

        AssistantQueryRig rig;
        QVERIFY(rig.isValid());
        rig.loadTerminals(oneShopTerminal());
        const QString route = BackendSession::apiPath(path);
        if (body.isEmpty()) {
            // Closing the connection leaves no backend code or message, only the network error,
            // which is the third way a query can fail here.
            FakeReply dropped;
            dropped.closeConnection = true;
            rig.session.backend.setRoute("GET", route, dropped);
        } else {
            rig.session.backend.setJsonRoute("GET", route, body);
        }
        QSignalSpy actions(rig.assistant.get(), &VoiceAssistantController::pageActionRequested);

        QVERIFY(rig.assistant->handleTranscript(transcript));

        if (reply.isEmpty()) {
            // The same call made directly gives the text the transport reports.
            const ApiResult direct = path == u"transaction/list"_s
                ? rig.transactions->listTransactions({ 11 }, 0, u"202405150600"_s, u"202405160559"_s, QString())
                : rig.groupBuyRepository->fetchHistory(5, 0, u"202405150600"_s, u"202405160559"_s, QString());
            // With an empty error text the expected reply would shrink to the bare prefix and
            // prove nothing about what is spoken. The direct call uses terminal 11 or shop 5 and
            // today's range, as the question did, and meets the same dropped route.
            QVERIFY(!direct.networkError.isEmpty());
            reply = prefix + direct.networkError;
        }
        // The progress sentence is spoken before the outcome is known, so a failed query starts
        // with it as well.
        QCOMPARE(rig.replies(), (QStringList { kTodayProgress, reply }));
        QVERIFY(actions.isEmpty());
        QVERIFY(!rig.assistant->statsQueryActive());
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it for its
// meta-object code to be built.
QTEST_MAIN(tst_VoiceAssistantStatistics)
#include "tst_VoiceAssistantStatistics.moc"
