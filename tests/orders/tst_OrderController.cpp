/*
 * Checks the order controller end to end: what it sends to the merchant backend, what it shows
 * afterwards and in which order it signals that. init() builds a session, an HTTP client, a
 * repository, a login with a refund grant on a fake clock, and the controller on top. Tests set a
 * route, often with a delay, start a load and then change something while the answer is on its
 * way, so most of them depend on the order of their steps. Loads come in a blocking form, which
 * returns the result, and an asynchronous one, which ends in ordersLoadFinished unless a reset or
 * a session change drops it. A refund needs a password check first, and one refund uses that check
 * up.
 */
#include "../backend/BackendSession.h"
#include "FakeClock.h"
#include "MessageCapture.h"
#include "OrderRoutes.h"
#include "backend/ApiResultJson.h"
#include "backend/AuthRepository.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/LoginController.h"
#include "backend/RefundGrant.h"
#include "backend/TransactionRepository.h"
#include "core/PooledWork.h"
#include "orders/OrderController.h"
#include "orders/OrderRecords.h"
#include "orders/PaymentOrderList.h"
#include "orders/PaymentOrderRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QUrlQuery>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

// Lets a FakeReply be a column of test data, as aFailedLoadKeepsTheLastList_data() uses it. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString historyPath = BackendSession::apiPath(u"transaction/list-by-openid"_s);
const QString refundPath = BackendSession::apiPath(u"transaction/refund"_s);
const QString loginPath = BackendSession::apiPath(u"user/login/client"_s);

// Puts expected JSON through the parser and the compact writer, so that spacing and key order in a
// test's literal don't matter when it is compared with the controller's text.
QString compact(const char* text)
{
    return QString::fromUtf8(QJsonDocument::fromJson(QByteArray(text)).toJson(QJsonDocument::Compact));
}

// What the screens cache of a list for the feature filter: its rows' records newest first, the kept
// ones, the summary and the column facts.
struct PageRows {
    // The comparison below covers all five fields, so a single QCOMPARE of two readings checks
    // rows, order, summary and columns together.
    QJsonArray unfiltered;
    QJsonArray filtered;
    QVariantMap summary;
    QVariantMap unfilteredColumns;
    QVariantMap filteredColumns;
    bool operator==(const PageRows&) const = default;
};

// Gives the ids in list order, which makes it a check of sorting too. An id that is not a whole
// number, such as text, comes out as 0.
QList<qint64> idsOf(const QJsonArray& records)
{
    QList<qint64> ids;
    for (const QJsonValue& record : records)
        ids.append(record.toObject().value(u"id"_s).toInteger());
    return ids;
}

// The controller's list as the screens read it, through its row list.
PageRows pageRowsOf(const OrderController& orders, const PaymentOrderList::Filter& filter, const QVariantList& exclude)
{
    // The caller owns the row list that orderRows() returns, so it is held here and freed at the
    // end of the function.
    const std::unique_ptr<PaymentOrderRows> rows(orders.orderRows());
    const QVariantMap page
        = rows->pageRows(filter.discountOnly, filter.refundOnly, filter.minCents, filter.maxCents, exclude);
    // The two lists are the script's to own; one list when the filter keeps every row.
    std::unique_ptr<QObject> unfiltered(page.value(u"unfiltered"_s).value<QObject*>());
    // When the filter keeps all rows, both entries hold the same object. It is owned through the
    // first pointer, and the second owner stays empty then, since two owners would delete it
    // twice.
    QObject* filtered = page.value(u"filtered"_s).value<QObject*>();
    std::unique_ptr<QObject> ownFiltered(filtered == unfiltered.get() ? nullptr : filtered);
    const auto recordsOf = [](QObject* object) {
        QJsonArray records;
        // A missing or foreign object gives a null pointer here, and the loop condition turns that
        // into an empty array instead of a crash.
        const auto* list = qobject_cast<const PaymentOrderRows*>(object);
        for (int i = 0; list && i < list->length(); ++i)
            records.append(list->record(i));
        return records;
    };
    return PageRows { recordsOf(unfiltered.get()), recordsOf(filtered), page.value(u"summary"_s).toMap(),
        page.value(u"unfilteredColumns"_s).toMap(), page.value(u"filteredColumns"_s).toMap() };
}

// The same of the rules' own reading of records, which gives its rows as indexes.
PageRows pageRowsOf(const QJsonArray& records, const PaymentOrderList::Filter& filter, const QList<double>& exclude)
{
    // This side reads the records directly, without a controller, and serves as the expected value
    // for the overload above. Its rows are positions in the given array, so they are looked up in
    // that same array.
    const QVariantMap page = PaymentOrderList::fromRecords(records).pageRows(filter, exclude);
    const auto recordsAt = [&records](const QVariant& indexes) {
        QJsonArray rows;
        for (const QVariant& index : indexes.toList())
            rows.append(records.at(index.toInt()));
        return rows;
    };
    const QJsonArray unfiltered = recordsAt(page.value(u"unfiltered"_s));
    const QVariant filtered = page.value(u"filtered"_s);
    // A null entry means that the filter dropped nothing, and the unfiltered rows are used again.
    // An empty list is different: it means that no row was kept.
    return PageRows { unfiltered, filtered.isNull() ? unfiltered : recordsAt(filtered),
        page.value(u"summary"_s).toMap(), page.value(u"unfilteredColumns"_s).toMap(),
        page.value(u"filteredColumns"_s).toMap() };
}

// The backend's envelope for a refusal: a code other than 0 marks the failure and the message is
// what the user gets to see.
QJsonObject failure(const QString& message)
{
    return { { u"code"_s, 1 }, { u"message"_s, message } };
}

} // namespace

// The order controller over the session's client and the fake merchant backend on a real socket:
// the six transaction calls as sent, list loads with delayed answers, session changes, and the
// verified refund.
class tst_OrderController : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendSession> m_session;
    // The objects from here on refer to one another by raw pointers. init() builds them from the
    // session upwards, and cleanup() has to free a user before what it uses.
    std::unique_ptr<AuthenticatedHttpClient> m_client;
    std::unique_ptr<TransactionRepository> m_repository;
    std::unique_ptr<AuthRepository> m_auth;
    std::unique_ptr<LoginController> m_login;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<RefundGrant> m_grant;
    std::unique_ptr<OrderController> m_orders;

    FakeBackend& backend() { return m_session->backend; }

    // Every signal of the controller by name, in the order emitted.
    std::shared_ptr<QStringList> recordSignals()
    {
        // The list is shared with the connected lambdas, so it stays alive for as long as the
        // controller can still emit, even if the test has already let go of its own copy.
        auto names = std::make_shared<QStringList>();
        // The signals have different parameters, so the lambda takes any of them; the slot ignores
        // the arguments and notes the name.
        const auto record = [this, names](auto signal, const char* name) {
            connect(m_orders.get(), signal, this, [names, name] { names->append(QString::fromLatin1(name)); });
        };
        record(&OrderController::ordersJsonChanged, "ordersJsonChanged");
        record(&OrderController::openIdHistoryJsonChanged, "openIdHistoryJsonChanged");
        record(&OrderController::selectedOrderJsonChanged, "selectedOrderJsonChanged");
        record(&OrderController::refundResultJsonChanged, "refundResultJsonChanged");
        record(&OrderController::orderSummaryChanged, "orderSummaryChanged");
        record(&OrderController::errorMessageChanged, "errorMessageChanged");
        record(&OrderController::lastExportPathChanged, "lastExportPathChanged");
        record(&OrderController::ordersLoadingChanged, "ordersLoadingChanged");
        record(&OrderController::ordersLoadFinished, "ordersLoadFinished");
        record(&OrderController::monthlyReceiptCheckingChanged, "monthlyReceiptCheckingChanged");
        return names;
    }

    // The list route answers with the records named by the query's start text, after a delay.
    void serveListsByStart(int delayMs)
    {
        // The start text of the query comes back as the record's id. The list that ends up on show
        // therefore tells which of several requests it belongs to.
        backend().setHandler("GET", listPath, [delayMs](const RecordedRequest& request) {
            const QString start = QUrlQuery(request.query).queryItemValue(u"stime"_s);
            const QJsonArray records { QJsonObject { { u"id"_s, start }, { u"amount"_s, 1 } } };
            return FakeReply::json(BackendSession::ok(records), 200, delayMs);
        });
    }

    void serveList(const QJsonValue& data, int delayMs = 0)
    {
        // Sets the answer for requests that arrive from now on. Calling it again between two loads
        // is how the tests let the second one see other data.
        backend().setJsonRoute("GET", listPath, BackendSession::ok(data), 200, delayMs);
    }

    // Order 77 of 12.50, nothing refunded yet; the refund answers with its own number.
    void serveRefundableOrder()
    {
        // The order is served as well as the refund, because refundOrder() reads it again to find
        // out how much may still be refunded before it posts anything.
        backend().setJsonRoute("GET", BackendSession::apiPath(u"transaction/77"_s),
            BackendSession::ok(json(R"({"id":77,"amount":12.5,"payType":"wechat","status":1})")));
        backend().setJsonRoute("POST", refundPath, BackendSession::ok(json(R"({"refundNo":"R-1"})")));
    }

    // Sends a real login request, which the handler in init() accepts for "alice-pw" alone. On
    // success the grant becomes valid for one refund. Tests that count requests clear them after
    // this call.
    bool verifyPassword(const QString& password = u"alice-pw"_s) { return m_login->verifyCurrentPassword(password); }

private slots:
    void init()
    {
        m_session = std::make_unique<BackendSession>();
        QVERIFY(m_session->isValid());
        // The account stored with the tokens is the one given to the login below, so a
        // verification starts out with both in agreement.
        m_session->tokens->setTokens(u"tok-1"_s, u"ref-1"_s, u"alice"_s);
        m_client = std::make_unique<AuthenticatedHttpClient>(m_session->client.get(), m_session->tokens.get());
        m_repository = std::make_unique<TransactionRepository>(m_client.get(), 0, false);
        m_auth = std::make_unique<AuthRepository>(m_session->client.get(), m_session->tokens.get());
        m_login = std::make_unique<LoginController>(m_auth.get(), nullptr);
        m_login->setAccount(u"alice"_s);
        m_clock = std::make_unique<FakeClock>();
        // The grant asks for the account through a callback instead of keeping a copy, so it
        // notices when the login is switched to another account after the check.
        m_grant = std::make_unique<RefundGrant>(
            m_session->tokens.get(), [this] { return m_login->account(); }, m_clock.get());
        m_login->setRefundGrant(m_grant.get());
        m_orders = std::make_unique<OrderController>(m_repository.get(), nullptr);
        m_orders->setRefundGrant(m_grant.get());
        backend().setHandler("POST", loginPath, [](const RecordedRequest& request) {
            const QJsonObject body = request.json();
            // A wrong password is answered with a failure in the envelope, not with an HTTP error,
            // so the login has to judge it by the code.
            if (body.value(u"password"_s) != u"alice-pw"_s)
                return FakeReply::json(failure(u"密码错误"_s));
            return FakeReply::json(BackendSession::ok(
                QJsonObject { { u"accessToken"_s, u"tok-v"_s }, { u"refreshToken"_s, u"ref-v"_s } }));
        });
    }

    void cleanup()
    {
        // The controller and the login both point to the grant, so they go first. The clock stays
        // until the next init() replaces it, and by then the grant that reads it is gone.
        m_orders.reset();
        m_login.reset();
        m_grant.reset();
        m_auth.reset();
        m_repository.reset();
        m_client.reset();
        m_session.reset();
    }

    void freshStateAndTheSessionReset()
    {
        // Before the first load the order list is an empty text, whereas the payer history already
        // is an empty array. That difference explains the signals below.
        QCOMPARE(m_orders->ordersJson(), QString());
        QCOMPARE(m_orders->openIdHistoryJson(), u"[]"_s);
        QCOMPARE(m_orders->orderCount(), 0);
        QCOMPARE(m_orders->totalAmountCents(), qint64(0));
        QCOMPARE(m_orders->summaryText(), QString());

        const auto names = recordSignals();
        m_orders->resetOrderState();
        // The list goes from an empty text to "[]", which counts as a change and is reported once.
        // The order of the four signals is part of the check.
        QCOMPARE(*names,
            QStringList({ u"monthlyReceiptCheckingChanged"_s, u"ordersJsonChanged"_s, u"refundResultJsonChanged"_s,
                u"ordersLoadingChanged"_s }));
        QCOMPARE(m_orders->ordersJson(), u"[]"_s);

        names->clear();
        m_orders->resetOrderState();
        // After a second reset the list is "[]" as before and its signal is missing. The other
        // three are emitted even though nothing changed.
        QCOMPARE(*names,
            QStringList(
                { u"monthlyReceiptCheckingChanged"_s, u"refundResultJsonChanged"_s, u"ordersLoadingChanged"_s }));
        // A reset works on local state alone and doesn't ask the backend for a new list.
        QVERIFY(backend().requests().isEmpty());
    }

    void aBurstOfLoadsSendsTheFirstAndTheLast()
    {
        // The delay of 150 ms keeps s1 unanswered while s2 and s3 are requested. One request is in
        // flight and one place is waiting; s3 takes that place from s2, which is never sent.
        serveListsByStart(150);
        QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
        QSignalSpy listChanged(m_orders.get(), &OrderController::ordersJsonChanged);
        QSignalSpy loading(m_orders.get(), &OrderController::ordersLoadingChanged);

        for (const QString& start : { u"s1"_s, u"s2"_s, u"s3"_s })
            QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }, 0, start, u"e"_s));
        QVERIFY(m_orders->ordersLoading());
        QVERIFY(finished.wait(10000));

        const QList<RecordedRequest> sent = backend().requestsTo(listPath);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(QUrlQuery(sent.at(0).query).queryItemValue(u"stime"_s), u"s1"_s);
        QCOMPARE(QUrlQuery(sent.at(1).query).queryItemValue(u"stime"_s), u"s3"_s);
        // The three calls end in one finish and one list change. The answer to s1 was already out
        // of date when it came in, so it is neither shown nor reported.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(listChanged.size(), 1);
        QCOMPARE(m_orders->ordersJson(), compact(R"([{"amount":1,"id":"s3"}])"));
        QCOMPARE(m_orders->orderCount(), 1);
        QCOMPARE(m_orders->totalAmountCents(), qint64(100));
        QVERIFY(!m_orders->ordersLoading());
        QCOMPARE(loading.size(), 2); // on at the first call, off at the end
    }

    void terminalListQuery()
    {
        serveList(QJsonArray());
        QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
        // Of these six entries two remain. The text "3" repeats the number 3, zero and -2 are no
        // terminal numbers, and "x" can't be read, which leaves 3 and 5 in the order given.
        const QVariantList terminals { 3, u"3"_s, 0, -2, u"x"_s, 5 };
        QVERIFY(m_orders->loadOrdersForTerminalsAsync(terminals));
        QVERIFY(finished.wait(10000));
        QVERIFY(m_orders->loadOrdersForTerminals(terminals));

        const QList<RecordedRequest> sent = backend().requestsTo(listPath);
        QCOMPARE(sent.size(), 2);
        // Both forms of the load must build the same query. An empty start or end time is still
        // sent, as a bare key without an equals sign.
        for (const RecordedRequest& request : sent)
            QCOMPARE(request.query, u"timeType=3&stime&etime&terminalList=3&terminalList=5&fetchUserForm=true"_s);
    }

    void sessionChangeDuringALoadResets_data()
    {
        QTest::addColumn<bool>("logout");
        QTest::newRow("another login") << false;
        QTest::newRow("logout") << true;
    }

    void sessionChangeDuringALoadResets()
    {
        QFETCH(bool, logout);
        // A first list with one order is put on show, so that the empty list expected at the end
        // can come from the reset alone and not from a fresh controller.
        serveList(json(R"([{"id":1,"amount":2}])"));
        QVERIFY(m_orders->loadOrdersForTerminals({ 5 }));
        QCOMPARE(m_orders->orderCount(), 1);

        serveList(json(R"([{"id":9,"amount":9}])"), 300);
        QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
        QSignalSpy listChanged(m_orders.get(), &OrderController::ordersJsonChanged);
        QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
        // The session changes once the second request has reached the backend, so the answer is
        // really on its way when its session ends.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestsTo(listPath).size(), 2, 5000);
        if (logout)
            m_session->tokens->clear();
        else
            m_session->tokens->setTokens(u"tok-2"_s, u"ref-2"_s);

        // The wait counts signals that come after it starts, so the reset has to arrive through
        // the event loop and not inside the token call above.
        QVERIFY(listChanged.wait(10000));
        QCOMPARE(m_orders->ordersJson(), u"[]"_s);
        QCOMPARE(m_orders->orderCount(), 0);
        QVERIFY(!m_orders->ordersLoading());
        // A load dropped with its session reports no finish at all, not even a failed one. Code
        // waiting for the end has to watch the loading flag or the list as well.
        QCOMPARE(finished.size(), 0);
    }

    void aResetDropsTheLoadInFlight()
    {
        MessageCapture log("cashier.orders");
        serveList(json(R"([{"id":9,"amount":9}])"), 200);
        QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
        QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
        QVERIFY(m_orders->ordersLoading());
        m_orders->resetOrderState();
        QVERIFY(!m_orders->ordersLoading());

        // A dropped answer changes nothing on show and sends no signal, so the log is the sign
        // that it has arrived. Checking the list earlier would pass simply because the answer was
        // still missing.
        QTRY_VERIFY_WITH_TIMEOUT(log.all().join(u'\n').contains(u"list-load dropped reason=superseded"_s), 10000);
        QCOMPARE(m_orders->ordersJson(), u"[]"_s);
        QCOMPARE(finished.size(), 0);
    }

    void aSilentBackendIsLeftBehindByAReset()
    {
        serveList(json(R"([{"id":9,"amount":9}])"), 60000); // answers long after the test ends
        QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
        QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestsTo(listPath).size(), 1, 5000);
        QVERIFY(m_orders->ordersLoading());

        // Without the reset the next request would only be queued behind the silent one.
        m_orders->resetOrderState();
        // The new answer applies to the request sent after it; the one already waiting keeps its
        // delay of a minute.
        serveList(json(R"([{"id":1,"amount":2}])"));
        QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
        QVERIFY(finished.wait(10000));
        // One finish, for the new load. The abandoned request must not report a second one and
        // must not keep the loading flag on.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(m_orders->ordersJson(), compact(R"([{"id":1,"amount":2}])"));
        QVERIFY(!m_orders->ordersLoading());
    }

    void paidSummary_data()
    {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");

        // The coupon and the refund each cancel their own order, so the sum is 10 + 0 + 0 = 10.00
        // and the count stays 3. The keys with a capital letter are read like those without.
        QTest::newRow("coupon and refund")
            << QByteArray(R"([{"amount":10},{"amount":10,"CouponAmount":10},{"amount":10,"RefundAmount":10}])") << 3
            << qint64(1000) << u"订单 3 笔，合计 10.00 元"_s;
        // Status 1 counts as paid, while 3 and -1 do not, so just the 5.00 is left.
        QTest::newRow("failed payments left out")
            << QByteArray(R"([{"status":1,"amount":5},{"status":3,"amount":7},{"status":-1,"amount":9}])") << 1
            << qint64(500) << u"订单 1 笔，合计 5.00 元"_s;
        // Three ways of writing an amount are added up: 100 as a number, 20.00 as text and 345
        // cents, together 12345 cents. None of the records has a status, and such records count as
        // paid.
        QTest::newRow("three worth 123.45") << QByteArray(R"([{"amount":100},{"amount":"20.00"},{"amountCents":345}])")
                                            << 3 << qint64(12345) << u"订单 3 笔，合计 123.45 元"_s;
        // The count goes by payment and not by what is left of it: two orders that net to zero are
        // still two orders.
        QTest::newRow("paid but fully covered")
            << QByteArray(R"([{"amount":3,"couponAmount":3},{"amount":2,"refundAmount":2}])") << 2 << qint64(0)
            << u"订单 2 笔，合计 0.00 元"_s;
        // With no paid order the text is empty and doesn't speak of zero orders.
        QTest::newRow("nothing paid") << QByteArray(R"([{"status":0,"amount":5}])") << 0 << qint64(0) << QString();
    }

    void paidSummary()
    {
        QFETCH(QByteArray, records);
        QFETCH(int, count);
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        serveList(QJsonDocument::fromJson(records).array());
        QVERIFY(m_orders->loadOrdersForTerminals({ 5 }));
        QCOMPARE(m_orders->orderCount(), count);
        QCOMPARE(m_orders->totalAmountCents(), cents);
        QCOMPARE(m_orders->summaryText(), text);
        // Reads the text through the property system too, the way a screen binding gets it.
        QCOMPARE(m_orders->property("summaryText").toString(), text);
    }

    void recordsInsideTheData()
    {
        serveList(json(R"({"total":1,"records":[{"id":1,"amount":2}]})"));
        QVERIFY(m_orders->loadOrdersForTerminals({ 5 }));
        // The load for terminals shows the bare array of records, while loadOrders() keeps the
        // whole data object with its total. The summary is taken from the inner records in both
        // cases.
        QCOMPARE(m_orders->ordersJson(), compact(R"([{"id":1,"amount":2}])"));
        QVERIFY(m_orders->loadOrders(5));
        QCOMPARE(m_orders->ordersJson(), compact(R"({"total":1,"records":[{"id":1,"amount":2}]})"));
        QCOMPARE(m_orders->orderCount(), 1);
        QCOMPARE(m_orders->totalAmountCents(), qint64(200));

        // Data that is neither an array nor an object still counts as a successful load. The two
        // calls then show an empty value of their own kind, "[]" here and "{}" for loadOrders().
        serveList(QJsonValue(42));
        QVERIFY(m_orders->loadOrdersForTerminals({ 5 }));
        QCOMPARE(m_orders->ordersJson(), u"[]"_s);
        QVERIFY(m_orders->loadOrders());
        QCOMPARE(m_orders->ordersJson(), u"{}"_s);
        QCOMPARE(m_orders->orderCount(), 0);
        // Without a terminal the query has no terminalList at all, which differs from sending an
        // empty one.
        QCOMPARE(backend().requestsTo(listPath).last().query, u"timeType=3&stime&etime&fetchUserForm=true"_s);
    }

    // A reload shows the list again only when its records changed: a changed amount of the same text
    // length and another pay type do, the same answer or the same records written otherwise do not.
    void aReloadShowsOnlyAChangedList_data()
    {
        QTest::addColumn<QByteArray>("secondBody");
        QTest::addColumn<QString>("secondPayType");
        QTest::addColumn<bool>("shownAgain");

        const QByteArray first = R"({"code":0,"data":[{"id":1,"amount":1.25,"payType":"wechat","status":1},)"
                                 R"({"id":2,"amount":3.5,"payType":"alipay","status":1}]})";
        // The two changes are chosen as opposites. Turning 3.5 into 4.5 alters the records but not
        // the length of the answer; the added spaces alter the bytes but not the records. A
        // comparison by length fails on the first, one by raw bytes on the second.
        QByteArray changed = first;
        changed.replace("3.5", "4.5");
        QByteArray spaced = first;
        spaced.replace("\"id\":2", "\"id\" : 2");
        QTest::newRow("same answer") << first << QString() << false;
        QTest::newRow("an amount changed, same length") << changed << QString() << true;
        QTest::newRow("same answer, another pay type") << first << u"wechat"_s << true;
        QTest::newRow("same records, written otherwise") << spaced << QString() << false;
    }

    void aReloadShowsOnlyAChangedList()
    {
        QFETCH(QByteArray, secondBody);
        QFETCH(QString, secondPayType);
        QFETCH(bool, shownAgain);
        // Sets the raw bytes as the answer and waits for one complete load. The checks inside
        // return from the lambda and not from the test, which goes on after a failure.
        const auto load = [this](const QByteArray& body, const QString& payType) {
            FakeReply reply;
            reply.body = body;
            backend().setRoute("GET", listPath, reply);
            QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
            QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }, 3, QString(), QString(), QString(), payType));
            QVERIFY(finished.wait(10000));
            QVERIFY(finished.first().first().toBool());
        };
        load(R"({"code":0,"data":[{"id":1,"amount":1.25,"payType":"wechat","status":1},)"
             R"({"id":2,"amount":3.5,"payType":"alipay","status":1}]})",
            QString());
        // The first list has to be in place before the second load: 1.25 + 3.50 gives 475 cents.
        QCOMPARE(m_orders->totalAmountCents(), 475);
        // Created after the first load, so that the first showing of the list isn't counted.
        QSignalSpy changed(m_orders.get(), &OrderController::ordersJsonChanged);
        load(secondBody, secondPayType);
        QCOMPARE(changed.size(), shownAgain ? 1 : 0);
        // The expected list is worked out from the second answer with the same filter. With
        // "wechat" one of the two orders remains, which is why an identical answer can still
        // change the list.
        const QJsonArray expected = filterOrdersByPayType(
            recordsArray(QJsonDocument::fromJson(secondBody).object().value(u"data"_s)), secondPayType);
        QCOMPARE(m_orders->orderRecords(), expected);
        QCOMPARE(m_orders->totalAmountCents(), summarizePaidOrders(expected).netCents);
    }

    // A long list, as the backend's writer puts it or in a form of its own, shows exactly the text
    // QJsonDocument writes for its records and the summary of every record, with the signals in order.
    void aLongListShowsTheWrittenText_data()
    {
        QTest::addColumn<bool>("asTheWriterPutsIt");
        QTest::addColumn<QString>("payType");

        QTest::newRow("writer's form") << true << QString();
        QTest::newRow("own form") << false << QString();
        QTest::newRow("writer's form, filtered") << true << u"wechat"_s;
    }

    void aLongListShowsTheWrittenText()
    {
        QFETCH(bool, asTheWriterPutsIt);
        QFETCH(QString, payType);
        // The records are made to be awkward for a writer. The ids are above 2^53, where a double
        // no longer holds each whole number, the remark needs escapes and has a character outside
        // the basic plane, and null, nested and very large values are mixed in. The amounts are
        // eighths, which a double holds exactly.
        QJsonArray records;
        for (int i = 0; i < 2500; ++i) {
            records.append(QJsonObject { { u"id"_s, 1765600000000000000LL + i }, { u"amount"_s, (i % 700 + 1) / 8.0 },
                { u"status"_s, i % 11 == 0 ? 0 : 1 }, { u"payType"_s, i % 3 == 0 ? u"微信支付"_s : u"alipay"_s },
                { u"remark"_s, u"\"备注\"\\\n\t\u0001😀"_s },
                { u"refundAmount"_s, i % 13 == 0 ? QJsonValue(0.5) : QJsonValue() },
                { u"extra"_s, QJsonObject { { u"big"_s, 1e21 }, { u"list"_s, QJsonArray { i, u"x"_s, false } } } } });
        }
        QByteArray body = QJsonDocument(BackendSession::ok(records)).toJson(QJsonDocument::Compact);
        // The space before and after the colon keeps the meaning but departs from the compact
        // form, so the controller can't show the received bytes as they are and has to write the
        // text anew.
        if (!asTheWriterPutsIt)
            body.replace("\"status\":", "\"status\" : ");
        FakeReply reply;
        reply.body = body;
        backend().setRoute("GET", listPath, reply);
        const QJsonArray shown = filterOrdersByPayType(records, payType);
        const PaidOrderSummary expected = summarizePaidOrders(shown);
        // Makes sure that paid orders are left after the filter, for otherwise the sums below
        // would be compared as zero with zero.
        QVERIFY(expected.count > 0);

        const auto names = recordSignals();
        QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
        QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }, 3, QString(), QString(), QString(), payType));
        QVERIFY(finished.wait(10000));
        QCOMPARE(m_orders->ordersJson(), QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact)));
        QCOMPARE(m_orders->orderCount(), expected.count);
        QCOMPARE(m_orders->totalAmountCents(), expected.netCents);
        // The list and its summary are announced between the two loading signals, and the finish
        // comes last. Whoever reacts to the finish therefore finds the new list with loading
        // already off.
        QCOMPARE(*names,
            QStringList({ u"ordersLoadingChanged"_s, u"ordersJsonChanged"_s, u"orderSummaryChanged"_s,
                u"ordersLoadingChanged"_s, u"ordersLoadFinished"_s }));
        // The order screens' reading, made on workers beside the text, is the text's own.
        const auto screensReadTheText = [this] {
            const PaymentOrderList::Filter filter { false, true, 100, -1 };
            const PageRows expected = pageRowsOf(orderListRecords(m_orders->ordersJson()), filter, { 1250 });
            // The filter must keep some rows, or two empty results would be equal and prove
            // nothing.
            QVERIFY(!expected.filtered.isEmpty());
            QCOMPARE(pageRowsOf(*m_orders, filter, { 1250 }), expected);
        };
        screensReadTheText();

        // The blocking load asks without a pay type, so all 2500 records are expected this time,
        // also in the row that was filtered above.
        QVERIFY(m_orders->loadOrders(5));
        QCOMPARE(m_orders->ordersJson(), QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact)));
        screensReadTheText();
    }

    void aMonthOfOrdersIsReadUpToTheListBound_data()
    {
        QTest::addColumn<bool>("async");
        QTest::addColumn<bool>("pastTheBound");
        for (const bool async : { false, true }) {
            const char* mode = async ? "async" : "sync";
            QTest::addRow("%s 100k orders", mode) << async << false;
            QTest::addRow("%s past the list bound", mode) << async << true;
        }
    }

    // A month of a busy merchant is larger than any other answer; it is read, and only an answer
    // past the list's own bound is refused, with the bound in the text.
    void aMonthOfOrdersIsReadUpToTheListBound()
    {
        QFETCH(bool, async);
        QFETCH(bool, pastTheBound);
        // Static, so that the 100000 records are built once and shared by the four rows of this
        // test.
        static const QJsonArray month = [] {
            QJsonArray records;
            for (int i = 0; i < 100000; ++i) {
                records.append(QJsonObject { { u"id"_s, 1765600000000LL + i }, { u"terminalId"_s, 1001 + i % 7 },
                    { u"amount"_s, (i % 5000 + 1) / 100.0 }, { u"status"_s, i % 11 == 0 ? 0 : 1 },
                    { u"payType"_s, i % 3 == 0 ? u"微信支付"_s : u"alipay"_s },
                    { u"payTime"_s, u"2026-12-13 12:00:00"_s }, { u"terminalName"_s, u"一号收款台"_s },
                    { u"cashier"_s, u"店员%1"_s.arg(i % 4) }, { u"openid"_s, u"o-%1"_s.arg(i % 97) } });
            }
            return records;
        }();
        FakeReply reply;
        reply.body = QJsonDocument(BackendSession::ok(month)).toJson(QJsonDocument::Compact);
        // Confirms that the answer is larger than the ordinary limit. If the list used that limit,
        // the two rows that expect success would fail.
        QVERIFY2(reply.body.size() > ApiRequest::DefaultMaxAnswerBytes, qPrintable(QString::number(reply.body.size())));
        // White space after the document is valid JSON, so the content stays readable and the size
        // is the one thing that can get this answer refused.
        if (pastTheBound) // the same answer, padded with white space to one byte past the bound
            reply.body.append(QByteArray(ApiRequest::ListMaxAnswerBytes + 1 - reply.body.size(), ' '));
        backend().setRoute("GET", listPath, reply);
        const PaidOrderSummary expected = summarizePaidOrders(month);

        bool loaded = false;
        if (async) {
            QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
            QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
            QVERIFY(finished.wait(60000));
            loaded = finished.first().first().toBool();
        } else {
            loaded = m_orders->loadOrdersForTerminals({ 5 });
        }
        if (pastTheBound) {
            QVERIFY(!loaded);
            QCOMPARE(m_orders->errorMessage(), u"服务器返回的数据超过 128 MB，已停止读取，请缩小查询范围后重试"_s);
            // Nothing was loaded before in this test, so the count stays 0: no part of the
            // oversized answer is shown.
            QCOMPARE(m_orders->orderCount(), 0);
            return;
        }
        QVERIFY2(loaded, qPrintable(m_orders->errorMessage()));
        QCOMPARE(m_orders->orderCount(), expected.count);
        QCOMPARE(m_orders->totalAmountCents(), expected.netCents);
        // The row list has all records, unpaid ones included. Status 0 is set on each eleventh
        // record, 9091 in all, so the paid count above is 90909 while the rows number 100000.
        QCOMPARE(pageRowsOf(*m_orders, {}, {}).unfiltered.size(), 100000);
    }

    void aListIsReadOffTheGuiThread_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("ownPool");
        QTest::newRow("nothing") << QString() << true;
        QTest::newRow("a reset") << u"reset"_s << true;
        QTest::newRow("a newer load") << u"load"_s << true;
        // Unless told otherwise, on the thread that reads and frees every long answer.
        QTest::newRow("the long-read thread") << QString() << false;
    }

    // A list's records are read on the controller's pool, not the GUI thread: the answer waits there
    // while the pool is busy, and is shown after only if its load is still the current one.
    void aListIsReadOffTheGuiThread()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, ownPool);
        MessageCapture log;
        serveList(json(R"([{"id":9,"amount":9,"status":1}])"));
        QThreadPool ownThreads;
        // With a single thread, one blocked job is enough to hold up the reading of the list.
        ownThreads.setMaxThreadCount(1);
        QThreadPool& pool = ownPool ? ownThreads : *longReadPool();
        QSemaphore release;
        // A failing check returns early. The guard then still releases the blocked job, without
        // which the pool would wait for it forever when it is destroyed.
        const auto unblock = qScopeGuard([&release] { release.release(); });
        // Takes up the thread before the load starts, so the reading has to queue behind this job.
        pool.start([&release] { release.acquire(); });
        if (ownPool)
            m_orders->setListReadPool(&pool);
        QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
        QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
        // The answer reaches the controller right after its exchange is logged as ended.
        const auto logged = [&log](const QString& text) {
            // Other requests write HTTP lines as well, so such a line counts just when it names
            // the list route. Other texts are matched as they are.
            const QStringList lines = log.all();
            return std::any_of(lines.cbegin(), lines.cend(), [&text](const QString& line) {
                return line.contains(text) && (!text.startsWith(u"HTTP"_s) || line.contains(u"transaction/list"_s));
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged(u"HTTP end"_s), 10000);
        // The exchange has ended, yet the list is neither shown nor reported, because the records
        // still wait for the blocked thread. Reading them on the GUI thread would have filled the
        // list by now.
        QVERIFY(m_orders->ordersLoading());
        QCOMPARE(finished.size(), 0);
        QVERIFY(m_orders->orderRecords().isEmpty());

        // Both events outdate the waiting answer while it is still unread. The reset leaves
        // nothing to load, and the newer load brings an order with another id, so the outcome can
        // be told apart.
        if (meanwhile == u"reset"_s) {
            m_orders->resetOrderState();
        } else if (meanwhile == u"load"_s) {
            serveList(json(R"([{"id":2,"amount":2,"status":1}])"));
            QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
        }
        release.release();
        if (meanwhile == u"reset"_s) {
            // The drop is decided after the reading, when the result comes back and its load is no
            // longer the current one.
            QTRY_VERIFY_WITH_TIMEOUT(logged(u"list-load dropped reason=superseded"_s), 10000);
            QCOMPARE(finished.size(), 0);
            QVERIFY(m_orders->orderRecords().isEmpty());
            return;
        }
        // In the case of the newer load there are two answers but one finish, and the order shown
        // must be number 2 and not 9.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(finished.first().first().toBool());
        QCOMPARE(m_orders->orderCount(), 1);
        QCOMPARE(idsOf(QJsonDocument::fromJson(m_orders->ordersJson().toUtf8()).array()),
            QList<qint64> { meanwhile == u"load"_s ? 2 : 9 });
    }

    // Every record is read here, whatever its values: an amount named infinity too.
    void everyListHasItsRowsHere()
    {
        // The second amount is text that reads as infinity. The record keeps its row, comes first
        // because of its later payTime, and makes the total infinite instead of being left out.
        serveList(json(R"([{"id":1,"amount":2,"status":1,"payTime":"2026-12-13 09:00:00"},
                           {"id":2,"amount":"Infinity","status":1,"payTime":"2026-12-13 10:00:00"}])"));
        QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
        QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
        QVERIFY(finished.wait(10000));
        QVERIFY(m_orders->ordersJson().contains(u"Infinity"_s));
        const PageRows rows = pageRowsOf(*m_orders, {}, {});
        QCOMPARE(idsOf(rows.unfiltered), QList<qint64>({ 2, 1 }));
        QCOMPARE(rows.summary.value(u"total"_s).toDouble(), qInf());

        // An ordinary list afterwards has to replace the odd one completely, with its single row.
        serveList(json(R"([{"id":1,"amount":2,"status":1}])"));
        QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
        QVERIFY(finished.wait(10000));
        QCOMPARE(idsOf(pageRowsOf(*m_orders, {}, {}).unfiltered), QList<qint64> { 1 });
    }

    void aFailedLoadKeepsTheLastList_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");

        // The backend's own words are shown when there are any; a bare code falls back on the
        // general text.
        QTest::newRow("server message") << FakeReply::json(failure(u"系统繁忙"_s)) << u"系统繁忙"_s;
        QTest::newRow("no message") << FakeReply::json(QJsonObject { { u"code"_s, 7 } }) << u"订单查询失败"_s;
    }

    void aFailedLoadKeepsTheLastList()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, error);
        serveList(json(R"([{"id":1,"amount":2}])"));
        QVERIFY(m_orders->loadOrdersForTerminals({ 5 }));
        const QString loaded = m_orders->ordersJson();

        backend().setRoute("GET", listPath, reply);
        QVERIFY(!m_orders->loadOrdersForTerminals({ 5 }));
        QCOMPARE(m_orders->errorMessage(), error);

        QSignalSpy finished(m_orders.get(), &OrderController::ordersLoadFinished);
        QVERIFY(m_orders->loadOrdersForTerminalsAsync({ 5 }));
        // Starting a load clears the old error right away, before an answer is in, so the text
        // checked after the wait belongs to the new failure.
        QVERIFY(m_orders->errorMessage().isEmpty());
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(m_orders->errorMessage(), error);
        // The failure leaves the list and its summary as they were: the screen keeps the last good
        // data beside the error.
        QCOMPARE(m_orders->ordersJson(), loaded);
        QCOMPARE(m_orders->summaryText(), u"订单 1 笔，合计 2.00 元"_s);
    }

    void aDroppedConnectionShowsTheTransportText()
    {
        FakeReply dropped;
        dropped.closeConnection = true;
        backend().setRoute("GET", listPath, dropped);
        QVERIFY(!m_orders->loadOrdersForTerminals({ 5 }));
        QVERIFY(!m_orders->errorMessage().isEmpty());
        // With the connection closed there is no answer to take a message from, and the text has
        // to describe the transport failure instead of the general query text.
        QVERIFY(m_orders->errorMessage() != u"订单查询失败"_s);
    }

    void detailSyncAndUpdate()
    {
        backend().setJsonRoute(
            "GET", BackendSession::apiPath(u"transaction/42"_s), BackendSession::ok(json(R"({"id":42,"status":0})")));
        backend().setJsonRoute("POST", BackendSession::apiPath(u"transaction/42/sync"_s), BackendSession::ok());
        backend().setJsonRoute("POST", BackendSession::apiPath(u"transaction/42/update"_s),
            BackendSession::ok(json(R"({"id":42,"status":1})")));

        // An order number may come as text with blanks around it, as plain text or as a number;
        // all three forms are used here and lead to the same paths.
        QVERIFY(m_orders->loadOrderDetail(u" 42 "_s));
        QCOMPARE(m_orders->selectedOrderJson(), compact(R"({"id":42,"status":0})"));
        QVERIFY(m_orders->syncOrder(u"42"_s));
        QCOMPARE(m_orders->selectedOrderJson(), u"{}"_s); // the sync answered without data
        QVERIFY(m_orders->updateOrder(42));
        QCOMPARE(m_orders->selectedOrderJson(), compact(R"({"id":42,"status":1})"));

        const QList<RecordedRequest> sent = backend().requests();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0).method + ' ' + sent.at(0).path.toUtf8(), QByteArray("GET /api/transaction/42"));
        QCOMPARE(sent.at(1).method + ' ' + sent.at(1).path.toUtf8(), QByteArray("POST /api/transaction/42/sync"));
        // The sync has nothing to say beyond its path but still sends an empty JSON object as its
        // body.
        QCOMPARE(sent.at(1).json(), QJsonObject());
        QCOMPARE(sent.at(2).method + ' ' + sent.at(2).path.toUtf8(), QByteArray("POST /api/transaction/42/update"));

        backend().setJsonRoute(
            "POST", BackendSession::apiPath(u"transaction/42/sync"_s), QJsonObject { { u"code"_s, 3 } });
        QVERIFY(!m_orders->syncOrder(42));
        QCOMPARE(m_orders->errorMessage(), u"订单同步失败"_s);
        // A failed sync leaves the selected order alone, unlike a successful one without data,
        // which replaced it with an empty object above.
        QCOMPARE(m_orders->selectedOrderJson(), compact(R"({"id":42,"status":1})"));
        QVERIFY(m_orders->loadOrderDetail(42));
        QVERIFY(m_orders->errorMessage().isEmpty());
    }

    void invalidOrderNumbersSendNothing_data()
    {
        QTest::addColumn<QString>("orderId");
        // The empty text can't serve as a readable row name, so it gets one of its own.
        for (const char* text : { "abc", "0", "12.5", "", "-5", " " })
            QTest::newRow(text[0] ? text : "empty") << QString::fromLatin1(text);
    }

    void invalidOrderNumbersSendNothing()
    {
        QFETCH(QString, orderId);
        QVERIFY(!m_orders->loadOrderDetail(orderId));
        QCOMPARE(m_orders->errorMessage(), u"订单号无效"_s);
        QVERIFY(!m_orders->syncOrder(orderId));
        QVERIFY(!m_orders->updateOrder(orderId));
        QVERIFY(!m_orders->loadOpenIdHistory(orderId, 3)); // the id is checked before the type
        QCOMPARE(m_orders->errorMessage(), u"订单号无效"_s);
        // The identity is verified first, so that the refusal below is about the number and not
        // about a missing password check. The login request this makes is cleared before counting.
        QVERIFY(verifyPassword());
        backend().clearRequests();
        QVERIFY(!m_orders->refundOrder(orderId, 1.0));
        QCOMPARE(m_orders->errorMessage(), u"订单号无效"_s);
        QVERIFY(backend().requests().isEmpty());
    }

    void payerHistory()
    {
        backend().setJsonRoute("GET", historyPath, BackendSession::ok(json(R"({"list":[{"id":1},{"id":2}]})")));
        QVERIFY(m_orders->loadOpenIdHistory(u" 42 "_s, 1));
        QCOMPARE(m_orders->openIdHistoryJson(), compact(R"([{"id":1},{"id":2}])"));
        QCOMPARE(backend().requestsTo(historyPath).last().query, u"id=42&type=1"_s);

        // Types 1 and 2 are accepted in this test, 3 is not. The refusal comes before sending, so
        // the request count stays at 1, and it also empties the history shown before.
        QVERIFY(!m_orders->loadOpenIdHistory(u"42"_s, 3));
        QCOMPARE(m_orders->errorMessage(), u"历史订单查询类型无效"_s);
        QCOMPARE(m_orders->openIdHistoryJson(), u"[]"_s);
        QCOMPARE(backend().requestsTo(historyPath).size(), 1);

        // An answer without a list is a payer without earlier orders, so the call succeeds with an
        // empty array.
        backend().setJsonRoute("GET", historyPath, BackendSession::ok(QJsonObject()));
        QVERIFY(m_orders->loadOpenIdHistory(u"42"_s, 2));
        QCOMPARE(m_orders->openIdHistoryJson(), u"[]"_s);

        backend().setJsonRoute("GET", historyPath, QJsonObject { { u"code"_s, 2 } });
        QVERIFY(!m_orders->loadOpenIdHistory(u"42"_s, 2));
        QCOMPARE(m_orders->errorMessage(), u"历史订单查询失败"_s);
    }

    void refundAfterPasswordCheck_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("error");

        // The order allows 12.50, so 12.51 is one cent over and 12.50 is the largest amount that
        // passes. Together the rows pin the limit to the cent.
        QTest::newRow("one cent too much") << 12.51 << u"退款金额不能超过可退金额 12.50 元"_s;
        QTest::newRow("all of it") << 12.50 << QString();
    }

    void refundAfterPasswordCheck()
    {
        QFETCH(double, amount);
        QFETCH(QString, error);
        serveRefundableOrder();
        QVERIFY(verifyPassword());
        // Drops the login request, so the counts below cover the refund call alone.
        backend().clearRequests();
        QSignalSpy refundChanged(m_orders.get(), &OrderController::refundResultJsonChanged);

        const bool accepted = m_orders->refundOrder(u" 77 "_s, amount);

        QCOMPARE(accepted, error.isEmpty());
        QCOMPARE(m_orders->errorMessage(), error);
        // The order is fetched in both rows. The limit comes from the backend's current state, not
        // from an order loaded earlier.
        QCOMPARE(backend().requestsTo(BackendSession::apiPath(u"transaction/77"_s)).size(), 1);
        const QList<RecordedRequest> posted = backend().requestsTo(refundPath);
        if (!accepted) {
            QVERIFY(posted.isEmpty());
            QCOMPARE(m_orders->refundResultJson(), QString());
            // The old result is cleared at the start, which is the one change here. A successful
            // refund adds a second when the new result is set.
            QCOMPARE(refundChanged.size(), 1);
            // The check stopped before any money moved: the verification still holds.
            QVERIFY(m_grant->isValid());
            return;
        }
        QCOMPARE(posted.size(), 1);
        // The amount is sent in yuan as a JSON number, and the remark is there even when empty.
        QCOMPARE(posted.first().json(),
            (QJsonObject { { u"transactionId"_s, 77 }, { u"amount"_s, 12.5 }, { u"remark"_s, u""_s } }));
        QVERIFY(posted.first().body.contains("\"amount\":12.5"));
        const QJsonObject record = QJsonDocument::fromJson(m_orders->refundResultJson().toUtf8()).object();
        QCOMPARE(record.value(u"refundNo"_s).toString(), u"R-1"_s);
        // The record is the backend's reply with the requested amount added in yuan and in cents,
        // and with the time, so a receipt can be made from a reply that holds just a number.
        QCOMPARE(record.value(u"_requestedRefundAmount"_s).toDouble(), 12.5);
        QCOMPARE(record.value(u"_requestedRefundAmountCents"_s), QJsonValue(1250));
        QVERIFY(QRegularExpression(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s)
                    .match(record.value(u"_requestedRefundTime"_s).toString())
                    .hasMatch());
        // An empty remark goes out with the request but isn't added to the record.
        QVERIFY(!record.contains(u"remark"_s));
        QCOMPARE(refundChanged.size(), 2);
        QCOMPARE(m_orders->refundCheckedOrderId(), qint64(77));
        QCOMPARE(m_orders->refundCheckedOrder().value(u"id"_s), QJsonValue(77));
        QVERIFY(!m_grant->isValid()); // spent
    }

    void refundNeedsAFreshVerification_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("never verified") << u"none"_s << false;
        QTest::newRow("wrong password") << u"wrong"_s << false;
        // The limit is inclusive: a check is still good after exactly 120000 ms and no longer at
        // 120001 ms.
        QTest::newRow("two minutes on") << u"120000"_s << true;
        QTest::newRow("stale") << u"120001"_s << false;
        QTest::newRow("another login") << u"login"_s << false;
        QTest::newRow("logout") << u"logout"_s << false;
        QTest::newRow("another account") << u"account"_s << false;
        QTest::newRow("already spent") << u"spent"_s << false;
    }

    void refundNeedsAFreshVerification()
    {
        QFETCH(QString, before);
        QFETCH(bool, accepted);
        serveRefundableOrder();
        if (before == u"wrong"_s)
            QVERIFY(!verifyPassword(u"guess"_s));
        else if (before != u"none"_s)
            QVERIFY(verifyPassword());
        // Each branch spoils an already valid verification in a different way: by time, new
        // tokens, no tokens, another account, or a first refund that uses it up. The fake clock
        // makes the two minutes pass at once.
        if (before == u"120000"_s || before == u"120001"_s)
            m_clock->advanceMs(before.toLongLong());
        else if (before == u"login"_s)
            m_session->tokens->setTokens(u"tok-2"_s, u"ref-2"_s);
        else if (before == u"logout"_s)
            m_session->tokens->clear();
        else if (before == u"account"_s)
            m_login->setAccount(u"bob"_s);
        else if (before == u"spent"_s)
            QVERIFY(m_orders->refundOrder(77, 1.0));
        backend().clearRequests();

        QCOMPARE(m_orders->refundOrder(77, 12.5), accepted);
        if (accepted) {
            QCOMPARE(backend().requestsTo(refundPath).size(), 1);
            return;
        }
        QCOMPARE(m_orders->errorMessage(), u"请验证身份"_s);
        QCOMPARE(m_orders->refundResultJson(), QString());
        // Without a valid check nothing is sent, not even the reading of the order, so the
        // identity comes before any question about the amount.
        QVERIFY(backend().requests().isEmpty());
    }

    void refundChecksAndFailures_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QJsonObject>("refundReply");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("posted");

        const QJsonObject ok = BackendSession::ok(json(R"({"remark":"x"})"));
        // The full 100 may be refunded although 10 was paid by coupon. The monthly summary
        // subtracts coupons, the refund limit doesn't.
        QTest::newRow("coupon not subtracted")
            << QByteArray(R"({"amount":100,"couponAmount":10})") << ok << 100.0 << QString() << true;
        // The amount of 5 less the 5 already refunded leaves nothing, so the refund stops before
        // posting, whatever amount is asked for.
        QTest::newRow("nothing left") << QByteArray(R"({"amount":5,"refundAmount":5})") << ok << 1.0
                                      << u"当前订单暂无可退金额"_s << false;
        // The amount inside a list isn't taken for the order's own, so there is nothing to refund.
        QTest::newRow("a list is no order")
            << QByteArray(R"({"list":[{"amount":5}]})") << ok << 1.0 << u"当前订单暂无可退金额"_s << false;
        QTest::newRow("zero amount") << QByteArray(R"({"amount":5})") << ok << 0.0 << u"退款金额无效"_s << false;
        // A refusal with a message is a definite answer, and that message is shown as it came.
        QTest::newRow("refund refused") << QByteArray(R"({"amount":5})")
                                        << QJsonObject { { u"code"_s, 9 }, { u"message"_s, u"超过退款期限"_s } } << 1.0
                                        << u"超过退款期限"_s << true;
        // A code without words is no refusal: the refund may have been made.
        QTest::newRow("refund answered a bare code")
            << QByteArray(R"({"amount":5})") << QJsonObject { { u"code"_s, 9 } } << 1.0
            << u"网络中断或超时，退款结果未知：请先刷新订单核实是否已退款，再决定是否重新退款"_s << true;
    }

    void refundChecksAndFailures()
    {
        QFETCH(QByteArray, order);
        QFETCH(QJsonObject, refundReply);
        QFETCH(double, amount);
        QFETCH(QString, error);
        QFETCH(bool, posted);
        backend().setJsonRoute(
            "GET", BackendSession::apiPath(u"transaction/5"_s), BackendSession::ok(json(order.constData())));
        backend().setJsonRoute("POST", refundPath, refundReply);
        QVERIFY(verifyPassword());

        QCOMPARE(m_orders->refundOrder(5, amount, u" 退货 "_s), error.isEmpty());
        QCOMPARE(m_orders->errorMessage(), error);
        // Where the controller itself refuses, no refund may go out. Where the backend refuses or
        // stays vague, the request must have been sent exactly once, without a second try that
        // could refund twice.
        QCOMPARE(backend().requestsTo(refundPath).size(), posted ? 1 : 0);
        if (posted)
            QCOMPARE(backend().requestsTo(refundPath).first().json().value(u"remark"_s).toString(), u"退货"_s);
        if (error.isEmpty()) // the reply's own remark stays
            QCOMPARE(QJsonDocument::fromJson(m_orders->refundResultJson().toUtf8()).object().value(u"remark"_s),
                QJsonValue(u"x"_s));
    }

    // The screen's check of a typed amount: whole cents, half away from zero on the written digits,
    // against the amount less what the refunds took. Subtracting yuan as doubles leaves 0.0199…
    // of 0.03 − 0.01 and would refuse the exact remainder.
    void refundCentsForScreens_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<double>("amount");
        QTest::addColumn<qlonglong>("refundable");
        QTest::addColumn<qlonglong>("cents");

        // Counted in cents, 3 - 1 = 2, and the typed 0.02 is 2 as well, so the exact remainder
        // passes.
        QTest::newRow("exact remainder") << QByteArray(R"({"amount":0.03,"refundList":[{"amount":0.01}]})") << 0.02
                                         << 2LL << 2LL;
        // The order has 100 - 30 = 70.00 left, or 7000 cents, and 70.01 becomes 7001. The
        // difference of one cent must survive the conversion for the screen to refuse it.
        QTest::newRow("direct refunded amount")
            << QByteArray(R"({"amount":100,"refundAmount":30})") << 70.01 << 7000LL << 7001LL;
        // The double nearest to 1.005 lies slightly below it, and plain rounding of its product
        // could give 100. Going by the written digits gives 101. The cents field again outranks
        // the amount of 99.
        QTest::newRow("cents field decides")
            << QByteArray(R"({"amountCents":1250,"amount":99})") << 1.005 << 1250LL << 101LL;
        // Refunds above the amount, 5 - 6, give 0 and not a negative limit. A typed 0.004 is less
        // than half a cent and becomes 0.
        QTest::newRow("over-refunded is none")
            << QByteArray(R"({"amount":5,"RefundAmount":"6"})") << 0.004 << 0LL << 0LL;
        // An empty order has nothing to refund, and a value that is no number becomes 0 cents, the
        // amount that refundOrder() refuses as invalid.
        QTest::newRow("not a number") << QByteArray(R"({})") << qQNaN() << 0LL << 0LL;
    }

    void refundCentsForScreens()
    {
        QFETCH(QByteArray, order);
        QFETCH(double, amount);
        QFETCH(qlonglong, refundable);
        QFETCH(qlonglong, cents);
        // The order is passed as a variant map, the form in which a script object reaches C++ from
        // the screens.
        QCOMPARE(m_orders->refundableCents(QJsonDocument::fromJson(order).object().toVariantMap()), refundable);
        QCOMPARE(m_orders->refundAmountCents(amount), cents);
    }
};

// The asynchronous loads and the fake backend's sockets need an event loop, which this main
// provides without a display.
QTEST_GUILESS_MAIN(tst_OrderController)
#include "tst_OrderController.moc"
