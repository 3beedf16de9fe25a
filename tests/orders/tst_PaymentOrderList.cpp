// The C++ reading of a payment order list against the page's own readers, run in a script engine on
// the same text: every record's status, amounts, cents, sort time, customer name and method text,
// and for each filter the rows, their order, the summary figures and the column facts, all equal.
// Lists with a value only the page's readers can tell give no C++ reading at all.
#include "orders/PaymentOrderList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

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

} // namespace

class tst_PaymentOrderList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void recordsReadAsThePageReadsThem();
    void rowsAndSummaryMatchThePage_data();
    void rowsAndSummaryMatchThePage();
    void statusTexts_data();
    void statusTexts();
    void leftToThePage_data();
    void leftToThePage();
    void partsReadOnThreadsMatchOneRead();

private:
    QVariantMap page(const char* function, const QVariantList& arguments);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_page;
};

void tst_PaymentOrderList::initTestCase()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(m_engine.get());
    component.setData(R"(
import QtQuick
import "qrc:/qt/qml/MerloApp/pages/cashier/PageValues.js" as Values
import "qrc:/qt/qml/MerloApp/pages/cashier/orders/OrderValues.js" as Orders
import "qrc:/qt/qml/MerloApp/pages/cashier/orders/OrderFields.js" as Fields
Item {
    function statusOf(row) {
        const status = Orders.orderStatusNumber(row)
        return status === undefined ? -2 : status === 0 || status === 1 || status === 2 ? status : -1
    }
    function records(text) {
        return Values.parseRecords(text).map(row => {
            const amount = Orders.orderAmountYuan(row)
            return { status: statusOf(row), amount: amount, coupon: Orders.orderCouponYuan(row),
                     refund: Orders.orderRefundYuan(row), fee: Orders.orderFeeYuan(row),
                     cents: Orders.yuanToCents(amount), sort: Orders.orderSortTimeMillis(row),
                     customerName: Fields.customerNameText(row).length > 0,
                     method: Fields.methodText(row).length }
        })
    }
    function columns(rows) {
        let longest = 0
        for (const row of rows)
            longest = Math.max(longest, Fields.methodText(row).length)
        return { customerName: Fields.ordersHaveCustomerName(rows), methodTextLength: longest }
    }
    function rows(text, features, exclude) {
        const records = Values.parseRecords(text)
        const built = Orders.buildPaymentOrderRows(records, features, null)
        return { unfiltered: built.unfiltered.map(row => records.indexOf(row)),
                 filtered: built.filtered.map(row => records.indexOf(row)),
                 summary: Orders.buildPaymentSummary(built.filtered, Date.now(), exclude),
                 unfilteredColumns: columns(built.unfiltered), filteredColumns: columns(built.filtered) }
    }
})",
        QUrl(u"qrc:/tst_PaymentOrderList.qml"_s));
    m_page.reset(component.create());
    QVERIFY2(m_page, qPrintable(component.errorString()));
}

QVariantMap tst_PaymentOrderList::page(const char* function, const QVariantList& arguments)
{
    QVariant result;
    bool called = false;
    if (arguments.size() == 1) {
        called = QMetaObject::invokeMethod(
            m_page.get(), function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arguments.at(0)));
    } else {
        called = QMetaObject::invokeMethod(m_page.get(), function, Q_RETURN_ARG(QVariant, result),
            Q_ARG(QVariant, arguments.at(0)), Q_ARG(QVariant, arguments.at(1)), Q_ARG(QVariant, arguments.at(2)));
    }
    if (!called)
        qFatal("page function %s failed", function);
    if (result.canConvert<QJSValue>())
        result = result.value<QJSValue>().toVariant();
    return result.typeId() == QMetaType::QVariantList ? QVariantMap { { u"list"_s, result } } : result.toMap();
}

void tst_PaymentOrderList::recordsReadAsThePageReadsThem()
{
    const QString text = QString::fromUtf8(variedList);
    const std::optional<PaymentOrderList> list = PaymentOrderList::fromListJson(text);
    QVERIFY(list);
    const QVariantList expected = page("records", { text }).value(u"list"_s).toList();
    QCOMPARE(list->size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QVariantMap want = expected.at(i).toMap();
        const PaymentOrderList::Record& got = list->record(i);
        const QByteArray row = "record " + QByteArray::number(i);
        QVERIFY2(got.status == want.value(u"status"_s).toInt(), row);
        // Exact equality: the same binary values the script reads and rounds.
        QVERIFY2(got.amountYuan == want.value(u"amount"_s).toDouble(), row);
        QVERIFY2(got.couponYuan == want.value(u"coupon"_s).toDouble(), row);
        QVERIFY2(got.refundYuan == want.value(u"refund"_s).toDouble(), row);
        QVERIFY2(got.feeYuan == want.value(u"fee"_s).toDouble(), row);
        QVERIFY2(got.amountCents == want.value(u"cents"_s).toDouble(), row);
        QVERIFY2(got.sortMillis == want.value(u"sort"_s).toDouble(), row);
        QVERIFY2(got.hasCustomerName == want.value(u"customerName"_s).toBool(), row);
        QVERIFY2(got.methodTextLength == want.value(u"method"_s).toInt(), row);
    }
}

void tst_PaymentOrderList::rowsAndSummaryMatchThePage_data()
{
    QTest::addColumn<bool>("discountOnly");
    QTest::addColumn<bool>("refundOnly");
    QTest::addColumn<double>("minCents");
    QTest::addColumn<double>("maxCents");
    QTest::addColumn<QVariantList>("exclude");

    QTest::newRow("no filter") << false << false << -1.0 << -1.0 << QVariantList {};
    QTest::newRow("no filter, averages without 10 and 12.50")
        << false << false << -1.0 << -1.0 << QVariantList { 1000, 1250 };
    QTest::newRow("discount only") << true << false << -1.0 << -1.0 << QVariantList {};
    QTest::newRow("refund only") << false << true << -1.0 << -1.0 << QVariantList { 1000 };
    QTest::newRow("from 12.50 on") << false << false << 1250.0 << -1.0 << QVariantList {};
    QTest::newRow("up to 12.49") << false << false << -1.0 << 1249.0 << QVariantList {};
    QTest::newRow("0 to 0") << false << false << 0.0 << 0.0 << QVariantList {};
    QTest::newRow("discount and refund within 1 to 20") << true << true << 100.0 << 2000.0 << QVariantList { 1000 };
}

void tst_PaymentOrderList::rowsAndSummaryMatchThePage()
{
    QFETCH(bool, discountOnly);
    QFETCH(bool, refundOnly);
    QFETCH(double, minCents);
    QFETCH(double, maxCents);
    QFETCH(QVariantList, exclude);

    const QString text = QString::fromUtf8(variedList);
    const std::optional<PaymentOrderList> list = PaymentOrderList::fromListJson(text);
    QVERIFY(list);
    QList<double> excludeCents;
    for (const QVariant& cents : exclude)
        excludeCents.append(cents.toDouble());
    const QVariantMap got
        = list->pageRows(PaymentOrderList::Filter { discountOnly, refundOnly, minCents, maxCents }, excludeCents);
    const QVariantMap features { { u"discountOnly"_s, discountOnly }, { u"refundOnly"_s, refundOnly },
        { u"bounds"_s, QVariantMap { { u"minCents"_s, minCents }, { u"maxCents"_s, maxCents } } } };
    const QVariantMap want = page("rows", { text, features, exclude });

    const auto indexes = [](const QVariant& value) {
        QList<int> list;
        for (const QVariant& index : value.toList())
            list.append(index.toInt());
        return list;
    };
    QCOMPARE(indexes(got.value(u"unfiltered"_s)), indexes(want.value(u"unfiltered"_s)));
    const QVariant filtered = got.value(u"filtered"_s);
    QCOMPARE(indexes(filtered.isNull() ? got.value(u"unfiltered"_s) : filtered), indexes(want.value(u"filtered"_s)));
    QCOMPARE(filtered.isNull(), !(discountOnly || refundOnly || minCents >= 0 || maxCents >= 0));

    const QVariantMap summary = got.value(u"summary"_s).toMap();
    const QVariantMap pageSummary = want.value(u"summary"_s).toMap();
    QCOMPARE(summary.keys(), pageSummary.keys());
    for (const QString& key : pageSummary.keys())
        QVERIFY2(summary.value(key).toDouble() == pageSummary.value(key).toDouble(), qPrintable(key));
    // Every filter but the empty range keeps some paid order to sum.
    QVERIFY(pageSummary.value(u"count"_s).toInt() > 0 || minCents == 0);

    for (const QString& key : { u"unfilteredColumns"_s, u"filteredColumns"_s }) {
        const QVariantMap columns = got.value(key).toMap();
        const QVariantMap pageColumns = want.value(key).toMap();
        QCOMPARE(columns.value(u"customerName"_s).toBool(), pageColumns.value(u"customerName"_s).toBool());
        QCOMPARE(columns.value(u"methodTextLength"_s).toInt(), pageColumns.value(u"methodTextLength"_s).toInt());
    }
}

// A negating word before "成功" makes the status no payment, in C++ and in the page alike: such an
// order is no takings (-2, no status), and "未支付成功" is still waiting.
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
    const std::optional<PaymentOrderList::Record> read = PaymentOrderList::readRecord(record);
    QVERIFY(read);
    QCOMPARE(read->status, expected);
    const QString text = QString::fromUtf8(QJsonDocument(QJsonArray { record }).toJson(QJsonDocument::Compact));
    const QVariantList pageRecords = page("records", { text }).value(u"list"_s).toList();
    QCOMPARE(pageRecords.size(), 1);
    QCOMPARE(pageRecords.first().toMap().value(u"status"_s).toInt(), expected);
    // Only a paid status adds the amount to the page's takings.
    const QVariantMap features { { u"discountOnly"_s, false }, { u"refundOnly"_s, false },
        { u"bounds"_s, QVariantMap { { u"minCents"_s, -1 }, { u"maxCents"_s, -1 } } } };
    const QVariantMap summary = page("rows", { text, features, QVariantList {} }).value(u"summary"_s).toMap();
    QCOMPARE(summary.value(u"total"_s).toDouble(), expected == 1 ? 8.0 : 0.0);
    const std::optional<PaymentOrderList> list = PaymentOrderList::fromListJson(text);
    QVERIFY(list);
    const QVariantMap rows = list->pageRows(PaymentOrderList::Filter {}, {});
    QCOMPARE(rows.value(u"summary"_s).toMap().value(u"total"_s).toDouble(), expected == 1 ? 8.0 : 0.0);
}

void tst_PaymentOrderList::leftToThePage_data()
{
    QTest::addColumn<QString>("listJson");

    QTest::newRow("an amount named infinity") << uR"([{"amount":"Infinity"}])"_s;
    QTest::newRow("a fee in hexadecimal") << uR"([{"amount":1,"fee":"0x10"}])"_s;
    QTest::newRow("a coupon with no digits but letters") << uR"([{"amount":1,"coupon_fee":"n/a"}])"_s;
    QTest::newRow("an amount ending in a no-break space") << u"[{\"amount\":\"12\u00a0\"}]"_s;
    QTest::newRow("a status in an array") << uR"([{"status":[1]}])"_s;
    QTest::newRow("a fractional payment method number") << uR"([{"payType":1.5}])"_s;
    QTest::newRow("a time the page reads by its pattern") << uR"([{"payTime":"202612130900"}])"_s;
}

void tst_PaymentOrderList::leftToThePage()
{
    QFETCH(QString, listJson);
    QVERIFY(!PaymentOrderList::fromListJson(listJson));
    // One such record is enough, wherever it stands.
    const QString longer = u"[{\"amount\":1},"_s + listJson.mid(1);
    QVERIFY(!PaymentOrderList::fromListJson(longer));
}

void tst_PaymentOrderList::partsReadOnThreadsMatchOneRead()
{
    // Long enough for four parts, with records of the varied list spread over every part.
    const QJsonArray varied = QJsonDocument::fromJson(QString::fromUtf8(variedList).toUtf8()).array();
    QJsonArray records;
    for (int i = 0; i < 9000; ++i)
        records.append(varied.at(i % varied.size()));
    const std::optional<PaymentOrderList> one = PaymentOrderList::fromRecords(records, 1);
    const std::optional<PaymentOrderList> parts = PaymentOrderList::fromRecords(records, 4);
    QVERIFY(one && parts);
    QCOMPARE(parts->size(), records.size());
    QCOMPARE(parts->newestFirst(), one->newestFirst());
    const PaymentOrderList::Filter filter { false, true, 100, -1 };
    QCOMPARE(parts->pageRows(filter, { 1000 }), one->pageRows(filter, { 1000 }));
    // A record only the page can read, in the last part, leaves the whole list to the page.
    records.append(QJsonObject { { u"amount"_s, u"Infinity"_s } });
    QVERIFY(!PaymentOrderList::fromRecords(records, 4));
}

QTEST_MAIN(tst_PaymentOrderList)
#include "tst_PaymentOrderList.moc"
