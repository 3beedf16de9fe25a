// bench_xlsx_export: the orders tab's export as the page makes it (its export flow's own script over
// the order controller's loaded list: the rows' JSON text, the controller's re-reading of that text,
// the sheet and our stored-ZIP writer) against libxlsxwriter's constant-memory mode (goal at 100k
// orders) and openpyxl's write-only mode (goal at 10k orders) writing the same rows, header and
// summary, in turns. Prints time, the C++ part's share, file size and each side's own peak memory.
#include "BenchTable.h"
#include "FakeBackend.h"
#include "OpenpyxlPeer.h"
#include "backend/QtHttpClient.h"
#include "backend/TransactionRepository.h"
#include "orders/OrderController.h"
#include "orders/OrderExport.h"
#include "orders/XlsxWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <cstring>
#include <memory>
#include <optional>
#include <utility>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

using namespace Qt::StringLiterals;
using namespace openpyxl_peer;

#ifdef CASHIER_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace {

QJsonArray makeOrders(int count)
{
    QJsonArray orders;
    const char* methods[] = { "wechat", "alipay", "unionpay", "lakala_pos" };
    for (int i = 0; i < count; ++i) {
        QJsonObject order { { u"id"_s, 100000 + i }, { u"amount"_s, 10 + (i % 500) * 0.37 },
            { u"couponAmount"_s, i % 7 == 0 ? 2.0 : 0.0 }, { u"fee"_s, 0.06 }, { u"status"_s, i % 11 == 0 ? 2 : 1 },
            { u"payType"_s, QString::fromLatin1(methods[i % 4]) }, { u"payTime"_s, u"2026-12-01 10:00:00"_s },
            { u"cashier"_s, u"收银员%1"_s.arg(i % 5) }, { u"remarks"_s, i % 3 == 0 ? u"靠窗 & 加辣"_s : QString() },
            { u"shopName"_s, u"一号店"_s }, { u"terminalName"_s, u"前台"_s }, { u"nativeId"_s, u"N%1"_s.arg(i) },
            { u"subOpenId"_s, u"o-%1"_s.arg(i) }, { u"couponName"_s, u"满减"_s } };
        if (i % 11 == 0)
            order.insert(u"refundAmount"_s, 1.5);
        orders.append(order);
    }
    return orders;
}

// The orders tab's export as the page runs it: its export flow's script (OrderSheets.callExport)
// with the page's rows of the controller's list, cached for the feature filter when the list came, as
// the page caches them; only the export itself is timed.
const char* pageExportSource = R"(
import QtQml
import "qrc:/qt/qml/MerloApp/pages/cashier/orders/OrderSheets.js" as OrderSheets
import "qrc:/qt/qml/MerloApp/pages/cashier/orders/OrderValues.js" as Orders
QtObject {
    id: page
    property var filteredRows: null
    function cacheRows() {
        filteredRows = Orders.paymentOrderRows(orderController, orderController.orderRows(),
                                               { discountOnly: false, refundOnly: false,
                                                 bounds: { minCents: -1, maxCents: -1 } }, []).filtered
        return filteredRows.length
    }
    function orderControllerObject() { return orderController }
    function filteredPaymentOrders() { return filteredRows }
    function exportTo(path) { return OrderSheets.callExport(page, "payment", path) !== null }
}
)";

// The order controller with `orders` loaded from the fake backend's list, and the page's export.
class PageExport {
public:
    explicit PageExport(const QJsonArray& orders)
    {
        if (!m_backend.start())
            qFatal("fake backend did not start");
        m_backend.setJsonRoute("GET", u"/transaction/list"_s,
            QJsonObject { { u"code"_s, 0 }, { u"message"_s, u"ok"_s }, { u"data"_s, orders } });
        m_client = std::make_unique<QtHttpClient>(QUrl(m_backend.baseUrl().toString() + u"/"_s));
        m_repository = std::make_unique<TransactionRepository>(m_client.get());
        m_controller = std::make_unique<OrderController>(m_repository.get(), nullptr);
        if (!m_controller->loadOrdersForTerminals({ 1 }))
            qFatal("the list did not load: %s", qPrintable(m_controller->errorMessage()));
        m_engine.rootContext()->setContextProperty(u"orderController"_s, m_controller.get());
        QQmlComponent component(&m_engine);
        component.setData(pageExportSource, QUrl(u"page_export.qml"_s));
        m_page.reset(component.create());
        if (!m_page)
            qFatal("page export: %s", qPrintable(component.errorString()));
        QVariant rows;
        QMetaObject::invokeMethod(m_page.get(), "cacheRows", Q_RETURN_ARG(QVariant, rows));
        if (rows.toInt() != orders.size())
            qFatal("the page's rows are %d of %d", rows.toInt(), int(orders.size()));
    }

    // Seconds from the export's call to its file written.
    double run(const QString& path)
    {
        const double start = bench::nowSeconds();
        QVariant ok;
        QMetaObject::invokeMethod(m_page.get(), "exportTo", Q_RETURN_ARG(QVariant, ok), Q_ARG(QVariant, path));
        const double seconds = bench::nowSeconds() - start;
        if (!ok.toBool())
            qFatal("the page's export failed: %s", qPrintable(m_controller->errorMessage()));
        return seconds;
    }

private:
    FakeBackend m_backend;
    std::unique_ptr<QtHttpClient> m_client;
    std::unique_ptr<TransactionRepository> m_repository;
    std::unique_ptr<OrderController> m_controller;
    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_page;
};

#ifdef CASHIER_HAVE_XLSXWRITER
// The sheet's texts as the C strings libxlsxwriter takes, made before its clock: a C program would
// hold its cells so already, and converting them is no part of libxlsxwriter's own work.
struct Utf8Sheet {
    QByteArray name;
    QList<QByteArray> headers;
    QList<QList<QByteArray>> rows;
    QList<std::pair<QByteArray, QByteArray>> summary;
    QByteArray note;
};

Utf8Sheet utf8Sheet(const XlsxSheet& sheet)
{
    Utf8Sheet converted { sheet.sheetName.toUtf8(), {}, {}, {}, sheet.note.toUtf8() };
    for (const QString& header : sheet.headers)
        converted.headers.append(header.toUtf8());
    converted.rows.reserve(sheet.rows.size());
    for (const QStringList& row : sheet.rows) {
        QList<QByteArray> cells;
        cells.reserve(row.size());
        for (const QString& cell : row)
            cells.append(cell.toUtf8());
        converted.rows.append(std::move(cells));
    }
    for (const auto& pair : sheet.summary)
        converted.summary.append({ pair.first.toUtf8(), pair.second.toUtf8() });
    return converted;
}

// libxlsxwriter in its constant-memory mode: each row goes to a temporary file as it is written,
// strings inline as in our sheet, and the parts are deflated into the ZIP.
double writeWithLibxlsxwriter(const Utf8Sheet& sheet, const QString& path)
{
    const QByteArray target = path.toUtf8();
    const double start = bench::nowSeconds();
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(target.constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(book, sheet.name.constData());
    int r = 0;
    for (int c = 0; c < sheet.headers.size(); ++c)
        worksheet_write_string(ws, r, c, sheet.headers.at(c).constData(), nullptr);
    for (const QList<QByteArray>& row : sheet.rows) {
        ++r;
        for (int c = 0; c < row.size(); ++c)
            worksheet_write_string(ws, r, c, row.at(c).constData(), nullptr);
    }
    r += 2;
    worksheet_write_string(ws, r, 0, "汇总", nullptr);
    for (const auto& pair : sheet.summary) {
        ++r;
        worksheet_write_string(ws, r, 0, pair.first.constData(), nullptr);
        worksheet_write_string(ws, r, 1, pair.second.constData(), nullptr);
    }
    worksheet_write_string(ws, r + 2, 0, sheet.note.constData(), nullptr);
    if (workbook_close(book) != LXW_NO_ERROR)
        qFatal("libxlsxwriter failed");
    return bench::nowSeconds() - start;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A peak child: "--peak ours|libxlsxwriter <orders>" makes the inputs, then writes once.
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
        const QJsonArray orders = makeOrders(std::atoi(argv[3]));
        const QString path
            = QDir::temp().filePath(u"bench-xlsx-peak-%1.xlsx"_s.arg(QCoreApplication::applicationPid()));
        const auto removeFile = qScopeGuard([&path] { QFile::remove(path); });
        if (std::strcmp(argv[2], "ours") == 0) {
            return printPeakOf([&] {
                if (!XlsxWriter::write(path, buildOrderExportSheet(orders)))
                    qFatal("export failed");
            });
        }
#ifdef CASHIER_HAVE_XLSXWRITER
        // libxlsxwriter is handed the ready sheet in UTF-8, as in the timed runs.
        const Utf8Sheet sheet = utf8Sheet(buildOrderExportSheet(orders));
        return printPeakOf([&] { writeWithLibxlsxwriter(sheet, path); });
#else
        qFatal("libxlsxwriter is not built in");
#endif
    }
    const bench::Options options = bench::parseOptions(argc, argv);
    QTemporaryDir folder;
    QList<int> sizes = options.quick ? QList<int> { 200 } : QList<int> { 1000, 10000, 50000 };
#ifdef CASHIER_HAVE_XLSXWRITER
    if (!options.quick)
        sizes.append(100000);
#else
    bench::printNote(u"libxlsxwriter: not installed (libxlsxwriter-dev), peer skipped"_s);
#endif
    if (const int only = qEnvironmentVariableIntValue("BENCH_XLSX_ORDERS"); only > 0)
        sizes = { only }; // one size, for profiling
    const int openpyxlGoalSize = options.quick ? 200 : 10000;
    const int libxlsxwriterGoalSize = options.quick ? 200 : 100000;
    // openpyxl takes about a minute per write at 100k orders; its trend is plain by 50k.
    const int openpyxlMaxSize = 50000;

    for (const int size : sizes) {
        const QJsonArray orders = makeOrders(size);
        const QString path = folder.filePath(u"orders-%1.xlsx"_s.arg(size));
        PageExport page(orders);
        const QString partPath = folder.filePath(u"part-%1.xlsx"_s.arg(size));
        const auto writeOnce = [&] {
            const double start = bench::nowSeconds();
            const XlsxSheet sheet = buildOrderExportSheet(orders);
            QString error;
            if (!XlsxWriter::write(partPath, sheet, &error))
                qFatal("export failed: %s", qPrintable(error));
            return bench::nowSeconds() - start;
        };
        const XlsxSheet sheet = buildOrderExportSheet(orders);
        const bool withOpenpyxl = size <= openpyxlMaxSize;
        std::optional<Peer> peer;
        if (withOpenpyxl)
            peer.emplace(sheet, folder.path());

        // Every side once per turn, so that a load spike falls on all of them.
        bench::Figure ours { u"page's export, whole path"_s, u"s"_s, {}, false };
        bench::Figure written { u"sheet + XlsxWriter"_s, u"s"_s, {}, false };
        bench::Figure building { u"sheet only"_s, u"s"_s, {}, false };
        bench::Figure openpyxl { u"openpyxl write-only"_s, u"s"_s, {}, false };
#ifdef CASHIER_HAVE_XLSXWRITER
        const QString lxwPath = folder.filePath(u"lxw-%1.xlsx"_s.arg(size));
        const Utf8Sheet lxwSheet = utf8Sheet(sheet);
        bench::Figure lxw { u"libxlsxwriter constant_memory"_s, u"s"_s, {}, false };
#endif
        for (int i = 0; i < options.repetitions; ++i) {
            ours.samples.append(page.run(path));
            written.samples.append(writeOnce());
            building.samples.append([&] {
                const double start = bench::nowSeconds();
                const XlsxSheet built = buildOrderExportSheet(orders);
                const double seconds = bench::nowSeconds() - start;
                if (built.rows.size() != size)
                    qFatal("rows lost");
                return seconds;
            }());
#ifdef CASHIER_HAVE_XLSXWRITER
            lxw.samples.append(writeWithLibxlsxwriter(lxwSheet, lxwPath));
#endif
            if (peer)
                openpyxl.samples.append(peer->run());
        }
        // Each side's own peak, in a child process that makes this size's inputs first.
        const CasePeak oursPeak = peakInChild({ u"--peak"_s, u"ours"_s, QString::number(size) });
        QString peaks = u"peak memory: ours %1 MiB (%2 MiB above the inputs)"_s.arg(oursPeak.peak, 0, 'f', 1)
                            .arg(oursPeak.rise, 0, 'f', 1);
        QString files = u"file size: ours %1 KiB"_s.arg(QFileInfo(path).size() / 1024);
#ifdef CASHIER_HAVE_XLSXWRITER
        const CasePeak lxwPeak = peakInChild({ u"--peak"_s, u"libxlsxwriter"_s, QString::number(size) });
        peaks += u", libxlsxwriter %1 MiB (%2 MiB above)"_s.arg(lxwPeak.peak, 0, 'f', 1).arg(lxwPeak.rise, 0, 'f', 1);
        files += u", libxlsxwriter %1 KiB"_s.arg(QFileInfo(lxwPath).size() / 1024);
        bench::printTable(u"bench_xlsx_export: %1 orders, against libxlsxwriter (constant memory)"_s.arg(size), ours,
            lxw,
            size == libxlsxwriterGoalSize
                ? u">= 1.5x libxlsxwriter's speed at 100k orders (its cells ready made in UTF-8, ours built from the orders)"_s
                : u"(goal set at 100k)"_s);
#endif
        if (peer) {
            peaks += u", openpyxl %1 MiB (its own process)"_s.arg(peer->peakMiB(), 0, 'f', 1);
            files += u", openpyxl %1 KiB"_s.arg(peer->bytes() / 1024);
            bench::printTable(u"bench_xlsx_export: %1 orders, 25 columns, to .xlsx"_s.arg(size), ours, openpyxl,
                size == openpyxlGoalSize ? u">= 5x openpyxl's speed at 10k orders"_s : u"(goal set at 10k)"_s);
        } else {
            bench::printNote(u"openpyxl: skipped above %1 orders"_s.arg(openpyxlMaxSize));
        }
        bench::printTable(
            u"bench_xlsx_export: %1 orders, the page's whole export beside the sheet and file alone"_s.arg(size), ours,
            written, u"none; the rest is the rows' JSON text and its re-reading"_s);
        bench::printNote(u"of the page's export: the sheet and file median %1 s, of which building the sheet %2 s; "
                         "the rows' text and its re-reading the rest"_s.arg(written.median(), 0, 'f', 4)
                             .arg(building.median(), 0, 'f', 4));
        bench::printNote(peaks);
        bench::printNote(files);
    }
    return 0;
}
