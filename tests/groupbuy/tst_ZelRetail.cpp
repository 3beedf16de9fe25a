#include "FileFixtures.h"
#include "FileModes.h"
#include "StorePlatformSession.h"
#include "ZelFixture.h"
#include "groupbuy/GroupBuyController.h"
#include "platform/DataFiles.h"
#include "platform/PlatformFactory.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrlQuery>

Q_DECLARE_METATYPE(FakeReply)

using namespace Qt::Literals::StringLiterals;

namespace {

const QString lookupPath = u"api/open/v1/products/lookup"_s;
const QString quotePath = u"api/open/v1/cashier/quote"_s;
const QString payPath = u"api/open/v1/cashier/pay"_s;
const QString rightsPath = u"api/open/v1/rights-card/resolve"_s;
const QString quickPath = u"api/open/v1/products/quick"_s;
const QString purchasePath = u"api/open/v1/inventory/purchases"_s;
const QString inventoryPath = u"api/open/v1/inventory/products"_s;
const QString unknownText = u"网络中断或超时，付款结果未知：请先查询付款结果，核实顾客是否已扣款，再决定是否重新收款"_s;
// The demo retail's bottle of water, and the customer code that pays for it.
const QString water = uR"([{"productId":"p-water"}])"_s;
const QString customerCode = u"134567890123456789"_s;

// The connection closed once the request is in: no answer at all.
FakeReply droppedConnection()
{
    FakeReply reply;
    reply.closeConnection = true;
    return reply;
}

// A reverse proxy's error page in place of the platform's answer.
FakeReply gatewayPage(int status, const QByteArray& html)
{
    FakeReply reply;
    reply.status = status;
    reply.body = html;
    reply.contentType = "text/html";
    return reply;
}

// What can come back, or not, after a pay went out: only the platform's envelope is its word.
void addLostPayAnswers()
{
    QTest::addColumn<FakeReply>("reply");
    FakeReply cut = FakeReply::json(FakeStorePlatform::ok(QJsonObject { { u"paid"_s, true } }));
    cut.cutUnlengthed = true;
    QTest::newRow("502 page") << gatewayPage(502, "<html><h1>502 Bad Gateway</h1><hr>nginx</html>");
    QTest::newRow("504 page") << gatewayPage(504, "<html><h1>504 Gateway Time-out</h1><hr>nginx</html>");
    QTest::newRow("HTML page with status 200") << gatewayPage(200, "<!DOCTYPE html><html>系统维护中</html>");
    QTest::newRow("body cut where no length marks its end") << cut;
    QTest::newRow("connection dropped after the request") << droppedConnection();
}

// The platform's envelope of a refusal, with the HTTP status it came under.
FakeReply envelope(int httpStatus, int code, const QString& message)
{
    return FakeReply::json(QJsonObject { { u"code"_s, code }, { u"message"_s, message } }, httpStatus);
}

// Answers that speak of the platform's load, not of the pay: none of them says whether it charged.
void addBusyPayAnswers()
{
    QTest::addColumn<FakeReply>("answer");
    const QList<std::pair<const char*, FakeReply>> answers {
        { "200 code 50001 系统繁忙", envelope(200, 50001, u"系统繁忙"_s) },
        { "503 服务繁忙", envelope(503, 503, u"服务繁忙"_s) },
        { "429 请求过于频繁", envelope(429, 429, u"请求过于频繁"_s) },
        { "409 请求正在处理中", envelope(409, 409, u"请求正在处理中，请勿重复提交"_s) },
        { "503 gateway page", gatewayPage(503, "<html><h1>503 Service Temporarily Unavailable</h1></html>") },
    };
    for (const auto& [name, answer] : answers)
        QTest::newRow(name) << answer;
}

// Where the station keeps a counter-sale pay whose outcome is unknown.
QString keptPayPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/zel-retail-unknown-pay.json"_s;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonValue json(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

FakeReply okReply(const QJsonValue& data)
{
    return FakeReply::json(FakeStorePlatform::ok(data));
}

// The query items of a recorded GET, decoded, in order.
QList<std::pair<QString, QString>> queryItems(const RecordedRequest& request)
{
    QList<std::pair<QString, QString>> items;
    for (const auto& [key, value] : QUrlQuery(request.query).queryItems(QUrl::FullyDecoded))
        items.append({ key, value });
    return items;
}

// The store platform with every retail route answering, a repository over it and the controller signed in.
struct Station {
    ZelFixture zel;
    std::unique_ptr<GroupBuyRepository> repository = zel.makeRepository();
    GroupBuyController controller { repository.get(), zel.settings.get() };

    Station()
    {
        zel.platform.setOpenRoute(
            "GET", lookupPath, okReply(QJsonArray { QJsonObject { { u"productId"_s, u"A"_s } } }));
        zel.platform.setOpenRoute("POST", quotePath, okReply(QJsonObject { { u"amountCents"_s, 1250 } }));
        zel.platform.setOpenRoute("POST", payPath, okReply(QJsonObject { { u"paid"_s, true } }));
        zel.platform.setOpenRoute("POST", rightsPath, okReply(QJsonObject { { u"cards"_s, QJsonArray() } }));
        zel.platform.setOpenRoute("POST", quickPath, okReply(QJsonObject { { u"product"_s, QJsonObject() } }));
        zel.platform.setOpenRoute("POST", purchasePath, okReply(QJsonObject { { u"ok"_s, true } }));
    }
    bool signIn() { return signInToStorePlatform(zel.platform, controller); }
    QJsonObject lastBody(const QString& path) const
    {
        const QList<RecordedRequest> requests = zel.platform.requestsTo(path);
        return requests.isEmpty() ? QJsonObject() : requests.constLast().json();
    }
    int count(const QString& path) const { return int(zel.platform.requestsTo(path).size()); }
    // The demo's retail on the platform, signed in, and the water quoted: a sale ready to pay.
    bool quoteDemoWater()
    {
        if (!zel.isValid())
            return false;
        zel.platform.installDemoRetail();
        return signIn() && controller.quoteZelRetailOrder(u"s-1"_s, water, QString(), false, true);
    }
    // Pays the quoted water under key-1: the platform charges the customer, then gives `answer` back.
    bool payWaterCharged(const FakeReply& answer)
    {
        zel.platform.answerAfterHandling(payPath, answer);
        return controller.payZelRetailOrder(u"s-1"_s, water, QString(), false, true, customerCode, u"key-1"_s);
    }
    // The cart touched and paid with another code under a new key: refused while the outcome is unknown.
    bool payWaterAgain()
    {
        return controller.payZelRetailOrder(
            u"s-1"_s, water, QString(), false, true, u"134567890123456780"_s, u"key-2"_s);
    }
};

// The lookup hears the platform's word on key-1, whatever went before: the demo's order, paid, and
// `pays` pays sent in all, every one under that key.
void lookupFindsWaterPaid(Station& s, int pays)
{
    QVERIFY2(s.controller.lookUpZelRetailPayment(), qPrintable(s.controller.errorMessage()));
    QVERIFY(!s.controller.zelRetailPaymentUnknown());
    for (const RecordedRequest& pay : s.zel.platform.requestsTo(payPath))
        QCOMPARE(pay.json().value(u"idempotencyKey"_s).toString(), u"key-1"_s);
    QCOMPARE(s.count(payPath), pays);
    const QJsonObject paid = json(s.controller.zelRetailPaymentJson()).toObject();
    QCOMPARE(paid.value(u"paid"_s), QJsonValue(true));
    QCOMPARE(paid.value(u"order"_s).toObject().value(u"orderNo"_s).toString(), u"ZR20260001"_s);
}

} // namespace

// Offline retail checkout and the inventory calls against the store platform: what each call sends,
// what it keeps and what it refuses without a request.
class tst_ZelRetail : public QObject {
    Q_OBJECT

private slots:
    void lookupKey_data();
    void lookupKey();
    void lookupKeepsRecordsArray_data();
    void lookupKeepsRecordsArray();
    void quoteItems_data();
    void quoteItems();
    void customerKeys_data();
    void customerKeys();
    void payKeyAndUpdate();
    void failedPayAndPoll();
    void lostPayAnswerIsUnknown_data();
    void lostPayAnswerIsUnknown();
    void lookupEndsUnknown_data();
    void lookupEndsUnknown();
    void busyAnswerToFirstPayKeepsUnknown_data();
    void busyAnswerToFirstPayKeepsUnknown();
    void busyAnswerToLookupKeepsUnknown_data();
    void busyAnswerToLookupKeepsUnknown();
    void refusedLookupKeepsUnknown_data();
    void refusedLookupKeepsUnknown();
    void unknownPaySurvivesRestart();
    void damagedKeptPayIsSetAside_data();
    void damagedKeptPayIsSetAside();
    void restartedLookupNamesTheAmount_data();
    void restartedLookupNamesTheAmount();
    void quotedAmountOutOfRange_data();
    void quotedAmountOutOfRange();
    void payThatCannotBeKeptIsTold();
    void refusalsSendNothing_data();
    void refusalsSendNothing();
    void quickProductBody();
    void purchaseBodyAndInventoryQuery();
    void clearAndSessionResets();
};

void tst_ZelRetail::lookupKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");

    QTest::newRow("thirteen digits") << u"6901234567892"_s << u"barcode"_s;
    QTest::newRow("six with letters") << u"ab12cd"_s << u"keyword"_s;
    QTest::newRow("eight with letters") << u"ab12cd34"_s << u"barcode"_s;
    QTest::newRow("blank inside") << u"可乐 500"_s << u"keyword"_s;
    QTest::newRow("two Chinese characters") << u"可乐"_s << u"keyword"_s;
    QTest::newRow("Chinese name with digits") << u"可口可乐330毫升装"_s << u"barcode"_s;
    QTest::newRow("no digit") << u"abcdefgh"_s << u"keyword"_s;
    QTest::newRow("dash and underscore") << u"12-34_56"_s << u"barcode"_s;
    QTest::newRow("other punctuation") << u"123.456"_s << u"keyword"_s;
    QTest::newRow("five digits") << u"12345"_s << u"keyword"_s;
    QTest::newRow("trimmed first") << u"  6901234567892 "_s << u"barcode"_s;
}

void tst_ZelRetail::lookupKey()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());

    QVERIFY(s.controller.lookupZelRetailProducts(u" s-1 "_s, text));

    const QList<RecordedRequest> requests = s.zel.platform.requestsTo(lookupPath);
    QCOMPARE(requests.size(), 1);
    const QList<std::pair<QString, QString>> expected { { u"storeId"_s, u"s-1"_s }, { key, text.trimmed() } };
    QCOMPARE(queryItems(requests.first()), expected);
}

void tst_ZelRetail::lookupKeepsRecordsArray_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("kept");

    QTest::newRow("array") << uR"([{"id":"A"}])"_s << uR"([{"id":"A"}])"_s;
    QTest::newRow("list inside an object") << uR"({"total":1,"list":[{"id":"B"}]})"_s << uR"([{"id":"B"}])"_s;
    QTest::newRow("no records array") << uR"({"total":0,"list":"none"})"_s << u"[]"_s;
}

void tst_ZelRetail::lookupKeepsRecordsArray()
{
    QFETCH(QString, data);
    QFETCH(QString, kept);
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    s.zel.platform.setOpenRoute("GET", lookupPath, okReply(json(data)));

    QVERIFY(s.controller.lookupZelRetailProducts(u"s-1"_s, u"可乐"_s));

    QCOMPARE(s.controller.zelRetailProductsJson(), kept);
}

void tst_ZelRetail::quoteItems_data()
{
    QTest::addColumn<QString>("itemsJson");
    QTest::addColumn<QString>("sent");

    QTest::newRow("cart with a spec")
        << uR"([{"productId":"A","quantity":2},{"productId":"B","specId":"s1","quantity":1}])"_s
        << uR"([{"productId":"A","quantity":2},{"productId":"B","quantity":1,"specId":"s1"}])"_s;
    QTest::newRow("other spellings, blanks and strings")
        << uR"([{"id":12,"count":0},{"productId":""},"",{"productId":"7","skuId":"s1","quantity":"3"}])"_s
        << uR"([{"productId":"12","quantity":1},{"productId":"7","quantity":3,"specId":"s1"}])"_s;
    QTest::newRow("decimal quantity is cut")
        << uR"([{"product_id":" P ","quantity":"2.9"}])"_s << uR"([{"productId":"P","quantity":2}])"_s;
}

void tst_ZelRetail::quoteItems()
{
    QFETCH(QString, itemsJson);
    QFETCH(QString, sent);
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    QSignalSpy quoteChanged(&s.controller, &GroupBuyController::zelRetailQuoteJsonChanged);

    QVERIFY(s.controller.quoteZelRetailOrder(u"s-1"_s, itemsJson));

    const QJsonObject body = s.lastBody(quotePath);
    QCOMPARE(body.value(u"items"_s), json(sent));
    QCOMPARE(body.value(u"storeId"_s), QJsonValue(u"s-1"_s));
    QCOMPARE(s.controller.zelRetailQuoteJson(), uR"({"amountCents":1250})"_s);
    QVERIFY(quoteChanged.count() >= 1);
}

void tst_ZelRetail::customerKeys_data()
{
    QTest::addColumn<QString>("memberCode");
    QTest::addColumn<QString>("rightsIdentity");
    QTest::addColumn<bool>("scanned");
    QTest::addColumn<QString>("quoteKeys"); // the customer part of the quote body
    QTest::addColumn<QString>("rightsBody"); // what the rights lookup sends; empty: no lookup

    QTest::newRow("member only") << u"ZELMC_1"_s << QString() << false
                                 << uR"({"memberCode":"ZELMC_1","useBalance":true})"_s << QString();
    QTest::newRow("rights drops member and balance")
        << u"ZELMC_1"_s << u"13800138000"_s << false << uR"({"rightsPhone":"13800138000","useBalance":false})"_s
        << uR"({"phone":"13800138000"})"_s;
    QTest::newRow("scanned mobile number stays a number")
        << QString() << u"13800138000"_s << true << uR"({"rightsPhone":"13800138000","useBalance":false})"_s
        << uR"({"phone":"13800138000"})"_s;
    QTest::newRow("scanned code holding a number")
        << QString() << u"RC-13800138000-X"_s << true << uR"({"rightsPhone":"13800138000","useBalance":false})"_s
        << uR"({"phone":"13800138000"})"_s;
    QTest::newRow("scanned code without a number")
        << QString() << u"RC12345"_s << true << uR"({"rightsCode":"RC12345","useBalance":false})"_s
        << uR"({"code":"RC12345"})"_s;
    QTest::newRow("twelve digits are no number")
        << QString() << u"138001380001"_s << true << uR"({"rightsCode":"138001380001","useBalance":false})"_s
        << uR"({"code":"138001380001"})"_s;
    QTest::newRow("typed text goes as a number")
        << QString() << u"RC12345"_s << false << uR"({"rightsPhone":"RC12345","useBalance":false})"_s
        << uR"({"phone":"RC12345"})"_s;
}

void tst_ZelRetail::customerKeys()
{
    QFETCH(QString, memberCode);
    QFETCH(QString, rightsIdentity);
    QFETCH(bool, scanned);
    QFETCH(QString, quoteKeys);
    QFETCH(QString, rightsBody);
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString items = uR"([{"productId":"A"}])"_s;

    QVERIFY(s.controller.quoteZelRetailOrder(
        u"s-1"_s, items, memberCode, true, true, u"T1"_s, rightsIdentity, scanned, QString()));
    QVERIFY(s.controller.payZelRetailOrder(
        u"s-1"_s, items, memberCode, true, true, QString(), u"k-1"_s, rightsIdentity, scanned));

    const QJsonObject expected = json(quoteKeys).toObject();
    for (const QJsonObject& body : { s.lastBody(quotePath), s.lastBody(payPath) }) {
        QCOMPARE(body.value(u"useBalance"_s), expected.value(u"useBalance"_s));
        for (const QString& key : { u"memberCode"_s, u"rightsPhone"_s, u"rightsCode"_s })
            QCOMPARE(body.value(key), expected.value(key));
        QCOMPARE(body.value(u"allowBarcodeDifference"_s), QJsonValue(true));
    }
    // The member type goes with a member code in the quote only.
    QCOMPARE(s.lastBody(quotePath).contains(u"memberTypeId"_s), rightsIdentity.isEmpty());
    QVERIFY(!s.lastBody(payPath).contains(u"memberTypeId"_s));

    if (rightsBody.isEmpty())
        return;
    QVERIFY(s.controller.resolveZelRetailRights(u"s-1"_s, rightsIdentity, scanned));
    QJsonObject sent = s.lastBody(rightsPath);
    QCOMPARE(sent.take(u"operatorAccount"_s), QJsonValue(u"alice"_s));
    QCOMPARE(sent.take(u"storeId"_s), QJsonValue(u"s-1"_s));
    QCOMPARE(sent, json(rightsBody).toObject());
    QCOMPARE(s.controller.zelRetailRightsJson(), uR"({"cards":[]})"_s);
}

void tst_ZelRetail::payKeyAndUpdate()
{
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString items = uR"([{"productId":"A"}])"_s;
    QSignalSpy updated(&s.controller, &GroupBuyController::zelRetailPaymentUpdated);

    QVERIFY(s.controller.payZelRetailOrder(u"s-1"_s, items, QString(), false, true, u" 1234 "_s, u" key-1 "_s));
    QVERIFY(s.controller.payZelRetailOrder(u"s-1"_s, items, QString(), false, true, u"1234"_s, u"key-1"_s));
    QVERIFY(s.controller.payZelRetailOrder(u"s-1"_s, items));
    QVERIFY(s.controller.payZelRetailOrder(u"s-1"_s, items));

    const QList<RecordedRequest> pays = s.zel.platform.requestsTo(payPath);
    QCOMPARE(pays.size(), 4);
    QCOMPARE(pays[0].json().value(u"idempotencyKey"_s).toString(), u"key-1"_s);
    QCOMPARE(pays[1].json().value(u"idempotencyKey"_s).toString(), u"key-1"_s);
    QCOMPARE(pays[0].json().value(u"paymentCode"_s).toString(), u"1234"_s);
    QCOMPARE(pays[0].json().value(u"operatorAccount"_s).toString(), u"alice"_s);
    QVERIFY(!pays[2].json().contains(u"paymentCode"_s));
    const QRegularExpression uuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    const QString fresh1 = pays[2].json().value(u"idempotencyKey"_s).toString();
    const QString fresh2 = pays[3].json().value(u"idempotencyKey"_s).toString();
    QVERIFY2(uuid.match(fresh1).hasMatch(), qPrintable(fresh1));
    QVERIFY(fresh1 != fresh2);
    QCOMPARE(updated.count(), 4);
    QCOMPARE(updated.first().first().toJsonObject(), QJsonObject({ { u"paid"_s, true } }));
    QCOMPARE(s.controller.zelRetailPaymentJson(), uR"({"paid":true})"_s);

    // A pending payment is a success too; its state is asked under the encoded order id.
    s.zel.platform.setOpenRoute("GET", u"api/open/v1/cashier/orders/Z 1/2"_s,
        okReply(QJsonObject { { u"order"_s, QJsonObject { { u"id"_s, u"Z 1/2"_s }, { u"status"_s, u"paid"_s } } } }));
    QVERIFY(s.controller.pollZelRetailPayment(u" Z 1/2 "_s));
    const QList<RecordedRequest> polls = s.zel.platform.requestsTo(u"api/open/v1/cashier/orders/Z 1/2"_s);
    QCOMPARE(polls.size(), 1);
    QVERIFY2(polls.first().encodedPath.endsWith(u"cashier/orders/Z%201%2F2"_s), qPrintable(polls.first().encodedPath));
    QCOMPARE(updated.count(), 5);
    QCOMPARE(s.controller.zelRetailPaymentJson(), uR"({"order":{"id":"Z 1/2","status":"paid"}})"_s);
}

void tst_ZelRetail::failedPayAndPoll()
{
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString items = uR"([{"productId":"A"}])"_s;
    QVERIFY(s.controller.payZelRetailOrder(u"s-1"_s, items));
    QSignalSpy updated(&s.controller, &GroupBuyController::zelRetailPaymentUpdated);

    // A failed poll keeps the last payment answer.
    s.zel.platform.setOpenRoute("GET", u"api/open/v1/cashier/orders/O-1"_s, okReply(QJsonObject()));
    s.zel.platform.scriptReply(u"api/open/v1/cashier/orders/O-1"_s,
        FakeReply::json(QJsonObject { { u"code"_s, 500 }, { u"message"_s, QString() } }));
    QVERIFY(!s.controller.pollZelRetailPayment(u"O-1"_s));
    QCOMPARE(s.controller.errorMessage(), u"线下收银订单状态查询失败"_s);
    QCOMPARE(s.controller.zelRetailPaymentJson(), uR"({"paid":true})"_s);

    // A failed payment empties it and reports nothing.
    s.zel.platform.scriptReply(
        payPath, FakeReply::json(QJsonObject { { u"code"_s, 4001 }, { u"message"_s, u"付款码已失效"_s } }));
    QVERIFY(!s.controller.payZelRetailOrder(u"s-1"_s, items));
    QCOMPARE(s.controller.errorMessage(), u"付款码已失效"_s);
    QCOMPARE(s.controller.zelRetailPaymentJson(), u"{}"_s);
    QCOMPARE(updated.count(), 0);
}

void tst_ZelRetail::lostPayAnswerIsUnknown_data()
{
    addLostPayAnswers();
}

void tst_ZelRetail::lostPayAnswerIsUnknown()
{
    QFETCH(FakeReply, reply);
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString items = uR"([{"productId":"A"}])"_s;
    QSignalSpy updated(&s.controller, &GroupBuyController::zelRetailPaymentUpdated);
    QSignalSpy unknown(&s.controller, &GroupBuyController::zelRetailPaymentUnknownChanged);
    QVERIFY(s.controller.quoteZelRetailOrder(u"s-1"_s, items, QString(), false, true));
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), QString());
    s.zel.platform.scriptReply(payPath, reply);

    QVERIFY(!s.controller.payZelRetailOrder(u"s-1"_s, items, QString(), false, true, u"1234"_s, u"key-1"_s));
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QCOMPARE(unknown.count(), 1);
    QCOMPARE(s.controller.errorMessage(), unknownText);
    QCOMPARE(updated.count(), 0);
    // Named by the amount the platform quoted for this cart, as the quit questions name it.
    const QString named = u"有一笔 12.50 元的商品收款结果未知"_s;
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), named);

    // No other pay goes out, under this key or another, and clearing the checkout keeps it.
    QVERIFY(!s.controller.payZelRetailOrder(u"s-1"_s, items, QString(), false, true, u"1234"_s, u"key-1"_s));
    QVERIFY(!s.controller.payZelRetailOrder(u"s-1"_s, items, QString(), false, true, u"5678"_s, u"key-2"_s));
    s.controller.clearZelRetailState();
    QVERIFY(!s.controller.payZelRetailOrder(u"s-1"_s, items));
    QCOMPARE(s.controller.errorMessage(), unknownText);
    QCOMPARE(s.count(payPath), 1);
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), named);

    // The cashier has checked the customer's phone: the next pay goes out.
    s.controller.dismissZelRetailPaymentUnknown();
    QVERIFY(!s.controller.zelRetailPaymentUnknown());
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), QString());
    QCOMPARE(unknown.count(), 2);
    // The pay kept for the lookup went with it.
    QVERIFY(!s.controller.lookUpZelRetailPayment());
    QCOMPARE(s.count(payPath), 1);
    QVERIFY(s.controller.payZelRetailOrder(u"s-1"_s, items, QString(), false, true, u"5678"_s, u"key-1"_s));
    QCOMPARE(s.count(payPath), 2);
    QCOMPARE(s.lastBody(payPath).value(u"idempotencyKey"_s).toString(), u"key-1"_s);
}

void tst_ZelRetail::lookupEndsUnknown_data()
{
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<bool>("signInLost");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("paymentJson");
    QTest::addColumn<QString>("message");

    const QJsonObject paid { { u"paid"_s, true },
        { u"order"_s, QJsonObject { { u"id"_s, u"ZR-9"_s }, { u"status"_s, u"paid"_s } } } };
    const QString stillUnknown = u"付款结果查询失败：%1。付款结果仍未知，请稍后重新查询或核实顾客是否已扣款"_s;
    QTest::newRow("paid") << okReply(paid) << false << true << true
                          << uR"({"order":{"id":"ZR-9","status":"paid"},"paid":true})"_s << QString();
    QTest::newRow("closed") << okReply(QJsonObject { { u"order"_s, QJsonObject { { u"status"_s, u"closed"_s } } } })
                            << false << true << true << uR"({"order":{"status":"closed"}})"_s << QString();
    QTest::newRow("awaited") << okReply(QJsonObject { { u"order"_s, QJsonObject { { u"id"_s, u"ZR-9"_s } } } }) << false
                             << true << true << uR"({"order":{"id":"ZR-9"}})"_s << QString();
    // The platform's no to the pay sent again may come before it looked at the key: its words are
    // shown and the outcome stays unknown.
    QTest::newRow("refused") << FakeStorePlatform::rejection(u"付款码已过期"_s) << false << false << false << u"{}"_s
                             << stillUnknown.arg(u"付款码已过期"_s);
    // A success that names no order and no state, and a refusal outside the platform's client errors,
    // say nothing of the key.
    QTest::newRow("answer naming no order") << okReply(QJsonObject { { u"accepted"_s, true } }) << false << false
                                            << false << u"{}"_s << stillUnknown.arg(u"收款平台的应答未说明订单状态"_s);
    QTest::newRow("refusal outside the client errors") << envelope(200, 10086, u"订单处理异常"_s) << false << false
                                                       << false << u"{}"_s << stillUnknown.arg(u"订单处理异常"_s);
    QTest::newRow("gateway page") << gatewayPage(502, "<html>502 Bad Gateway</html>") << false << false << false
                                  << u"{}"_s << stillUnknown.arg(u"服务器返回的数据无法识别，请稍后重试"_s);
    QTest::newRow("dropped") << droppedConnection() << false << false << false << u"{}"_s << QString();
    // The session ran out and its sign-in failed: the pay did not go out again and says nothing.
    QTest::newRow("not sent again") << FakeReply() << true << false << false << u"{}"_s
                                    << stillUnknown.arg(u"账号或密码错误"_s);
}

void tst_ZelRetail::lookupEndsUnknown()
{
    QFETCH(FakeReply, answer);
    QFETCH(bool, signInLost);
    QFETCH(bool, ok);
    QFETCH(bool, known);
    QFETCH(QString, paymentJson);
    QFETCH(QString, message);
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString items = uR"([{"productId":"A","quantity":2}])"_s;
    // Nothing to look up while no outcome is unknown.
    QVERIFY(!s.controller.lookUpZelRetailPayment());
    QCOMPARE(s.count(payPath), 0);
    s.zel.platform.scriptReply(payPath, droppedConnection());
    // The last quote was for one piece, not the two paid for: its amount is not this sale's.
    QVERIFY(s.controller.quoteZelRetailOrder(u"s-1"_s, uR"([{"productId":"A"}])"_s, u"ZELMC_1"_s, true, true));
    QVERIFY(!s.controller.payZelRetailOrder(
        u" s-1 "_s, items, u"ZELMC_1"_s, true, true, u"134567890123456789"_s, u"key-1"_s));
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), u"有一笔商品收款结果未知"_s);
    const QJsonObject firstPay = s.lastBody(payPath);
    QSignalSpy updated(&s.controller, &GroupBuyController::zelRetailPaymentUpdated);
    QSignalSpy unknown(&s.controller, &GroupBuyController::zelRetailPaymentUnknownChanged);

    if (signInLost) {
        s.zel.platform.expireTokens();
        s.zel.platform.scriptRejection(loginPath, u"账号或密码错误"_s);
    } else {
        s.zel.platform.scriptReply(payPath, answer);
    }
    QCOMPARE(s.controller.lookUpZelRetailPayment(), ok);
    // The lookup is the same pay again: the same body, key and customer code.
    const QList<RecordedRequest> pays = s.zel.platform.requestsTo(payPath);
    QCOMPARE(pays.size(), 2);
    QCOMPARE(pays.last().json(), firstPay);
    QCOMPARE(firstPay.value(u"idempotencyKey"_s).toString(), u"key-1"_s);
    QCOMPARE(firstPay.value(u"paymentCode"_s).toString(), u"134567890123456789"_s);
    QCOMPARE(s.controller.zelRetailPaymentUnknown(), !known);
    QCOMPARE(unknown.count(), known ? 1 : 0);
    QCOMPARE(s.controller.zelRetailPaymentJson(), paymentJson);
    // An order comes once, as a pay's answer does.
    QCOMPARE(updated.count(), ok ? 1 : 0);
    if (!message.isEmpty())
        QCOMPARE(s.controller.errorMessage(), message);
    if (known) {
        // Settled: no copy of the pay is kept to send again, and the next pay goes out.
        QVERIFY(!s.controller.lookUpZelRetailPayment());
        QCOMPARE(s.count(payPath), 2);
        QVERIFY(s.controller.payZelRetailOrder(u"s-1"_s, items, QString(), false, true, u"5678"_s, u"key-2"_s));
        QCOMPARE(s.count(payPath), 3);
        return;
    }
    QVERIFY2(s.controller.errorMessage().contains(u"付款结果仍未知"_s), qPrintable(s.controller.errorMessage()));
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), u"有一笔商品收款结果未知"_s);
    QVERIFY(!s.controller.payZelRetailOrder(u"s-1"_s, items, QString(), false, true, u"5678"_s, u"key-2"_s));
    QCOMPARE(s.count(payPath), 2);
    // The next lookup, past any wait before signing in again, sends the same pay once more and
    // takes the platform's answer.
    s.zel.clock.advanceMs(30000);
    QVERIFY2(s.controller.lookUpZelRetailPayment(), qPrintable(s.controller.errorMessage()));
    QVERIFY(!s.controller.zelRetailPaymentUnknown());
    QCOMPARE(s.zel.platform.requestsTo(payPath).last().json(), firstPay);
    QCOMPARE(updated.count(), 1);
}

void tst_ZelRetail::busyAnswerToFirstPayKeepsUnknown_data()
{
    addBusyPayAnswers();
}

void tst_ZelRetail::busyAnswerToFirstPayKeepsUnknown()
{
    QFETCH(FakeReply, answer);
    Station s;
    QVERIFY(s.quoteDemoWater());
    QSignalSpy updated(&s.controller, &GroupBuyController::zelRetailPaymentUpdated);

    // The platform charges the customer, then answers with its load instead of the pay.
    QVERIFY(!s.payWaterCharged(answer));
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QCOMPARE(s.controller.errorMessage(), unknownText);
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), u"有一笔 2.00 元的商品收款结果未知"_s);
    QCOMPARE(updated.count(), 0);
    // A touched cart comes back with a new key: it is not charged a second time.
    QVERIFY(!s.payWaterAgain());
    QCOMPARE(s.count(payPath), 1);

    // The lookup finds the key's order paid: one order for the one sale.
    lookupFindsWaterPaid(s, 2);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(updated.count(), 1);
}

void tst_ZelRetail::busyAnswerToLookupKeepsUnknown_data()
{
    addBusyPayAnswers();
}

void tst_ZelRetail::busyAnswerToLookupKeepsUnknown()
{
    QFETCH(FakeReply, answer);
    Station s;
    QVERIFY(s.quoteDemoWater());
    // Charged, and the connection dropped on the way back.
    QVERIFY(!s.payWaterCharged(droppedConnection()));
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QSignalSpy unknown(&s.controller, &GroupBuyController::zelRetailPaymentUnknownChanged);
    QSignalSpy updated(&s.controller, &GroupBuyController::zelRetailPaymentUpdated);

    s.zel.platform.answerAfterHandling(payPath, answer);
    QVERIFY(!s.controller.lookUpZelRetailPayment());
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QCOMPARE(unknown.count(), 0);
    QCOMPARE(updated.count(), 0);
    QVERIFY2(s.controller.errorMessage().contains(u"付款结果仍未知"_s), qPrintable(s.controller.errorMessage()));
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), u"有一笔 2.00 元的商品收款结果未知"_s);
    QVERIFY(!s.payWaterAgain());
    QCOMPARE(s.count(payPath), 2);

    // The next lookup hears the platform's word on the key: the order, paid.
    lookupFindsWaterPaid(s, 3);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(updated.count(), 1);
}

void tst_ZelRetail::refusedLookupKeepsUnknown_data()
{
    QTest::addColumn<FakeReply>("refusal");
    QTest::addColumn<bool>("signInRenewed");
    QTest::addColumn<int>("refusals");
    QTest::addColumn<QString>("words");
    // Refusals that may come before the platform looks at the key. One that says the sign-in ran out
    // is answered by signing in again and sending the lookup once more, which is refused again here.
    struct Refusal {
        int httpStatus;
        int code;
        QString words;
        bool signIn;
    };
    const QList<Refusal> refusals {
        { 401, 401, u"未授权"_s, true },
        { 403, 403, u"无权限操作该门店"_s, false },
        { 404, 404, u"订单不存在"_s, false },
        { 400, 400, u"参数错误"_s, false },
        { 200, 40101, u"登录已过期，请重新登录"_s, true },
        { 200, 40102, u"token无效"_s, true },
        { 200, 40003, u"签名错误"_s, false },
        { 200, 40009, u"幂等键已使用"_s, false },
        { 200, 40010, u"订单已支付，请勿重复支付"_s, false },
    };
    for (const Refusal& r : refusals) {
        QTest::addRow("%d %d %s", r.httpStatus, r.code, qPrintable(r.words))
            << envelope(r.httpStatus, r.code, r.words) << r.signIn << (r.signIn ? 2 : 1) << r.words;
    }
    // Refused once for a sign-in that ran out: signed in again, the lookup finds the key's order.
    QTest::newRow("sign-in renewed, then the order")
        << envelope(200, 40101, u"登录已过期，请重新登录"_s) << true << 1 << QString();
}

// A lookup is the pay sent again under its key; a refusal of it says nothing of the first pay, which
// charged the customer. The cart stays locked and the outcome on screen, with the refusal's words,
// until the platform names the key's order: one order for the one sale.
void tst_ZelRetail::refusedLookupKeepsUnknown()
{
    QFETCH(FakeReply, refusal);
    QFETCH(bool, signInRenewed);
    QFETCH(int, refusals);
    QFETCH(QString, words);
    Station s;
    QVERIFY(s.quoteDemoWater());
    QVERIFY(!s.payWaterCharged(droppedConnection()));
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QSignalSpy unknown(&s.controller, &GroupBuyController::zelRetailPaymentUnknownChanged);
    QSignalSpy updated(&s.controller, &GroupBuyController::zelRetailPaymentUpdated);
    const int logins = s.count(loginPath);

    for (int i = 0; i < refusals; ++i)
        s.zel.platform.scriptReply(payPath, refusal);
    const bool found = s.controller.lookUpZelRetailPayment();
    QCOMPARE(s.count(loginPath), logins + (signInRenewed ? 1 : 0));
    QCOMPARE(s.count(payPath), 1 + (signInRenewed ? 2 : 1));
    if (words.isEmpty()) {
        // The renewed sign-in's lookup heard the platform's word.
        QVERIFY2(found, qPrintable(s.controller.errorMessage()));
        QVERIFY(!s.controller.zelRetailPaymentUnknown());
        QCOMPARE(json(s.controller.zelRetailPaymentJson()).toObject().value(u"order"_s).toObject().value(u"orderNo"_s),
            QJsonValue(u"ZR20260001"_s));
        QCOMPARE(updated.count(), 1);
        return;
    }
    QVERIFY(!found);
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QCOMPARE(unknown.count(), 0);
    QCOMPARE(updated.count(), 0);
    QCOMPARE(s.controller.errorMessage(),
        u"付款结果查询失败：%1。付款结果仍未知，请稍后重新查询或核实顾客是否已扣款"_s.arg(words));
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), u"有一笔 2.00 元的商品收款结果未知"_s);
    // The touched cart under a new key is not charged a second time.
    const int pays = s.count(payPath);
    QVERIFY(!s.payWaterAgain());
    QCOMPARE(s.count(payPath), pays);

    // Past any wait before signing in again, the next lookup hears the word on the key: its order, paid.
    s.zel.clock.advanceMs(30000);
    lookupFindsWaterPaid(s, pays + 1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(updated.count(), 1);
}

void tst_ZelRetail::unknownPaySurvivesRestart()
{
    Station s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.installDemoRetail();
    QVERIFY(s.signIn());
    const QString member = u"ZELMC_DEMO01"_s;
    const QString code = QString::fromLatin1(FakeStorePlatform::demoRetailLostAnswerCode);
    QVERIFY(s.controller.quoteZelRetailOrder(u"s-1"_s, water, member, false, true));
    QVERIFY(!s.controller.payZelRetailOrder(u"s-1"_s, water, member, false, true, code, u"key-1"_s));
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    const QJsonObject firstPay = s.lastBody(payPath);
    QCOMPARE(firstPay.value(u"paymentCode"_s).toString(), code);

    // Kept for the owner only, and without the customer's codes.
    const QByteArray kept = fileBytes(keptPayPath());
    QVERIFY2(kept.contains("key-1"), kept.constData());
    for (const QByteArray& secret : { code.toLatin1(), member.toLatin1(), QByteArray("paymentCode") })
        QVERIFY2(!kept.contains(secret), kept.constData());
    QCOMPARE(fileMode(keptPayPath()), 0600);

    // The station starts again over the same data folder.
    std::unique_ptr<GroupBuyRepository> repository = s.zel.makeRepository();
    auto restarted = std::make_unique<GroupBuyController>(repository.get(), s.zel.settings.get());
    QVERIFY(restarted->zelRetailPaymentUnknown());
    QCOMPARE(restarted->zelRetailUnknownPaymentText(), u"有一笔 1.90 元的商品收款结果未知"_s);
    QVERIFY(signInToStorePlatform(s.zel.platform, *restarted));
    QVERIFY(!restarted->payZelRetailOrder(u"s-1"_s, water, QString(), false, true, customerCode, u"key-2"_s));
    QCOMPARE(s.count(payPath), 1);

    // Sent without the codes, a refusal may be about them: it says nothing of the key's order.
    s.zel.platform.scriptReply(payPath, FakeStorePlatform::rejection(u"请扫描付款码"_s));
    QVERIFY(!restarted->lookUpZelRetailPayment());
    QVERIFY(restarted->zelRetailPaymentUnknown());

    // The lookup sends the kept pay under its key and hears of the order.
    QVERIFY2(restarted->lookUpZelRetailPayment(), qPrintable(restarted->errorMessage()));
    QJsonObject resent = firstPay;
    resent.remove(u"paymentCode"_s);
    resent.remove(u"memberCode"_s);
    QCOMPARE(s.lastBody(payPath), resent);
    QVERIFY(!restarted->zelRetailPaymentUnknown());
    const QJsonObject paid = json(restarted->zelRetailPaymentJson()).toObject();
    QCOMPARE(paid.value(u"order"_s).toObject().value(u"orderNo"_s).toString(), u"ZR20260001"_s);

    // Settled: the next start has nothing to show.
    restarted.reset();
    GroupBuyController again { repository.get(), s.zel.settings.get() };
    QVERIFY(!again.zelRetailPaymentUnknown());
}

// What the store wrote for a pay of the water at s-1 under key-1, with the parts a test replaces.
QByteArray keptPayFile(const QJsonObject& pay)
{
    return QJsonDocument(QJsonObject { { u"version"_s, 1 }, { u"pay"_s, pay } }).toJson();
}

QJsonObject keptWaterPay(const QJsonValue& amountCents = QJsonValue::Undefined)
{
    QJsonObject pay { { u"body"_s,
                          QJsonObject { { u"storeId"_s, u"s-1"_s }, { u"idempotencyKey"_s, u"key-1"_s },
                              { u"items"_s, QJsonArray { QJsonObject { { u"productId"_s, u"p-water"_s } } } } } },
        { u"startedAt"_s, u"2026-03-05T09:30:00.000Z"_s } };
    if (!amountCents.isUndefined())
        pay.insert(u"amountCents"_s, amountCents);
    return pay;
}

QStringList setAsideCopies(const QString& path)
{
    const QFileInfo info(path);
    return QDir(info.absolutePath())
        .entryList({ info.fileName() + u".damaged-*"_s }, QDir::AllEntries | QDir::System | QDir::Hidden);
}

// A file in the kept pay's place that the store did not write whole: the start sets it aside as it
// was, says where, and a pay that could still be read stays on screen; the next pay writes anew
// beside the copy, never over it. What the store itself leaves is no damage: nothing moved, nothing said.
void tst_ZelRetail::damagedKeptPayIsSetAside_data()
{
    QTest::addColumn<QByteArray>("planted"); // empty: a link to another file
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("payReadable");
    const QByteArray sound = keptPayFile(keptWaterPay(190));
    QTest::newRow("nothing kept any more") << QByteArray(R"({"version":1})") << false << false;
    QTest::newRow("a pay without a quote") << keptPayFile(keptWaterPay()) << false << true;
    QTest::newRow("a pay with its amount") << sound << false << true;
    QTest::newRow("garbage") << QByteArray("\x01\x02 not json at all") << true << false;
    QTest::newRow("cut short") << sound.left(sound.size() / 2) << true << false;
    QTest::newRow("link to another file") << QByteArray() << true << false;
    QTest::newRow("JSON whose pay has no key") << keptPayFile(QJsonObject { { u"body"_s,
        QJsonObject {
            { u"storeId"_s, u"s-1"_s }, { u"items"_s, QJsonArray { QJsonObject { { u"productId"_s, u"A"_s } } } } } } })
                                               << true << false;
    QTest::newRow("JSON whose pay is no object") << QByteArray(R"({"version":1,"pay":"key-1"})") << true << false;
    QTest::newRow("another layout")
        << QJsonDocument(QJsonObject { { u"version"_s, 7 }, { u"pay"_s, keptWaterPay(190) } }).toJson() << true
        << false;
    QTest::newRow("amount of no sale") << keptPayFile(keptWaterPay(-190)) << true << true;
    QTest::newRow("amount with a fraction of a cent") << keptPayFile(keptWaterPay(12.5)) << true << true;
    QTest::newRow("amount beyond 64 bits") << keptPayFile(keptWaterPay(1e19)) << true << true;
    // Year 1 here is year 0 in UTC, which no time text of the file can spell.
    QJsonObject early = keptWaterPay(190);
    early.insert(u"startedAt"_s, u"0001-01-01T03:00:00.000+08:00"_s);
    QTest::newRow("time before year 1 in UTC") << keptPayFile(early) << true << false;
}

void tst_ZelRetail::damagedKeptPayIsSetAside()
{
    QFETCH(QByteArray, planted);
    QFETCH(bool, damaged);
    QFETCH(bool, payReadable);
    ZelFixture zel;
    QVERIFY(zel.isValid());
    const QString path = keptPayPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QString target = zel.folders.root() + u"/elsewhere.json"_s;
    const QByteArray targetBytes = keptPayFile(keptWaterPay(190));
    if (planted.isEmpty()) {
        QVERIFY(writeFile(target, targetBytes));
        QVERIFY(QFile::link(target, path));
    } else {
        QVERIFY(writeFile(path, planted));
    }

    std::unique_ptr<GroupBuyRepository> repository = zel.makeRepository();
    GroupBuyController controller { repository.get(), zel.settings.get() };
    QCOMPARE(controller.zelRetailPaymentUnknown(), payReadable);
    const QStringList copies = setAsideCopies(path);
    if (!damaged) {
        QCOMPARE(controller.zelRetailDamagedUnknownPayCopy(), QString());
        QVERIFY(copies.isEmpty());
        QCOMPARE(readFileBytes(path), planted);
        return;
    }
    QCOMPARE(copies.size(), 1);
    const QString copy = QFileInfo(path).absolutePath() + u'/' + copies.first();
    QCOMPARE(controller.zelRetailDamagedUnknownPayCopy(), copy);
    if (planted.isEmpty()) {
        QVERIFY(QFileInfo(copy).isSymLink());
        QCOMPARE(QFileInfo(copy).symLinkTarget(), target);
        QCOMPARE(readFileBytes(target), targetBytes);
    } else {
        QCOMPARE(readFileBytes(copy), planted);
        QCOMPARE(fileMode(copy), 0600);
    }
    if (payReadable)
        QCOMPARE(controller.zelRetailUnknownPaymentText(), u"有一笔商品收款结果未知"_s);
    // What could be read is where the station looks for it, in the store's own shape.
    QCOMPARE(PlatformFactory::systemDataFiles().place(path),
        payReadable ? DataFilePlace::RegularFile : DataFilePlace::Missing);

    // A new pay writes its own file; the copy stays as it was set aside.
    if (!payReadable) {
        zel.platform.installDemoRetail();
        QVERIFY(signInToStorePlatform(zel.platform, controller));
        zel.platform.scriptReply(payPath, gatewayPage(504, "<html>504</html>"));
        QVERIFY(!controller.payZelRetailOrder(
            u"s-1"_s, uR"([{"productId":"p-water"}])"_s, QString(), false, true, u"134567890123456789"_s, u"key-9"_s));
        QVERIFY(controller.zelRetailPaymentUnknown());
        QVERIFY(readFileBytes(path).contains("key-9"));
    }
    QCOMPARE(setAsideCopies(path), copies);
    if (!planted.isEmpty())
        QCOMPARE(readFileBytes(copy), planted);

    // Set aside once: the next start finds nothing more to say.
    GroupBuyController again { repository.get(), zel.settings.get() };
    QCOMPARE(again.zelRetailDamagedUnknownPayCopy(), QString());
    QCOMPARE(setAsideCopies(path), copies);
}

// A restarted station has no cart: the sale it settles by the lookup is named by the amount kept
// with the pay, or by the order's own amount when the platform's answer gives one, never as 0.00.
void tst_ZelRetail::restartedLookupNamesTheAmount_data()
{
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<qint64>("amountCents");
    QTest::newRow("order without an amount: the kept one")
        << QJsonObject { { u"id"_s, u"ZR-7"_s }, { u"status"_s, u"paid"_s } } << qint64(200);
    QTest::newRow("order with its amount in yuan") << QJsonObject { { u"id"_s, u"ZR-7"_s }, { u"status"_s, u"paid"_s },
        { u"payAmount"_s, u"1.80"_s } } << qint64(180);
    QTest::newRow("order with its amount in cents")
        << QJsonObject { { u"id"_s, u"ZR-7"_s }, { u"status"_s, u"paid"_s }, { u"amountCents"_s, 185 } } << qint64(185);
}

void tst_ZelRetail::restartedLookupNamesTheAmount()
{
    QFETCH(QJsonObject, order);
    QFETCH(qint64, amountCents);
    Station s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.installDemoRetail();
    QVERIFY(s.signIn());
    const QString water = uR"([{"productId":"p-water"}])"_s;
    QVERIFY(s.controller.quoteZelRetailOrder(u"s-1"_s, water));
    const QString code = QString::fromLatin1(FakeStorePlatform::demoRetailLostAnswerCode);
    QVERIFY(!s.controller.payZelRetailOrder(u"s-1"_s, water, QString(), false, true, code, u"key-1"_s));
    QVERIFY(s.controller.zelRetailPaymentUnknown());

    // The station starts again over the same data folder, without the cart, and looks the pay up.
    std::unique_ptr<GroupBuyRepository> repository = s.zel.makeRepository();
    GroupBuyController restarted { repository.get(), s.zel.settings.get() };
    QVERIFY(restarted.zelRetailPaymentUnknown());
    QVERIFY(signInToStorePlatform(s.zel.platform, restarted));
    QCOMPARE(restarted.zelRetailPaidAmountCents(), qint64(-1));
    s.zel.platform.setOpenRoute("POST", payPath, okReply(QJsonObject { { u"paid"_s, true }, { u"order"_s, order } }));
    QSignalSpy updated(&restarted, &GroupBuyController::zelRetailPaymentUpdated);
    QVERIFY2(restarted.lookUpZelRetailPayment(), qPrintable(restarted.errorMessage()));
    QCOMPARE(updated.count(), 1);
    QVERIFY(!restarted.zelRetailPaymentUnknown());
    QCOMPARE(restarted.zelRetailPaidAmountCents(), amountCents);

    // Awaited first and settled by the poll: the poll's answer keeps the amount the lookup heard of.
    QJsonObject settled = order;
    settled.remove(u"payAmount"_s);
    settled.remove(u"amountCents"_s);
    s.zel.platform.setOpenRoute("GET", u"api/open/v1/cashier/orders/ZR-7"_s,
        okReply(QJsonObject { { u"paid"_s, true }, { u"order"_s, settled } }));
    QVERIFY(restarted.pollZelRetailPayment(u"ZR-7"_s));
    QCOMPARE(restarted.zelRetailPaidAmountCents(), amountCents);
}

void tst_ZelRetail::quotedAmountOutOfRange_data()
{
    QTest::addColumn<double>("amountCents");
    QTest::addColumn<QString>("text");

    const QString unnamed = u"有一笔商品收款结果未知"_s;
    QTest::newRow("beyond 64 bits") << 1e19 << unnamed;
    QTest::newRow("inside 64 bits, no sale's") << 9.2e18 << unnamed;
    QTest::newRow("a cent over the largest payment") << 100000001.0 << unnamed;
    QTest::newRow("nothing to pay") << 0.0 << unnamed;
    QTest::newRow("a fraction of a cent") << 12.5 << unnamed;
    QTest::newRow("the largest payment") << 100000000.0 << u"有一笔 1000000.00 元的商品收款结果未知"_s;
}

void tst_ZelRetail::quotedAmountOutOfRange()
{
    QFETCH(double, amountCents);
    QFETCH(QString, text);
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    const QString items = uR"([{"productId":"A"}])"_s;
    s.zel.platform.setOpenRoute("POST", quotePath, okReply(QJsonObject { { u"amountCents"_s, amountCents } }));
    QVERIFY(s.controller.quoteZelRetailOrder(u"s-1"_s, items, QString(), false, true));
    s.zel.platform.scriptReply(payPath, droppedConnection());

    QVERIFY(!s.controller.payZelRetailOrder(u"s-1"_s, items, QString(), false, true, u"1234"_s, u"key-1"_s));

    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QCOMPARE(s.controller.zelRetailUnknownPaymentText(), text);
}

// The data folder cannot hold the pay (a file stands where it would be): the pay goes out all the
// same, and once its outcome is unknown the cashier is told that a quit loses it, as long as it is so.
void tst_ZelRetail::payThatCannotBeKeptIsTold()
{
    Station s;
    QVERIFY(s.quoteDemoWater());
    const QString folder = QFileInfo(keptPayPath()).absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(writeFile(folder, "not a folder"));
    const QString notKept = u"。本机未能保存这笔收款，退出程序后不会再显示。"_s;

    QVERIFY(!s.payWaterCharged(droppedConnection()));
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QCOMPARE(s.controller.errorMessage(), unknownText + notKept);
    QVERIFY(!s.payWaterAgain());
    QCOMPARE(s.controller.errorMessage(), unknownText + notKept);
    QCOMPARE(s.count(payPath), 1);

    // The folder is back: the lookup's unknown answer keeps the pay on disk, and the warning goes.
    QVERIFY(QFile::remove(folder));
    s.zel.platform.scriptReply(payPath, droppedConnection());
    QVERIFY(!s.controller.lookUpZelRetailPayment());
    QVERIFY(s.controller.zelRetailPaymentUnknown());
    QVERIFY2(!s.controller.errorMessage().contains(notKept), qPrintable(s.controller.errorMessage()));
}

void tst_ZelRetail::refusalsSendNothing_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("storeId");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("message");

    const QString noStore = u"Zelmart门店范围为空，请重新登录Zelmart账号"_s;
    QTest::newRow("lookup signed out") << false << u"lookup"_s << u"s-1"_s << u"可乐"_s << u"请先登录Zelmart账号"_s;
    QTest::newRow("quote signed out") << false << u"quote"_s << u"s-1"_s << uR"([{"productId":"A"}])"_s
                                      << u"请先登录Zelmart账号"_s;
    QTest::newRow("lookup blank store") << true << u"lookup"_s << u" "_s << u"可乐"_s << noStore;
    QTest::newRow("lookup blank text") << true << u"lookup"_s << u"s-1"_s << u"  "_s << u"请输入商品名称或条码"_s;
    QTest::newRow("member blank code") << true << u"member"_s << u"s-1"_s << u" "_s << u"请输入会员码"_s;
    QTest::newRow("rights blank identity") << true << u"rights"_s << u"s-1"_s << u" "_s << u"请输入或扫描权益卡身份"_s;
    QTest::newRow("quote blank store") << true << u"quote"_s << u""_s << uR"([{"productId":"A"}])"_s << noStore;
    QTest::newRow("quote no product ids")
        << true << u"quote"_s << u"s-1"_s << uR"([{"name":"A"},{"id":""}])"_s << u"请先添加商品"_s;
    QTest::newRow("pay items an object") << true << u"pay"_s << u"s-1"_s << uR"({"productId":"A"})"_s
                                         << u"请先添加商品"_s;
    QTest::newRow("pay items not JSON") << true << u"pay"_s << u"s-1"_s << u"A,B"_s << u"请先添加商品"_s;
    QTest::newRow("poll blank order") << true << u"poll"_s << QString() << u"  "_s << u"线下收银订单号无效"_s;
    QTest::newRow("quick product without barcode or name")
        << true << u"quick"_s << u"s-1"_s << u"   "_s << u"商品条码和商品名称至少填写一项"_s;
    QTest::newRow("quick product blank store") << true << u"quick"_s << u" "_s << u"可乐"_s << noStore;
    QTest::newRow("restock without product")
        << true << u"purchase"_s << u"s-1"_s << u" "_s << u"请选择需要补货的商品"_s;
    QTest::newRow("restockable blank store") << true << u"inventory"_s << u" "_s << QString() << noStore;
}

void tst_ZelRetail::refusalsSendNothing()
{
    QFETCH(bool, signedIn);
    QFETCH(QString, call);
    QFETCH(QString, storeId);
    QFETCH(QString, argument);
    QFETCH(QString, message);
    Station s;
    QVERIFY(s.zel.isValid());
    if (signedIn)
        QVERIFY(s.signIn());
    const int before = int(s.zel.platform.requestedApiPaths().size());

    bool result = true;
    if (call == u"lookup"_s)
        result = s.controller.lookupZelRetailProducts(storeId, argument);
    else if (call == u"member"_s)
        result = s.controller.resolveZelRetailMemberCode(storeId, argument);
    else if (call == u"rights"_s)
        result = s.controller.resolveZelRetailRights(storeId, argument, true);
    else if (call == u"quote"_s)
        result = s.controller.quoteZelRetailOrder(storeId, argument);
    else if (call == u"pay"_s)
        result = s.controller.payZelRetailOrder(storeId, argument);
    else if (call == u"poll"_s)
        result = s.controller.pollZelRetailPayment(argument);
    else if (call == u"quick"_s)
        result = s.controller.createZelRetailProduct(storeId, argument, argument, QString(), QString(), QString());
    else if (call == u"purchase"_s)
        result = s.controller.purchaseZelInventory(storeId, argument, QString(), u"1"_s, QString(), QString());
    else if (call == u"inventory"_s)
        result = s.controller.fetchZelInventoryProducts(storeId, argument);

    QVERIFY(!result);
    QCOMPARE(s.controller.errorMessage(), message);
    QCOMPARE(int(s.zel.platform.requestedApiPaths().size()), before);
}

void tst_ZelRetail::quickProductBody()
{
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());

    QVERIFY(s.controller.createZelRetailProduct(u"s-1"_s, u"  "_s, u" 散装糖 "_s, QString(), u" "_s, QString()));
    QVERIFY(s.controller.createZelRetailProduct(
        u"s-1"_s, u"6901"_s, QString(), u"3.50"_s, u"2"_s, u"10"_s, u"2027-01-31"_s, u" own-id "_s));

    const QList<RecordedRequest> sent = s.zel.platform.requestsTo(quickPath);
    QCOMPARE(sent.size(), 2);
    QJsonObject first = sent[0].json();
    const QString requestId = first.take(u"requestId"_s).toString();
    QVERIFY2(QRegularExpression(u"^quick-[0-9]{17}-[0-9a-f]{8}-[0-9a-f]{3}$"_s).match(requestId).hasMatch(),
        qPrintable(requestId));
    QCOMPARE(first,
        json(uR"({"storeId":"s-1","operatorAccount":"alice","retailPrice":"0","purchasePrice":"0","stock":"-1",
            "name":"散装糖"})"_s)
            .toObject());
    QCOMPARE(sent[1].json(),
        json(uR"({"storeId":"s-1","operatorAccount":"alice","retailPrice":"3.50","purchasePrice":"2","stock":"10",
            "requestId":"own-id","barcode":"6901","expiryDate":"2027-01-31"})"_s)
            .toObject());
    QCOMPARE(s.controller.zelInventoryActionJson(), uR"({"product":{}})"_s);

    // Two calls in one millisecond still differ by their UUID part.
    QVERIFY(s.controller.createZelRetailProduct(u"s-1"_s, QString(), u"a"_s, QString(), QString(), QString()));
    QVERIFY(s.controller.createZelRetailProduct(u"s-1"_s, QString(), u"a"_s, QString(), QString(), QString()));
    const QList<RecordedRequest> again = s.zel.platform.requestsTo(quickPath);
    QVERIFY(again[2].json().value(u"requestId"_s) != again[3].json().value(u"requestId"_s));
}

void tst_ZelRetail::purchaseBodyAndInventoryQuery()
{
    Station s;
    QVERIFY(s.zel.isValid());
    QVERIFY(s.signIn());
    s.zel.platform.setOpenRoute("GET", inventoryPath, okReply(json(uR"({"rows":[{"id":"A"}]})"_s)));

    QVERIFY(s.controller.fetchZelInventoryProducts(u"s-1"_s, u"  "_s));
    QVERIFY(s.controller.fetchZelInventoryProducts(u"s-1"_s, u" 可乐 "_s));
    QVERIFY(s.controller.purchaseZelInventory(u"s-1"_s, u" A "_s, QString(), QString(), u"3"_s, u"2"_s));
    QVERIFY(s.controller.purchaseZelInventory(
        u"s-1"_s, u"A"_s, u"s1"_s, u"5"_s, u"3"_s, u"2"_s, u"2027-01-31"_s, u"p-own"_s));

    const QList<RecordedRequest> queries = s.zel.platform.requestsTo(inventoryPath);
    QCOMPARE(queries.size(), 2);
    QCOMPARE(queryItems(queries[0]), (QList<std::pair<QString, QString>> { { u"storeId"_s, u"s-1"_s } }));
    QCOMPARE(queryItems(queries[1]),
        (QList<std::pair<QString, QString>> { { u"storeId"_s, u"s-1"_s }, { u"keyword"_s, u"可乐"_s } }));
    QCOMPARE(s.controller.zelInventoryProductsJson(), uR"([{"id":"A"}])"_s);

    const QList<RecordedRequest> purchases = s.zel.platform.requestsTo(purchasePath);
    QCOMPARE(purchases.size(), 2);
    QJsonObject first = purchases[0].json();
    QVERIFY(first.take(u"requestId"_s).toString().startsWith(u"purchase-"_s));
    QCOMPARE(first,
        json(uR"({"storeId":"s-1","operatorAccount":"alice","productId":"A","quantity":"","retailPrice":"3",
            "purchasePrice":"2"})"_s)
            .toObject());
    QCOMPARE(purchases[1].json(),
        json(uR"({"storeId":"s-1","operatorAccount":"alice","productId":"A","quantity":"5","retailPrice":"3",
            "purchasePrice":"2","requestId":"p-own","specId":"s1","expiresOn":"2027-01-31"})"_s)
            .toObject());
}

void tst_ZelRetail::clearAndSessionResets()
{
    Station s;
    QVERIFY(s.zel.isValid());
    s.zel.platform.setStores(
        QJsonArray { QJsonObject { { u"id"_s, u"s-1"_s } }, QJsonObject { { u"id"_s, u"s-2"_s } } }, u"s-1"_s);
    QVERIFY(s.controller.loginZel(u"alice"_s, u"pw"_s));
    const QString items = uR"([{"productId":"A"}])"_s;
    const auto fill = [&] {
        return s.controller.lookupZelRetailProducts(u"s-1"_s, u"可乐"_s)
            && s.controller.quoteZelRetailOrder(u"s-1"_s, items)
            && s.controller.resolveZelRetailRights(u"s-1"_s, u"13800138000"_s)
            && s.controller.payZelRetailOrder(u"s-1"_s, items);
    };
    const auto cleared = [&] {
        return s.controller.zelRetailProductsJson() == u"[]"_s && s.controller.zelRetailQuoteJson() == u"{}"_s
            && s.controller.zelRetailRightsJson() == u"{}"_s && s.controller.zelRetailPaymentJson() == u"{}"_s
            && s.controller.zelRetailMemberJson() == u"{}"_s && s.controller.zelInventoryProductsJson() == u"[]"_s
            && s.controller.zelInventoryActionJson() == u"{}"_s;
    };

    QVERIFY(fill());
    s.controller.clearZelRetailState();
    QVERIFY(cleared());
    // Clearing what is empty announces nothing.
    QSignalSpy products(&s.controller, &GroupBuyController::zelRetailProductsJsonChanged);
    QSignalSpy business(&s.controller, &GroupBuyController::zelBusinessJsonChanged);
    QSignalSpy payment(&s.controller, &GroupBuyController::zelRetailPaymentJsonChanged);
    s.controller.clearZelRetailState();
    QCOMPARE(products.count() + business.count() + payment.count(), 0);

    QVERIFY(fill());
    QVERIFY(s.controller.switchZelStore(u"s-2"_s));
    QVERIFY(cleared());

    QVERIFY(fill());
    s.controller.logoutZel();
    QVERIFY(cleared());
}

QTEST_GUILESS_MAIN(tst_ZelRetail)
#include "tst_ZelRetail.moc"
