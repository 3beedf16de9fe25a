/*
 * Runs the readers of pushed events and retail results on small JSON payloads and compares exact
 * values. Each table slot is fed by the slot of the same name with _data, whose columns QFETCH
 * finds by name. The rows mostly settle precedence: which field name wins, how far nested objects
 * are searched, and which condition overrules another. Where a row holds several usable values,
 * the expected one shows the order, so changing a reader's name list shows up here.
 */
#include "push/ZelEventReaders.h"

#include <QJsonDocument>
#include <QTest>

#include "JsonFixture.h"

using namespace ZelEventReaders;
using namespace Qt::Literals::StringLiterals;

namespace {

} // namespace

class tst_ZelEventReaders : public QObject {
    Q_OBJECT

private slots:
    // The values of a row are streamed in column order: payload, order number, product,
    // verification number.
    void texts_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("orderNo");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("verifyNo");
        // Text values come back trimmed, so ' N1 ' reads as N1.
        QTest::newRow("top level") << jsonFixture("{'orderNo':' N1 ','productName':'奶茶','verifyNo':'V1'}") << u"N1"_s
                                   << u"奶茶"_s << u"V1"_s;
        // The reader's own order of names decides, not the order in the object: payOrderNo beats
        // Id, productDisplayName beats title and actionNo beats recordId.
        QTest::newRow("list order wins") << jsonFixture(
            "{'Id':'I9','payOrderNo':'P2','title':'T','productDisplayName':'D',"
            "'recordId':'R','actionNo':'A'}")
                                         << u"P2"_s << u"D"_s << u"A"_s;
        // An empty payload object does not end the search, which goes on through data into record,
        // two levels down.
        QTest::newRow("inside wrappers") << jsonFixture("{'payload':{},'data':{'record':{'OrderNo':'W3','Name':'套餐',"
                                                        "'VerifyRecordId':'VR'}}}")
                                         << u"W3"_s << u"套餐"_s << u"VR"_s;
        // A number and a blank string both count as absent, so the search falls through to id.
        QTest::newRow("numbers and blanks skipped")
            << jsonFixture("{'orderNo':12,'OrderNo':'  ','id':'X'}") << u"X"_s << QString() << QString();
    }

    void texts()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QString, orderNo);
        QFETCH(QString, product);
        QFETCH(QString, verifyNo);
        QCOMPARE(readZelOrderNo(payload), orderNo);
        QCOMPARE(readProductName(payload), product);
        QCOMPARE(readVerifyNo(payload), verifyNo);
    }

    void verifyQuantity_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<int>("quantity");
        // With no usable quantity the answer is 1, never 0.
        QTest::newRow("empty") << QJsonObject {} << 1;
        // Zero is not taken as a quantity, so the search continues into data and finds 3.
        QTest::newRow("zero then data count") << jsonFixture("{'quantity':0,'data':{'count':3}}") << 3;
        QTest::newRow("empty payload then data num") << jsonFixture("{'payload':{},'data':{'num':2}}") << 2;
        QTest::newRow("count as text") << jsonFixture("{'count':'5'}") << 5;
        QTest::newRow("list order") << jsonFixture("{'Num':9,'verifiedQuantity':4}") << 4;
        // The payload branch is followed to its end, payload, Order, Count, before record is
        // looked at, so 6 wins over 7.
        QTest::newRow("depth first") << jsonFixture("{'payload':{'Order':{'Count':6}},'record':{'count':7}}") << 6;
        // 99999999999 does not fit an int and becomes the largest one instead of wrapping round.
        QTest::newRow("capped") << jsonFixture("{'quantity':99999999999}") << 2147483647;
        QTest::newRow("negative") << jsonFixture("{'quantity':-3}") << 1;
    }

    void verifyQuantity()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(int, quantity);
        QCOMPARE(readVerifyQuantity(payload), quantity);
    }

    void dedupKey_data()
    {
        QTest::addColumn<QString>("eventId");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("key");
        // The verification number makes the key although an event id and an order number are there
        // too, so the same verification delivered under another event id gets the same key.
        QTest::newRow("verified") << u"e1"_s << u"verified"_s << jsonFixture("{'verifyNo':'V1','orderNo':'N1'}")
                                  << u"verify:V1"_s;
        // The type is trimmed and lower-cased before it becomes the prefix, and the revoke number
        // goes before the order number.
        QTest::newRow("refund with revoke number")
            << u"e1"_s << u"  Refund "_s << jsonFixture("{'revokeNo':'R9','orderNo':'N1'}") << u"refund:R9"_s;
        QTest::newRow("cancel with order number")
            << QString() << u"ORDER_CANCEL"_s << jsonFixture("{'orderNo':'N2'}") << u"order_cancel:N2"_s;
        QTest::newRow("paid") << u"e1"_s << u"order_paid"_s << jsonFixture("{'orderNo':'N5'}") << u"paid:N5"_s;
        // The event id comes in only when the payload has no number to offer, and it is trimmed as
        // well.
        QTest::newRow("event id") << u" e7 "_s << u"order_paid"_s << QJsonObject {} << u"event:e7"_s;
        QTest::newRow("verify number without verify type")
            << QString() << u"other"_s << jsonFixture("{'actionNo':'A1'}") << u"verify:A1"_s;
        // A revoke number rules out the verify key, since "verify:A1" would make the revocation
        // look like a repeat of the verification. With no event id either, the type and the
        // compact JSON form the key.
        QTest::newRow("revoked verification")
            << QString() << u"other"_s << jsonFixture("{'actionNo':'A1','revokeNo':'R1'}")
            << u"other:{\"actionNo\":\"A1\",\"revokeNo\":\"R1\"}"_s;
    }

    void dedupKey()
    {
        QFETCH(QString, eventId);
        QFETCH(QString, type);
        QFETCH(QJsonObject, payload);
        QFETCH(QString, key);
        QCOMPARE(zelPushDedupKey(eventId, type, payload), key);
    }

    // Covers the last resort, with a blank event id and no known number. The type goes in as
    // given, neither trimmed nor lower-cased, and the JSON is cut to 160 characters.
    void dedupKeyFallsBackToTypeAndPayload()
    {
        QJsonObject payload;
        payload.insert(u"note"_s, QString(400, u'x'));
        const QString key = zelPushDedupKey(u"  "_s, u" Odd_Type "_s, payload);
        const QString compact = QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
        QCOMPARE(key, u" Odd_Type :"_s + compact.left(160));
        // " Odd_Type " with its two spaces is 10 characters and the colon makes 11. The compact
        // JSON is 411 characters long, so the cut applies.
        QCOMPARE(key.size(), 11 + 160);
    }

    void eventKinds_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<bool>("reversal");
        QTest::addColumn<bool>("verify");
        QTest::addColumn<bool>("paid");
        QTest::newRow("paid type") << u"ORDER_PAID"_s << QJsonObject {} << false << false << true;
        // The type marks a reversal, and that overrules both "paid" in the type and a paid status
        // in the payload.
        QTest::newRow("refund never paid")
            << u"order_paid_refund"_s << jsonFixture("{'status':'paid'}") << true << false << false;
        QTest::newRow("ticket order never paid")
            << u"order_paid"_s << jsonFixture("{'deliveryMode':'TICKET'}") << false << false << false;
        QTest::newRow("mode text needs verification")
            << u"order_paid"_s << jsonFixture("{'orderTypeText':'到店核销'}") << false << false << false;
        // This text contains the word from the row above but negates it, so looking for that word
        // alone would wrongly hold back the paid event.
        QTest::newRow("mode text no verification needed")
            << u"order_paid"_s << jsonFixture("{'orderTypeText':'无需核销'}") << false << false << true;
        // The type does not mention payment, so the status decides; it is found inside data and
        // trimmed first.
        QTest::newRow("status decides") << u"order_update"_s << jsonFixture("{'data':{'payStatus':' TRADE_SUCCESS '}}")
                                        << false << false << true;
        QTest::newRow("status not paid") << u"order_update"_s << jsonFixture("{'status':'waiting'}") << false << false
                                         << false;
        QTest::newRow("verify type") << u"coupon.Verified"_s << QJsonObject {} << false << true << false;
        // A failed verification counts as a reversal, and its verification number does not turn it
        // back into a verify event.
        QTest::newRow("verify failed") << u"verify_fail"_s << jsonFixture("{'verifyNo':'V'}") << true << false << false;
        QTest::newRow("verify number") << u"x"_s << jsonFixture("{'record':{'verifyNo':'V'}}") << false << true
                                       << false;
        // The revoke number cancels what the verification number alone would mean, but the type is
        // no reversal, so all three answers are false.
        QTest::newRow("revoked") << u"x"_s << jsonFixture("{'verifyNo':'V','RevokeNo':'R'}") << false << false << false;
    }

    void eventKinds()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, payload);
        QFETCH(bool, reversal);
        QFETCH(bool, verify);
        QFETCH(bool, paid);
        // The reversal check is given only the type, so nothing in a payload can turn an event
        // into a reversal.
        QCOMPARE(isZelReversalEvent(type), reversal);
        QCOMPARE(isZelVerifyEvent(type, payload), verify);
        QCOMPARE(isZelPaidEvent(type, payload), paid);
    }

    void speechTexts_data()
    {
        QTest::addColumn<QJsonObject>("payload");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("verified");
        // A text sent with the event replaces both built sentences, word for word.
        QTest::newRow("given text") << jsonFixture("{'data':{'broadcastText':'已到账'}}") << u"已到账"_s << u"已到账"_s;
        QTest::newRow("bare") << QJsonObject {} << u"NorvalyZelmart订单支付成功"_s
                              << u"NorvalyZelmart核销成功，核销1份"_s;
        // 1234 cents become 12.34. The amount is spoken only in the payment sentence and the
        // quantity only in the verification sentence.
        QTest::newRow("product and amount")
            << jsonFixture("{'productName':'拿铁','amountCents':1234,'quantity':2}")
            << u"NorvalyZelmart订单支付成功，拿铁，金额12.34元"_s << u"NorvalyZelmart核销成功，拿铁，核销2份"_s;
        // amount is in yuan and may be text; it is spoken with two decimals, so 0.5 becomes 0.50.
        QTest::newRow("yuan amount") << jsonFixture("{'amount':'0.5'}") << u"NorvalyZelmart订单支付成功，金额0.50元"_s
                                     << u"NorvalyZelmart核销成功，核销1份"_s;
    }

    void speechTexts()
    {
        QFETCH(QJsonObject, payload);
        QFETCH(QString, paid);
        QFETCH(QString, verified);
        QCOMPARE(zelPaidSpeechText(payload), paid);
        QCOMPARE(zelVerifySpeechText(payload), verified);
    }

    void retailResults_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("orderNo");
        // Order numbers are trimmed and upper-cased, so ' zl1 ' gives ZL1.
        QTest::newRow("paid flag") << jsonFixture("{'paid':true,'order':{'orderNo':' zl1 '}}") << true << false
                                   << u"ZL1"_s;
        QTest::newRow("paid status") << jsonFixture("{'order':{'payStatus':'pay_success','id':'a2'}}") << true << false
                                     << u"A2"_s;
        // Only real booleans count as flags: the text 'true' and the number 1 are both ignored.
        QTest::newRow("text true is no flag")
            << jsonFixture("{'paid':'true','failed':1,'order':{}}") << false << false << QString();
        QTest::newRow("failed flag") << jsonFixture("{'failed':true}") << false << true << QString();
        QTest::newRow("closed") << jsonFixture("{'order':{'paymentStatus':'closed','payOrderNo':'p3'}}") << false
                                << true << u"P3"_s;
        // payStatus is read before status, so an order still being paid is not taken as paid
        // because of the second field.
        QTest::newRow("status list order")
            << jsonFixture("{'order':{'payStatus':'PAYING','status':'PAID'}}") << false << false << QString();
    }

    void retailResults()
    {
        QFETCH(QJsonObject, result);
        QFETCH(bool, paid);
        QFETCH(bool, failed);
        QFETCH(QString, orderNo);
        QCOMPARE(isZelRetailPaid(result), paid);
        QCOMPARE(isZelRetailPaymentFailed(result), failed);
        QCOMPARE(readZelRetailOrderNo(result), orderNo);
    }

    // Numbers are gathered from the result, its order and its payment, then trimmed and
    // upper-cased. Repeats are dropped after that, so ' p1 ' and 'P1' give one entry and so do
    // 't9' and 'T9'.
    void paymentOrderNumbers()
    {
        const QJsonObject result = jsonFixture("{'transactionId':'t9','payOrderNo':' p1 ','order':{'orderNo':'o1',"
                                               "'payOrderNo':'P1'},'payment':{'providerTransactionId':'T9',"
                                               "'thirdPartyOrderNo':'x2'}}");
        QCOMPARE(readZelPaymentOrderNos(result), (QStringList { u"P1"_s, u"T9"_s, u"O1"_s, u"X2"_s }));
        // An order that is text instead of an object gives an empty list.
        QVERIFY(readZelPaymentOrderNos(jsonFixture("{'order':'x'}")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ZelEventReaders)
#include "tst_ZelEventReaders.moc"
