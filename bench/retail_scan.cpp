// Product checkout fed by a scanner: the box writes a barcode's last byte into a socat pty pair,
// the scanner service reads it, the cashier page looks the product up at the store platform
// (GET products/lookup), adds its single product to the cart and asks for the cart's quote
// (POST cashier/quote) on the real group-buy controller; the figure ends when the quote request
// reaches the fake store platform. The floor is the same two requests made one after the other by
// the store-platform repository alone (StorePlatformBenchClient) against a second fake platform
// with the same routes and the same checks. Station and floor take turns scan by scan, so that
// whatever load the machine has falls on both.
#include "BenchTable.h"
#include "BenchWaits.h"
#include "FakeStorePlatform.h"
#include "QmlContextFakes.h"
#include "SerialPeer.h"
#include "ShellFixture.h"
#include "StorePlatformBench.h"
#include "TestFolders.h"
#include "payment/SerialScannerService.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr double goalMarginMs = 30.0;
const QString lookupPath = u"api/open/v1/products/lookup"_s;
const QString quotePath = u"api/open/v1/cashier/quote"_s;

double percentile(QList<double> values, double share)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(share * double(values.size()))));
}

QString barcode(int index)
{
    return u"69%1"_s.arg(10000000000LL + index, 11, 10, QLatin1Char('0'));
}

QJsonArray oneProduct()
{
    return QJsonArray { QJsonObject { { u"productId"_s, u"P-1"_s }, { u"productName"_s, u"矿泉水"_s },
        { u"priceCents"_s, 200 }, { u"stock"_s, -1 } } };
}

QJsonObject quote()
{
    return QJsonObject { { u"amountCents"_s, 200 }, { u"payableCents"_s, 200 }, { u"needPaymentCode"_s, true } };
}

} // namespace

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(u"Basic"_s);
    QApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int scans = options.quick ? 20 : 200;
    QLoggingCategory::setFilterRules(u"cashier.*.info=false"_s);

    TestFolders folders;
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    const QString config = folders.configHome() + u"/bench"_s;
    QDir().mkpath(config);
    ShellFixture::Options fixtureOptions;
    fixtureOptions.storePlatform = true;
    auto* fixture = new ShellFixture(engine, config, fixtureOptions);
    if (!fixture->isReady())
        qFatal("the fake peers did not start");
    publishQmlContextFakes(&engine, QStringLiteral(CASHIER_QML_CASHIER_SUPPORT_DIR "/PendingControllers.qml"));
    QQmlContext* context = engine.rootContext();
    const auto published = [context](const char* name) {
        QObject* object = context->contextProperty(QString::fromLatin1(name)).value<QObject*>();
        if (!object)
            qFatal("no %s published", name);
        return object;
    };
    auto* platformHandle = qobject_cast<StorePlatformHandle*>(published("storePlatform"));
    QObject* settings = published("settingsController");
    QObject* groupBuy = published("groupBuyController");
    auto* service = qobject_cast<SerialScannerService*>(published("serialScannerService"));

    // The station's platform: one retail store, one product for every barcode, a quote for every cart.
    platformHandle->setStores(QJsonArray { QJsonObject { { u"id"_s, u"r-1"_s }, { u"name"_s, u"一店"_s },
                                  { u"permissions"_s, QJsonArray { u"offline.cashier"_s } } } },
        u"r-1"_s);
    platformHandle->setOpenAnswer(u"GET"_s, lookupPath, oneProduct());
    platformHandle->setOpenAnswer(u"POST"_s, quotePath, quote());
    double quoteAt = 0;
    QObject::connect(platformHandle, &StorePlatformHandle::apiRequestReceived, [&quoteAt](const QString& path) {
        if (path == quotePath)
            quoteAt = bench::nowSeconds();
    });
    bool signedIn = false;
    QMetaObject::invokeMethod(
        groupBuy, "loginZel", Q_RETURN_ARG(bool, signedIn), Q_ARG(QString, u"demo"_s), Q_ARG(QString, u"demo1234"_s));
    if (!signedIn || groupBuy->property("zelStoreId").toString() != u"r-1"_s)
        qFatal("store-platform sign-in failed");
    settings->setProperty("offlineRetailModeEnabled", true);

    PtyPair pair;
    if (!pair.start())
        qFatal("socat did not start");
    FakeScannerBox box(pair.boxPath);
    if (!box.isOpen() || !service->configure(pair.stationPath, 9600, false, SerialScannerService::CommandMode))
        qFatal("the scanner port did not open");

    QQuickWindow window;
    window.resize(1280, 800);
    QQmlComponent component(&engine);
    component.setData("import MerloApp\nCashierPage { width: 1280; height: 800 }", QUrl::fromLocalFile(u"page.qml"_s));
    std::unique_ptr<QObject> pageObject(component.create());
    if (!pageObject)
        qFatal("cashier page: %s", qPrintable(component.errorString()));
    QObject* page = pageObject.get();
    qobject_cast<QQuickItem*>(page)->setParentItem(window.contentItem());
    window.show();
    window.requestActivate();
    if (!bench::waitUntil([&window] { return window.isExposed(); }, 5000))
        qFatal("the window was not shown");
    QMetaObject::invokeMethod(page, "selectDesktopPaymentMode", Q_ARG(QVariant, 1));
    const auto selected = [page] {
        QVariant on;
        QMetaObject::invokeMethod(page, "desktopRetailModeSelected", Q_RETURN_ARG(QVariant, on));
        return on.toBool();
    };
    if (!selected())
        qFatal("product checkout did not open");
    const auto cartSize = [page] { return page->property("retailCartItems").toList().size(); };

    // One barcode through the station: from its last byte into the pty to the quote request.
    const auto stationOnce = [&](int index) {
        quoteAt = 0;
        box.send(barcode(index).toLatin1());
        const double lastByteAt = bench::nowSeconds();
        box.send("\r");
        if (!bench::waitUntil([&quoteAt] { return quoteAt > 0; }, 5000))
            qFatal("scan %d did not reach the quote: message=%s", index,
                qPrintable(page->property("retailMessage").toString()));
        const double ms = (quoteAt - lastByteAt) * 1000.0;
        if (!bench::waitUntil([&] { return cartSize() == 1; }, 5000))
            qFatal("scan %d did not add its product", index);
        // Each scan starts from an empty cart, as the next customer's does.
        QMetaObject::invokeMethod(page, "retailClearCart");
        QCoreApplication::processEvents();
        return ms;
    };

    // The floor: its own platform with the same routes and checks, and the repository alone.
    FakeStorePlatform floorPlatform;
    QTemporaryDir floorDir;
    if (!floorPlatform.start() || !floorDir.isValid())
        qFatal("the floor's platform did not start");
    floorPlatform.addAccount(u"bench"_s, u"pw"_s);
    floorPlatform.setStores(QJsonArray { QJsonObject { { u"id"_s, u"r-1"_s } } }, u"r-1"_s);
    floorPlatform.setOpenRoute("GET", lookupPath, FakeReply::json(FakeStorePlatform::ok(oneProduct())));
    floorPlatform.setOpenRoute("POST", quotePath, FakeReply::json(FakeStorePlatform::ok(quote())));
    double floorQuoteAt = 0;
    QObject::connect(
        &floorPlatform.backend(), &FakeBackend::requestReceived, [&floorQuoteAt](const RecordedRequest& request) {
            if (request.path.endsWith(quotePath))
                floorQuoteAt = bench::nowSeconds();
        });
    StorePlatformBenchClient client(floorPlatform, floorDir);
    const QJsonObject quoteBody { { u"storeId"_s, u"r-1"_s },
        { u"items"_s, QJsonArray { QJsonObject { { u"productId"_s, u"P-1"_s }, { u"quantity"_s, 1 } } } },
        { u"useBalance"_s, false }, { u"allowBarcodeDifference"_s, true } };
    // Login and device registration happen once, outside the samples.
    if (!client.repository.lookupZelRetailProducts(u"r-1"_s, barcode(0), u"bench"_s, u"pw"_s).isSuccess())
        qFatal("the floor's first lookup failed");
    const auto floorOnce = [&](int index) {
        floorQuoteAt = 0;
        const double start = bench::nowSeconds();
        const ApiResult found
            = client.repository.lookupZelRetailProducts(u"r-1"_s, barcode(index), u"bench"_s, u"pw"_s);
        const ApiResult quoted = client.repository.quoteZelRetailOrder(quoteBody, u"bench"_s, u"pw"_s);
        if (!found.isSuccess() || !quoted.isSuccess() || floorQuoteAt <= 0)
            qFatal("the floor's requests failed for scan %d", index);
        return (floorQuoteAt - start) * 1000.0;
    };

    bench::Figure stationP50 { u"last byte -> quote request, p50"_s, u"ms"_s, {}, false };
    bench::Figure floorP50 { u"GET lookup + POST quote, p50"_s, u"ms"_s, {}, false };
    bench::Figure stationP99 { u"last byte -> quote request, p99"_s, u"ms"_s, {}, false };
    bench::Figure floorP99 { u"GET lookup + POST quote, p99"_s, u"ms"_s, {}, false };
    int next = 1;
    for (int repetition = 0; repetition < options.repetitions; ++repetition) {
        QList<double> station;
        QList<double> bare;
        for (int i = 0; i < scans; ++i) {
            // Who goes first alternates too, so neither always runs right after the other.
            if (i % 2 == 0) {
                station.append(stationOnce(next++));
                bare.append(floorOnce(next++));
            } else {
                bare.append(floorOnce(next++));
                station.append(stationOnce(next++));
            }
        }
        stationP50.samples.append(percentile(station, 0.5));
        floorP50.samples.append(percentile(bare, 0.5));
        stationP99.samples.append(percentile(station, 0.99));
        floorP99.samples.append(percentile(bare, 0.99));
    }
    pageObject.reset();

    const QString title = u"Product checkout, scanner box to quote request, %1 scans a repetition"_s.arg(scans);
    bench::printTable(title + u" (p50)"_s, stationP50, floorP50, u"p50 <= floor + 30 ms"_s);
    bench::printTable(title + u" (p99)"_s, stationP99, floorP99, u"none, shown beside p50"_s);
    const double added = stationP50.median() - floorP50.median();
    bench::printNote(u"station adds %1 ms at p50 (median of repetitions): %2"_s.arg(added, 0, 'f', 2)
                         .arg(added <= goalMarginMs ? u"met"_s : u"missed"_s));
    bench::printNote(u"not in these figures: the scanner service's port poll and the answer of the quote"_s);
    return 0;
}
