/*
 * Checks what is built for a paid order: the receipt fields, the spoken amount and the JSON
 * payload that is pushed. Table rows feed small JSON orders through readPaymentNotice into
 * buildPaymentReceiptData, or cents and a method name into paymentSpeechText. The payload tests
 * send requests through a QtHttpClient to a FakeBackend, so HTTP status, the reply's code and its
 * data all take part in the result. init() builds both anew for each row, and fetch() gives the
 * builder a callback that counts its calls. A route and a MessageCapture have to be in place
 * before the payload is built.
 */
#include "FakeBackend.h"
#include "MessageCapture.h"
#include "backend/QtHttpClient.h"
#include "push/PaymentReceiptBuilder.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include "JsonFixture.h"
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Tests the shape of the text, not the calendar: 2024-99-99 99:99:99 would match. A JSON value
// that is no string turns into an empty text and fails.
bool isLocalTimeText(const QJsonValue& value)
{
    return QRegularExpression(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s).match(value.toString()).hasMatch();
}

} // namespace

// QtTest runs init() and cleanup() around each data row, so routes and counts of one row do not
// reach the next.
class tst_PaymentReceiptBuilder : public QObject {
    Q_OBJECT

private:
    // Declared before the client so that the client is destroyed first, the same order cleanup()
    // uses.
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<QtHttpClient> m_client;
    // Counts calls of the callback, not requests that reach the backend; a call the client refuses
    // is counted too.
    int m_fetches = 0;

    // The callback captures this and looks up m_client when it is called, so it must be used while
    // the fixture of the current row is alive.
    TransactionDetailFetch fetch()
    {
        return [this](qint64 orderId) {
            ++m_fetches;
            ApiRequest request;
            // Relative on purpose: joined to the base path /api/, order 501 becomes
            // /api/transaction/501, the form in which the routes are registered.
            request.path = u"transaction/%1"_s.arg(orderId);
            return m_client->send(request);
        };
    }

private slots:
    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        // A failed start leaves init() here with m_client still null; QtTest then does not run the
        // test function for that row.
        QVERIFY(m_backend->start());
        QUrl base = m_backend->baseUrl();
        // The trailing slash matters when a relative path is resolved: without it the last
        // segment, api, would be replaced.
        base.setPath(u"/api/"_s);
        m_client = std::make_unique<QtHttpClient>(base);
        // The test object lives through all rows, so the count has to be set back by hand.
        m_fetches = 0;
    }

    void cleanup()
    {
        m_client.reset();
        m_backend.reset();
    }

    void receiptFields_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QVariant>("expected");
        // One order with competing keys: two candidates for the trade number, and a blank Remarks
        // beside a numeric remark. Each row that uses it checks a single member.
        const QJsonObject full = jsonFixture("{'Id':77,'ShopName':'一号店','TerminalName':'前台','amount':'12.34',"
                                             "'couponAmount':1.5,'PaymentStr':'wxpay','PayTime':'2024-05-01 10:00:00',"
                                             "'tradeNo':'T2','ThirdId':'T1','outTradeNo':'O1','AuthCode':'AC12345',"
                                             "'cashierName':'小王','Remarks':'  ','remark':42}");
        QTest::newRow("merchant") << full << u"登录店"_s << u"merchantName"_s << QVariant(u"一号店"_s);
        QTest::newRow("terminal") << full << QString() << u"terminalName"_s << QVariant(u"前台"_s);
        QTest::newRow("order id") << full << QString() << u"orderId"_s << QVariant(qint64(77));
        // The amount is text in yuan: 12.34 times 100 gives 1234 cents. The coupon in the next row
        // is a JSON number, and 1.5 gives 150.
        QTest::newRow("yuan to cents") << full << QString() << u"amountCents"_s << QVariant(1234);
        QTest::newRow("discount") << full << QString() << u"discountCents"_s << QVariant(150);
        QTest::newRow("method display name") << full << QString() << u"paymentMethod"_s << QVariant(u"微信"_s);
        QTest::newRow("pay time") << full << QString() << u"payTime"_s << QVariant(u"2024-05-01 10:00:00"_s);
        // The order holds T2 under tradeNo and T1 under ThirdId; T1 has to win.
        QTest::newRow("ThirdId before tradeNo") << full << QString() << u"tradeNo"_s << QVariant(u"T1"_s);
        QTest::newRow("channel number") << full << QString() << u"thirdPartyOrderNo"_s << QVariant(u"O1"_s);
        QTest::newRow("terminal code") << full << QString() << u"terminalCode"_s << QVariant(u"AC12345"_s);
        QTest::newRow("cashier") << full << QString() << u"cashier"_s << QVariant(u"小王"_s);
        QTest::newRow("blank remark skipped, number read") << full << QString() << u"remark"_s << QVariant(u"42"_s);
        QTest::newRow("storeName only") << jsonFixture("{'storeName':'三号店'}") << u"登录店"_s << u"merchantName"_s
                                        << QVariant(u"三号店"_s);
        // The login shop's name is taken over with its spaces here, whereas the push payload trims
        // the shop name it is given.
        QTest::newRow("fallback untrimmed")
            << QJsonObject {} << u" 登录店 "_s << u"merchantName"_s << QVariant(u" 登录店 "_s);
        QTest::newRow("empty fallback") << QJsonObject {} << QString() << u"merchantName"_s << QVariant(QString());
        // A key already in cents beats one in yuan: the result is 995, not 300.
        QTest::newRow("cents key") << jsonFixture("{'amountCents':995,'amount':3}") << QString() << u"amountCents"_s
                                   << QVariant(995);
        QTest::newRow("missing amount") << jsonFixture("{'id':3}") << QString() << u"amountCents"_s << QVariant(0);
        QTest::newRow("payTime alias order")
            << jsonFixture("{'createTime':'c','paidAtText':'p'}") << QString() << u"payTime"_s << QVariant(u"p"_s);
        // The id may sit one level down in data and be text; it still has to arrive as the number
        // 88.
        QTest::newRow("nested order id") << jsonFixture("{'data':{'orderId':'88'}}") << QString() << u"orderId"_s
                                         << QVariant(qint64(88));
    }

    void receiptFields()
    {
        QFETCH(QJsonObject, order);
        QFETCH(QString, fallback);
        QFETCH(QString, member);
        QFETCH(QVariant, expected);
        const PaymentReceiptData d = buildPaymentReceiptData(readPaymentNotice(order), fallback);
        // Maps the member name in a row to its value, so a new row needs no new code. A new member
        // of the receipt has to be entered here before a row can name it.
        const QHash<QString, QVariant> members {
            { u"merchantName"_s, d.merchantName },
            { u"terminalName"_s, d.terminalName },
            { u"orderId"_s, d.orderId },
            { u"amountCents"_s, d.amountCents },
            { u"discountCents"_s, d.discountCents },
            { u"paymentMethod"_s, d.paymentMethod },
            { u"payTime"_s, d.payTime },
            { u"tradeNo"_s, d.tradeNo },
            { u"thirdPartyOrderNo"_s, d.thirdPartyOrderNo },
            { u"terminalCode"_s, d.terminalCode },
            { u"cashier"_s, d.cashier },
            { u"remark"_s, d.remark },
        };
        // value() returns an invalid QVariant for an unknown name; this check reports a misspelt
        // row as such instead of as a wrong receipt value.
        QVERIFY(members.contains(member));
        QCOMPARE(members.value(member), expected);
    }

    void emptyOrderGivesDefaults()
    {
        const PaymentReceiptData d = buildPaymentReceiptData(readPaymentNotice(QJsonObject {}), u"店"_s);
        QCOMPARE(d.orderId, 0);
        QCOMPARE(d.amountCents, 0);
        QCOMPARE(d.discountCents, 0);
        QVERIFY(d.paymentMethod.isEmpty() && d.payTime.isEmpty() && d.tradeNo.isEmpty() && d.remark.isEmpty());
    }

    void speechText_data()
    {
        QTest::addColumn<int>("cents");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("text");
        // This label and the next tell how the customer paid but no channel, so they are announced
        // like a missing method. The amount keeps two decimals: 100 cents is 1.00 and, further
        // down, 5 cents is 0.05.
        QTest::newRow("customer code label") << 1234 << u"付款码支付"_s << u"成功收款 12.34 元"_s;
        QTest::newRow("qr label") << 100 << u"二维码支付"_s << u"成功收款 1.00 元"_s;
        QTest::newRow("no method") << 1234 << QString() << u"成功收款 12.34 元"_s;
        QTest::newRow("wechat code") << 5 << u"wxpay"_s << u"微信收款 0.05 元"_s;
        QTest::newRow("alipay") << 99999 << u"支付宝"_s << u"支付宝收款 999.99 元"_s;
        // A method the station has no name for is announced as one word, whatever was sent.
        QTest::newRow("other method") << 250 << u" 现金 "_s << u"移动支付收款 2.50 元"_s;
        // The spoken amount comes from the cents, 567 to 5.67, and never from the 888.00 in the
        // method text. Containing a known channel name is not enough to be announced as that
        // channel.
        QTest::newRow("a sentence naming two channels")
            << 567 << u"支付宝收款 888.00 元，微信"_s << u"移动支付收款 5.67 元"_s;
        QTest::newRow("100,000 characters") << 567 << QString(100000, u'x') << u"移动支付收款 5.67 元"_s;
    }

    void speechText()
    {
        QFETCH(int, cents);
        QFETCH(QString, method);
        QFETCH(QString, text);
        QCOMPARE(paymentSpeechText(cents, method), text);
    }

    void pushPayloadStartsFromTheDetail()
    {
        m_backend->setJsonRoute("GET", u"/api/transaction/501"_s,
            jsonFixture("{'code':0,'data':{'id':501,'amount':12.5,'payTime':'2024-01-02 03:04:05',"
                        "'storeName':'远端店','openid':'o9'}}"));
        // Has to exist before the payload is built, or the check for an empty log at the end would
        // prove nothing.
        MessageCapture log;
        // The detail already has an amount, a time and a shop name, so 1250 and the local shop are
        // dropped. Method and terminal name are missing there and are added trimmed; the terminal
        // number 42 is added as text.
        const QJsonObject payload
            = buildPaymentPushPayload(fetch(), 501, 1250, u" 微信 "_s, u"本地店"_s, u" 1号机 "_s, 42);
        QCOMPARE(m_fetches, 1);
        QCOMPARE(m_backend->requestsTo(u"/api/transaction/501"_s).size(), 1);
        // Keys of the detail keep their values; only missing ones are added.
        QCOMPARE(payload,
            jsonFixture("{'id':501,'amount':12.5,'payTime':'2024-01-02 03:04:05','storeName':'远端店',"
                        "'openid':'o9','PaymentStr':'微信','TerminalName':'1号机','TerminalId':'42'}"));
        QVERIFY(log.texts(u"cashier.push"_s).isEmpty());
    }

    void pushPayloadFallsBack_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logged");
        // A code of 0 is not enough: data must be an object. This row and the next expect just the
        // prefix, leaving the wording of the error open.
        QTest::newRow("data null") << QByteArray("{\"code\":0,\"data\":null}") << 200 << u"apiError="_s;
        QTest::newRow("data array") << QByteArray("{\"code\":0,\"data\":[1]}") << 200 << u"apiError="_s;
        // HTTP succeeds here and the refusal is in the body, so the backend's own message must
        // appear in the log. Status 503 below is reported as a network error instead.
        QTest::newRow("api error") << QByteArray("{\"code\":404,\"message\":\"没有订单\"}") << 200
                                   << u"apiError= 没有订单"_s;
        QTest::newRow("bad json") << QByteArray("oops") << 200 << u"apiError= 服务器返回的数据无法识别，请稍后重试"_s;
        QTest::newRow("http error") << QByteArray("{}") << 503 << u"networkError= "_s;
    }

    void pushPayloadFallsBack()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, logged);
        FakeReply fake;
        fake.status = status;
        fake.body = reply;
        m_backend->setRoute("GET", u"/api/transaction/7"_s, fake);
        MessageCapture log;
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        // The blank terminal name and terminal number 0 must leave no keys behind, while the shop
        // name loses its spaces.
        const QJsonObject payload = buildPaymentPushPayload(fetch(), 7, 300, u"wx"_s, u" 店 "_s, u"  "_s, 0);
        const QStringList lines = log.texts(u"cashier.push"_s);
        // Also guards the calls of first() below, which need a list that is not empty.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(u"Payment push detail fetch failed, using fallback payload: orderId= 7 "_s),
            qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(logged), qPrintable(lines.first()));
        // keys() is sorted with capitals before small letters, hence amountCents at the end.
        // Comparing the full list also proves that no terminal key was added.
        QCOMPARE(
            payload.keys(), (QStringList { u"Id"_s, u"PayTime"_s, u"PaymentStr"_s, u"ShopName"_s, u"amountCents"_s }));
        QCOMPARE(payload.value(u"Id"_s), QJsonValue(u"7"_s));
        QCOMPARE(payload.value(u"amountCents"_s), QJsonValue(300));
        QCOMPARE(payload.value(u"PaymentStr"_s), QJsonValue(u"wx"_s));
        QCOMPARE(payload.value(u"ShopName"_s), QJsonValue(u"店"_s));
        QVERIFY(isLocalTimeText(payload.value(u"PayTime"_s)));
        // Read back as local time and compared in whole seconds; the window allows for rounding
        // before and a slow run after.
        const QDateTime payTime
            = QDateTime::fromString(payload.value(u"PayTime"_s).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
        QVERIFY(payTime.toSecsSinceEpoch() >= before - 1 && payTime.toSecsSinceEpoch() <= before + 5);
    }

    void noOrderIdFetchesNothing()
    {
        MessageCapture log;
        // Order id 0 means there is nothing to look up: no call, no request and no warning. The
        // empty names add no keys either, which leaves id, time and amount.
        const QJsonObject payload = buildPaymentPushPayload(fetch(), 0, 100, QString(), QString(), QString(), 0);
        QCOMPARE(m_fetches, 0);
        QVERIFY(m_backend->requests().isEmpty());
        QVERIFY(log.texts(u"cashier.push"_s).isEmpty());
        QCOMPARE(payload.value(u"Id"_s), QJsonValue(u"0"_s));
        QCOMPARE(payload.keys(), (QStringList { u"Id"_s, u"PayTime"_s, u"amountCents"_s }));
    }

    void presentKeysBlockAdditions_data()
    {
        QTest::addColumn<QJsonObject>("detail");
        QTest::addColumn<QString>("absentKey");
        QTest::newRow("amount in yuan blocks amountCents") << jsonFixture("{'amount':12.5}") << u"amountCents"_s;
        QTest::newRow("Amount") << jsonFixture("{'Amount':'1'}") << u"amountCents"_s;
        QTest::newRow("lower id") << jsonFixture("{'id':'x'}") << u"Id"_s;
        QTest::newRow("payTime") << jsonFixture("{'payTime':'later'}") << u"PayTime"_s;
        QTest::newRow("paidAtText") << jsonFixture("{'paidAtText':'t'}") << u"PayTime"_s;
        // Presence of the key decides, not its value: null here and the empty shop name in the
        // next row still block the addition.
        QTest::newRow("payType null still present") << jsonFixture("{'payType':null}") << u"PaymentStr"_s;
        QTest::newRow("shopName") << jsonFixture("{'shopName':''}") << u"ShopName"_s;
        QTest::newRow("terminalName") << jsonFixture("{'terminalName':'t'}") << u"TerminalName"_s;
        QTest::newRow("terminalId") << jsonFixture("{'terminalId':3}") << u"TerminalId"_s;
    }

    void presentKeysBlockAdditions()
    {
        QFETCH(QJsonObject, detail);
        QFETCH(QString, absentKey);
        m_backend->setJsonRoute("GET", u"/api/transaction/9"_s, QJsonObject { { "code", 0 }, { "data", detail } });
        // Each argument is usable, so the absent key can be missing just because the detail
        // blocked it.
        const QJsonObject payload = buildPaymentPushPayload(fetch(), 9, 100, u"wx"_s, u"s"_s, u"t"_s, 5);
        QVERIFY(!payload.contains(absentKey));
        // A missing key reads as undefined, which differs from null, so this also catches a null
        // entry that was dropped.
        for (auto it = detail.constBegin(); it != detail.constEnd(); ++it)
            QCOMPARE(payload.value(it.key()), it.value());
    }

    void busyClientTakesTheFallback()
    {
        // A second blocking call while one runs is refused by the client; the payload still gets built.
        m_backend->setJsonRoute("GET", u"/api/transaction/1"_s, jsonFixture("{'code':0,'data':{}}"), 200, 200);
        // This route would answer well, so a missing x in the payload shows that the detail was
        // not used.
        m_backend->setJsonRoute("GET", u"/api/transaction/2"_s, jsonFixture("{'code':0,'data':{'x':1}}"));
        QJsonObject inner;
        // Fires while send() below waits for order 1, which makes the builder's own request the
        // second one. Capturing inner by reference works because send() returns after the timer
        // has run.
        QTimer::singleShot(50, this, [&] { inner = buildPaymentPushPayload(fetch(), 2, 1, {}, {}, {}, 0); });
        ApiRequest request;
        request.path = u"transaction/1"_s;
        m_client->send(request);
        // An empty object would mean the timer did not fire during the call and the overlap was
        // not tested.
        QVERIFY(!inner.isEmpty());
        QVERIFY(!inner.contains(u"x"_s));
        QCOMPARE(inner.value(u"Id"_s), QJsonValue(u"2"_s));
    }
};

// Network replies and timers need an event loop but no GUI. The moc include has to follow because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_PaymentReceiptBuilder)
#include "tst_PaymentReceiptBuilder.moc"
