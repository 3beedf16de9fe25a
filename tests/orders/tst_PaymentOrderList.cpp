// The payment list's rules over records as backends send them and as they go wrong: every record's
// status, amounts, cents, sort time, customer name and method text, the rows each filter keeps and
// their order, the summary figures and the column facts. Times are local: the cases are written for
// Asia/Shanghai.
#include "orders/PaymentOrderList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// Records as backends send them, and as they go wrong: aliases, blanks, nulls, texts for numbers,
// numbers for texts, refund lists, customer forms as objects, arrays and JSON text (its quotes
// written as \u0022, which moc reads where it misreads an escaped quote in a raw string).
const char* const variedList = R"([
 {"id":1,"amount":12.5,"status":1,"payType":"wechat","payTime":"2026-12-13 09:00:00"},
 {"id":2,"Amount":"12.50","amount":3,"Status":"SUCCESS","PayType":"WX","payTime":"2026-12-13 09:00:00"},
 {"id":3,"amountCents":1999,"amount":99,"status":"2","payType":"Alipay","createTime":"2026-12-13 10:00:00"},
 {"id":4,"AmountCents":"250","status":" paid ","payType":"微信支付","PayTime":"","payTime":"2026/12/13 08:00:00"},
 {"id":5,"amount":" 7 ","status":"支付成功","paymentStr":"云闪付","payTime":1765590000},
 {"id":6,"amount":"1.","status":"已支付","payType":"unionpay","payTime":1765590000000},
 {"id":7,"amount":".5","status":"refund","payType":"dc","payTime":"2026-12-13 11:00:00"},
 {"id":8,"amount":"+3","status":"部分退款","payType":"数字人民币","payTime":"2026-12-13T11:30:00"},
 {"id":9,"amount":"-0","status":"待支付","payType":"lakala_mis_card","payTime":"2026-12-13 07:00:00"},
 {"id":10,"amount":"1e2","status":"pending","payType":"拉卡拉","payTime":"2026-12-13 07:00:01"},
 {"id":11,"amount":"12,50","status":"WAIT","payType":"cash","payTime":"2026-12-13 07:00:02"},
 {"id":12,"amount":"1.2.3","status":"未支付","payType":"SomeLongChannel","payTime":"2026-12-13 07:00:03"},
 {"id":13,"amount":"¥12","status":0,"payTime":"2026-12-13 07:00:04"},
 {"id":14,"amount":"","money":4.25,"status":1,"payTime":"2026-12-13 07:00:05"},
 {"id":15,"amount":null,"totalAmount":"8.8","status":3,"payType":7,"payTime":"2026-12-13 07:00:06"},
 {"id":16,"amount":true,"status":"foo","payType":true,"payTime":"2026-12-13 07:00:07"},
 {"id":17,"amount":{},"status":true,"payType":{"a":1},"payTime":"2026-12-13 07:00:08"},
 {"id":18,"amount":[5],"status":{},"payTime":"2026-12-13 07:00:09"},
 {"id":19,"amount":[],"status":"0","payTime":"2026-12-13 07:00:10"},
 {"id":20,"amount":[1,2],"status":-0,"payType":"  ","payTime":"2026-12-13 07:00:11"},
 {"id":21,"amount":"   ","status":1,"payType":"  Alipay  ","payTime":"2026-12-13 07:00:12"},
 {"id":22,"amount":10,"couponAmount":2.5,"status":1,"payTime":"2026-12-13 07:00:13"},
 {"id":23,"amount":10,"CouponAmount":"","coupon_fee":"1.25","Discount":9,"status":1,"payTime":"2026-12-13 07:00:14"},
 {"id":24,"amount":10,"discount":{},"status":2,"payTime":"2026-12-13 07:00:15"},
 {"id":25,"amount":10,"refundAmount":"3.3","couponAmount":1,"status":2,"payTime":"2026-12-13 07:00:16"},
 {"id":26,"amount":10,"RefundList":[{"Amount":1.5},{"amount":"0.5"},{"Amount":"","amount":2},5,null,{"Amount":"-"}],
  "status":1,"payTime":"2026-12-13 07:00:17"},
 {"id":27,"amount":10,"RefundList":"x","refundList":[{"Amount":4}],"status":1,"payTime":"2026-12-13 07:00:18"},
 {"id":28,"amount":10,"refund_amount":0,"refunds":[{"Amount":6}],"status":1,"payTime":"2026-12-13 07:00:19"},
 {"id":29,"amount":10.1,"fee":"0.06","ServiceFee":1,"status":1,"payTime":"2026-12-13 07:00:20"},
 {"id":30,"amount":1.005,"Poundage":["0.5"],"status":1,"payTime":"2026-12-13 07:00:21"},
 {"id":31,"amount":0.1,"status":1,"UserForm":{"name":"张三"},"payTime":"2026-12-13 07:00:22"},
 {"id":32,"amount":0.2,"status":1,"userForm":"{\u0022Name\u0022:\u0022李四\u0022}","payTime":"2026-12-13 07:00:23"},
 {"id":33,"amount":0.3,"status":1,"UserForm":{"name":"  "},"customerName":"王五","payTime":"2026-12-13 07:00:24"},
 {"id":34,"amount":0.4,"status":1,"UserForm":{},"customerForm":[{"name":"x"}],"payTime":"2026-12-13 07:00:25"},
 {"id":35,"amount":0.5,"status":1,"UserForm":"not json","CustomerForm":"  ","name":"   ","payTime":"2026-12-13 07:00:26"},
 {"id":36,"amount":0.6,"status":1,"CustomerName":0,"payTime":"2026-12-13 07:00:27"},
 {"id":37,"amount":0.7,"status":1,"CustomerName":"","name":[],"payTime":"2026-12-13 07:00:28"},
 {"id":38,"amount":0.8,"status":1,"userName":["x"],"payTime":"2026-12-13 07:00:29"},
 {"id":39,"amount":0.9,"status":1,"customerInfo":"{\u0022realName\u0022:\u0022\u0022}","Name":[null],"payTime":"2026-12-13 07:00:30"},
 {"id":40,"amount":12.49,"status":1,"payTime":"2026-12-13 07:00:31"},
 {"id":41,"amount":12.495,"status":1,"payTime":"2026-12-13 07:00:32"},
 {"id":42,"amount":20,"status":1,"time":"2026-12-13 07:00:33"},
 {"id":43,"amount":20,"status":1},
 {"id":44,"status":1,"payTime":null,"createdAt":"2026-12-13 07:00:34"},
 {"id":45,"amount":6,"status":"支付没有成功","payTime":"2026-12-13 07:00:35"},
 {"id":46,"amount":7,"status":"未支付成功","payTime":"2026-12-13 07:00:36"},
 "not a record",
 null
])";

// The varied list newest first: equal and missing times keep the list's order.
const QList<int> variedNewestFirst { 7, 6, 2, 0, 1, 3, 45, 44, 43, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29,
    28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 4, 5, 42, 46, 47 };

QJsonArray variedRecords()
{
    return QJsonDocument::fromJson(QByteArray(variedList)).array();
}

QJsonValue varied(int index)
{
    return variedRecords().at(index);
}

QJsonValue record(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

} // namespace

class tst_PaymentOrderList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recordValues_data();
    void recordValues();
    void takings_data();
    void takings();
    void rowsAndSummary_data();
    void rowsAndSummary();
    void statusTexts_data();
    void statusTexts();
    void times_data();
    void times();
    void amountFilter_data();
    void amountFilter();
    void averageTicketExclusion();
    void partsReadOnThreadsMatchOneRead();
    void recordsReadAlikeInAnyOrder();
};

void tst_PaymentOrderList::initTestCase()
{
    qputenv("TZ", "Asia/Shanghai");
    tzset();
}

void tst_PaymentOrderList::recordValues_data()
{
    QTest::addColumn<QJsonValue>("record");
    QTest::addColumn<QVariant>("status");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("coupon");
    QTest::addColumn<double>("refund");
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("cents");
    QTest::addColumn<double>("sortMillis");
    QTest::addColumn<QString>("customerName");
    QTest::addColumn<QString>("methodText");

    QTest::newRow("varied 0") << varied(0) << QVariant(1.0) << 12.5 << 0.0 << 0.0 << 0.0 << 1250.0 << 1797123600000.0
                              << u""_s << u"微信"_s;
    QTest::newRow("varied 1") << varied(1) << QVariant(1.0) << 12.5 << 0.0 << 0.0 << 0.0 << 1250.0 << 1797123600000.0
                              << u""_s << u"微信"_s;
    QTest::newRow("varied 2") << varied(2) << QVariant(2.0) << 19.99 << 0.0 << 0.0 << 0.0 << 1999.0 << 1797127200000.0
                              << u""_s << u"支付宝"_s;
    QTest::newRow("varied 3") << varied(3) << QVariant(1.0) << 2.5 << 0.0 << 0.0 << 0.0 << 250.0 << 1797120000000.0
                              << u""_s << u"微信"_s;
    QTest::newRow("varied 4") << varied(4) << QVariant(1.0) << 7.0 << 0.0 << 0.0 << 0.0 << 700.0 << 1765590000000.0
                              << u""_s << u"银联"_s;
    QTest::newRow("varied 5") << varied(5) << QVariant(1.0) << 1.0 << 0.0 << 0.0 << 0.0 << 100.0 << 1765590000000.0
                              << u""_s << u"银联"_s;
    QTest::newRow("varied 6") << varied(6) << QVariant(2.0) << 0.5 << 0.0 << 0.0 << 0.0 << 50.0 << 1797130800000.0
                              << u""_s << u"数字人民币"_s;
    QTest::newRow("varied 7") << varied(7) << QVariant(2.0) << 3.0 << 0.0 << 0.0 << 0.0 << 300.0 << 1797132600000.0
                              << u""_s << u"数字人民币"_s;
    QTest::newRow("varied 8") << varied(8) << QVariant(0.0) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1797116400000.0
                              << u""_s << u"拉卡拉POS"_s;
    QTest::newRow("varied 9") << varied(9) << QVariant(0.0) << 100.0 << 0.0 << 0.0 << 0.0 << 10000.0 << 1797116401000.0
                              << u""_s << u"拉卡拉POS"_s;
    QTest::newRow("varied 10") << varied(10) << QVariant(0.0) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1797116402000.0
                               << u""_s << u"cash"_s;
    QTest::newRow("varied 11") << varied(11) << QVariant(0.0) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1797116403000.0
                               << u""_s << u"somelongchannel"_s;
    QTest::newRow("varied 12") << varied(12) << QVariant(0.0) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1797116404000.0
                               << u""_s << u""_s;
    QTest::newRow("varied 13") << varied(13) << QVariant(1.0) << 4.25 << 0.0 << 0.0 << 0.0 << 425.0 << 1797116405000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 14") << varied(14) << QVariant(3.0) << 8.8 << 0.0 << 0.0 << 0.0 << 880.0 << 1797116406000.0
                               << u""_s << u"7"_s;
    QTest::newRow("varied 15") << varied(15) << QVariant() << 1.0 << 0.0 << 0.0 << 0.0 << 100.0 << 1797116407000.0
                               << u""_s << u"true"_s;
    QTest::newRow("varied 16") << varied(16) << QVariant() << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1797116408000.0
                               << u""_s << u"[object object]"_s;
    QTest::newRow("varied 17") << varied(17) << QVariant() << 5.0 << 0.0 << 0.0 << 0.0 << 500.0 << 1797116409000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 18") << varied(18) << QVariant(0.0) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1797116410000.0
                               << u""_s << u""_s;
    QTest::newRow("varied 19") << varied(19) << QVariant(0.0) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1797116411000.0
                               << u""_s << u""_s;
    QTest::newRow("varied 20") << varied(20) << QVariant(1.0) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1797116412000.0
                               << u""_s << u"支付宝"_s;
    QTest::newRow("varied 21") << varied(21) << QVariant(1.0) << 10.0 << 2.5 << 0.0 << 0.0 << 1000.0 << 1797116413000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 22") << varied(22) << QVariant(1.0) << 10.0 << 1.25 << 0.0 << 0.0 << 1000.0 << 1797116414000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 23") << varied(23) << QVariant(2.0) << 10.0 << 0.0 << 0.0 << 0.0 << 1000.0 << 1797116415000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 24") << varied(24) << QVariant(2.0) << 10.0 << 1.0 << 3.3 << 0.0 << 1000.0 << 1797116416000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 25") << varied(25) << QVariant(1.0) << 10.0 << 0.0 << 4.0 << 0.0 << 1000.0 << 1797116417000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 26") << varied(26) << QVariant(1.0) << 10.0 << 0.0 << 0.0 << 0.0 << 1000.0 << 1797116418000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 27") << varied(27) << QVariant(1.0) << 10.0 << 0.0 << 0.0 << 0.0 << 1000.0 << 1797116419000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 28") << varied(28) << QVariant(1.0) << 10.1 << 0.0 << 0.0 << 0.06 << 1010.0 << 1797116420000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 29") << varied(29) << QVariant(1.0) << 1.005 << 0.0 << 0.0 << 0.0 << 101.0 << 1797116421000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 30") << varied(30) << QVariant(1.0) << 0.1 << 0.0 << 0.0 << 0.0 << 10.0 << 1797116422000.0
                               << u"张三"_s << u"移动支付"_s;
    QTest::newRow("varied 31") << varied(31) << QVariant(1.0) << 0.2 << 0.0 << 0.0 << 0.0 << 20.0 << 1797116423000.0
                               << u"李四"_s << u"移动支付"_s;
    QTest::newRow("varied 32") << varied(32) << QVariant(1.0) << 0.3 << 0.0 << 0.0 << 0.0 << 30.0 << 1797116424000.0
                               << u"王五"_s << u"移动支付"_s;
    QTest::newRow("varied 33") << varied(33) << QVariant(1.0) << 0.4 << 0.0 << 0.0 << 0.0 << 40.0 << 1797116425000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 34") << varied(34) << QVariant(1.0) << 0.5 << 0.0 << 0.0 << 0.0 << 50.0 << 1797116426000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 35") << varied(35) << QVariant(1.0) << 0.6 << 0.0 << 0.0 << 0.0 << 60.0 << 1797116427000.0
                               << u"0"_s << u"移动支付"_s;
    QTest::newRow("varied 36") << varied(36) << QVariant(1.0) << 0.7 << 0.0 << 0.0 << 0.0 << 70.0 << 1797116428000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 37") << varied(37) << QVariant(1.0) << 0.8 << 0.0 << 0.0 << 0.0 << 80.0 << 1797116429000.0
                               << u"x"_s << u"移动支付"_s;
    QTest::newRow("varied 38") << varied(38) << QVariant(1.0) << 0.9 << 0.0 << 0.0 << 0.0 << 90.0 << 1797116430000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 39") << varied(39) << QVariant(1.0) << 12.49 << 0.0 << 0.0 << 0.0 << 1249.0 << 1797116431000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 40") << varied(40) << QVariant(1.0) << 12.495 << 0.0 << 0.0 << 0.0 << 1250.0
                               << 1797116432000.0 << u""_s << u"移动支付"_s;
    QTest::newRow("varied 41") << varied(41) << QVariant(1.0) << 20.0 << 0.0 << 0.0 << 0.0 << 2000.0 << 1797116433000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 42") << varied(42) << QVariant(1.0) << 20.0 << 0.0 << 0.0 << 0.0 << 2000.0 << 0.0 << u""_s
                               << u"移动支付"_s;
    QTest::newRow("varied 43") << varied(43) << QVariant(1.0) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 1797116434000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 44") << varied(44) << QVariant() << 6.0 << 0.0 << 0.0 << 0.0 << 600.0 << 1797116435000.0
                               << u""_s << u"移动支付"_s;
    QTest::newRow("varied 45") << varied(45) << QVariant(0.0) << 7.0 << 0.0 << 0.0 << 0.0 << 700.0 << 1797116436000.0
                               << u""_s << u""_s;
    QTest::newRow("varied 46") << varied(46) << QVariant() << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << u""_s
                               << u"移动支付"_s;
    QTest::newRow("varied 47") << varied(47) << QVariant() << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << u""_s
                               << u"移动支付"_s;
    QTest::newRow("an amount named infinity") << record(u"{\"amount\":\"Infinity\"}"_s) << QVariant() << qInf() << 0.0
                                              << 0.0 << 0.0 << qInf() << 0.0 << u""_s << u"移动支付"_s;
    // The fee is the workbook's: yuan in decimals under its own keys, prorated after a refund and
    // none for an order that brought nothing in.
    QTest::newRow("a fee in hexadecimal") << record(u"{\"amount\":1,\"fee\":\"0x10\"}"_s) << QVariant() << 1.0 << 0.0
                                          << 0.0 << 0.0 << 100.0 << 0.0 << u""_s << u"移动支付"_s;
    QTest::newRow("a fee refunded in part")
        << record(uR"({"Status":2,"amount":12.5,"refundAmount":5,"fee":0.05})"_s) << QVariant(2.0) << 12.5 << 0.0 << 5.0
        << 0.03 << 1250.0 << 0.0 << u""_s << u"移动支付"_s;
    QTest::newRow("a fee refunded in full")
        << record(uR"({"Status":2,"amount":45,"refundAmount":45,"fee":0.17})"_s) << QVariant(2.0) << 45.0 << 0.0 << 45.0
        << 0.0 << 4500.0 << 0.0 << u""_s << u"移动支付"_s;
    QTest::newRow("a fee of a refused payment") << record(uR"({"Status":3,"amount":26,"fee":0.1})"_s) << QVariant(3.0)
                                                << 26.0 << 0.0 << 0.0 << 0.0 << 2600.0 << 0.0 << u""_s << u"移动支付"_s;
    QTest::newRow("a coupon with no digits but letters")
        << record(u"{\"amount\":1,\"coupon_fee\":\"n/a\"}"_s) << QVariant() << 1.0 << 0.0 << 0.0 << 0.0 << 100.0 << 0.0
        << u""_s << u"移动支付"_s;
    QTest::newRow("an amount ending in a no-break space")
        << record(u"{\"amount\":\"12\u00a0\"}"_s) << QVariant() << 12.0 << 0.0 << 0.0 << 0.0 << 1200.0 << 0.0 << u""_s
        << u"移动支付"_s;
    QTest::newRow("a status in an array") << record(u"{\"status\":[1]}"_s) << QVariant(1.0) << 0.0 << 0.0 << 0.0 << 0.0
                                          << 0.0 << 0.0 << u""_s << u"移动支付"_s;
    QTest::newRow("a fractional payment method number")
        << record(u"{\"payType\":1.5}"_s) << QVariant() << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << u""_s << u"1.5"_s;
    QTest::newRow("a time of twelve digits") << record(u"{\"payTime\":\"202612130900\"}"_s) << QVariant() << 0.0 << 0.0
                                             << 0.0 << 0.0 << 0.0 << 1797123600000.0 << u""_s << u"移动支付"_s;
    QTest::newRow("method WX") << record(u"{\"payType\":\"WX\",\"status\":1}"_s) << QVariant(1.0) << 0.0 << 0.0 << 0.0
                               << 0.0 << 0.0 << 0.0 << u""_s << u"微信"_s;
    QTest::newRow("method Cash as sent") << record(u"{\"channel\":\"Cash\",\"status\":1}"_s) << QVariant(1.0) << 0.0
                                         << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << u""_s << u"cash"_s;
    QTest::newRow("no method, paid") << record(u"{\"status\":1}"_s) << QVariant(1.0) << 0.0 << 0.0 << 0.0 << 0.0 << 0.0
                                     << 0.0 << u""_s << u"移动支付"_s;
    QTest::newRow("no method, no status")
        << record(u"{}"_s) << QVariant() << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << u""_s << u"移动支付"_s;
    QTest::newRow("no method, pending") << record(u"{\"status\":0}"_s) << QVariant(0.0) << 0.0 << 0.0 << 0.0 << 0.0
                                        << 0.0 << 0.0 << u""_s << u""_s;
    QTest::newRow("method 云闪付") << record(u"{\"PayTypeStr\":\"云闪付\",\"status\":1}"_s) << QVariant(1.0) << 0.0
                                   << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << u""_s << u"银联"_s;
}

void tst_PaymentOrderList::recordValues()
{
    QFETCH(QJsonValue, record);
    QFETCH(QVariant, status);
    QFETCH(double, amount);
    QFETCH(double, coupon);
    QFETCH(double, refund);
    QFETCH(double, fee);
    QFETCH(double, cents);
    QFETCH(double, sortMillis);
    QFETCH(QString, customerName);
    QFETCH(QString, methodText);

    const PaymentOrderList::Values values = PaymentOrderList::readValues(record);
    QCOMPARE(values.status.has_value(), status.isValid());
    if (status.isValid())
        QCOMPARE(*values.status, status.toDouble());
    // Exact equality: the same binary values summed and rounded the same way everywhere.
    QCOMPARE(values.amountYuan, amount);
    QCOMPARE(values.couponYuan, coupon);
    QCOMPARE(values.refundYuan, refund);
    QCOMPARE(values.feeYuan, fee);
    QCOMPARE(PaymentOrderList::pageYuanToCents(values.amountYuan), cents);
    QCOMPARE(values.sortMillis, sortMillis);
    QCOMPARE(values.customerName, customerName);
    QCOMPARE(values.methodText, methodText);

    // The list keeps the same reading.
    const PaymentOrderList::Record kept = PaymentOrderList::readRecord(record);
    const double number = status.toDouble();
    const int kind = !status.isValid()              ? PaymentOrderList::statusNone
        : number == 0 || number == 1 || number == 2 ? int(number)
                                                    : PaymentOrderList::statusOther;
    QCOMPARE(kept.status, kind);
    QCOMPARE(kept.amountYuan, amount);
    QCOMPARE(kept.couponYuan, coupon);
    QCOMPARE(kept.refundYuan, refund);
    QCOMPARE(kept.feeYuan, fee);
    QCOMPARE(kept.amountCents, cents);
    QCOMPARE(kept.sortMillis, sortMillis);
    QCOMPARE(kept.hasCustomerName, !customerName.isEmpty());
    QCOMPARE(kept.methodTextLength, methodText.size());
}

void tst_PaymentOrderList::takings_data()
{
    QTest::addColumn<QJsonValue>("record");
    QTest::addColumn<bool>("effective");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("receivable");
    QTest::addColumn<double>("closesAt"); // NaN: never closes by time

    const double never = qQNaN();
    // 2024-03-01 05:00:00 in Shanghai.
    const double created = 1709240400000.0;
    QTest::newRow("paid") << record(uR"({"Status":1,"Amount":10,"CouponAmount":1,"Fee":0.5})"_s) << true << 9.0 << 8.5
                          << never;
    QTest::newRow("refunded in part") << record(uR"({"Status":1,"Amount":10,"RefundAmount":2.5,"Fee":0.1})"_s) << true
                                      << 7.5 << 7.4 << never;
    QTest::newRow("awaiting its refund") << record(uR"({"status":"待退款","Amount":10})"_s) << true << 10.0 << 10.0
                                         << never;
    QTest::newRow("failed") << record(uR"({"Status":3,"Amount":10})"_s) << false << 10.0 << 0.0 << never;
    QTest::newRow("pending closes half an hour after creation")
        << record(uR"({"Status":0,"Amount":10,"CreateTime":"2024-03-01 05:00:00"})"_s) << false << 0.0 << 0.0
        << created + 30 * 60 * 1000;
    QTest::newRow("pending without a time never closes")
        << record(uR"({"Status":"wait","Amount":10})"_s) << false << 0.0 << 0.0 << never;
    QTest::newRow("refund beyond the amount leaves nothing")
        << record(uR"({"Status":2,"Amount":10,"refunds":[{"amount":12}]})"_s) << true << 0.0 << 0.0 << never;
}

void tst_PaymentOrderList::takings()
{
    QFETCH(QJsonValue, record);
    QFETCH(bool, effective);
    QFETCH(double, net);
    QFETCH(double, receivable);
    QFETCH(double, closesAt);
    const PaymentOrderList::Values values = PaymentOrderList::readValues(record);
    QCOMPARE(values.effective(), effective);
    QCOMPARE(values.netYuan(), net);
    QCOMPARE(values.receivableYuan(), receivable);
    if (std::isnan(closesAt))
        QVERIFY(std::isnan(values.closesAtMillis()));
    else
        QCOMPARE(values.closesAtMillis(), closesAt);
}

void tst_PaymentOrderList::rowsAndSummary_data()
{
    QTest::addColumn<bool>("discountOnly");
    QTest::addColumn<bool>("refundOnly");
    QTest::addColumn<double>("minCents");
    QTest::addColumn<double>("maxCents");
    QTest::addColumn<QVariantList>("exclude");
    QTest::addColumn<QList<int>>("filtered");
    // count, total, refundCount, refundTotal, feeTotal, discountCount, discountTotal, receivableTotal,
    // averageCount, averageTotal, averageTicket
    QTest::addColumn<QList<double>>("summary");
    QTest::addColumn<bool>("filteredCustomerName");
    QTest::addColumn<int>("filteredMethodTextLength");

    QTest::newRow("no filter") << false << false << -1.0 << -1.0 << QVariantList {}
                               << QList<int> { 7, 6, 2, 0, 1, 3, 45, 44, 43, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31,
                                      30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11,
                                      10, 9, 8, 4, 5, 42, 46, 47 }
                               << QList<double> { 33, 213.82999999999998, 2, 7.3, 0.06, 3, 4.75, 201.71999999999997, 33,
                                      213.82999999999998, 6.4796969696969695 }
                               << true << 15;
    QTest::newRow("no filter, averages without 10 and 12.50")
        << false << false << -1.0 << -1.0 << QVariantList { 1000, 1250 }
        << QList<int> { 7, 6, 2, 0, 1, 3, 45, 44, 43, 41, 40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26,
               25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 4, 5, 42, 46, 47 }
        << QList<double> { 33, 213.82999999999998, 2, 7.3, 0.06, 3, 4.75, 201.71999999999997, 23, 106.335,
               4.623260869565217 }
        << true << 15;
    QTest::newRow("discount only") << true << false << -1.0 << -1.0 << QVariantList {} << QList<int> { 24, 22, 21 }
                                   << QList<double> { 3, 30.0, 1, 3.3, 0.0, 3, 4.75, 21.95, 3, 30.0, 10.0 } << false
                                   << 4;
    QTest::newRow("refund only") << false << true << -1.0 << -1.0 << QVariantList { 1000 }
                                 << QList<int> { 7, 6, 2, 25, 24, 23 }
                                 << QList<double> { 6, 53.489999999999995, 2, 7.3, 0.0, 1, 1.0, 45.19, 3, 23.49,
                                        7.829999999999999 }
                                 << false << 5;
    QTest::newRow("from 12.50 on") << false << false << 1250.0 << -1.0 << QVariantList {}
                                   << QList<int> { 2, 0, 1, 41, 40, 9, 42 }
                                   << QList<double> { 6, 97.485, 0, 0.0, 0.0, 0, 0.0, 97.485, 6, 97.485, 16.2475 }
                                   << false << 6;
    QTest::newRow("up to 12.49") << false << false << -1.0 << 1249.0 << QVariantList {}
                                 << QList<int> { 7, 6, 3, 45, 44, 43, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28,
                                        27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 8, 4, 5,
                                        46, 47 }
                                 << QList<double> { 27, 116.345, 2, 7.3, 0.06, 3, 4.75, 104.235, 27, 116.345,
                                        4.309074074074074 }
                                 << true << 15;
    QTest::newRow("0 to 0") << false << false << 0.0 << 0.0 << QVariantList {}
                            << QList<int> { 43, 20, 19, 18, 16, 12, 11, 10, 8, 46, 47 }
                            << QList<double> { 2, 0.0, 0, 0.0, 0.0, 0, 0.0, 0.0, 2, 0.0, 0.0 } << false << 15;
    QTest::newRow("discount and refund within 1 to 20")
        << true << true << 100.0 << 2000.0 << QVariantList { 1000 } << QList<int> { 24 }
        << QList<double> { 1, 10.0, 1, 3.3, 0.0, 1, 1.0, 5.7, 0, 0.0, 0.0 } << false << 4;
}

void tst_PaymentOrderList::rowsAndSummary()
{
    QFETCH(bool, discountOnly);
    QFETCH(bool, refundOnly);
    QFETCH(double, minCents);
    QFETCH(double, maxCents);
    QFETCH(QVariantList, exclude);
    QFETCH(QList<int>, filtered);
    QFETCH(QList<double>, summary);
    QFETCH(bool, filteredCustomerName);
    QFETCH(int, filteredMethodTextLength);

    const PaymentOrderList list = PaymentOrderList::fromListJson(QString::fromUtf8(variedList));
    QList<double> excludeCents;
    for (const QVariant& cents : exclude)
        excludeCents.append(cents.toDouble());
    const QVariantMap got
        = list.pageRows(PaymentOrderList::Filter { discountOnly, refundOnly, minCents, maxCents }, excludeCents);

    const auto indexes = [](const QVariant& value) {
        QList<int> rows;
        for (const QVariant& index : value.toList())
            rows.append(index.toInt());
        return rows;
    };
    QCOMPARE(indexes(got.value(u"unfiltered"_s)), variedNewestFirst);
    const bool narrows = discountOnly || refundOnly || minCents >= 0 || maxCents >= 0;
    QCOMPARE(got.value(u"filtered"_s).isNull(), !narrows);
    QCOMPARE(indexes(narrows ? got.value(u"filtered"_s) : got.value(u"unfiltered"_s)), filtered);

    const QVariantMap figures = got.value(u"summary"_s).toMap();
    const QStringList keys { u"count"_s, u"total"_s, u"refundCount"_s, u"refundTotal"_s, u"feeTotal"_s,
        u"discountCount"_s, u"discountTotal"_s, u"receivableTotal"_s, u"averageCount"_s, u"averageTotal"_s,
        u"averageTicket"_s };
    QCOMPARE(figures.size(), keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        QVERIFY2(figures.value(keys.at(i)).toDouble() == summary.at(i), qPrintable(keys.at(i)));

    const QVariantMap unfilteredColumns = got.value(u"unfilteredColumns"_s).toMap();
    QCOMPARE(unfilteredColumns.value(u"customerName"_s).toBool(), true);
    QCOMPARE(unfilteredColumns.value(u"methodTextLength"_s).toInt(), 15);
    const QVariantMap filteredColumns = got.value(u"filteredColumns"_s).toMap();
    QCOMPARE(filteredColumns.value(u"customerName"_s).toBool(), filteredCustomerName);
    QCOMPARE(filteredColumns.value(u"methodTextLength"_s).toInt(), filteredMethodTextLength);

    // The summary of the filtered records themselves, in their order, is the same.
    QJsonArray shown;
    const QJsonArray records = variedRecords();
    for (const int index : filtered)
        shown.append(records.at(index));
    QCOMPARE(PaymentOrderList::fromRecords(shown).summary(excludeCents).toVariantMap(), figures);
}

// A negating word before "成功" makes the status no payment: such an order is no takings (no
// status), and "未支付成功" is still waiting.
void tst_PaymentOrderList::statusTexts_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("expected");

    QTest::newRow("did not succeed") << u"没有成功"_s << -2;
    QTest::newRow("did not succeed, short") << u"没成功"_s << -2;
    QTest::newRow("payment did not succeed") << u"支付没有成功"_s << -2;
    QTest::newRow("non-success") << u"非成功"_s << -2;
    QTest::newRow("payment not successful") << u"支付未成功"_s << -2;
    QTest::newRow("not paid successfully") << u"未支付成功"_s << 0;
    QTest::newRow("success word") << u"成功"_s << 1;
    QTest::newRow("payment succeeded") << u"支付成功"_s << 1;
    QTest::newRow("trade succeeded") << u"交易成功"_s << 1;
}

void tst_PaymentOrderList::statusTexts()
{
    QFETCH(QString, status);
    QFETCH(int, expected);
    const QJsonObject record { { u"amount"_s, 8 }, { u"status"_s, status } };
    QCOMPARE(PaymentOrderList::readRecord(record).status, expected);
    // Only a paid status adds the amount to the takings.
    const PaymentOrderList list = PaymentOrderList::fromRecords(QJsonArray { record });
    const QVariantMap rows = list.pageRows(PaymentOrderList::Filter {}, {});
    QCOMPARE(rows.value(u"summary"_s).toMap().value(u"total"_s).toDouble(), expected == 1 ? 8.0 : 0.0);
}

void tst_PaymentOrderList::times_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("millis"); // NaN for none

    const double none = qQNaN();
    // 2024-05-01 09:05:00 in Shanghai.
    const double morning = 1714525500000.0;
    QTest::newRow("backend layout") << QJsonValue(u"2024-05-01 09:05:00"_s) << morning;
    QTest::newRow("slashes and T, blanks around") << QJsonValue(u" 2024/05/01T09:05:00 "_s) << morning;
    QTest::newRow("epoch seconds") << QJsonValue(1714525500) << morning;
    QTest::newRow("epoch milliseconds") << QJsonValue(morning) << morning;
    QTest::newRow("twelve digits") << QJsonValue(u"202405010905"_s) << morning;
    QTest::newRow("one-digit fields") << QJsonValue(u"2024/5/1 9:05"_s) << morning;
    QTest::newRow("zone ignored") << QJsonValue(u"2024-05-01T09:05:00.000Z"_s) << morning;
    QTest::newRow("date only") << QJsonValue(u"2024-05-01"_s) << morning - (9 * 60 + 5) * 60000.0;
    QTest::newRow("month 13 is next January") << QJsonValue(u"2024-13-01 00:00:00"_s) << 1735660800000.0;
    QTest::newRow("hour 24 is the next day") << QJsonValue(u"2024-05-01 24:61:61"_s) << 1714582921000.0;
    QTest::newRow("two-digit year is the 1900s") << QJsonValue(u"0024-01-01 00:00:00"_s) << -1451721600000.0;
    QTest::newRow("RFC 2822 with its zone") << QJsonValue(u"Wed, 01 May 2024 09:05:00 +0800"_s) << morning;
    QTest::newRow("one-element array") << QJsonValue(QJsonArray { u"2024-05-01 09:05:00"_s }) << morning;
    QTest::newRow("blank") << QJsonValue(u"  "_s) << none;
    QTest::newRow("letters in the month") << QJsonValue(u"2024-0a-01 09:05:07"_s) << none;
    QTest::newRow("a number as text") << QJsonValue(u"1e3"_s) << none;
    QTest::newRow("true") << QJsonValue(true) << none;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << none;
}

void tst_PaymentOrderList::times()
{
    QFETCH(QJsonValue, value);
    QFETCH(double, millis);
    const double read = PaymentOrderList::timeMillis(value);
    if (std::isnan(millis))
        QVERIFY2(std::isnan(read), qPrintable(QString::number(read, 'f', 0)));
    else
        QCOMPARE(read, millis);
}

void tst_PaymentOrderList::amountFilter_data()
{
    QTest::addColumn<QString>("minText");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<double>("minCents");
    QTest::addColumn<double>("maxCents");

    QTest::newRow("swapped 50/10") << u"50"_s << u"10"_s << 1000.0 << 5000.0;
    QTest::newRow("currency and thousands") << u"¥1,000.5"_s << u""_s << 100050.0 << -1.0;
    QTest::newRow("letters are no bound") << u"abc"_s << u" "_s << -1.0 << -1.0;
    QTest::newRow("yuan sign after") << u""_s << u"200元"_s << -1.0 << 20000.0;
    QTest::newRow("negative is no bound") << u"-3"_s << u"12.50"_s << -1.0 << 1250.0;
    QTest::newRow("half a cent rounds up") << u"1.005"_s << u"0x10"_s << 101.0 << 1600.0;
}

void tst_PaymentOrderList::amountFilter()
{
    QFETCH(QString, minText);
    QFETCH(QString, maxText);
    QFETCH(double, minCents);
    QFETCH(double, maxCents);
    const auto [readMin, readMax] = PaymentOrderList::amountFilterBounds(minText, maxText);
    QCOMPARE(readMin, minCents);
    QCOMPARE(readMax, maxCents);
    // The bounds themselves are inside, a cent beyond either is not.
    if (minCents >= 0) {
        QVERIFY(PaymentOrderList::withinBounds(minCents / 100, readMin, readMax));
        QVERIFY(!PaymentOrderList::withinBounds((minCents - 1) / 100, readMin, readMax));
    }
    if (maxCents >= 0) {
        QVERIFY(PaymentOrderList::withinBounds(maxCents / 100, readMin, readMax));
        QVERIFY(!PaymentOrderList::withinBounds((maxCents + 1) / 100, readMin, readMax));
    }
    if (minCents < 0 && maxCents < 0)
        QVERIFY(PaymentOrderList::withinBounds(99999, readMin, readMax));
}

void tst_PaymentOrderList::averageTicketExclusion()
{
    const QList<double> cents = PaymentOrderList::averageExcludeCents(u"1000，2000;¥680元  ；1000, abc, -5"_s);
    QCOMPARE(cents, QList<double>({ 100000, 200000, 68000 }));
    QVERIFY(PaymentOrderList::excludedFromAverage(680, cents));
    QVERIFY(!PaymentOrderList::excludedFromAverage(680.01, cents));
    QVERIFY(PaymentOrderList::averageExcludeCents(u" "_s).isEmpty());
    QCOMPARE(PaymentOrderList::averageTicket(30, 4), 7.5);
    QCOMPARE(PaymentOrderList::averageTicket(30, 0), 0.0);
}

void tst_PaymentOrderList::partsReadOnThreadsMatchOneRead()
{
    // Long enough for four parts, with records of the varied list spread over every part.
    const QJsonArray varied = variedRecords();
    QJsonArray records;
    for (int i = 0; i < 9000; ++i)
        records.append(varied.at(i % varied.size()));
    const PaymentOrderList one = PaymentOrderList::fromRecords(records, 1);
    const PaymentOrderList parts = PaymentOrderList::fromRecords(records, 4);
    QCOMPARE(parts.size(), records.size());
    QCOMPARE(parts.newestFirst(), one.newestFirst());
    const PaymentOrderList::Filter filter { false, true, 100, -1 };
    QCOMPARE(parts.pageRows(filter, { 1000 }), one.pageRows(filter, { 1000 }));
}

void tst_PaymentOrderList::recordsReadAlikeInAnyOrder()
{
    // Records of one key count with other keys, of keys another record extends, and the varied list:
    // each reads the same whatever record of whichever keys was read before it.
    QJsonArray records;
    for (const char* text : { R"({"amount":1,"id":10})", R"({"id":20,"money":2})", R"({"Amount":3,"id":30})",
             R"({"amount":4,"id":40,"refundAmount":1,"status":2})", R"({"amount":5,"id":50,"status":0})" })
        records.append(QJsonDocument::fromJson(text).object());
    const QList<double> amounts { 1, 2, 3, 4, 5 };
    for (const QJsonValue& record : variedRecords())
        records.append(record);
    const auto same = [](const PaymentOrderList::Record& a, const PaymentOrderList::Record& b) {
        return a.amountYuan == b.amountYuan && a.couponYuan == b.couponYuan && a.refundYuan == b.refundYuan
            && a.feeYuan == b.feeYuan && a.status == b.status && a.sortMillis == b.sortMillis && a.paid == b.paid
            && a.netCents == b.netCents && a.hasCustomerName == b.hasCustomerName
            && a.methodTextLength == b.methodTextLength && a.amountCents == b.amountCents;
    };
    QJsonArray reversed;
    for (qsizetype i = records.size() - 1; i >= 0; --i)
        reversed.append(records.at(i));
    const PaymentOrderList forward = PaymentOrderList::fromRecords(records);
    const PaymentOrderList backward = PaymentOrderList::fromRecords(reversed);
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (i < amounts.size())
            QCOMPARE(forward.record(i).amountYuan, amounts.at(i));
        for (qsizetype before = 0; before < records.size(); ++before) {
            PaymentOrderList::readRecord(records.at(before));
            QVERIFY2(same(PaymentOrderList::readRecord(records.at(i)), forward.record(i)),
                qPrintable(u"record %1 after record %2"_s.arg(i).arg(before)));
        }
        QVERIFY2(same(backward.record(records.size() - 1 - i), forward.record(i)), qPrintable(u"record %1"_s.arg(i)));
    }
}

QTEST_MAIN(tst_PaymentOrderList)
#include "tst_PaymentOrderList.moc"
