#include "backend/ApiResult.h"
#include "orders/OrderRecords.h"
#include "orders/PaymentOrderList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QJsonArray array(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

} // namespace

// The readers that turn loosely typed order records into cents, a status code and a channel key,
// alone and with the record's key set (which must not change what they read).
class tst_OrderRecords : public QObject {
    Q_OBJECT

private slots:
    void amountCents_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<qint64>("cents");

        QTest::newRow("cents field") << QByteArray(R"({"amountCents":1234,"amount":99})") << qint64(1234);
        QTest::newRow("cents field as text decides alone")
            << QByteArray(R"({"amountCents":"1234","amount":12.34})") << qint64(0);
        QTest::newRow("capitalised cents field") << QByteArray(R"({"AmountCents":5})") << qint64(5);
        QTest::newRow("yuan text") << QByteArray(R"({"amount":" 12.34 "})") << qint64(1234);
        QTest::newRow("non-numeric text moves on") << QByteArray(R"({"Amount":"abc","money":5})") << qint64(500);
        QTest::newRow("decimal digits, not the double product") << QByteArray(R"({"amount":1.005})") << qint64(101);
        QTest::newRow("half away from zero") << QByteArray(R"({"amount":12.345})") << qint64(1235);
        QTest::newRow("negative half") << QByteArray(R"({"amount":-0.005})") << qint64(-1);
        QTest::newRow("below half a cent") << QByteArray(R"({"amount":0.004})") << qint64(0);
        QTest::newRow("nothing") << QByteArray(R"({"amount":null,"money":true})") << qint64(0);
    }

    void amountCents()
    {
        QFETCH(QByteArray, order);
        QFETCH(qint64, cents);
        const QJsonObject record = QJsonDocument::fromJson(order).object();
        const JsonRead::KeySet held(record);
        QCOMPARE(orderFieldAmountCents(record), cents);
        QCOMPARE(orderFieldAmountCents(record, &held), cents);
    }

    void couponAndRefundCents_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<qint64>("coupon");
        QTest::addColumn<qint64>("refund");

        QTest::newRow("coupon aliases") << QByteArray(R"({"couponAmount":"x","coupon_fee":"2.50"})") << qint64(250)
                                        << qint64(0);
        QTest::newRow("null total leads to the list, the lower-case total unread")
            << QByteArray(R"({"RefundAmount":null,"refundAmount":3,"RefundList":[{"Amount":1}]})") << qint64(0)
            << qint64(100);
        QTest::newRow("list entries rounded one by one")
            << QByteArray(R"({"refundList":[{"amount":"0.105"},{"Amount":0.2},7]})") << qint64(0) << qint64(31);
        QTest::newRow("total text wins over the list")
            << QByteArray(R"({"refundAmount":"4","refundList":[{"amount":9}]})") << qint64(0) << qint64(400);
    }

    void couponAndRefundCents()
    {
        QFETCH(QByteArray, order);
        QFETCH(qint64, coupon);
        QFETCH(qint64, refund);
        const QJsonObject record = QJsonDocument::fromJson(order).object();
        const JsonRead::KeySet held(record);
        QCOMPARE(orderFieldCouponCents(record), coupon);
        QCOMPARE(orderFieldRefundCents(record), refund);
        QCOMPARE(orderFieldCouponCents(record, &held), coupon);
        QCOMPARE(orderFieldRefundCents(record, &held), refund);
    }

    void statusCode_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("paid");

        QTest::newRow("no status") << QByteArray("{}") << 1 << true;
        QTest::newRow("number 0") << QByteArray(R"({"status":0})") << 0 << false;
        QTest::newRow("wait") << QByteArray(R"({"Status":"wait"})") << 0 << false;
        QTest::newRow("PENDING with blanks") << QByteArray(R"({"status":" PENDING "})") << 0 << false;
        QTest::newRow("refund in any case") << QByteArray(R"({"status":"Part_REFUNDED"})") << 2 << true;
        QTest::newRow("wait_pay") << QByteArray(R"({"status":"wait_pay"})") << 0 << false;
        QTest::newRow("Status null is used") << QByteArray(R"({"Status":null,"status":0})") << 1 << true;
        QTest::newRow("fraction") << QByteArray(R"({"status":1.5})") << 0 << false;
        QTest::newRow("failed 3") << QByteArray(R"({"status":3})") << 3 << false;
        QTest::newRow("failed -1") << QByteArray(R"({"status":-1})") << -1 << false;
        QTest::newRow("paid text") << QByteArray(R"({"status":" 1 "})") << 1 << true;
        QTest::newRow("refunded text") << QByteArray(R"({"Status":"2"})") << 2 << true;
        QTest::newRow("failed text 3") << QByteArray(R"({"status":"3"})") << 3 << false;
        QTest::newRow("failed text -1") << QByteArray(R"({"status":"-1"})") << -1 << false;
        QTest::newRow("FAILED") << QByteArray(R"({"status":"FAILED"})") << failedStatusCode << false;
        QTest::newRow("payment failed") << QByteArray(R"({"status":"支付失败"})") << failedStatusCode << false;
        QTest::newRow("payment did not succeed")
            << QByteArray(R"({"status":"支付没有成功"})") << failedStatusCode << false;
        QTest::newRow("closed") << QByteArray(R"({"status":"CLOSED"})") << failedStatusCode << false;
        QTest::newRow("payment succeeded") << QByteArray(R"({"status":"支付成功"})") << 1 << true;
        QTest::newRow("word of no state") << QByteArray(R"({"status":"true"})") << 1 << true;
    }

    void statusCode()
    {
        QFETCH(QByteArray, order);
        QFETCH(int, code);
        QFETCH(bool, paid);
        const QJsonObject record = QJsonDocument::fromJson(order).object();
        const JsonRead::KeySet held(record);
        QCOMPARE(orderStatusCode(record), code);
        QCOMPARE(orderStatusCode(record, &held), code);
        QCOMPARE(isPaidStatusCode(code), paid);
    }

    void summary_data()
    {
        QTest::addColumn<QByteArray>("orders");
        QTest::addColumn<int>("count");
        QTest::addColumn<qint64>("cents");

        QTest::newRow("empty") << QByteArray("[]") << 0 << qint64(0);
        QTest::newRow("coupon and refund cover one order each")
            << QByteArray(R"([{"amount":10},{"amount":10,"CouponAmount":10},{"amount":10,"RefundAmount":10}])") << 3
            << qint64(1000);
        QTest::newRow("failed payments neither count nor add")
            << QByteArray(R"([{"status":1,"amount":5},{"status":3,"amount":7},{"status":-1,"amount":9}])") << 1
            << qint64(500);
        QTest::newRow("failed payments sent as texts neither count nor add") << QByteArray(
            R"([{"status":"3","amount":7},{"status":"-1","amount":9},{"status":"FAILED","amount":11},)"
            R"({"status":"支付失败","amount":13},{"status":1,"amount":5},)"
            R"({"status":2,"amount":10,"refundAmount":4}])") << 2 << qint64(1100);
        QTest::newRow("unpaid left out, refunded part counts")
            << QByteArray(R"([{"status":0,"amount":8},{"status":2,"amount":10,"refundAmount":4}])") << 1 << qint64(600);
        QTest::newRow("non-objects are paid orders of nothing") << QByteArray(R"([1,"x"])") << 2 << qint64(0);
    }

    void summary()
    {
        QFETCH(QByteArray, orders);
        QFETCH(int, count);
        QFETCH(qint64, cents);
        const QJsonArray array = QJsonDocument::fromJson(orders).array();
        const PaidOrderSummary summary = summarizePaidOrders(array);
        QCOMPARE(summary.count, count);
        QCOMPARE(summary.netCents, cents);
        // The controller takes the summary from the page list's one read of the rows.
        QCOMPARE(PaymentOrderList::fromRecords(array).paidSummary(), summary);
    }

    // Any split of a list, ends beyond it included, adds up to the summary of the whole.
    void summaryOfParts_data() { summary_data(); }

    void summaryOfParts()
    {
        QFETCH(QByteArray, orders);
        QFETCH(int, count);
        QFETCH(qint64, cents);
        const QJsonArray array = QJsonDocument::fromJson(orders).array();
        for (qsizetype middle = -1; middle <= array.size() + 1; ++middle) {
            PaidOrderSummary parts = summarizePaidOrders(array, -1, middle);
            parts += summarizePaidOrders(array, std::max<qsizetype>(middle, 0), array.size() + 1);
            QCOMPARE(parts, (PaidOrderSummary { count, cents }));
        }
    }

    void channelKey_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");

        QTest::newRow("wechat with blanks") << u"  WeChat "_s << u"wx"_s;
        QTest::newRow("alipay capitals") << u"ALIPAY"_s << u"alipay"_s;
        QTest::newRow("unpay") << u"UnPay"_s << u"unionpay"_s;
        QTest::newRow("e-cny") << u"E-CNY"_s << u"dc"_s;
        QTest::newRow("lakala scan") << u"Lakala_Mis_Scan"_s << u"lakala"_s;
        QTest::newRow("weixin word") << u"微信扫码"_s << u"wx"_s;
        QTest::newRow("cloud quickpass") << u"云闪付"_s << u"unionpay"_s;
        QTest::newRow("digital currency") << u"数字货币"_s << u"dc"_s;
        QTest::newRow("lakala pos word") << u"拉卡拉POS"_s << u"lakala"_s;
        QTest::newRow("weixin before alipay") << u"微信支付宝"_s << u"wx"_s;
        QTest::newRow("english keys whole only") << u"wechatpay"_s << u"wechatpay"_s;
        QTest::newRow("other") << u"Cash"_s << u"cash"_s;
        QTest::newRow("blank") << u"  "_s << QString();
        QTest::newRow("all") << u"ALL"_s << u"all"_s;
    }

    void channelKey()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(paymentChannelKey(text), key);
    }

    void orderMethod_data()
    {
        QTest::addColumn<QByteArray>("order");
        QTest::addColumn<QString>("key");

        QTest::newRow("blank display text skipped")
            << QByteArray(R"({"PaymentStr":" ","payType":"alipay"})") << u"alipay"_s;
        QTest::newRow("numeric code not read") << QByteArray(R"({"payType":3})") << QString();
        QTest::newRow("display text first")
            << QByteArray(R"({"payType":"alipay","paymentMethodStr":"微信支付"})") << u"wx"_s;
    }

    void orderMethod()
    {
        QFETCH(QByteArray, order);
        QFETCH(QString, key);
        const QJsonObject record = QJsonDocument::fromJson(order).object();
        const JsonRead::KeySet held(record);
        QCOMPARE(orderFieldPaymentMethod(record), key);
        QCOMPARE(orderFieldPaymentMethod(record, &held), key);
    }

    void filterByPayType_data()
    {
        QTest::addColumn<QString>("payType");
        QTest::addColumn<QByteArray>("kept");

        const char* records = R"([{"id":1,"payType":"wechat"},{"id":2,"payType":"alipay"},{"id":3},5])";
        QTest::newRow("all with blanks keeps everything") << u" All "_s << QByteArray(records);
        QTest::newRow("empty keeps everything") << QString() << QByteArray(records);
        QTest::newRow("wx") << u"wx"_s << QByteArray(R"([{"id":1,"payType":"wechat"}])");
        QTest::newRow("chinese filter") << u"微信"_s << QByteArray(R"([{"id":1,"payType":"wechat"}])");
        QTest::newRow("alipay") << u"alipay"_s << QByteArray(R"([{"id":2,"payType":"alipay"}])");
    }

    void filterByPayType()
    {
        QFETCH(QString, payType);
        QFETCH(QByteArray, kept);
        const QJsonArray records = array(R"([{"id":1,"payType":"wechat"},{"id":2,"payType":"alipay"},{"id":3},5])");
        QCOMPARE(filterOrdersByPayType(records, payType), QJsonDocument::fromJson(kept).array());
    }

    void orderFromDetailAnswer_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("order");

        QTest::newRow("the object itself")
            << QByteArray(R"({"id":7,"amount":1})") << QByteArray(R"({"id":7,"amount":1})");
        QTest::newRow("wrapped") << QByteArray(R"({"code":"x","Transaction":{"id":7}})") << QByteArray(R"({"id":7})");
        QTest::newRow("order before detail")
            << QByteArray(R"({"detail":{"id":8},"order":{"id":7}})") << QByteArray(R"({"id":7})");
        QTest::newRow("a list is no order") << QByteArray(R"({"rows":[{"id":7}]})") << QByteArray("{}");
        QTest::newRow("an array") << QByteArray(R"([{"id":7}])") << QByteArray("{}");
    }

    void orderFromDetailAnswer()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, order);
        ApiResult result;
        result.code = 0;
        const QJsonDocument document = QJsonDocument::fromJson(data);
        result.setData(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
        QCOMPARE(orderRecordFromResult(result), object(order.constData()));
    }
};

QTEST_GUILESS_MAIN(tst_OrderRecords)
#include "tst_OrderRecords.moc"
