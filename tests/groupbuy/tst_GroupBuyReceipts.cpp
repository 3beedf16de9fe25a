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

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject object(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

QVariantMap row(const QString& json)
{
    return object(json).toVariantMap();
}

const QString twoUses = uR"({"Id": 81, "Count": 2, "OrderAmount": 25.5, "Mdiscount": 1, "TypeStr": "美团"})"_s;

// A controller for reprints only: no backend call is made.
struct Printer {
    QTemporaryDir dir;
    QSettings settings { dir.filePath(u"settings.ini"_s), QSettings::IniFormat };
    GroupBuyController controller { nullptr, &settings };
};

} // namespace

class tst_GroupBuyReceipts : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("cents text wins over yuan")
            << uR"({"Id": 1, "OrderAmountCents": "1999", "OrderAmount": 30, "Type": 2})"_s << 1 << 1999 << 0 << 0
            << 1999 << u"抖音"_s;
        QTest::newRow("cents text not a number falls through")
            << uR"({"Id": 1, "OrderAmountCents": "abc", "orderAmountCents": 700, "Type": 3})"_s << 1 << 700 << 0 << 0
            << 700 << u"NorvalyZelmart"_s;
        QTest::newRow("cents number rounded") << uR"({"Id": 1, "OrderAmountCents": 12.5, "MdiscountCents": -12.5})"_s
                                              << 1 << 13 << -13 << 0 << 26 << u"抖音"_s;
        QTest::newRow("yuan rounded half away") << uR"({"Id": 1, "OrderAmount": 0.125, "TypeStr": "Meituan-团购"})"_s
                                                << 1 << 13 << 0 << 0 << 13 << u"美团"_s;
        QTest::newRow("bad yuan text gives 0")
            << uR"({"Id": 1, "OrderAmount": "n/a", "amount": 9, "_couponProvider": "zel"})"_s << 1 << 0 << 0 << 0 << 0
            << u"NorvalyZelmart"_s;
        QTest::newRow("paid 0 kept") << uR"({"Id": 1, "OrderAmount": 10, "PayAmount": 0})"_s << 1 << 1000 << 0 << 0 << 0
                                     << u"抖音"_s;
        QTest::newRow("blank paid derives") << uR"({"Id": 1, "OrderAmount": 10, "PayAmount": " ", "Pdiscount": 1})"_s
                                            << 1 << 1000 << 0 << 100 << 900 << u"抖音"_s;
        QTest::newRow("discounts above order") << uR"({"Id": 1, "OrderAmount": 10, "Mdiscount": 11, "Type": 1})"_s << 1
                                               << 1000 << 1100 << 0 << 0 << u"美团"_s;
        QTest::newRow("nested amounts") << uR"({"Id": 1, "data": {"OrderAmount": 10}})"_s << 1 << 1000 << 0 << 0 << 1000
                                        << u"抖音"_s;
        QTest::newRow("count -1") << uR"({"Id": 1, "Count": -1, "OrderAmount": 1})"_s << 1 << 100 << 0 << 0 << 100
                                  << u"抖音"_s;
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
        const GroupBuyReceiptData data = buildGroupBuyReceipt(object(json));
        QCOMPARE(data.quantity, quantity);
        QCOMPARE(data.orderAmountCents, order);
        QCOMPARE(data.merchantDiscountCents, merchant);
        QCOMPARE(data.platformDiscountCents, platform);
        QCOMPARE(data.paidAmountCents, paid);
        QCOMPARE(data.platformText, platformText);
    }

    void textFields()
    {
        const GroupBuyReceiptData data = buildGroupBuyReceipt(object(uR"({"OrderId": 0, "ItemName": "双人餐",
            "verifyTime": "2026/06/01 10:00", "StaffName": " 小王 ", "shopName": "一号店"})"_s));
        QCOMPARE(data.orderIds, QStringList { u"0"_s });
        QCOMPARE(data.dealTitle, u"双人餐"_s);
        QCOMPARE(data.useTime, u"2026/06/01 10:00"_s);
        QCOMPARE(data.cashier, u"小王"_s);
        QCOMPARE(data.storeName, u"一号店"_s);
        // An 18-digit numeric order number is printed whole, not as "1.23456789012346e+17".
        QCOMPARE(buildGroupBuyReceipt(object(uR"({"OrderId": 123456789012345678})"_s)).orderIds,
            QStringList { u"123456789012345678"_s });
        const GroupBuyReceiptData bare = buildGroupBuyReceipt(QJsonObject());
        QVERIFY(bare.orderIds.isEmpty());
        QCOMPARE(bare.dealTitle, u"团购券"_s);
        // The sheet's title reader knows no item names.
        QCOMPARE(groupRecordDealTitle(object(uR"({"ItemName": "双人餐"})"_s)), u"团购券"_s);
    }

    // A reprint is one copy: the merchant copy when it is enabled or nothing is, else the customer copy.
    void reprintIsOneCopy_data()
    {
        QTest::addColumn<bool>("merchant");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("customerCopyPrinted");
        QTest::newRow("both enabled") << true << true << false;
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
        ReceiptOptions expected = options;
        expected.merchantCopy = !customerCopyPrinted;
        expected.customerCopy = customerCopyPrinted;
        QCOMPARE(script, composeGroupBuyReceiptScript(buildGroupBuyReceipt(object(twoUses)), expected));
        // The signing footer is on the merchant copy only, so the two copies tell apart.
        ReceiptOptions other = expected;
        std::swap(other.merchantCopy, other.customerCopy);
        QVERIFY(script != composeGroupBuyReceiptScript(buildGroupBuyReceipt(object(twoUses)), other));
        // The stored options stay as they were.
        QCOMPARE(p.controller.receiptOptions().customerCopy, customer);
        QVERIFY(!p.controller.receiptOptions().forcePrint);
    }

    void refusedReprints_data()
    {
        QTest::addColumn<bool>("withPrinter");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QVariant>("order");
        QTest::addColumn<QString>("message");
        QTest::newRow("no print service") << false << true << QVariant(row(twoUses)) << u"打印服务不可用"_s;
        QTest::newRow("json text") << true << true << QVariant(twoUses) << u"团购订单数据无效"_s;
        QTest::newRow("nothing") << true << true << QVariant() << u"团购订单数据无效"_s;
        QTest::newRow("no order id") << true << true << QVariant(row(uR"({"OrderAmount": 3})"_s))
                                     << u"无法识别团购订单号"_s;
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

QTEST_MAIN(tst_GroupBuyReceipts)
#include "tst_GroupBuyReceipts.moc"
