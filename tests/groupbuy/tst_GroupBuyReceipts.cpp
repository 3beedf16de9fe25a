/*
 * Checks how a group-buy record in JSON becomes a printed receipt, at three depths. Field tests
 * stop at the data buildGroupBuyReceipt fills in, script tests pass that data on to
 * composeGroupBuyReceiptScript and read rows out of the text, and reprint tests go through
 * GroupBuyController::printOrderReceipt to a recording service or a folder of PDF files. A reprint
 * needs the print service, and any receipt options, set on the controller first. Tests that need a
 * controller each build their own, with settings in a temporary directory, so nothing carries over
 * between them.
 */
#include "MessageCapture.h"
#include "PdfTools.h"
#include "RecordingPrintService.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/GroupBuyReceipts.h"
#include "printing/PdfFolderPrintService.h"
#include "printing/ReceiptComposer.h"

#include <QDir>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject receiptObject(const QString& json)
{
    // The parse error is not looked at: malformed text, or JSON that is not an object, yields an
    // empty object. A typo in a table row therefore shows up as default values in the result, not
    // as a parse failure.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// printOrderReceipt is given a variant map where buildGroupBuyReceipt takes a JSON object, so one
// JSON text can feed both and their results can be compared.
QVariantMap row(const QString& json)
{
    return receiptObject(json).toVariantMap();
}

// Amounts are per use: 25.50 yuan times 2 gives an order total of 51.00, the 1 yuan discount gives
// 2.00, and the paid amount, absent here, is derived as 49.00. With no OrderId, the Id 81 is what
// identifies the order.
const QString twoUses = uR"({"Id": 81, "Count": 2, "OrderAmount": 25.5, "Mdiscount": 1, "TypeStr": "美团"})"_s;

// The value of each "label：value" row of the script, in order.
QStringList rowValues(const QString& script, const QStringList& labels)
{
    QStringList values;
    for (const QString& label : labels) {
        // The full-width colon is part of the match, so a label that merely begins a longer label
        // does not pick up that row.
        const QString head = label + u"："_s;
        const QStringList lines = script.split(u'\n');
        const auto line = std::find_if(
            lines.cbegin(), lines.cend(), [&head](const QString& text) { return text.startsWith(head); });
        // A missing row still adds an entry, which keeps the values lined up with the labels and
        // makes the gap visible in the failure output.
        values << (line == lines.cend() ? u"(none)"_s : line->mid(head.size()));
    }
    return values;
}

// A controller for reprints only: no backend call is made.
struct Printer {
    // Declaration order matters: settings takes its path from dir and controller takes the address
    // of settings, so each must exist before the next. Destruction runs the other way, so the
    // settings are written and closed before the directory is removed.
    QTemporaryDir dir;
    QSettings settings { dir.filePath(u"settings.ini"_s), QSettings::IniFormat };
    GroupBuyController controller { nullptr, &settings };
};

} // namespace

// Expected amounts are integer cents where the data is checked and yuan text with two decimals
// where a script or PDF is checked, so the same total appears as 5100 in one test and 51.00 in
// another.
class tst_GroupBuyReceipts : public QObject {
    Q_OBJECT

private slots:
    // Order amount and discounts are expected as totals over all uses, while the JSON gives them
    // per use. Rows that carry neither Type, TypeStr nor a coupon provider expect 抖音 as the
    // platform.
    void receiptFields_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("order");
        QTest::addColumn<int>("merchant");
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("paid");
        QTest::addColumn<QString>("platformText");
        QTest::newRow("two uses, paid derived") << twoUses << 2 << 5100 << 200 << 0 << 4900 << u"美团"_s;
        // A cents member is taken before a yuan member even when it is text: 1999 is used and the
        // 30 yuan is ignored.
        QTest::newRow("cents text wins over yuan")
            << uR"({"Id": 1, "OrderAmountCents": "1999", "OrderAmount": 30, "Type": 2})"_s << 1 << 1999 << 0 << 0
            << 1999 << u"抖音"_s;
        // Unreadable cents text is skipped and the next spelling of the member is tried, which
        // gives 700. Yuan text behaves differently, as the row with "n/a" below shows.
        QTest::newRow("cents text not a number falls through")
            << uR"({"Id": 1, "OrderAmountCents": "abc", "orderAmountCents": 700, "Type": 3})"_s << 1 << 700 << 0 << 0
            << 700 << u"NorvalyZelmart"_s;
        // Halves round away from zero on both sides: 12.5 becomes 13 and -12.5 becomes -13. The
        // negative discount then raises the derived paid amount to 13 + 13 = 26.
        QTest::newRow("cents number rounded") << uR"({"Id": 1, "OrderAmountCents": 12.5, "MdiscountCents": -12.5})"_s
                                              << 1 << 13 << -13 << 0 << 26 << u"抖音"_s;
        // 0.125 yuan is 12.5 cents and rounds to 13. The platform is found inside a longer text
        // and whatever follows it is dropped.
        QTest::newRow("yuan rounded half away") << uR"({"Id": 1, "OrderAmount": 0.125, "TypeStr": "Meituan-团购"})"_s
                                                << 1 << 13 << 0 << 0 << 13 << u"美团"_s;
        // The first yuan member present decides, even if it cannot be read: "n/a" gives 0 and the
        // 9 in amount is not used instead.
        QTest::newRow("bad yuan text gives 0")
            << uR"({"Id": 1, "OrderAmount": "n/a", "amount": 9, "_couponProvider": "zel"})"_s << 1 << 0 << 0 << 0 << 0
            << u"NorvalyZelmart"_s;
        // A paid amount of 0 is a real value, so it must not be treated as missing and replaced by
        // the derived 1000.
        QTest::newRow("paid 0 kept") << uR"({"Id": 1, "OrderAmount": 10, "PayAmount": 0})"_s << 1 << 1000 << 0 << 0 << 0
                                     << u"抖音"_s;
        // Blank text, unlike 0, counts as no paid amount, so it is derived: 1000 - 100 = 900.
        QTest::newRow("blank paid derives") << uR"({"Id": 1, "OrderAmount": 10, "PayAmount": " ", "Pdiscount": 1})"_s
                                            << 1 << 1000 << 0 << 100 << 900 << u"抖音"_s;
        // 1000 - 1100 would be negative; the derived paid amount stops at 0 while the discount
        // keeps its full 1100.
        QTest::newRow("discounts above order") << uR"({"Id": 1, "OrderAmount": 10, "Mdiscount": 11, "Type": 1})"_s << 1
                                               << 1000 << 1100 << 0 << 0 << u"美团"_s;
        QTest::newRow("nested amounts") << uR"({"Id": 1, "data": {"OrderAmount": 10}})"_s << 1 << 1000 << 0 << 0 << 1000
                                        << u"抖音"_s;
        // A count below 1 is raised to 1, so the totals stay those of a single use and do not turn
        // negative.
        QTest::newRow("count -1") << uR"({"Id": 1, "Count": -1, "OrderAmount": 1})"_s << 1 << 100 << 0 << 0 << 100
                                  << u"抖音"_s;
        // The count is rounded before it multiplies: "2.5" becomes 3, and 3 times 100 cents gives
        // 300, not 250.
        QTest::newRow("count text 2.5") << uR"({"Id": 1, "Count": "2.5", "OrderAmount": 1})"_s << 3 << 300 << 0 << 0
                                        << 300 << u"抖音"_s;
    }
    void receiptFields()
    {
        QFETCH(QString, json);
        QFETCH(int, quantity);
        QFETCH(int, order);
        QFETCH(int, merchant);
        QFETCH(int, platform);
        QFETCH(int, paid);
        QFETCH(QString, platformText);
        const GroupBuyReceiptData data = buildGroupBuyReceipt(receiptObject(json));
        QCOMPARE(data.quantity, quantity);
        QCOMPARE(data.orderAmountCents, order);
        QCOMPARE(data.merchantDiscountCents, merchant);
        QCOMPARE(data.platformDiscountCents, platform);
        QCOMPARE(data.paidAmountCents, paid);
        QCOMPARE(data.platformText, platformText);
    }

    // Counts and amounts far outside what a receipt can hold print as unknown, never as a number
    // that wrapped around in 32 bits; a total past the range is as unknown as its parts.
    void hostileValuesPrintAsUnknown_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("shown"); // 核销数量, 订单金额, 商家优惠, 实付金额
        const QString unknown = u"未知"_s;
        // 1e12 yuan is 1e14 cents, far past 32 bits. The paid amount is derived from the order
        // amount, so it becomes unknown as well, while the absent discount still prints 0.00.
        QTest::newRow("1e12 yuan") << uR"({"Id": 1, "amount": 1e12})"_s
                                   << QStringList { u"1"_s, unknown, u"0.00"_s, unknown };
        QTest::newRow("1e16 yuan") << uR"({"Id": 1, "OrderAmount": 1e16, "Mdiscount": -1e16})"_s
                                   << QStringList { u"1"_s, unknown, unknown, unknown };
        // An unknown count makes every total unknown, even the discount that is absent from the
        // record. In the next row the count is valid, so there the discount stays 0.00.
        QTest::newRow("2147483647 uses of 990 cents") << uR"({"Id": 1, "Count": 2147483647, "OrderAmountCents": 990})"_s
                                                      << QStringList { unknown, unknown, unknown, unknown };
        QTest::newRow("990 uses of 2147483647 cents") << uR"({"Id": 1, "Count": 990, "OrderAmountCents": 2147483647})"_s
                                                      << QStringList { u"990"_s, unknown, u"0.00"_s, unknown };
        QTest::newRow("-2147483648 cents") << uR"({"Id": 1, "OrderAmountCents": -2147483648})"_s
                                           << QStringList { u"1"_s, unknown, u"0.00"_s, unknown };
        // Only the paid amount is out of range here; a bad value given for it must not spoil the
        // order amount or the discount.
        QTest::newRow("-2147483648 yuan paid") << uR"({"Id": 1, "OrderAmount": 10, "PayAmount": -2147483648})"_s
                                               << QStringList { u"1"_s, u"10.00"_s, u"0.00"_s, unknown };
        // The lowest 32-bit count is treated like any other count below 1, not as unknown: it
        // becomes 1 and 12.50 prints normally.
        QTest::newRow("count -2147483648 counts 1") << uR"({"Id": 1, "Count": -2147483648, "OrderAmount": 12.5})"_s
                                                    << QStringList { u"1"_s, u"12.50"_s, u"0.00"_s, u"12.50"_s };
        // The largest total that still prints: 1000 times 1000000 cents is 1000000000 cents, or
        // 10000000.00 yuan.
        QTest::newRow("top of the range") << uR"({"Id": 1, "Count": 1000, "OrderAmountCents": 1000000})"_s
                                          << QStringList { u"1000"_s, u"10000000.00"_s, u"0.00"_s, u"10000000.00"_s };
        // One cent more per use makes 1000001000 cents. Each factor alone would be acceptable, so
        // the limit has to be checked on the product.
        QTest::newRow("a cent past the range") << uR"({"Id": 1, "Count": 1000, "OrderAmountCents": 1000001})"_s
                                               << QStringList { u"1000"_s, unknown, u"0.00"_s, unknown };
    }
    void hostileValuesPrintAsUnknown()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, shown);
        // Capturing starts before the receipt is built, so a message logged while building or
        // while composing is counted.
        MessageCapture log("cashier.groupbuy");
        ReceiptOptions options;
        options.merchantCopy = true;
        const QString script = composeGroupBuyReceiptScript(buildGroupBuyReceipt(receiptObject(json)), options);
        QCOMPARE(rowValues(script, { u"核销数量"_s, u"订单金额"_s, u"商家优惠"_s, u"实付金额"_s }), shown);
        // These digits begin both 32-bit limits, and also the upper limit shown as yuan,
        // 21474836.47, so one search catches a clamped value in either form.
        QVERIFY2(!script.contains(u"21474836"_s), qPrintable(script));
        // Each refused receipt says so once in the log, with the fields it could not print.
        QCOMPARE(log.texts(u"cashier.groupbuy"_s).size(), shown.contains(u"未知"_s) ? 1 : 0);
    }

    void hostileReprintOnPaper()
    {
        // The PDF can only be read back with pdftotext. Where the tool is not installed the test
        // is skipped instead of failed.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("poppler-utils missing");
        Printer p;
        PdfFolderPrintService pdf(p.dir.filePath(u"receipts"_s), 58);
        p.controller.setPrintService(&pdf);
        QVERIFY(p.controller.printOrderReceipt(row(uR"({"Id": 82, "Count": 3, "amount": 1e12, "Mdiscount": 1})"_s)));
        const QStringList files = QDir(pdf.directory()).entryList({ u"*.pdf"_s }, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString text = pdftools::runTool(
            u"pdftotext"_s, { u"-enc"_s, u"UTF-8"_s, QDir(pdf.directory()).filePath(files.constFirst()), u"-"_s });
        // (pdftotext reads 金 back as a radical of the same shape, so the amount rows are matched by value.)
        QCOMPARE(text.count(u"额：未知"_s), 2);
        // The discount is still a valid total beside the unknown amounts: 3 uses times 1 yuan
        // gives 3.00.
        QVERIFY2(text.contains(u"商家优惠：3.00"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"21474836"_s), qPrintable(text));
    }

    void textFields()
    {
        const GroupBuyReceiptData data = buildGroupBuyReceipt(receiptObject(uR"({"OrderId": 0, "ItemName": "双人餐",
            "verifyTime": "2026/06/01 10:00", "StaffName": " 小王 ", "shopName": "一号店"})"_s));
        // An order number of 0 is kept as text; it must not be mistaken for a missing one. Below,
        // the time is passed on exactly as written, slashes included, while the cashier name loses
        // its surrounding blanks.
        QCOMPARE(data.orderIds, QStringList { u"0"_s });
        QCOMPARE(data.dealTitle, u"双人餐"_s);
        QCOMPARE(data.useTime, u"2026/06/01 10:00"_s);
        QCOMPARE(data.cashier, u"小王"_s);
        QCOMPARE(data.storeName, u"一号店"_s);
        // An 18-digit numeric order number is printed whole, not as "1.23456789012346e+17".
        QCOMPARE(buildGroupBuyReceipt(receiptObject(uR"({"OrderId": 123456789012345678})"_s)).orderIds,
            QStringList { u"123456789012345678"_s });
        // An empty record still gives usable data: no order numbers and the general title.
        // Refusing to print such a record is left to printOrderReceipt, see refusedReprints.
        const GroupBuyReceiptData bare = buildGroupBuyReceipt(QJsonObject());
        QVERIFY(bare.orderIds.isEmpty());
        QCOMPARE(bare.dealTitle, u"团购券"_s);
        // The sheet's title reader knows no item names.
        QCOMPARE(groupRecordDealTitle(receiptObject(uR"({"ItemName": "双人餐"})"_s)), u"团购券"_s);
    }

    // A reprint is one copy: the merchant copy when it is enabled or nothing is, else the customer copy.
    void reprintIsOneCopy_data()
    {
        QTest::addColumn<bool>("merchant");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("customerCopyPrinted");
        QTest::newRow("both enabled") << true << true << false;
        // With nothing enabled a reprint that was asked for still prints, and it falls back to the
        // merchant copy.
        QTest::newRow("none enabled") << false << false << false;
        QTest::newRow("customer only") << false << true << true;
    }
    void reprintIsOneCopy()
    {
        QFETCH(bool, merchant);
        QFETCH(bool, customer);
        QFETCH(bool, customerCopyPrinted);
        Printer p;
        RecordingPrintService printer;
        ReceiptOptions options;
        options.merchantName = u"一号店"_s;
        options.merchantCopy = merchant;
        options.customerCopy = customer;
        options.footer = u"请签名确认"_s;
        options.signatureLineEnabled = true;
        p.controller.setPrintService(&printer);
        p.controller.setReceiptOptions(options);

        QVERIFY(p.controller.printOrderReceipt(row(twoUses)));

        QCOMPARE(printer.printCount(), 1);
        const QString script = printer.scripts().constFirst();
        QVERIFY(!script.contains(u"__sleep"_s));
        for (const QString& amount : { u"51.00"_s, u"2.00"_s, u"49.00"_s })
            QVERIFY2(script.contains(amount), qPrintable(script));
        // The options the controller should have used for this one reprint: exactly one copy flag
        // is set, even in the row where the stored options have both or neither.
        ReceiptOptions expected = options;
        expected.merchantCopy = !customerCopyPrinted;
        expected.customerCopy = customerCopyPrinted;
        QCOMPARE(script, composeGroupBuyReceiptScript(buildGroupBuyReceipt(receiptObject(twoUses)), expected));
        // The signing footer is on the merchant copy only, so the two copies tell apart.
        ReceiptOptions other = expected;
        // As exactly one flag is set, swapping them describes the other copy. If both copies gave
        // the same script, the comparison above could not tell which one was printed.
        std::swap(other.merchantCopy, other.customerCopy);
        QVERIFY(script != composeGroupBuyReceiptScript(buildGroupBuyReceipt(receiptObject(twoUses)), other));
        // The stored options stay as they were.
        QCOMPARE(p.controller.receiptOptions().customerCopy, customer);
        // The flag is not set by this test, so finding it on here would mean the reprint changed
        // the stored options, which would then affect later receipts.
        QVERIFY(!p.controller.receiptOptions().forcePrint);
    }

    void refusedReprints_data()
    {
        QTest::addColumn<bool>("withPrinter");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QVariant>("order");
        QTest::addColumn<QString>("message");
        QTest::newRow("no print service") << false << true << QVariant(row(twoUses)) << u"打印服务不可用"_s;
        // The text is valid JSON for a printable order, but printOrderReceipt wants a map and does
        // not parse strings.
        QTest::newRow("json text") << true << true << QVariant(twoUses) << u"团购订单数据无效"_s;
        QTest::newRow("nothing") << true << true << QVariant() << u"团购订单数据无效"_s;
        // The amount alone would do for a receipt; without an OrderId or Id the reprint is refused
        // before printing.
        QTest::newRow("no order id") << true << true << QVariant(row(uR"({"OrderAmount": 3})"_s))
                                     << u"无法识别团购订单号"_s;
        // Everything is valid up to the service, so this row shows that a refusal by the service
        // comes back as a false result with a message.
        QTest::newRow("printer refuses") << true << false << QVariant(row(twoUses)) << u"团购小票打印失败"_s;
    }
    void refusedReprints()
    {
        QFETCH(bool, withPrinter);
        QFETCH(bool, accept);
        QFETCH(QVariant, order);
        QFETCH(QString, message);
        Printer p;
        RecordingPrintService printer;
        printer.setAccept(accept);
        if (withPrinter)
            p.controller.setPrintService(&printer);
        QVERIFY(!p.controller.printOrderReceipt(order));
        QCOMPARE(p.controller.errorMessage(), message);
    }

    void reprintOnPaper()
    {
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("poppler-utils missing");
        Printer p;
        PdfFolderPrintService pdf(p.dir.filePath(u"receipts"_s), 58);
        p.controller.setPrintService(&pdf);
        // Both copies are enabled on purpose: the file count below must still be 1, as a reprint
        // picks one copy.
        ReceiptOptions options;
        options.merchantCopy = true;
        options.customerCopy = true;
        p.controller.setReceiptOptions(options);

        QVERIFY(p.controller.printOrderReceipt(row(twoUses)));

        const QStringList files = QDir(pdf.directory()).entryList({ u"*.pdf"_s }, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString text = pdftools::runTool(
            u"pdftotext"_s, { u"-enc"_s, u"UTF-8"_s, QDir(pdf.directory()).filePath(files.constFirst()), u"-"_s });
        for (const QString& amount : { u"51.00"_s, u"2.00"_s, u"49.00"_s, u"81"_s })
            QVERIFY2(text.contains(amount), qPrintable(text));
    }
};

// The class is defined in this .cpp file, so the code moc generates for Q_OBJECT has to be
// included after it, or the test does not link.
QTEST_MAIN(tst_GroupBuyReceipts)
#include "tst_GroupBuyReceipts.moc"
