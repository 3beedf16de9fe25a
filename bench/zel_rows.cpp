// The store-platform order rows: a new zelHistoryJson of 1k and 5k orders, each with two
// verifications and one revocation, through the page's change handler into zelOrders, then the
// list's rows (one per action) and the tab's summary computed from the orders. Beside it the
// floor: bare JavaScript in the same engine parsing the same text and expanding every order's
// actions into rows of their own.
#include "BenchOrderController.h"
#include "BenchTable.h"
#include "IdlePaymentControllers.h"

#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyRepository.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

// The page module is linked in statically, so its plugin has to be imported by name here; without
// it the import of MerloApp in the page source would not resolve.
Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;

// The controller's published order list, as a finished orders load leaves it.
class GroupBuyControllerTestAccess {
public:
    // The summary goes in first, so whatever reacts to the history change already finds the
    // summary that belongs to it.
    static void publish(GroupBuyController& c, const QString& historyJson, const QString& summaryJson)
    {
        c.setZelSummaryJson(summaryJson);
        c.setZelHistoryJson(historyJson);
    }
};

namespace {

// One order as the platform lists it, with its verify and revoke records and no action list.
QJsonObject order(int index, int variant)
{
    // Padding to six digits gives every order its own number of the same length: index 42 becomes
    // ZO20261213000042.
    const QString no = u"ZO20261213%1"_s.arg(index, 6, 10, QLatin1Char('0'));
    // The index is read as minutes of the day and wraps after 1440 orders: index 1505 gives 1505 /
    // 60 % 24 = 1 and 1505 % 60 = 5, so 01:05.
    const QString time = u"2026-12-13 %1:%2:00"_s.arg(index / 60 % 24, 2, 10, QLatin1Char('0'))
                             .arg(index % 60, 2, 10, QLatin1Char('0'));
    // The first record has nothing left to revoke because the revocation below takes it back; the
    // second can still be revoked.
    QJsonArray verifyRecords;
    for (int v = 1; v <= 2; ++v)
        verifyRecords.append(QJsonObject { { u"id"_s, u"VR%1-%2"_s.arg(index).arg(v) },
            { u"verifyNo"_s, u"VER%1-%2"_s.arg(index).arg(v) }, { u"status"_s, u"valid"_s },
            { u"verifiedQuantity"_s, 1 }, { u"revokableQuantity"_s, v == 1 ? 0 : 1 },
            { u"verifiedAmount"_s, u"49.50"_s }, { u"verifiedAtText"_s, time },
            { u"operatorAccount"_s, u"cashier01"_s }, { u"ticketCode"_s, u"TK%1%2"_s.arg(index).arg(v) } });
    // The revocation points at its verification by record id, so this text must stay in step with
    // the id of the first verify record above.
    const QJsonArray revokeRecords { QJsonObject { { u"revokeNo"_s, u"REV%1"_s.arg(index) },
        { u"verifyRecordId"_s, u"VR%1-1"_s.arg(index) }, { u"quantity"_s, 1 }, { u"revokedAtText"_s, time },
        { u"operatorAccount"_s, u"manager"_s }, { u"reason"_s, u"顾客取消"_s } } };
    // The quantities agree with the records: two bought, two verified, one revoked, which leaves
    // one verified and one available. The variant touches the amount alone: index 10 gives 5 + 370
    // % 300 = 75.00 for variant 0 and 76.00 for variant 1, so the two lists differ in text but
    // have the same rows.
    return QJsonObject { { u"id"_s, no }, { u"orderNo"_s, no }, { u"productName"_s, u"双人下午茶套餐"_s },
        { u"specName"_s, u"工作日"_s }, { u"quantity"_s, 2 }, { u"verifiedQuantity"_s, 1 },
        { u"availableQuantity"_s, 1 }, { u"orderAmount"_s, QString::number(5 + (index * 37 + variant) % 300, 'f', 2) },
        { u"discountAmount"_s, u"9.50"_s }, { u"paymentMethod"_s, u"微信支付"_s }, { u"storeName"_s, u"演示一店"_s },
        { u"verifyStatus"_s, u"partial_verified"_s }, { u"verifyStatusText"_s, u"部分核销"_s },
        { u"deliveryMode"_s, u"ticket"_s }, { u"deliveryModeText"_s, u"到店核销"_s }, { u"paidAtText"_s, time },
        { u"latestVerifyOperatorAccount"_s, u"cashier01"_s },
        { u"items"_s,
            QJsonArray { QJsonObject {
                { u"productName"_s, u"双人下午茶套餐"_s }, { u"quantity"_s, 2 }, { u"price"_s, u"99.00"_s } } } },
        { u"verifyRecords"_s, verifyRecords }, { u"revokeRecords"_s, revokeRecords } };
}

// The text depends on the count and the variant alone, so a run can be repeated with the same
// input.
QString historyJson(int count, int variant)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(order(i, variant));
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// The helpers sit inside the page so that they can call its functions directly. rowsAndSummary
// adds both results, so one number shows that both were computed. The floor makes a shallow copy
// of the order for each action, which keeps one row's action from overwriting another's while
// nested records stay shared.
const char* pageSource = R"(
import MerloApp
CashierPage {
    width: 1280
    height: 800
    function rowsAndSummary() {
        return zelDisplayOrders().length + zelSummary().count
    }
    function rowsOnly() {
        return zelDisplayOrders().length
    }
    function summaryOnly() {
        return zelSummary().count
    }
    function floor(text) {
        const orders = JSON.parse(text)
        const rows = []
        for (let i = 0; i < orders.length; ++i) {
            const order = orders[i]
            const actions = order.verifyRecords.concat(order.revokeRecords)
            for (let j = 0; j < actions.length; ++j) {
                const row = Object.assign({}, order)
                row._zelVerifyAction = actions[j]
                rows.push(row)
            }
        }
        return rows.length
    }
}
)";

} // namespace

// Builds the page once and reuses it for every size. Each size first checks the row counts, then
// measures the page against the floor, and last measures the page's parts one by one.
int main(int argc, char** argv)
{
    // The graphics API has to be chosen before the first window is set up; software rendering lets
    // the benchmark run without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // The style has to be set before any QML that uses Qt Quick Controls is loaded.
    QQuickStyle::setStyle(u"Basic"_s);
    QLoggingCategory::setFilterRules(u"cashier.*.info=false"_s);
    const bench::Options options = bench::parseOptions(argc, argv);

    // The settings live in a temporary directory, so a run neither reads nor changes those of an
    // installed station.
    QTemporaryDir dir;
    QSettings appSettings(dir.filePath(u"organisation.ini"_s), QSettings::IniFormat);
    GroupBuyRepository repository(nullptr, &appSettings);
    GroupBuyController groupBuy(&repository, &appSettings);

    BenchOrderController orders;
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    // Fixed values for the theme keys, so the look does not depend on the machine.
    QQmlPropertyMap settings;
    settings.insert(u"themeMode"_s, u"light"_s);
    settings.insert(u"pageTheme"_s, QString());
    settings.insert(u"systemDarkMode"_s, false);
    // The context properties go in before the page is created, because its bindings look these
    // names up when they are first evaluated.
    engine.rootContext()->setContextProperty(u"settingsController"_s, &settings);
    engine.rootContext()->setContextProperty(u"groupBuyController"_s, &groupBuy);
    IdlePaymentControllers idle(engine.rootContext());
    orders.publish(engine.rootContext());

    QQmlComponent pageComponent(&engine);
    pageComponent.setData(pageSource, QUrl::fromLocalFile(u"page.qml"_s));
    QObject* page = pageComponent.create();
    if (!page)
        qFatal("cashier page: %s", qPrintable(pageComponent.errorString()));

    // Functions written in QML without types take and return QVariant, so the call has to use that
    // type. A call that fails leaves the result invalid, which reads as 0 and fails the count
    // check below.
    const auto callPage = [page](const char* name) {
        QVariant result;
        QMetaObject::invokeMethod(page, name, Q_RETURN_ARG(QVariant, result));
        return result.toInt();
    };
    const auto rowsAndSummary = [&callPage] { return callPage("rowsAndSummary"); };
    const auto floor = [page](const QString& text) {
        QVariant result;
        QMetaObject::invokeMethod(page, "floor", Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, text));
        return result.toInt();
    };

    const QList<int> sizes = options.quick ? QList<int> { 200 } : QList<int> { 1000, 5000 };
    for (int size : sizes) {
        // Two texts in turn, so every change is a real change of the list.
        const QString texts[] = { historyJson(size, 0), historyJson(size, 1) };
        // For 1000 orders the page must return 3000 rows + 1000 counted orders = 4000, and the
        // floor 3000. Checking this before the samples keeps an empty or partly filled page from
        // passing as a fast one.
        GroupBuyControllerTestAccess::publish(groupBuy, texts[0], u"{}"_s);
        // Three rows per order, and the summary counts the orders.
        if (rowsAndSummary() != 4 * size || floor(texts[0]) != 3 * size)
            qFatal("the page's rows do not cover the orders' actions");
        int turn = 0;
        const auto [ours, peer] = bench::measureInTurns(
            { u"page rows + summary"_s, u"ms"_s, {}, false },
            [&] {
                // The clock starts before the setter, so the handlers that the change signal runs
                // directly are part of the sample.
                const double start = bench::nowSeconds();
                GroupBuyControllerTestAccess::publish(groupBuy, texts[++turn % 2], u"{}"_s);
                rowsAndSummary();
                return (bench::nowSeconds() - start) * 1000.0;
            },
            { u"bare JS parse + expand"_s, u"ms"_s, {}, false },
            [&] {
                const double start = bench::nowSeconds();
                floor(texts[++turn % 2]);
                return (bench::nowSeconds() - start) * 1000.0;
            },
            options.repetitions);
        bench::printTable(
            u"Store-platform order rows from %1 orders of 3 actions (zelHistoryJson change to rows and summary)"_s.arg(
                size),
            ours, peer, u"at most 4x the floor"_s);

        // Where the page's time goes: the change handler (parse into zelOrders and the bindings
        // that follow it), the rows, the summary.
        const auto part = [&](const QString& label, const std::function<void()>& work) {
            // Wraps a piece of work in the same clock and the same number of repetitions, so the
            // three parts can be compared with each other.
            return bench::measure(label, u"ms"_s, false, options.repetitions, [&] {
                const double start = bench::nowSeconds();
                work();
                return (bench::nowSeconds() - start) * 1000.0;
            });
        };
        // Consecutive runs take different texts, because each run advances the turn.
        const bench::Figure change
            = part(u"change"_s, [&] { GroupBuyControllerTestAccess::publish(groupBuy, texts[++turn % 2], u"{}"_s); });
        // The rows and the summary are computed from the list that the last change left; nothing
        // is published in between.
        const bench::Figure rows = part(u"rows"_s, [&] { callPage("rowsOnly"); });
        const bench::Figure summary = part(u"summary"_s, [&] { callPage("summaryOnly"); });
        bench::printNote(u"medians: change handler %1 ms, zelDisplayOrders() %2 ms, zelSummary() %3 ms"_s
                             .arg(change.median(), 0, 'f', 1)
                             .arg(rows.median(), 0, 'f', 1)
                             .arg(summary.median(), 0, 'f', 1));
    }
    // The page is deleted by hand while the engine and the context objects its bindings use still
    // exist; they are locals and go when main returns.
    delete page;
    return 0;
}
