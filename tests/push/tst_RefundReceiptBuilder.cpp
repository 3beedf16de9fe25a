/*
 * Checks how a refund receipt is put together from two JSON objects, the order and the answer to
 * the refund, and how the key that identifies its print is formed. Table rows pin down where the
 * amount, the refund number and the time are looked for, and in which order. Two larger tests then
 * run buildRefundReceiptData and hand its result to refundReceiptPrintKey. One passes the same
 * notice in both roles, as happens with a pushed refund; the other pairs an order with the reply
 * to a manual refund.
 */
#include "push/RefundReceiptBuilder.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include "JsonFixture.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// An order or a refund answer as the station reads one for a refund receipt.
PaymentNotice readForRefund(const QJsonObject& json)
{
    // With this mode refund keys are read even from an object without a status, such as an order
    // that holds nothing but a refundNo.
    return readPaymentNotice(json, NoticeRefundFields::Always);
}

} // namespace

// The readers take the order first and the refund second, and the roles are not interchangeable: a
// plain amount counts as refunded in a refund without a status, but not in an order.
class tst_RefundReceiptBuilder : public QObject {
    Q_OBJECT

private slots:
    void refundAmount_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QJsonObject>("refund");
        QTest::addColumn<int>("cents");
        // refundFee is already in cents and stays 500, while refundAmount in the next row is yuan,
        // so 5.5 becomes 550.
        QTest::newRow("refundFee cents") << QJsonObject {} << jsonFixture("{'refundFee':500}") << 500;
        QTest::newRow("refundAmount yuan text") << QJsonObject {} << jsonFixture("{'refundAmount':'5.5'}") << 550;
        QTest::newRow("generic yuan on refund") << QJsonObject {} << jsonFixture("{'amount':12.5}") << 1250;
        // The amount the station asked for goes before what the answer reports: 700, not 1.
        QTest::newRow("requested cents first")
            << QJsonObject {} << jsonFixture("{'refundFee':1,'_requestedRefundAmountCents':700}") << 700;
        // The cents key wins although the yuan key is there too; 9 yuan would have given 900.
        QTest::newRow("cents before yuan")
            << QJsonObject {} << jsonFixture("{'refundAmount':9,'RefundMoneyCents':300}") << 300;
        // The order's plain amount is what the customer paid. Taking it would print a refund of
        // 3000 cents that nobody reported, so the result is 0.
        QTest::newRow("order amount skipped") << jsonFixture("{'amount':30}") << QJsonObject {} << 0;
        // The refund has just a remark, so the search goes on to the order, where an explicit
        // refund key does count: 2 yuan is 200.
        QTest::newRow("order refund key")
            << jsonFixture("{'amount':30,'refund_amount':'2'}") << jsonFixture("{'remark':'x'}") << 200;
        // The last entry is taken as the latest refund: 250, neither the first 100 nor the sum of
        // 350.
        QTest::newRow("refund's own list")
            << QJsonObject {} << jsonFixture("{'refunds':[{'refundFee':100},{'refundFee':250}]}") << 250;
        // Inside a list of refunds a plain amount is a refund amount, so the last entry's 4 yuan
        // gives 400 and the order's 30 stays out.
        QTest::newRow("order's list, last entry")
            << jsonFixture("{'amount':30,'refundList':[{'amount':1},{'amount':4}]}") << QJsonObject {} << 400;
        // The text at the end is passed over, and the last entry that is an object supplies the
        // 60.
        QTest::newRow("order list skips non-objects")
            << jsonFixture("{'refundList':[{'refundFee':60},'x']}") << QJsonObject {} << 60;
        // A pushed refund is the refunded order itself: its plain amount is what was paid.
        QTest::newRow("pushed notice without a refund amount")
            << jsonFixture("{'amount':8,'status':2}") << jsonFixture("{'amount':8,'status':2}") << 0;
        QTest::newRow("pushed notice's refund key") << jsonFixture("{'amount':8,'status':2,'refundFee':300}")
                                                    << jsonFixture("{'amount':8,'status':2,'refundFee':300}") << 300;
        // Only the amount on the notice itself is ignored; the one in its refund entry still
        // counts, 2 yuan as 200.
        QTest::newRow("pushed notice's refund entry")
            << jsonFixture("{'amount':8,'status':2,'refunds':[{'amount':2}]}")
            << jsonFixture("{'amount':8,'status':2,'refunds':[{'amount':2}]}") << 200;
        QTest::newRow("nothing") << QJsonObject {} << QJsonObject {} << 0;
    }

    void refundAmount()
    {
        QFETCH(QJsonObject, order);
        QFETCH(QJsonObject, refund);
        QFETCH(int, cents);
        QCOMPARE(readRefundAmountCents(readForRefund(order), readForRefund(refund)), cents);
    }

    void refundId_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QJsonObject>("refund");
        QTest::addColumn<QString>("id");
        // The rows go down the order of search: the refund itself, its record, the order's record,
        // and last the order's top level. The order's O is there to lose until nothing else is
        // left.
        QTest::newRow("refund object") << jsonFixture("{'refundNo':'O'}") << jsonFixture("{'out_refund_no':'R1'}")
                                       << u"R1"_s;
        QTest::newRow("refund's record") << jsonFixture("{'refundNo':'O'}")
                                         << jsonFixture("{'RefundRecords':[{'RefundId':'R2'}]}") << u"R2"_s;
        QTest::newRow("order's refunds entry")
            << jsonFixture("{'refundNo':'O','refunds':[{'refundOrderNo':'R3'}]}") << QJsonObject {} << u"R3"_s;
        QTest::newRow("order top level last") << jsonFixture("{'refundNo':'O'}") << QJsonObject {} << u"O"_s;
        // A number in the JSON has to come out as plain digits, since the id is handled as text.
        QTest::newRow("numeric id") << QJsonObject {} << jsonFixture("{'refundId':12345}") << u"12345"_s;
        QTest::newRow("none") << QJsonObject {} << QJsonObject {} << QString();
    }

    void refundId()
    {
        QFETCH(QJsonObject, order);
        QFETCH(QJsonObject, refund);
        QFETCH(QString, id);
        QCOMPARE(readRefundId(readForRefund(order), readForRefund(refund)), id);
    }

    // An empty expected time stands for the current time, which the receipt falls back to when
    // neither object has a usable one.
    void refundTime_data()
    {
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QJsonObject>("refund");
        QTest::addColumn<QString>("time");
        QTest::newRow("requested time first")
            << QJsonObject {} << jsonFixture("{'createTime':'c','_requestedRefundTime':'r'}") << u"r"_s;
        // The record may be a single object instead of a list; it is then read as the latest
        // refund.
        QTest::newRow("refund's record") << QJsonObject {} << jsonFixture("{'refundInfos':{'CreatedAt':'t2'}}")
                                         << u"t2"_s;
        QTest::newRow("order's last record")
            << jsonFixture("{'refundList':[{'refundTime':'a'},{'refundTime':'b'}]}") << QJsonObject {} << u"b"_s;
        // The requested time counts at the top level of the refund, not inside a record of the
        // order, so this row ends with the current time.
        QTest::newRow("record ignores requested key")
            << jsonFixture("{'refunds':[{'_requestedRefundTime':'x'}]}") << QJsonObject {} << QString();
        // Unlike the refund number, the time is not taken from the order's top level.
        QTest::newRow("order top level ignored") << jsonFixture("{'refundTime':'top'}") << QJsonObject {} << QString();
    }

    void refundTime()
    {
        QFETCH(QJsonObject, order);
        QFETCH(QJsonObject, refund);
        QFETCH(QString, time);
        // Taken before the reader runs, so a time made up by the reader cannot be earlier.
        const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        const QString read = readRefundTime(readForRefund(order), readForRefund(refund));
        if (time.isEmpty()) {
            // The layout is checked first because the text comparison below follows the clock only
            // when both sides run from year to second with fixed widths.
            QVERIFY2(QRegularExpression(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s).match(read).hasMatch(),
                qPrintable(read));
            QVERIFY(read >= now);
        } else {
            QCOMPARE(read, time);
        }
    }

    void refundMethod_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString() << u"原路返回"_s;
        // Spaces count as no method, so the text names no channel. A method that is filled but
        // unknown gets the general word in the last row.
        QTest::newRow("blank") << u"  "_s << u"原路返回"_s;
        QTest::newRow("wechat") << u"wxpay"_s << u"原路返回微信"_s;
        QTest::newRow("other") << u" 现金 "_s << u"原路返回移动支付"_s;
    }

    void refundMethod()
    {
        QFETCH(QString, method);
        QFETCH(QString, text);
        QCOMPARE(refundMethodText(method), text);
    }

    void receiptFromPushedNotice()
    {
        // The two amounts use different units: amount is 20 yuan and becomes 2000 cents, refundFee
        // is 500 cents already.
        const QJsonObject notice
            = jsonFixture("{'Id':901,'storeName':'一号店','TerminalName':'前台','amount':20,"
                          "'PaymentStr':'alipay','ThirdId':'T1','NativeId':'N1','TerminalCode':'TC9',"
                          "'Cashier':'小李','couponAmount':3,'remark':'顾客备注',"
                          "'refundFee':500,'refundNo':'R7','refundTime':'2024-06-01 12:00:00'}");
        // The same notice serves as order and as refund, so each key is open to both readings and
        // the checks below show which one applies.
        const RefundReceiptData d = buildRefundReceiptData(readForRefund(notice), readForRefund(notice), u"登录店"_s);
        QCOMPARE(d.merchantName, u"一号店"_s);
        QCOMPARE(d.terminalName, u"前台"_s);
        QCOMPARE(d.orderId, 901);
        QCOMPARE(d.orderAmountCents, 2000);
        QCOMPARE(d.refundAmountCents, 500);
        QCOMPARE(d.paymentMethod, u"支付宝"_s);
        QCOMPARE(d.refundMethod, u"原路返回支付宝"_s);
        QCOMPARE(d.refundTime, u"2024-06-01 12:00:00"_s);
        QCOMPARE(d.tradeNo, u"T1"_s);
        QCOMPARE(d.thirdPartyOrderNo, u"N1"_s);
        QCOMPARE(d.terminalCode, u"TC9"_s);
        QCOMPARE(d.cashier, u"小李"_s);
        // The payment remark is no refund remark; the same notice's "remark" is read as the refund's.
        QCOMPARE(d.refundRemark, u"顾客备注"_s);
        // With 0 given as order id the key takes 901 from the receipt data. The refund number
        // completes it, so amount and time stay out.
        QCOMPARE(refundReceiptPrintKey(0, readForRefund(notice), readForRefund(notice), d), u"901|R7"_s);
    }

    void receiptFromManualRefund()
    {
        // The order has no amount, method or shop name, just two refunds; the last one is to
        // supply 300 and its time.
        const QJsonObject order = jsonFixture("{'orderId':'55','refundList':[{'refundFee':100,'refundRemark':'旧'},"
                                              "{'refundFee':300,'refundId':'RX','refundTime':'t-last'}]}");
        const QJsonObject reply = jsonFixture("{'orderAmount':'45.6','payType':'wx','refunds':{'remark':'退一份'}}");
        // The reply names no refund amount or time, so both come from the order's last entry. Its
        // orderAmount of 45.6 yuan fills the order amount and must not pass for the refund.
        const RefundReceiptData d = buildRefundReceiptData(readForRefund(order), readForRefund(reply), u"登录店"_s);
        QCOMPARE(d.merchantName, u"登录店"_s);
        QCOMPARE(d.orderId, 55);
        QCOMPARE(d.orderAmountCents, 4560); // the order has no readable amount
        QCOMPARE(d.refundAmountCents, 300);
        QCOMPARE(d.paymentMethod, u"微信"_s);
        QCOMPARE(d.refundMethod, u"原路返回微信"_s);
        QCOMPARE(d.refundTime, u"t-last"_s);
        QCOMPARE(d.refundRemark, u"退一份"_s); // from the reply's own latest record, never the order's
        // The order was read before this refund: its list names earlier refunds, never this one.
        QCOMPARE(refundReceiptPrintKey(55, readForRefund(order), readForRefund(reply), d), u"55|300@"_s);
    }

    // A key is the order id followed by the refund number or, without a number, by the cents, an @
    // and a time that may be empty. The same refund has to give the same key again, and two
    // refunds of one order should differ.
    void printKey_data()
    {
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<qint64>("dataOrderId");
        QTest::addColumn<QJsonObject>("order");
        QTest::addColumn<QJsonObject>("refund");
        QTest::addColumn<QString>("key");
        const QJsonObject none;
        QTest::newRow("data order id when none given")
            << qint64(0) << qint64(77) << none << jsonFixture("{'refundNo':'R9','refundTime':'T'}") << u"77|R9"_s;
        // 77 from the receipt data is used just when the caller gives no id; here 12 is given.
        QTest::newRow("given id wins") << qint64(12) << qint64(77) << none
                                       << jsonFixture("{'refundNo':'R9','refundTime':'T'}") << u"12|R9"_s;
        // A number names the refund whatever amount and time come with it.
        QTest::newRow("number alone") << qint64(12) << qint64(0) << none
                                      << jsonFixture("{'refundNo':'R9','refundFee':100,'createTime':'C2',"
                                                     "'_requestedRefundTime':'S'}")
                                      << u"12|R9"_s;
        // The number in the refund's own list is enough to leave out the amount of 100.
        QTest::newRow("number in the refund's own list")
            << qint64(12) << qint64(0) << none << jsonFixture("{'refundFee':100,'refunds':[{'refundId':'R3'}]}")
            << u"12|R3"_s;
        // The backend's T goes before the station's S.
        QTest::newRow("amount and the backend's time")
            << qint64(12) << qint64(0) << none
            << jsonFixture("{'refundFee':100,'refundTime':'T','_requestedRefundTime':'S'}") << u"12|100@T"_s;
        QTest::newRow("amount and the time in the refund's list")
            << qint64(12) << qint64(0) << none << jsonFixture("{'refundFee':100,'refunds':[{'refundTime':'T2'}]}")
            << u"12|100@T2"_s;
        // Nothing of the backend's tells two refunds made here apart: the time each was asked for does.
        QTest::newRow("station's request time as the last resort")
            << qint64(12) << qint64(0) << none << jsonFixture("{'refundFee':100,'_requestedRefundTime':'S'}")
            << u"12|100@S"_s;
        // Neither object has a time, and the key leaves the place after the @ empty instead of
        // filling in the current time, which would change from one print to the next.
        QTest::newRow("pushed refund without number or time")
            << qint64(12) << qint64(0) << jsonFixture("{'id':12,'status':2,'amount':9,'refundFee':100}")
            << jsonFixture("{'id':12,'status':2,'amount':9,'refundFee':100}") << u"12|100@"_s;
        QTest::newRow("earlier refunds of the order are not this one")
            << qint64(12) << qint64(0) << jsonFixture("{'refundList':[{'refundNo':'R1','refundTime':'T1'}]}")
            << jsonFixture("{'refundFee':100,'_requestedRefundTime':'S'}") << u"12|100@S"_s;
        // A negative id counts as not given, and the data has 0 as well, so each part falls back
        // to its empty form.
        QTest::newRow("nothing") << qint64(-1) << qint64(0) << none << none << u"0|0@"_s;
    }

    void printKey()
    {
        QFETCH(qint64, orderId);
        QFETCH(qint64, dataOrderId);
        QFETCH(QJsonObject, order);
        QFETCH(QJsonObject, refund);
        QFETCH(QString, key);
        // The amount is left unset, so the 100 in the expected keys can come just from the JSON
        // objects.
        RefundReceiptData data;
        data.orderId = dataOrderId;
        // None of the expected keys contains this time, so a row fails if the printed time slips
        // into the key.
        data.refundTime = u"2026-12-14 10:00:00"_s; // what the slip would print
        QCOMPARE(refundReceiptPrintKey(orderId, readForRefund(order), readForRefund(refund), data), key);
    }
};

// No GUI is needed; the moc include below belongs to the Q_OBJECT class declared in this source
// file.
QTEST_GUILESS_MAIN(tst_RefundReceiptBuilder)
#include "tst_RefundReceiptBuilder.moc"
