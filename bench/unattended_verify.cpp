// A Meituan coupon in the unattended mode with auto-verify: the smart scanner box writes the
// code's last byte into a socat pty pair, the scanner service reads it, the cashier page looks the
// coupon up (GET gdpk/info), verifies all its uses (POST gdpk/use) on the real group-buy controller
// and says the success through the feedback controller's speakGroupBuy. The floor is the same two
// requests made one after the other by a bare QNetworkAccessManager against the same fake backend:
// what the box protocol, the page and the controllers add is the difference. Station and floor
// take turns code by code, so that whatever load the machine has falls on both.
#include "BenchTable.h"
#include "BenchWaits.h"
#include "ScannerBoxTimings.h"
#include "SerialPeer.h"
#include "ShellPageBench.h"
#include "payment/SerialScannerService.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QUrlQuery>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 shopId = 1;
constexpr int availableUses = 2;
constexpr double goalMarginMs = 30.0;

// The moment the group-buy speech is asked for: speakGroupBuy logs it as its last step.
double speechAt = 0;
QtMessageHandler previousHandler = nullptr;

void recordSpeech(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "cashier.speech") == 0) {
        if (message.startsWith(u"Group buy speech requested"_s))
            speechAt = bench::nowSeconds();
        return;
    }
    if (type != QtDebugMsg && type != QtInfoMsg && previousHandler)
        previousHandler(type, context, message);
}

QString meituanCode(int index)
{
    return u"3%1"_s.arg(100000000 + index, 10, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickStyle::setStyle(u"Basic"_s);
    QApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    const int codes = options.quick ? 20 : 200;
    // Only the speech line is kept, as the end mark; the other request logs are not measured.
    QLoggingCategory::setFilterRules(u"cashier.*.info=false\ncashier.speech.info=true"_s);
    previousHandler = qInstallMessageHandler(recordSpeech);

    ShellFixture::Options fixtureOptions;
    fixtureOptions.orderControllers = true;
    bench::ShellPageBench shell(fixtureOptions);
    const auto published = [&shell](const char* name) { return shell.published(name); };
    QObject* backend = published("fakeBackend");
    QObject* settings = published("settingsController");
    QObject* login = published("loginController");
    QObject* payment = published("paymentController");
    auto* service = qobject_cast<SerialScannerService*>(published("serialScannerService"));

    const auto route = [backend](const char* method, const QString& path, const QJsonObject& body) {
        QMetaObject::invokeMethod(backend, "setJsonRoute", Q_ARG(QString, QString::fromLatin1(method)),
            Q_ARG(QString, path), Q_ARG(QJsonValue, body), Q_ARG(int, 200));
    };
    route("GET", u"/gdpk/info"_s,
        QJsonObject { { u"code"_s, 0 },
            { u"data"_s,
                QJsonObject { { u"Title"_s, u"双人套餐"_s }, { u"AvailableQuantity"_s, availableUses },
                    { u"DealValue"_s, 9900 }, { u"BuyAmount"_s, 6900 } } } });
    // The page refreshes its payment list now and then; an empty day keeps that out of the way.
    route("GET", u"/transaction/list"_s, QJsonObject { { u"code"_s, 0 }, { u"data"_s, QJsonArray {} } });
    // Each verification gets a record id of its own, as the backend gives it: the speech gate
    // drops a repeated one.
    const auto serveUse = [&route](int index) {
        route("POST", u"/gdpk/use"_s,
            QJsonObject { { u"code"_s, 0 },
                { u"data"_s,
                    QJsonObject { { u"useRecordId"_s, 700000 + index }, { u"code"_s, meituanCode(index) } } } });
    };

    settings->setProperty("smartScanEnabled", true);
    settings->setProperty("groupBuySpeechEnabled", true);
    settings->setProperty("unattendedCouponAutoVerifyEnabled", true);
    settings->setProperty("unattendedVerifyCountMode", u"all"_s);

    PtyPair pair;
    if (!pair.start())
        qFatal("socat did not start");
    FakeScannerBox box(pair.boxPath);
    service->setTimings(bench::quickBoxTimings());
    if (!box.isOpen() || !service->configure(pair.stationPath, 9600, true, SerialScannerService::CommandMode))
        qFatal("the scanner box did not answer");

    login->setProperty("account", u"demo"_s);
    login->setProperty("password", u"demo1234"_s);
    bool done = false;
    QMetaObject::invokeMethod(login, "login", Q_RETURN_ARG(bool, done));
    if (!done)
        qFatal("login on the fake backend failed");

    QObject* page = shell.showPage();
    QMetaObject::invokeMethod(page, "loadPaymentTerminals");
    if (!bench::waitUntil([payment] { return payment->property("terminalId").toLongLong() > 0; }, 5000))
        qFatal("no payment terminal");
    QVariant switched;
    QMetaObject::invokeMethod(page, "setUnattendedVerifyActive", Q_RETURN_ARG(QVariant, switched),
        Q_ARG(QVariant, true), Q_ARG(QVariant, u"button"_s));
    if (!bench::waitUntil(
            [page] { return page->property("activeSmartScanPurpose").toString() == u"unattendedVerify"_s; }, 5000))
        qFatal("the unattended mode did not arm the box");

    const auto couponLoaded = [page] {
        QVariant loaded;
        QMetaObject::invokeMethod(page, "couponLoaded", Q_RETURN_ARG(QVariant, loaded));
        return loaded.toBool();
    };
    // One code through the station: from its last byte into the pty to the success speech.
    const auto stationOnce = [&](int index) {
        serveUse(index);
        speechAt = 0;
        box.send(meituanCode(index).toLatin1());
        const double lastByteAt = bench::nowSeconds();
        box.send("\r");
        if (!bench::waitUntil([] { return speechAt > 0; }, 5000))
            qFatal("code %d was not verified and spoken: purpose=%s loading=%d", index,
                qPrintable(page->property("activeSmartScanPurpose").toString()),
                page->property("couponVerifyLoading").toBool());
        const double ms = (speechAt - lastByteAt) * 1000.0;
        // The panel clears after the success; the next code comes to an empty field.
        if (!bench::waitUntil(
                [&] { return !couponLoaded() && page->property("desktopCouponCodeText").toString().isEmpty(); }, 5000))
            qFatal("the panel was not cleared after code %d", index);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return ms;
    };

    QNetworkAccessManager network;
    const QString base = backend->property("baseUrl").toString();
    // The same two requests from a bare client: the lookup, then the verification of every use.
    const auto floorOnce = [&](int index) {
        serveUse(index);
        const QString code = meituanCode(index);
        QUrl infoUrl(base + u"/gdpk/info"_s);
        infoUrl.setQuery(
            QUrlQuery { { u"code"_s, code }, { u"shopId"_s, QString::number(shopId) }, { u"type"_s, u"1"_s } });
        QNetworkRequest useRequest(QUrl(base + u"/gdpk/use"_s));
        useRequest.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        const QByteArray body = QJsonDocument(QJsonObject { { u"shopId"_s, shopId }, { u"code"_s, code },
                                                  { u"type"_s, 1 }, { u"count"_s, availableUses } })
                                    .toJson(QJsonDocument::Compact);
        const double start = bench::nowSeconds();
        QNetworkReply* info = network.get(QNetworkRequest(infoUrl));
        bench::waitUntil([info] { return info->isFinished(); }, 5000);
        const int available = QJsonDocument::fromJson(info->readAll())
                                  .object()
                                  .value(u"data"_s)
                                  .toObject()
                                  .value(u"AvailableQuantity"_s)
                                  .toInt();
        QNetworkReply* use = network.post(useRequest, body);
        bench::waitUntil([use] { return use->isFinished(); }, 5000);
        const bool verified = QJsonDocument::fromJson(use->readAll()).object().value(u"code"_s).toInt(-1) == 0;
        const double ms = (bench::nowSeconds() - start) * 1000.0;
        info->deleteLater();
        use->deleteLater();
        if (available != availableUses || !verified)
            qFatal("the floor's requests failed for code %d", index);
        return ms;
    };

    bench::measureAddedLatency(
        { u"Unattended coupon verification, scanner box to speech, %1 codes a repetition"_s.arg(codes),
            u"last byte -> speakGroupBuy"_s, u"GET info + POST use"_s, goalMarginMs },
        options.repetitions, codes, [&](int index) { return stationOnce(index); },
        [&](int index) { return floorOnce(index); });
    shell.closePage();
    bench::printNote(u"not in these figures: the scanner service's port poll (50 ms at the station) and its settles"_s);
    return 0;
}
