/*
 * Exports small sets of order records and checks both the written workbook and the sheet data
 * behind it. Records go as JSON text to OrderController::exportLoadedOrders, and readWorkbook
 * turns the file back into JSON for cell by cell comparison. Two tests call buildOrderExportSheet
 * directly and look at its rows and summary without a file. The rest cover where the file lands
 * and what a refused export leaves behind. Each test function and data row gets new folders and a
 * new controller from init, so no last path or error text carries over.
 */
#include "TestFolders.h"
#include "XlsxReadback.h"
#include "orders/OrderController.h"
#include "orders/OrderExport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Ten orders, given out of order: paid, partly and fully refunded, unpaid and failed (code 3)
// ones, a customer form, discount names three levels down and awkward cell texts.
// (Quote and apostrophe are JSON escapes: moc loses its way on a bare apostrophe in a raw string.)
const char* const tenOrders[] = {
    R"({"id":1007,"amount":5,"status":1,"payType":"wechat","cashier":"A\u0001B","remarks":"好评😀"})",
    R"({"id":1002,"amount":50,"refundAmount":20,"fee":0.3,"status":2,"payType":"alipay","buyerId":"2088000000000002","subOpenId":"o-not-shown"})",
    R"({"id":1010,"amount":0.01,"status":1,"payType":"wechat"})",
    R"({"id":1004,"amount":40,"couponAmount":1,"fee":0.24,"status":3,"payType":"wechat","payTime":"2026-12-01 12:00"})",
    R"({"id":1001,"amount":100,"couponAmount":5,"fee":0.6,"status":1,"payType":"wechat","subOpenId":"o-wx-1","payTime":"2026-12-01 10:00:00","cashier":"张三","remarks":"&<>\u0022\u0027","shopName":"一号店","terminalName":"前台","terminalCode":"T001","nativeId":"WX1001","couponName":"满100减5","payInfo":{"promotionList":[{"promotionName":"会员日"}]}})",
    R"({"id":1009,"amount":8,"refundAmount":8,"status":2,"payType":"ecny","fee":0.05})",
    R"({"id":1003,"amount":30,"couponAmount":2,"status":0,"payType":"wechat","payTime":"2026-12-01 11:00"})",
    R"({"id":1006,"amount":10,"status":1,"payType":"unionpay","remarks":"第一行\n第二行","Name":"王五","phone":"139"})",
    R"({"id":1008,"amount":"12.5","status":1,"payType":"lakala_pos","fixedFee":0.1})",
    R"({"id":1005,"amount":20,"status":1,"payType":"alipay","buyerId":"123","openId":"2088111","remarks":" 靠窗","name":"顶层名","customerForm":{"Name":"李四","Phone":"13800000000","Gender":"女","Age":30,"IdNum":"110101199001011234","Address":"北京","Remark":"表单备注","fields":[{"label":"座位","value":8}]}})",
};

// Joins the records in the order listed, 1007 first, so ascending rows in the result must come
// from the export's own sorting. The literals are decoded as UTF-8 because they hold Chinese text
// and an emoji.
QString tenOrdersJson()
{
    QStringList parts;
    for (const char* order : tenOrders)
        parts << QString::fromUtf8(order);
    return u'[' + parts.join(u',') + u']';
}

// Collects cells A to Y of one row as texts. A cell absent from the map becomes an empty string,
// so an expected QString() matches a missing cell as well as an empty one.
QStringList rowOf(const QJsonObject& cells, int row)
{
    QStringList values;
    for (int column = 0; column < 25; ++column) {
        const QString name = column < 26 ? QString(QChar(u'A' + column)) : QString();
        values << cells.value(name + QString::number(row)).toVariant().toString();
    }
    return values;
}

} // namespace

// The order workbook from the controller's entry point to the file, read back with openpyxl.
class tst_OrderExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<OrderController> m_orders;

    QString downloads() const { return m_folders->downloads(); }

private slots:
    void init()
    {
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->makeDownloadFolder());
        m_orders = std::make_unique<OrderController>(nullptr, nullptr);
    }
    void cleanup()
    {
        // The controller is released first so that it does not outlive the folders, which were
        // made before it.
        m_orders.reset();
        m_folders.reset();
    }

    void tenOrdersReadBackWithOpenpyxl()
    {
        const QString path = m_folders->root() + u"/out/订单.xlsx"_s;
        QSignalSpy exported(m_orders.get(), &OrderController::lastExportPathChanged);
        QVERIFY(m_orders->exportLoadedOrders(path, tenOrdersJson()));
        QCOMPARE(m_orders->lastExportPath(), path);
        QCOMPARE(exported.count(), 1);
        QVERIFY(m_orders->errorMessage().isEmpty());
        QVERIFY(unzipTestPasses(path));

        const QJsonObject book = readWorkbook(path);
        // Stops on an empty result, since the later checks that a cell is absent would also hold
        // for an empty book.
        QVERIFY(!book.isEmpty());
        QCOMPARE(book.value(u"sheets"_s).toArray(), QJsonArray { u"订单明细"_s });
        QCOMPARE(book.value(u"zip"_s).toArray().size(), 8);
        const QJsonObject cells = book.value(u"cells"_s).toObject();

        // The checks below address cells by letter or by index into this list, so index 15 is
        // column P and index 24 is column Y.
        const QStringList headers { u"订单号"_s, u"支付金额"_s, u"优惠金额"_s, u"优惠来源"_s, u"手续费"_s,
            u"实收金额"_s, u"支付状态"_s, u"支付方式"_s, u"支付时间"_s, u"收银员"_s, u"客户备注"_s, u"门店名称"_s,
            u"终端名称"_s, u"支付终端号"_s, u"三方支付订单号"_s, u"微信sub_openid"_s, u"支付宝UserID"_s, u"客户姓名"_s,
            u"电话"_s, u"性别"_s, u"年龄"_s, u"身份证号"_s, u"地址"_s, u"备注"_s, u"自定义表单"_s };
        QCOMPARE(rowOf(cells, 1), headers);

        // Sorted by order number text into rows 2–11.
        for (int row = 2; row <= 11; ++row)
            QCOMPARE(cells.value(u"A%1"_s.arg(row)).toString(), QString::number(999 + row));
        // Order 1001 takes in 100 − 5 − 0.6 = 94.4. Its discount source joins the coupon name with
        // the promotion name nested in payInfo, and without a customer form the last columns stay
        // empty.
        QCOMPARE(rowOf(cells, 2),
            (QStringList { u"1001"_s, u"100"_s, u"5"_s, u"满100减5、会员日"_s, u"0.6"_s, u"94.4"_s, u"支付成功"_s,
                u"微信"_s, u"2026-12-01 10:00:00"_s, u"张三"_s, u"&<>\"'"_s, u"一号店"_s, u"前台"_s, u"T001"_s,
                u"WX1001"_s, u"o-wx-1"_s, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                QString(), QString() }));
        // Order 1002 paid 50 and got 20 back, so 30 remains. The fee shrinks in proportion, 0.3 ×
        // 30 / 50 = 0.18, which leaves 29.82.
        QCOMPARE(rowOf(cells, 3).mid(0, 9),
            (QStringList { u"1002"_s, u"30"_s, u"0"_s, QString(), u"0.18"_s, u"29.82"_s, u"已部分退款20元"_s,
                u"支付宝"_s, QString() }));
        // This Alipay order also carries a subOpenId, but the WeChat column must stay empty; just
        // the buyer id is shown.
        QCOMPARE(rowOf(cells, 3).mid(15, 2), (QStringList { QString(), u"2088000000000002"_s }));
        // Unpaid and failed orders: a single blank as payment time; the failed one reads as failed.
        QCOMPARE(cells.value(u"G4"_s).toString(), u"待支付"_s);
        // Orders 1003 and 1004 both hold a payTime in their records, so the blank proves that the
        // status withholds it.
        QCOMPARE(cells.value(u"I4"_s).toString(), u" "_s);
        QCOMPARE(cells.value(u"G5"_s).toString(), u"支付失败"_s);
        QCOMPARE(cells.value(u"I5"_s).toString(), u" "_s);
        // The customer form wins over the record's own name.
        QCOMPARE(rowOf(cells, 6).mid(10, 1), QStringList { u"靠窗"_s });
        // Order 1005 has buyerId "123" and openId "2088111", and the value beginning with 2088 is
        // taken. The form's remark goes to column X, while the order's own remark, trimmed, stays
        // in column K. The labelled form field ends up in column Y.
        QCOMPARE(rowOf(cells, 6).mid(16),
            (QStringList { u"2088111"_s, u"李四"_s, u"13800000000"_s, u"女"_s, u"30"_s, u"110101199001011234"_s,
                u"北京"_s, u"表单备注"_s, u"座位：8"_s }));
        // Order 1006 has no customer form, so name and phone come from the record itself.
        QCOMPARE(rowOf(cells, 7).mid(17, 2), (QStringList { u"王五"_s, u"139"_s }));
        QCOMPARE(cells.value(u"K7"_s).toString(), u"第一行\n第二行"_s);
        // Order 1007 has U+0001 between A and B. XML 1.0 does not allow that character, so it has
        // to be dropped before the cell is written.
        QCOMPARE(cells.value(u"J8"_s).toString(), u"AB"_s);
        QCOMPARE(cells.value(u"K8"_s).toString(), u"好评😀"_s);
        // Order 1008 gives its amount as text and its fee as fixedFee: 12.5 − 0.1 = 12.4.
        QCOMPARE(rowOf(cells, 9).mid(1, 7),
            (QStringList { u"12.5"_s, u"0"_s, QString(), u"0.1"_s, u"12.4"_s, u"支付成功"_s, u"拉卡拉POS"_s }));
        // A full refund of 8 brings the paid amount to 0 and drops the 0.05 fee too, so the
        // takings are 0 and not negative.
        QCOMPARE(rowOf(cells, 10).mid(1, 8),
            (QStringList { u"0"_s, u"0"_s, QString(), u"0"_s, u"0"_s, u"已退款8元"_s, u"数字货币"_s, QString() }));

        // The code-3 order stays out of every money total; its coupon is still counted.
        QVERIFY(!cells.contains(u"A12"_s));
        // The orders end at row 11 and row 12 stays empty. The heading is in row 13, the seven
        // pairs in rows 14 to 20, and the note in row 22 after another gap.
        QCOMPARE(cells.value(u"A13"_s).toString(), u"汇总"_s);
        // The order total adds the eight paid or refunded orders before refunds. Then 205.51 − 28
        // − 0.88 = 176.63, and 176.63 − 5 = 171.63. The unpaid order 1003 also stays out of the
        // money, yet its coupon counts: 1001, 1003 and 1004 make three.
        const QList<QPair<QString, QString>> pairs { { u"订单总金额"_s, u"205.51"_s }, { u"退款总金额"_s, u"28"_s },
            { u"合计手续费"_s, u"0.88"_s }, { u"订单优惠前金额"_s, u"176.63"_s }, { u"优惠总金额"_s, u"5"_s },
            { u"优惠总笔数"_s, u"3"_s }, { u"实收总金额"_s, u"171.63"_s } };
        for (int i = 0; i < pairs.size(); ++i) {
            QCOMPARE(cells.value(u"A%1"_s.arg(14 + i)).toString(), pairs.at(i).first);
            QCOMPARE(cells.value(u"B%1"_s.arg(14 + i)).toString(), pairs.at(i).second);
        }
        QVERIFY(!cells.contains(u"A21"_s));
        QVERIFY(cells.value(u"A22"_s).toString().startsWith(u"如您未在商户后台配置优惠券"_s));
        QCOMPARE(book.value(u"maxRow"_s).toInt(), 22);

        // The filter ends at the last order row, which keeps the summary out of sorting and
        // filtering.
        QCOMPARE(book.value(u"autoFilter"_s).toString(), u"A1:Y11"_s);
        QCOMPARE(book.value(u"freeze"_s).toString(), u"A2"_s);
        const QJsonObject widths = book.value(u"widths"_s).toObject();
        const QList<int> expectedWidths { 24, 12, 12, 18, 10, 12, 18, 12, 20, 12, 28, 20, 22, 22, 30, 30, 30, 14, 18,
            10, 10, 22, 28, 22, 34 };
        for (int i = 0; i < expectedWidths.size(); ++i)
            QCOMPARE(widths.value(QString(QChar(u'A' + i))).toDouble(), double(expectedWidths.at(i)));

        // The five styles: header, record, "汇总", summary pairs and the note.
        const QJsonObject styles = book.value(u"styles"_s).toObject();
        // A cell without a style entry yields an empty object, whose flags read as false. The
        // checks for false are therefore paired with a fill, border or size that must be present.
        const auto style = [&styles](const char* cell) { return styles.value(QLatin1StringView(cell)).toObject(); };
        QCOMPARE(style("A1").value(u"bold"_s).toBool(), true);
        QCOMPARE(style("A1").value(u"fill"_s).toString(), u"FF2F80ED"_s);
        QCOMPARE(style("A1").value(u"font"_s).toString(), u"Microsoft YaHei"_s);
        QCOMPARE(style("B2").value(u"bold"_s).toBool(), false);
        // QJsonValue() is null, which differs from the undefined value of a missing key, so the
        // reader must report the fill explicitly as null.
        QCOMPARE(style("B2").value(u"fill"_s), QJsonValue());
        QCOMPARE(style("B2").value(u"border"_s).toString(), u"thin"_s);
        QCOMPARE(style("B2").value(u"wrap"_s).toBool(), true);
        QCOMPARE(style("A13").value(u"size"_s).toDouble(), 14.0);
        QCOMPARE(style("A13").value(u"fill"_s).toString(), u"FFFFF4E5"_s);
        QCOMPARE(style("A13").value(u"wrap"_s).toBool(), false);
        QCOMPARE(style("B14").value(u"bold"_s).toBool(), false);
        QCOMPARE(style("B14").value(u"fill"_s).toString(), u"FFFFF4E5"_s);
        QCOMPARE(style("A22").value(u"wrap"_s).toBool(), true);
    }

    // Each row's money follows from its own cells, and the columns add up to the summary: a refund
    // leaves the takings as well as the paid amount, and an order that was never paid (pending or
    // refused) carries no paid amount, fee or takings.
    void moneyColumnsAddUpToTheSummary_data()
    {
        QTest::addColumn<QString>("orders");
        QTest::addColumn<QStringList>("paidFeeReceived"); // per row, by order number: 支付金额, 手续费, 实收金额
        QTest::newRow("the ten orders") << tenOrdersJson()
                                        << QStringList { u"100 0.6 94.4"_s, u"30 0.18 29.82"_s, u"0 0 0"_s, u"0 0 0"_s,
                                               u"20 0 20"_s, u"10 0 10"_s, u"5 0 5"_s, u"12.5 0.1 12.4"_s, u"0 0 0"_s,
                                               u"0.01 0 0.01"_s };
        // Order 1 keeps 12.5 − 5 = 7.5 with a fee of 0.05 × 7.5 / 12.5 = 0.03. Order 3 states its
        // refund both as refundAmount and in RefundList and ends at zero. Order 4 has a coupon:
        // 23.8 − 2 − 0.09 = 21.71.
        QTest::newRow("part and full refunds, a refused POS payment")
            << uR"([{"id":1,"amount":12.5,"refundAmount":5,"fee":0.05,"status":2},
                    {"id":2,"amount":26,"fee":0.1,"status":3,"payType":"lakala_pos"},
                    {"id":3,"amount":45,"refundAmount":45,"RefundList":[{"amount":45}],"fee":0.17,"status":2},
                    {"id":4,"amount":23.8,"couponAmount":2,"fee":0.09,"status":1}])"_s
            << QStringList { u"7.5 0.03 7.47"_s, u"0 0 0"_s, u"0 0 0"_s, u"23.8 0.09 21.71"_s };
    }
    void moneyColumnsAddUpToTheSummary()
    {
        QFETCH(QString, orders);
        QFETCH(QStringList, paidFeeReceived);
        const XlsxSheet sheet = buildOrderExportSheet(QJsonDocument::fromJson(orders.toUtf8()).array());
        QCOMPARE(sheet.rows.size(), paidFeeReceived.size());
        // Sums are kept in whole cents, because adding yuan as doubles would gather rounding
        // errors and make the exact comparisons below unreliable.
        const auto cents = [](const QString& yuan) { return qRound64(yuan.toDouble() * 100); };
        qint64 paid = 0;
        qint64 fees = 0;
        qint64 received = 0;
        for (qsizetype i = 0; i < sheet.rows.size(); ++i) {
            const QStringList& row = sheet.rows.at(i);
            QCOMPARE(QStringList({ row.at(1), row.at(4), row.at(5) }).join(u' '), paidFeeReceived.at(i));
            paid += cents(row.at(1));
            fees += cents(row.at(4));
            received += cents(row.at(5));
            // 实收 = 支付金额 − 优惠 − 手续费 for every row that took money.
            if (cents(row.at(1)) > 0)
                QCOMPARE(cents(row.at(5)), cents(row.at(1)) - cents(row.at(2)) - cents(row.at(4)));
        }
        // Each label is checked before its value, so a reordered summary fails on the name. In the
        // second data set the rows give 31.30 paid and 0.12 in fees, so the fourth pair must read
        // 31.18 and the last one 29.18.
        QCOMPARE(sheet.summary.at(2).first, u"合计手续费"_s);
        QCOMPARE(cents(sheet.summary.at(2).second), fees);
        QCOMPARE(sheet.summary.at(3).first, u"订单优惠前金额"_s);
        QCOMPARE(cents(sheet.summary.at(3).second), paid - fees);
        QCOMPARE(sheet.summary.at(6).first, u"实收总金额"_s);
        QCOMPARE(cents(sheet.summary.at(6).second), received);
    }

    // Ids beyond 2^53 reach the order-number and channel-number columns with every digit.
    void longNumericIdsReadBackExactly()
    {
        // Doubles of this size are 256 apart, so both ids would turn into 1790000000000000000 if
        // they passed through one. The differing last digits, 1 and 3, show that neither did.
        const QString path = m_folders->root() + u"/out/ids.xlsx"_s;
        QVERIFY(m_orders->exportLoadedOrders(
            path, u"[{\"id\":1790000000000000001,\"amount\":1,\"status\":1,\"nativeId\":1790000000000000003}]"_s));
        const QJsonObject cells = readWorkbook(path).value(u"cells"_s).toObject();
        QCOMPARE(cells.value(u"A2"_s).toString(), u"1790000000000000001"_s);
        QCOMPARE(cells.value(u"O2"_s).toString(), u"1790000000000000003"_s);
    }

    // Failed payments whose status is a text bring in nothing: only the paid (1) and refunded (2)
    // orders enter the money totals, and the failed ones read as failed.
    void failedStatusTextsStayOutOfThePaidTotals()
    {
        const QJsonArray orders = QJsonDocument::fromJson(R"([
            {"id":1,"status":"3","amount":7},
            {"id":2,"status":"-1","amount":9},
            {"id":3,"status":"FAILED","amount":11},
            {"id":4,"status":"支付失败","amount":13},
            {"id":5,"status":1,"amount":5},
            {"id":6,"status":2,"amount":10,"refundAmount":4}])")
                                      .array();
        QCOMPARE(orders.size(), 6);
        const XlsxSheet sheet = buildOrderExportSheet(orders);
        // Orders 5 and 6 alone make up the totals: 5 + 10 = 15, less the refund of 4 gives 11. The
        // four failed ones would add 40 if they slipped in.
        const QList<QPair<QString, QString>> totals { { u"订单总金额"_s, u"15"_s }, { u"退款总金额"_s, u"4"_s },
            { u"合计手续费"_s, u"0"_s }, { u"订单优惠前金额"_s, u"11"_s }, { u"优惠总金额"_s, u"0"_s },
            { u"优惠总笔数"_s, u"0"_s }, { u"实收总金额"_s, u"11"_s } };
        QCOMPARE(sheet.summary, totals);
        QCOMPARE(sheet.rows.size(), 6);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(sheet.rows.at(i).at(6), u"支付失败"_s);
    }

    void destinations_data()
    {
        QTest::addColumn<QString>("given"); // relative to the test root; "" for a blank destination
        QTest::addColumn<QString>("pattern"); // the file written, relative to the test root
        QTest::newRow("no suffix") << u"out/a"_s << u"^out/a\\.xlsx$"_s;
        QTest::newRow("upper case suffix") << u"out/b.XLSX"_s << u"^out/b\\.XLSX$"_s;
        // An old .xls ending is kept as part of the name and .xlsx is added after it, whereas an
        // upper case .XLSX already counts as the right suffix.
        QTest::newRow("old suffix") << u"out/name.xls"_s << u"^out/name\\.xls\\.xlsx$"_s;
        QTest::newRow("blank") << QString() << u"^Downloads/NorvalyTillmoro导出/订单明细-\\d{8}-\\d{6}\\.xlsx$"_s;
    }
    void destinations()
    {
        QFETCH(QString, given);
        QFETCH(QString, pattern);
        const QString root = m_folders->root() + u'/';
        // The blanks around the path check that the destination is trimmed. A destination of
        // blanks alone selects the default folder and a name with a time stamp, hence a pattern
        // and not a fixed name.
        const QString destination = given.isEmpty() ? u"  "_s : u" "_s + root + given + u" "_s;
        QVERIFY(m_orders->exportLoadedOrders(destination, u"[{\"id\":1,\"amount\":1}]"_s));
        const QString written = m_orders->lastExportPath();
        QVERIFY(written.startsWith(root));
        QVERIFY2(QRegularExpression(pattern).match(written.mid(root.size())).hasMatch(), qPrintable(written));
        QVERIFY(QFileInfo(written).isFile());
    }

    void failuresKeepTheLastPath_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("records");
        QTest::addColumn<QString>("error");
        const QString one = u"[{\"id\":1}]"_s;
        QTest::newRow("parent is a file") << u"plain/x.xlsx"_s << one << u"无法创建导出目录"_s;
        QTest::newRow("target is a folder") << u"folder.xlsx"_s << one << u"无法创建导出文件"_s;
        QTest::newRow("empty list") << u"empty.xlsx"_s << u"[]"_s << u"暂无可导出的订单数据"_s;
        QTest::newRow("not json") << u"bad.xlsx"_s << u"oops"_s << u"暂无可导出的订单数据"_s;
        // An object is accepted as a single record when it has an id, as the earlier export in the
        // test shows; this one has none.
        QTest::newRow("object without records") << u"obj.xlsx"_s << u"{\"a\":1}"_s << u"暂无可导出的订单数据"_s;
    }
    void failuresKeepTheLastPath()
    {
        QFETCH(QString, target);
        QFETCH(QString, records);
        QFETCH(QString, error);
        QTemporaryDir dir;
        QFile plain(dir.filePath(u"plain"_s));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(dir.path()).mkdir(u"folder.xlsx"_s));
        const QString earlier = dir.filePath(u"earlier.xlsx"_s);
        QVERIFY(m_orders->exportLoadedOrders(earlier, u"{\"id\":5}"_s)); // a lone record with an id exports
        // Created after the successful export, so the count covers the refused one alone.
        QSignalSpy pathChanged(m_orders.get(), &OrderController::lastExportPathChanged);

        QVERIFY(!m_orders->exportLoadedOrders(dir.filePath(target), records));
        QCOMPARE(m_orders->errorMessage(), error);
        QCOMPARE(m_orders->lastExportPath(), earlier);
        QCOMPARE(pathChanged.count(), 0);
        // The three entries are plain, folder.xlsx and earlier.xlsx. A fourth would mean that the
        // refused export left a partial file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 3);
        QVERIFY(QFileInfo(dir.filePath(u"folder.xlsx"_s)).isDir());
    }

    void withoutRecordsTheLoadedListIsUsed()
    {
        // Nothing loaded yet, and an empty array given: both refuse instead of writing.
        QVERIFY(!m_orders->exportLoadedOrders());
        QCOMPARE(m_orders->errorMessage(), u"暂无可导出的订单数据"_s);
        // The download folder itself exists from init, so this checks that a refusal comes before
        // the export subfolder is created.
        QVERIFY(!QDir(downloads() + u"/NorvalyTillmoro导出"_s).exists());
    }
};

// Runs the tests under a QCoreApplication, with no display needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_OrderExport)
#include "tst_OrderExport.moc"
