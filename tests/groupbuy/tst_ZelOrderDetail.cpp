/*
 * The tests sign a GroupBuyController in to the fake store platform and open or revoke orders
 * through it. Opening an order fetches the detail, then looks up verify and revoke records by
 * keyword and merges them into one JSON text that the controller publishes. Revoking sends a
 * single POST and may replace the published order with the one in the answer. The controller's
 * calls block until they are finished, so results, signals and recorded requests are compared
 * directly after each call.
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

const QString verifyRecordsPath = u"api/open/v1/verify-records"_s;
const QString revokeRecordsPath = u"api/open/v1/verify-revoke-records"_s;

// Text that does not parse gives an empty object and no error, so a typing mistake in a test
// literal shows up only as missing keys.
QJsonObject detailObject(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QJsonArray detailArray(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// The records sit under data.records of a successful answer, the shape that both history lookups
// read.
FakeReply records(const QJsonArray& records)
{
    return FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"records"_s, records } }));
}

// The failure is stated by the code in the body. An empty message is allowed and makes the
// controller fall back to its own text.
FakeReply failure(const QString& message)
{
    return FakeReply::json(QJsonObject { { u"code"_s, 500 }, { u"message"_s, message } });
}

// The keywords the record lookups of one path were asked with, in order.
QStringList keywords(const FakeStorePlatform& platform, const QString& path)
{
    // There is one entry per request, so comparing with a list of one keyword also proves that the
    // lookup was made only once. Decoding fully makes the comparison independent of how the
    // keyword was escaped.
    QStringList result;
    for (const RecordedRequest& request : platform.requestsTo(path))
        result.append(QUrlQuery(request.query).queryItemValue(u"keyword"_s, QUrl::FullyDecoded));
    return result;
}

// The store platform, a repository over it and the controller, signed in as the sign-in sheet does.
struct DetailStation {
    // The order of the members is needed: the repository uses the fixture and the controller uses
    // both. They are built from top to bottom and destroyed in reverse, so no pointer outlives its
    // target.
    ZelFixture zel;
    std::unique_ptr<GroupBuyRepository> repository = zel.makeRepository();
    GroupBuyController controller { repository.get(), zel.settings.get() };

    // Signs in with one store, or with two and none chosen.
    bool signIn(bool chooseStore = true)
    {
        // Both cases list the stores s-1 and s-2; the second argument decides whether one of them
        // is already chosen.
        zel.platform.setStores(
            QJsonArray { QJsonObject { { u"id"_s, u"s-1"_s } }, QJsonObject { { u"id"_s, u"s-2"_s } } },
            chooseStore ? u"s-1"_s : QString());
        // A successful login is not enough when a store is wanted: the controller must also have
        // taken over s-1, or later refusals would come from the missing store.
        return controller.loginZel(u"alice"_s, u"pw"_s) && (!chooseStore || controller.zelStoreId() == u"s-1"_s);
    }
    QJsonObject selected() const { return detailObject(controller.zelSelectedOrderJson()); }
};

} // namespace

// Opening one store-platform order fills in its verify and revoke history; a verify record can be
// revoked once at a time.
class tst_ZelOrderDetail : public QObject {
    Q_OBJECT

private slots:
    void detailFillsHistory_data();
    void detailFillsHistory();
    void failedLookupIsLoggedAndDetailSucceeds();
    void detailRefusals_data();
    void detailRefusals();
    void revokeSendsOnePost();
    void revokeRefusals_data();
    void revokeRefusals();
    void secondRevokeWhileFirstWaitsIsRefused();
};

void tst_ZelOrderDetail::detailFillsHistory_data()
{
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QString>("verifyKeyword"); // empty: not asked
    QTest::addColumn<QString>("revokeKeyword");
    QTest::addColumn<QStringList>("actions"); // actionType/actionNo of verifyActions; empty: absent
    QTest::addColumn<QStringList>("arrays"); // history arrays the detail carries
    QTest::addColumn<QString>("verifyStatus");

    const QStringList allArrays { u"verifyRecords"_s, u"revokeRecords"_s, u"verifyRevokeRecords"_s };
    // The platform returns V1 and V2 as verify records and R1 as a revoke record. The merged
    // actions list the verify entries before the revoke entry.
    QTest::newRow("no history: both lookups by its number, verify actions first")
        << u"ZO-1"_s << detailObject(uR"({"orderNo":"ZO-1","verifyStatus":"pending","deliveryMode":"ticket"})"_s)
        << u"ZO-1"_s << u"ZO-1"_s << QStringList { u"verify/V1"_s, u"verify/V2"_s, u"revoke/R1"_s } << allArrays
        << u"pending"_s;
    // The order has no orderNo, so both lookups use payOrderNo, P-2, and not the ZO-2 it was
    // opened with.
    QTest::newRow("number missing: the pay order number")
        << u"ZO-2"_s << detailObject(uR"({"payOrderNo":"P-2","productName":"套餐"})"_s) << u"P-2"_s << u"P-2"_s
        << QStringList { u"verify/V1"_s, u"verify/V2"_s, u"revoke/R1"_s } << allArrays << QString();
    // The detail is empty, so the id itself becomes the keyword, without the spaces around it.
    QTest::newRow("no number at all: the id it was opened with")
        << u" ZO-3 "_s << QJsonObject() << u"ZO-3"_s << u"ZO-3"_s
        << QStringList { u"verify/V1"_s, u"verify/V2"_s, u"revoke/R1"_s } << allArrays << QString();
    // The order brings its own verifyActions, which stay as they are: A-1 remains the only entry.
    // The verify records are still fetched for their array, but no revoke lookup is made and its
    // two arrays stay absent.
    QTest::newRow("verify actions kept, revoke lookup skipped")
        << u"ZO-4"_s
        << detailObject(uR"({"orderNo":"ZO-4","verifyActions":[{"actionType":"verify","actionNo":"A-1"}]})"_s)
        << u"ZO-4"_s << QString() << QStringList { u"verify/A-1"_s } << QStringList { u"verifyRecords"_s } << QString();
    // The delivery mode overrides the platform's status: "pending" becomes "none". The history is
    // looked up all the same.
    QTest::newRow("shipped order: nothing to verify")
        << u"ZO-5"_s << detailObject(uR"({"orderNo":"ZO-5","deliveryMode":"SHIPPING","verifyStatus":"pending"})"_s)
        << u"ZO-5"_s << u"ZO-5"_s << QStringList { u"verify/V1"_s, u"verify/V2"_s, u"revoke/R1"_s } << allArrays
        << u"none"_s;
}

void tst_ZelOrderDetail::detailFillsHistory()
{
    QFETCH(QString, orderId);
    QFETCH(QJsonObject, order);
    QFETCH(QString, verifyKeyword);
    QFETCH(QString, revokeKeyword);
    QFETCH(QStringList, actions);
    QFETCH(QStringList, arrays);
    QFETCH(QString, verifyStatus);
    DetailStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    // The route is set for the trimmed id, so " ZO-3 " is found only if the controller trims it
    // before building the path.
    s.zel.platform.setOpenRoute(
        "GET", u"api/open/v1/orders/"_s + orderId.trimmed(), FakeReply::json(FakeStorePlatform::ok(order)));
    // V1 carries quantity, amount and time, while V2 has nothing but its number, so a sparse
    // record must also become an action.
    s.zel.platform.setOpenRoute("GET", verifyRecordsPath,
        records(detailArray(uR"([{"verifyNo":"V1","verifiedQuantity":2,"verifiedAmount":"9.90",
            "verifiedAtText":"2024-05-02 10:00:00"},{"verifyNo":"V2"}])"_s)));
    // R1 calls itself a "verify" action, yet the expected entry is revoke/R1: the type follows
    // from the lookup that returned the record and not from the record's own field.
    s.zel.platform.setOpenRoute(
        "GET", revokeRecordsPath, records(detailArray(uR"([{"revokeNo":"R1","actionType":"verify"}])"_s)));
    // The spy is created after the sign-in, so only signals from opening the order are counted.
    QSignalSpy changed(&s.controller, &GroupBuyController::zelSelectedOrderJsonChanged);

    QVERIFY(s.controller.fetchZelOrderDetail(orderId));

    // One signal for the whole operation means the order is published once, with its history
    // already merged, and not after each lookup.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(keywords(s.zel.platform, verifyRecordsPath),
        verifyKeyword.isEmpty() ? QStringList() : QStringList { verifyKeyword });
    QCOMPARE(keywords(s.zel.platform, revokeRecordsPath),
        revokeKeyword.isEmpty() ? QStringList() : QStringList { revokeKeyword });
    const QJsonObject detail = s.selected();
    // An array that is not expected must be missing altogether; an empty one would fail here too.
    for (const QString& key : { u"verifyRecords"_s, u"revokeRecords"_s, u"verifyRevokeRecords"_s })
        QCOMPARE(detail.value(key).isArray(), arrays.contains(key));
    QStringList actual;
    for (const QJsonValue& action : detail.value(u"verifyActions"_s).toArray())
        actual.append(action[u"actionType"_s].toString() + u'/' + action[u"actionNo"_s].toString());
    QCOMPARE(actual, actions);
    QCOMPARE(detail.value(u"verifyStatus"_s).toString(), verifyStatus);
    if (verifyStatus == u"none"_s)
        QCOMPARE(detail.value(u"verifyStatusText"_s).toString(), u"无需核销"_s);
    // The order's own keys are passed on.
    for (auto it = order.constBegin(); it != order.constEnd(); ++it) {
        // The status is left out because the shipped order has it replaced; it was compared with
        // the row's value above.
        if (it.key() != u"verifyStatus"_s)
            QCOMPARE(detail.value(it.key()), it.value());
    }
    // Three actions occur only in rows where the list was built from the lookups. Index 0 is then
    // V1 and index 2 is R1.
    if (actions.size() == 3) {
        const QJsonObject first = detail.value(u"verifyActions"_s).toArray().at(0).toObject();
        // The record's field names are translated: verifiedQuantity becomes quantity,
        // verifiedAmount becomes amount, and verifiedAtText becomes actionTimeText. The amount
        // stays the text "9.90" and is not turned into a number, while the record's own verifyNo
        // remains beside the new keys.
        QCOMPARE(first.value(u"quantity"_s), QJsonValue(2));
        QCOMPARE(first.value(u"amount"_s), QJsonValue(u"9.90"_s));
        QCOMPARE(first.value(u"actionTimeText"_s), QJsonValue(u"2024-05-02 10:00:00"_s));
        QCOMPARE(first.value(u"verifyNo"_s), QJsonValue(u"V1"_s));
        const QJsonObject revoke = detail.value(u"verifyActions"_s).toArray().at(2).toObject();
        // The revoke record brought no status of its own; both the status and its text are added
        // while merging.
        QCOMPARE(revoke.value(u"status"_s), QJsonValue(u"revoked"_s));
        QCOMPARE(revoke.value(u"statusText"_s), QJsonValue(u"已撤销"_s));
    }
}

void tst_ZelOrderDetail::failedLookupIsLoggedAndDetailSucceeds()
{
    DetailStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    s.zel.platform.setOpenRoute("GET", u"api/open/v1/orders/ZO-1"_s,
        FakeReply::json(FakeStorePlatform::ok(detailObject(uR"({"orderNo":"ZO-1"})"_s))));
    // Only the verify lookup fails. The order and the revoke lookup answer normally, so the test
    // shows how far one failure spreads.
    s.zel.platform.setOpenRoute("GET", verifyRecordsPath, failure(u"记录服务维护中"_s));
    s.zel.platform.setOpenRoute("GET", revokeRecordsPath, records(detailArray(uR"([{"revokeNo":"R1"}])"_s)));
    MessageCapture log;

    QVERIFY(s.controller.fetchZelOrderDetail(u"ZO-1"_s));

    // A missing history is no error for the user: opening succeeds, the message stays empty, and
    // the cause is found only in the log.
    QCOMPARE(s.controller.errorMessage(), QString());
    QCOMPARE(log.starting(u"ZEL verify records lookup failed:"_s),
        QStringList { u"ZEL verify records lookup failed: keyword= ZO-1 error= 记录服务维护中"_s });
    const QJsonObject detail = s.selected();
    // The failed lookup leaves its array out. An empty array would claim that the order has no
    // verify records.
    QVERIFY(!detail.contains(u"verifyRecords"_s));
    // The revoke lookup still runs after the verify lookup has failed, and its record R1 becomes
    // the only action.
    QCOMPARE(keywords(s.zel.platform, revokeRecordsPath), QStringList { u"ZO-1"_s });
    const QJsonArray actions = detail.value(u"verifyActions"_s).toArray();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.at(0)[u"actionType"_s].toString(), u"revoke"_s);
}

void tst_ZelOrderDetail::detailRefusals_data()
{
    // The detailRequests column separates refusals made before anything is sent, with 0 requests,
    // from failures the platform answered, with 1.
    QTest::addColumn<QString>("session"); // "none", "no store", "ok"
    QTest::addColumn<QString>("orderId");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("detailRequests");

    QTest::newRow("signed out") << u"none"_s << u"ZO-1"_s << u"请先登录Zelmart账号"_s << 0;
    QTest::newRow("no store") << u"no store"_s << u"ZO-1"_s << u"请先选择Zelmart查询门店"_s << 0;
    QTest::newRow("blank id") << u"ok"_s << u"  "_s << u"Zelmart订单号无效"_s << 0;
    QTest::newRow("platform message") << u"ok"_s << u"ZO-1"_s << u"订单不存在"_s << 1;
    // The platform fails without giving a reason, so the controller supplies its own text.
    QTest::newRow("failure without message") << u"ok"_s << u"ZO-1"_s << u"Zelmart订单详情查询失败"_s << 1;
}

void tst_ZelOrderDetail::detailRefusals()
{
    QFETCH(QString, session);
    QFETCH(QString, orderId);
    QFETCH(QString, message);
    QFETCH(int, detailRequests);
    DetailStation s;
    QVERIFY(s.zel.isValid());
    if (session != u"none"_s)
        QVERIFY(s.signIn(session == u"ok"_s));
    // The route is set for all rows. In the first three it must not be reached, which the request
    // count confirms.
    s.zel.platform.setOpenRoute(
        "GET", u"api/open/v1/orders/ZO-1"_s, failure(message == u"订单不存在"_s ? message : QString()));
    QSignalSpy changed(&s.controller, &GroupBuyController::zelSelectedOrderJsonChanged);

    QVERIFY(!s.controller.fetchZelOrderDetail(orderId));

    QCOMPARE(s.controller.errorMessage(), message);
    QCOMPARE(s.zel.platform.requestsTo(u"api/open/v1/orders/ZO-1"_s).size(), detailRequests);
    // A failed detail ends the operation: no history is looked up, and the order shown before is
    // left alone, so no change is signalled.
    QVERIFY(s.zel.platform.requestsTo(verifyRecordsPath).isEmpty());
    QCOMPARE(changed.count(), 0);
}

void tst_ZelOrderDetail::revokeSendsOnePost()
{
    DetailStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    // The id is one path segment: its slash travels encoded.
    const QString path = u"api/open/v1/verify-records/a/b/revoke"_s;
    // The route is registered with the plain slash, while encodedPath further down keeps the form
    // that was really sent.
    s.zel.platform.setOpenRoute("POST", path,
        FakeReply::json(FakeStorePlatform::ok(
            detailObject(uR"({"revokeNo":"R-9","order":{"orderNo":"ZO-1","verifyStatus":"partial"}})"_s))));
    QSignalSpy selected(&s.controller, &GroupBuyController::zelSelectedOrderJsonChanged);

    // The spaces around the id are dropped before it is encoded, so " a/b " ends up as a%2Fb in
    // the path.
    QVERIFY(s.controller.revokeZelVerifyRecord(u" a/b "_s, 2));

    const QList<RecordedRequest> posts = s.zel.platform.requestsTo(path);
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].encodedPath, u"/zel-api/api/open/v1/verify-records/a%2Fb/revoke"_s);
    // The whole body is compared, so an additional key would fail the test. No reason was given,
    // which is why the default text is sent, together with the signed-in account as operator.
    QCOMPARE(posts[0].json(),
        (QJsonObject {
            { u"operatorAccount"_s, u"alice"_s }, { u"reason"_s, u"Tillmoro撤销核销"_s }, { u"quantity"_s, 2 } }));
    QCOMPARE(detailObject(s.controller.actionResultJson()).value(u"revokeNo"_s).toString(), u"R-9"_s);
    QCOMPARE(selected.count(), 1);
    // The order inside the answer becomes the selected order, published as compact JSON. The
    // comparison as text works because QJsonObject keeps its keys sorted.
    QCOMPARE(s.controller.zelSelectedOrderJson(), u"{\"orderNo\":\"ZO-1\",\"verifyStatus\":\"partial\"}"_s);

    // An answer without an order changes the action result only.
    s.zel.platform.setOpenRoute(
        "POST", path, FakeReply::json(FakeStorePlatform::ok(detailObject(uR"({"revokeNo":"R-10"})"_s))));
    QVERIFY(s.controller.revokeZelVerifyRecord(u"a/b"_s, 1, u" 顾客取消 "_s));
    // Requests add up over the test, so index 1 is the second POST. The reason given by the caller
    // replaces the default and is trimmed.
    QCOMPARE(s.zel.platform.requestsTo(path).at(1).json().value(u"reason"_s).toString(), u"顾客取消"_s);
    QCOMPARE(detailObject(s.controller.actionResultJson()).value(u"revokeNo"_s).toString(), u"R-10"_s);
    // The count is still 1 from the first revocation, so the selected order was not published
    // again.
    QCOMPARE(selected.count(), 1);
}

void tst_ZelOrderDetail::revokeRefusals_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("recordId");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("message");

    QTest::newRow("signed out") << u"none"_s << u"R1"_s << 1 << u"请先登录Zelmart账号"_s;
    QTest::newRow("no store") << u"no store"_s << u"R1"_s << 1 << u"请先选择Zelmart门店"_s;
    // Both arguments are wrong here, and the message shows that the record id is checked before
    // the quantity.
    QTest::newRow("blank id before bad quantity") << u"ok"_s << u" "_s << 0 << u"Zelmart核销记录号无效"_s;
    QTest::newRow("quantity 0") << u"ok"_s << u"R1"_s << 0 << u"撤销数量有误"_s;
    QTest::newRow("negative quantity") << u"ok"_s << u"R1"_s << -2 << u"撤销数量有误"_s;
}

void tst_ZelOrderDetail::revokeRefusals()
{
    QFETCH(QString, session);
    QFETCH(QString, recordId);
    QFETCH(int, quantity);
    QFETCH(QString, message);
    DetailStation s;
    QVERIFY(s.zel.isValid());
    if (session != u"none"_s)
        QVERIFY(s.signIn(session == u"ok"_s));
    // Signing in has already sent requests, so the count is taken now and compared after the
    // refusal; an equal count means nothing was sent.
    const qsizetype before = s.zel.platform.requestedApiPaths().size();

    QVERIFY(!s.controller.revokeZelVerifyRecord(recordId, quantity));

    QCOMPARE(s.controller.errorMessage(), message);
    QCOMPARE(s.zel.platform.requestedApiPaths().size(), before);
    // A refused revocation leaves no action result behind that a screen could mistake for a
    // completed one.
    QCOMPARE(s.controller.actionResultJson(), QString());
}

void tst_ZelOrderDetail::secondRevokeWhileFirstWaitsIsRefused()
{
    DetailStation s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString path = u"api/open/v1/verify-records/V1/revoke"_s;
    // The answer is delayed by 100 ms so that the first revocation is still open when the second
    // one is tried.
    s.zel.platform.setOpenRoute(
        "POST", path, FakeReply::json(FakeStorePlatform::ok(detailObject(uR"({"revokeNo":"R-1"})"_s)), 200, 100));
    bool asked = false;
    // It starts as true so that the test fails if the second attempt is never made.
    bool second = true;
    QString secondMessage;
    // A second activation arrives while the first waits for the platform's answer.
    QObject scope;
    // The signal arrives while the first revokeZelVerifyRecord() is waiting for its answer with
    // events still being processed, so the second call runs nested inside the first.
    connect(&s.zel.platform.backend(), &FakeBackend::requestReceived, &scope, [&](const RecordedRequest& request) {
        // The exchange lets only the first revoke request through. Without it the later revocation
        // in this test would trigger another nested call and overwrite the results.
        if (!request.path.endsWith(u"/revoke"_s) || std::exchange(asked, true))
            return;
        // The message is copied at once, because the outer call goes on afterwards and may change
        // the controller's error message.
        second = s.controller.revokeZelVerifyRecord(u"V1"_s, 1);
        secondMessage = s.controller.errorMessage();
    });

    QVERIFY(s.controller.revokeZelVerifyRecord(u"V1"_s, 1));

    QVERIFY(!second);
    QCOMPARE(secondMessage, u"Zelmart撤销核销正在提交，请勿重复操作"_s);
    // The refused attempt sent nothing: the platform has seen a single POST.
    QCOMPARE(s.zel.platform.requestsTo(path).size(), 1);
    // Once answered, the next revocation goes through.
    QVERIFY(s.controller.revokeZelVerifyRecord(u"V1"_s, 1));
    QCOMPARE(s.zel.platform.requestsTo(path).size(), 2);
}

QTEST_MAIN(tst_ZelOrderDetail)
#include "tst_ZelOrderDetail.moc"
