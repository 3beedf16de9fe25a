// The desktop order table from a new order list: the order controller's records of 1k, 5k, 20k and
// 100k orders (answered by the fake merchant backend over a real socket; 100k is a busy merchant's
// month), from the list request to the first frame that shows the table's row 0 on the cashier
// page's orders tab; the GUI thread's longest turn over the load (the longest gap between the ticks
// of a 2 ms timer, from the request until the view has settled); and the peak memory. Beside it the
// floor: a C++ list model over the controller's records behind a bare ListView of plain text rows,
// fed by the same controller and measured the same way, so the floor never makes the records into
// script values. Every measured load runs in a child process of its own, the sides in turns, so
// every peak memory figure belongs to one size and side; "--sizes 20000,100000" measures only those.
#include "BenchTable.h"
#include "BenchWaits.h"
#include "DemoRoutes.h"
#include "FakeBackend.h"
#include "IdlePaymentControllers.h"
#include "TestFolders.h"
#include "backend/AuthRepository.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/LoginController.h"
#include "backend/QtHttpClient.h"
#include "backend/TransactionRepository.h"
#include "orders/OrderController.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"
#include "settings/TokenStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <QAbstractListModel>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;

namespace {

const QString listPath = u"/transaction/list"_s;
constexpr qint64 firstOrderId = 1765600000000LL;

// One answer of the transaction list: paid, refunded and unpaid orders whose pay times are all
// different and in no particular order. `turn` moves every id, so consecutive loads always
// change the list and its row 0.
struct ListAnswer {
    FakeReply reply;
    QString firstId; // the first record, row 0 of a view that keeps the load order
    QString newestId; // the latest pay time, row 0 of the table (newest first)
};

ListAnswer listAnswer(int count, int turn)
{
    static const char* const methods[] = { "wechat", "alipay", "微信支付", "lakala_pos", "unionpay" };
    const QDateTime dayStart(QDate(2026, 12, 13), QTime(0, 0));
    QJsonArray records;
    ListAnswer answer;
    int newestSecond = -1;
    for (int i = 0; i < count; ++i) {
        const qint64 id = firstOrderId + qint64(turn) * 10000000 + i;
        // 7919 is prime and shares no factor with the sizes: every order gets its own second.
        const int second = int((qint64(i) * 7919) % count);
        const QString time = dayStart.addSecs(second).toString(u"yyyy-MM-dd HH:mm:ss"_s);
        QJsonObject order { { u"id"_s, double(id) }, { u"terminalId"_s, DemoRoutes::terminalId },
            { u"amount"_s, (i % 5000 + 1) / 100.0 }, { u"status"_s, i % 11 == 0 ? 0 : (i % 13 == 0 ? 2 : 1) },
            { u"payType"_s, QString::fromUtf8(methods[i % 5]) }, { u"createTime"_s, time }, { u"payTime"_s, time },
            { u"terminalName"_s, u"一号收款台"_s }, { u"cashier"_s, u"店员%1"_s.arg(i % 4) },
            { u"openid"_s, u"o-%1"_s.arg(i % 97) } };
        if (i % 13 == 0)
            order.insert(u"refundAmount"_s, 0.5);
        if (i % 17 == 0)
            order.insert(u"couponAmount"_s, 0.3);
        records.append(order);
        if (i == 0)
            answer.firstId = QString::number(id);
        if (second > newestSecond) {
            newestSecond = second;
            answer.newestId = QString::number(id);
        }
    }
    answer.reply = FakeReply::json(QJsonObject { { u"code"_s, 0 }, { u"message"_s, u"ok"_s }, { u"data"_s, records } });
    return answer;
}

// The floor's model: the controller's records as they are in C++, each row's texts read only when the
// view asks for them.
class FloorOrderModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, AmountRole, PayTypeRole, PayTimeRole };

    explicit FloorOrderModel(OrderController& orders)
        : m_orders(orders)
    {
        connect(&orders, &OrderController::ordersJsonChanged, this, [this] {
            beginResetModel();
            m_records = m_orders.orderRecords();
            endResetModel();
        });
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const QJsonObject order = m_records.at(index.row()).toObject();
        switch (role) {
        case IdRole:
            return QString::number(order.value(u"id"_s).toInteger());
        case AmountRole:
            return order.value(u"amount"_s).toDouble();
        case PayTypeRole:
            return order.value(u"payType"_s).toString();
        case PayTimeRole:
            return order.value(u"payTime"_s).toString();
        default:
            return QVariant();
        }
    }

    QHash<int, QByteArray> roleNames() const override
    {
        return { { IdRole, "orderId" }, { AmountRole, "amount" }, { PayTypeRole, "payType" },
            { PayTimeRole, "payTime" } };
    }

private:
    OrderController& m_orders;
    QJsonArray m_records;
};

// The GUI thread's longest turn while it runs: the longest gap between two ticks of a 2 ms timer,
// which waits as long as any other event does while the thread is busy.
class TurnWatch {
public:
    TurnWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(2);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            const double now = bench::nowSeconds();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }

    void start()
    {
        m_longest = 0;
        m_last = bench::nowSeconds();
        m_tick.start();
    }

    // Milliseconds, the last stretch up to now included.
    double stop()
    {
        m_tick.stop();
        return std::max(m_longest, bench::nowSeconds() - m_last) * 1000.0;
    }

private:
    QTimer m_tick;
    double m_last = 0;
    double m_longest = 0;
};

// The id of the order in row 0 while that row is shown inside the view, else "".
const char* rowZeroFunction = R"(
    function rowZeroId() {
        const view = shownList()
        const item = view && view.visible ? view.itemAtIndex(0) : null
        if (!item || !item.visible || item.height <= 0 || !rowReady(item))
            return ""
        const top = item.y - view.contentY
        return top + item.height > 0 && top < view.height ? String(rowId(item)) : ""
    }
)";

// Renames itself on each new list; the rename is what starts the clock.
QByteArray clockSource()
{
    return QByteArray(R"(
import QtQml
Connections {
    target: orderController
    property int turn: 0
    function onOrdersJsonChanged() { objectName = "list " + (++turn) }
}
)");
}

// The cashier page on its orders tab, as the station shows it at 1280×800.
QByteArray tableSource()
{
    return QByteArray(R"(
import QtQuick
import MerloApp
CashierPage {
    width: 1280
    height: 800
    function shownList() { return shellContent.ordersPanel.orderTable.listView }
    function rowReady(item) {
        return item.contentItem !== null
                && Array.prototype.some.call(item.contentItem.children, function (child) {
                    return child.objectName === "orderCells"
                })
    }
    function rowId(item) { return orderIdFromRow(item.row) }
)") + rowZeroFunction
        + "}\n";
}

// The floor: plain text rows of the C++ model over the controller's records, in the order of the list.
QByteArray floorSource()
{
    return QByteArray(R"(
import QtQuick
Rectangle {
    width: 1280
    height: 800
    color: "white"
    function shownList() { return list }
    function rowReady(item) { return true }
    function rowId(item) { return item.orderId }
    ListView {
        id: list
        anchors.fill: parent
        model: floorOrderModel
        delegate: Text {
            required property string orderId
            required property double amount
            required property string payType
            required property string payTime
            width: ListView.view.width
            height: 46
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 14
            text: orderId + "   ¥ " + amount + "   " + payType + "   " + payTime
        }
    }
)") + rowZeroFunction
        + "}\n";
}

// One side at one size: prints "sample <ms from the request> <ms from the announcement> <longest turn, ms>" per
// repetition, then "idle-peak <MB>" (the view loaded with an empty list) and "peak <MB>".
int runChild(int& argc, char** argv, bool table, int size, int repetitions)
{
    // The session's keys and settings go to private folders, never the user's.
    TestFolders folders;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(u"Basic"_s);

    FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    DemoRoutes::install(backend);
    backend.setJsonRoute("GET", listPath, QJsonObject { { u"code"_s, 0 }, { u"data"_s, QJsonArray() } });
    int listRequests = 0;
    QObject::connect(&backend, &FakeBackend::requestReceived, [&](const RecordedRequest& request) {
        if (request.path == listPath)
            ++listRequests;
    });

    // The station's order controller on the session's client, after a real login.
    QTemporaryDir folder;
    QSettings settings(folder.filePath(u"station.ini"_s), QSettings::IniFormat);
    SettingsStore store(&settings, folder.filePath(u"config.json"_s));
    SettingsController settingsController(&store, store.load(defaultSettings()));
    settingsController.setPushEnabled(false);
    QtHttpClient client(QUrl(backend.baseUrl().toString() + u"/"_s));
    TokenStore tokens(&settings);
    AuthRepository auth(&client, &tokens);
    LoginController login(&auth);
    login.setAccount(QString::fromLatin1(DemoRoutes::account));
    login.setPassword(QString::fromLatin1(DemoRoutes::password));
    if (!login.login())
        qFatal("login on the fake backend failed: %s", qPrintable(login.errorMessage()));
    AuthenticatedHttpClient sessionClient(&client, &tokens);
    TransactionRepository orderRepository(&sessionClient, 0, false);
    OrderController orders(&orderRepository, nullptr);
    FloorOrderModel floorModel(orders);
    TurnWatch turns;

    double requestAt = 0;
    double announcedAt = 0;
    double shownAt = 0;
    QString expectedId;

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlContext* context = engine.rootContext();
    context->setContextProperty(u"settingsController"_s, &settingsController);
    context->setContextProperty(u"loginController"_s, &login);
    context->setContextProperty(u"orderController"_s, &orders);
    context->setContextProperty(u"floorOrderModel"_s, &floorModel);
    IdlePaymentControllers idle(context);

    // The clock starts at the list request, so that the controller's reading of the answer counts.
    // The announcement of the new list is noted too, before the view's own handlers (which take
    // its records) run: QML handlers run before C++ connections, and in the order they were made, so
    // that mark is a QML handler made before the view.
    QQmlComponent clockComponent(&engine);
    clockComponent.setData(clockSource(), QUrl::fromLocalFile(u"order_table_clock.qml"_s));
    std::unique_ptr<QObject> clock(clockComponent.create());
    if (!clock)
        qFatal("clock: %s", qPrintable(clockComponent.errorString()));
    QObject::connect(clock.get(), &QObject::objectNameChanged, [&] { announcedAt = bench::nowSeconds(); });

    QQmlComponent component(&engine);
    component.setData(table ? tableSource() : floorSource(), QUrl::fromLocalFile(u"order_table.qml"_s));
    std::unique_ptr<QObject> root(component.create());
    if (!root)
        qFatal("view: %s", qPrintable(component.errorString()));
    if (table) {
        root->setProperty("terminals",
            QVariantList { QVariantMap { { u"id"_s, DemoRoutes::terminalId }, { u"name"_s, u"一号收款台"_s } } });
        root->setProperty("orderTab", 0);
        root->setProperty("activeTab", 1);
    }
    QQuickWindow window;
    window.resize(1280, 800);
    qobject_cast<QQuickItem*>(root.get())->setParentItem(window.contentItem());
    const auto rowZeroId = [&] {
        QVariant id;
        QMetaObject::invokeMethod(root.get(), "rowZeroId", Q_RETURN_ARG(QVariant, id));
        return id.toString();
    };
    // The frame just swapped shows what was synchronised right before it on this thread.
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        if (requestAt > 0 && shownAt == 0 && rowZeroId() == expectedId)
            shownAt = bench::nowSeconds();
    });
    window.show();
    if (!bench::waitUntil([&] { return window.isExposed(); }, 5000))
        qFatal("the window was not shown");
    // The page asks for its lists once it is shown and logged in; let that load end first.
    if (table && !bench::waitUntil([&] { return listRequests > 0; }, 10000))
        qFatal("the page did not load its order list");
    if (!bench::waitUntil([&] { return !orders.ordersLoading(); }, 10000))
        qFatal("the first order list did not load");
    bench::waitUntil([] { return false; }, 200);
    const double idlePeak = bench::peakMegabytes();

    const ListAnswer answers[] = { listAnswer(size, 0), listAnswer(size, 1) };
    const auto loadOnce = [&](int turn) {
        const ListAnswer& answer = answers[turn % 2];
        backend.setRoute("GET", listPath, answer.reply);
        expectedId = table ? answer.newestId : answer.firstId;
        announcedAt = shownAt = 0;
        requestAt = bench::nowSeconds();
        turns.start();
        if (!orders.loadOrdersForTerminalsAsync(QVariantList { DemoRoutes::terminalId }))
            qFatal("the order load was not started");
        if (!bench::waitUntil([&] { return shownAt > 0; }, 120000))
            qFatal("row 0 (%s) was never shown; it shows \"%s\"", qPrintable(expectedId), qPrintable(rowZeroId()));
        // What the view does after the frame is part of the load too, and is left to end before the next one.
        bench::waitUntil(
            [&] {
                return !orders.ordersLoading() && !root->property("orderRowsCacheRefreshPending").toBool()
                    && !root->property("orderQueryLoading").toBool();
            },
            10000);
        bench::waitUntil([] { return false; }, 300);
        const double longestTurn = turns.stop();
        if (announcedAt <= 0)
            qFatal("the new list was never announced");
        const std::array<double, 3> sample { (shownAt - requestAt) * 1000.0, (shownAt - announcedAt) * 1000.0,
            longestTurn };
        requestAt = 0;
        return sample;
    };

    // Two loads unmeasured, one of each answer: the first use of every delegate and function.
    int turn = 0;
    for (; turn < 2; ++turn)
        loadOnce(turn);
    for (int i = 0; i < repetitions; ++i) {
        const auto [fromRequest, fromAnnouncement, longestTurn] = loadOnce(turn++);
        std::printf("sample %.3f %.3f %.3f\n", fromRequest, fromAnnouncement, longestTurn);
    }
    std::printf("idle-peak %.1f\npeak %.1f\n", idlePeak, bench::peakMegabytes());
    std::fflush(stdout);
    return 0;
}

struct SideResult {
    bench::Figure figure;
    bench::Figure fromAnnouncement;
    bench::Figure longestTurn;
    bench::Figure peak;
    double idlePeak = 0;
};

SideResult sideResult(const QString& label)
{
    const QString ms = u"ms"_s;
    return SideResult { bench::Figure { label, ms, {}, false }, bench::Figure { label, ms, {}, false },
        bench::Figure { label, ms, {}, false }, bench::Figure { label, u"MB"_s, {}, false }, 0 };
}

// Adds one child's run of a side to what the side's earlier children gave.
void runSide(SideResult& result, bool table, int size, int repetitions)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"QT_QUICK_BACKEND"_s, u"software"_s);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
        { u"--child"_s, table ? u"table"_s : u"floor"_s, QString::number(size), QString::number(repetitions) });
    if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", child.readAllStandardError().right(4000).constData());
        qFatal("the %s run at %d orders failed", table ? "table" : "floor", size);
    }
    const qsizetype before = result.figure.samples.size();
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 4 && parts[0] == "sample") {
            result.figure.samples.append(parts[1].toDouble());
            result.fromAnnouncement.samples.append(parts[2].toDouble());
            result.longestTurn.samples.append(parts[3].toDouble());
        } else if (parts.size() == 2 && parts[0] == "idle-peak") {
            result.idlePeak = std::max(result.idlePeak, parts[1].toDouble());
        } else if (parts.size() == 2 && parts[0] == "peak") {
            result.peak.samples.append(parts[1].toDouble());
        }
    }
    if (result.figure.samples.size() != before + repetitions || result.peak.samples.size() != before / repetitions + 1)
        qFatal("the %s run at %d orders printed no figures", table ? "table" : "floor", size);
}

QList<int> sizesOption(int argc, char** argv, const QList<int>& all)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--sizes") != 0)
            continue;
        QList<int> sizes;
        for (const QByteArray& size : QByteArray(argv[i + 1]).split(','))
            sizes.append(size.toInt());
        sizes.removeAll(0);
        return sizes.isEmpty() ? all : sizes;
    }
    return all;
}

} // namespace

int main(int argc, char** argv)
{
    // A child never starts children of its own, whatever else its arguments say.
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0) {
        if (argc != 5)
            qFatal("usage: --child table|floor <orders> <repetitions>");
        int childArgc = 1;
        return runChild(childArgc, argv, std::strcmp(argv[2], "table") == 0, std::atoi(argv[3]), std::atoi(argv[4]));
    }
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const QList<int> sizes
        = options.quick ? QList<int> { 1000 } : sizesOption(argc, argv, { 1000, 5000, 20000, 100000 });
    for (int size : sizes) {
        SideResult ours = sideResult(u"orders tab table"_s);
        SideResult floor = sideResult(u"C++ model, bare ListView"_s);
        // One measured load per child, the sides in turns, so that a load spike falls on both.
        for (int i = 0; i < options.repetitions; ++i) {
            runSide(ours, true, size, 1);
            runSide(floor, false, size, 1);
        }
        const bool rowsGoal = size == 20000;
        const bool bigGoal = size == 100000;
        bench::printTable(
            u"Desktop order table from %1 orders: list request to the first frame showing row 0"_s.arg(size),
            ours.figure, floor.figure, rowsGoal ? u"at most 3x the floor"_s : u"(at most 3x the floor at 20k)"_s);
        bench::printNote(
            u"page over floor by repetition (min, median, max): %1; from the new list's announcement to "
            u"that frame (medians): page %2 ms, floor %3 ms"_s.arg(bench::ratioSpread(ours.figure, floor.figure))
                .arg(ours.fromAnnouncement.median(), 0, 'f', 1)
                .arg(floor.fromAnnouncement.median(), 0, 'f', 1));
        bench::printTable(u"GUI thread's longest turn while %1 orders load and show"_s.arg(size), ours.longestTurn,
            floor.longestTurn, bigGoal ? u"under 200 ms, and at most 1.5x the floor"_s : u"(under 200 ms at 100k)"_s);
        bench::printNote(u"page over floor by repetition (min, median, max): %1"_s.arg(
            bench::ratioSpread(ours.longestTurn, floor.longestTurn)));
        if (bigGoal) {
            const bool under = ours.longestTurn.median() < 200;
            const bool nearFloor = ours.longestTurn.median() <= 1.5 * floor.longestTurn.median();
            bench::printNote(u"longest turn at %1 orders: page %2 ms median (max %3 ms), under 200 ms: %4; at most "
                             u"1.5x the floor's %5 ms: %6"_s.arg(size)
                                 .arg(ours.longestTurn.median(), 0, 'f', 1)
                                 .arg(ours.longestTurn.max(), 0, 'f', 1)
                                 .arg(under ? u"met"_s : u"missed"_s)
                                 .arg(floor.longestTurn.median(), 0, 'f', 1)
                                 .arg(nearFloor ? u"met"_s : u"missed"_s));
        }
        bench::printTable(u"Peak memory with %1 orders shown"_s.arg(size), ours.peak, floor.peak,
            bigGoal ? u"at most 2x the floor"_s : u"(at most 2x the floor at 100k)"_s);
        bench::printNote(u"page over floor by repetition (min, median, max): %1; with an empty list: page %2 MB, "
                         u"floor %3 MB"_s.arg(bench::ratioSpread(ours.peak, floor.peak))
                             .arg(ours.idlePeak, 0, 'f', 1)
                             .arg(floor.idlePeak, 0, 'f', 1));
    }
    return 0;
}

#include "order_table.moc"
