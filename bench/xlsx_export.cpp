// bench_xlsx_export: the order workbook (sheet building plus our stored-ZIP writer) against
// libxlsxwriter's constant-memory mode (goal at 100k orders) and openpyxl's write-only mode (goal at
// 10k orders) writing the same rows, header and summary, in turns. Prints time, file size and each
// side's own peak memory per size.
#include "BenchTable.h"
#include "OpenpyxlPeer.h"
#include "orders/OrderExport.h"
#include "orders/XlsxWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstring>
#include <optional>
#include <utility>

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
        const auto exportOnce = [&] {
            const double start = bench::nowSeconds();
            const XlsxSheet sheet = buildOrderExportSheet(orders);
            QString error;
            if (!XlsxWriter::write(path, sheet, &error))
                qFatal("export failed: %s", qPrintable(error));
            return bench::nowSeconds() - start;
        };
        const XlsxSheet sheet = buildOrderExportSheet(orders);
        const bool withOpenpyxl = size <= openpyxlMaxSize;
        std::optional<Peer> peer;
        if (withOpenpyxl)
            peer.emplace(sheet, folder.path());

        // Every side once per turn, so that a load spike falls on all of them.
        bench::Figure ours { u"sheet + XlsxWriter"_s, u"s"_s, {}, false };
        bench::Figure building { u"sheet only"_s, u"s"_s, {}, false };
        bench::Figure openpyxl { u"openpyxl write-only"_s, u"s"_s, {}, false };
#ifdef CASHIER_HAVE_XLSXWRITER
        const QString lxwPath = folder.filePath(u"lxw-%1.xlsx"_s.arg(size));
        const Utf8Sheet lxwSheet = utf8Sheet(sheet);
        bench::Figure lxw { u"libxlsxwriter constant_memory"_s, u"s"_s, {}, false };
#endif
        for (int i = 0; i < options.repetitions; ++i) {
            ours.samples.append(exportOnce());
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
        bench::printNote(u"of which building the sheet: median %1 s"_s.arg(building.median(), 0, 'f', 4));
        bench::printNote(peaks);
        bench::printNote(files);
    }
    return 0;
}
