/*
 * Pins down how the helpers read JSON whose members may be missing, blank or given as text: which
 * values count, where they are looked for, and how numbers round and saturate. Rows carry JSON
 * text that object() or member() parses, or ready QJsonValues where C++ is needed, as for NaN.
 * jsonIntValue() cuts fractions off while jsonInt64Value() rounds them, so the two tables can't
 * share expectations.
 */
#include "backend/TolerantJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// The brackets let scalars and null be parsed like any other value; broken text would give an
// undefined value.
QJsonValue member(const QByteArray& json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}

} // namespace

class tst_TolerantJson : public QObject {
    Q_OBJECT

private slots:
    void meaningful_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("meaningful");
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("blank string") << QByteArray("\"  \"") << false;
        QTest::newRow("string") << QByteArray("\" a \"") << true;
        QTest::newRow("empty array") << QByteArray("[]") << false;
        QTest::newRow("array") << QByteArray("[0]") << true;
        QTest::newRow("empty object") << QByteArray("{}") << false;
        // The container's size counts, not what is in it: one member that is null is enough, as is
        // the single 0 in the array above.
        QTest::newRow("object") << QByteArray("{\"a\":null}") << true;
        QTest::newRow("false") << QByteArray("false") << true;
        QTest::newRow("zero") << QByteArray("0") << true;
    }
    void meaningful()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, meaningful);
        QCOMPARE(isMeaningfulJsonValue(member(json)), meaningful);
        // No JSON text spells an undefined value, so it is built directly instead of having a row.
        QVERIFY(!isMeaningfulJsonValue(QJsonValue(QJsonValue::Undefined)));
    }

    void firstValue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("expected");
        // The keys are tried in the order Amount, amount, id, Id, and 0 counts as a value, so the
        // text "5" is not reached.
        QTest::newRow("zero is meaningful") << QByteArray("{\"Amount\":0,\"amount\":\"5\"}") << QByteArray("0");
        QTest::newRow("empty id passes on") << QByteArray("{\"id\":\"\",\"Id\":7}") << QByteArray("7");
        QTest::newRow("blank id, no Id") << QByteArray("{\"id\":\"  \"}") << QByteArray("null");
        // The member id sits four levels down, below a, b, c and d; with one more level, in the
        // next row, the search gives up and returns null.
        QTest::newRow("depth 4 found") << QByteArray("{\"a\":{\"b\":{\"c\":{\"d\":{\"id\":4}}}}}") << QByteArray("4");
        QTest::newRow("depth 5 not") << QByteArray("{\"a\":{\"b\":{\"c\":{\"d\":{\"e\":{\"id\":5}}}}}}")
                                     << QByteArray("null");
        // The search finishes one member before the next, in sorted order: a leads to x and its id
        // 2 before b is looked at, though b's id 1 lies higher up.
        QTest::newRow("member-name order beats depth")
            << QByteArray("{\"b\":{\"id\":1},\"a\":{\"x\":{\"id\":2}}}") << QByteArray("2");
        QTest::newRow("array of objects") << QByteArray("{\"a\":3,\"b\":[1,{\"z\":0},{\"id\":9}]}") << QByteArray("9");
        QTest::newRow("own key wins") << QByteArray("{\"a\":{\"id\":1},\"id\":2}") << QByteArray("2");
        QTest::newRow("arrays of arrays skipped") << QByteArray("{\"a\":[[{\"id\":1}]]}") << QByteArray("null");
    }
    void firstValue()
    {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, expected);
        const QJsonValue found = firstJsonValue(object(json), { "Amount"_L1, "amount"_L1, "id"_L1, "Id"_L1 });
        // isNull() is false for an undefined value, so a search without a hit has to return a true
        // null.
        if (expected == "null")
            QVERIFY(found.isNull());
        else
            QCOMPARE(found, member(expected));
    }

    void intValue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("expected");
        QTest::newRow("blanks") << QByteArray("\" 12 \"") << 12;
        QTest::newRow("decimal text") << QByteArray("\"12.9\"") << 12;
        QTest::newRow("exponent text") << QByteArray("\"1e3\"") << 1000;
        // Text must be a number from end to end; a trailing unit gives 0, not 12.
        QTest::newRow("unit") << QByteArray("\"12元\"") << 0;
        QTest::newRow("true") << QByteArray("true") << 0;
        QTest::newRow("negative number") << QByteArray("-3.7") << -3;
        QTest::newRow("too large") << QByteArray("1e12") << std::numeric_limits<int>::max();
        QTest::newRow("too small text") << QByteArray("\"-99999999999\"") << std::numeric_limits<int>::min();
        // These 24 digits don't fit 64 bits either, and still end at the int limit instead of 0.
        QTest::newRow("huge text") << QByteArray("\"123456789012345678901234\"") << std::numeric_limits<int>::max();
    }
    void intValue()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, expected);
        QCOMPARE(jsonIntValue(QJsonObject { { u"n"_s, member(json) } }, { "n"_L1 }), expected);
    }

    void int64Value_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text half") << QJsonValue(u"12.5"_s) << qint64(13);
        QTest::newRow("negative half") << QJsonValue(-12.5) << qint64(-13);
        // Halves go away from zero: 2.5 gives 3, where rounding to even would give 2, and -12.5
        // gives -13.
        QTest::newRow("positive half") << QJsonValue(2.5) << qint64(3);
        QTest::newRow("integer text") << QJsonValue(u" 9007199254740993 "_s) << qint64(9007199254740993LL);
        QTest::newRow("whole number keeps digits")
            << QJsonDocument::fromJson("[9007199254740993]").array().at(0) << qint64(9007199254740993LL);
        QTest::newRow("saturates") << QJsonValue(1e30) << std::numeric_limits<qint64>::max();
        QTest::newRow("saturates low") << QJsonValue(-1e30) << std::numeric_limits<qint64>::min();
        QTest::newRow("NaN") << QJsonValue(std::nan("")) << qint64(0);
        QTest::newRow("words") << QJsonValue(u"abc"_s) << qint64(0);
        QTest::newRow("bool") << QJsonValue(true) << qint64(0);
    }
    void int64Value()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(jsonInt64Value(value), expected);
    }

    void doubleAndArray()
    {
        // Text in c is itself parsed as an array, the empty d passes on to e, and the word in f
        // gives an empty array.
        const QJsonObject record
            = object("{\"a\":\" 1.5 \",\"b\":\"x\",\"c\":\"[1,2]\",\"d\":[],\"e\":[3],\"f\":\"nope\"}");
        QCOMPARE(jsonDoubleValue(record, { "a"_L1 }), 1.5);
        QCOMPARE(jsonDoubleValue(record, { "b"_L1 }), 0.0);
        QCOMPARE(jsonArrayValue(record, { "c"_L1 }), QJsonArray({ 1, 2 }));
        QCOMPARE(jsonArrayValue(record, { "d"_L1, "e"_L1 }), QJsonArray({ 3 }));
        QVERIFY(jsonArrayValue(record, { "f"_L1 }).isEmpty());
    }

    void valueText_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("compound");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hundred") << QJsonValue(100) << false << u"100"_s;
        QTest::newRow("twelve and a half") << QJsonValue(12.5) << false << u"12.5"_s;
        // As a double this sum is 0.30000000000000004; the text must carry fewer digits and show
        // 0.3.
        QTest::newRow("float sum") << QJsonValue(0.1 + 0.2) << false << u"0.3"_s;
        QTest::newRow("ten to the sixteenth") << QJsonValue(1e16) << false << u"1e+16"_s;
        QTest::newRow("trimmed string") << QJsonValue(u" a "_s) << false << u"a"_s;
        QTest::newRow("bool") << QJsonValue(false) << false << u"false"_s;
        QTest::newRow("object not allowed") << QJsonValue(QJsonObject { { u"a"_s, 1 } }) << false << QString();
        QTest::newRow("object allowed") << QJsonValue(QJsonObject { { u"a"_s, 1 } }) << true << u"{\"a\":1}"_s;
        QTest::newRow("array allowed") << QJsonValue(QJsonArray { 1, 2 }) << true << u"[1,2]"_s;
        QTest::newRow("null") << QJsonValue() << true << QString();
    }
    void valueText()
    {
        QFETCH(QJsonValue, value);
        QFETCH(bool, compound);
        QFETCH(QString, expected);
        QCOMPARE(jsonValueText(value, compound), expected);
    }

    void embeddedObject_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        // A bare array is no object, so it is put into one under the key certificates.
        QTest::newRow("array") << u"[{\"a\":1}]"_s << QByteArray("{\"certificates\":[{\"a\":1}]}");
        QTest::newRow("quoted object") << u"\"{\\\"a\\\":1}\""_s << QByteArray("{\"a\":1}");
        QTest::newRow("escaped, no quotes") << u"{\\\"a\\\":\\\"x\\/y\\\"}"_s << QByteArray("{\"a\":\"x/y\"}");
        // Unquoting has to be repeated: the first pass leaves a quoted string, the second the
        // object with a equal to 2.
        QTest::newRow("twice quoted") << u"\"\\\"{\\\\\\\"a\\\\\\\":2}\\\"\""_s << QByteArray("{\"a\":2}");
        QTest::newRow("plain words") << u"just words"_s << QByteArray("{}");
        QTest::newRow("blank") << u"   "_s << QByteArray("{}");
    }
    void embeddedObject()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(parseEmbeddedJsonObject(text), object(expected));
    }
};

// Nothing here waits for events, so the tests run without an application object.
QTEST_APPLESS_MAIN(tst_TolerantJson)
#include "tst_TolerantJson.moc"
