/*
 * Exercises the controller's after-sales, appointment and refund calls against a fake store
 * platform and compares the requests sent and the JSON texts published. Most tests are tables
 * whose rows hold the controller call itself as a function, so one test body can serve many
 * different calls. A BusinessStation supplies the platform, repository and controller; a test
 * signs in first, then sets any further routes, makes the call and reads the recorded requests.
 * The refund tests also cover the lock that online refunds and retail returns share. The last test
 * plays a longer sequence in which later steps depend on what earlier ones changed at the
 * platform.
 */
#include "StorePlatformSession.h"
#include "ZelFixture.h"
#include "groupbuy/GroupBuyController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>

#include <functional>

using BusinessCall = std::function<bool(GroupBuyController&)>;
// Qt Test stores table cells as meta types, so without this line a column could not hold a
// function. It has to stand at global scope, after the alias.
Q_DECLARE_METATYPE(BusinessCall)

using namespace Qt::Literals::StringLiterals;

namespace {

const QString afterSalesRoute = u"api/open/v1/after-sales"_s;
const QString appointmentsRoute = u"api/open/v1/appointments"_s;
const QString refundsListRoute = u"api/open/v1/refunds"_s;

// Turns expected text into a value so that comparisons ignore key order and spacing. Text that
// does not parse gives an empty object, so a typing error in an expectation shows as a mismatch
// with {}.
QJsonValue businessJson(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// "key=value&…" of a recorded request, decoded, in the order sent.
QString businessQuery(const RecordedRequest& request)
{
    // Decoding lets the tables show readable text such as "张 三", while the order of the parameters
    // still counts in the comparison.
    return QUrlQuery(request.query).toString(QUrl::FullyDecoded);
}

// The store platform with the business routes answering, a repository over it and a signed-in controller.
struct BusinessStation {
    // The declaration order matters: the repository is made from the fixture, and the controller
    // takes pointers into both. On destruction the controller goes first and the fixture last.
    ZelFixture zel;
    std::unique_ptr<GroupBuyRepository> repository = zel.makeRepository();
    GroupBuyController controller { repository.get(), zel.settings.get() };

    BusinessStation()
    {
        // The three list routes answer with an empty record list by default, so a test that cares
        // only about the request needs no reply of its own. A later setOpenRoute for the same
        // route replaces this answer.
        const FakeReply list = FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"records"_s, QJsonArray() } }));
        zel.platform.setOpenRoute("GET", afterSalesRoute, list);
        zel.platform.setOpenRoute("GET", appointmentsRoute, list);
        zel.platform.setOpenRoute("GET", refundsListRoute, list);
    }
    // Must succeed before the business calls. The later expectations rely on the operator alice
    // and the store s-1 that it leaves behind.
    bool signIn() { return signInToStorePlatform(zel.platform, controller); }
    // Counts requests on all paths, sign-in included. Tests that expect no request therefore
    // compare it before and after the call instead of with zero.
    int requestCount() const { return int(zel.platform.requestedApiPaths().size()); }
};

} // namespace

// After-sales, appointments and store-platform order refunds against the store platform: the
// requests each call sends, what it publishes, what it refuses without a request, and the one
// refund at a time.
class tst_ZelBusiness : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared and calls the _data slot first to fill the
    // rows for the test of the same name.
    void listQueries_data();
    void listQueries();
    void idsInPath_data();
    void idsInPath();
    void blankIdsSendNothing_data();
    void blankIdsSendNothing();
    void publishedData_data();
    void publishedData();
    void failureKeepsList_data();
    void failureKeepsList();
    void updateBodies_data();
    void updateBodies();
    void refundBody_data();
    void refundBody();
    void refundRefusals_data();
    void refundRefusals();
    void retailReturnBody_data();
    void retailReturnBody();
    void secondRefundWhileFirstWaits_data();
    void secondRefundWhileFirstWaits();
    void logoutResetsEverything();
    void demoAfterSalesDay();
};

void tst_ZelBusiness::listQueries_data()
{
    QTest::addColumn<BusinessCall>("call");
    QTest::addColumn<bool>("withStore");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("query");

    // The lambda has to be wrapped in BusinessCall, because Qt Test checks the cell's type against
    // the column and a bare lambda has a type of its own. This row also fixes the default paging
    // of page 1 with 100 records.
    QTest::newRow("after-sales defaults") << BusinessCall([](GroupBuyController& c) { return c.fetchZelAfterSales(); })
                                          << true << afterSalesRoute << u"storeId=s-1&page=1&pageSize=100"_s;
    // Trimming works on the ends only: the blank inside the name stays. The status consists of
    // blanks, so its parameter is dropped instead of being sent empty.
    QTest::newRow("after-sales filters trimmed, blanks left out") << BusinessCall([](GroupBuyController& c) {
        return c.fetchZelAfterSales(u" 张 三 "_s, u" refund "_s, u"  "_s, 2, 20);
    }) << true << afterSalesRoute << u"storeId=s-1&keyword=张 三&type=refund&page=2&pageSize=20"_s;
    // Page 0 is raised to 1 and a size of 500 is cut to 200, without refusing the call.
    QTest::newRow("appointments paging limited") << BusinessCall([](GroupBuyController& c) {
        return c.fetchZelAppointments(QString(), u"pending"_s, QString(), QString(), 0, 500);
    }) << true << appointmentsRoute << u"storeId=s-1&status=pending&page=1&pageSize=200"_s;
    // The lower limit of the size is 1, so 0 does not fall back to the default of 100. The start
    // date has a filter of its own, startFrom.
    QTest::newRow("appointments page size zero") << BusinessCall([](GroupBuyController& c) {
        return c.fetchZelAppointments(u"k"_s, QString(), u"2026-07-28"_s, u" "_s, 1, 0);
    }) << true << appointmentsRoute << u"storeId=s-1&keyword=k&startFrom=2026-07-28&page=1&pageSize=1"_s;
    // With no store selected the call still goes out, and the parameter is missing rather than
    // empty.
    QTest::newRow("no store, no storeId") << BusinessCall([](GroupBuyController& c) { return c.fetchZelAfterSales(); })
                                          << false << afterSalesRoute << u"page=1&pageSize=100"_s;
    // The refund list follows the same limits: page -3 becomes 1 and size 1000 becomes 200.
    QTest::newRow("refunds paging limited")
        << BusinessCall([](GroupBuyController& c) { return c.fetchZelRefunds(QString(), u"success"_s, -3, 1000); })
        << true << refundsListRoute << u"storeId=s-1&status=success&page=1&pageSize=200"_s;
}

void tst_ZelBusiness::listQueries()
{
    QFETCH(BusinessCall, call);
    QFETCH(bool, withStore);
    QFETCH(QString, route);
    QFETCH(QString, query);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    // The store is cleared after the sign-in, which would otherwise have selected one.
    if (!withStore)
        GroupBuyControllerTestAccess::setStoreSilently(s.controller, QString());

    // When the call fails, the controller's own error text is shown, which tells more than a plain
    // false.
    QVERIFY2(call(s.controller), qPrintable(s.controller.errorMessage()));

    const QList<RecordedRequest> requests = s.zel.platform.requestsTo(route);
    // One call must cause one request, so a hidden repeat or refresh would fail here.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(businessQuery(requests.first()), query);
}

void tst_ZelBusiness::idsInPath_data()
{
    QTest::addColumn<BusinessCall>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("route"); // decoded
    // Two forms are needed, because the decoded path of an encoded slash looks the same as that of
    // a real separator. Only the wire form shows which one was sent.
    QTest::addColumn<QString>("wire"); // as sent
    QTest::addColumn<QString>("query");

    // The id " a/b c " is trimmed first and then encoded as one path segment: the slash becomes
    // %2F and the blank %20. Left unencoded, the slash would split the id into two segments and
    // address something else.
    QTest::newRow("after-sale detail") << BusinessCall([](GroupBuyController& c) {
        return c.fetchZelAfterSaleDetail(u" a/b c "_s);
    }) << QByteArray("GET") << u"api/open/v1/after-sales/a/b c"_s
                                       << u"after-sales/a%2Fb%20c"_s << QString();
    QTest::newRow("appointment detail") << BusinessCall([](GroupBuyController& c) {
        return c.fetchZelAppointmentDetail(u"a/b c"_s);
    }) << QByteArray("GET") << u"api/open/v1/appointments/a/b c"_s
                                        << u"appointments/a%2Fb%20c"_s << QString();
    // With the default quantity the parameter is left out, so the query must be empty.
    QTest::newRow("preview, default quantity has no query")
        << BusinessCall([](GroupBuyController& c) { return c.fetchZelRefundPreview(u"o/1"_s); }) << QByteArray("GET")
        << u"api/open/v1/orders/o/1/refund-preview"_s << u"orders/o%2F1/refund-preview"_s << QString();
    // An explicit quantity of 2 does appear in the query, in contrast to the row before.
    QTest::newRow("preview of two") << BusinessCall([](GroupBuyController& c) {
        return c.fetchZelRefundPreview(u"o-1"_s, 2);
    }) << QByteArray("GET") << u"api/open/v1/orders/o-1/refund-preview"_s
                                    << u"orders/o-1/refund-preview"_s << u"quantity=2"_s;
    QTest::newRow("verification QR") << BusinessCall([](GroupBuyController& c) {
        return c.createZelRefundVerificationQr(u"o 1"_s);
    }) << QByteArray("POST") << u"api/open/v1/orders/o 1/refund-verification/qr"_s
                                     << u"orders/o%201/refund-verification/qr"_s << QString();
    // The path holds two ids, and each is encoded separately, here with the slash in the second.
    QTest::newRow("verification status") << BusinessCall([](GroupBuyController& c) {
        return c.pollZelRefundVerification(u"o-1"_s, u"c/9"_s);
    }) << QByteArray("GET") << u"api/open/v1/orders/o-1/refund-verification/c/9/status"_s
                                         << u"orders/o-1/refund-verification/c%2F9/status"_s << QString();
    QTest::newRow("refund") << BusinessCall([](GroupBuyController& c) {
        return c.createZelRefund(u"o/1"_s, 1, u"1.00"_s, QString(), false, u"password"_s, u"pw"_s);
    }) << QByteArray("POST") << u"api/open/v1/orders/o/1/refunds"_s
                            << u"orders/o%2F1/refunds"_s << QString();
    // The retail return goes below cashier/orders, a different path from the online refund above,
    // even though both end in refunds.
    QTest::newRow("retail return") << BusinessCall([](GroupBuyController& c) {
        return c.refundZelRetailOrder(u"r/1"_s, u"[]"_s, QString(), QString());
    }) << QByteArray("POST") << u"api/open/v1/cashier/orders/r/1/refunds"_s
                                   << u"cashier/orders/r%2F1/refunds"_s << QString();
}

void tst_ZelBusiness::idsInPath()
{
    QFETCH(BusinessCall, call);
    QFETCH(QByteArray, method);
    QFETCH(QString, route);
    QFETCH(QString, wire);
    QFETCH(QString, query);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    // The fake matches on the decoded path, so the route is registered in that form. It must be
    // set before the call, because these paths have no default answer.
    s.zel.platform.setOpenRoute(method, route, FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"id"_s, 1 } })));

    QVERIFY2(call(s.controller), qPrintable(s.controller.errorMessage()));

    const QList<RecordedRequest> requests = s.zel.platform.requestsTo(route);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, method);
    // The encoded path is compared as a whole, with the platform's prefix in front, so a double
    // encoding such as %252F would fail as well.
    QCOMPARE(requests.first().encodedPath, u"/zel-api/api/open/v1/"_s + wire);
    QCOMPARE(requests.first().query, query);
}

void tst_ZelBusiness::blankIdsSendNothing_data()
{
    QTest::addColumn<BusinessCall>("call");
    QTest::addColumn<QString>("error");

    // The texts differ by kind of id, so a message taken from the wrong call would be noticed.
    const QString badRequest = u"Zelmart售后申请号无效"_s;
    const QString badAppointment = u"Zelmart预约号无效"_s;
    const QString badOrder = u"Zelmart订单号无效"_s;
    QTest::newRow("after-sale detail") << BusinessCall([](GroupBuyController& c) {
        return c.fetchZelAfterSaleDetail(u"   "_s);
    }) << badRequest;
    // A null string counts as blank too, just like the spaces and the tab in the neighbouring
    // rows.
    QTest::newRow("after-sale update") << BusinessCall([](GroupBuyController& c) {
        return c.updateZelAfterSale(QString(), u"completed"_s, {});
    }) << badRequest;
    QTest::newRow("appointment detail") << BusinessCall([](GroupBuyController& c) {
        return c.fetchZelAppointmentDetail(u" "_s);
    }) << badAppointment;
    QTest::newRow("appointment update") << BusinessCall([](GroupBuyController& c) {
        return c.updateZelAppointment(u"\t"_s, u"confirm"_s);
    }) << badAppointment;
    QTest::newRow("preview") << BusinessCall([](GroupBuyController& c) { return c.fetchZelRefundPreview(u" "_s, 1); })
                             << badOrder;
    QTest::newRow("verification QR") << BusinessCall([](GroupBuyController& c) {
        return c.createZelRefundVerificationQr(QString());
    }) << badOrder;
    // The other refund arguments are valid, so the error can come only from the order id.
    QTest::newRow("refund") << BusinessCall([](GroupBuyController& c) {
        return c.createZelRefund(u" "_s, 1, u"1"_s, {}, false, u"password"_s, u"pw"_s);
    }) << badOrder;
    // Polling needs both the order and the challenge. If either is blank, the same message about
    // the verification is given, and not the one about the order number.
    QTest::newRow("status without challenge")
        << BusinessCall([](GroupBuyController& c) { return c.pollZelRefundVerification(u"o-1"_s, u" "_s); })
        << u"Zelmart退款验证信息无效"_s;
    QTest::newRow("status without order")
        << BusinessCall([](GroupBuyController& c) { return c.pollZelRefundVerification(QString(), u"c-1"_s); })
        << u"Zelmart退款验证信息无效"_s;
    QTest::newRow("retail return") << BusinessCall([](GroupBuyController& c) {
        return c.refundZelRetailOrder(u" "_s, u"[]"_s, {}, {});
    }) << u"Zelmart线下订单号无效"_s;
}

void tst_ZelBusiness::blankIdsSendNothing()
{
    QFETCH(BusinessCall, call);
    QFETCH(QString, error);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    // Taken after the sign-in, whose own requests would otherwise be counted.
    const int before = s.requestCount();

    QVERIFY(!call(s.controller));

    QCOMPARE(s.controller.errorMessage(), error);
    // The unchanged count shows that the refusal happened in the client before anything was sent,
    // not as an answer from the platform.
    QCOMPARE(s.requestCount(), before);
}

void tst_ZelBusiness::publishedData_data()
{
    QTest::addColumn<QJsonValue>("data");
    QTest::addColumn<QString>("published");
    QTest::addColumn<int>("changes"); // the sign-in left "{}" in each

    // A reply without usable data is published as an empty object. That is what the lists already
    // hold after the sign-in, so no change is announced.
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << u"{}"_s << 0;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << u"{}"_s << 0;
    // A plain number is neither list nor object, so it is treated like missing data and not
    // published as 3.
    QTest::newRow("number") << QJsonValue(3) << u"{}"_s << 0;
    // An array is published as it is, without being wrapped in an object. The 3 stands for one
    // change signal from each of the three lists.
    QTest::newRow("array") << businessJson(uR"([{"id":"A1"}])"_s) << uR"([{"id":"A1"}])"_s << 3;
    // The text is built again from the parsed object. QJsonObject keeps its keys sorted, so
    // records comes before total and the blank after the comma is gone.
    QTest::newRow("object") << businessJson(uR"({"total":1, "records":[{"id":"A1"}]})"_s)
                            << uR"({"records":[{"id":"A1"}],"total":1})"_s << 3;
}

void tst_ZelBusiness::publishedData()
{
    QFETCH(QJsonValue, data);
    QFETCH(QString, published);
    QFETCH(int, changes);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const FakeReply reply = FakeReply::json(FakeStorePlatform::ok(data));
    // Replaces the default answers of the three routes with the reply of this row.
    for (const QString& route : { afterSalesRoute, appointmentsRoute, refundsListRoute })
        s.zel.platform.setOpenRoute("GET", route, reply);
    // The spy starts after the sign-in, so changes made by the sign-in itself are not counted.
    QSignalSpy changed(&s.controller, &GroupBuyController::zelBusinessJsonChanged);

    QVERIFY(s.controller.fetchZelAfterSales());
    QVERIFY(s.controller.fetchZelAppointments());
    QVERIFY(s.controller.fetchZelRefunds());

    // The three lists have separate properties but share one change signal, which is why the count
    // below covers them together.
    QCOMPARE(s.controller.zelAfterSalesJson(), published);
    QCOMPARE(s.controller.zelAppointmentsJson(), published);
    QCOMPARE(s.controller.zelRefundsJson(), published);
    QCOMPARE(changed.count(), changes);
    // The same answer again announces nothing.
    QVERIFY(s.controller.fetchZelRefunds());
    QCOMPARE(changed.count(), changes);
}

void tst_ZelBusiness::failureKeepsList_data()
{
    QTest::addColumn<QString>("message"); // the platform's; empty: none
    QTest::addColumn<bool>("dropped"); // the connection closes without an answer
    // The wording of a transport error comes from the network layer, so the test asks only that
    // there is some text.
    QTest::addColumn<QString>("error"); // empty: any transport text

    QTest::newRow("platform message") << u"门店已停用"_s << false << u"门店已停用"_s;
    // When the platform gives no reason, the controller uses a fallback text that names the failed
    // query.
    QTest::newRow("no message") << QString() << false << u"Zelmart售后申请查询失败"_s;
    QTest::newRow("transport") << QString() << true << QString();
}

void tst_ZelBusiness::failureKeepsList()
{
    QFETCH(QString, message);
    QFETCH(bool, dropped);
    QFETCH(QString, error);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    s.zel.platform.setOpenRoute(
        "GET", afterSalesRoute, FakeReply::json(FakeStorePlatform::ok(businessJson(uR"([{"id":"A1"}])"_s))));
    // The missing message is made with a reply that has just an error code. The dropped case uses
    // that same reply, but its content does not matter because the connection closes first.
    FakeReply reply = message.isEmpty() ? FakeReply::json(QJsonObject { { u"code"_s, 500 } })
                                        : FakeStorePlatform::rejection(message);
    reply.closeConnection = dropped;
    // This first success fills the list, so that there is something for the failure to keep. It
    // has to come before the scripted reply, which would otherwise answer this call.
    QVERIFY(s.controller.fetchZelAfterSales());
    // A scripted reply goes ahead of the route's normal answer and is used up once. After it, the
    // route answers with A1 again, on which the recovery at the end depends.
    s.zel.platform.scriptReply(afterSalesRoute, reply);
    // The network layer asks a GET again once when its connection closes unanswered.
    if (dropped)
        s.zel.platform.scriptReply(afterSalesRoute, reply);

    QVERIFY(!s.controller.fetchZelAfterSales());

    if (error.isEmpty())
        QVERIFY(!s.controller.errorMessage().isEmpty());
    else
        QCOMPARE(s.controller.errorMessage(), error);
    // The old list remains visible after a failure. Callers learn of the failure from the return
    // value and the error text, not from an emptied list.
    QCOMPARE(s.controller.zelAfterSalesJson(), uR"([{"id":"A1"}])"_s);
    // The next success clears the text.
    QVERIFY(s.controller.fetchZelAfterSales());
    QCOMPARE(s.controller.errorMessage(), QString());
}

void tst_ZelBusiness::updateBodies_data()
{
    QTest::addColumn<BusinessCall>("call");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("body");
    // Tells the test which selected-record property must have received the reply, since
    // after-sales requests and appointments keep separate ones.
    QTest::addColumn<bool>("appointment");

    // The status is trimmed, and the null reply is sent as an empty string. For after-sales the
    // reply key is thus present even when nothing was written.
    QTest::newRow("after-sale, blanks around the status, empty reply")
        << BusinessCall([](GroupBuyController& c) { return c.updateZelAfterSale(u"A1"_s, u" processing "_s, {}); })
        << u"api/open/v1/after-sales/A1"_s << uR"({"operatorAccount":"alice","status":"processing","reply":""})"_s
        << false;
    QTest::newRow("after-sale reply trimmed") << BusinessCall([](GroupBuyController& c) {
        return c.updateZelAfterSale(u"A1"_s, u"completed"_s, u" 已回复 "_s);
    }) << u"api/open/v1/after-sales/A1"_s << uR"({"operatorAccount":"alice","status":"completed","reply":"已回复"})"_s
                                              << false;
    // The start time is blank and the end time null, so neither key is sent. This differs from the
    // after-sales reply, which goes out empty.
    QTest::newRow("cancel carries its reason only") << BusinessCall([](GroupBuyController& c) {
        return c.updateZelAppointment(u"P1"_s, u"cancel"_s, u" "_s, QString(), u" 客户有事 "_s);
    }) << u"api/open/v1/appointments/P1"_s << uR"({"operatorAccount":"alice","action":"cancel","reason":"客户有事"})"_s
                                                    << true;
    // Both times are trimmed and otherwise passed on as text, with the offset as typed. No reason
    // was given, so there is no reason key.
    QTest::newRow("reschedule with both times")
        << BusinessCall([](GroupBuyController& c) {
               return c.updateZelAppointment(
                   u"P1"_s, u"reschedule"_s, u"2026-07-28T10:00+08:00"_s, u" 2026-07-28T11:00+08:00"_s);
           })
        << u"api/open/v1/appointments/P1"_s
        << uR"({"operatorAccount":"alice","action":"reschedule","startAt":"2026-07-28T10:00+08:00","endAt":"2026-07-28T11:00+08:00"})"_s
        << true;
}

void tst_ZelBusiness::updateBodies()
{
    QFETCH(BusinessCall, call);
    QFETCH(QString, route);
    QFETCH(QString, body);
    QFETCH(bool, appointment);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    // The record's id X differs from the ids in the paths. The published text can therefore come
    // only from the reply, not from the arguments of the call.
    const QJsonObject record { { u"id"_s, u"X"_s }, { u"status"_s, u"processing"_s } };
    s.zel.platform.setOpenRoute("PATCH", route, FakeReply::json(FakeStorePlatform::ok(record)));

    QVERIFY2(call(s.controller), qPrintable(s.controller.errorMessage()));

    const QList<RecordedRequest> requests = s.zel.platform.requestsTo(route);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("PATCH"));
    // The whole objects are compared, so an extra key in the body fails just as a missing one
    // does.
    QCOMPARE(QJsonValue(requests.first().json()), businessJson(body));
    const QString published = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    // An update publishes the returned record twice, as the result of the last action and as the
    // selected record.
    QCOMPARE(s.controller.zelBusinessActionJson(), published);
    QCOMPARE(
        appointment ? s.controller.zelSelectedAppointmentJson() : s.controller.zelSelectedAfterSaleJson(), published);
}

void tst_ZelBusiness::refundBody_data()
{
    QTest::addColumn<int>("quantity");
    // The amount is text from end to end. Sending it as a number would turn 12.50 into 12.5.
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("difference");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("body");

    // The amount loses its outer blanks and the blank reason becomes the default text. The
    // password keeps its trailing blank, since a blank can be part of it and trimming would make a
    // correct password fail.
    QTest::newRow("password with a trailing blank, default reason")
        << 1 << u" 12.50 "_s << u"  "_s << false << u"password"_s << u"pw "_s
        << uR"({"operatorAccount":"alice","quantity":1,"amount":"12.50","reason":"客户协商退款","confirmedDifference":false,"verification":{"type":"password","password":"pw "}})"_s;
    // The type is trimmed and put in lower case before it is compared. For wechat_qr the value
    // goes out as challengeId and there is no password key. The amount "12" is not padded to two
    // decimals.
    QTest::newRow("WeChat type in other case and blanks")
        << 2 << u"12"_s << u" 破损 "_s << true << u" WeChat_QR "_s << u"ch-1"_s
        << uR"({"operatorAccount":"alice","quantity":2,"amount":"12","reason":"破损","confirmedDifference":true,"verification":{"type":"wechat_qr","challengeId":"ch-1"}})"_s;
    // With no type, the value is still sent under password, and the type goes out as an empty
    // string rather than being filled in.
    QTest::newRow("empty type goes as a password")
        << 1 << u"1"_s << u"r"_s << false << QString() << u"secret"_s
        << uR"({"operatorAccount":"alice","quantity":1,"amount":"1","reason":"r","confirmedDifference":false,"verification":{"type":"","password":"secret"}})"_s;
}

void tst_ZelBusiness::refundBody()
{
    QFETCH(int, quantity);
    QFETCH(QString, amount);
    QFETCH(QString, reason);
    QFETCH(bool, difference);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, body);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString route = u"api/open/v1/orders/O-1/refunds"_s;
    s.zel.platform.setOpenRoute(
        "POST", route, FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"refundNo"_s, u"RF-1"_s } })));

    QVERIFY2(s.controller.createZelRefund(u"O-1"_s, quantity, amount, reason, difference, type, value),
        qPrintable(s.controller.errorMessage()));

    const QList<RecordedRequest> requests = s.zel.platform.requestsTo(route);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(QJsonValue(requests.first().json()), businessJson(body));
    QCOMPARE(s.controller.zelBusinessActionJson(), uR"({"refundNo":"RF-1"})"_s);
    // The lock must be free again once the call returns, or the next refund would be refused.
    QVERIFY(!s.controller.zelRefundInFlight());
}

void tst_ZelBusiness::refundRefusals_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("amount");

    // The three rows share one error text, because quantity and amount are checked together before
    // anything is sent.
    QTest::newRow("quantity zero") << 0 << u"12.50"_s;
    QTest::newRow("negative quantity") << -1 << u"12.50"_s;
    QTest::newRow("blank amount") << 1 << u"   "_s;
}

void tst_ZelBusiness::refundRefusals()
{
    QFETCH(int, quantity);
    QFETCH(QString, amount);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    // The order id is valid in these rows, so the refusal cannot come from the blank-id check
    // tested earlier.
    const int before = s.requestCount();

    QVERIFY(!s.controller.createZelRefund(u"O-1"_s, quantity, amount, {}, false, u"password"_s, u"pw"_s));

    QCOMPARE(s.controller.errorMessage(), u"请选择退款数量并确认退款金额"_s);
    QCOMPARE(s.requestCount(), before);
}

void tst_ZelBusiness::retailReturnBody_data()
{
    QTest::addColumn<QString>("items");
    // Here the amount is text holding whole cents, unlike the online refund, whose amount is yuan
    // text.
    QTest::addColumn<QString>("cents");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("body");

    // An empty item list and no amount leave both keys out, so the body says nothing about either.
    // The reason falls back to the default for retail returns.
    QTest::newRow("whole order, platform's amount")
        << u"[]"_s << QString() << QString() << uR"({"operatorAccount":"alice","reason":"Zelmart线下退货"})"_s;
    // The text " 1250 " is trimmed and sent as the JSON number 1250, and the items are sent as a
    // JSON array and not as a string.
    QTest::newRow("one item, whole cents")
        << uR"([{"productId":"P1","specId":"S1","quantity":2}])"_s << u" 1250 "_s << u" 过期 "_s
        << uR"({"operatorAccount":"alice","reason":"过期","items":[{"productId":"P1","specId":"S1","quantity":2}],"amountCents":1250})"_s;
    // Zero is a valid amount and differs from no amount: it has to be sent as 0, not dropped as if
    // it were empty.
    QTest::newRow("zero cents is sent") << u"[]"_s << u"0"_s << u"r"_s
                                        << uR"({"operatorAccount":"alice","reason":"r","amountCents":0})"_s;
    // 12.5 is not a whole number of cents, so the key is omitted. It is neither rounded to 12 nor
    // read as yuan and turned into 1250, and the return is still sent.
    QTest::newRow("yuan text is left out")
        << u"[]"_s << u"12.5"_s << u"r"_s << uR"({"operatorAccount":"alice","reason":"r"})"_s;
    // Items that are not JSON are treated like an empty list, and the negative amount is left out.
    // Neither makes the call fail.
    QTest::newRow("negative is left out")
        << u"not json"_s << u"-100"_s << u"r"_s << uR"({"operatorAccount":"alice","reason":"r"})"_s;
}

void tst_ZelBusiness::retailReturnBody()
{
    QFETCH(QString, items);
    QFETCH(QString, cents);
    QFETCH(QString, reason);
    QFETCH(QString, body);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString route = u"api/open/v1/cashier/orders/R-1/refunds"_s;
    s.zel.platform.setOpenRoute(
        "POST", route, FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"status"_s, u"refunded"_s } })));

    // The order id has blanks around it, while the route was registered for R-1, so the call
    // succeeds only if the id is trimmed.
    QVERIFY2(
        s.controller.refundZelRetailOrder(u" R-1 "_s, items, cents, reason), qPrintable(s.controller.errorMessage()));

    const QList<RecordedRequest> requests = s.zel.platform.requestsTo(route);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(QJsonValue(requests.first().json()), businessJson(body));
    QCOMPARE(s.controller.zelBusinessActionJson(), uR"({"status":"refunded"})"_s);
}

void tst_ZelBusiness::secondRefundWhileFirstWaits_data()
{
    QTest::addColumn<BusinessCall>("first");
    QTest::addColumn<BusinessCall>("second");

    // The two calls use different orders and different routes, so a lock kept per order or per
    // route would let the second one through.
    const BusinessCall online = [](GroupBuyController& c) {
        return c.createZelRefund(u"O-1"_s, 1, u"12.50"_s, {}, false, u"password"_s, u"pw"_s);
    };
    const BusinessCall offline
        = [](GroupBuyController& c) { return c.refundZelRetailOrder(u"R-1"_s, u"[]"_s, u"1250"_s, {}); };
    QTest::newRow("refund twice") << online << online;
    QTest::newRow("return twice") << offline << offline;
    // The mixed rows show that the lock is shared between the two kinds of refund, in both
    // directions.
    QTest::newRow("return while a refund waits") << online << offline;
    QTest::newRow("refund while a return waits") << offline << online;
}

void tst_ZelBusiness::secondRefundWhileFirstWaits()
{
    QFETCH(BusinessCall, first);
    QFETCH(BusinessCall, second);
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString online = u"api/open/v1/orders/O-1/refunds"_s;
    const QString offline = u"api/open/v1/cashier/orders/R-1/refunds"_s;
    const FakeReply done = FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"refundNo"_s, u"RF-1"_s } }));
    s.zel.platform.setOpenRoute("POST", online, done);
    s.zel.platform.setOpenRoute("POST", offline, done);
    // Both routes are held, because the row decides which of them receives the first refund.
    s.zel.platform.holdRoute(online);
    s.zel.platform.holdRoute(offline);

    // The second click arrives once the first refund waits at the platform; then the platform answers.
    bool secondResult = true;
    QString secondError;
    // Starts at -1 so that the check for 1 fails if the watcher never got as far as counting. For
    // the same reason secondResult starts as true.
    int sentWhileWaiting = -1;
    // The first refund call returns only after its answer, so the second has to be started from a
    // timer that fires while the first is still waiting in its event loop.
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, &s.controller, [&] {
        // Until the request has reached the platform there is nothing to overlap with, so the
        // timer simply tries again after 5 ms.
        if (s.zel.platform.heldCount() < 1)
            return;
        // Stopped before the second call, so that the handler cannot run again should that call
        // process events.
        watcher.stop();
        QVERIFY(s.controller.zelRefundInFlight());
        secondResult = second(s.controller);
        // Read before the platform answers, because the completion of the first refund may replace
        // the error text.
        secondError = s.controller.errorMessage();
        // Also counted before the release. The sum over both routes must be 1 in every row,
        // whichever kind came first.
        sentWhileWaiting = int(s.zel.platform.requestsTo(online).size() + s.zel.platform.requestsTo(offline).size());
        // Without this the first call would keep waiting for its answer.
        s.zel.platform.releaseHeld();
    });
    watcher.start();

    // This call blocks while the timer above does its work. The refused second attempt must not
    // spoil its success.
    QVERIFY2(first(s.controller), qPrintable(s.controller.errorMessage()));

    QVERIFY(!secondResult);
    QCOMPARE(secondError, u"Zelmart退款正在提交，请勿重复操作"_s);
    QCOMPARE(sentWhileWaiting, 1);
    QVERIFY(!s.controller.zelRefundInFlight());
    // Counted again after the first call has returned, which rules out a second refund that was
    // queued and sent late.
    QCOMPARE(s.zel.platform.requestsTo(online).size() + s.zel.platform.requestsTo(offline).size(), 1);
    // Once answered, the next refund goes out.
    QVERIFY(second(s.controller));
    // With the watcher stopped nothing would release a held request, so the repeat can succeed
    // only because the routes answer directly again.
    QCOMPARE(s.zel.platform.requestsTo(online).size() + s.zel.platform.requestsTo(offline).size(), 2);
}

void tst_ZelBusiness::logoutResetsEverything()
{
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    // One record serves all the detail and action routes, since the test needs the texts to differ
    // from {} and not their content.
    const FakeReply record = FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"id"_s, u"X"_s } }));
    for (const QString& route : { u"api/open/v1/after-sales/X"_s, u"api/open/v1/appointments/X"_s })
        s.zel.platform.setOpenRoute("GET", route, record);
    s.zel.platform.setOpenRoute("GET", u"api/open/v1/orders/X/refund-preview"_s, record);
    s.zel.platform.setOpenRoute("POST", u"api/open/v1/orders/X/refund-verification/qr"_s, record);
    s.zel.platform.setOpenRoute("POST", u"api/open/v1/orders/X/refunds"_s, record);
    // Fills the eight texts checked below before the logout. The chain stops at the first failing
    // call, so a text that was never filled cannot pass as one that was reset.
    QVERIFY(s.controller.fetchZelAfterSales() && s.controller.fetchZelAfterSaleDetail(u"X"_s)
        && s.controller.fetchZelAppointments() && s.controller.fetchZelAppointmentDetail(u"X"_s)
        && s.controller.fetchZelRefunds() && s.controller.fetchZelRefundPreview(u"X"_s, 1)
        && s.controller.createZelRefundVerificationQr(u"X"_s)
        && s.controller.createZelRefund(u"X"_s, 1, u"1"_s, {}, false, u"password"_s, u"pw"_s));

    s.controller.logoutZel();

    const QStringList texts { s.controller.zelAfterSalesJson(), s.controller.zelSelectedAfterSaleJson(),
        s.controller.zelAppointmentsJson(), s.controller.zelSelectedAppointmentJson(),
        s.controller.zelBusinessActionJson(), s.controller.zelRefundPreviewJson(),
        s.controller.zelRefundVerificationJson(), s.controller.zelRefundsJson() };
    // The reset value is the empty object {}, not an empty string, so readers of these properties
    // can still parse them after a logout.
    QCOMPARE(texts, QStringList(8, u"{}"_s));
}

// The demo's store platform under the real controller: its requests move on when processed, and
// its order is refunded by the demo password or by a scan confirmed on the third poll.
void tst_ZelBusiness::demoAfterSalesDay()
{
    BusinessStation s;
    QVERIFY(s.zel.isValid());
    // The demo content replaces the plain answers from the constructor, so it has to be installed
    // before the login.
    s.zel.platform.installDemo();
    s.zel.platform.installDemoBusiness();
    // Logs in with the demo's own account instead of signIn(), and the same password confirms a
    // refund further down.
    QVERIFY(s.controller.loginZel(u"demo"_s, u"demo1234"_s));
    QVERIFY(s.controller.zelHasPermission(u"appointment.manage"_s));

    QVERIFY(s.controller.fetchZelAfterSales(QString(), QString(), u"pending"_s));
    const QJsonArray pending = businessJson(s.controller.zelAfterSalesJson())[u"records"_s].toArray();
    QCOMPARE(pending.size(), 2);
    // The order is taken from the first pending request. The refunds below go to this order, and
    // the request tied to it must be settled at the end.
    const QString refundOrder = pending.first()[u"order"_s][u"id"_s].toString();
    // Completing the second request leaves one of the two pending, the one whose order is to be
    // refunded.
    QVERIFY(s.controller.updateZelAfterSale(u"AS-DEMO-2"_s, u"completed"_s, u"周末九点开门"_s));
    QVERIFY(s.controller.fetchZelAfterSales(QString(), QString(), u"pending"_s));
    QCOMPARE(businessJson(s.controller.zelAfterSalesJson())[u"records"_s].toArray().size(), 1);
    QVERIFY(s.controller.updateZelAppointment(u"AP-DEMO-1"_s, u"confirm"_s));
    // The status is read from the reply to the update, with no separate detail request.
    QCOMPARE(businessJson(s.controller.zelSelectedAppointmentJson())[u"status"_s].toString(), u"confirmed"_s);

    QVERIFY(s.controller.fetchZelRefundPreview(refundOrder, 2));
    // Two units at 39.90 make 79.80. The amount is text, so the final zero is kept.
    QCOMPARE(businessJson(s.controller.zelRefundPreviewJson())[u"recommendedRefundAmount"_s].toString(), u"79.80"_s);
    // The wrong password must leave no trace at the platform: the refund list further down counts
    // two records, the two that succeed.
    QVERIFY(!s.controller.createZelRefund(refundOrder, 1, u"39.90"_s, {}, false, u"password"_s, u"wrong"_s));
    QVERIFY(s.controller.createZelRefundVerificationQr(refundOrder));
    // The challenge id links the QR code with the polls and with the refund, so it has to be read
    // before polling replaces this text.
    const QString challenge = businessJson(s.controller.zelRefundVerificationJson())[u"challengeId"_s].toString();
    QStringList statuses;
    // Each poll publishes its reply over the previous one, so the status is collected inside the
    // loop.
    for (int poll = 0; poll < 3; ++poll) {
        QVERIFY(s.controller.pollZelRefundVerification(refundOrder, challenge));
        statuses.append(businessJson(s.controller.zelRefundVerificationJson())[u"status"_s].toString());
    }
    QCOMPARE(statuses, (QStringList { u"waiting"_s, u"waiting"_s, u"confirmed"_s }));
    // This works only after the third poll has reported confirmed. The challenge id then takes the
    // place of the password.
    QVERIFY2(s.controller.createZelRefund(refundOrder, 1, u"39.90"_s, {}, false, u"wechat_qr"_s, challenge),
        qPrintable(s.controller.errorMessage()));
    // Refunds the second of the two units, this time by password, so both ways of verification are
    // used on the same order.
    QVERIFY(s.controller.createZelRefund(refundOrder, 1, u"39.90"_s, {}, false, u"password"_s, u"demo1234"_s));
    QVERIFY(s.controller.fetchZelRefunds());
    QCOMPARE(businessJson(s.controller.zelRefundsJson())[u"records"_s].toArray().size(), 2);
    // The refund settled the request that asked for it: it is no longer waiting.
    QVERIFY(s.controller.fetchZelAfterSales(QString(), QString(), u"pending"_s));
    // Of the two requests pending at the start, one was completed by hand and the other by the
    // refund, so none is left.
    QCOMPARE(businessJson(s.controller.zelAfterSalesJson())[u"records"_s].toArray().size(), 0);
    QVERIFY(s.controller.fetchZelAfterSaleDetail(u"AS-DEMO-1"_s));
    // The detail is fetched again from the platform, so the status seen here is the one stored
    // there and not a value the controller kept.
    const QJsonObject settled = businessJson(s.controller.zelSelectedAfterSaleJson()).toObject();
    QCOMPARE(settled[u"status"_s].toString(), u"completed"_s);
    QCOMPARE(settled[u"statusText"_s].toString(), u"已完成"_s);
}

QTEST_GUILESS_MAIN(tst_ZelBusiness)
#include "tst_ZelBusiness.moc"
