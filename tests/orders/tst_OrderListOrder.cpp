// The newest-first order of an order list: by pay time, else creation time, in every layout the
// times come in, through the clock changes of a zone that has them.
#include "orders/PaymentOrderList.h"

#include <QtTest>

#include <ctime>

using namespace Qt::StringLiterals;

class tst_OrderListOrder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void newestFirst_data();
    void newestFirst();
};

void tst_OrderListOrder::initTestCase()
{
    // A zone with clock changes, so the gap and the repeated hour are real.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void tst_OrderListOrder::newestFirst_data()
{
    QTest::addColumn<QString>("listJson");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("pay time newest first, ties keep the list order")
        << uR"([{"payTime":"2026-12-13 09:00:00"},{"payTime":"2026-12-13 11:00:00"},
               {"payTime":"2026-12-13 09:00:00"},{"payTime":"2026-12-13 10:59:59"}])"_s
        << QList<int> { 1, 3, 0, 2 };
    QTest::newRow("first present key wins, blank skipped, creation time as fallback")
        << uR"([{"PayTime":"","payTime":"2026-12-13 08:00:00","createTime":"2026-12-14 08:00:00"},
               {"createTime":"2026/12/13T09:00:00"},{"paidAt":null,"time":"2026-12-13 08:30:00.000"}])"_s
        << QList<int> { 1, 2, 0 };
    QTest::newRow("epoch seconds and milliseconds beside text, missing time last")
        << uR"([{"id":1},{"payTime":1765616400},{"payTime":1765620000000},{"payTime":"2026-12-13 10:00:00"},
               {"payTime":"   "}])"_s
        << QList<int> { 3, 2, 1, 0, 4 };
    QTest::newRow("list under a member")
        << uR"({"total":2,"records":[{"payTime":"2026-01-01 00:00:00"},{"payTime":"2026-06-01 00:00:00"}]})"_s
        << QList<int> { 1, 0 };
    QTest::newRow("repeated hour of the autumn change")
        << uR"([{"payTime":"2026-10-25 02:10:00"},{"payTime":"2026-10-25 01:50:00"},
               {"payTime":"2026-10-25 02:50:00"},{"payTime":"2026-10-25 03:05:00"}])"_s
        << QList<int> { 3, 2, 0, 1 };
    QTest::newRow("not a list") << u"{\"code\":0}"_s << QList<int> {};
    QTest::newRow("twelve digits") << uR"([{"payTime":"202612130900"},{"payTime":"2026-12-13 10:00:00"}])"_s
                                   << QList<int> { 1, 0 };
    // A time in the gap reads with the offset from after the change, so 02:30 is an hour before 03:30.
    QTest::newRow("spring gap") << uR"([{"payTime":"2026-03-29 02:30:00"},{"payTime":"2026-03-29 03:10:00"},
               {"payTime":"2026-03-29 01:59:00"},{"payTime":"2026-03-29 03:00:00"}])"_s
                                << QList<int> { 1, 3, 2, 0 };
    QTest::newRow("month 13 rolls over into the next year")
        << uR"([{"payTime":"2026-13-01 00:00:00"},{"payTime":"2026-12-13 10:00:00"}])"_s << QList<int> { 0, 1 };
    QTest::newRow("a time that is no text is no time")
        << uR"([{"payTime":true},{"payTime":"2026-12-13 10:00:00"}])"_s << QList<int> { 1, 0 };
}

void tst_OrderListOrder::newestFirst()
{
    QFETCH(QString, listJson);
    QFETCH(QList<int>, expected);
    QCOMPARE(PaymentOrderList::fromListJson(listJson).newestFirst(), expected);
}

QTEST_MAIN(tst_OrderListOrder)
#include "tst_OrderListOrder.moc"
