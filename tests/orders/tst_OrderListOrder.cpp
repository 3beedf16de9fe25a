// The controller's newest-first order of an order list against the page's own sort over the
// same text: same order wherever the controller gives one, and no order where it leaves a time
// layout to the page.
#include "orders/OrderListOrder.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <ctime>
#include <memory>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;

class tst_OrderListOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesPageSort_data();
    void matchesPageSort();

private:
    QList<int> pageOrder(const QString& listJson);

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_page;
};

void tst_OrderListOrder::initTestCase()
{
    // A zone with clock changes, so the gap and the repeated hour are real.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(m_engine.get());
    component.setData(R"(
import QtQuick
import "qrc:/qt/qml/MerloApp/pages/cashier/PageValues.js" as Values
import "qrc:/qt/qml/MerloApp/pages/cashier/orders/OrderValues.js" as Orders
Item {
    function order(text) {
        const rows = Values.parseRecords(text)
        return Orders.buildPaymentOrderRows(rows, null).unfiltered.map(row => rows.indexOf(row))
    }
})",
        QUrl(u"qrc:/tst_OrderListOrder.qml"_s));
    m_page.reset(component.create());
    QVERIFY2(m_page, qPrintable(component.errorString()));
}

QList<int> tst_OrderListOrder::pageOrder(const QString& listJson)
{
    QVariant result;
    QMetaObject::invokeMethod(m_page.get(), "order", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, listJson));
    QList<int> order;
    for (const QVariant& index : result.toList())
        order.append(index.toInt());
    return order;
}

void tst_OrderListOrder::matchesPageSort_data()
{
    QTest::addColumn<QString>("listJson");
    QTest::addColumn<bool>("pageSorts");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("pay time newest first, ties keep the list order")
        << uR"([{"payTime":"2026-12-13 09:00:00"},{"payTime":"2026-12-13 11:00:00"},
               {"payTime":"2026-12-13 09:00:00"},{"payTime":"2026-12-13 10:59:59"}])"_s
        << false << QList<int> { 1, 3, 0, 2 };
    QTest::newRow("first present key wins, blank skipped, creation time as fallback")
        << uR"([{"PayTime":"","payTime":"2026-12-13 08:00:00","createTime":"2026-12-14 08:00:00"},
               {"createTime":"2026/12/13T09:00:00"},{"paidAt":null,"time":"2026-12-13 08:30:00.000"}])"_s
        << false << QList<int> { 1, 2, 0 };
    QTest::newRow("epoch seconds and milliseconds beside text, missing time last")
        << uR"([{"id":1},{"payTime":1765616400},{"payTime":1765620000000},{"payTime":"2026-12-13 10:00:00"},
               {"payTime":"   "}])"_s
        << false << QList<int> { 3, 2, 1, 0, 4 };
    QTest::newRow("list under a member")
        << uR"({"total":2,"records":[{"payTime":"2026-01-01 00:00:00"},{"payTime":"2026-06-01 00:00:00"}]})"_s << false
        << QList<int> { 1, 0 };
    QTest::newRow("repeated hour of the autumn change")
        << uR"([{"payTime":"2026-10-25 02:10:00"},{"payTime":"2026-10-25 01:50:00"},
               {"payTime":"2026-10-25 02:50:00"},{"payTime":"2026-10-25 03:05:00"}])"_s
        << false << QList<int> { 3, 2, 0, 1 };
    QTest::newRow("not a list") << u"{\"code\":0}"_s << false << QList<int> {};
    QTest::newRow("twelve digits left to the page")
        << uR"([{"payTime":"202612130900"},{"payTime":"2026-12-13 10:00:00"}])"_s << true << QList<int> {};
    QTest::newRow("spring gap left to the page")
        << uR"([{"payTime":"2026-03-29 02:30:00"},{"payTime":"2026-03-29 03:10:00"}])"_s << true << QList<int> {};
    QTest::newRow("out of range month left to the page")
        << uR"([{"payTime":"2026-13-01 00:00:00"},{"payTime":"2026-12-13 10:00:00"}])"_s << true << QList<int> {};
    QTest::newRow("a time that is no text left to the page")
        << uR"([{"payTime":true},{"payTime":"2026-12-13 10:00:00"}])"_s << true << QList<int> {};
}

void tst_OrderListOrder::matchesPageSort()
{
    QFETCH(QString, listJson);
    QFETCH(bool, pageSorts);
    QFETCH(QList<int>, expected);

    const std::optional<QList<int>> order = newestFirstOrderIndexes(listJson);
    QCOMPARE(!order.has_value(), pageSorts);
    if (pageSorts)
        return;
    QCOMPARE(*order, expected);
    QCOMPARE(*order, pageOrder(listJson));
}

QTEST_MAIN(tst_OrderListOrder)
#include "tst_OrderListOrder.moc"
