// The order tab's payment rows: a new ordersJson text of 1k, 5k and 20k orders to the page's
// rebuilt rows (filtered and unfiltered, newest first) and summary, beside the floor: bare
// JavaScript in the same engine parsing the same text and sorting it by a key read once per row.
#include "BenchOrderController.h"
#include "BenchTable.h"
#include "PageBench.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Orders as the transaction list sends them: mostly paid, some refunded, some pending,
// in no particular time order.
QString ordersJson(int count)
{
    QJsonArray list;
    const QStringList methods { u"微信"_s, u"支付宝"_s, u"银联"_s, u"wx"_s };
    for (int i = 0; i < count; ++i) {
        const int minute = (i * 7919) % (30 * 24 * 60);
        const QString time = u"2024-04-%1 %2:%3:%4"_s.arg(minute / (24 * 60) + 1, 2, 10, QChar(u'0'))
                                 .arg(minute / 60 % 24, 2, 10, QChar(u'0'))
                                 .arg(minute % 60, 2, 10, QChar(u'0'))
                                 .arg(i % 60, 2, 10, QChar(u'0'));
        QJsonObject order { { u"Id"_s, 100000 + i }, { u"ThirdId"_s, u"42000%1"_s.arg(i) },
            { u"Status"_s, i % 20 == 0 ? 2 : (i % 25 == 0 ? 0 : 1) }, { u"Amount"_s, 1 + (i * 37) % 500 / 10.0 },
            { u"CouponAmount"_s, i % 4 == 0 ? 0.5 : 0.0 }, { u"Fee"_s, 0.02 }, { u"PaymentStr"_s, methods[i % 4] },
            { u"PayTime"_s, time }, { u"CreateTime"_s, time }, { u"TerminalId"_s, 9000 + i % 12 },
            { u"ShopName"_s, u"门店%1"_s.arg(i % 5) } };
        if (i % 20 == 0)
            order.insert(u"RefundAmount"_s, 1.0);
        list.append(order);
    }
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// The page, with the change of the order controller's JSON text applied as the order tab does
// (parse into paymentOrders, rebuild rows and summary), and the floor beside it.
const char* pageSource = R"(
import MerloApp
CashierPage {
    width: 1280
    height: 800
    function applyOrdersJson(text) {
        paymentOrders = parseRecords(text)
        rebuildPaymentOrderRowsCache()
        return filteredPaymentOrderRows.length + unfilteredPaymentOrderRows.length + paymentSummary().count
    }
    function floor(text) {
        const rows = JSON.parse(text)
        const keys = new Array(rows.length)
        const order = new Array(rows.length)
        for (let i = 0; i < rows.length; ++i) {
            keys[i] = rows[i].PayTime
            order[i] = i
        }
        order.sort(function (a, b) { return keys[a] < keys[b] ? 1 : keys[a] > keys[b] ? -1 : a - b })
        return order.length
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    bench::useSoftwareRendering();
    QGuiApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);

    BenchOrderController orders;
    bench::PageBench pageBench;
    pageBench.settings().insert(u"businessDayStartTime"_s, u"06:00"_s);
    pageBench.settings().insert(u"averageTicketExcludeAmounts"_s, u"1000,2000"_s);
    pageBench.settings().insert(u"storeOrderKeys"_s, QString());
    pageBench.publishIdlePaymentControllers();
    orders.publish(pageBench.context());
    pageBench.createPage(pageSource);

    const QList<int> sizes = options.quick ? QList<int> { 1000 } : QList<int> { 1000, 5000, 20000 };
    for (int size : sizes) {
        // Two texts in turn, so every change is a real change of the list.
        const QString texts[] = { ordersJson(size), ordersJson(size + 1) };
        // Every row is shown twice (filtered and unfiltered, no filter set); paid and
        // refunded rows count.
        if (pageBench.call("applyOrdersJson", texts[0]) <= 2 * size || pageBench.call("floor", texts[0]) != size)
            qFatal("the page's rows do not cover the orders");
        const bench::Figure ours
            = pageBench.measureCalls(u"page rows + summary"_s, "applyOrdersJson", texts, options.repetitions);
        const bench::Figure peer
            = pageBench.measureCalls(u"bare JS parse + sort"_s, "floor", texts, options.repetitions);
        bench::printTable(u"Payment order rows from %1 orders (ordersJson change to rows and summary)"_s.arg(size),
            ours, peer, u"at most 4x the floor"_s);
    }
    return 0;
}
