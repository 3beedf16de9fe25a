// The order tab's payment rows from a new list of 1k, 5k and 20k orders. The station's path: the
// order controller loads the list from the fake merchant backend over a real socket and reads its
// rows in C++, and the page adopts the controller's list and rebuilds its rows (filtered and
// unfiltered, newest first) and summary; the clock runs from the list request to the rebuilt rows.
// Beside it the floor: a second controller loads the same answer, and bare JavaScript in the same
// engine takes its records and sorts them by a key read once per row. The two take turns. The page's
// fallback, for records that are not the controller's list (handed over as text and read by the
// page), is timed on its own against the floor's JavaScript alone.
#include "BenchOrderController.h"
#include "BenchTable.h"
#include "BenchWaits.h"
#include "FakeBackend.h"
#include "PageBench.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString listPath = QStringLiteral("/transaction/list");

// Orders as the transaction list sends them: mostly paid, some refunded, some pending,
// in no particular time order.
QJsonArray orderRecords(int count)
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
    return list;
}

QString ordersJson(int count)
{
    return QString::fromUtf8(QJsonDocument(orderRecords(count)).toJson(QJsonDocument::Compact));
}

FakeReply listReply(int count)
{
    return FakeReply::json(
        QJsonObject { { u"code"_s, 0 }, { u"message"_s, u"ok"_s }, { u"data"_s, orderRecords(count) } });
}

// The page, with the change of the order controller's JSON text applied as the order tab does
// (parse into paymentOrders, rebuild rows and summary), and the floor beside it.
const char* pageSource = R"(
import QtQml
import MerloApp
CashierPage {
    width: 1280
    height: 800
    // Renamed at each rebuild of the payment rows (scheduling one marks the rows dirty first); the
    // rename stops the clock.
    property int rowRebuilds: 0
    readonly property QtObject rowsMark: QtObject {}
    onPaymentOrderRowsCacheDirtyChanged: if (!paymentOrderRowsCacheDirty) rowsMark.objectName = "rows " + (++rowRebuilds)
    function shownRowCount() {
        return filteredPaymentOrderRows.length + unfilteredPaymentOrderRows.length + paymentSummary().count
    }
    function applyOrdersJson(text) {
        paymentOrders = parseRecords(text)
        rebuildPaymentOrderRowsCache()
        return filteredPaymentOrderRows.length + unfilteredPaymentOrderRows.length + paymentSummary().count
    }
    // The page's taking of the controller's list, now and as it was: its records, or its text parsed.
    function takeRecords(unused) { return orderController.orderRecords.length }
    function parseListText(unused) { return parseRecords(orderController.ordersJson).length }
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

// The floor of the station's path: the bare JavaScript above on the second controller's new records.
const char* floorSource = R"(
import QtQml
QtObject {
    id: floor
    property int sorted: 0
    property int rows: 0
    // Renamed once the new list is sorted; the rename stops the clock.
    property Connections onNewList: Connections {
        target: floorOrderController
        function onOrdersJsonChanged() {
            const rows = floorOrderController.orderRecords
            const keys = new Array(rows.length)
            const order = new Array(rows.length)
            for (let i = 0; i < rows.length; ++i) {
                keys[i] = rows[i].PayTime
                order[i] = i
            }
            order.sort(function (a, b) { return keys[a] < keys[b] ? 1 : keys[a] > keys[b] ? -1 : a - b })
            floor.rows = order.length
            floor.objectName = "sorted " + (++floor.sorted)
        }
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    bench::useSoftwareRendering();
    QGuiApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    // The loads' log lines would bury the tables; warnings still show.
    QLoggingCategory::setFilterRules(u"cashier.*.info=false"_s);

    FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    const QUrl baseUrl(backend.baseUrl().toString() + u"/"_s);
    BenchOrderController orders(baseUrl);
    BenchOrderController floorOrders(baseUrl);
    bench::PageBench pageBench;
    pageBench.settings().insert(u"businessDayStartTime"_s, u"06:00"_s);
    pageBench.settings().insert(u"averageTicketExcludeAmounts"_s, u"1000,2000"_s);
    pageBench.settings().insert(u"storeOrderKeys"_s, QString());
    pageBench.publishIdlePaymentControllers();
    orders.publish(pageBench.context());
    pageBench.context()->setContextProperty(u"floorOrderController"_s, &floorOrders.orders);
    QObject* page = pageBench.createPage(pageSource);
    QQmlComponent floorComponent(pageBench.context()->engine());
    floorComponent.setData(floorSource, QUrl::fromLocalFile(u"order_rows_floor.qml"_s));
    std::unique_ptr<QObject> floor(floorComponent.create(pageBench.context()));
    if (!floor)
        qFatal("floor: %s", qPrintable(floorComponent.errorString()));

    QObject* rowsMark = page->property("rowsMark").value<QObject*>();
    if (!rowsMark)
        qFatal("the page has no rows mark");

    // One load, from the request to the rename of `mark` that ends it; false when none came.
    const auto timedLoad = [&](OrderController& controller, QObject* mark) {
        double doneAt = 0;
        const QMetaObject::Connection stop
            = QObject::connect(mark, &QObject::objectNameChanged, [&] { doneAt = bench::nowSeconds(); });
        const double start = bench::nowSeconds();
        if (!controller.loadOrdersForTerminalsAsync(QVariantList { 9000 }))
            qFatal("the order load was not started");
        const bool done = bench::waitUntil([&] { return doneAt > 0 && !controller.ordersLoading(); }, 120000);
        QObject::disconnect(stop);
        if (!done)
            qFatal("the load was never finished");
        // What the page does after that (none of it is the rows) ends before the next turn.
        bench::waitUntil([&] { return !page->property("orderRowsCacheRefreshPending").toBool(); }, 10000);
        return (doneAt - start) * 1000.0;
    };

    const QList<int> sizes = options.quick ? QList<int> { 1000 } : QList<int> { 1000, 5000, 20000 };
    for (int size : sizes) {
        // Two answers in turn, so every load is a real change of the list.
        const FakeReply replies[] = { listReply(size), listReply(size + 1) };
        int turn = 0;
        const auto answerNext = [&] { backend.setRoute("GET", listPath, replies[++turn % 2]); };
        // One unmeasured load of each answer per side: the first use of every function.
        for (int i = 0; i < 2; ++i) {
            answerNext();
            timedLoad(orders.orders, rowsMark);
            timedLoad(floorOrders.orders, floor.get());
        }
        // Every row is shown twice (filtered and unfiltered, no filter set); paid and refunded rows count.
        QVariant shownRows;
        QMetaObject::invokeMethod(page, "shownRowCount", Q_RETURN_ARG(QVariant, shownRows));
        if (shownRows.toInt() <= 2 * size || floor->property("rows").toInt() < size)
            qFatal("the page's rows do not cover the orders");

        bench::Figure ours { u"controller + page rows + summary"_s, u"ms"_s, {}, false };
        bench::Figure peer { u"same load + bare JS records + sort"_s, u"ms"_s, {}, false };
        for (int i = 0; i < options.repetitions; ++i) {
            answerNext();
            ours.samples.append(timedLoad(orders.orders, rowsMark));
            peer.samples.append(timedLoad(floorOrders.orders, floor.get()));
        }
        bench::printTable(
            u"Payment order rows from %1 orders (list request to the page's rows and summary)"_s.arg(size), ours, peer,
            u"at most 4x the floor"_s);
        // Of that, the page's taking of the list, in turns: the records the controller read, or (as
        // before) its text parsed again in JavaScript. The text is written once before the clock.
        if (pageBench.call("takeRecords", QString()) != pageBench.call("parseListText", QString()))
            qFatal("the records and the text disagree");
        const auto [taken, parsed] = bench::measureInTurns(
            bench::Figure { u"records"_s, u"ms"_s, {}, false },
            [&] {
                const double start = bench::nowSeconds();
                pageBench.call("takeRecords", QString());
                return (bench::nowSeconds() - start) * 1000.0;
            },
            bench::Figure { u"text parsed"_s, u"ms"_s, {}, false },
            [&] {
                const double start = bench::nowSeconds();
                pageBench.call("parseListText", QString());
                return (bench::nowSeconds() - start) * 1000.0;
            },
            options.repetitions);
        bench::printNote(u"of which the page's taking of the list (medians): the controller's records %1 ms, "
                         u"its text parsed in JavaScript as before %2 ms"_s.arg(taken.median(), 0, 'f', 1)
                             .arg(parsed.median(), 0, 'f', 1));

        // The fallback, records handed to the page as text, against the floor's JavaScript alone.
        const QString texts[] = { ordersJson(size), ordersJson(size + 1) };
        if (pageBench.call("applyOrdersJson", texts[0]) <= 2 * size || pageBench.call("floor", texts[0]) != size)
            qFatal("the page's fallback rows do not cover the orders");
        const auto [fallback, bare] = bench::measureInTurns(
            bench::Figure { u"page fallback: text to rows"_s, u"ms"_s, {}, false },
            [&] {
                const double start = bench::nowSeconds();
                pageBench.call("applyOrdersJson", texts[++turn % 2]);
                return (bench::nowSeconds() - start) * 1000.0;
            },
            bench::Figure { u"bare JS parse + sort"_s, u"ms"_s, {}, false },
            [&] {
                const double start = bench::nowSeconds();
                pageBench.call("floor", texts[turn % 2]);
                return (bench::nowSeconds() - start) * 1000.0;
            },
            options.repetitions);
        bench::printTable(
            u"Payment order rows from %1 orders, the page's fallback (records not the controller's list)"_s.arg(size),
            fallback, bare, u"(no goal: the station takes the controller's path)"_s);
    }
    return 0;
}
