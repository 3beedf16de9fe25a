/*
 * Checks the functions that read amounts, codes and ids out of order records whose field names and
 * value types vary. The lowest layer converts one JSON value and looks it up under several keys;
 * the money, status, channel and platform readers are tested on whole records, and the last tests
 * find the record list or shop ids inside a larger answer. Missing or unreadable input leads to a
 * defined result such as 0, an empty text or a fallback, not to an error.
 */
#include "JsonFixture.h"
#include "voice/OrderRecordReaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

namespace {

// The money readers by name, so one table can hold them all.
qint64 readCentsByName(const QString& reader, const QJsonObject& record)
{
    // The fee depends on the amount and the refund, so its entry reads both from the same record
    // first, which gives all readers one signature. The table is static and built once.
    static const QHash<QString, std::function<qint64(const QJsonObject&)>> readers {
        { QStringLiteral("amount"), paymentAmountCents },
        { QStringLiteral("discount"), paymentDiscountCents },
        { QStringLiteral("refund"), refundAmountCents },
        { QStringLiteral("fee"),
            [](const QJsonObject& o) { return paymentFeeCents(o, paymentAmountCents(o), refundAmountCents(o)); } },
        { QStringLiteral("groupOrder"), groupOrderAmountCents },
        { QStringLiteral("groupActual"), groupActualAmountCents },
    };
    // A name that is not in the table yields an empty std::function, and calling that throws
    // std::bad_function_call, so a misspelt reader in a row cannot pass as 0.
    return readers.value(reader)(record);
}

} // namespace

class tst_OrderRecordReaders : public QObject {
    Q_OBJECT

private slots:
    void valueConversions_data();
    void valueConversions();
    void presentValueDecidesTheConversion();
    void moneyFields_data();
    void moneyFields();
    void paymentCodes_data();
    void paymentCodes();
    void groupRecordFields_data();
    void groupRecordFields();
    void recordsArray_data();
    void recordsArray();
    void recordsArrayStopsAtDeepNesting();
    void shopIds_data();
    void shopIds();
};

// Numbers are cut toward zero for integers and also for text: 12.9 gives 12 and "12". Text is
// trimmed but converts to an integer only as a whole, so "12.5" gives 0 and not 12. A bool has a
// text form but no numeric value, while null, arrays and objects give an empty string.
void tst_OrderRecordReaders::valueConversions_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<qint64>("asInteger");
    QTest::addColumn<QString>("asString");

    QTest::newRow("number") << QJsonValue(12.9) << 12.9 << qint64(12) << QStringLiteral("12");
    QTest::newRow("negative number") << QJsonValue(-12.9) << -12.9 << qint64(-12) << QStringLiteral("-12");
    QTest::newRow("integer text") << QJsonValue(QStringLiteral(" 1234 ")) << 1234.0 << qint64(1234)
                                  << QStringLiteral("1234");
    QTest::newRow("decimal text is no integer")
        << QJsonValue(QStringLiteral("12.5")) << 12.5 << qint64(0) << QStringLiteral("12.5");
    QTest::newRow("signed text") << QJsonValue(QStringLiteral("-7")) << -7.0 << qint64(-7) << QStringLiteral("-7");
    QTest::newRow("other text") << QJsonValue(QStringLiteral("abc")) << 0.0 << qint64(0) << QStringLiteral("abc");
    QTest::newRow("bool") << QJsonValue(true) << 0.0 << qint64(0) << QStringLiteral("true");
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << 0.0 << qint64(0) << QString();
    QTest::newRow("array") << QJsonValue(QJsonArray { 1 }) << 0.0 << qint64(0) << QString();
    QTest::newRow("object") << QJsonValue(QJsonObject { { QStringLiteral("a"), 1 } }) << 0.0 << qint64(0) << QString();
}

void tst_OrderRecordReaders::valueConversions()
{
    QFETCH(QJsonValue, value);
    QFETCH(double, asDouble);
    QFETCH(qint64, asInteger);
    QFETCH(QString, asString);

    QCOMPARE(jsonValueToDouble(value), asDouble);
    QCOMPARE(jsonValueToInteger(value), asInteger);
    QCOMPARE(jsonValueToString(value), asString);
}

void tst_OrderRecordReaders::presentValueDecidesTheConversion()
{
    // The first present key is read even when it does not convert; null counts as absent.
    const QJsonObject record = jsonFixture("{'a': null, 'b': 'x', 'c': 5, 'd': -1, 'e': '8'}");
    // The search skips the missing key and the null one and stops at b. Its text "x" then converts
    // to 0, and the usable 5 under c is not consulted.
    const QStringList keys { QStringLiteral("missing"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };
    QCOMPARE(firstPresentValue(record, keys), QJsonValue(QStringLiteral("x")));
    QCOMPARE(integerByKeys(record, keys), qint64(0));
    QCOMPARE(doubleByKeys(record, keys), 0.0);
    QCOMPARE(stringByKeys(record, keys), QStringLiteral("x"));
    // When the only match is null, the result is a JSON null. isNull() is false for an undefined
    // value, so returning that instead would fail here.
    QVERIFY(firstPresentValue(record, { QStringLiteral("a") }).isNull());
    // This reader, in contrast, goes on until a value is above 0: null, "x" and -1 are passed over
    // and the text "8" is taken.
    QCOMPARE(firstPositiveIntegerByKeys(
                 record, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("e") }),
        qint64(8));
}

void tst_OrderRecordReaders::moneyFields_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<qint64>("cents");

    QTest::newRow("cents key as text") << QStringLiteral("amount") << jsonFixture("{'amountCents': '1234'}")
                                       << qint64(1234);
    // A cents key that is present decides the result even if its text is no whole number. Falling
    // back to the yuan key would give 1234 here, but the expected value is 0.
    QTest::newRow("unreadable cents key wins over yuan")
        << QStringLiteral("amount") << jsonFixture("{'amountCents': '12.34', 'amount': 12.34}") << qint64(0);
    QTest::newRow("yuan text") << QStringLiteral("amount") << jsonFixture("{'amount': '12.5'}") << qint64(1250);
    // 0.125 is exact in binary, so this row tests the rounding rule alone: 12.5 cents become 13,
    // and the row below mirrors it with -13.
    QTest::newRow("yuan rounds half away from zero")
        << QStringLiteral("amount") << jsonFixture("{'amount': 0.125}") << qint64(13);
    QTest::newRow("negative yuan rounds away from zero")
        << QStringLiteral("amount") << jsonFixture("{'amount': -0.125}") << qint64(-13);
    QTest::newRow("unreadable yuan") << QStringLiteral("amount") << jsonFixture("{'amount': 'abc'}") << qint64(0);
    QTest::newRow("discount under a late alias")
        << QStringLiteral("discount") << jsonFixture("{'pdiscount': '1.2'}") << qint64(120);
    QTest::newRow("refund list sums each item in cents")
        << QStringLiteral("refund") << jsonFixture("{'RefundList': [{'amount': 1.5}, {'Amount': '2'}]}") << qint64(350);
    QTest::newRow("lower-case refund list")
        << QStringLiteral("refund") << jsonFixture("{'refundList': [{'amount': 0.3}]}") << qint64(30);
    // A total of 0 is a present value, so the 150 cents in the list are not added. Only a missing
    // or null total lets the list count.
    QTest::newRow("refund total present, lists ignored")
        << QStringLiteral("refund") << jsonFixture("{'refundAmount': 0, 'RefundList': [{'amount': 1.5}]}") << qint64(0);
    // The presence of the fixed fee key decides here, even when its value is null. The rate fee of
    // 60 cents is then not used, unlike in other lookups, where null counts as absent.
    QTest::newRow("null fixed fee replaces the rate fee")
        << QStringLiteral("fee") << jsonFixture("{'FixedFee': null, 'fee': 0.6}") << qint64(0);
    QTest::newRow("fixed fee is not prorated") << QStringLiteral("fee")
                                               << jsonFixture("{'fixedFee': 0.6, 'status': 'refund', 'amountCents': "
                                                              "10000, 'refundAmount': 40}")
                                               << qint64(60);
    // The fee shrinks with the part of the amount that was kept: 10000 - 4000 leaves 6000, and 60
    // × 6000 / 10000 = 36. The fixed fee above and the paid order below have the same refund and
    // keep the full 60, so both the kind of fee and the refunded status matter.
    QTest::newRow("refunded fee prorated")
        << QStringLiteral("fee")
        << jsonFixture("{'fee': 0.6, 'status': 'refund', 'amountCents': 10000, 'refundAmount': 40}") << qint64(36);
    QTest::newRow("paid fee whole") << QStringLiteral("fee")
                                    << jsonFixture("{'fee': 0.6, 'status': 'paid', 'amountCents': 10000, "
                                                   "'refundAmount': 40}")
                                    << qint64(60);
    // A refund of 2000 cents against 1000 would leave a negative remainder, so the fee stops at 0.
    QTest::newRow("refund beyond the amount leaves no fee")
        << QStringLiteral("fee") << jsonFixture("{'fee': 0.6, 'status': 2, 'amountCents': 1000, 'refundAmount': 20}")
        << qint64(0);
    QTest::newRow("group order amount") << QStringLiteral("groupOrder") << jsonFixture("{'dealValue': '39.9'}")
                                        << qint64(3990);
    QTest::newRow("group actual amount given")
        << QStringLiteral("groupActual") << jsonFixture("{'orderAmount': 50, 'payAmount': '45.5'}") << qint64(4550);
    // Without an actual amount, both discounts come off the order amount: 5000 - 500 - 200 = 4300.
    QTest::newRow("group actual amount from the discounts")
        << QStringLiteral("groupActual") << jsonFixture("{'orderAmount': 50, 'mdiscount': 5, 'PlatformDiscount': 2}")
        << qint64(4300);
    // Blank text counts as not given, so the order amount less its discounts is used, here 5000
    // less nothing. Reading the blank as 0 would wipe out the amount.
    QTest::newRow("blank actual amount falls back")
        << QStringLiteral("groupActual") << jsonFixture("{'orderAmount': 50, 'payAmount': ' '}") << qint64(5000);
    QTest::newRow("discounts beyond the amount give 0")
        << QStringLiteral("groupActual") << jsonFixture("{'orderAmount': 5, 'Mdiscount': 4, 'pDiscount': 3}")
        << qint64(0);
}

void tst_OrderRecordReaders::moneyFields()
{
    QFETCH(QString, reader);
    QFETCH(QJsonObject, record);
    QFETCH(qint64, cents);

    QCOMPARE(readCentsByName(reader, record), cents);
}

// Payment status becomes 0 for waiting, 1 for paid and 2 for refunded, from words or from digits
// as text. A missing status counts as paid, and another number such as 3 passes through unchanged.
// Known channels map to wx, alipay or unionpay whatever the case and surrounding spaces; an
// unknown one is kept in lower case, and none at all gives an empty code.
void tst_OrderRecordReaders::paymentCodes_data()
{
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("channel");

    QTest::newRow("waiting, WeChat") << jsonFixture("{'status': 'WAIT_PAY', 'payType': 'WeChat'}") << 0
                                     << QStringLiteral("wx");
    QTest::newRow("refunded, 微信 text") << jsonFixture("{'Status': 'REFUNDED', 'PaymentStr': '微信支付'}") << 2
                                         << QStringLiteral("wx");
    QTest::newRow("success, Alipay") << jsonFixture("{'status': 'SUCCESS', 'channel': ' ALIPAY '}") << 1
                                     << QStringLiteral("alipay");
    QTest::newRow("no status, 云闪付") << jsonFixture("{'paymentMethod': '云闪付'}") << 1 << QStringLiteral("unionpay");
    QTest::newRow("number passes through, unpay")
        << jsonFixture("{'status': 3, 'PayType': 'unpay'}") << 3 << QStringLiteral("unionpay");
    QTest::newRow("text 0 pending, other channel kept lower-cased")
        << jsonFixture("{'payStatus': '0', 'Channel': 'Lakala'}") << 0 << QStringLiteral("lakala");
    QTest::newRow("text 2 refunded") << jsonFixture("{'state': '2'}") << 2 << QString();
}

void tst_OrderRecordReaders::paymentCodes()
{
    QFETCH(QJsonObject, order);
    QFETCH(int, status);
    QFETCH(QString, channel);

    QCOMPARE(paymentStatusCode(order), status);
    QCOMPARE(paymentChannelCode(order), channel);
}

// Status 1 means reversed here and 2 does not, the opposite of what payment orders might suggest.
// A count that is missing or 0 reads as 1, so a valid record stands for at least one coupon.
void tst_OrderRecordReaders::groupRecordFields_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");

    QTest::newRow("美团 text, status 1") << jsonFixture("{'platform': '美团点评', 'status': 1}") << QStringLiteral("mt")
                                         << true << 1 << QStringLiteral("美团");
    QTest::newRow("DOUYIN source, status text 1") << jsonFixture("{'source': 'DOUYIN', 'Status': '1', 'count': 3}")
                                                  << QStringLiteral("dy") << true << 3 << QStringLiteral("抖音");
    QTest::newRow("type 1, refunded") << jsonFixture("{'type': 1, 'status': 'REFUNDED'}") << QStringLiteral("mt")
                                      << true << 1 << QStringLiteral("美团");
    QTest::newRow("type 3 is Douyin, status 2 kept") << jsonFixture("{'type': 3, 'status': 2, 'count': 0}")
                                                     << QStringLiteral("dy") << false << 1 << QStringLiteral("抖音");
    // couponType 3 does not mean Douyin the way type 3 does in the row above; the eleven-digit
    // code makes this record Meituan. The next row has the coupon type alone and so gets no
    // platform.
    QTest::newRow("eleven-digit code") << jsonFixture("{'couponType': 3, 'code': '12345678901'}")
                                       << QStringLiteral("mt") << false << 1 << QStringLiteral("美团");
    QTest::newRow("coupon type alone") << jsonFixture("{'couponType': 3}") << QString() << false << 1
                                       << QStringLiteral("团购");
    QTest::newRow("fifteen digits are no Meituan code")
        << jsonFixture("{'ticketCode': '123456789012345', 'StatusStr': '已撤销'}") << QString() << true << 1
        << QStringLiteral("团购");
    QTest::newRow("revoke in any case") << jsonFixture("{'statusText': 'Revoked', 'useCount': '2'}") << QString()
                                        << true << 2 << QStringLiteral("团购");
}

void tst_OrderRecordReaders::groupRecordFields()
{
    QFETCH(QJsonObject, record);
    QFETCH(QString, platform);
    QFETCH(bool, reversed);
    QFETCH(int, count);
    QFETCH(QString, name);

    QCOMPARE(groupPlatformCode(record), platform);
    QCOMPARE(groupRecordReversed(record), reversed);
    QCOMPARE(groupVerifyCount(record), count);
    // The name is derived from the code just read and not from the record, and an empty code gives
    // the general name 团购.
    QCOMPARE(groupPlatformName(groupPlatformCode(record)), name);
}

void tst_OrderRecordReaders::recordsArray_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QJsonArray>("records");

    const QJsonArray two { QJsonObject { { QStringLiteral("id"), 1 } }, QJsonObject { { QStringLiteral("id"), 2 } } };
    // The same two records as JSON text, for answers in which a list arrives as a string inside
    // another value.
    const QString twoText = QString::fromUtf8(QJsonDocument(two).toJson(QJsonDocument::Compact));
    QTest::newRow("array") << QJsonValue(two) << two;
    QTest::newRow("records inside data") << QJsonValue(
        QJsonObject { { QStringLiteral("data"), QJsonObject { { QStringLiteral("records"), two } } } })
                                         << two;
    // The leading spaces make sure that whitespace before the bracket does not stop the text from
    // being recognized as JSON.
    QTest::newRow("data holds array text")
        << QJsonValue(QJsonObject { { QStringLiteral("data"), QStringLiteral("  ") + twoText } }) << two;
    // An empty array under one key does not end the search; the filled one under another key is
    // used.
    QTest::newRow("empty list, rows used")
        << QJsonValue(QJsonObject { { QStringLiteral("list"), QJsonArray() }, { QStringLiteral("rows"), two } }) << two;
    QTest::newRow("object text") << QJsonValue(QStringLiteral("{\"Items\":%1}").arg(twoText)) << two;
    QTest::newRow("broken text") << QJsonValue(QStringLiteral("[{")) << QJsonArray();
    QTest::newRow("plain text") << QJsonValue(QStringLiteral("records")) << QJsonArray();
    QTest::newRow("number") << QJsonValue(3) << QJsonArray();
}

void tst_OrderRecordReaders::recordsArray()
{
    QFETCH(QJsonValue, value);
    QFETCH(QJsonArray, records);

    QCOMPARE(extractRecordsArray(value), records);
}

void tst_OrderRecordReaders::recordsArrayStopsAtDeepNesting()
{
    // The innermost array holds an element, so an empty result cannot come from merely finding an
    // empty list at the bottom.
    QJsonValue value = QJsonArray { 1 };
    // Wraps the value from the inside out, 200 objects deep. The reader has to give up before it
    // reaches the array, which bounds its descent on extreme input. The exact limit is not fixed
    // by this test, only that it lies below this depth.
    for (int i = 0; i < 200; ++i)
        value = QJsonObject { { QStringLiteral("data"), value } };
    QVERIFY(extractRecordsArray(value).isEmpty());
}

void tst_OrderRecordReaders::shopIds_data()
{
    QTest::addColumn<QString>("terminals");
    QTest::addColumn<qint64>("fallback");
    QTest::addColumn<QList<qint64>>("ids");

    // The first terminal has shopId 0, so its storeId 7 is used. The text "7" repeats that id and
    // is dropped, merchantId supplies 9, and the entry that is no object is skipped.
    const QString three = QStringLiteral(R"([{"shopId":0,"storeId":7},{"shopId":"7"},{"merchantId":9},"x"])");
    QTest::newRow("ids once, in order") << three << qint64(5) << QList<qint64> { 7, 9 };
    QTest::newRow("wrapped list") << QStringLiteral(R"({"data":{"list":[{"ShopId":4}]}})") << qint64(5)
                                  << QList<qint64> { 4 };
    QTest::newRow("no terminals, fallback") << QStringLiteral("[]") << qint64(5) << QList<qint64> { 5 };
    // A fallback of 0 is no valid id, so the result is an empty list and not one holding 0.
    QTest::newRow("no terminals, no fallback") << QStringLiteral("[]") << qint64(0) << QList<qint64> {};
    QTest::newRow("unreadable text") << QStringLiteral("not json") << qint64(5) << QList<qint64> { 5 };
}

void tst_OrderRecordReaders::shopIds()
{
    QFETCH(QString, terminals);
    QFETCH(qint64, fallback);
    QFETCH(QList<qint64>, ids);

    // The fallback is used only when the terminals yield no id at all; it is not added to ids that
    // were found, as the first two rows show with their unused 5.
    QCOMPARE(shopIdsFromTerminals(terminals, fallback), ids);
}

QTEST_GUILESS_MAIN(tst_OrderRecordReaders)
#include "tst_OrderRecordReaders.moc"
