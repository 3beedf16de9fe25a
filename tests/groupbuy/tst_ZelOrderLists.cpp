/*
 * Checks how the controller loads, extends and clears its order list when loads overlap, are
 * refused, fail or meet a change of session. Each test builds its own ListsStation, signs in and
 * installs an orders handler that plays the platform's answers. A load then travels from the
 * controller through the repository and the client to the fake platform, which records the
 * request. The tests compare the controller's JSON properties and signals with that record.
 * Sign-in has to come first, and a signal spy has to exist before the load it watches.
 */
#include "MessageCapture.h"
#include "ZelFixture.h"
#include "groupbuy/GroupBuyController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString busyText = u"请求正在处理中，请稍后再试"_s;

QJsonArray parsedArray(const QString& text)
{
    // Text that does not parse, or whose top level is an object, gives an empty array, so a slip
    // in a literal shows up as missing orders and not as a parse error.
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

QJsonObject parsedObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The total is independent of the number of items: one item with a total of 150 makes the
// controller offer a further page. The delay holds the answer back so that a test can act while
// the load is still running.
FakeReply ordersPage(const QJsonArray& items, int total, int delayMs = 0, const QJsonObject& summary = {})
{
    QJsonObject data { { u"items"_s, items }, { u"total"_s, total } };
    // Without a summary the key is left out altogether, which is not the same answer as one
    // carrying an empty object.
    if (!summary.isEmpty())
        data.insert(u"summary"_s, summary);
    return FakeReply::json(FakeStorePlatform::ok(data), 200, delayMs);
}

// The store client of the station, except that while busy is set it refuses order queries as the
// transport refuses a request while another of the same client runs.
class BusyStoreClient : public HttpClient {
public:
    explicit BusyStoreClient(const QUrl& base)
        : inner(base)
    {
    }
    // The number stays the same across a store switch and a sign-out, so discarding an outdated
    // load cannot rest on it here.
    quint64 sessionGeneration() const override { return 0; }
    ApiResult send(const ApiRequest& request) override { return refuses(request) ? busyResult() : inner.send(request); }
    // A refusal runs the callback before this method returns and does not use the context. Other
    // requests are handed to the inner client, callback included.
    void sendAsync(const ApiRequest& request, QObject* context, Callback callback) override
    {
        if (refuses(request))
            callback(busyResult());
        else
            inner.sendAsync(request, context, std::move(callback));
    }

    QtHttpClient inner;
    // Set by a test after its first list has loaded, so that there is a shown list the refusal
    // could damage.
    bool busy = false;

private:
    // The question mark limits the refusal to list queries with parameters. A path that continues
    // with a slash and an order number still reaches the platform.
    bool refuses(const ApiRequest& request) const { return busy && request.path.startsWith(ordersPath + u'?'); }
    static ApiResult busyResult()
    {
        // The network error is the only field filled in; the others keep their defaults.
        ApiResult result;
        result.networkError = busyText;
        return result;
    }
};

// The store platform, the station's store client, a repository over it and the controller, signed
// in as the sign-in sheet does with two stores, s-1 chosen.
struct ListsStation {
    // The order of these members matters: the client needs the platform's address, the repository
    // points at the client and the controller at the repository. Destruction runs in reverse, so
    // no member outlives what it points at.
    ZelFixture zel;
    BusyStoreClient client { zel.platform.apiBaseUrl() };
    std::unique_ptr<GroupBuyRepository> repository = zel.makeRepository(&client);
    GroupBuyController controller { repository.get(), zel.settings.get() };

    bool signIn()
    {
        // The stores have to be in place before the login, which is expected to end with s-1
        // chosen. The chain below stops at the first failure, so no login is tried on an invalid
        // fixture.
        zel.platform.setStores(
            QJsonArray { QJsonObject { { u"id"_s, u"s-1"_s } }, QJsonObject { { u"id"_s, u"s-2"_s } } }, u"s-1"_s);
        return zel.isValid() && controller.loginZel(u"alice"_s, u"pw"_s) && controller.zelStoreId() == u"s-1"_s;
    }
    QList<RecordedRequest> orderRequests() const
    {
        // Tests read this list by position: after a first page and a load more, index 1 is the
        // load-more query.
        QList<RecordedRequest> gets;
        for (const RecordedRequest& request : zel.platform.requestsTo(ordersPath)) {
            if (request.method == "GET")
                gets.append(request);
        }
        return gets;
    }
    QStringList keywords() const
    {
        // There is one entry per recorded query, so comparing the list checks the number of loads
        // and their order as well as the words.
        QStringList result;
        for (const RecordedRequest& request : orderRequests())
            result.append(request.queryValue(u"keyword"_s));
        return result;
    }
    QJsonArray history() const { return parsedArray(controller.zelHistoryJson()); }
    // Load more, blocking or asynchronous; true when the next page was applied.
    bool loadMore(bool asynchronous)
    {
        if (!asynchronous)
            return controller.fetchMoreZelOrders();
        // The wait below counts only signals emitted after it has begun, so this path relies on
        // the load finishing from the event loop and not inside the call that starts it.
        QSignalSpy finished(&controller, &GroupBuyController::zelOrdersLoadFinished);
        // True needs three things: the load was accepted, it finished within ten seconds, and its
        // signal carried true.
        return controller.fetchMoreZelOrdersAsync() && finished.wait(10000) && finished.at(0).at(0).toBool();
    }
};

// Load more runs blocking and asynchronous.
void addLoadMoreRows()
{
    // The column name and type have to match the QFETCH in both tests that use these rows.
    QTest::addColumn<bool>("asynchronous");
    QTest::newRow("blocking") << false;
    QTest::newRow("asynchronous") << true;
}

QStringList listIds(const QJsonArray& orders)
{
    QStringList ids;
    // A missing field reads as an empty string, so an order is listed by whichever of the two it
    // has: {"id":"A"} gives "A" and {"productName":"甲"} gives "甲".
    for (const QJsonValue& order : orders)
        ids.append(order[u"id"_s].toString() + order[u"productName"_s].toString());
    return ids;
}

} // namespace

// The store-platform order lists of the controller on the fake store platform: which load runs,
// which answer is applied, load more, and what a store switch or sign-out leaves.
class tst_ZelOrderLists : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests; a slot whose name ends in _data is not a test
    // itself but supplies the rows for the one it is named after.
    void onlyTheLastOfThreeAsyncLoadsIsApplied();
    void asyncRequestDuringBlockingLoadRunsWhenItEnds();
    void loadMoreDropsRepeatedOrders_data();
    void loadMoreDropsRepeatedOrders();
    void ordersWithoutVerificationAreMarked();
    void twoPagesKeepEveryMark_data();
    void twoPagesKeepEveryMark();
    void busyAnswerChangesNothing();
    void sessionChangeDuringLoadDiscardsIt_data();
    void sessionChangeDuringLoadDiscardsIt();
    void blankFetchRepeatsTheShownQuery();
    void everyLoadClearsErrorAndExportPath_data();
    void everyLoadClearsErrorAndExportPath();
};

void tst_ZelOrderLists::onlyTheLastOfThreeAsyncLoadsIsApplied()
{
    ListsStation s;
    QVERIFY(s.signIn());
    // The order id echoes the keyword, so the final list tells which query it came from. The 50 ms
    // delay keeps the first load running while the next two are requested.
    s.zel.platform.setOrdersHandler([](const RecordedRequest& request) {
        const QString keyword = request.queryValue(u"keyword"_s);
        return ordersPage(QJsonArray { QJsonObject { { u"id"_s, u"order-"_s + keyword } } }, 1, 50);
    });
    QSignalSpy finished(&s.controller, &GroupBuyController::zelOrdersLoadFinished);
    QSignalSpy loading(&s.controller, &GroupBuyController::zelOrdersLoadingChanged);

    QVERIFY(s.controller.fetchZelOrdersAsync(QString(), QString(), u"a"_s));
    // This request has to wait behind "a", and the next one takes its place, so "b" is never sent.
    QVERIFY(s.controller.fetchZelOrdersAsync(QString(), QString(), u"b"_s));
    QVERIFY(s.controller.fetchZelOrdersAsync(QString(), QString(), u"c"_s));
    QVERIFY(s.controller.zelOrdersLoading());

    QVERIFY(finished.wait(10000));
    // Three accepted requests end in a single finish signal, the one for "c".
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // One change to loading and one back: the step from "a" to "c" must not flicker through idle.
    QCOMPARE(loading.count(), 2);
    QVERIFY(!s.controller.zelOrdersLoading());
    QCOMPARE(s.keywords(), (QStringList { u"a"_s, u"c"_s }));
    QCOMPARE(listIds(s.history()), QStringList { u"order-c"_s });
    QCOMPARE(s.controller.zelOrderPage(), 1);
}

void tst_ZelOrderLists::asyncRequestDuringBlockingLoadRunsWhenItEnds()
{
    ListsStation s;
    QVERIFY(s.signIn());
    s.zel.platform.setOrdersHandler([](const RecordedRequest& request) {
        const QString keyword = request.queryValue(u"keyword"_s);
        return ordersPage(QJsonArray { QJsonObject { { u"id"_s, u"order-"_s + keyword } } }, 1, 30);
    });
    QSignalSpy finished(&s.controller, &GroupBuyController::zelOrdersLoadFinished);
    bool queued = false;
    bool asked = false;
    // The page asks for a new list while the blocking refresh of a push event waits.
    QObject scope;
    // The scope object is declared after the flags the lambda refers to, so it is destroyed first
    // and ends the connection while they still exist.
    connect(&s.zel.platform.backend(), &FakeBackend::requestReceived, &scope, [&](const RecordedRequest& request) {
        // The exchange lets only the first order request through. Without it the "page" query
        // would itself trigger another load when it arrives.
        if (request.path.endsWith(ordersPath) && !std::exchange(asked, true))
            queued = s.controller.fetchZelOrdersAsync(QString(), QString(), u"page"_s);
    });

    // Events still run while this call waits, which is how the slot above can ask for the second
    // load from inside it.
    QVERIFY(s.controller.fetchZelOrders(QString(), QString(), u"push"_s));

    QVERIFY(queued);
    // The blocking load has returned without a finish signal, and the queued one is still under
    // way, so the controller already reports loading again.
    QCOMPARE(finished.count(), 0);
    QVERIFY(s.controller.zelOrdersLoading());
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(!s.controller.zelOrdersLoading());
    QCOMPARE(s.keywords(), (QStringList { u"push"_s, u"page"_s }));
    QCOMPARE(listIds(s.history()), QStringList { u"order-page"_s });
}

void tst_ZelOrderLists::loadMoreDropsRepeatedOrders_data()
{
    addLoadMoreRows();
}

void tst_ZelOrderLists::loadMoreDropsRepeatedOrders()
{
    QFETCH(bool, asynchronous);
    ListsStation s;
    QVERIFY(s.signIn());
    // Orders without an id of their own share their item's id; only top-level ids make a repeat.
    s.zel.platform.setOrdersHandler([](const RecordedRequest& request) {
        // The total of 250 is larger than what the two pages hold, so the first page leaves more
        // to load.
        if (request.queryValue(u"page"_s) == u"1"_s)
            return ordersPage(parsedArray(uR"([{"id":"A","paidAt":"2024-05-02 10:00:00"},
                {"productName":"甲","items":[{"id":"I-1"}]}])"_s),
                250);
        // "A" repeats an order of page one and must go. "乙" shares only its item id I-1 with "甲",
        // so both must stay.
        return ordersPage(parsedArray(uR"([{"id":"A","paidAt":"2024-05-02 10:00:00"},{"id":"B"},
            {"productName":"乙","items":[{"id":"I-1"}]}])"_s),
            250);
    });
    QVERIFY(s.controller.fetchZelOrders(QString(), QString(), u"kw"_s));
    QCOMPARE(s.controller.zelOrderTotal(), 250);
    QVERIFY(s.controller.zelOrderHasMore());

    QVERIFY(s.loadMore(asynchronous));

    // Two held orders plus three new ones, less the repeated "A", make four, with the first page's
    // order kept in front.
    QCOMPARE(listIds(s.history()), (QStringList { u"A"_s, u"甲"_s, u"B"_s, u"乙"_s }));
    QCOMPARE(s.controller.zelOrderPage(), 2);
    const QList<RecordedRequest> requests = s.orderRequests();
    QCOMPARE(requests.size(), 2);
    // Load more has to ask for the next page of the same query, so the keyword of the first load
    // is sent again.
    QCOMPARE(requests[1].queryValue(u"page"_s), u"2"_s);
    QCOMPARE(requests[1].queryValue(u"keyword"_s), u"kw"_s);
}

void tst_ZelOrderLists::ordersWithoutVerificationAreMarked()
{
    ListsStation s;
    QVERIFY(s.signIn());
    s.zel.platform.setOrdersHandler([](const RecordedRequest&) {
        // Three cases: shipping by its mode, an in-store sale known only by its service text and
        // sent without a status text, and a ticket that really is verified.
        return ordersPage(parsedArray(uR"([
            {"id":"ship","deliveryMode":"SHIPPING","verifyStatus":"pending","verifyStatusText":"待核销"},
            {"id":"till","serviceModeText":"门店线下收银","verifyStatus":"pending"},
            {"id":"ticket","deliveryMode":"ticket","verifyStatus":"pending","verifyStatusText":"待核销"}])"_s),
            3);
    });

    QVERIFY(s.controller.fetchZelOrders());

    QMap<QString, QString> statuses;
    for (const QJsonValue& order : s.history())
        statuses.insert(order[u"id"_s].toString(),
            order[u"verifyStatus"_s].toString() + u'/' + order[u"verifyStatusText"_s].toString());
    // The first two have their pending status replaced by "none" and its text, while the ticket
    // keeps what the platform sent.
    QCOMPARE(statuses,
        (QMap<QString, QString> { { u"ship"_s, u"none/无需核销"_s }, { u"till"_s, u"none/无需核销"_s },
            { u"ticket"_s, u"pending/待核销"_s } }));
}

void tst_ZelOrderLists::twoPagesKeepEveryMark_data()
{
    addLoadMoreRows();
}

// Load more appends the second page to the first as the platform sent both, each order marked
// once by its own delivery mode and the repeat of a held order dropped.
void tst_ZelOrderLists::twoPagesKeepEveryMark()
{
    QFETCH(bool, asynchronous);
    ListsStation s;
    QVERIFY(s.signIn());
    s.zel.platform.setOrdersHandler([](const RecordedRequest& request) {
        if (request.queryValue(u"page"_s) == u"1"_s)
            return ordersPage(parsedArray(uR"([
                {"id":"ship","deliveryMode":"SHIPPING","verifyStatus":"pending","verifyStatusText":"待核销"},
                {"id":"ticket","deliveryMode":"ticket","verifyStatus":"pending","verifyStatusText":"待核销"}])"_s),
                250);
        // The second page holds a repeat, an order marked by its service text, and a "code" order
        // whose "done" must also become "none". The negative fraction shows that other fields pass
        // through unchanged.
        return ordersPage(parsedArray(uR"([
            {"id":"ship","deliveryMode":"SHIPPING","verifyStatus":"pending","verifyStatusText":"待核销"},
            {"id":"till","serviceModeText":"门店线下收银","verifyStatus":"pending"},
            {"id":"code","deliveryMode":"code","verifyStatus":"done","verifyStatusText":"已核销","amount":-0.5}])"_s),
            250);
    });
    QVERIFY(s.controller.fetchZelOrders());
    QVERIFY(s.controller.zelOrderHasMore());

    QVERIFY(s.loadMore(asynchronous));

    // Whole arrays are compared, so an extra, lost or altered field fails the test as well. 2 + 3
    // orders less the repeated "ship" leave four.
    QCOMPARE(s.history(), parsedArray(uR"([
        {"id":"ship","deliveryMode":"SHIPPING","verifyStatus":"none","verifyStatusText":"无需核销"},
        {"id":"ticket","deliveryMode":"ticket","verifyStatus":"pending","verifyStatusText":"待核销"},
        {"id":"till","serviceModeText":"门店线下收银","verifyStatus":"none","verifyStatusText":"无需核销"},
        {"id":"code","deliveryMode":"code","verifyStatus":"none","verifyStatusText":"无需核销","amount":-0.5}])"_s));
    QCOMPARE(s.controller.zelOrderPage(), 2);
    QCOMPARE(s.controller.zelOrderTotal(), 250);
}

void tst_ZelOrderLists::busyAnswerChangesNothing()
{
    ListsStation s;
    QVERIFY(s.signIn());
    // The total of 150 leaves a further page, which the load more below needs, and the summary
    // gives a second value that must survive the refusals.
    s.zel.platform.setOrdersHandler([](const RecordedRequest&) {
        return ordersPage(parsedArray(uR"([{"id":"A"}])"_s), 150, 0, parsedObject(uR"({"orderCount":150})"_s));
    });
    QVERIFY(s.controller.fetchZelOrders());
    const QString list = s.controller.zelHistoryJson();
    const QString summary = s.controller.zelSummaryJson();
    QVERIFY(summary.contains(u"orderCount"_s));
    QSignalSpy history(&s.controller, &GroupBuyController::zelHistoryJsonChanged);
    QSignalSpy errors(&s.controller, &GroupBuyController::errorMessageChanged);
    QSignalSpy finished(&s.controller, &GroupBuyController::zelOrdersLoadFinished);
    s.client.busy = true;
    MessageCapture log;

    // A refused load still reports success to its caller, since the shown list stays valid and
    // there is no error to display.
    QVERIFY(s.controller.fetchZelOrders(QString(), QString(), u"x"_s));
    QVERIFY(s.controller.fetchMoreZelOrdersAsync());
    // The client answers a refusal at once, so the signal may already have been emitted; this
    // check accepts that, where waiting on the spy would not.
    QTRY_COMPARE(finished.count(), 1);

    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // One message for each refused load, the blocking one and the asynchronous one.
    QCOMPARE(log.starting(u"ZEL order refresh ignored HTTP busy result"_s).size(), 2);
    QCOMPARE(history.count(), 0);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(s.controller.zelHistoryJson(), list);
    QCOMPARE(s.controller.zelSummaryJson(), summary);
    QCOMPARE(s.controller.zelOrderPage(), 1);
    QCOMPARE(s.controller.zelOrderTotal(), 150);
    QVERIFY(s.controller.zelOrderHasMore());
}

void tst_ZelOrderLists::sessionChangeDuringLoadDiscardsIt_data()
{
    QTest::addColumn<bool>("logout");
    QTest::newRow("store switch") << false;
    QTest::newRow("logout") << true;
}

void tst_ZelOrderLists::sessionChangeDuringLoadDiscardsIt()
{
    QFETCH(bool, logout);
    ListsStation s;
    QVERIFY(s.signIn());
    // The detail and the verification records are answered so that an order can be selected; the
    // session change has to clear that selection too.
    s.zel.platform.setOpenRoute("GET", u"api/open/v1/orders/A"_s,
        FakeReply::json(
            FakeStorePlatform::ok(parsedObject(uR"({"orderNo":"A","verifyActions":[{"actionNo":"V"}]})"_s))));
    s.zel.platform.setOpenRoute("GET", u"api/open/v1/verify-records"_s,
        FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"records"_s, QJsonArray() } })));
    // The 100 ms delay keeps the second page unanswered while the session changes.
    s.zel.platform.setOrdersHandler([](const RecordedRequest&) {
        return ordersPage(parsedArray(uR"([{"id":"A"}])"_s), 150, 100, parsedObject(uR"({"orderCount":150})"_s));
    });
    QVERIFY(s.controller.fetchZelOrders());
    QVERIFY(s.controller.fetchZelOrderDetail(u"A"_s));
    QVERIFY(!s.controller.zelSelectedOrderJson().isEmpty());
    QSignalSpy finished(&s.controller, &GroupBuyController::zelOrdersLoadFinished);
    QSignalSpy selected(&s.controller, &GroupBuyController::zelSelectedOrderJsonChanged);

    QVERIFY(s.controller.fetchMoreZelOrdersAsync());
    // Waits until the second page's request has reached the platform, so that the change below
    // hits a load in flight and not one still to be sent.
    QTRY_COMPARE(s.orderRequests().size(), 2);
    if (logout)
        s.controller.logoutZel();
    else
        QVERIFY(s.controller.switchZelStore(u"s-2"_s));

    // Everything belonging to the old session is gone at once, before the outstanding page has
    // come in. Neither path starts a new list by itself.
    QCOMPARE(s.controller.zelHistoryJson(), u"[]"_s);
    QCOMPARE(s.controller.zelSummaryJson(), u"{}"_s);
    QCOMPARE(s.controller.zelOrderPage(), 0);
    QCOMPARE(s.controller.zelOrderTotal(), 0);
    QVERIFY(!s.controller.zelOrderHasMore());
    QCOMPARE(s.controller.zelSelectedOrderJson(), QString());
    QCOMPARE(selected.count(), 1);
    // A sign-out waits for the platform in a loop of its own, where the discarded page may finish first.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    // Lets pending events run once more, so that a second finish signal would be noticed.
    QTest::qWait(0);
    QCOMPARE(finished.count(), 1);
    // A discarded load finishes with true and leaves no error message: the user changed the
    // session, and nothing failed.
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(s.controller.zelHistoryJson(), u"[]"_s);
    QCOMPARE(s.controller.zelOrderPage(), 0);
    QCOMPARE(s.controller.errorMessage(), QString());
}

void tst_ZelOrderLists::blankFetchRepeatsTheShownQuery()
{
    ListsStation s;
    QVERIFY(s.signIn());
    s.zel.platform.setOrdersHandler(
        [](const RecordedRequest&) { return ordersPage(parsedArray(uR"([{"id":"A"}])"_s), 1); });
    QSignalSpy history(&s.controller, &GroupBuyController::zelHistoryJsonChanged);

    // Nothing shown yet: blank arguments are a query without dates and filters.
    QVERIFY(s.controller.fetchZelOrders());
    QCOMPARE(history.count(), 1); // the list; an answer without a summary leaves it "{}"
    // The expected query shows the conversion: an end of 2024-05-02 05:00:00 is sent as verifiedTo
    // 2024-05-01, and " pending " loses its spaces.
    QVERIFY(s.controller.fetchZelOrdersFiltered(u"2024-05-01 00:00:00"_s, u"2024-05-02 05:00:00"_s, u"kw"_s, QString(),
        QString(), u" pending "_s, u"ticket"_s, QString(), QString(), QString(), QString()));
    QCOMPARE(history.count(), 1); // the same page again changes nothing
    // Arguments of spaces count as blank, so the filtered query is sent again in full.
    QVERIFY(s.controller.fetchZelOrders(u" "_s, QString(), u"  "_s));
    // A single keyword makes a new query: the dates, status and delivery mode of the shown one are
    // not carried over.
    QVERIFY(s.controller.fetchZelOrders(QString(), QString(), u"new"_s));

    QStringList queries;
    for (const RecordedRequest& request : s.orderRequests()) {
        QUrlQuery query(request.query);
        // Store and page size are dropped because this test is about dates, filters, page and
        // keyword.
        query.removeAllQueryItems(u"storeId"_s);
        query.removeAllQueryItems(u"pageSize"_s);
        queries.append(query.toString(QUrl::FullyDecoded));
    }
    const QString filtered
        = u"verifiedFrom=2024-05-01&verifiedTo=2024-05-01&verifyStatus=pending&deliveryMode=ticket&page=1&keyword=kw"_s;
    QCOMPARE(queries, (QStringList { u"page=1"_s, filtered, filtered, u"page=1&keyword=new"_s }));
}

void tst_ZelOrderLists::everyLoadClearsErrorAndExportPath_data()
{
    // "answers" decides whether the platform serves the second load, "result" is the outcome
    // expected from the load, and "message" is the error left afterwards.
    QTest::addColumn<QString>("load"); // "blocking", "async", "more"
    QTest::addColumn<bool>("answers");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("message");

    QTest::newRow("blocking, success") << u"blocking"_s << true << true << QString();
    QTest::newRow("blocking, failure") << u"blocking"_s << false << false << u"订单服务维护中"_s;
    QTest::newRow("asynchronous, success") << u"async"_s << true << true << QString();
    QTest::newRow("asynchronous, failure") << u"async"_s << false << false << u"订单服务维护中"_s;
    QTest::newRow("load more, failure") << u"more"_s << false << false << u"订单服务维护中"_s;
}

void tst_ZelOrderLists::everyLoadClearsErrorAndExportPath()
{
    QFETCH(QString, load);
    QFETCH(bool, answers);
    QFETCH(bool, result);
    QFETCH(QString, message);
    ListsStation s;
    QVERIFY(s.signIn());
    bool fail = false;
    // The flag is captured by reference, so the same handler serves the first list and can fail
    // the load under test.
    s.zel.platform.setOrdersHandler([&fail](const RecordedRequest&) {
        if (fail)
            return FakeReply::json(QJsonObject { { u"code"_s, 500 }, { u"message"_s, u"订单服务维护中"_s } });
        return ordersPage(parsedArray(uR"([{"id":"A"}])"_s), 150);
    });
    QVERIFY(s.controller.fetchZelOrders());
    const QString exportPath = s.zel.folders.root() + u"/orders.xlsx"_s;
    // This export and the blank detail request below leave a path and an error behind; without
    // them the later checks for empty values would prove nothing.
    QVERIFY(s.controller.exportZelOrders(exportPath));
    QVERIFY(!s.controller.lastExportPath().isEmpty());
    QVERIFY(!s.controller.fetchZelOrderDetail(u" "_s));
    QVERIFY(!s.controller.errorMessage().isEmpty());
    fail = !answers;
    QSignalSpy finished(&s.controller, &GroupBuyController::zelOrdersLoadFinished);
    QSignalSpy exportPathChanged(&s.controller, &GroupBuyController::lastExportPathChanged);

    bool outcome = false;
    if (load == u"blocking"_s) {
        outcome = s.controller.fetchZelOrders(QString(), QString(), u"x"_s);
    } else {
        QVERIFY(load == u"more"_s ? s.controller.fetchMoreZelOrdersAsync()
                                  : s.controller.fetchZelOrdersAsync(QString(), QString(), u"x"_s));
        // The old error is cleared when the load starts, before its answer is in.
        QCOMPARE(s.controller.errorMessage(), QString());
        QVERIFY(finished.wait(10000));
        outcome = finished.at(0).at(0).toBool();
    }

    QCOMPARE(outcome, result);
    QCOMPARE(s.controller.errorMessage(), message);
    QCOMPARE(s.controller.lastExportPath(), QString());
    // The path is cleared once, whatever the outcome of the load.
    QCOMPARE(exportPathChanged.count(), 1);
    // A failed load must leave the earlier list standing, for a new query as well as for load
    // more.
    if (!result)
        QCOMPARE(listIds(s.history()), QStringList { u"A"_s });

    // Signed out: refused with the list emptied.
    s.controller.logoutZel();
    // Without a session the request is turned down at once, with a message asking for sign-in.
    QVERIFY(!s.controller.fetchZelOrdersAsync());
    QCOMPARE(s.controller.errorMessage(), u"请先登录Zelmart账号"_s);
    QCOMPARE(s.controller.zelHistoryJson(), u"[]"_s);
}

// Supplies the main function that runs the test class. The moc file has to be included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_ZelOrderLists)
#include "tst_ZelOrderLists.moc"
