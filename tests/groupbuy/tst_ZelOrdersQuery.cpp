/*
 * Runs the orders query in its synchronous and asynchronous forms against a fake platform whose
 * answers each test sets beforehand. A query with a date range and no mode filter sends its
 * requests one after another, in the order ticket, none, shipping, code, and merges the answers
 * into one page. Several tests count the received queries to prove where a sequence stopped, so
 * they rely on that order and on no request being sent ahead. Budget tests move the fixture's
 * clock and do not wait. The activity order again assumes that local time is UTC+8.
 */
#include "MessageCapture.h"
#include "ZelFixture.h"
#include "groupbuy/ZelOrdersQuery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString budgetSpent = u"Zelmart订单查询超时，请缩短日期范围后重试"_s;
const QString sessionChanged = u"Zelmart登录会话已变更"_s;

// A fixture that does not parse aborts the run, because an empty object in its place could let a
// test pass for the wrong reason. Arrays stay arrays, as the platform's data may be either form.
QJsonValue parse(const QString& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", qPrintable(error.errorString()));
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

FakeReply okReply(const QString& dataJson, int delayMs = 0)
{
    return FakeReply::json(FakeStorePlatform::ok(parse(dataJson)), 200, delayMs);
}

// The "tag" of each merged order, in page order.
QStringList tags(const ApiResult& result)
{
    // An order without a tag adds an empty text, so the list still has one entry per merged order.
    QStringList list;
    for (const QJsonValue& order : result.data().toObject().value("items"_L1).toArray())
        list.append(order.toObject().value("tag"_L1).toString());
    return list;
}

} // namespace

// The store platform's orders query: the request of each delivery mode as the fake platform receives
// it over a real socket through the signing frame, the merged page, and the ways a query ends early.
class tst_ZelOrdersQuery : public QObject {
    Q_OBJECT

private:
    // The repository is given a raw pointer to the client, and the client the address of the
    // fixture's platform. Each member therefore has to outlive the ones declared after it.
    std::unique_ptr<ZelFixture> m_zel;
    std::unique_ptr<RecordingStoreClient> m_client;
    std::unique_ptr<GroupBuyRepository> m_repository;

    // The store id is passed with blanks around it on purpose; the recorded queries show it
    // trimmed to S1.
    ApiResult fetch(const QString& stime, const QString& etime, const QJsonObject& filters = {}, int page = 1,
        int pageSize = 100, const QString& keyword = QString())
    {
        return m_repository->fetchZelOrders(
            stime, etime, keyword, u" S1 "_s, u"alice"_s, u"pw"_s, filters, page, pageSize);
    }

    // The asynchronous form, waited for; calls counts how often the callback ran.
    ApiResult fetchAsync(const QString& stime, const QString& etime, int* calls, QObject* context = nullptr)
    {
        // The callback holds its own share of the outcome, so a reply that comes after the wait
        // has given up still writes to live memory.
        auto outcome = std::make_shared<CallOutcome>();
        m_repository->fetchZelOrdersAsync(
            stime, etime, QString(), u"S1"_s, u"alice"_s, u"pw"_s, {}, 1, 100, context, [outcome](ApiResult result) {
                ++outcome->calls;
                outcome->result = std::move(result);
            });
        // The QTRY macros leave the enclosing function with a plain return, which does not compile
        // in one that returns a value, hence the void lambda. After a time-out the method goes on
        // and reports 0 calls.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(outcome->calls > 0, 10000); }();
        *calls = outcome->calls;
        return outcome->result;
    }

    // Every mode answers from its own data; a date range asks all four.
    void setModes(const QStringList& ticketNoneShippingCode)
    {
        const QStringList modes { u"ticket"_s, u"none"_s, u"shipping"_s, u"code"_s };
        // Modes the caller leaves out answer with an empty array, so a row lists only the answers
        // that matter to it.
        for (int i = 0; i < modes.size(); ++i)
            m_zel->platform.setModeOrders(modes.at(i), okReply(ticketNoneShippingCode.value(i, u"[]"_s)));
    }

private slots:
    void init()
    {
        // Qt Test calls init before every row, not just every slot, so recorded queries, clock and
        // session start afresh each time.
        m_zel = std::make_unique<ZelFixture>();
        QVERIFY(m_zel->isValid());
        m_client = std::make_unique<RecordingStoreClient>(m_zel->platform.apiBaseUrl());
        m_repository = m_zel->makeRepository(m_client.get());
    }
    void cleanup()
    {
        // Users go before what they use: the repository first, then its client, then the platform
        // both talk to.
        m_repository.reset();
        m_client.reset();
        m_zel.reset();
    }

    void rangeDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isEnd");
        QTest::addColumn<QString>("expected");
        // A day runs from six to six, so an end at 05:59:59 on 2 May still belongs to 1 May, while
        // 06:00:00 belongs to 2 May.
        QTest::newRow("end before six belongs to the day before")
            << u"2024-05-02 05:59:59"_s << true << u"2024-05-01"_s;
        QTest::newRow("end at six stays") << u"2024-05-02 06:00:00"_s << true << u"2024-05-02"_s;
        // Only the end of a range is moved back; a start at five in the morning keeps its date.
        QTest::newRow("start before six stays") << u"2024-05-02 05:00:00"_s << false << u"2024-05-02"_s;
        QTest::newRow("twelve digits before six") << u"202405020530"_s << true << u"2024-05-01"_s;
        QTest::newRow("twelve digits at six") << u"202405020600"_s << true << u"2024-05-02"_s;
        // The step back uses the calendar: 2024 is a leap year, so 1 March goes to 29 February.
        // The blanks around the text are dropped first.
        QTest::newRow("first day of the month back to the month before")
            << u" 2024-03-01 00:10 "_s << true << u"2024-02-29"_s;
        QTest::newRow("date only end") << u"2024-05-02"_s << true << u"2024-05-02"_s;
        // Eight digits are only split by dashes, with no check that month 13 or day 32 exists.
        QTest::newRow("unreal eight digits unchecked") << u"20241332"_s << false << u"2024-13-32"_s;
        // As an end at 01:00 this would move back a day, but 30 February is no real date to count
        // from, so the date part is passed on as it stands.
        QTest::newRow("unreal dashed date unchanged") << u"2024-02-30 01:00"_s << true << u"2024-02-30"_s;
        QTest::newRow("slashes unchanged") << u"2024/05/02"_s << true << u"2024/05/02"_s;
        QTest::newRow("blank") << u"   "_s << true << QString();
    }
    void rangeDate()
    {
        QFETCH(QString, text);
        QFETCH(bool, isEnd);
        QFETCH(QString, expected);
        QCOMPARE(zelRangeDate(text, isEnd), expected);
    }

    // What the platform receives for each form of query, and the page numbers the merged page shows.
    void queryPlan_data()
    {
        QTest::addColumn<QString>("stime");
        QTest::addColumn<QString>("etime");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<int>("pageShown");
        QTest::addColumn<int>("pageSizeShown");
        // Ticket orders are searched by the day they were verified and the other modes by the day
        // they were paid. Both ranges end on 1 May because the query's end lies before six on 2
        // May.
        const QString ticketDates = u"verifiedFrom=2024-05-01&verifiedTo=2024-05-01"_s;
        const QString paidDates = u"paidFrom=2024-05-01&paidTo=2024-05-01"_s;
        QTest::newRow("range without mode filter: four modes in order")
            << u"2024-05-01 00:00:00"_s << u"2024-05-02 05:59:59"_s << u"{}"_s << 1 << 100
            << QStringList { u"storeId=S1&%1&deliveryMode=ticket&page=1&pageSize=100"_s.arg(ticketDates),
                   u"storeId=S1&%1&deliveryMode=none&page=1&pageSize=100"_s.arg(paidDates),
                   u"storeId=S1&%1&deliveryMode=shipping&page=1&pageSize=100"_s.arg(paidDates),
                   u"storeId=S1&%1&deliveryMode=code&page=1&pageSize=100"_s.arg(paidDates) }
            << 1 << 100;
        // An end of blanks counts as no date. Without dates the query is not split by mode, and
        // the single request has no deliveryMode key.
        QTest::newRow("no dates, no filter: one request, no date keys")
            << QString() << u"  "_s << u"{}"_s << 1 << 100 << QStringList { u"storeId=S1&page=1&pageSize=100"_s } << 1
            << 100;
        // The filter is trimmed and put in lower case, and it turns the range into one request.
        // Eight and twelve digits are accepted as dates, the latter again moved back to 1 May.
        QTest::newRow(" Ticket  as filter: one request with verified keys")
            << u"20240501"_s << u"202405020530"_s << uR"({"deliveryMode": " Ticket ", "status": "paid"})"_s << 1 << 100
            << QStringList { u"storeId=S1&%1&status=paid&deliveryMode=ticket&page=1&pageSize=100"_s.arg(ticketDates) }
            << 1 << 100;
        QTest::newRow("shipping without dates")
            << QString() << QString() << uR"({"deliveryMode": "shipping"})"_s << 2 << 20
            << QStringList { u"storeId=S1&deliveryMode=shipping&page=2&pageSize=20"_s } << 2 << 20;
        // The numeric status, the empty afterSaleStatus and the unknown key x are not sent, and
        // the phone number loses its blanks.
        QTest::newRow("only string filters, trimmed, in their order")
            << QString() << QString()
            << uR"({"phone": " 138 ", "status": 3, "afterSaleStatus": "", "payStatus": "paid", "x": "y"})"_s << 1 << 100
            << QStringList { u"storeId=S1&payStatus=paid&phone=138&page=1&pageSize=100"_s } << 1 << 100;
        // Pages start at 1 and sizes are kept within 1 to 100. The merged page shows the corrected
        // numbers, not the ones asked for.
        QTest::newRow("page 0 is 1, size 500 is 100")
            << QString() << QString() << u"{}"_s << 0 << 500 << QStringList { u"storeId=S1&page=1&pageSize=100"_s } << 1
            << 100;
        QTest::newRow("size 0 is 1") << QString() << QString() << u"{}"_s << -3 << 0
                                     << QStringList { u"storeId=S1&page=1&pageSize=1"_s } << 1 << 1;
        // Dates that cannot be real are neither refused nor repaired but reach the platform in all
        // four requests.
        QTest::newRow("unreal start passed on")
            << u"20241332"_s << u"2024/05/02"_s << u"{}"_s << 1 << 100
            << QStringList { u"storeId=S1&verifiedFrom=2024-13-32&verifiedTo=2024/05/02&deliveryMode=ticket&page=1&pageSize=100"_s,
                   u"storeId=S1&paidFrom=2024-13-32&paidTo=2024/05/02&deliveryMode=none&page=1&pageSize=100"_s,
                   u"storeId=S1&paidFrom=2024-13-32&paidTo=2024/05/02&deliveryMode=shipping&page=1&pageSize=100"_s,
                   u"storeId=S1&paidFrom=2024-13-32&paidTo=2024/05/02&deliveryMode=code&page=1&pageSize=100"_s }
            << 1 << 100;
    }
    void queryPlan()
    {
        QFETCH(QString, stime);
        QFETCH(QString, etime);
        QFETCH(QString, filters);
        QFETCH(int, page);
        QFETCH(int, pageSize);
        QFETCH(QStringList, sent);
        QFETCH(int, pageShown);
        QFETCH(int, pageSizeShown);
        const ApiResult result = fetch(stime, etime, parse(filters).toObject(), page, pageSize);
        QVERIFY2(result.isSuccess(), qPrintable(result.networkError + result.message));
        // Comparing whole lists fixes the number of requests, their order and the order of keys
        // within each.
        QCOMPARE(m_zel->platform.orderQueries(), sent);
        const QJsonObject data = result.data().toObject();
        QCOMPARE(data.value("page"_L1).toInt(), pageShown);
        QCOMPARE(data.value("pageSize"_L1).toInt(), pageSizeShown);
        // Every mode's request went through the signing frame.
        QCOMPARE(m_zel->platform.rejections(), QStringList());
    }

    void keywordIsLast()
    {
        // The outer blanks go but the one inside the keyword stays.
        const ApiResult result = fetch(QString(), QString(), {}, 1, 100, u" 张 三 "_s);
        QVERIFY(result.isSuccess());
        QCOMPARE(m_zel->platform.orderQueries(), QStringList { u"storeId=S1&page=1&pageSize=100&keyword=张 三"_s });
    }

    void merge_data()
    {
        QTest::addColumn<QStringList>("modes"); // data of ticket, none, shipping, code
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("hasMore");
        // Ids are compared after trimming, and an orderId can match an id. The total adds what the
        // answers claim, 1 + 2 = 3, and is not lowered for the duplicates that were dropped.
        QTest::newRow("one string id from two modes listed once, first arrival kept")
            << QStringList { uR"({"items": [{"id": " A ", "tag": "ticket-A"}], "total": 1})"_s,
                   uR"({"items": [{"id": "A", "tag": "none-A"}, {"orderId": "A", "tag": "none-orderId-A"}],
                        "total": 2})"_s }
            << QStringList { u"ticket-A"_s } << 3 << false;
        // The shared numeric id is ignored and orderNo decides, so only the repeated N1 is
        // dropped. Bare arrays state no total, so their lengths count: 1 + 2 = 3.
        QTest::newRow("numeric ids with different orderNo both stay")
            << QStringList { uR"([{"id": 1001, "orderNo": "N1", "tag": "n1"}])"_s,
                   uR"([{"id": 1001, "orderNo": "N2", "tag": "n2"}, {"id": 1001, "orderNo": "N1", "tag": "again"}])"_s }
            << QStringList { u"n1"_s, u"n2"_s } << 3 << false;
        // Without an identity nothing is treated as a duplicate, not even two orders that look the
        // same. The first answer counts its three entries, the 7 included, and the second its one
        // order because a total given as text is not used: 3 + 1 = 4.
        QTest::newRow("orders without identity all stay, non-objects dropped")
            << QStringList { uR"({"items": [{"tag": "a"}, 7, {"id": "  ", "tag": "b"}]})"_s,
                   uR"({"items": [{"tag": "a"}], "total": "9"})"_s }
            << QStringList { u"a"_s, u"b"_s, u"a"_s } << 4 << false;
        // In UTC, paid and same-as-paid are both 4 May 02:00 and keep their arrival order; local
        // is 3 May 10:00:01, one second ahead of utc. The revoked order is placed by its
        // revocation at 02:00 on 3 May, although its payment on 6 May would have put it first.
        QTest::newRow("newest activity first, undated last in arrival order")
            << QStringList { uR"({"items": [{"tag": "words-1", "createdAtText": "上周"},
                                  {"tag": "revoked", "paidAt": "2024-05-06T10:00:00+08:00",
                                   "verifyActions": [{"revokedAt": "2024-05-03T10:00:00+08:00"}]}]})"_s,
                   uR"({"items": [{"tag": "paid", "paidAt": "2024-05-04T10:00:00+08:00"},
                                  {"tag": "local", "createdAtText": "2024/05/03 18:00:01"}]})"_s,
                   uR"({"items": [{"tag": "words-2"}, {"tag": "same-as-paid", "paidAtText": "2024-05-04 10:00:00"}]})"_s,
                   uR"({"items": [{"tag": "utc", "updatedAt": "2024-05-03T10:00:00Z"}]})"_s }
            << QStringList { u"paid"_s, u"same-as-paid"_s, u"local"_s, u"utc"_s, u"revoked"_s, u"words-1"_s,
                   u"words-2"_s }
            << 7 << false;
        // The totals add up to 125, and the 120 orders of the first mode do not fit on page 1 of
        // 100, so there is more to fetch.
        QTest::newRow("totals 120 and 5 on page 1 of 100") << QStringList {
            uR"({"items": [], "total": 120, "page": 1, "pageSize": 100})"_s, uR"({"items": [], "total": 5})"_s
        } << QStringList() << 125 << true;
        // Page 1 of 100 covers exactly 100 orders, so nothing is left. The total of 10.5 is no
        // whole number, and its answer counts as the 0 items it holds.
        QTest::newRow("a full last page has no more")
            << QStringList { uR"({"items": [], "total": 100, "page": 1, "pageSize": 100})"_s,
                   uR"({"items": [], "total": 10.5, "page": "1"})"_s }
            << QStringList() << 100 << false;
    }
    void merge()
    {
        QFETCH(QStringList, modes);
        QFETCH(QStringList, tags);
        QFETCH(int, total);
        QFETCH(bool, hasMore);
        setModes(modes);
        const ApiResult result = fetch(u"2024-05-01"_s, u"2024-05-07"_s);
        QVERIFY2(result.isSuccess(), qPrintable(result.networkError + result.message));
        // The leading colons are needed because the fetched column named tags hides the helper
        // function here.
        QCOMPARE(::tags(result), tags);
        const QJsonObject data = result.data().toObject();
        QCOMPARE(data.value("total"_L1).toInt(), total);
        QCOMPARE(data.value("hasMore"_L1), QJsonValue(hasMore));

        // The asynchronous form answers the same page.
        int calls = 0;
        const ApiResult later = fetchAsync(u"2024-05-01"_s, u"2024-05-07"_s, &calls);
        QCOMPARE(calls, 1);
        QVERIFY(later.isSuccess());
        QCOMPARE(later.data(), result.data());
    }

    void mergedPageShape()
    {
        // Summaries are added across modes whether amounts and counts come as text or as numbers:
        // "10.10" + 5 gives "15.10". The extra key is dropped.
        setModes({ uR"({"items": [{"id": "A"}], "summary": {"orderAmount": "10.10", "orderCount": "1", "extra": 1}})"_s,
            uR"({"items": [], "summary": {"orderAmount": 5, "quantity": 2}})"_s });
        MessageCapture log("cashier.groupbuy");
        const ApiResult result = fetch(u"2024-05-01"_s, u"2024-05-07 05:00"_s);
        QVERIFY(result.isSuccess());
        QCOMPARE(result.code, 0);
        // The merged page comes from several answers, so it carries no HTTP status of its own,
        // only the success code 0.
        QCOMPARE(result.httpStatus, 0);
        const QJsonObject data = result.data().toObject();
        QCOMPARE(data.keys(),
            (QStringList { u"hasMore"_s, u"items"_s, u"page"_s, u"pageSize"_s, u"summary"_s, u"total"_s }));
        QCOMPARE(QJsonDocument(data.value("summary"_L1).toObject()).toJson(QJsonDocument::Compact),
            QByteArray(R"({"availableQuantity":0,"discountAmount":"0.00","orderAmount":"15.10","orderCount":1,)"
                       R"("originalAmount":"0.00","quantity":2,"refundedAmount":"0.00","verifiedAmount":"0.00",)"
                       R"("verifiedQuantity":0})"));
        // The logged end is 6 May because 05:00 on 7 May belongs to the day before. The log names
        // the dates that were sent, not the ones passed in.
        QCOMPARE(log.starting(u"ZEL order range merged:"_s),
            QStringList { u"ZEL order range merged: storeId=S1 from=2024-05-01 to=2024-05-06 "
                          u"modes=ticket,none,shipping,code orders=1 total=1"_s });
    }

    // Answers without a summary leave the merged summary empty, so the screens sum the loaded
    // orders themselves instead of showing zeros beside them.
    void summaryOnlyFromAnswersThatHaveOne()
    {
        setModes({ uR"({"items": [{"id": "A", "orderAmount": "12.00"}]})"_s, uR"({"items": [{"id": "B"}]})"_s });
        const ApiResult bare = fetch(u"2024-05-01"_s, u"2024-05-07"_s);
        QVERIFY(bare.isSuccess());
        // The key is present but holds an empty object, even though order A has an amount that
        // could have been summed.
        QCOMPARE(bare.data().toObject().value("summary"_L1), QJsonValue(QJsonObject()));

        // One answer with a summary is enough to fill the merged one; the answers without a
        // summary add nothing to it.
        setModes({ uR"({"items": [{"id": "A"}], "summary": {"orderCount": 1}})"_s, uR"({"items": [{"id": "B"}]})"_s });
        const ApiResult partly = fetch(u"2024-05-01"_s, u"2024-05-07"_s);
        QVERIFY(partly.isSuccess());
        QCOMPARE(partly.data().toObject().value("summary"_L1).toObject().value("orderCount"_L1).toInt(), 1);
    }

    // A query that ends early gives its failure and none of the orders already received, in both forms.
    void endsEarly_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<bool>("budget"); // else the second mode fails
        QTest::newRow("second mode fails") << false << false;
        QTest::newRow("second mode fails, async") << true << false;
        QTest::newRow("budget spent after two modes") << false << true;
        QTest::newRow("budget spent after two modes, async") << true << true;
    }
    void endsEarly()
    {
        QFETCH(bool, async);
        QFETCH(bool, budget);
        // The ticket request succeeds in every row, so there is already an order in hand when the
        // second mode ends the query.
        m_zel->platform.setOrdersHandler([this, budget](const RecordedRequest& request) {
            if (request.queryValue(u"deliveryMode"_s) == "none"_L1) {
                if (!budget)
                    return FakeReply::json(QJsonObject { { u"code"_s, 500 }, { u"message"_s, u"系统繁忙"_s } });
                // The second mode still answers normally; what fails is the check before the third
                // request, as 60 seconds on the clock use up the budget.
                m_zel->clock.advanceMs(60000);
            }
            return okReply(uR"({"items": [{"id": "A", "paidAt": "2024-05-01T10:00:00Z"}], "total": 1})"_s);
        });
        // Starts at 1 so that the synchronous rows pass the same check; the asynchronous form
        // overwrites it with the real number of callbacks.
        int calls = 1;
        const ApiResult result
            = async ? fetchAsync(u"2024-05-01"_s, u"2024-05-02"_s, &calls) : fetch(u"2024-05-01"_s, u"2024-05-02"_s);
        QCOMPARE(calls, 1);
        // A failure reported by the platform keeps its own code and message, while a spent budget
        // gives -1 and a networkError.
        QCOMPARE(result.code, budget ? -1 : 500);
        QCOMPARE(result.networkError, budget ? budgetSpent : QString());
        QCOMPARE(result.message, budget ? QString() : u"系统繁忙"_s);
        QVERIFY(!result.data().isObject());
        // The query stops at the second mode: shipping and code are not requested in any of the
        // rows.
        QCOMPARE(m_zel->platform.orderQueries().size(), 2);
    }

    // One budget for all modes; each request may take only what is left of it.
    void budgetSpansAllModes()
    {
        // Without dates or a filter the plan has a single entry with no mode name, which stands
        // for one unsplit request.
        ZelOrdersQueryPlan plan = zelOrdersQueryPlan(QString(), QString(), {});
        QCOMPARE(plan.modes, QStringList { QString() });
        QCOMPARE(zelOrdersRequest(plan, QString(), {}, {}, {}, 1, 100, 1234).timeoutMs, 1234);
        // A remaining time below zero becomes 1 ms, so a request does not get a zero or negative
        // limit.
        QCOMPARE(zelOrdersRequest(plan, QString(), {}, {}, {}, 1, 100, -5).timeoutMs, 1);
        int calls = 0;
        m_zel->platform.setOrdersHandler([this](const RecordedRequest&) {
            m_zel->clock.advanceMs(45000);
            return okReply(u"[]"_s);
        });
        const ApiResult result = fetchAsync(u"2024-05-01"_s, u"2024-05-02"_s, &calls);
        // 45 s for the first mode, 45 s more for the second: nothing left for the third.
        QCOMPARE(result.networkError, budgetSpent);
        QCOMPARE(m_zel->platform.orderQueries().size(), 2);

        // A budget with nothing in it sends nothing.
        GroupBuyRepository::Options options = m_zel->options();
        // A second repository shares the same client and platform. The query count below therefore
        // still includes the two requests from before, and staying at 2 shows that nothing was
        // added.
        options.zelOrdersBudgetMs = 0;
        GroupBuyRepository spent(nullptr, m_zel->settings.get(), m_client.get(), options);
        const ApiResult refused
            = spent.fetchZelOrders(QString(), QString(), QString(), u"S1"_s, u"alice"_s, u"pw"_s, {}, 1, 100);
        QCOMPARE(refused.networkError, budgetSpent);
        QCOMPARE(refused.code, -1);
        QCOMPARE(m_zel->platform.orderQueries().size(), 2);
    }

    void loginDuringAsyncQuery()
    {
        // The second mode's answer waits until the login has happened.
        m_zel->platform.setOrdersHandler([this](const RecordedRequest& request) {
            if (request.queryValue(u"deliveryMode"_s) == "none"_L1)
                m_zel->platform.holdRoute(ordersPath);
            return okReply(uR"({"items": [{"id": "A"}]})"_s);
        });
        auto outcome = std::make_shared<CallOutcome>();
        m_repository->fetchZelOrdersAsync(u"2024-05-01"_s, u"2024-05-02"_s, QString(), u"S1"_s, u"alice"_s, u"pw"_s, {},
            1, 100, nullptr, [outcome](ApiResult result) {
                ++outcome->calls;
                outcome->result = std::move(result);
            });
        // Once the request is held, the first mode is finished and the second is under way, so the
        // login falls between two modes. Only the orders route is held, which lets the login
        // itself be answered.
        QTRY_COMPARE_WITH_TIMEOUT(m_zel->platform.heldCount(), 1, 10000);
        QVERIFY(m_repository->loginZel(u"alice"_s, u"pw"_s).isSuccess());
        // The login does not end the query by itself; the change is noticed when the held answer
        // comes in. Logging in again with the same account is enough to count as a change.
        QCOMPARE(outcome->calls, 0);
        m_zel->platform.releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(outcome->calls, 1, 10000);
        QCOMPARE(outcome->result.networkError, sessionChanged);
        QCOMPARE(outcome->result.code, -1);
        // The remaining two modes are not requested, and the order from the first one is not
        // handed over.
        QCOMPARE(m_zel->platform.orderQueries().size(), 2);
    }

    void asyncWithoutCallbackOrContext()
    {
        m_repository->fetchZelOrdersAsync(
            u"2024-05-01"_s, u"2024-05-02"_s, QString(), u"S1"_s, u"alice"_s, u"pw"_s, {}, 1, 100, nullptr, nullptr);
        // With no callback there is nobody to give a result to, so no request of any kind leaves
        // the client.
        QCOMPARE(m_client->sentPaths, QStringList());

        // A context that goes away while the first mode is under way: no callback, no further mode.
        m_zel->platform.holdRoute(ordersPath);
        auto context = std::make_unique<QObject>();
        int calls = 0;
        m_repository->fetchZelOrdersAsync(u"2024-05-01"_s, u"2024-05-02"_s, QString(), u"S1"_s, u"alice"_s, u"pw"_s, {},
            1, 100, context.get(), [&calls](ApiResult) { ++calls; });
        QTRY_COMPARE_WITH_TIMEOUT(m_zel->platform.heldCount(), 1, 10000);
        // Taken after the request is held and before it is released, so replies that came earlier
        // do not count towards the one awaited below.
        const int answeredBefore = m_client->answered;
        // The context is destroyed while its request is still open, and only then is the answer
        // let through.
        context.reset();
        m_zel->platform.releaseHeld();
        // Waiting until the client has seen the answer gives the checks below their meaning;
        // before that, zero calls would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_client->answered, answeredBefore + 1, 10000);
        QCOMPARE(calls, 0);
        QCOMPARE(m_zel->platform.orderQueries().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_ZelOrdersQuery)
#include "tst_ZelOrdersQuery.moc"
