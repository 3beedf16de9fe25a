/*
 * Follows an order from its JSON to the script handed to the printer. buildZelRetailReceipt first
 * folds a retail payment into its order, buildZelOrderReceipt turns the order into receipt data,
 * and ReceiptComposer writes the script, while GroupBuyController chooses the copies and passes
 * the result to the print service. Most expected scripts come from the same composer, so those
 * tests fix which data and which copies are used and not the exact layout. The unknown-value tests
 * are the exception: they pick single lines out of the composed text.
 */
#include "MessageCapture.h"
#include "RecordingPrintService.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/ZelOrderReceipt.h"
#include "printing/ReceiptComposer.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text that fails to parse, or that holds an array, gives an empty object without any error, so a
// typing slip in a fixture shows up as an order with no fields.
QJsonObject orderObject(const QString& json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

// A retail payment whose order has no till number, provider or store of its own.
const QString retailPayment = uR"({"order": {"orderNo": "Z7", "paidAmount": 12,
    "items": [{"productName": "咖啡", "quantity": 2, "price": 6}]},
    "payment": {"orderNo": "P1", "provider": "微信", "paidAtText": "2026-12-13 10:00"},
    "operatorAccount": "cashier01"})"_s;

// The members depend on their order: the settings file lies in dir, and the controller takes a
// pointer to settings. Destruction runs the other way, so settings can still write to its file
// before the directory is removed. The temporary file also keeps the test's options out of the
// user's own settings.
struct ReceiptStation {
    QTemporaryDir dir;
    QSettings settings { dir.filePath(u"settings.ini"_s), QSettings::IniFormat };
    GroupBuyController controller { nullptr, &settings };
    RecordingPrintService printer;

    // The printer is attached from the start; a test that wants none has to detach it again. The
    // merchant name set here is what the receipt shows when an order names no store.
    explicit ReceiptStation(bool merchantCopy = false, bool customerCopy = false)
    {
        ReceiptOptions options;
        options.merchantName = u"收银一号店"_s;
        options.merchantCopy = merchantCopy;
        options.customerCopy = customerCopy;
        options.footer = u"请签名确认"_s;
        options.signatureLineEnabled = true;
        controller.setReceiptOptions(options);
        controller.setPrintService(&printer);
    }
};

// Composes the expected script for an exact choice of copies. The options come by value, so
// overriding the copy flags leaves the controller's own options as they were.
QString copies(const ZelOrderReceiptData& data, ReceiptOptions options, bool merchant, bool customer)
{
    options.merchantCopy = merchant;
    options.customerCopy = customer;
    options.forcePrint = true;
    return ReceiptComposer::composeZelOrderReceiptScript(data, options);
}

} // namespace

class tst_ZelOrderReceipt : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<int>("amount");
        // 3.50 yuan times 2 is 7.00 yuan, held as 700 cents.
        QTest::newRow("price times quantity")
            << uR"({"id": 1, "items": [{"productName": "A", "quantity": 2, "price": 3.5}]})"_s << u"A"_s << 2 << 700;
        // The line's own total of 6.50 gives 650 cents and beats the 700 that price times quantity
        // would give.
        QTest::newRow("line total wins") << uR"({"id": 1, "items": [{"productName": "A", "quantity": 2,
            "price": 3.5, "totalAmount": 6.5}]})"_s
                                         << u"A"_s << 2 << 650;
        QTest::newRow("quantity 0 counts 1")
            << uR"({"id": 1, "items": [{"productName": "A", "quantity": 0, "priceCents": 99}]})"_s << u"A"_s << 1 << 99;
        // A fractional quantity is cut, not rounded: 2.9 becomes 2, and 2 times 1.00 yuan is 200
        // cents. The spec joins the name in full-width brackets.
        QTest::newRow("quantity 2.9 counts 2")
            << uR"({"id": 1, "items": [{"productName": "A", "specName": "L", "quantity": 2.9, "price": 1}]})"_s
            << u"A（L）"_s << 2 << 200;
        // Without items the order makes one line from its summary text. The paid 20 yuan is the
        // amount of the whole line, so it is not multiplied by the quantity 3.
        QTest::newRow("summary line without items")
            << uR"({"id": 1, "itemSummaryText": "套餐", "quantity": 3, "paidAmount": 20})"_s << u"套餐"_s << 3 << 2000;
    }
    void lines()
    {
        QFETCH(QString, json);
        QFETCH(QString, name);
        QFETCH(int, quantity);
        QFETCH(int, amount);
        const ZelOrderReceiptData data = buildZelOrderReceipt(orderObject(json));
        QCOMPARE(data.items.size(), 1);
        QCOMPARE(data.items.constFirst().name, name);
        QCOMPARE(data.items.constFirst().quantity, quantity);
        QCOMPARE(data.items.constFirst().amountCents, amount);
    }

    // Counts and amounts far outside what a receipt can hold print as unknown, never as a number
    // that wrapped around in 32 bits; a line total or a sum past the range is unknown too.
    void hostileValuesPrintAsUnknown_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("line"); // the item line's quantity and amount
        QTest::addColumn<QStringList>("shown"); // 订单金额, 优惠金额, 实付金额
        const QString unknown = u"未知"_s;
        // With no original amount given, the order amount is derived from the paid one, so an
        // unknown paid amount makes both unknown. A missing discount leaves its line out
        // altogether, which the test shows as "(none)".
        QTest::newRow("paid 1e12 yuan") << uR"({"id": 1, "paidAmount": 1e12})"_s << u"1 未知"_s
                                        << QStringList { unknown, u"(none)"_s, unknown };
        // The discount is still printed, but paid plus discount has an unknown part and so the
        // order amount is unknown as well.
        QTest::newRow("paid 1e16 yuan, discount known") << uR"({"id": 1, "paidAmount": 1e16, "discountAmount": 5})"_s
                                                        << u"1 未知"_s << QStringList { unknown, u"5.00"_s, unknown };
        // The quantity is itself out of range, so both columns are unknown, while the order's own
        // amounts are not affected. In 32 bits this product would wrap to -990 cents and print as
        // a believable -9.90.
        QTest::newRow("2147483647 × 990 cents")
            << uR"({"id": 1, "paidAmount": 1, "items": [{"productName": "A", "quantity": 2147483647,
                "priceCents": 990}]})"_s
            << u"未知 未知"_s << QStringList { u"1.00"_s, u"(none)"_s, u"1.00"_s };
        // Here the count of 990 can be printed, but the line total of 2126008810530 cents cannot,
        // so only the amount turns unknown.
        QTest::newRow("990 × 2147483647 cents")
            << uR"({"id": 1, "paidAmount": 1, "items": [{"productName": "A", "quantity": 990,
                "priceCents": 2147483647}]})"_s
            << u"990 未知"_s << QStringList { u"1.00"_s, u"(none)"_s, u"1.00"_s };
        QTest::newRow("line total 1e12 yuan")
            << uR"({"id": 1, "paidAmount": 1, "items": [{"productName": "A", "totalAmount": 1e12}]})"_s << u"1 未知"_s
            << QStringList { u"1.00"_s, u"(none)"_s, u"1.00"_s };
        // The smallest 32-bit integer has no positive counterpart in 32 bits, so negating it or
        // taking its absolute value would overflow.
        QTest::newRow("-2147483648 cents paid") << uR"({"id": 1, "paidAmountCents": -2147483648})"_s << u"1 未知"_s
                                                << QStringList { unknown, u"(none)"_s, unknown };
        // An original amount that was given but cannot be used stays unknown. Falling back to paid
        // plus discount would print 3.00 and hide the bad value.
        QTest::newRow("original -2147483648 yuan stays unknown")
            << uR"({"id": 1, "originalAmount": -2147483648, "paidAmount": 3})"_s << u"1 3.00"_s
            << QStringList { unknown, u"(none)"_s, u"3.00"_s };
        QTest::newRow("discount -1e16 yuan") << uR"({"id": 1, "paidAmount": 3, "discountAmount": -1e16})"_s
                                             << u"1 3.00"_s << QStringList { unknown, unknown, u"3.00"_s };
        // 1000 times 1000000 cents is 1000000000 cents, the same as the paid amount, and both
        // still print as 10000000.00.
        QTest::newRow("top of the range")
            << uR"({"id": 1, "paidAmountCents": 1000000000, "items": [{"productName": "A", "quantity": 1000,
                "priceCents": 1000000}]})"_s
            << u"1000 10000000.00"_s << QStringList { u"10000000.00"_s, u"(none)"_s, u"10000000.00"_s };
    }
    void hostileValuesPrintAsUnknown()
    {
        QFETCH(QString, json);
        QFETCH(QString, line);
        QFETCH(QStringList, shown);
        // The capture has to exist before the receipt is built, or messages logged on the way
        // would be missed.
        MessageCapture log("cashier.groupbuy");
        ReceiptOptions options;
        options.paperWidthMm = 80;
        const QString script = copies(buildZelOrderReceipt(orderObject(json)), options, true, false);
        const QStringList lines = script.split(u'\n');
        // The one item line follows the table's head.
        const qsizetype head = lines.indexOf(QRegularExpression(u"商品 +数量 +金额"_s));
        // Without this stop a missing head would give -1, and the next line would check the
        // script's first line as if it were the item.
        QVERIFY2(head >= 0, qPrintable(script));
        // Splitting at blanks and dropping the first word leaves quantity and amount. This works
        // only while the item name has no blank in it.
        QCOMPARE(lines.at(head + 1).split(u' ', Qt::SkipEmptyParts).mid(1).join(u' '), line);
        QStringList values;
        for (const QString& label : { u"订单金额"_s, u"优惠金额"_s, u"实付金额"_s }) {
            // Searching a string list with a regular expression needs the whole line to match, so
            // the label has to start the line. The value then begins after the label and its
            // full-width colon.
            const qsizetype at = lines.indexOf(QRegularExpression(u"%1：.*"_s.arg(label)));
            values << (at < 0 ? u"(none)"_s : lines.at(at).mid(label.size() + 1));
        }
        QCOMPARE(values, shown);
        // 21474836 is how 2147483647 cents would begin when written in yuan, so a value clamped to
        // the 32-bit limit is caught here too.
        QVERIFY2(!script.contains(u"21474836"_s), qPrintable(script));
        const bool refused = line.contains(u"未知"_s) || shown.contains(u"未知"_s);
        // A receipt with refused values logs one message however many of its fields are unknown,
        // and a receipt without any logs none.
        QCOMPARE(log.texts(u"cashier.groupbuy"_s).size(), refused ? 1 : 0);
    }

    void orderFields()
    {
        // The order has only second-choice keys for several fields: the creation text serves as
        // the time of payment and the latest verifying operator as the cashier. Capitalised keys
        // are read as well, and the 18-digit id keeps every digit.
        const ZelOrderReceiptData data = buildZelOrderReceipt(orderObject(uR"({"id": 123456789012345678,
            "paidAmount": 20, "discountAmount": 5, "PayOrderNo": "T9", "thirdPartyOrderNo": "W1",
            "payTypeText": "支付宝", "purchaseStoreName": "二号店", "CreatedAtText": "昨天",
            "latestVerifyOperatorAccount": "op"})"_s));
        QCOMPARE(data.orderNo, u"123456789012345678"_s);
        QCOMPARE(data.originalAmountCents, 2500); // paid plus discount when no original amount is given
        QCOMPARE(data.discountAmountCents, 500);
        QCOMPARE(data.paidAmountCents, 2000);
        QCOMPARE(data.tillmoroOrderNo, u"T9"_s);
        QCOMPARE(data.thirdPartyOrderNo, u"W1"_s);
        QCOMPARE(data.paymentMethod, u"支付宝"_s);
        QCOMPARE(data.storeName, u"二号店"_s);
        QCOMPARE(data.paidAtText, u"昨天"_s);
        QCOMPARE(data.cashier, u"op"_s);
    }

    void retailOrder()
    {
        const QJsonObject order = buildZelRetailReceipt(orderObject(retailPayment));
        // The payment's own orderNo becomes the order's payOrderNo, so P1 does not displace the
        // order number Z7.
        QCOMPARE(order.value(u"payOrderNo"_s).toString(), u"P1"_s);
        QCOMPARE(order.value(u"paymentMethod"_s).toString(), u"微信"_s);
        QCOMPARE(order.value(u"paidAtText"_s).toString(), u"2026-12-13 10:00"_s);
        QCOMPARE(order.value(u"cashierAccount"_s).toString(), u"cashier01"_s);
        // The order's own provider stays.
        const QJsonObject own = buildZelRetailReceipt(orderObject(
            uR"({"order": {"orderNo": "Z7", "paymentMethod": "会员余额"}, "payment": {"provider": "微信"}})"_s));
        QCOMPARE(own.value(u"paymentMethod"_s).toString(), u"会员余额"_s);
    }

    void retailScript_data()
    {
        QTest::addColumn<int>("copyCount");
        QTest::addColumn<bool>("merchant");
        QTest::addColumn<bool>("customer");
        // The count decides the copies by itself; the station is built with both copies switched
        // off.
        QTest::newRow("0: nothing") << 0 << false << false;
        QTest::newRow("1: customer copy") << 1 << false << true;
        QTest::newRow("3: merchant and customer") << 3 << true << true;
    }
    void retailScript()
    {
        QFETCH(int, copyCount);
        QFETCH(bool, merchant);
        QFETCH(bool, customer);
        ReceiptStation station;
        const QString script = station.controller.zelRetailReceiptScript(orderObject(retailPayment), copyCount);
        // Asking for the script only returns text and must not send anything to the printer.
        QCOMPARE(station.printer.printCount(), 0);
        // Each row that prints includes a customer copy, so no customer copy means that no script
        // is expected at all.
        if (!customer) {
            QCOMPARE(script, QString());
            return;
        }
        ZelOrderReceiptData data = buildZelOrderReceipt(buildZelRetailReceipt(orderObject(retailPayment)));
        data.storeName = u"收银一号店"_s; // the order names no store
        QCOMPARE(script, copies(data, station.controller.receiptOptions(), merchant, customer));
        // The pause is written once when both copies are in the script, and a single copy has
        // none.
        QCOMPARE(script.count(u"__sleep 3"_s), merchant ? 1 : 0);
        for (const QString& text : { u"P1"_s, u"微信"_s, u"收银一号店"_s, u"12.00"_s })
            QVERIFY2(script.contains(text), qPrintable(script));
        QVERIFY(station.controller.errorMessage().isEmpty());
    }

    void retailScriptWithoutOrderNumber()
    {
        ReceiptStation station;
        // The payment number P1 does not stand in for a missing order number, so no script is made
        // although two copies are asked for.
        const QJsonObject payment
            = orderObject(uR"({"order": {"paidAmount": 3}, "payment": {"payOrderNo": "P1", "provider": "微信"}})"_s);
        QCOMPARE(station.controller.zelRetailReceiptScript(payment, 2), QString());
    }

    // A reprint is one copy, chosen as for group-buy reprints.
    void reprintIsOneCopy_data()
    {
        QTest::addColumn<bool>("merchant");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("customerCopyPrinted");
        // With both copies enabled, or neither, the reprint is the merchant copy. The customer
        // copy is printed only when it is the one enabled.
        QTest::newRow("both enabled") << true << true << false;
        QTest::newRow("none enabled") << false << false << false;
        QTest::newRow("customer only") << false << true << true;
    }
    void reprintIsOneCopy()
    {
        QFETCH(bool, merchant);
        QFETCH(bool, customer);
        QFETCH(bool, customerCopyPrinted);
        ReceiptStation station(merchant, customer);
        const QString order = uR"({"id": "Z9", "paidAmount": 5})"_s;
        QVERIFY(station.controller.printZelOrderReceipt(order)); // JSON text, as the detail hands it over
        // The same order as a variant map must give the same script as the JSON text, hence two
        // equal entries in the printer's list.
        QVERIFY(station.controller.printZelOrderReceipt(orderObject(order).toVariantMap()));
        QCOMPARE(station.printer.printCount(), 2);
        const QString expected = copies(buildZelOrderReceipt(orderObject(order)), station.controller.receiptOptions(),
            !customerCopyPrinted, customerCopyPrinted);
        QCOMPARE(station.printer.scripts(), (QStringList { expected, expected }));
        // Choosing a single copy for the reprint must not change the stored options, or later
        // receipts would lose a copy.
        QCOMPARE(station.controller.receiptOptions().customerCopy, customer);
    }

    void refusedReprints_data()
    {
        QTest::addColumn<bool>("withPrinter");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QVariant>("order");
        QTest::addColumn<QString>("message");
        const QVariant good(u"{\"orderNo\": \"Z1\"}"_s);
        QTest::newRow("no print service") << false << true << good << u"打印服务不可用"_s;
        // This is valid JSON, but an array is no order even when it holds one, so it gets the same
        // message as unreadable text.
        QTest::newRow("array text") << true << true << QVariant(u"[{\"orderNo\": \"Z1\"}]"_s)
                                    << u"Zelmart订单数据无效"_s;
        QTest::newRow("malformed text") << true << true << QVariant(u"{orderNo"_s) << u"Zelmart订单数据无效"_s;
        QTest::newRow("empty orderObject") << true << true << QVariant(QVariantMap()) << u"Zelmart订单数据无效"_s;
        // Unlike the rows above, this order is readable and only its number is missing, which has
        // a message of its own.
        QTest::newRow("no number") << true << true << QVariant(u"{\"paidAmount\": 3}"_s) << u"无法识别Zelmart订单号"_s;
        QTest::newRow("printer refuses") << true << false << good << u"Zelmart小票打印失败"_s;
    }
    void refusedReprints()
    {
        QFETCH(bool, withPrinter);
        QFETCH(bool, accept);
        QFETCH(QVariant, order);
        QFETCH(QString, message);
        ReceiptStation station;
        station.printer.setAccept(accept);
        // The station attaches its printer on construction, so the case without a service has to
        // take it away again.
        if (!withPrinter)
            station.controller.setPrintService(nullptr);
        QVERIFY(!station.controller.printZelOrderReceipt(order));
        QCOMPARE(station.controller.errorMessage(), message);
    }
};

// Runs on a QCoreApplication only, so the tests here cannot use widgets or anything else that
// needs a GUI application.
QTEST_GUILESS_MAIN(tst_ZelOrderReceipt)
#include "tst_ZelOrderReceipt.moc"
