/*
 * Checks how loosely shaped payment and group-buy JSON is turned into notice bodies with fixed
 * keys. A payment goes through readPaymentNotice() and then buildPaymentNoticeBody(), while
 * group-buy records go to buildGroupBuyNoticeBody() as an array; the helpers for method, platform,
 * discount and value text are also called directly. Functions ending in _data fill a table whose
 * rows the function of the same name fetches by column name. The tests share no state, so a row
 * can be added without touching the others.
 */
#include "push/ExternalPushBodies.h"
#include "push/PaymentNotice.h"

#include <QJsonDocument>
#include <QTest>

#include "JsonFixture.h"

using namespace ExternalPushBodies;
using namespace Qt::Literals::StringLiterals;

namespace {

// Wraps a value levels objects deep: {"w":{"w":{... {"id": value}}}}.
QJsonObject nested(int levels, const QJsonValue& value)
{
    // Builds from the inside out: with 0 levels the id sits in the top object, and each round puts
    // one more object around it. nested(4, value) thus has its id four steps below the top.
    QJsonObject inner { { "id", value } };
    for (int i = 0; i < levels; ++i)
        inner = QJsonObject { { "w", inner } };
    return inner;
}

} // namespace

class tst_ExternalPushBodies : public QObject {
    Q_OBJECT

private slots:
    void paymentBodyExactJson()
    {
        // Several rules meet here: id wins over orderNo, the text 12.50 becomes the number 12.5,
        // and 150 cents of coupon become 1.5. The method is recognised despite its trailing space,
        // and that in turn decides that openid is written as subOpenId.
        const QJsonObject payment = jsonFixture("{'id':123,'orderNo':'A1','amount':'12.50','PaymentStr':'WXPAY ',"
                                                "'payTime':'2024/5/1 8:00','openid':'o123','couponName':' 满减 ',"
                                                "'couponAmountCents':150,'storeName':'一号店','remarks':'加冰'}");
        // QJsonObject keeps its keys sorted, so the expected text has to list them alphabetically,
        // whatever order the builder inserts them in.
        const QByteArray expected = "{\"amount\":12.5,\"couponName\":\"满减\",\"discountAmount\":1.5,"
                                    "\"orderNo\":\"123\",\"payMethod\":\"微信\",\"payTime\":\"2024/5/1 8:00\","
                                    "\"remark\":\"加冰\",\"storeName\":\"一号店\",\"subOpenId\":\"o123\"}";
        QCOMPARE(
            QJsonDocument(buildPaymentNoticeBody(readPaymentNotice(payment))).toJson(QJsonDocument::Compact), expected);
    }

    void emptyPaymentBody()
    {
        // Eight keys are written even when nothing is known, with empty texts and zero amounts.
        // The two payer keys are left out.
        QCOMPARE(buildPaymentNoticeBody(readPaymentNotice(QJsonObject {})),
            jsonFixture("{'orderNo':'','amount':0,'payMethod':'','payTime':'','couponName':'','discountAmount':0,"
                        "'storeName':'','remark':''}"));
    }

    void localPaymentPayloadBody()
    {
        // The payload built for a payment confirmed at this station, without a detail.
        const QJsonObject payload
            = jsonFixture("{'Id':'88','amountCents':1250,'PaymentStr':'支付宝','ShopName':'店',"
                          "'TerminalName':'1号机','TerminalId':'5','PayTime':'2024-05-01 10:00:00'}");
        // The payload uses other key names and capitals: Id, ShopName and PayTime still reach the
        // body, and 1250 cents become 12.5. The terminal fields have no counterpart there.
        QCOMPARE(buildPaymentNoticeBody(readPaymentNotice(payload)),
            jsonFixture("{'orderNo':'88','amount':12.5,'payMethod':'支付宝','payTime':'2024-05-01 10:00:00',"
                        "'couponName':'','discountAmount':0,'storeName':'店','remark':''}"));
    }

    void orderNumber_data()
    {
        // The rows show the search order: known names are tried in a fixed order on the top object
        // first, and nested objects are searched after that. Blank, null and empty-object values
        // are passed over, while 0 counts as a value.
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QString>("orderNo");
        QTest::newRow("id before orderNo") << jsonFixture("{'orderNo':'A1','id':123}") << u"123"_s;
        QTest::newRow("top level beats nested") << jsonFixture("{'order':{'id':9},'orderNo':'A1'}") << u"A1"_s;
        QTest::newRow("blank id skipped") << jsonFixture("{'id':'  ','OrderId':'B2'}") << u"B2"_s;
        QTest::newRow("zero id present") << jsonFixture("{'id':0,'orderNo':'A1'}") << u"0"_s;
        QTest::newRow("null id skipped") << jsonFixture("{'id':null,'orderNo':'A1'}") << u"A1"_s;
        // Objects directly in the list are searched in turn, but a list inside the list is not
        // entered, so 5 is passed over and 6 is found.
        QTest::newRow("nested in array") << jsonFixture("{'list':[1,[{'id':5}],{'x':1},{'id':6}]}") << u"6"_s;
        // The search goes to the bottom of one member before it moves to the next, so the deeper
        // id under a is found ahead of the shallower one under c.
        QTest::newRow("depth first by member") << jsonFixture("{'a':{'b':{'id':1}},'c':{'id':2}}") << u"1"_s;
        QTest::newRow("four levels down") << nested(4, u"deep"_s) << u"deep"_s;
        // The search stops four levels below the top object, so the same value one level further
        // down gives an empty order number.
        QTest::newRow("five levels down") << nested(5, u"deep"_s) << QString();
        QTest::newRow("whole number double") << jsonFixture("{'id':4.0}") << u"4"_s;
        QTest::newRow("fraction") << jsonFixture("{'id':12.5}") << u"12.5"_s;
        QTest::newRow("tenth") << jsonFixture("{'id':0.1}") << u"0.1"_s;
        // Never exponent notation for a long numeric id.
        QTest::newRow("large id") << jsonFixture("{'id':20240501123456}") << u"20240501123456"_s;
        // Beyond 2^53 a double would turn this into ...000.
        QTest::newRow("id beyond 2^53") << jsonFixture("{'id':1790000000000000001}") << u"1790000000000000001"_s;
        // 2^53 is 9007199254740992, so this is the first negative whole number that a double
        // cannot hold; it would come out ending in 992.
        QTest::newRow("nested id beyond 2^53")
            << jsonFixture("{'data':{'orderId':-9007199254740993}}") << u"-9007199254740993"_s;
        QTest::newRow("boolean") << jsonFixture("{'id':true}") << u"true"_s;
        // A non-empty object is a present value, and it has no text.
        QTest::newRow("object value counts as present")
            << jsonFixture("{'orderId':{'x':1},'orderNo':'A'}") << QString();
        QTest::newRow("empty object skipped") << jsonFixture("{'orderId':{},'orderNo':'A'}") << u"A"_s;
    }

    void orderNumber()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(QString, orderNo);
        // toString() gives an empty text for a JSON number, so rows with an expected number also
        // prove that the body stores it as text.
        QCOMPARE(buildPaymentNoticeBody(readPaymentNotice(payment)).value(u"orderNo"_s).toString(), orderNo);
    }

    void arrayElementCountsAsOneLevel()
    {
        // Top, list element (level 1) ... down to level 4 is found; level 5 is not.
        QJsonObject fourth { { "list", QJsonArray { nested(3, u"in"_s) } } };
        QCOMPARE(buildPaymentNoticeBody(readPaymentNotice(fourth)).value(u"orderNo"_s).toString(), u"in"_s);
        QJsonObject fifth { { "list", QJsonArray { nested(4, u"in"_s) } } };
        QCOMPARE(buildPaymentNoticeBody(readPaymentNotice(fifth)).value(u"orderNo"_s).toString(), QString());
    }

    void amount_data()
    {
        // Fields in yuan are tried first and need a positive result; otherwise a field in cents is
        // divided by 100, as in 1250 to 12.5. A text has to be numeric as a whole, so 12abc counts
        // as 0 and not as 12.
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<double>("amount");
        QTest::newRow("yuan text") << jsonFixture("{'amount':'12.50'}") << 12.5;
        QTest::newRow("zero falls to cents") << jsonFixture("{'amount':0,'amountCents':1250}") << 12.5;
        QTest::newRow("letters") << jsonFixture("{'amount':'abc'}") << 0.0;
        // The negative amount is not used, and totalFee is read as cents: 99 becomes 0.99.
        QTest::newRow("negative falls to cents") << jsonFixture("{'Amount':-3,'totalFee':'99'}") << 0.99;
        QTest::newRow("nested yuan") << jsonFixture("{'payInfo':{'payAmount':7.25}}") << 7.25;
        QTest::newRow("partly numeric") << jsonFixture("{'amount':'12abc'}") << 0.0;
        QTest::newRow("blank yuan skipped") << jsonFixture("{'amount':' ','money':'3'}") << 3.0;
    }

    void amount()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(double, amount);
        const QJsonValue value = buildPaymentNoticeBody(readPaymentNotice(payment)).value(u"amount"_s);
        // The amount must be a JSON number. Without this check a text would be reported merely as
        // a wrong value of 0.
        QVERIFY(value.isDouble());
        QCOMPARE(value.toDouble(), amount);
    }

    void paymentMethod_data()
    {
        // Known methods are recognised regardless of case and surrounding spaces, and also inside
        // a longer text such as lakala_mis_scan. Other values, cash or a numeric code, pass
        // through as text.
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QString>("method");
        QTest::newRow("WXPAY trailing blank") << jsonFixture("{'payType':'WXPAY '}") << u"微信"_s;
        QTest::newRow("Alipay") << jsonFixture("{'channel':'Alipay'}") << u"支付宝"_s;
        QTest::newRow("cloud quick pass") << jsonFixture("{'PaymentStr':'云闪付扫码'}") << u"银联"_s;
        QTest::newRow("DC") << jsonFixture("{'payMethod':'DC'}") << u"数字货币"_s;
        QTest::newRow("lakala") << jsonFixture("{'payChannel':'lakala_mis_scan'}") << u"拉卡拉POS"_s;
        QTest::newRow("cash") << jsonFixture("{'payType':'cash'}") << u"cash"_s;
        QTest::newRow("numeric code") << jsonFixture("{'payType':3}") << u"3"_s;
        QTest::newRow("none") << QJsonObject {} << QString();
        // The order of the field names decides and not the order in the JSON: PaymentStr is tried
        // before payType.
        QTest::newRow("list order") << jsonFixture("{'payType':'alipay','PaymentStr':'微信支付'}") << u"微信"_s;
    }

    void paymentMethod()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(QString, method);
        QCOMPARE(pushPaymentMethodName(payment), method);
    }

    void payerKeys_data()
    {
        // The payment method decides which key may appear: subOpenId for WeChat, alipayUserId for
        // Alipay and neither for cash, even if an openid is supplied. An id that is numerically
        // zero, such as 0.00, counts as none.
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<QString>("subOpenId");
        QTest::addColumn<QString>("alipayUserId");
        QTest::newRow("wechat open id") << jsonFixture("{'payType':'微信','openid':'o123'}") << u"o123"_s << QString();
        QTest::newRow("alipay buyer") << jsonFixture("{'payType':'alipay','buyerUserId':2088}") << QString()
                                      << u"2088"_s;
        QTest::newRow("zero open id") << jsonFixture("{'payType':'wx','openid':'0'}") << QString() << QString();
        QTest::newRow("zero decimal id") << jsonFixture("{'payType':'wx','openid':'0.00'}") << QString() << QString();
        QTest::newRow("cash") << jsonFixture("{'payType':'cash','openid':'o1'}") << QString() << QString();
    }

    void payerKeys()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(QString, subOpenId);
        QFETCH(QString, alipayUserId);
        const QJsonObject body = buildPaymentNoticeBody(readPaymentNotice(payment));
        // The key itself has to be absent when there is no id. Comparing the values alone would
        // not notice an empty text, because toString() gives the same result for both.
        QCOMPARE(body.contains(u"subOpenId"_s), !subOpenId.isEmpty());
        QCOMPARE(body.contains(u"alipayUserId"_s), !alipayUserId.isEmpty());
        QCOMPARE(body.value(u"subOpenId"_s).toString(), subOpenId);
        QCOMPARE(body.value(u"alipayUserId"_s).toString(), alipayUserId);
    }

    void discount_data()
    {
        // As with the amount, a field in yuan is used as it stands and one in cents is divided by
        // 100, so 300 gives 3.0.
        QTest::addColumn<QJsonObject>("payment");
        QTest::addColumn<double>("discount");
        QTest::newRow("yuan") << jsonFixture("{'couponAmount':'2.5'}") << 2.5;
        QTest::newRow("cents") << jsonFixture("{'discountAmountCents':300}") << 3.0;
        QTest::newRow("none") << jsonFixture("{'discountAmount':0}") << 0.0;
    }

    void discount()
    {
        QFETCH(QJsonObject, payment);
        QFETCH(double, discount);
        QCOMPARE(buildPaymentNoticeBody(readPaymentNotice(payment)).value(u"discountAmount"_s).toDouble(), discount);
    }

    void groupBuyBodyExactJson()
    {
        // The details come from the first record, while the other two only raise verifyQuantity to
        // 3. The order number is the trimmed Id and not useRecordId, and the discount is the sum
        // of the two parts, 2 + 1.5 = 3.5.
        const QJsonArray records { jsonFixture("{'useRecordId':'U1','Id':' 9001 ','dealTitle':'双人餐','type':1,"
                                               "'actionNo':'V9','code':'C-77','createTime':'2024-05-01 12:00:00',"
                                               "'orderMobile':'138****0000','Mdiscount':2,'Pdiscount':'1.5'}"),
            jsonFixture("{'Id':'9002'}"), jsonFixture("{'Id':'9003'}") };
        // actionNo supplies both verifyNo and, with a prefix, dedupKey. There is no speechText,
        // because this record brings none and its platform gets none composed.
        const QByteArray expected
            = "{\"dedupKey\":\"verify:V9\",\"discountAmount\":3.5,\"mobile\":\"138****0000\",\"orderNo\":\"9001\","
              "\"platform\":\"美团\",\"productName\":\"双人餐\",\"ticketCode\":\"C-77\",\"verifyNo\":\"V9\","
              "\"verifyQuantity\":3,\"verifyTime\":\"2024-05-01 12:00:00\"}";
        QCOMPARE(QJsonDocument(buildGroupBuyNoticeBody(records)).toJson(QJsonDocument::Compact), expected);
    }

    void zeroVerifyNumberWritesNeitherKey()
    {
        // The 0 counts as a present value, so it is chosen and actionNo is not tried. Being zero
        // it is then left out of the body, and the dedupKey built from it goes too.
        const QJsonObject body = buildGroupBuyNoticeBody(QJsonArray { jsonFixture("{'verifyNo':0,'actionNo':'V2'}") });
        QVERIFY(!body.contains(u"verifyNo"_s));
        QVERIFY(!body.contains(u"dedupKey"_s));
        QVERIFY(!body.contains(u"ticketCode"_s));
    }

    void groupBuyPlatform_data()
    {
        // Platform names are recognised regardless of case and inside a longer text, and numeric
        // types are mapped to names. Unknown texts are trimmed and passed on.
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("platform");
        QTest::newRow("meituan text") << jsonFixture("{'TypeStr':'美团团购'}") << u"美团"_s;
        QTest::newRow("DOUYIN") << jsonFixture("{'source':'DOUYIN'}") << u"抖音"_s;
        QTest::newRow("zel") << jsonFixture("{'_platformText':'Zel'}") << u"NorvalyZelmart"_s;
        QTest::newRow("type text 2") << jsonFixture("{'type':' 2 '}") << u"抖音"_s;
        // The fraction is cut off and not rounded, so 3.9 counts as type 3.
        QTest::newRow("type 3.9") << jsonFixture("{'Type':3.9}") << u"NorvalyZelmart"_s;
        QTest::newRow("provider exactly zel") << jsonFixture("{'_couponProvider':'zel'}") << u"NorvalyZelmart"_s;
        // Unlike the platform texts, the provider value is compared exactly, so other capitals
        // give no platform.
        QTest::newRow("provider other case") << jsonFixture("{'_couponProvider':'ZEL'}") << QString();
        QTest::newRow("other text trimmed") << jsonFixture("{'platform':'  口碑 '}") << u"口碑"_s;
        QTest::newRow("nested text") << jsonFixture("{'order':{'platform':'meituan'}}") << u"美团"_s;
    }

    void groupBuyPlatform()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, platform);
        QCOMPARE(groupBuyPlatformText(record), platform);
    }

    void groupBuySpeech_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("speech"); // empty: no key
        // A speech text in the record is used as given. Without one, a sentence is composed for a
        // single platform, with the product name in the middle if there is one and the number of
        // records at the end; the last row shows another platform getting no key.
        QTest::newRow("zel without product")
            << jsonFixture("{'_couponProvider':'zel'}") << u"NorvalyZelmart核销成功，核销1份"_s;
        QTest::newRow("zel with product") << jsonFixture("{'_platformText':'NorvalyZelmart','title':'拿铁'}")
                                          << u"NorvalyZelmart核销成功，拿铁，核销1份"_s;
        QTest::newRow("given speech") << jsonFixture("{'type':1,'voiceText':'美团券已核销'}") << u"美团券已核销"_s;
        QTest::newRow("meituan without speech") << jsonFixture("{'type':1}") << QString();
    }

    void groupBuySpeech()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, speech);
        const QJsonObject body = buildGroupBuyNoticeBody(QJsonArray { record });
        // Checks presence apart from content, since an absent key and an empty text would compare
        // equal in the next line.
        QCOMPARE(body.contains(u"speechText"_s), !speech.isEmpty());
        QCOMPARE(body.value(u"speechText"_s).toString(), speech);
    }

    void groupBuyDiscount_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<double>("discount");
        // The parts are added up when the direct field is zero, 2 + 1.5 = 3.5. In the next row the
        // direct 4 stands alone and the part of 2 is not added.
        QTest::newRow("sum of parts") << jsonFixture("{'discountAmount':0,'Mdiscount':2,'Pdiscount':'1.5'}") << 3.5;
        QTest::newRow("direct") << jsonFixture("{'discount_amount':'4','Mdiscount':2}") << 4.0;
        // Unlike payment amounts, a negative discount is kept and not replaced by 0.
        QTest::newRow("negative parts") << jsonFixture("{'merchantDiscount':-1}") << -1.0;
        QTest::newRow("none") << QJsonObject {} << 0.0;
    }

    void groupBuyDiscount()
    {
        QFETCH(QJsonObject, record);
        QFETCH(double, discount);
        QCOMPARE(readGroupBuyDiscount(record), discount);
    }

    void valueText_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("string trimmed") << QJsonValue(u" a "_s) << u"a"_s;
        QTest::newRow("whole") << QJsonValue(4.0) << u"4"_s;
        QTest::newRow("rounding noise") << QJsonValue(0.1 + 0.2 - 0.3 + 7) << u"7"_s;
        QTest::newRow("negative fraction") << QJsonValue(-2.5) << u"-2.5"_s;
        QTest::newRow("negative whole") << QJsonValue(-3.0) << u"-3"_s;
        // Built from a 64-bit integer and not a double, so the last digit survives.
        QTest::newRow("64-bit integer") << QJsonValue(qint64(1790000000000000001)) << u"1790000000000000001"_s;
        // Fractions are written with at most 15 significant digits, which cuts the endless third
        // here.
        QTest::newRow("15 digits") << QJsonValue(1.0 / 3) << u"0.333333333333333"_s;
        QTest::newRow("false") << QJsonValue(false) << u"false"_s;
        QTest::newRow("null") << QJsonValue() << QString();
        // Lists have no text form, so they give the same empty result as null.
        QTest::newRow("array") << QJsonValue(QJsonArray { 1 }) << QString();
    }

    void valueText()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(pushValueText(value), text);
    }
};

// Works on JSON values and text alone, so an application object without GUI support is enough and
// no display is needed.
QTEST_GUILESS_MAIN(tst_ExternalPushBodies)
#include "tst_ExternalPushBodies.moc"
