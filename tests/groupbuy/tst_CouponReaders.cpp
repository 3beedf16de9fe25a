/*
 * Pins how coupon codes, coupon detail JSON and use-record replies are read. The tables pair an
 * input with its expected result, and the detail rows are written as JSON text and parsed just
 * before the call. Several rows differ in one respect only, such as the coupon type, to fix which
 * source wins when a detail offers more than one.
 */
#include "groupbuy/CouponReaders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text that does not parse, or whose top level is an array, gives an empty object, so a typo in a
// row behaves like "{}" instead of failing here.
QJsonObject couponObject(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Qt Test runs the private slots as tests; one ending in _data fills the table for the slot named
// before the suffix, which then runs once per row. QFETCH needs the same column name and type as
// addColumn.
class tst_CouponReaders : public QObject {
    Q_OBJECT

private slots:
    void codes_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("normalized");
        QTest::addColumn<bool>("ticket");
        QTest::addColumn<bool>("malformed");
        // Without blanks this is 818 plus twelve characters, fifteen in all. Letter case is kept.
        QTest::newRow("ticket with blanks") << u" 818 abcd efgh 1234 "_s << u"818abcdefgh1234"_s << true << false;
        // The 818 prefix with a wrong length makes a code malformed; without that prefix, as in
        // the last row, it is neither a ticket nor malformed.
        QTest::newRow("short ticket") << u"818 1234"_s << u"8181234"_s << false << true;
        QTest::newRow("long ticket") << u"818AAAAAAAAAAAAA"_s << u"818AAAAAAAAAAAAA"_s << false << true;
        QTest::newRow("Meituan") << u"\t12 34\n"_s << u"1234"_s << false << false;
    }
    void codes()
    {
        QFETCH(QString, input);
        QFETCH(QString, normalized);
        QFETCH(bool, ticket);
        QFETCH(bool, malformed);
        QCOMPARE(normalizeCouponCode(input), normalized);
        QCOMPARE(isZelCouponCode(input), ticket);
        QCOMPARE(isMalformedZelCouponCode(input), malformed);
    }

    void availableCount_data()
    {
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("expected");
        // Unused times are summed over the certificates: (5 - 2) + (3 - 3) = 3.
        QTest::newRow("Douyin certificates 5/2 and 3/3") << QByteArray(
            "{\"OriginalResponse\":{\"certificates\":[{\"time_card\":{\"times_count\":5,\"times_used\":2}},"
            "{\"time_card\":{\"times_count\":3,\"times_used\":3}}]}}")
                                                         << u"DY1"_s << 2 << 3;
        // Here the response is a string holding JSON, so it has to be parsed a second time, and
        // its keys are in camel case: 4 - 1 = 3.
        QTest::newRow("certificates as quoted text") << QByteArray(
            "{\"originalResponse\":\"{\\\"certificates\\\":[{\\\"timesCount\\\":4,\\\"timesUsed\\\":1}]}\"}")
                                                     << u"DY1"_s << 2 << 3;
        // The list splits at the full-width comma and the semicolon into A1, B2 and C3, and for
        // type 2 those three outrank the Count of 2.
        QTest::newRow("Douyin code list")
            << QByteArray("{\"CouponCodes\":\"A1，B2;C3\",\"Count\":2}") << u"DY1"_s << 2 << 3;
        // Same detail as the row above, but with type 1 the Count of 2 wins over the three listed
        // codes.
        QTest::newRow("Meituan explicit count first")
            << QByteArray("{\"CouponCodes\":\"A1，B2;C3\",\"Count\":2}") << u"MT1"_s << 1 << 2;
        // Type 0 leaves the choice to the code: an upper-case HTTPS link is enough for the two
        // listed codes to beat the count of 5.
        QTest::newRow("short link counts as Douyin")
            << QByteArray("{\"codes\":[\"a\",\"b\"],\"count\":5}") << u"HTTPS://v.example/x"_s << 0 << 2;
        // With nothing to count, the result is 1, not 0.
        QTest::newRow("nothing") << QByteArray("{}") << u"MT1"_s << 1 << 1;
    }
    void availableCount()
    {
        QFETCH(QByteArray, detail);
        QFETCH(QString, code);
        QFETCH(int, type);
        QFETCH(int, expected);
        QCOMPARE(availableCouponCount(couponObject(detail), code, type), expected);
    }

    void detailTexts()
    {
        QCOMPARE(couponTypeText(couponObject("{\"CouponType\":1}")), u"套餐券"_s);
        QCOMPARE(couponTypeText(couponObject("{\"CouponType\":2}")), u"代金券"_s);
        QCOMPARE(couponTypeText(couponObject("{}")), u"暂无"_s);
        // The type in the detail decides, although the type argument is 0. The next checks drop it
        // and fall back on the code, then on verify_token, and finally on 美团.
        QCOMPARE(couponPlatformText(couponObject("{\"type\":2}"), u"X"_s, 0), u"抖音"_s);
        QCOMPARE(couponPlatformText(couponObject("{}"), u"818AAAAAAAAAAAA"_s, 0), u"NorvalyZelmart"_s);
        QCOMPARE(
            couponPlatformText(couponObject("{\"OriginalResponse\":{\"verify_token\":\"t\"}}"), u"X"_s, 0), u"抖音"_s);
        QCOMPARE(couponPlatformText(couponObject("{}"), u"X"_s, 0), u"美团"_s);

        // DealValue is in hundredths, so 1990 reads as 19.90.
        const QJsonObject detail = couponObject("{\"DealValue\":1990,\"Code\":\"kept\"}");
        // The line breaks on both sides make sure the value has a line to itself.
        QVERIFY(couponSummaryText(detail, u"DY1"_s, 2, 1).contains(u"\n券面值：19.90\n"_s));
        const QJsonObject coupon = QJsonDocument::fromJson(couponDetailJson(detail, u"DY1"_s, 2, 0).toUtf8()).object();
        // Keys are case-sensitive, so the "Code" in the input has no bearing on this check.
        QVERIFY(!coupon.contains(u"code"_s));
        QCOMPARE(coupon.value(u"_availableCount"_s).toInt(), 1);
        QCOMPARE(coupon.value(u"_dealValueText"_s).toString(), u"19.90"_s);
        QCOMPARE(coupon.value(u"_platformText"_s).toString(), u"抖音"_s);
    }

    void useRecordIds_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qlonglong>("expected");
        // The nested recordId of 7 wins over the outer id of 5.
        QTest::newRow("nested container first") << QByteArray("{\"id\":5,\"data\":{\"recordId\":7}}") << 7LL;
        // The first record has no id, so the search goes on to the second, where the text "12" is
        // read as a number.
        QTest::newRow("array of records") << QByteArray("[{\"x\":1},{\"useRecordId\":\"12\"}]") << 12LL;
        QTest::newRow("none") << QByteArray("{\"name\":\"a\"}") << 0LL;
    }
    void useRecordIds()
    {
        QFETCH(QByteArray, data);
        QFETCH(qlonglong, expected);
        const QJsonDocument document = QJsonDocument::fromJson(data);
        // object() on an array document is empty, so without this choice the array row would find
        // no id.
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        QCOMPARE(extractUseRecordId(value, paymentUseRecordIdKeys()), expected);
        // The blanks around the code are dropped, so differently spaced input yields the same key.
        QCOMPARE(couponInFlightKey(12, 2, u" AB12 "_s), u"12:2:AB12"_s);
    }
};

// No application object is created, so a test added here cannot rely on one.
QTEST_APPLESS_MAIN(tst_CouponReaders)
#include "tst_CouponReaders.moc"
