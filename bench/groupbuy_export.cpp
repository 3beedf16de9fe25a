// bench_groupbuy_export: the two group-buy workbooks from the controller's entry points (records as
// JSON text in, xlsx file out) against openpyxl's write-only mode writing the same rows, header and
// summary (bench/xlsx_export_openpyxl.py, shared with bench_xlsx_export), in turns. Store-platform
// orders of 3 items × 5 actions (15 rows each) at 1k and 5k orders; verification records at 20k.
// Each case's peak memory is its own: it is taken in a child process that runs that case alone.
#include "BenchTable.h"
#include "OpenpyxlPeer.h"
#include "backend/ApiResultJson.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyOrdersExport.h"
#include "groupbuy/ZelOrdersExport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <cstring>

using namespace Qt::StringLiterals;
using namespace openpyxl_peer;

namespace {

// Builds orders whose values derive only from the index, so the parent and the peak child get
// identical input for the same count. The record ids stay distinct across orders because each
// order takes a block of five: order 2, action 3 gets 500000 + 10 + 3 = 500013.
QJsonArray makeZelOrders(int count)
{
    QJsonArray orders;
    for (int i = 0; i < count; ++i) {
        QJsonArray items;
        for (int k = 0; k < 3; ++k) {
            items.append(QJsonObject { { u"productName"_s, u"双人套餐%1"_s.arg(k) }, { u"specName"_s, u"标准"_s },
                { u"quantity"_s, k + 1 }, { u"price"_s, 19.9 } });
        }
        QJsonArray actions;
        for (int k = 0; k < 5; ++k) {
            // The last of the five actions is the revocation, so order 7 carries VER7-0 to VER7-3
            // and then REV7-4.
            const bool revoke = k == 4;
            actions.append(QJsonObject { { u"actionType"_s, revoke ? u"revoke"_s : u"verify"_s },
                { u"actionNo"_s, u"%1%2-%3"_s.arg(revoke ? u"REV"_s : u"VER"_s).arg(i).arg(k) }, { u"quantity"_s, 1 },
                { u"storeName"_s, u"一号店"_s }, { u"actionTimeText"_s, u"2026-12-01 10:0%1"_s.arg(k) },
                { u"operatorAccount"_s, u"staff%1"_s.arg(k) }, { u"verifyRecordId"_s, 500000 + i * 5 + k },
                { u"ticketCode"_s, u"T%1X%2"_s.arg(i).arg(k) }, { u"status"_s, revoke ? u"revoked"_s : u"valid"_s } });
        }
        // The order number has 18 digits, beyond the 2^53 up to which a double holds every
        // integer. It is therefore passed as a 64-bit integer; as a double, values of this size
        // are 32 apart and neighbouring orders would share a number. The third-party number pads
        // the index to eight digits, so order 42 ends in 00000042.
        orders.append(QJsonObject { { u"orderNo"_s, 202612010000000000LL + i }, { u"payOrderNo"_s, u"P%1"_s.arg(i) },
            { u"thirdPartyPaymentOrderNo"_s, u"4200001%1"_s.arg(i, 8, 10, QLatin1Char('0')) }, { u"quantity"_s, 6 },
            { u"verifiedQuantity"_s, 3 }, { u"availableQuantity"_s, 3 }, { u"originalAmount"_s, 129.4 },
            { u"orderAmount"_s, 119.4 }, { u"discountAmount"_s, 10 }, { u"paymentMethod"_s, u"微信支付"_s },
            { u"purchaseStoreName"_s, u"一号店"_s }, { u"paymentStoreName"_s, u"一号店"_s },
            { u"cashierAccount"_s, u"cashier01"_s }, { u"orderTypeText"_s, u"到店核销"_s },
            { u"statusText"_s, u"已支付"_s }, { u"payStatusText"_s, u"支付成功"_s }, { u"receiverName"_s, u"张三"_s },
            { u"receiverPhone"_s, u"13800000000"_s }, { u"items"_s, items }, { u"verifyActions"_s, actions },
            { u"refundOrders"_s,
                QJsonArray { QJsonObject {
                    { u"refundNo"_s, u"R%1"_s.arg(i) }, { u"amount"_s, 5 }, { u"statusText"_s, u"成功"_s } } } } });
    }
    return orders;
}

// Builds flat records, one object each with no nested lists, again from the index alone. Type
// alternates between 1 and 2, Count cycles through 1 to 3 and the cashier through four names:
// record 5 gets Type 2, Count 3 and cashier number 1.
QJsonArray makeGroupBuyRecords(int count)
{
    QJsonArray records;
    for (int i = 0; i < count; ++i) {
        records.append(QJsonObject { { u"Id"_s, 7000000 + i }, { u"Type"_s, i % 2 + 1 },
            { u"Code"_s, u"8800%1"_s.arg(i, 8, 10, QLatin1Char('0')) }, { u"DealTitle"_s, u"双人下午茶套餐"_s },
            { u"Count"_s, 1 + i % 3 }, { u"OrderAmount"_s, 99.9 }, { u"PayAmount"_s, 88.8 }, { u"Mdiscount"_s, 6 },
            { u"Pdiscount"_s, 5.1 }, { u"CashierName"_s, u"收银员%1"_s.arg(i % 4) }, { u"ShopName"_s, u"一号店"_s },
            { u"Mobile"_s, u"138****0000"_s }, { u"UseTime"_s, u"2026-12-01 12:00:00"_s }, { u"Status"_s, 1 } });
    }
    return records;
}

// One row of the benchmark plan. The zel flag picks the generator, the controller's export method
// and the sheet builder together, and these must agree because the two kinds of record have
// different fields.
struct Case {
    QString title;
    bool zel;
    int count;
    bool goal;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The temporary folder holds the settings file and the workbooks and is removed when main
    // returns. The controller is declared after the settings it points to, so it is destroyed
    // before them.
    QTemporaryDir folder;
    QSettings settings(folder.filePath(u"settings.ini"_s), QSettings::IniFormat);
    GroupBuyController controller(nullptr, &settings);
    // A peak child: "--peak zel|records <count>" makes the records and their text, then exports once.
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
        // Any word other than zel selects the verification records, and a count that is not a
        // number reads as 0 and gives an empty array.
        const bool zel = std::strcmp(argv[2], "zel") == 0;
        const QJsonArray records = zel ? makeZelOrders(std::atoi(argv[3])) : makeGroupBuyRecords(std::atoi(argv[3]));
        const QString recordsJson = QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
        const QString path = folder.filePath(u"peak.xlsx"_s);
        // Only the export runs inside the callable. The records and their text exist before it
        // starts, which is what allows the rise above the inputs to be reported apart from the
        // full peak.
        return printPeakOf([&] {
            if (!(zel ? controller.exportZelOrders(path, recordsJson)
                      : controller.exportLoadedOrders(path, recordsJson)))
                qFatal("export failed: %s", qPrintable(controller.errorMessage()));
        });
    }
    // Read only after the peak branch has returned, so the child's arguments never reach the
    // option parser.
    const bench::Options options = bench::parseOptions(argc, argv);

    QList<Case> cases = options.quick
        ? QList<Case> { { u"store-platform orders"_s, true, 40, true },
              { u"verification records"_s, false, 400, true } }
        : QList<Case> { { u"store-platform orders"_s, true, 1000, true },
              { u"store-platform orders"_s, true, 5000, true }, { u"verification records"_s, false, 20000, true } };
    // An unset or non-numeric variable reads as 0 and leaves the cases alone. A positive one
    // replaces the whole list, the quick one too, and if both variables are set the second
    // replacement wins.
    if (const int only = qEnvironmentVariableIntValue("BENCH_ZEL_ORDERS"); only > 0)
        cases = { { u"store-platform orders"_s, true, only, true } }; // one size, for profiling
    if (const int only = qEnvironmentVariableIntValue("BENCH_GROUPBUY_RECORDS"); only > 0)
        cases = { { u"verification records"_s, false, only, true } };

    for (const Case& c : cases) {
        const QJsonArray records = c.zel ? makeZelOrders(c.count) : makeGroupBuyRecords(c.count);
        const QString recordsJson = QString::fromUtf8(QJsonDocument(records).toJson(QJsonDocument::Compact));
        const QString path = folder.filePath(u"%1-%2.xlsx"_s.arg(c.zel ? u"zel"_s : u"gdpk"_s).arg(c.count));
        const QString entry = c.zel ? u"exportZelOrders"_s : u"exportLoadedOrders"_s;
        // Times one full export from text to file. A failed export ends the program, so it cannot
        // pass for a fast one.
        const auto exportOnce = [&] {
            const double start = bench::nowSeconds();
            const bool written = c.zel ? controller.exportZelOrders(path, recordsJson)
                                       : controller.exportLoadedOrders(path, recordsJson);
            if (!written)
                qFatal("export failed: %s", qPrintable(controller.errorMessage()));
            return bench::nowSeconds() - start;
        };
        // This case's own peak, in a child process that makes the records and their text first, as
        // the station holds them when it exports.
        const CasePeak oursPeak
            = peakInChild({ u"--peak"_s, c.zel ? u"zel"_s : u"records"_s, QString::number(c.count) });
        // Built once, outside any timing, straight from the array. The peer, the row and column
        // counts in the title, the row check and the write-only figure all use this one sheet.
        const XlsxSheet sheet = c.zel ? buildZelOrdersSheet(records) : buildGroupBuyOrdersSheet(records);
        Peer peer(sheet, folder.path());

        // The export and the peer in turns, so that a load spike falls on both.
        const auto [ours, openpyxl] = bench::measureInTurns(
            bench::Figure { entry, u"s"_s, {}, false }, exportOnce,
            bench::Figure { u"openpyxl write-only"_s, u"s"_s, {}, false }, [&] { return peer.run(); },
            options.repetitions);
        bench::printTable(u"bench_groupbuy_export: %1 %2, %3 rows × %4 columns, JSON text to .xlsx"_s.arg(c.count)
                              .arg(c.title)
                              .arg(sheet.rows.size())
                              .arg(sheet.headers.size()),
            ours, openpyxl, u">= 5x openpyxl's speed"_s);

        // The next three measurements split the export into its stages, each starting from the
        // finished input of its stage. This one starts from the parsed array, so no JSON parsing
        // is included.
        const bench::Figure building = bench::measure(u"sheet only"_s, u"s"_s, false, options.repetitions, [&] {
            const double start = bench::nowSeconds();
            const XlsxSheet built = c.zel ? buildZelOrdersSheet(records) : buildGroupBuyOrdersSheet(records);
            // The clock is read before the row check and while the sheet is still alive, so
            // neither the check nor freeing the sheet is counted.
            const double seconds = bench::nowSeconds() - start;
            if (built.rows.size() != sheet.rows.size())
                qFatal("rows lost");
            return seconds;
        });
        // Here the size check sits inside the timed span. The parsed array is a temporary of the
        // condition, so its release is counted as well.
        const bench::Figure parsing = bench::measure(u"parse only"_s, u"s"_s, false, options.repetitions, [&] {
            const double start = bench::nowSeconds();
            if (recordsArrayFromJsonText(recordsJson).size() != records.size())
                qFatal("records lost");
            return bench::nowSeconds() - start;
        });
        // Writes the ready sheet to the same path as the full export, so it replaces that
        // workbook.
        const bench::Figure writing = bench::measure(u"write only"_s, u"s"_s, false, options.repetitions, [&] {
            const double start = bench::nowSeconds();
            if (!XlsxWriter::write(path, sheet))
                qFatal("write failed");
            return bench::nowSeconds() - start;
        });
        // Each median comes from its own series of runs, so the three need not add up exactly to
        // the export figure above.
        bench::printNote(u"of which (medians) parsing the JSON text %1 s, building the sheet %2 s, writing %3 s"_s
                             .arg(parsing.median(), 0, 'f', 4)
                             .arg(building.median(), 0, 'f', 4)
                             .arg(writing.median(), 0, 'f', 4));
        // Both sizes use integer division and round down to whole KiB. Ours is read from the file
        // the write-only runs left at the path.
        bench::printNote(
            u"file size: ours %1 KiB, openpyxl %2 KiB"_s.arg(QFileInfo(path).size() / 1024).arg(peer.bytes() / 1024));
        // The adjacent literals join before arg is applied, so the values also fill the markers in
        // the first half.
        bench::printNote(u"peak memory of this case: ours %1 MiB (%2 MiB above its inputs), openpyxl %3 MiB "
                         u"(its own process)"_s.arg(oursPeak.peak, 0, 'f', 1)
                             .arg(oursPeak.rise, 0, 'f', 1)
                             .arg(peer.peakMiB(), 0, 'f', 1));
    }
    return 0;
}
