// A customer's payment code from the smart scanner box to the payment's create request:
// the box writes the code's last byte into a socat pty pair, the scanner service reads
// it, the cashier page routes it through the open scan sheet and the payment controller
// sends the create to the fake merchant backend. The floor is the same byte to the scan
// buffer's codeCompleted: what the page and the controller add is the difference. Both figures
// come from the same scans.
#include "BenchTable.h"
#include "BenchWaits.h"
#include "FakeBackend.h"
#include "PageBench.h"
#include "ScannerBoxTimings.h"
#include "SerialPeer.h"
#include "backend/BackendClock.h"
#include "backend/QtHttpClient.h"
#include "backend/TransactionRepository.h"
#include "payment/CashierController.h"
#include "payment/PaymentController.h"
#include "payment/ScanController.h"
#include "payment/SerialScannerService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlContext>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>

using namespace Qt::StringLiterals;

using bench::percentile;

int main(int argc, char** argv)
{
    bench::useSoftwareRendering();
    QGuiApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int codes = options.quick ? 20 : 200;

    FakeBackend backend;
    if (!backend.start())
        qFatal("fake backend did not start");
    backend.setJsonRoute("GET", u"/terminal/list/client"_s,
        QJsonObject { { u"code"_s, 0 },
            { u"data"_s,
                QJsonArray { QJsonObject { { u"id"_s, 9 }, { u"name"_s, u"一号收银台"_s }, { u"shopId"_s, 1 } } } } });
    backend.setJsonRoute("POST", u"/transaction/barcode"_s,
        QJsonObject {
            { u"code"_s, 0 }, { u"data"_s, QJsonObject { { u"id"_s, 9101 }, { u"status"_s, u"WAITING"_s } } } });

    QTemporaryDir folder;
    QSettings settings(folder.filePath(u"station.ini"_s), QSettings::IniFormat);
    BackendClock backendClock;
    QtHttpClient client(QUrl(backend.baseUrl().toString() + u"/"_s));
    client.setBackendClock(&backendClock);
    TransactionRepository transactions(&client);
    PaymentController payment(&transactions, &settings, backendClock);
    CashierController cashier;
    if (!payment.loadTerminals() || !payment.selectTerminal(9))
        qFatal("no payment terminal on the fake backend");
    cashier.replaceAmountText(u"12.50"_s);

    PtyPair pair;
    if (!pair.start())
        qFatal("socat did not start");
    FakeScannerBox box(pair.boxPath);
    ScanController scan;
    SerialScannerService service(&scan);
    service.setTimings(bench::quickBoxTimings());
    if (!box.isOpen() || !service.configure(pair.stationPath, 9600, true, SerialScannerService::CommandMode))
        qFatal("the scanner box did not answer");

    double lastByteAt = 0;
    double completedAt = 0;
    double createdAt = 0;
    // QML handlers run before C++ connections of the same signal; the completed code is
    // stored and announced just before codeCompleted in the same call, so its change is the floor's end.
    QObject::connect(&scan, &ScanController::completedCodeChanged, [&] {
        if (!scan.completedCode().isEmpty())
            completedAt = bench::nowSeconds();
    });
    QObject::connect(&backend, &FakeBackend::requestReceived, [&](const RecordedRequest& request) {
        if (request.path == u"/transaction/barcode"_s)
            createdAt = bench::nowSeconds();
    });

    bench::PageBench pageBench;
    pageBench.settings().insert(u"smartScanEnabled"_s, true);
    pageBench.settings().insert(u"smartScannerMode"_s, u"command"_s);
    pageBench.settings().insert(u"pageTheme"_s, u"orange"_s);
    QQmlContext* context = pageBench.context();
    context->setContextProperty(u"paymentController"_s, &payment);
    context->setContextProperty(u"cashierController"_s, &cashier);
    context->setContextProperty(u"scanController"_s, &scan);
    context->setContextProperty(u"serialScannerService"_s, &service);
    QObject* page = pageBench.createPage();
    // The sheet is a popup in the page's window; its manual field holds the focus as on the station.
    // The page focuses its amount field a turn after it shows; that passes before the first scan.
    pageBench.showInWindow();

    QObject* sheet = page->property("scanSheet").value<QObject*>();
    QList<double> toCreate;
    QList<double> toCode;
    // One code: the sheet opens for a payment (arming the box), the box sends the code.
    const auto scanOnce = [&](int index) {
        payment.clearPaymentResult();
        // What startScan does before it opens the sheet: the keypad's amount becomes the one to collect.
        if (!cashier.collect())
            qFatal("no amount to collect");
        QMetaObject::invokeMethod(page, "openScanSheet");
        if (page->property("activeSmartScanPurpose").toString() != u"scan-payment"_s)
            qFatal("the scan sheet did not arm the box");
        completedAt = createdAt = 0;
        const QByteArray code = QByteArray("13456789") + QByteArray::number(1000000000 + index) + "\r";
        box.send(code.chopped(1));
        lastByteAt = bench::nowSeconds();
        box.send("\r");
        if (!bench::waitUntil([&] { return createdAt > 0 && completedAt > 0; }, 5000))
            qFatal(
                "code %d did not reach the backend: sheet=%d blocked=%s completed=%s auth=%s collect=%d processing=%d",
                index, sheet->property("opened").toBool(),
                qPrintable(page->property("blockedSmartScanPurpose").toString()),
                qPrintable(scan.property("completedCode").toString()),
                qPrintable(payment.property("authCode").toString()), cashier.property("canCollect").toBool(),
                page->property("scanPaymentProcessing").toBool());
        toCode.append((completedAt - lastByteAt) * 1000.0);
        toCreate.append((createdAt - lastByteAt) * 1000.0);
        // A pending payment keeps the sheet open until the cashier confirms; this one is done with.
        payment.clearPaymentResult();
        QMetaObject::invokeMethod(sheet, "close");
        if (!bench::waitUntil([&] { return !sheet->property("opened").toBool(); }, 5000))
            qFatal("the scan sheet did not close");
        // Closing hands the focus back to the amount field a turn later.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };

    // Both figures come from the same scans: each scan marks the completed code and the create,
    // so a load spike falls on both alike.
    int next = 0;
    bench::Figure ours { u"last byte -> create at the backend, p50"_s, u"ms"_s, {}, false };
    bench::Figure floor { u"last byte -> codeCompleted, p50"_s, u"ms"_s, {}, false };
    for (int repetition = 0; repetition < options.repetitions; ++repetition) {
        toCreate.clear();
        toCode.clear();
        for (int i = 0; i < codes; ++i)
            scanOnce(next++);
        ours.samples.append(percentile(toCreate, 0.5));
        floor.samples.append(percentile(toCode, 0.5));
    }
    const QList<double> lastCreate = toCreate;
    const QList<double> lastCode = toCode;
    bench::printTable(u"Scanner box code to payment create, %1 codes a repetition"_s.arg(codes), ours, floor,
        u"the page adds < 10 ms at p50"_s);
    const double added = ours.median() - floor.median();
    bench::printNote(u"the page adds %1 ms at p50 (median of repetitions): %2"_s.arg(added, 0, 'f', 3)
                         .arg(added < 10 ? u"goal met"_s : u"goal missed"_s));
    bench::printNote(u"page + controller added, p50 %1 ms, p90 %2 ms (last repetition)"_s
                         .arg(percentile(lastCreate, 0.5) - percentile(lastCode, 0.5), 0, 'f', 3)
                         .arg(percentile(lastCreate, 0.9) - percentile(lastCode, 0.9), 0, 'f', 3));
    bench::printNote(u"not in these figures: the scanner service's port poll (50 ms at the station) before the "
                     u"floor, and its release settle (%1 ms at the station) before the create"_s.arg(
                         SerialScannerService::Timings().releaseSettleMs));
    return 0;
}
