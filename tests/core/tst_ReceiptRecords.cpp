/*
 * Checks the starting values of the receipt records and how a payment record is matched against a
 * set of order keys. The table feeds an order id, a trade number and a channel number into one
 * record, and a hit on one of them is enough to match.
 */
#include "core/ReceiptRecords.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_ReceiptRecords : public QObject {
    Q_OBJECT

private slots:
    void defaults()
    {
        // Declared without an initialiser, so the zeros have to come from the type itself.
        const PaymentReceiptData payment;
        QCOMPARE(payment.orderId, 0);
        QCOMPARE(payment.amountCents, 0);
        QCOMPARE(payment.discountCents, 0);
        QVERIFY(payment.merchantName.isEmpty() && payment.remark.isEmpty());
        const RefundReceiptData refund;
        // An unset amount stays distinct from a refund of 0 cents.
        QVERIFY(!refund.refundAmountCents.has_value());
        QVERIFY(refund.refundMethod.isEmpty());
        const GroupBuyReceiptData groupBuy;
        QCOMPARE(groupBuy.quantity, 0);
        QVERIFY(groupBuy.orderIds.isEmpty());
    }

    void matchesOrderKeys_data()
    {
        QTest::addColumn<qint64>("orderId");
        QTest::addColumn<QString>("tradeNo");
        QTest::addColumn<QString>("thirdPartyOrderNo");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<bool>("matches");
        QTest::newRow("order id") << qint64(42) << QString() << QString() << QStringList { u"42"_s } << true;
        // The record's own value is trimmed and put in upper case before the lookup: "  zl2024ab "
        // becomes "ZL2024AB".
        QTest::newRow("trade number normalised")
            << qint64(0) << u"  zl2024ab "_s << QString() << QStringList { u"ZL2024AB"_s } << true;
        QTest::newRow("channel number") << qint64(7) << u"t"_s << u"wx99x"_s << QStringList { u"WX99X"_s } << true;
        // Only the record's side is normalised. "ab" is looked up as "AB", which a set holding
        // "ab" does not contain, so callers must supply upper-case keys.
        QTest::newRow("set compared exactly") << qint64(0) << u"ab"_s << QString() << QStringList { u"ab"_s } << false;
        // An empty number or an id of 0 means the field is not filled in. If these counted as
        // keys, records without any number would match each other.
        QTest::newRow("nothing to match")
            << qint64(0) << QString() << QString() << QStringList { u""_s, u"0"_s } << false;
        // Only ids above zero become keys, so "-5" is not found although the set holds it.
        QTest::newRow("negative id is no key")
            << qint64(-5) << QString() << QString() << QStringList { u"-5"_s } << false;
        QTest::newRow("empty set") << qint64(42) << u"A"_s << u"B"_s << QStringList {} << false;
    }

    void matchesOrderKeys()
    {
        QFETCH(qint64, orderId);
        QFETCH(QString, tradeNo);
        QFETCH(QString, thirdPartyOrderNo);
        QFETCH(QStringList, keys);
        QFETCH(bool, matches);
        PaymentReceiptData data;
        data.orderId = orderId;
        data.tradeNo = tradeNo;
        data.thirdPartyOrderNo = thirdPartyOrderNo;
        QCOMPARE(data.matchesOrderKeys(QSet<QString>(keys.cbegin(), keys.cend())), matches);
    }
};

QTEST_GUILESS_MAIN(tst_ReceiptRecords)
#include "tst_ReceiptRecords.moc"
