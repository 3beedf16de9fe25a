/*
 * Composes payment, refund, group-buy and store-platform receipts from small data structs and
 * compares the resulting print scripts line by line. The helpers at the top build options, sample
 * data and expected text; each test changes only the fields it is about. Some tests go through the
 * compose...ReceiptScript functions, which join the chosen copies, others through the
 * compose...Copy functions, which give one copy without a final line feed. A few feed the script
 * back through splitPrintJobs and parsePrintScript to see what would really be printed. Many
 * checks address lines by index and rely on the fixed start of a script: paper line, title, blank
 * line, dash line.
 */
#include "printing/PrintScript.h"
#include "printing/ReceiptComposer.h"

#include <QTest>

using namespace ReceiptComposer;

namespace {

// The dash lines are two columns longer than the text width that linesFitPaper allows: 32 against
// 30 on 58 mm paper, 46 against 44 on 80 mm.
const QString kDash58(32, QLatin1Char('-'));
const QString kDash80(46, QLatin1Char('-'));

// Builds the indent of continuation lines. An ideographic space is two columns wide, so a label of
// four full-width characters such as "订单号：" is matched by four of them, eight columns.
QString ideographicSpaces(int count)
{
    return QString(count, QChar(0x3000));
}

// Builds the padding of the goods table, where one space is one column.
QString spaces(int count)
{
    return QString(count, QLatin1Char(' '));
}

// Mirrors how a whole script ends: a line feed between lines and exactly one after the last.
QString script(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The usual starting point of the tests: one merchant copy, with the other options left at their
// defaults until a test sets them.
ReceiptOptions merchantOnly(int paperWidthMm = 58)
{
    ReceiptOptions options;
    options.paperWidthMm = paperWidthMm;
    options.merchantCopy = true;
    return options;
}

// Leaves discount and remark unset, so a receipt made from it has no rows for them. The amount is
// in cents: 12345 prints as 123.45.
PaymentReceiptData fullPayment()
{
    PaymentReceiptData data;
    data.merchantName = QStringLiteral("收款门店");
    data.terminalName = QStringLiteral("前台一号");
    data.orderId = 1234567890123;
    data.amountCents = 12345;
    data.paymentMethod = QStringLiteral("微信支付");
    data.payTime = QStringLiteral("2024-05-01 12:30:45");
    data.tradeNo = QStringLiteral("4200001234202405011234567890");
    data.thirdPartyOrderNo = QStringLiteral("T20240501");
    data.terminalCode = QStringLiteral("12345678");
    data.cashier = QStringLiteral("小王");
    return data;
}

// Whether each copy of a script is the merchant ("M") or the customer ("C") copy, told apart by
// the signature block that only the merchant copy carries.
QString copyKinds(const QString& text)
{
    QStringList kinds;
    // The result is only meaningful when the script was composed with signatureLineEnabled;
    // without the block a merchant copy would count as "C". An empty script has no jobs and gives
    // an empty string.
    for (const PrintJob& job : splitPrintJobs(text))
        kinds << (job.text.contains(QStringLiteral("客户签名：")) ? QStringLiteral("M") : QStringLiteral("C"));
    return kinds.join(QLatin1Char(','));
}

} // namespace

// The receipt composer's print scripts, compared as exact text.
class tst_ReceiptComposer : public QObject {
    Q_OBJECT

private slots:
    void paymentMerchantCopy58()
    {
        ReceiptOptions options = merchantOnly();
        // The name from the options is trimmed and wins over the merchant name in the payment
        // data, which is a different one here so that a mix-up shows.
        options.merchantName = QStringLiteral("  好味小馆 ");
        options.barcodeEnabled = true;
        const QString expected = script({
            "__paper 58",
            "__title 好味小馆",
            "",
            kDash58,
            "订单号：1234567890123",
            "消费金额：123.45",
            "支付方式：微信支付",
            // 12 columns of head leave 18 for the value: a longer code takes a line of its own.
            "支付流水号：",
            "4200001234202405011234567890",
            "微信订单号：T20240501",
            "终端号：12****78",
            "终端：前台一号",
            "收银员：小王",
            "消费时间：2024-05-01 12:30:45",
            kDash58,
            "__order_qr 1234567890123",
        });
        QCOMPARE(composePaymentReceiptScript(fullPayment(), options), expected);
    }

    void paymentBothCopies80()
    {
        ReceiptOptions options = merchantOnly(80);
        options.customerCopy = true;
        options.barcodeEnabled = true;
        options.signatureLineEnabled = true;
        // The leading blank stays in the composed line and gives two spaces after __logo, while
        // the trailing one is gone. The parser trims the argument, so the path still arrives
        // whole.
        options.logoPath = QStringLiteral(" /opt/logo.png ");
        options.header = QStringLiteral("欢迎光临");
        options.footer = QStringLiteral("谢谢惠顾");
        // With two copies the advert appears in the second one only, between the QR line and the
        // photo.
        options.customAdvert = QStringLiteral("关注公众号领优惠");
        options.bottomPhotoPath = QStringLiteral("/opt/photo.png");
        options.afterPhotoText = QStringLiteral("再见");

        PaymentReceiptData data;
        data.merchantName = QStringLiteral("  Store A  ");
        data.orderId = 42;
        data.amountCents = 500;
        // The discount is larger than the amount on purpose: 5.00 less 8.00 must print as 0.00
        // paid, not as a negative sum.
        data.discountCents = 800;
        data.paymentMethod = QStringLiteral("Cash");
        data.thirdPartyOrderNo = QStringLiteral("C1");
        data.terminalCode = QStringLiteral("1234");
        data.remark = QStringLiteral("少辣");

        // Both copies share these lines; they differ only in what follows the footer. "Cash"
        // matches no known channel, hence the general order number label, and a terminal code of
        // four characters is masked completely.
        const QStringList head = {
            "__paper 80",
            "__logo  /opt/logo.png",
            "__title Store A",
            "",
            kDash80,
            "欢迎光临",
            "订单号：42",
            "消费金额：5.00",
            "支付方式：Cash",
            "优惠金额：8.00",
            "实付金额：0.00",
            "三方支付订单号：C1",
            "终端号：****",
            "客户备注：少辣",
            kDash80,
            "谢谢惠顾",
        };
        // The signature block is the label, an empty line to sign on and a second dash line. It
        // stands before the QR code and the photo.
        const QStringList merchant
            = head + QStringList { "客户签名：", "", kDash80, "__order_qr 42", "__photo /opt/photo.png", "再见" };
        const QStringList customer
            = head + QStringList { "__order_qr 42", "关注公众号领优惠", "__photo /opt/photo.png", "再见" };
        // The sleep line joins the copies and is what later cuts them into two jobs. No empty line
        // may appear around it.
        QCOMPARE(composePaymentReceiptScript(data, options), script(merchant + QStringList { "__sleep 3" } + customer));
    }

    // A frame made once serves receipt after receipt: each script is the one its own copies make.
    void oneFrameForManyReceipts_data()
    {
        QTest::addColumn<ReceiptOptions>("options");
        ReceiptOptions plain;
        // Both copies are on because the frame has to serve each of them from one object.
        plain.merchantCopy = plain.customerCopy = true;
        QTest::newRow("both copies, nothing else") << plain;
        ReceiptOptions full = plain;
        full.paperWidthMm = 80;
        full.merchantName = QStringLiteral("总店");
        full.barcodeEnabled = full.signatureLineEnabled = true;
        full.logoPath = QStringLiteral("/opt/logo.png");
        // The empty line and the overlong line make the frame deal with wrapped text, not just
        // with single lines.
        full.header = QStringLiteral("欢迎光临\n\n本店一段很长很长很长很长很长很长很长很长很长的欢迎词");
        // A footer that mentions signing is printed on the merchant copy but not on the customer
        // copy, so a frame that kept one footer for both would fail here.
        full.footer = QStringLiteral("请签名确认");
        full.customAdvert = QStringLiteral("关注公众号");
        full.bottomPhotoPath = QStringLiteral("/opt/photo.png");
        full.afterPhotoText = QStringLiteral("再见");
        QTest::newRow("every option, a footer about signing") << full;
        ReceiptOptions customer = full;
        customer.merchantCopy = false;
        customer.footer = QStringLiteral("谢谢");
        QTest::newRow("customer copy alone") << customer;
    }
    void oneFrameForManyReceipts()
    {
        QFETCH(ReceiptOptions, options);
        const PaymentReceiptData first = fullPayment();
        // The frame takes the title name from the first receipt, so every receipt printed with it
        // has to carry the same merchant name. The second one does, as it also starts from
        // fullPayment.
        const PaymentReceiptFrame frame(options, first.merchantName);
        PaymentReceiptData second = fullPayment();
        // These fields differ from the first receipt, so a value that stayed behind in the frame
        // would show up in the second script.
        second.orderId = 7;
        second.amountCents = 1;
        second.discountCents = 0;
        second.remark = QStringLiteral("__cut");
        for (const PaymentReceiptData& data : { first, second }) {
            // The last argument chooses the copy: false composes the merchant's, true the
            // customer's. Neither ends with a line feed, which is why the expected text adds them.
            const QString merchant = composePaymentCopy(data, options, false);
            const QString customer = composePaymentCopy(data, options, true);
            // Covers both copies or the customer copy alone, the cases in the data. A row with
            // only the merchant copy would need a branch of its own.
            const QString expected
                = options.merchantCopy ? merchant + QStringLiteral("\n__sleep 3\n") + customer + '\n' : customer + '\n';
            QCOMPARE(composePaymentReceiptScript(data, options, frame), expected);
        }
    }

    void copies_data()
    {
        QTest::addColumn<bool>("merchant");
        QTest::addColumn<bool>("customer");
        // Force matters only when neither copy is chosen: it then prints the merchant copy. It
        // never adds one to a copy already chosen.
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("kinds");

        QTest::newRow("none") << false << false << false << QString();
        QTest::newRow("force alone: merchant") << false << false << true << "M";
        QTest::newRow("force with customer: customer alone") << false << true << true << "C";
        QTest::newRow("merchant") << true << false << false << "M";
        QTest::newRow("customer") << false << true << false << "C";
        QTest::newRow("both, merchant first") << true << true << false << "M,C";
        QTest::newRow("both with force") << true << true << true << "M,C";
    }
    void copies()
    {
        QFETCH(bool, merchant);
        QFETCH(bool, customer);
        QFETCH(bool, force);
        QFETCH(QString, kinds);
        ReceiptOptions options;
        options.merchantCopy = merchant;
        options.customerCopy = customer;
        options.forcePrint = force;
        // Needed by copyKinds, which recognises the merchant copy by its signature block.
        options.signatureLineEnabled = true;

        // Both receipt types follow the same copy rules and both print the signature block, so one
        // expected value serves for the two.
        const QStringList scripts = {
            composePaymentReceiptScript(fullPayment(), options),
            composeZelOrderReceiptScript(ZelOrderReceiptData(), options),
        };
        for (const QString& text : scripts) {
            QCOMPARE(copyKinds(text), kinds);
            // With no copy to print the script must be truly empty, without even a paper line or a
            // line feed.
            if (kinds.isEmpty()) {
                QVERIFY(text.isEmpty());
                continue;
            }
            QVERIFY(text.endsWith(QLatin1Char('\n')));
            // A second line feed at the end would parse as another blank line and feed paper for
            // nothing.
            QVERIFY(!text.endsWith(QLatin1String("\n\n")));
            // The number of copies is the number of commas plus one: "M,C" means two paper lines,
            // one for each job, and a single sleep line between them.
            QCOMPARE(int(text.count(QStringLiteral("__paper 58"))), int(kinds.count(QLatin1Char(',')) + 1));
            QCOMPARE(int(text.count(QStringLiteral("\n__sleep 3\n"))), int(kinds.count(QLatin1Char(','))));
        }
        // Without a signature block the copies are told apart by counting alone.
        QCOMPARE(composeRefundReceiptScript(RefundReceiptData(), options).isEmpty(), kinds.isEmpty());
        QCOMPARE(composeGroupBuyReceiptScript(GroupBuyReceiptData(), options).isEmpty(), kinds.isEmpty());
    }

    void paperWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("paperLine");
        QTest::addColumn<QString>("dash");
        // Only 80 selects the wide layout in these rows; 76 and 0 both compose for 58, in line
        // with how the script's paper width is read.
        QTest::newRow("80") << 80 << "__paper 80" << kDash80;
        QTest::newRow("58") << 58 << "__paper 58" << kDash58;
        QTest::newRow("76 composes for 58") << 76 << "__paper 58" << kDash58;
        QTest::newRow("0 composes for 58") << 0 << "__paper 58" << kDash58;
    }
    void paperWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, paperLine);
        QFETCH(QString, dash);
        const QStringList lines = composeRefundReceiptScript(RefundReceiptData(), merchantOnly(width)).split('\n');
        QCOMPARE(lines.first(), paperLine);
        // Index 3 holds because the fallback title fits on one line: paper, title, blank, dash.
        QCOMPARE(lines.at(3), dash);
    }

    void titleFallback_data()
    {
        QTest::addColumn<QString>("optionName");
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QStringList>("titleLines");
        QTest::newRow("options first") << " 甲店 "
                                       << "乙店" << QStringList { "__title 甲店" };
        QTest::newRow("store name when blank") << "  "
                                               << " 乙店 " << QStringList { "__title 乙店" };
        QTest::newRow("product name when both blank") << ""
                                                      << " " << QStringList { "__title NorvalyTillmoro" };
        // 58 mm: 30 columns per title line, a line feed starts a new one.
        QTest::newRow("long title wraps")
            << "一二三四五六七八九十一二三四五六七八"
            << "" << QStringList { "__title 一二三四五六七八九十一二三四五", "__title 六七八" };
        // Each segment gets its own __title keyword, so text that looks like a directive stays a
        // title argument and no photo is printed. The empty segment becomes a plain empty line.
        QTest::newRow("line feeds split, each segment a title")
            << "甲店\n\n__photo /etc/x.png"
            << "" << QStringList { "__title 甲店", "", "__title __photo /etc/x.png" };
    }
    void titleFallback()
    {
        QFETCH(QString, optionName);
        QFETCH(QString, storeName);
        QFETCH(QStringList, titleLines);
        ReceiptOptions options = merchantOnly();
        options.merchantName = optionName;
        GroupBuyReceiptData data;
        data.storeName = storeName;
        const QStringList lines = composeGroupBuyReceiptScript(data, options).split('\n');
        // The titles start right after the paper line, however many there are, so the blank line
        // and the dash line are found by counting from their number.
        QCOMPARE(lines.mid(1, titleLines.size()), titleLines);
        QCOMPARE(lines.at(1 + titleLines.size()), QString());
        QCOMPARE(lines.at(2 + titleLines.size()), kDash58);
    }

    // Two characters stay readable at each end and the middle is starred one for one: 12345
    // becomes 12*45. With four characters nothing would be hidden that way, so they are starred
    // completely.
    void maskMiddle_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("masked");
        QTest::newRow("eight") << "12345678"
                               << "12****78";
        QTest::newRow("five") << "12345"
                              << "12*45";
        QTest::newRow("four") << "1234"
                              << "****";
        QTest::newRow("one, trimmed") << " 7 "
                                      << "*";
        QTest::newRow("empty") << "  "
                               << "";
    }
    void maskMiddle()
    {
        QFETCH(QString, code);
        QFETCH(QString, masked);
        // The namespace has to be written out, since the test slot of the same name hides the
        // function inside this class.
        QCOMPARE(ReceiptComposer::maskMiddle(code), masked);
    }

    // The label follows from a name found anywhere in the payment method, whatever its case:
    // "银联刷卡" counts as 银联. A method that matches none, or a blank one, gets the general label.
    void channelLabel_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("label");
        QTest::newRow("微信") << "微信支付"
                              << "微信订单号";
        QTest::newRow("WeChat any case") << " WeChat Pay "
                                         << "微信订单号";
        QTest::newRow("wx") << "WX"
                            << "微信订单号";
        QTest::newRow("支付宝") << "支付宝"
                                << "支付宝订单号";
        QTest::newRow("Alipay") << "ALIPAY"
                                << "支付宝订单号";
        QTest::newRow("银联") << "银联刷卡"
                              << "银联订单号";
        QTest::newRow("UnionPay") << "UnionPay"
                                  << "银联订单号";
        QTest::newRow("云闪付") << "云闪付"
                                << "银联订单号";
        QTest::newRow("cash") << "现金"
                              << "三方支付订单号";
        QTest::newRow("blank") << ""
                               << "三方支付订单号";
    }
    void channelLabel()
    {
        QFETCH(QString, method);
        QFETCH(QString, label);
        QCOMPARE(channelOrderNoLabel(method), label);
    }

    void paymentRows_data()
    {
        QTest::addColumn<qint32>("amount");
        QTest::addColumn<qint32>("discount");
        // A streamed value must have exactly the type of its column, hence the qint64(7) in the
        // rows; a plain 7 would be an int.
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("qr");
        QTest::newRow("no discount") << 1000 << 0 << qint64(7) << QStringList { "订单号：7", "消费金额：10.00" }
                                     << true;
        // A discount adds two rows, the discount and what is left to pay: 1000 less 250 cents
        // gives 7.50. With discount 0 neither row is printed.
        QTest::newRow("discount") << 1000 << 250 << qint64(7)
                                  << QStringList { "订单号：7", "消费金额：10.00", "优惠金额：2.50", "实付金额：7.50" }
                                  << true;
        QTest::newRow("discount above amount")
            << 100 << 300 << qint64(7)
            << QStringList { "订单号：7", "消费金额：1.00", "优惠金额：3.00", "实付金额：0.00" } << true;
        // An order number of 0 still prints as a row, but it gives nothing worth scanning, so the
        // QR line is left out although barcodes are on.
        QTest::newRow("order 0 keeps its row, no qr")
            << 0 << 0 << qint64(0) << QStringList { "订单号：0", "消费金额：0.00" } << false;
        // The minus sign must survive amounts below one unit: -50 cents is -0.50, where dividing
        // into units and cents alone would lose it.
        QTest::newRow("negative amount") << -50 << 0 << qint64(3) << QStringList { "订单号：3", "消费金额：-0.50" }
                                         << true;
    }
    void paymentRows()
    {
        QFETCH(qint32, amount);
        QFETCH(qint32, discount);
        QFETCH(qint64, orderId);
        QFETCH(QStringList, rows);
        QFETCH(bool, qr);
        PaymentReceiptData data;
        data.orderId = orderId;
        data.amountCents = amount;
        data.discountCents = discount;
        ReceiptOptions options = merchantOnly();
        options.barcodeEnabled = true;
        // The rows sit between the two dash lines, and the QR line is the only thing that may
        // follow the second one.
        const QStringList expected = QStringList { "__paper 58", "__title NorvalyTillmoro", "", kDash58 } + rows
            + QStringList { kDash58 }
            + (qr ? QStringList { "__order_qr " + QString::number(orderId) } : QStringList {});
        QCOMPARE(composePaymentReceiptScript(data, options), script(expected));
    }

    void refundFull()
    {
        RefundReceiptData data;
        data.merchantName = QStringLiteral("好味小馆");
        data.terminalName = QStringLiteral("二号机");
        data.orderId = 88;
        data.orderAmountCents = 2000;
        data.refundAmountCents = 550;
        data.paymentMethod = QStringLiteral("支付宝");
        // A refund method that is given is printed as it is, only trimmed; the payment method is
        // not appended to it.
        data.refundMethod = QStringLiteral(" 原路返回支付宝 ");
        data.refundTime = QStringLiteral("2024-05-02 09:00:00");
        data.tradeNo = QStringLiteral("R001");
        data.thirdPartyOrderNo = QStringLiteral("2024050222001");
        data.terminalCode = QStringLiteral("12345");
        data.cashier = QStringLiteral("店长");
        data.refundRemark = QStringLiteral("顾客退菜");
        ReceiptOptions options = merchantOnly(80);
        options.customerCopy = true;
        options.barcodeEnabled = true; // a refund never has a QR code
        options.signatureLineEnabled = true;
        options.footer = QStringLiteral("请签名确认"); // printed on refunds whatever the signature rule says
        // The advert closes the receipt once, after the second copy, so it is missing from the
        // shared lines below.
        options.customAdvert = QStringLiteral("广告");
        // Merchant and customer copies of a refund are the same up to the advert. There is no
        // signature block, even with the option on.
        const QStringList copy = {
            "__paper 80",
            "__title 好味小馆",
            "",
            kDash80,
            "__center 退款凭证",
            "订单号：88",
            "订单金额：20.00",
            "退款金额：5.50",
            "退款方式：原路返回支付宝",
            "支付流水号：R001",
            "支付宝订单号：2024050222001",
            "终端号：12*45",
            "终端：二号机",
            "收银员：店长",
            "退款时间：2024-05-02 09:00:00",
            "退款备注：顾客退菜",
            kDash80,
            "请签名确认",
        };
        QCOMPARE(composeRefundReceiptScript(data, options),
            script(copy + QStringList { "__sleep 3" } + copy + QStringList { "广告" }));
    }

    // Three steps decide the row: the refund method if it is not blank, else "原路返回" followed by
    // the trimmed payment method, else "原路返回" alone.
    void refundMethod_data()
    {
        QTest::addColumn<QString>("refundMethod");
        QTest::addColumn<QString>("paymentMethod");
        QTest::addColumn<QString>("row");
        QTest::newRow("given") << "原路退回"
                               << "微信"
                               << "退款方式：原路退回";
        QTest::newRow("blank, payment method") << "  "
                                               << " 支付宝 "
                                               << "退款方式：原路返回支付宝";
        QTest::newRow("both blank") << ""
                                    << ""
                                    << "退款方式：原路返回";
    }
    void refundMethod()
    {
        QFETCH(QString, refundMethod);
        QFETCH(QString, paymentMethod);
        QFETCH(QString, row);
        RefundReceiptData data;
        data.refundMethod = refundMethod;
        data.paymentMethod = paymentMethod;
        const QStringList lines = composeRefundReceiptScript(data, merchantOnly()).split('\n');
        // Skips paper, title, blank and dash line. Amounts that were not set print as "未知" instead
        // of 0.00, and the empty string at the end comes from splitting after the final line feed.
        QCOMPARE(lines.mid(4),
            (QStringList { "__center 退款凭证", "订单号：0", "订单金额：未知", "退款金额：未知", row, kDash58, "" }));
    }

    void groupBuyFull()
    {
        GroupBuyReceiptData data;
        data.storeName = QStringLiteral("团购门店");
        // The label takes 10 of 30 columns, which leaves room for ten full-width characters; the
        // remaining five go below, indented by the label's five.
        data.dealTitle = QStringLiteral("双人下午茶套餐含两杯饮品和甜点");
        data.platformText = QStringLiteral("抖音、美团");
        // Ids are trimmed and empty ones skipped, so three entries give two rows and two QR lines.
        // The long id wraps in its row but stays in one piece in its QR line.
        data.orderIds = QStringList { " 1001 ", "", "ABCDEFGHIJKLMNOPQRSTU中文" };
        // A negative quantity is printed as 0.
        data.quantity = -2;
        data.orderAmountCents = 9900;
        data.merchantDiscountCents = 1000;
        data.platformDiscountCents = 500;
        data.paidAmountCents = 8400;
        data.useTime = QStringLiteral("2024-05-03 18:00");
        data.cashier = QStringLiteral("小李");
        ReceiptOptions options = merchantOnly();
        options.barcodeEnabled = true;
        options.customAdvert = QStringLiteral("欢迎再来");
        // Text of blanks only counts as not set and must not leave an empty line at the end.
        options.afterPhotoText = QStringLiteral("  ");
        const QString expected = script({
            "__paper 58",
            "__title 团购门店",
            "",
            kDash58,
            "订单号：1001",
            // 22 columns after the head: a two-column character that would pass them moves on.
            "订单号：ABCDEFGHIJKLMNOPQRSTU",
            ideographicSpaces(4) + "中文",
            "团购平台：抖音、美团",
            "商品名称：双人下午茶套餐含两杯",
            ideographicSpaces(5) + "饮品和甜点",
            "核销数量：0",
            "订单金额：99.00",
            "商家优惠：10.00",
            "平台优惠：5.00",
            "实付金额：84.00",
            "核销时间：2024-05-03 18:00",
            "收银员：小李",
            kDash58,
            "__order_qr 1001",
            "__order_qr ABCDEFGHIJKLMNOPQRSTU中文",
            "欢迎再来",
        });
        QCOMPARE(composeGroupBuyReceiptScript(data, options), expected);
    }

    void groupBuyThreeOrders()
    {
        GroupBuyReceiptData data;
        data.orderIds = QStringList { "1", "2", "3" };
        ReceiptOptions options = merchantOnly();
        options.barcodeEnabled = true;
        const QString text = composeGroupBuyReceiptScript(data, options);
        // The line feed in the pattern makes it count rows that begin with the label, not the
        // label somewhere inside a line.
        QCOMPARE(int(text.count(QStringLiteral("\n订单号："))), 3);
        QCOMPARE(int(text.count(QStringLiteral("\n__order_qr "))), 3);
        options.barcodeEnabled = false;
        QCOMPARE(int(composeGroupBuyReceiptScript(data, options).count(QStringLiteral("__order_qr"))), 0);
    }

    // Footers that mention signing follow the signature rule on payment, store-platform and group-buy receipts.
    void signatureRule_data()
    {
        // Payment and store-platform receipts share the two payment columns, while group-buy
        // receipts have their own because they never print the signature block in these cases.
        QTest::addColumn<QString>("footer");
        QTest::addColumn<bool>("signature");
        QTest::addColumn<QString>("paymentMerchant");
        QTest::addColumn<QString>("paymentCustomer");
        QTest::addColumn<QString>("groupBuyMerchant");
        QTest::addColumn<QString>("groupBuyCustomer");
        // F: footer printed, S: signature block printed.
        QTest::newRow("plain footer, block off") << "谢谢惠顾" << false << "F"
                                                 << "F"
                                                 << "F"
                                                 << "F";
        QTest::newRow("plain footer, block on") << "谢谢惠顾" << true << "FS"
                                                << "F"
                                                << "F"
                                                << "F";
        QTest::newRow("signing footer, block off") << "请签名确认" << false << ""
                                                   << ""
                                                   << ""
                                                   << "";
        // With the block on, a signing footer is printed for the merchant only: the customer copy
        // has no place to sign. A group-buy merchant copy prints the footer too, though without a
        // block.
        QTest::newRow("signing footer, block on") << "请签名确认" << true << "FS"
                                                  << ""
                                                  << "F"
                                                  << "";
        QTest::newRow("签字 counts as signing") << "签字有效" << false << ""
                                                << ""
                                                << ""
                                                << "";
        QTest::newRow("no footer, block on") << "" << true << "S"
                                             << ""
                                             << ""
                                             << "";
    }
    void signatureRule()
    {
        QFETCH(QString, footer);
        QFETCH(bool, signature);
        QFETCH(QString, paymentMerchant);
        QFETCH(QString, paymentCustomer);
        QFETCH(QString, groupBuyMerchant);
        QFETCH(QString, groupBuyCustomer);
        ReceiptOptions options = merchantOnly();
        options.footer = footer;
        options.signatureLineEnabled = signature;
        // Reduces a copy to the marks of the table. Footer and block are searched as whole lines,
        // so the copy needs a final line feed, which the callers append because the copy functions
        // leave it out.
        const auto marks = [&footer](const QString& copy) {
            QString result;
            // An empty footer would otherwise be found in every empty line, as the pattern shrinks
            // to two line feeds.
            if (!footer.isEmpty() && copy.contains(QLatin1Char('\n') + footer + QLatin1Char('\n')))
                result += QLatin1Char('F');
            // The block counts only when complete: label, empty line and dash line, directly after
            // one another.
            if (copy.contains(QStringLiteral("\n客户签名：\n\n") + kDash58))
                result += QLatin1Char('S');
            return result;
        };
        // Default data is enough, since footer and block depend on the options and the copy, not
        // on the values of the receipt.
        const PaymentReceiptData payment;
        const GroupBuyReceiptData groupBuy;
        const ZelOrderReceiptData zel;
        QCOMPARE(marks(composePaymentCopy(payment, options, false) + '\n'), paymentMerchant);
        QCOMPARE(marks(composePaymentCopy(payment, options, true) + '\n'), paymentCustomer);
        QCOMPARE(marks(composeZelOrderCopy(zel, options, false) + '\n'), paymentMerchant);
        QCOMPARE(marks(composeZelOrderCopy(zel, options, true) + '\n'), paymentCustomer);
        QCOMPARE(marks(composeGroupBuyCopy(groupBuy, options, false) + '\n'), groupBuyMerchant);
        QCOMPARE(marks(composeGroupBuyCopy(groupBuy, options, true) + '\n'), groupBuyCustomer);
        // Refunds are outside the rule: even the customer copy with the block off prints a signing
        // footer.
        QCOMPARE(
            marks(composeRefundCopy(RefundReceiptData(), options, true) + '\n'), QString(footer.isEmpty() ? "" : "F"));
    }

    void wrappedTexts()
    {
        ReceiptOptions options = merchantOnly();
        // Each line is trimmed on its own and the empty line between them is kept. The second text
        // has 36 characters, so it breaks after 30 and leaves "456789".
        options.header = QStringLiteral("  第一行 \n\n  ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789  \n");
        const QStringList lines = composeRefundReceiptScript(RefundReceiptData(), options).split('\n');
        // The header starts at index 5, because a refund puts its centred heading between the dash
        // line and the header.
        QCOMPARE(lines.mid(5, 4), (QStringList { "第一行", "", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "456789" }));
    }

    void zelOrder58()
    {
        ZelOrderReceiptData data;
        data.storeName = QStringLiteral("零售店");
        data.orderNo = QStringLiteral(" Z100 ");
        data.tillmoroOrderNo = QStringLiteral("P200");
        data.paymentMethod = QStringLiteral("微信");
        data.thirdPartyOrderNo = QStringLiteral("W300");
        // The items cover three cases: blanks inside a name shrink to one, a missing name prints
        // as "商品", and eleven full-width characters exceed the 14 columns, so seven stay and four
        // move down. The amount is that of the whole row: quantity 2 with 600 cents prints 6.00.
        data.items = {
            { QStringLiteral("  可乐   大杯 "), 2, 600 },
            { QString(), 0, 0 },
            { QStringLiteral("超级无敌豪华全家桶套餐"), 1, 12345 },
        };
        data.originalAmountCents = 13545;
        data.discountAmountCents = 45;
        data.paidAmountCents = 13500;
        data.paidAtText = QStringLiteral("2024-05-04 10:00");
        ReceiptOptions options = merchantOnly(); // barcode off: the order number still gets its QR line
        // 58 mm: 28 columns = name 14, quantity 4, amount 8 and two spaces.
        const QString expected = script({
            "__paper 58",
            "__title 零售店",
            "",
            kDash58,
            "__center Zelmart订单",
            "订单号：Z100",
            "支付订单号：P200",
            "支付方式：微信",
            "微信订单号：W300",
            kDash58,
            "商品" + spaces(10) + " 数量 " + spaces(4) + "金额",
            "可乐 大杯" + spaces(5) + " " + spaces(3) + "2 " + spaces(4) + "6.00",
            "商品" + spaces(10) + " " + spaces(3) + "0 " + spaces(4) + "0.00",
            "超级无敌豪华全 " + spaces(3) + "1 " + spaces(2) + "123.45",
            "家桶套餐" + spaces(6) + " " + spaces(4) + " " + spaces(8),
            kDash58,
            "订单金额：135.45",
            "优惠金额：0.45",
            "实付金额：135.00",
            "支付时间：2024-05-04 10:00",
            kDash58,
            "__order_qr Z100",
        });
        // The exact comparison includes trailing spaces: the continuation line of a long name
        // fills its quantity and amount columns with blanks, so it is as wide as the other rows.
        // The QR line carries the store's order number, not the payment order number.
        QCOMPARE(composeZelOrderReceiptScript(data, options), expected);
    }

    void zelProviderLabelAndWideColumns()
    {
        ZelOrderReceiptData data;
        data.thirdPartyOrderNo = QStringLiteral("M1");
        // A label that comes with the order replaces the one derived from the payment method,
        // trimmed.
        data.providerOrderNoLabel = QStringLiteral(" 美团订单号 ");
        data.items = { { QStringLiteral("茶"), 123456, 1234567890 } };
        const QStringList lines = composeZelOrderReceiptScript(data, merchantOnly(80)).split('\n');
        QVERIFY(lines.contains(QStringLiteral("美团订单号：M1")));
        // This receipt has no order number, so there is nothing to put into a QR line.
        QVERIFY(!lines.join('\n').contains(QStringLiteral("__order_qr")));
        // 80 mm: 43 columns; the quantity and amount columns widen to their texts (6 and 11).
        const int nameWidth = 43 - 11 - 6 - 2;
        // The name column gives up what the others need: 43 - 11 - 6 - 2 leaves 24. The headings
        // are padded to the same widths, so "数量" with its four columns gets two spaces in front.
        QVERIFY(lines.contains("商品" + spaces(nameWidth - 4) + " " + "  数量" + " " + spaces(7) + "金额"));
        QVERIFY(lines.contains("茶" + spaces(nameWidth - 2) + " 123456 12345678.90"));
    }

    // Values from pushes and the backend stay inside their row: they cannot add directives.
    void valuesCannotAddDirectives_data()
    {
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QStringList>("rowLines");
        // The line feed turns into a space, which keeps the value in its row. After the 10 columns
        // of the label, "好 __photo /etc/x.pn" fills the remaining 20 exactly and the last letter
        // wraps.
        QTest::newRow("line feed") << "好\n__photo /etc/x.png"
                                   << QStringList { "客户备注：好 __photo /etc/x.pn", ideographicSpaces(5) + "g" };
        // Twenty letters fill the row, so the wrap falls right before __sleep. Ideographic spaces
        // in front do not stop a sleep line from being recognised, so a zero-width space is put
        // between indent and keyword.
        QTest::newRow("continuation starting with a directive")
            << QString(20, QLatin1Char('a')) + "__sleep 30"
            << QStringList { "客户备注：" + QString(20, QLatin1Char('a')),
                   ideographicSpaces(5) + QChar(0x200B) + "__sleep 30" };
    }
    void valuesCannotAddDirectives()
    {
        QFETCH(QString, remark);
        QFETCH(QStringList, rowLines);
        PaymentReceiptData data;
        data.remark = remark;
        GroupBuyReceiptData groupBuy;
        // The same holds for QR arguments: both line feeds become spaces and the whole id stays
        // one argument.
        groupBuy.orderIds = QStringList { "9\n__sleep 0\n__logo /etc/y.png" };
        ReceiptOptions options = merchantOnly();
        options.barcodeEnabled = true;
        const QString text = composePaymentReceiptScript(data, options);
        // Without a payment method and a discount the remark follows the order number and amount
        // rows, at index 6.
        QCOMPARE(text.split('\n').mid(6, rowLines.size()), rowLines);
        const QString groupBuyText = composeGroupBuyReceiptScript(groupBuy, options);
        QVERIFY(groupBuyText.contains(QStringLiteral("\n__order_qr 9 __sleep 0 __logo /etc/y.png\n")));
        for (const QString& composed : { text, groupBuyText }) {
            // A single job shows that no sleep line inside the values took effect. The parsed
            // lines are then searched for images, as neither receipt was given one.
            const QList<PrintJob> jobs = splitPrintJobs(composed);
            QCOMPARE(jobs.size(), 1);
            for (const PrintScriptLine& line : parsePrintScript(jobs.first().text)) {
                QVERIFY2(line.kind != PrintScriptLineKind::Photo && line.kind != PrintScriptLineKind::Logo,
                    qPrintable(line.text));
            }
        }
    }

    // Every composed line fits its paper: W columns for text, the dash line a little longer.
    void linesFitPaper_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("58") << 58 << 30;
        QTest::newRow("80") << 80 << 44;
    }
    void linesFitPaper()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        PaymentReceiptData data = fullPayment();
        // Mixes full-width and ordinary characters, so a wrap that counted characters instead of
        // columns would produce lines that are too wide.
        data.remark = QStringLiteral("请多放一些餐具，谢谢！Please add extra napkins and cutlery 多谢。");
        data.terminalName = QStringLiteral("一个很长很长很长很长很长很长很长很长很长很长的终端名称");
        ReceiptOptions options = merchantOnly(width);
        options.customerCopy = true;
        options.footer = QStringLiteral("本店所有商品均为现做现卖，请您在收到后尽快食用，以免影响口感。");
        for (const QString& line : composePaymentReceiptScript(data, options).split('\n')) {
            // Directive lines are not printed as they stand, and dash lines are longer than the
            // text width by design, so neither is measured.
            if (line.startsWith(QLatin1String("__")) || line.startsWith(QLatin1Char('-')))
                continue;
            QVERIFY2(textColumns(line) <= columns, qPrintable(line));
        }
    }

    void textColumnsCounts()
    {
        QCOMPARE(textColumns(QStringLiteral("ab")), 2);
        QCOMPARE(textColumns(QStringLiteral("中文：")), 6);
        // The accented letter counts as two columns, just like the ideographic space before it.
        QCOMPARE(textColumns(QStringLiteral("\u3000é")), 4);
        // The emoji takes two code units in a QString but is one character of two columns, not two
        // characters of two each.
        QCOMPARE(textColumns(QString::fromUtf8("😀")), 2);
    }

    // A code too long to stand beside its label is never cut so that a few digits stand alone:
    // it moves whole onto a line of its own when one holds it, else it is cut under the value.
    void longCodeRows_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("lines");
        // Six full-width characters, 12 columns: 18 of the 30 columns on 58 mm paper are left for
        // the code, 32 of the 44 on 80 mm.
        const QString wechat = QStringLiteral("微信订单号：");
        const QString digits28 = QStringLiteral("4200002026121500037123456789");
        QTest::newRow("fits beside its label") << 58 << digits28.left(18) << QStringList { wechat + digits28.left(18) };
        QTest::newRow("one digit too many") << 58 << digits28.left(19) << QStringList { wechat, digits28.left(19) };
        // Thirty digits are the longest code that still gets a line of its own on this paper.
        QTest::newRow("a whole line") << 58 << digits28 + "12" << QStringList { wechat, digits28 + "12" };
        QTest::newRow("wide paper") << 80 << digits28 << QStringList { wechat + digits28 };
        // With 31 digits no line can hold the code, so it starts beside the label with 18 digits
        // and the other 13 follow under the value.
        const QString digits31 = digits28 + digits28.left(3);
        QTest::newRow("longer than a line, cut under the value")
            << 58 << digits31 << QStringList { wechat + digits31.left(18), ideographicSpaces(6) + digits31.mid(18) };
        // These 27 characters would fit on one line, but a value with blanks is treated as text,
        // not as a code, and wraps under the value.
        QTest::newRow("text with blanks, cut under the value")
            << 58 << QStringLiteral("WX 2026 1215 0003 7123 4567")
            << QStringList { wechat + QStringLiteral("WX 2026 1215 0003 "),
                   ideographicSpaces(6) + QStringLiteral("7123 4567") };
    }
    void longCodeRows()
    {
        QFETCH(int, paper);
        QFETCH(QString, code);
        QFETCH(QStringList, lines);
        PaymentReceiptData data;
        data.paymentMethod = QStringLiteral("微信");
        data.thirdPartyOrderNo = code;
        const QStringList printed = composePaymentReceiptScript(data, merchantOnly(paper)).split('\n');
        // Looks for a line equal to the first expected one, so a label standing alone is told
        // apart from a label with part of the code beside it.
        const qsizetype first = printed.indexOf(lines.constFirst());
        QVERIFY2(first >= 0, qPrintable(printed.join('\n')));
        QCOMPARE(printed.mid(first, lines.size()), lines);
        // Makes sure the value ends where the expected lines end. Past the last line, value()
        // gives an empty string, which passes.
        QVERIFY2(!printed.value(first + lines.size()).startsWith(QChar(0x3000)), "no further continuation line");
    }

    // A value from outside prints at most 100 characters, cut with an ellipsis, whatever its size:
    // a row of any receipt, a goods name, the title taken from the receipt.
    void longValuesAreCut_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("printed"); // the value as printed, its lines joined again
        // The limit counts characters, not columns: this value is 150 columns wide and is still
        // printed whole.
        const QString hundred = QString(50, QChar(0x5907)) + QString(50, QLatin1Char('x'));
        QTest::newRow("100 characters whole") << hundred << hundred;
        QTest::newRow("101 characters cut") << hundred + "y" << hundred + QChar(0x2026);
        // The length must not matter for the result: the output is the same 100 characters and an
        // ellipsis as for a slightly longer value.
        QTest::newRow("100,000 characters")
            << QString(100000, QLatin1Char('x')) << QString(100, QLatin1Char('x')) + QChar(0x2026);
        // The 100th unit would be half of a pair: the pair goes whole.
        QTest::newRow("pair at the cut") << QString(99, QLatin1Char('a')) + QString::fromUtf8("😀😀")
                                         << QString(99, QLatin1Char('a')) + QChar(0x2026);
    }
    void longValuesAreCut()
    {
        QFETCH(QString, value);
        QFETCH(QString, printed);
        // The value as the lines after its label print it, continuation indents taken off.
        const auto valueAfter = [](const QString& text, const QString& head) {
            const QStringList lines = text.split('\n');
            qsizetype at = -1;
            for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
                at = lines.at(i).startsWith(head) ? i : -1;
            // A missing label returns a text that cannot equal an expected value, so the
            // comparison fails and shows why.
            if (at < 0)
                return QStringLiteral("(none)");
            QString joined = lines.at(at).mid(head.size());
            // Continuation lines are known by their indent. This works as the values here are
            // longer than a line; a code moved onto a line of its own has no indent and would not
            // be joined.
            for (qsizetype i = at + 1; i < lines.size() && lines.at(i).startsWith(QChar(0x3000)); ++i) {
                QString line = lines.at(i);
                while (line.startsWith(QChar(0x3000)))
                    line.remove(0, 1);
                joined += line;
            }
            return joined;
        };
        PaymentReceiptData payment;
        payment.remark = value;
        payment.merchantName = value;
        const QString paymentText = composePaymentReceiptScript(payment, merchantOnly());
        QCOMPARE(valueAfter(paymentText, QStringLiteral("客户备注：")), printed);
        QString title;
        // A long title is spread over several __title lines. Dropping the 8 characters of keyword
        // and space from each and joining the rest restores the printed value.
        for (const QString& line : paymentText.split('\n')) {
            if (line.startsWith(QLatin1String("__title ")))
                title += line.mid(8);
        }
        QCOMPARE(title, printed);

        RefundReceiptData refund;
        refund.cashier = value;
        QCOMPARE(valueAfter(composeRefundReceiptScript(refund, merchantOnly()), QStringLiteral("收银员：")), printed);
        GroupBuyReceiptData groupBuy;
        groupBuy.dealTitle = value;
        QCOMPARE(
            valueAfter(composeGroupBuyReceiptScript(groupBuy, merchantOnly()), QStringLiteral("商品名称：")), printed);

        ZelOrderReceiptData zel;
        zel.items = { ZelReceiptItem { value, 1, 100 } };
        QString name;
        // Set once the heading row of the goods table has been passed, so lines before it are not
        // taken for names; the next dash line ends the search.
        bool table = false;
        for (const QString& line : composeZelOrderReceiptScript(zel, merchantOnly()).split('\n')) {
            // The heading is recognised by its first word, so a test value must not start with
            // "商品". Nor may it hold a blank, because each name piece is read up to the first
            // space.
            if (line.startsWith(QStringLiteral("商品")))
                table = true;
            else if (table && !line.startsWith(QLatin1Char('-')))
                name += line.left(line.indexOf(QLatin1Char(' ')) < 0 ? line.size() : line.indexOf(QLatin1Char(' ')));
            else if (table)
                break;
        }
        QCOMPARE(name, printed);
    }

    // A character outside the basic plane is never cut in half at a line end.
    void surrogatePairsStayWhole()
    {
        PaymentReceiptData data;
        // After the label and 19 letters one column is left, but the emoji needs two. It moves to
        // the next line as a whole pair together with the b.
        data.remark = QString(19, QLatin1Char('a')) + QString::fromUtf8("😀b");
        const QStringList lines = composePaymentReceiptScript(data, merchantOnly()).split('\n');
        QCOMPARE(lines.at(6), "客户备注：" + QString(19, QLatin1Char('a')));
        QCOMPARE(lines.at(7), ideographicSpaces(5) + QString::fromUtf8("😀b"));
    }
};

// Composing and parsing work on strings alone, so the tests run without an application object.
QTEST_APPLESS_MAIN(tst_ReceiptComposer)
#include "tst_ReceiptComposer.moc"
