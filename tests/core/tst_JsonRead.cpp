/*
 * Pins down the tolerant JSON readers, from parsing a single text up to searching nested objects.
 * The field readers take a list of alias keys and return the first usable value in list order,
 * passing over values of the wrong kind and ending in zero, an empty result or a given fallback.
 * The readers differ in what they call usable, so similar-looking rows have different results.
 * Most tests are tables in which each row parses its own JSON text, so rows do not affect one
 * another.
 */
#include "core/JsonRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Text that does not parse gives an empty object without any error, so a typing mistake in a
// literal would show up only as missing keys.
QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Aliases used by the table tests: lower camel, upper camel and snake case of one field.
constexpr std::array<QLatin1StringView, 3> amountKeys { "payAmount"_L1, "PayAmount"_L1, "pay_amount"_L1 };
// The order matters: the nested search goes into payload before order, and into order before data.
constexpr std::array<QLatin1StringView, 3> wrapperKeys { "payload"_L1, "order"_L1, "data"_L1 };

} // namespace

class tst_JsonRead : public QObject {
    Q_OBJECT
private slots:
    void parseInt64Text_data();
    void parseInt64Text();
    void parseInt32TextRange();
    void parseDecimalText_data();
    void parseDecimalText();
    void numberToInt64_data();
    void numberToInt64();
    void readInt64_data();
    void readInt64();
    void readDouble_data();
    void readDouble();
    void readBool_data();
    void readBool();
    void readNonEmptyString_data();
    void readNonEmptyString();
    void readText_data();
    void readText();
    void readObjectAnyAndContains();
    void readNestedText_data();
    void readNestedText();
    void nestedSearchStopsAtDepthLimit();
    void jsonObjectFromText_data();
    void jsonObjectFromText();
    void mergeKeepsTargetForNulls();
};

void tst_JsonRead::parseInt64Text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits") << "42" << true << qint64(42);
    QTest::newRow("blanks") << "  42\t" << true << qint64(42);
    QTest::newRow("negative") << "-7" << true << qint64(-7);
    QTest::newRow("plus") << "+7" << true << qint64(7);
    QTest::newRow("max") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("min") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    // One above the maximum is refused, not clamped; numberToInt64 treats numbers out of range
    // differently.
    QTest::newRow("overflow") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("decimal") << "12.5" << false << qint64(0);
    // Integer text takes digits and a sign only, even though 1e3 is a whole number;
    // parseDecimalText does accept exponents.
    QTest::newRow("exponent") << "1e3" << false << qint64(0);
    QTest::newRow("hex") << "0x1F" << false << qint64(0);
    QTest::newRow("group") << "1,234" << false << qint64(0);
    QTest::newRow("inner blank") << "1 2" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    // These characters are digits in Unicode, but only the ASCII ones count.
    QTest::newRow("full-width digits") << "１２" << false << qint64(0);
}

void tst_JsonRead::parseInt64Text()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    const std::optional<qint64> result = JsonRead::parseInt64Text(text);
    QCOMPARE(result.has_value(), ok);
    // The value column counts only for accepted rows, and reading an empty optional would be
    // undefined behaviour.
    if (ok)
        QCOMPARE(*result, value);
}

void tst_JsonRead::parseInt32TextRange()
{
    QCOMPARE(JsonRead::parseInt32Text(u"2147483647"), std::optional<qint32>(2147483647));
    QCOMPARE(JsonRead::parseInt32Text(u"-2147483648"), std::optional<qint32>(std::numeric_limits<qint32>::min()));
    // One above the 32-bit maximum: it fits in 64 bits, so the narrower range has to be checked
    // separately.
    QVERIFY(!JsonRead::parseInt32Text(u"2147483648").has_value());
    QVERIFY(!JsonRead::parseInt32Text(u"12.5").has_value());
}

void tst_JsonRead::parseDecimalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "8" << true << 8.0;
    QTest::newRow("decimal") << " 12.30 " << true << 12.3;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("exponent") << "1.5e2" << true << 150.0;
    QTest::newRow("negative") << "-0.125" << true << -0.125;
    QTest::newRow("group separator") << "1,234.00" << false << 0.0;
    // A comma is neither a group separator nor a decimal point, so 12,5 is refused instead of
    // being read as 12.5 or 125.
    QTest::newRow("decimal comma") << "12,5" << false << 0.0;
    QTest::newRow("inf") << "inf" << false << 0.0;
    QTest::newRow("nan") << "nan" << false << 0.0;
    // The largest double is about 1.8e308, so 1e400 has no finite value and is refused.
    QTest::newRow("overflow") << "1e400" << false << 0.0;
    QTest::newRow("letters") << "twelve" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void tst_JsonRead::parseDecimalText()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::optional<double> result = JsonRead::parseDecimalText(text);
    QCOMPARE(result.has_value(), ok);
    if (ok)
        QCOMPARE(*result, value);
}

void tst_JsonRead::numberToInt64_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("value");
    QTest::newRow("truncates") << QByteArray(R"({"v":12.9})") << qint64(12);
    QTest::newRow("negative truncates toward zero") << QByteArray(R"({"v":-3.5})") << qint64(-3);
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Getting it back
    // unchanged shows that integers are not read through double.
    QTest::newRow("beyond 2^53 keeps digits") << QByteArray(R"({"v":9007199254740993})") << qint64(9007199254740993);
    QTest::newRow("max") << QByteArray(R"({"v":9223372036854775807})") << std::numeric_limits<qint64>::max();
    // Numbers out of range end at the nearest limit. A plain cast of 1e300 to qint64 would be
    // undefined behaviour in C++.
    QTest::newRow("saturates") << QByteArray(R"({"v":1e300})") << std::numeric_limits<qint64>::max();
    QTest::newRow("saturates low") << QByteArray(R"({"v":-1e300})") << std::numeric_limits<qint64>::min();
}

void tst_JsonRead::numberToInt64()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, value);
    QCOMPARE(JsonRead::numberToInt64(QJsonDocument::fromJson(json).object().value("v"_L1)), value);
}

void tst_JsonRead::readInt64_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("value");
    QTest::newRow("lower camel") << QByteArray(R"({"payAmount":5})") << qint64(5);
    QTest::newRow("upper camel") << QByteArray(R"({"PayAmount":6})") << qint64(6);
    QTest::newRow("snake") << QByteArray(R"({"pay_amount":7})") << qint64(7);
    // The order of the alias list decides, not the order in the document: pay_amount is written
    // first, yet payAmount is the first alias, so the result is 5.
    QTest::newRow("alias order decides") << QByteArray(R"({"pay_amount":7,"payAmount":5})") << qint64(5);
    QTest::newRow("numeric text") << QByteArray(R"({"payAmount":" 42 "})") << qint64(42);
    // Zero is a found value. Taking it for a missing one would return 9 from the next alias.
    QTest::newRow("zero is a value") << QByteArray(R"({"payAmount":0,"PayAmount":9})") << qint64(0);
    QTest::newRow("negative is a value") << QByteArray(R"({"payAmount":-4,"PayAmount":9})") << qint64(-4);
    QTest::newRow("bad text falls through") << QByteArray(R"({"payAmount":"x","PayAmount":"9"})") << qint64(9);
    // Decimal text is unusable as an integer, so it is passed over instead of being cut to 1, and
    // the next alias supplies 2.
    QTest::newRow("decimal text falls through") << QByteArray(R"({"payAmount":"1.5","PayAmount":2})") << qint64(2);
    QTest::newRow("null falls through") << QByteArray(R"({"payAmount":null,"PayAmount":3})") << qint64(3);
    QTest::newRow("bool falls through") << QByteArray(R"({"payAmount":true,"PayAmount":3})") << qint64(3);
    QTest::newRow("object falls through") << QByteArray(R"({"payAmount":{"v":1},"pay_amount":8})") << qint64(8);
    // Only the object's own keys are read; readNestedText is the reader that goes into wrappers.
    QTest::newRow("not nested") << QByteArray(R"({"data":{"payAmount":5}})") << qint64(0);
    // A missing field and a real zero both give 0, so a caller that must tell them apart needs
    // containsAnyKey.
    QTest::newRow("none") << QByteArray(R"({"other":5})") << qint64(0);
}

void tst_JsonRead::readInt64()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, value);
    QCOMPARE(JsonRead::readInt64(QJsonDocument::fromJson(json).object(), amountKeys), value);
}

void tst_JsonRead::readDouble_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("value");
    QTest::newRow("number") << QByteArray(R"({"PayAmount":12.5})") << 12.5;
    QTest::newRow("text") << QByteArray(R"({"pay_amount":" 12.30 "})") << 12.3;
    // The whole text must be a number: reading 1 from the part before the comma would be wrong,
    // although the next alias happens to hold 1 as well.
    QTest::newRow("grouped text falls through") << QByteArray(R"({"payAmount":"1,234.00","PayAmount":1})") << 1.0;
    QTest::newRow("zero number is a value") << QByteArray(R"({"payAmount":0,"PayAmount":1})") << 0.0;
    QTest::newRow("none") << QByteArray(R"({})") << 0.0;
}

void tst_JsonRead::readDouble()
{
    QFETCH(QByteArray, json);
    QFETCH(double, value);
    // QCOMPARE allows doubles a tiny relative difference, but next to 0.0 that leaves no room, so
    // the rows expecting zero need an exact zero.
    QCOMPARE(JsonRead::readDouble(QJsonDocument::fromJson(json).object(), amountKeys), value);
}

// Except in the last row, the fallback is the opposite of the expected value, so a reader that
// merely returned the fallback would fail.
void tst_JsonRead::readBool_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<bool>("value");
    QTest::newRow("true") << QByteArray(R"({"enabled":true})") << false << true;
    QTest::newRow("false") << QByteArray(R"({"Enabled":false})") << true << false;
    QTest::newRow("number 1") << QByteArray(R"({"is_enabled":1})") << false << true;
    QTest::newRow("number 0") << QByteArray(R"({"enabled":0})") << true << false;
    QTest::newRow("text TRUE") << QByteArray(R"({"enabled":" TRUE "})") << false << true;
    QTest::newRow("text 0") << QByteArray(R"({"enabled":"0"})") << true << false;
    // Only 0 and 1 count as booleans: 2 is passed over instead of being taken as true.
    QTest::newRow("other number falls through") << QByteArray(R"({"enabled":2,"Enabled":true})") << false << true;
    QTest::newRow("other text falls through")
        << QByteArray(R"({"enabled":"yes please","Enabled":"false"})") << true << false;
    // A null is passed over like a missing key, which leaves the fallback.
    QTest::newRow("fallback") << QByteArray(R"({"enabled":null})") << true << true;
}

void tst_JsonRead::readBool()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, fallback);
    QFETCH(bool, value);
    QCOMPARE(JsonRead::readBool(
                 QJsonDocument::fromJson(json).object(), { "enabled"_L1, "Enabled"_L1, "is_enabled"_L1 }, fallback),
        value);
}

void tst_JsonRead::readNonEmptyString_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("value");
    QTest::newRow("trimmed") << QByteArray(R"({"payAmount":"  A1 "})") << "A1";
    QTest::newRow("blank falls through") << QByteArray(R"({"payAmount":"  ","PayAmount":"B"})") << "B";
    // Numbers are not turned into text here: 12 is passed over, PayAmount is absent, and C comes
    // from the third alias. readText would return 12.
    QTest::newRow("number counts as empty") << QByteArray(R"({"payAmount":12,"pay_amount":"C"})") << "C";
    QTest::newRow("bool counts as empty") << QByteArray(R"({"payAmount":true})") << "";
    QTest::newRow("array counts as empty") << QByteArray(R"({"payAmount":["x"]})") << "";
    // The bytes are written as escapes, which needs an ordinary literal; a raw string would keep
    // the backslashes as text.
    QTest::newRow("unicode blanks trimmed")
        << QByteArray("{\"payAmount\":\"\xE3\x80\x80\xE5\xBE\xAE\xE4\xBF\xA1\"}") << QStringLiteral("微信");
}

void tst_JsonRead::readNonEmptyString()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, value);
    QCOMPARE(JsonRead::readNonEmptyString(QJsonDocument::fromJson(json).object(), amountKeys), value);
}

void tst_JsonRead::readText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("value");
    QTest::newRow("string") << QByteArray(R"({"payAmount":" x "})") << "x";
    // Numbers become text through the integer rule, so 12.9 turns into 12 with no rounding up.
    QTest::newRow("number truncated") << QByteArray(R"({"payAmount":12.9})") << "12";
    QTest::newRow("negative number") << QByteArray(R"({"payAmount":-3.5})") << "-3";
    // The number 0 gives the text 0, which is not blank, so the search stops there.
    QTest::newRow("zero number") << QByteArray(R"({"payAmount":0,"PayAmount":"y"})") << "0";
    QTest::newRow("blank falls through") << QByteArray(R"({"payAmount":" ","PayAmount":7})") << "7";
    QTest::newRow("bool falls through") << QByteArray(R"({"payAmount":false,"pay_amount":"z"})") << "z";
    QTest::newRow("large integer exact") << QByteArray(R"({"payAmount":9007199254740993})") << "9007199254740993";
}

void tst_JsonRead::readText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, value);
    QCOMPARE(JsonRead::readText(QJsonDocument::fromJson(json).object(), amountKeys), value);
}

void tst_JsonRead::readObjectAnyAndContains()
{
    // The first alias holds a string and is passed over, so the second one's object is returned.
    // The third is ignored, since objects are not merged.
    const QJsonObject o = obj(R"({"payAmount":"x","PayAmount":{"a":1},"pay_amount":{"b":2}})");
    QCOMPARE(JsonRead::readObjectAny(o, amountKeys), obj(R"({"a":1})"));
    // An array is not an object, so the result is empty.
    QVERIFY(JsonRead::readObjectAny(obj(R"({"payAmount":[1]})"), amountKeys).isEmpty());

    // Only the presence of the key counts, so a null value is enough here although the readers
    // would pass over it.
    QVERIFY(JsonRead::containsAnyKey(obj(R"({"pay_amount":null})"), amountKeys));
    QVERIFY(!JsonRead::containsAnyKey(obj(R"({"amount":1})"), amountKeys));
}

void tst_JsonRead::readNestedText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("value");
    QTest::newRow("top level") << QByteArray(R"({"orderNo":"T1","order":{"orderNo":"N1"}})") << "T1";
    // The object's own keys come first, and a blank value there does not end the search but sends
    // it into the wrappers.
    QTest::newRow("blank top level goes nested") << QByteArray(R"({"orderNo":" ","order":{"orderNo":"A1"}})") << "A1";
    // Only strings count, as in readNonEmptyString, so the number 12 does not hide the nested B2.
    QTest::newRow("number skipped") << QByteArray(R"({"orderNo":12,"data":{"order_no":"B2"}})") << "B2";
    QTest::newRow("wrapper order") << QByteArray(R"({"data":{"orderNo":"D"},"payload":{"orderNo":"P"}})") << "P";
    // A wrapper is searched to the bottom before the next one is tried: payload leads to its inner
    // order and finds deep, although the outer order holds a value one level higher.
    QTest::newRow("depth first") << QByteArray(
        R"({"payload":{"order":{"orderNo":"deep"}},"order":{"orderNo":"shallow"}})")
                                 << "deep";
    QTest::newRow("wrapper not an object") << QByteArray(R"({"payload":"x","data":{"OrderNo":"C"}})") << "C";
    QTest::newRow("none") << QByteArray(R"({"order":{"id":1}})") << "";
}

void tst_JsonRead::readNestedText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, value);
    QCOMPARE(JsonRead::readNestedText(
                 QJsonDocument::fromJson(json).object(), { "orderNo"_L1, "OrderNo"_L1, "order_no"_L1 }, wrapperKeys),
        value);
}

void tst_JsonRead::nestedSearchStopsAtDepthLimit()
{
    QJsonObject reachable { { "orderNo", "found" } };
    // Each pass wraps the object once more, so the value ends up exactly MaxNestingDepth levels
    // down. After two passes it would be data, data, orderNo.
    for (int i = 0; i < JsonRead::MaxNestingDepth; ++i)
        reachable = QJsonObject { { "data", reachable } };
    QCOMPARE(JsonRead::readNestedText(reachable, { "orderNo"_L1 }, wrapperKeys), QStringLiteral("found"));

    // One more wrapper takes the value past the limit, and it is reported as not found. The two
    // checks together fix the limit as inclusive.
    const QJsonObject tooDeep { { "data", reachable } };
    QCOMPARE(JsonRead::readNestedText(tooDeep, { "orderNo"_L1 }, wrapperKeys), QString());
}

void tst_JsonRead::jsonObjectFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("keys");
    QTest::newRow("object") << R"(  {"a":1,"b":2} )" << 2;
    // The key count shows which case was taken: two elements in an array still give 0, because
    // only an object at the top level is accepted.
    QTest::newRow("array") << "[1,2]" << 0;
    QTest::newRow("broken") << R"({"a":)" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("scalar") << "12" << 0;
}

void tst_JsonRead::jsonObjectFromText()
{
    QFETCH(QString, text);
    QFETCH(int, keys);
    QCOMPARE(JsonRead::jsonObjectFromText(text).size(), keys);
}

void tst_JsonRead::mergeKeepsTargetForNulls()
{
    QJsonObject target = obj(R"({"a":1,"b":"keep","c":true})");
    // The first argument is changed in place: a is replaced, d is added, c stays because the
    // source lacks it, and b stays because a null does not erase an existing value.
    JsonRead::mergeJsonObject(target, obj(R"({"a":2,"b":null,"d":[1]})"));
    QCOMPARE(target, obj(R"({"a":2,"b":"keep","c":true,"d":[1]})"));
}

QTEST_GUILESS_MAIN(tst_JsonRead)
#include "tst_JsonRead.moc"
