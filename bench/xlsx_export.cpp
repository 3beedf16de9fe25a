// bench_xlsx_export: the order workbook (sheet building plus our stored-ZIP writer) against
// openpyxl's write-only mode writing the same rows, header and summary, and libxlsxwriter when it
// is installed. Prints time, file size and peak memory per size; the goal is set at 10k orders.
#include "BenchTable.h"
#include "OpenpyxlPeer.h"
#include "orders/OrderExport.h"
#include "orders/XlsxWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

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
double writeWithLibxlsxwriter(const XlsxSheet& sheet, const QString& path)
{
    const double start = bench::nowSeconds();
    lxw_workbook* book = workbook_new(path.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(book, sheet.sheetName.toUtf8().constData());
    int r = 0;
    for (int c = 0; c < sheet.headers.size(); ++c)
        worksheet_write_string(ws, r, c, sheet.headers.at(c).toUtf8().constData(), nullptr);
    for (const QStringList& row : sheet.rows) {
        ++r;
        for (int c = 0; c < row.size(); ++c)
            worksheet_write_string(ws, r, c, row.at(c).toUtf8().constData(), nullptr);
    }
    r += 2;
    worksheet_write_string(ws, r, 0, "汇总", nullptr);
    for (const auto& pair : sheet.summary) {
        ++r;
        worksheet_write_string(ws, r, 0, pair.first.toUtf8().constData(), nullptr);
        worksheet_write_string(ws, r, 1, pair.second.toUtf8().constData(), nullptr);
    }
    worksheet_write_string(ws, r + 2, 0, sheet.note.toUtf8().constData(), nullptr);
    workbook_close(book);
    return bench::nowSeconds() - start;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::Options options = bench::parseOptions(argc, argv);
    QTemporaryDir folder;
    QList<int> sizes = options.quick ? QList<int> { 200 } : QList<int> { 1000, 10000, 50000 };
    if (const int only = qEnvironmentVariableIntValue("BENCH_XLSX_ORDERS"); only > 0)
        sizes = { only }; // one size, for profiling
    const int goalSize = options.quick ? 200 : 10000;

    for (const int size : sizes) {
        const QJsonArray orders = makeOrders(size);
        const QString path = folder.filePath(u"orders-%1.xlsx"_s.arg(size));
        XlsxSheet lastSheet;
        const bench::Figure ours = bench::measure(u"sheet + XlsxWriter"_s, u"s"_s, false, options.repetitions, [&] {
            const double start = bench::nowSeconds();
            lastSheet = buildOrderExportSheet(orders);
            QString error;
            if (!XlsxWriter::write(path, lastSheet, &error))
                qFatal("export failed: %s", qPrintable(error));
            return bench::nowSeconds() - start;
        });
        const double oursPeak = peakMiB();
        const bench::Figure building = bench::measure(u"sheet only"_s, u"s"_s, false, options.repetitions, [&] {
            const double start = bench::nowSeconds();
            lastSheet = buildOrderExportSheet(orders);
            return bench::nowSeconds() - start;
        });

        const PeerRun peer = runOpenpyxl(lastSheet, folder.path(), options.repetitions);
        const bench::Figure openpyxl { u"openpyxl write-only"_s, u"s"_s, peer.seconds, false };
        bench::printTable(u"bench_xlsx_export: %1 orders, 25 columns, to .xlsx"_s.arg(size), ours, openpyxl,
            size == goalSize ? u">= 5x openpyxl's speed at 10k orders"_s : u"(goal set at 10k)"_s);
        bench::printNote(u"of which building the sheet: median %1 s"_s.arg(building.median(), 0, 'f', 4));
        bench::printNote(
            u"file size: ours %1 KiB, openpyxl %2 KiB"_s.arg(QFileInfo(path).size() / 1024).arg(peer.bytes / 1024));
        bench::printNote(
            u"peak memory: ours %1 MiB (process high-water mark so far), openpyxl %2 MiB"_s.arg(oursPeak, 0, 'f', 1)
                .arg(peer.peakMiB, 0, 'f', 1));
#ifdef CASHIER_HAVE_XLSXWRITER
        const QString lxwPath = folder.filePath(u"lxw-%1.xlsx"_s.arg(size));
        const bench::Figure lxw = bench::measure(u"libxlsxwriter"_s, u"s"_s, false, options.repetitions,
            [&] { return writeWithLibxlsxwriter(lastSheet, lxwPath); });
        bench::printTable(u"bench_xlsx_export: %1 orders, against libxlsxwriter"_s.arg(size), ours, lxw,
            u"(no goal; the rows are given to libxlsxwriter ready made)"_s);
        bench::printNote(u"file size: libxlsxwriter %1 KiB"_s.arg(QFileInfo(lxwPath).size() / 1024));
#else
        if (size == sizes.first())
            bench::printNote(u"libxlsxwriter: not installed (libxlsxwriter-dev), peer skipped"_s);
#endif
    }
    return 0;
}
