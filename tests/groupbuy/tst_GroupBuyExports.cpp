/*
 * Exports group-buy and store platform orders to .xlsx files and reads them back to check cells,
 * column widths, totals, file names and failures. The records go in as JSON text, readWorkbook
 * returns the sheets, cells and widths as JSON, and column() cuts out the range to compare. init()
 * gives each test new folders, settings and a controller without a repository, since an export
 * needs nothing but its records. The rules shared by both exports are tested in tables with a zel
 * column, which exportWith turns into the matching call.
 */
#include "../orders/XlsxReadback.h"
#include "StorePlatformSession.h"
#include "TestFolders.h"
#include "groupbuy/GroupBuyController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

using Access = GroupBuyControllerTestAccess;

// Meituan 30 paid 28, Douyin 10 with the paid amount derived; the first id is longer than a double holds.
const QString twoRecords = uR"([
    {"Id": 123456789012345678, "Type": 1, "OrderAmount": 30, "PayAmount": 28, "Code": "C1"},
    {"Id": "77", "Type": 2, "OrderAmount": 10, "UseCount": 3}
])"_s;

// One order of two items with three actions, an 18-digit numeric number, card codes and refunds.
const QString oneZelOrder = uR"([{
    "orderNo": 123456789012345678, "quantity": 3, "verifiedQuantity": 2, "orderAmount": 20,
    "verifyStatusText": "部分核销",
    "items": [{"productName": "A", "quantity": 1}, {"productName": "B", "specName": "大", "quantity": 2}],
    "verifyActions": [{"actionType": "verify", "actionNo": "V1", "quantity": 1},
                      {"actionNo": "rev-1"},
                      {"actionType": "Revoke", "actionNo": "R9"}],
    "cardCodeSummary": {"issued": 3}, "cardCodes": [{"maskedCode": "A"}, {"maskedCode": "B"}, 4],
    "refundOrders": [{"refundNo": "R1", "amount": 5, "statusText": "成功", "refundedAtText": "T1"},
                     {"refundNo": "R2"}]
}])"_s;

// Reads the cells from firstRow to lastRow, both included, so A with 2 and 3 gives A2 and A3. A
// cell that is not in the file reads as empty text, and a number is turned into text, so the
// comparison does not tell these apart.
QStringList column(const QJsonObject& cells, const QString& letters, int firstRow, int lastRow)
{
    QStringList values;
    for (int row = firstRow; row <= lastRow; ++row)
        values << cells.value(letters + QString::number(row)).toVariant().toString();
    return values;
}

} // namespace

// Both group-buy workbooks from the controller's entry points to the file, read back with openpyxl.
class tst_GroupBuyExports : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolders> m_folders;
    // The controller uses these settings through a raw pointer, so they have to outlive it.
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<GroupBuyController> m_controller;

    QString downloads() const { return m_folders->downloads(); }
    // Lets one test body run against either export; zel picks the store platform one.
    bool exportWith(bool zel, const QString& destination, const QString& records)
    {
        return zel ? m_controller->exportZelOrders(destination, records)
                   : m_controller->exportLoadedOrders(destination, records);
    }

private slots:
    // Runs before each test and each row of a table, so no export path or error message is carried
    // over. The download folder is needed by the rows that give no destination.
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->makeDownloadFolder());
        m_settings = std::make_unique<QSettings>(m_folders->root() + u"/settings.ini"_s, QSettings::IniFormat);
        m_controller = std::make_unique<GroupBuyController>(nullptr, m_settings.get());
    }
    void cleanup()
    {
        // Taken down against the order of creation: the controller before the settings it points
        // to, and the settings before the folder that holds their file.
        m_controller.reset();
        m_settings.reset();
        m_folders.reset();
    }

    // One record per platform, so a sum put under the wrong platform shows up in the totals.
    void groupBuyTotalsByPlatform()
    {
        const QString path = m_folders->root() + u"/out/团购.xlsx"_s;
        QVERIFY(m_controller->exportLoadedOrders(path, twoRecords));
        QCOMPARE(m_controller->lastExportPath(), path);
        const QJsonObject book = readWorkbook(path);
        QCOMPARE(book.value(u"sheets"_s).toArray(), QJsonArray { u"团购订单明细"_s });
        const QJsonObject cells = book.value(u"cells"_s).toObject();
        QCOMPARE(column(cells, u"A"_s, 1, 1), QStringList { u"订单号"_s });
        // Order and record number keep every digit of the numeric id.
        QCOMPARE(column(cells, u"A"_s, 2, 3), (QStringList { u"123456789012345678"_s, u"77"_s }));
        QCOMPARE(column(cells, u"D"_s, 2, 3), (QStringList { u"123456789012345678"_s, u"77"_s }));
        QCOMPARE(column(cells, u"B"_s, 2, 3), (QStringList { u"美团"_s, u"抖音"_s }));
        // The first record has no UseCount and is written as 1; the second keeps its 3.
        QCOMPARE(column(cells, u"F"_s, 2, 3), (QStringList { u"1"_s, u"3"_s }));
        // The second record has no PayAmount, so its order amount of 10 stands in for what was
        // paid.
        QCOMPARE(column(cells, u"H"_s, 2, 3), (QStringList { u"28.00"_s, u"10.00"_s }));
        // The records fill rows 2 and 3, the summary heading stands in row 5 and the totals follow
        // from row 6.
        QCOMPARE(cells.value(u"A5"_s).toString(), u"汇总"_s);
        QCOMPARE(column(cells, u"A"_s, 6, 14),
            (QStringList { u"订单总金额"_s, u"总笔数"_s, u"美团金额"_s, u"美团笔数"_s, u"抖音金额"_s, u"抖音笔数"_s,
                u"美团实收"_s, u"抖音实收"_s, u"实收金额"_s }));
        // The order total is 30 + 10 = 40 and the amount received 28 + 10 = 38.
        QCOMPARE(column(cells, u"B"_s, 6, 14),
            (QStringList {
                u"40.00"_s, u"2"_s, u"30.00"_s, u"1"_s, u"10.00"_s, u"1"_s, u"28.00"_s, u"10.00"_s, u"38.00"_s }));
    }

    // An order gives one row for each pair of item and action, so two items with three actions
    // make the six rows 2 to 7.
    void zelOrderRowsPerItemAndAction()
    {
        const QString path = m_folders->root() + u"/out/zel.xlsx"_s;
        QVERIFY(m_controller->exportZelOrders(path, oneZelOrder));
        const QJsonObject book = readWorkbook(path);
        QCOMPARE(book.value(u"sheets"_s).toArray(), QJsonArray { u"Zelmart订单明细"_s });
        const QJsonObject cells = book.value(u"cells"_s).toObject();
        QCOMPARE(column(cells, u"AS"_s, 1, 1), QStringList { u"预约记录"_s });
        QCOMPARE(book.value(u"widths"_s).toObject().value(u"AE"_s).toDouble(), 10.0);
        QCOMPARE(book.value(u"widths"_s).toObject().value(u"AN"_s).toDouble(), 36.0);

        // Item by item, every action under each item.
        QCOMPARE(column(cells, u"A"_s, 2, 7), QStringList(6, u"123456789012345678"_s));
        QCOMPARE(column(cells, u"E"_s, 2, 7),
            (QStringList { u"A"_s, u"A"_s, u"A"_s, u"B（大）"_s, u"B（大）"_s, u"B（大）"_s }));
        QCOMPARE(column(cells, u"G"_s, 2, 7), (QStringList { u"1"_s, u"1"_s, u"1"_s, u"2"_s, u"2"_s, u"2"_s }));
        QCOMPARE(column(cells, u"AE"_s, 2, 4), (QStringList { u"V1"_s, u"rev-1"_s, u"R9"_s }));
        // The second action has no type and is taken for a revocation by its number rev-1. The
        // third is recognised although its type is written with a capital letter.
        QCOMPARE(column(cells, u"AD"_s, 2, 4), (QStringList { u"核销"_s, u"撤销"_s, u"撤销"_s }));
        // The status follows the action's own type. The second action has none, so the order's
        // status text is shown there.
        QCOMPARE(column(cells, u"AH"_s, 2, 4), (QStringList { u"核销"_s, u"部分核销"_s, u"已撤销"_s }));
        // An action without a quantity leaves the cell empty; the order's own count is not used.
        QCOMPARE(column(cells, u"H"_s, 2, 4), (QStringList { u"1"_s, QString(), QString() }));
        QCOMPARE(column(cells, u"J"_s, 2, 2), QStringList { u"20"_s });
        // The order names no discount, which is written as 0.00, while the amount 20 is written as
        // it was given.
        QCOMPARE(column(cells, u"I"_s, 2, 2), QStringList { u"0.00"_s });
        // The count of 3 comes from the summary, not from the list, where two entries have a
        // masked code. The bare 4 is no object and adds nothing.
        QCOMPARE(cells.value(u"AQ2"_s).toString(), u"已发放3张：A，B"_s);
        // A refund lists just the parts it has, so R2 appears as its number alone. The text is
        // still there in the order's last row.
        QCOMPARE(cells.value(u"AR7"_s).toString(), u"R1，金额5，成功，T1；R2"_s);

        // One order, counted once whatever number of rows it gives.
        QCOMPARE(cells.value(u"A9"_s).toString(), u"汇总"_s);
        QCOMPARE(column(cells, u"A"_s, 10, 15),
            (QStringList {
                u"订单总金额"_s, u"总笔数"_s, u"优惠金额"_s, u"购买数量"_s, u"已核销数量"_s, u"可核销数量"_s }));
        // The available quantity is not in the order and counts as 0; it is not worked out as 3 -
        // 2.
        QCOMPARE(
            column(cells, u"B"_s, 10, 15), (QStringList { u"20.00"_s, u"1"_s, u"0.00"_s, u"3"_s, u"2"_s, u"0"_s }));
    }

    // An item without an option (规格) or quantity of its own shows the order's own, never another item's.
    // Two orders at the largest count each: the totals hold their sum, not a wrapped negative.
    void zelTotalsSumPastThirtyTwoBits()
    {
        // 2147483647 is the largest signed 32-bit number. Two of them make 4294967294, which would
        // wrap to -2 in 32 bits.
        const QString path = m_folders->root() + u"/out/zel-big.xlsx"_s;
        QVERIFY(m_controller->exportZelOrders(path,
            uR"([{"orderNo": "1", "quantity": 2147483647, "verifiedQuantity": 2147483647, "availableQuantity": 2147483647},
                 {"orderNo": "2", "quantity": 2147483647, "verifiedQuantity": 2147483647, "availableQuantity": 2147483647}])"_s));
        const QJsonObject cells = readWorkbook(path).value(u"cells"_s).toObject();
        // Two orders fill rows 2 and 3, so the totals begin in row 6 and the three quantities
        // stand in rows 9 to 11.
        QCOMPARE(column(cells, u"A"_s, 9, 11), (QStringList { u"购买数量"_s, u"已核销数量"_s, u"可核销数量"_s }));
        QCOMPARE(column(cells, u"B"_s, 9, 11), QStringList(3, u"4294967294"_s));
    }

    // Item A has neither option nor quantity and its order has none, so both cells stay empty
    // instead of taking those of B. Item C takes the order's option and its 5, while D keeps its
    // own.
    void zelItemRowsReadTheirOwnItem()
    {
        const QString path = m_folders->root() + u"/out/items.xlsx"_s;
        QVERIFY(m_controller->exportZelOrders(path, uR"([
            {"orderNo": "Z1", "items": [{"productName": "A"}, {"productName": "B", "specName": "大", "quantity": 2}]},
            {"orderNo": "Z2", "specName": "标准", "quantity": 5,
             "items": [{"productName": "C"}, {"productName": "D", "specName": "小", "quantity": 1}]}
        ])"_s));
        const QJsonObject cells = readWorkbook(path).value(u"cells"_s).toObject();
        QCOMPARE(column(cells, u"A"_s, 2, 5), (QStringList { u"Z1"_s, u"Z1"_s, u"Z2"_s, u"Z2"_s }));
        QCOMPARE(column(cells, u"F"_s, 2, 5), (QStringList { QString(), u"大"_s, u"标准"_s, u"小"_s }));
        QCOMPARE(column(cells, u"G"_s, 2, 5), (QStringList { QString(), u"2"_s, u"5"_s, u"1"_s }));
    }

    // An order without lists still gives one row, filled from other fields: id for the order
    // number, usedQuantity for the verified count and amount for the order amount. A shipped order
    // shows that it needs no verification.
    void zelOrderWithoutItemsOrActions()
    {
        const QString path = m_folders->root() + u"/out/plain.xlsx"_s;
        QVERIFY(m_controller->exportZelOrders(
            path, uR"([{"id": "Z2", "itemSummaryText": "套餐", "usedQuantity": 1, "deliveryMode": "shipping",
                  "latestVerifyStoreName": "一号店", "amount": "8"}, 5])"_s));
        const QJsonObject cells = readWorkbook(path).value(u"cells"_s).toObject();
        QCOMPARE(column(cells, u"A"_s, 2, 3), (QStringList { u"Z2"_s, QString() }));
        QCOMPARE(column(cells, u"E"_s, 2, 2), QStringList { u"套餐"_s });
        QCOMPARE(column(cells, u"H"_s, 2, 2), QStringList { u"1"_s });
        QCOMPARE(column(cells, u"T"_s, 2, 2), QStringList { u"一号店"_s });
        QCOMPARE(column(cells, u"AH"_s, 2, 2), QStringList { u"无需核销"_s });
        QCOMPARE(column(cells, u"J"_s, 2, 3), (QStringList { u"8"_s, u"0.00"_s }));
        // The element that is not an object is an order of its own.
        QCOMPARE(column(cells, u"B"_s, 6, 7), (QStringList { u"8.00"_s, u"2"_s }));
    }

    // The suffix .xlsx is added unless the name already ends in it, in upper or lower case. An
    // .xls ending is kept and extended, so r.xls becomes r.xls.xlsx.
    void destinations_data()
    {
        QTest::addColumn<bool>("zel");
        QTest::addColumn<QString>("given"); // relative to the test root; "" for a blank destination
        QTest::addColumn<QString>("pattern"); // the file written, relative to the test root
        for (const bool zel : { false, true }) {
            const char* name = zel ? "store platform" : "group-buy";
            const QString prefix = zel ? u"Zelmart订单明细"_s : u"团购订单明细"_s;
            QTest::addRow("%s, old suffix", name) << zel << u"out/r.xls"_s << u"^out/r\\.xls\\.xlsx$"_s;
            QTest::addRow("%s, upper case suffix", name) << zel << u"out/r.XLSX"_s << u"^out/r\\.XLSX$"_s;
            QTest::addRow("%s, no suffix", name) << zel << u"out/报表"_s << u"^out/报表\\.xlsx$"_s;
            // With no destination the file goes to an export folder under Downloads, and its name
            // is made of a prefix for the kind of export and a date and time.
            QTest::addRow("%s, blank", name)
                << zel << QString() << u"^Downloads/NorvalyTillmoro导出/%1-\\d{8}-\\d{6}\\.xlsx$"_s.arg(prefix);
        }
    }
    void destinations()
    {
        QFETCH(bool, zel);
        QFETCH(QString, given);
        QFETCH(QString, pattern);
        const QString root = m_folders->root() + u'/';
        // The spaces around the path check that it is trimmed, and two spaces alone must count as
        // no destination.
        const QString destination = given.isEmpty() ? u"  "_s : u" "_s + root + given + u" "_s;
        QSignalSpy pathChanged(m_controller.get(), &GroupBuyController::lastExportPathChanged);
        QVERIFY(exportWith(zel, destination, u"[{\"id\": 1}]"_s));
        const QString written = m_controller->lastExportPath();
        QCOMPARE(pathChanged.count(), 1);
        QVERIFY(written.startsWith(root));
        // The root is cut off first, because it differs from run to run and the patterns start
        // below it.
        QVERIFY2(QRegularExpression(pattern).match(written.mid(root.size())).hasMatch(), qPrintable(written));
        QVERIFY(QFileInfo(written).isFile());
        QVERIFY(m_controller->errorMessage().isEmpty());
    }

    // A failed export must leave the last path, its signal and the folder as they were. The rows
    // cover a folder that cannot be made, a file that cannot be written and records that hold
    // nothing to export.
    void failuresKeepTheLastPath_data()
    {
        QTest::addColumn<bool>("zel");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("error");
        const QString one = u"[{\"id\": 1}]"_s;
        for (const bool zel : { false, true }) {
            const char* name = zel ? "store platform" : "group-buy";
            const QString none = zel ? u"暂无可导出的Zelmart订单数据"_s : u"暂无可导出的团购订单数据"_s;
            // The parent named plain is created below as an ordinary file, so no folder of that
            // name can be made.
            QTest::addRow("%s, parent is a file", name) << zel << u"plain/x.xlsx"_s << one << u"无法创建导出目录"_s;
            QTest::addRow("%s, target is a folder", name) << zel << u"folder.xlsx"_s << one << u"无法创建导出文件"_s;
            QTest::addRow("%s, empty list", name) << zel << u"empty.xlsx"_s << u"[]"_s << none;
            // Text that is not JSON does not fall back to the loaded list.
            QTest::addRow("%s, not json", name) << zel << u"bad.xlsx"_s << u"oops"_s << none;
        }
    }
    void failuresKeepTheLastPath()
    {
        QFETCH(bool, zel);
        QFETCH(QString, target);
        QFETCH(QString, records);
        QFETCH(QString, error);
        // Both loaded lists hold a record on purpose. If the rows with an empty list or bad text
        // fell back to them, the export would succeed and the test would fail.
        Access::setHistoryJson(*m_controller, u"[{\"Id\": 9}]"_s);
        Access::setZelHistoryJson(*m_controller, u"[{\"id\": 9}]"_s);
        QTemporaryDir dir;
        QFile plain(dir.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(dir.path()).mkdir(u"folder.xlsx"_s));
        const QString earlier = dir.filePath(u"earlier.xlsx"_s);
        QVERIFY(exportWith(zel, earlier, u"{\"id\": 5}"_s)); // a lone record with an id exports
        // Attached after the earlier export, so that its change of path is not counted.
        QSignalSpy pathChanged(m_controller.get(), &GroupBuyController::lastExportPathChanged);

        QVERIFY(!exportWith(zel, dir.filePath(target), records));
        QCOMPARE(m_controller->errorMessage(), error);
        QCOMPARE(m_controller->lastExportPath(), earlier);
        QCOMPARE(pathChanged.count(), 0);
        // The three entries are plain, folder.xlsx and earlier.xlsx. A fourth would be a file left
        // behind by the failed export.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 3);
    }

    // Blank records mean the list the controller has loaded, and each export has its own list.
    void blankRecordsUseTheLoadedList_data()
    {
        QTest::addColumn<bool>("zel");
        QTest::newRow("group-buy") << false;
        QTest::newRow("store platform") << true;
    }
    void blankRecordsUseTheLoadedList()
    {
        QFETCH(bool, zel);
        const QString path = m_folders->root() + u"/loaded.xlsx"_s;
        // Nothing is loaded yet, so the export fails and creates no file.
        QVERIFY(!exportWith(zel, path, u"  "_s));
        QCOMPARE(m_controller->errorMessage(), zel ? u"暂无可导出的Zelmart订单数据"_s : u"暂无可导出的团购订单数据"_s);
        QVERIFY(!QFileInfo::exists(path));

        // Both lists are filled with different numbers, so cell A2 shows which one was used: 41
        // for group-buy and Z41 for the store platform.
        Access::setHistoryJson(*m_controller, u"[{\"Id\": 41}]"_s);
        Access::setZelHistoryJson(*m_controller, u"[{\"orderNo\": \"Z41\"}]"_s);
        QVERIFY(exportWith(zel, path, u"  "_s));
        QCOMPARE(readWorkbook(path).value(u"cells"_s).toObject().value(u"A2"_s).toString(), zel ? u"Z41"_s : u"41"_s);
    }
};

// Runs with a plain QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(tst_GroupBuyExports)
#include "tst_GroupBuyExports.moc"
