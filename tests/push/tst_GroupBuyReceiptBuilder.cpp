/*
 * Checks how group-buy coupons become receipt data. One builder merges a coupon, a list of
 * verification records, a code, a count and an id into an array of JSON records; a second builder
 * sums such an array into a single receipt. In between, small readers pull title, quantity,
 * amounts and platform from a record under many alternative key names. The tests are plain calls
 * without shared state, so they can run in any order.
 */
#include "push/GroupBuyReceiptBuilder.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include "JsonFixture.h"

using namespace GroupBuyRecordReaders;
using namespace Qt::Literals::StringLiterals;

namespace {

// Lets the tests write JSON with single quotes. Every apostrophe is replaced, so a fixture cannot
// contain one inside a string value.
QString text(const char* json)
{
    QByteArray bytes(json);
    bytes.replace('\'', '"');
    return QString::fromUtf8(bytes);
}

// Checks the shape alone, such as 2024-01-31 09:05:00, not whether the date exists. A missing or
// non-string value reads as an empty text and fails.
bool isLocalTimeValue(const QJsonValue& value)
{
    return QRegularExpression(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"_s).match(value.toString()).hasMatch();
}

} // namespace

class tst_GroupBuyReceiptBuilder : public QObject {
    Q_OBJECT

private slots:
    void localListRepeatsARecordUpToTheCount()
    {
        // One record and a count of 3 give three merged copies. Each copy prints one coupon, while
        // _verifiedCount holds the total of 3; the code is trimmed and the numeric id becomes
        // text.
        const QJsonArray records = buildGroupBuyReceiptJson(text("{'dealTitle':'双人餐','amount':99}"),
            text("[{'verifyTime':'v','orderId':'O1'}]"), u" C123 "_s, 3, 4567);
        QCOMPARE(records.size(), 3);
        for (const QJsonValue& value : records) {
            const QJsonObject record = value.toObject();
            QCOMPARE(record.value(u"dealTitle"_s), QJsonValue(u"双人餐"_s));
            QCOMPARE(record.value(u"orderId"_s), QJsonValue(u"O1"_s));
            QCOMPARE(record.value(u"Code"_s), QJsonValue(u"C123"_s));
            QCOMPARE(record.value(u"Id"_s), QJsonValue(u"4567"_s));
            QCOMPARE(record.value(u"_verifiedCount"_s), QJsonValue(3));
            QCOMPARE(record.value(u"_printQuantity"_s), QJsonValue(1));
            QVERIFY(isLocalTimeValue(record.value(u"CreateTime"_s)));
            QVERIFY(!record.contains(u"_couponProvider"_s));
        }
    }

    void moreRecordsThanCount()
    {
        // The list is longer than the count, and the list wins: both records stay and
        // _verifiedCount becomes 2 instead of the 1 passed in.
        const QJsonArray records
            = buildGroupBuyReceiptJson(QString(), text("{'list':[{'id':1},{'id':2}]}"), QString(), 1, 9);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).toObject().value(u"id"_s), QJsonValue(1));
        QCOMPARE(records.at(1).toObject().value(u"id"_s), QJsonValue(2));
        QVERIFY(!records.at(0).toObject().contains(u"Id"_s)); // "id" is already there
        QCOMPARE(records.at(1).toObject().value(u"_verifiedCount"_s), QJsonValue(2));
    }

    void emptyInputsStillGiveOneRecord()
    {
        // A blank code and an id of 0 add no key, and a count of 0 is raised to 1. Comparing the
        // full key list shows that nothing else slips in.
        const QJsonArray records = buildGroupBuyReceiptJson(QString(), QString(), u"  "_s, 0, 0);
        QCOMPARE(records.size(), 1);
        const QJsonObject record = records.first().toObject();
        QCOMPARE(record.keys(), (QStringList { u"CreateTime"_s, u"_printQuantity"_s, u"_verifiedCount"_s }));
        QCOMPARE(record.value(u"_verifiedCount"_s), QJsonValue(1));
    }

    void mergeOrder()
    {
        // The title appears on four levels, and the one in the nested verifyRecord wins. Keys
        // found on one level only survive the merge: price comes from the order, shopName from the
        // coupon. The createTime taken from verifyRecord also keeps the builder from adding its
        // own CreateTime.
        const QJsonArray records = buildGroupBuyReceiptJson(text("{'dealTitle':'base','shopName':'S'}"),
            text("[{'order':{'dealTitle':'from order','price':1},'dealTitle':'own','createTime':null,"
                 "'verifyRecord':{'dealTitle':'from record','createTime':'t'}}, 'x']"),
            QString(), 1, 0);
        QCOMPARE(records.size(), 2);
        const QJsonObject first = records.at(0).toObject();
        QCOMPARE(first.value(u"dealTitle"_s), QJsonValue(u"from record"_s));
        QCOMPARE(first.value(u"price"_s), QJsonValue(1));
        QCOMPARE(first.value(u"shopName"_s), QJsonValue(u"S"_s));
        QCOMPARE(first.value(u"createTime"_s), QJsonValue(u"t"_s));
        QVERIFY(!first.contains(u"CreateTime"_s));
        // A non-object element adds nothing: the record is the coupon alone.
        const QJsonObject second = records.at(1).toObject();
        QCOMPARE(second.value(u"dealTitle"_s), QJsonValue(u"base"_s));
    }

    void storePlatformCoupons_data()
    {
        // A code starting with 818, an actionNo or an existing provider tag marks the coupon. The
        // speech names the product when there is one and takes the coupon's quantity before the
        // count argument: quantity 2 with count 1 is spoken as 2. An existing SpeechText
        // suppresses the generated speechText, so that row expects an empty text.
        QTest::addColumn<QString>("coupon");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("zel");
        QTest::addColumn<QString>("speech");
        QTest::newRow("818 code") << QString() << u"8181234"_s << true << u"NorvalyZelmart核销成功，核销1份"_s;
        QTest::newRow("verify number") << text("{'actionNo':'A1','productName':'拿铁','quantity':2}") << u"1"_s << true
                                       << u"NorvalyZelmart核销成功，拿铁，核销2份"_s;
        QTest::newRow("provider tag") << text("{'_couponProvider':'zel','_platformText':'x'}") << QString() << true
                                      << u"NorvalyZelmart核销成功，核销1份"_s;
        QTest::newRow("existing SpeechText kept") << text("{'SpeechText':'已核销'}") << u"818"_s << true << QString();
        QTest::newRow("other platform") << text("{'_platformText':'美团'}") << u"123"_s << false << QString();
    }

    void storePlatformCoupons()
    {
        QFETCH(QString, coupon);
        QFETCH(QString, code);
        QFETCH(bool, zel);
        QFETCH(QString, speech);
        const QJsonObject record = buildGroupBuyReceiptJson(coupon, QString(), code, 1, 0).first().toObject();
        QCOMPARE(record.value(u"_couponProvider"_s) == QJsonValue(u"zel"_s), zel);
        if (zel) {
            // In the provider tag row the coupon brings its own _platformText, which must be
            // overwritten.
            QCOMPARE(record.value(u"_platformText"_s), QJsonValue(u"NorvalyZelmart"_s));
            QCOMPARE(record.value(u"TypeStr"_s), QJsonValue(u"NorvalyZelmart"_s));
        }
        QCOMPARE(record.value(u"speechText"_s).toString(), speech);
    }

    void platformText_data()
    {
        // Names match in any letter case, with surrounding text and in Chinese or Latin script.
        // Type numbers 1, 2 and 3 each map to a platform, and 1 also works as text. A coupon code
        // that is a web link counts as Douyin; anything unrecognized gives an empty text.
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("platform");
        QTest::newRow("zelmart any case") << jsonFixture("{'TypeStr':' ZELMART 门店 '}") << u"NorvalyZelmart"_s;
        QTest::newRow("meituan capitals") << jsonFixture("{'source':'MEITUAN'}") << u"美团"_s;
        QTest::newRow("dou character") << jsonFixture("{'platform':'抖店'}") << u"抖音"_s;
        QTest::newRow("platformType 2") << jsonFixture("{'platformType':2}") << u"抖音"_s;
        QTest::newRow("type text 1") << jsonFixture("{'type':'1'}") << u"美团"_s;
        QTest::newRow("type 3") << jsonFixture("{'Type':3}") << u"NorvalyZelmart"_s;
        QTest::newRow("provider") << jsonFixture("{'_couponProvider':'zel'}") << u"NorvalyZelmart"_s;
        QTest::newRow("douyin link") << jsonFixture("{'couponCode':'HTTPS://v.example/abc'}") << u"抖音"_s;
        QTest::newRow("unknown") << jsonFixture("{'platform':'other','type':9}") << QString();
    }

    void platformText()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, platform);
        QCOMPARE(readPlatformText(record), platform);
    }

    void recordReaders()
    {
        // Plain amounts are in yuan and keys ending in Cents are already in cents: '10.5' reads as
        // 1050 and a discount of 1 as 100, but PdiscountCents 25 stays 25.
        const QJsonObject record = jsonFixture("{'recordId':'R1','goods_name':'套餐','Count':'4','amount':'10.5',"
                                               "'mdiscount':1,'PdiscountCents':25}");
        QCOMPARE(readGroupBuyOrderId(record), u"R1"_s);
        QCOMPARE(readDealTitle(record), u"套餐"_s);
        QCOMPARE(readDealTitle(QJsonObject {}), u"团购券"_s);
        QCOMPARE(readPrintQuantity(record), 4);
        QCOMPARE(readPrintQuantity(jsonFixture("{'_printQuantity':2,'count':7}")), 2);
        // Quantities of 0 or below are ignored, so with no usable value left the coupon prints
        // once.
        QCOMPARE(readPrintQuantity(jsonFixture("{'_printQuantity':0,'count':-1}")), 1);
        QCOMPARE(readGroupBuyOrderAmountCents(record), 1050);
        QCOMPARE(readMerchantDiscountCents(record), 100);
        QCOMPARE(readPlatformDiscountCents(record), 25);
        // Without a paid key the amount is derived: 1050 - 100 - 25 = 925. The next line would
        // give -100 and is held at 0.
        QCOMPARE(readPaidAmountCents(record, 1050, 100, 25), 925);
        QCOMPARE(readPaidAmountCents(QJsonObject {}, 100, 200, 0), 0);
        // A paid key that is present decides, even when it reads as 0 or cannot be read.
        QCOMPARE(readPaidAmountCents(jsonFixture("{'payAmount':'0'}"), 1000, 0, 0), 0);
        QCOMPARE(readPaidAmountCents(jsonFixture("{'realAmount':'abc'}"), 1000, 0, 0), 0);
        QCOMPARE(readPaidAmountCents(jsonFixture("{'payAmountCents':-5}"), 1000, 0, 0), 0);
        QCOMPARE(readPaidAmountCents(jsonFixture("{'actualAmount':8.8}"), 1000, 0, 0), 880);
    }

    void receiptSumsPerPrintedCoupon()
    {
        // Amounts are per coupon and multiplied by the print quantity. The first record pays 1000
        // - 100 - 50 = 850, twice; the second pays 500 once, so the paid total is 2200. The string
        // is skipped and does not count, because the list also holds objects.
        const QJsonArray records {
            jsonFixture("{'_printQuantity':2,'orderAmountCents':1000,'mdiscount':1,'pdiscount':0.5,'dealTitle':'A',"
                        "'orderId':'O1','source':'meituan','useTime':'u1','cashierName':'小张','storeName':' '}"),
            jsonFixture("{'_printQuantity':1,'amount':5,'dealTitle':'A','id':'O1','platform':'抖音','verifyTime':'u2',"
                        "'shopName':'二号店'}"),
            u"skip"_s,
        };
        const GroupBuyReceiptData d = buildGroupBuyReceiptData(records, u"  "_s);
        QCOMPARE(d.quantity, 3);
        QCOMPARE(d.orderAmountCents, 2500);
        QCOMPARE(d.merchantDiscountCents, 200);
        QCOMPARE(d.platformDiscountCents, 100);
        QCOMPARE(d.paidAmountCents, 2 * 850 + 500);
        // Order ids keep their duplicates, one for each record, while the equal titles collapse
        // into one.
        QCOMPARE(d.orderIds, (QStringList { u"O1"_s, u"O1"_s }));
        QCOMPARE(d.dealTitle, u"A"_s);
        QCOMPARE(d.platformText, u"美团、抖音"_s);
        // Time and cashier come from the first record that has them. The blank store name in the
        // first record and the blank argument are passed over, so the second record supplies it.
        QCOMPARE(d.useTime, u"u1"_s);
        QCOMPARE(d.cashier, u"小张"_s);
        QCOMPARE(d.storeName, u"二号店"_s);
    }

    void titlesDifferingInCaseAreKept()
    {
        // Duplicate titles are matched by exact case, so these two are joined. Neither record
        // names a store, so the argument is used.
        const GroupBuyReceiptData d = buildGroupBuyReceiptData(
            QJsonArray { jsonFixture("{'title':'Combo'}"), jsonFixture("{'title':'combo'}") }, u"店"_s);
        QCOMPARE(d.dealTitle, u"Combo、combo"_s);
        QCOMPARE(d.storeName, u"店"_s);
        QCOMPARE(d.quantity, 2);
    }

    void listsWithoutObjects_data()
    {
        // Without a single object in the list, each element of whatever type counts as one coupon
        // and the default title is used. An empty list gives quantity 0 and no title.
        QTest::addColumn<QJsonArray>("records");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << QJsonArray {} << 0 << QString();
        QTest::newRow("three strings") << QJsonArray { u"a"_s, 1, true } << 3 << u"团购券"_s;
    }

    void listsWithoutObjects()
    {
        QFETCH(QJsonArray, records);
        QFETCH(int, quantity);
        QFETCH(QString, title);
        const GroupBuyReceiptData d = buildGroupBuyReceiptData(records, u"店"_s);
        QCOMPARE(d.quantity, quantity);
        QCOMPARE(d.dealTitle, title);
        QVERIFY(d.orderIds.isEmpty());
    }

    // A count or amount beyond what a receipt prints, or a total that leaves it, is unknown on the
    // receipt: never a clamped or wrapped number. The other fields keep their values.
    void outOfRangeValuesAreUnknown_data()
    {
        QTest::addColumn<QJsonArray>("records");
        QTest::addColumn<QString>("unknown");
        QTest::addColumn<qint64>("orderCents"); // when known
        // A count out of range spoils every total multiplied by it, so all five fields are
        // unknown.
        QTest::newRow("two billion coupons")
            << QJsonArray { jsonFixture("{'_printQuantity':2000000000,'orderAmountCents':100000}") }
            << u"quantity,orderAmount,merchantDiscount,platformDiscount,paidAmount"_s << qint64(0);
        // Each count is in range, but their sum of 1200000 is not. The amounts are still known:
        // 600000 + 600000 coupons at 1 cent give 1200000 cents.
        QTest::newRow("two counts that together leave the range")
            << QJsonArray { jsonFixture("{'_printQuantity':600000,'orderAmountCents':1}"),
                   jsonFixture("{'_printQuantity':600000,'orderAmountCents':1}") }
            << u"quantity"_s << qint64(1200000);
        // With no paid key the paid amount is derived from the order amount, so both become
        // unknown together.
        QTest::newRow("an amount of 1e12 yuan")
            << QJsonArray { jsonFixture("{'count':1,'amount':1e12}") } << u"orderAmount,paidAmount"_s << qint64(0);
        QTest::newRow("a cents text past 32 bits")
            << QJsonArray { jsonFixture("{'count':1,'orderAmountCents':1000,'payAmountCents':'99999999999'}") }
            << u"paidAmount"_s << qint64(1000);
        // The product is 2126008810530 cents, which would wrap in 32 bits; the quantity of 990
        // itself stays known.
        QTest::newRow("2147483647 cents times 990")
            << QJsonArray { jsonFixture("{'count':990,'orderAmountCents':2147483647}") } << u"orderAmount,paidAmount"_s
            << qint64(0);
        // Each amount is 600000000 cents. The sum of 1200000000 would still fit in 32 bits, so the
        // limit for a total lies below the integer limit.
        QTest::newRow("a sum of in-range amounts past the range")
            << QJsonArray { jsonFixture("{'count':1,'amount':6000000}"), jsonFixture("{'count':1,'amount':6000000}") }
            << u"orderAmount,paidAmount"_s << qint64(0);
        // This is the lowest 32-bit value, whose negation does not fit in 32 bits. The order
        // amount is not affected and stays at 1000.
        QTest::newRow("a discount of -2147483648 cents")
            << QJsonArray { jsonFixture("{'count':1,'amount':10,'mdiscountCents':-2147483648}") }
            << u"merchantDiscount,paidAmount"_s << qint64(1000);
    }

    void outOfRangeValuesAreUnknown()
    {
        QFETCH(QJsonArray, records);
        QFETCH(QString, unknown);
        QFETCH(qint64, orderCents);
        const GroupBuyReceiptData d = buildGroupBuyReceiptData(records, u"店"_s);
        // The names are joined in a fixed order, so the rows must list them in that order.
        QCOMPARE(d.unknownFields().join(u','), unknown);
        // A missing amount cannot slip past this condition, since the comparison above already
        // fails if orderAmount is unexpectedly unknown.
        if (d.orderAmountCents)
            QCOMPARE(*d.orderAmountCents, orderCents);
    }

    void verifiedCount_data()
    {
        // A verified count in the first record is taken as the total for the list, so the 9 in the
        // second is ignored. Otherwise the counts are summed, with 0 or no count taken as 1: 1 + 2
        // + 1 = 4.
        QTest::addColumn<QJsonArray>("records");
        QTest::addColumn<int>("count");
        QTest::newRow("verified count of the first")
            << QJsonArray { jsonFixture("{'_verifiedCount':5}"), jsonFixture("{'count':9}") } << 5;
        QTest::newRow("counts 0, 2 and none")
            << QJsonArray { jsonFixture("{'count':0}"), jsonFixture("{'num':2}"), QJsonObject {} } << 4;
        QTest::newRow("three non-objects") << QJsonArray { u"a"_s, u"b"_s, 3 } << 3;
        // A verified count in a later record is not used, so 7 is passed over; the string adds
        // nothing beside an object, which leaves useCount 2.
        QTest::newRow("first not an object")
            << QJsonArray { u"a"_s, jsonFixture("{'VerifiedCount':7,'useCount':2}") } << 2;
        QTest::newRow("empty") << QJsonArray {} << 0;
    }

    void verifiedCount()
    {
        QFETCH(QJsonArray, records);
        QFETCH(int, count);
        QCOMPARE(readVerifiedCount(records), count);
    }
};

// These tests need no window system. The .moc include supplies the meta-object code for the
// Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(tst_GroupBuyReceiptBuilder)
#include "tst_GroupBuyReceiptBuilder.moc"
