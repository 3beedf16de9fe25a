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
#include "SerialPeer.h"
#include "ShellPageBench.h"
#include "StorePlatformBench.h"
#include "payment/SerialScannerService.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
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

    ShellFixture::Options fixtureOptions;
    fixtureOptions.storePlatform = true;
    bench::ShellPageBench shell(fixtureOptions);
    const auto published = [&shell](const char* name) { return shell.published(name); };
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

    QObject* page = shell.showPage();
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

    bench::measureAddedLatency(
        { u"Product checkout, scanner box to quote request, %1 scans a repetition"_s.arg(scans),
            u"last byte -> quote request"_s, u"GET lookup + POST quote"_s, goalMarginMs },
        options.repetitions, scans, [&](int index) { return stationOnce(index + 1); },
        [&](int index) { return floorOnce(index + 1); });
    shell.closePage();
    bench::printNote(u"not in these figures: the scanner service's port poll and the answer of the quote"_s);
    return 0;
}
