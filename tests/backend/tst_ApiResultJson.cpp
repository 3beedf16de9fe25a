/*
 * Checks the helpers that turn an ApiResult's data into JSON text, arrays of records, an error
 * text or a list of shop ids. The main rule is sameness: the text made from a parsed answer must
 * equal what QJsonDocument writes for the same values, whether the received bytes were reused or
 * not. json() and compact() convert between the text in the tables and JSON values.
 */
#include "backend/ApiResultJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Text that holds neither an array nor an object gives Undefined, so the rows with oops and 7
// reach recordsArray() as a missing value.
QJsonValue json(const QByteArray& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    return QJsonValue(QJsonValue::Undefined);
}

QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// What list and detail screens make of a backend answer's data.
class tst_ApiResultJson : public QObject {
    Q_OBJECT

private slots:
    void dataJson_data()
    {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<QString>("text");

        QTest::newRow("object as received") << json(R"({"b":1,"records":[1]})") << uR"({"b":1,"records":[1]})"_s;
        QTest::newRow("array") << json("[1,2]") << u"[1,2]"_s;
        // Data that is a number, null or missing is written as {}, so the text still parses as a
        // JSON document.
        QTest::newRow("number") << QJsonValue(3) << u"{}"_s;
        QTest::newRow("null") << QJsonValue() << u"{}"_s;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << u"{}"_s;
    }

    void dataJson()
    {
        QFETCH(QJsonValue, data);
        QFETCH(QString, text);
        ApiResult result;
        result.setData(data);
        QCOMPARE(apiResultDataJson(result), text);
    }

    // The records column is what recordsArray() finds in the parsed value, fromText what
    // recordsArrayFromJsonText() finds in the raw text. They differ for a lone object with an id,
    // which only the text variant wraps as a single record.
    void records_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QByteArray>("fromText");

        QTest::newRow("array") << QByteArray("[1,{}]") << QByteArray("[1,{}]") << QByteArray("[1,{}]");
        // list is taken before Rows, and records is passed over because its value is a string and
        // not an array.
        QTest::newRow("first key in order")
            << QByteArray(R"({"Rows":[3],"list":[2],"records":"x"})") << QByteArray("[2]") << QByteArray("[2]");
        QTest::newRow("nested is not searched")
            << QByteArray(R"({"data":{"records":[1]}})") << QByteArray("[]") << QByteArray("[]");
        QTest::newRow("a lone record") << QByteArray(R"({"Id":4})") << QByteArray("[]") << QByteArray(R"([{"Id":4}])");
        QTest::newRow("an empty list wins over the id")
            << QByteArray(R"({"id":4,"items":[]})") << QByteArray("[]") << QByteArray(R"([{"id":4,"items":[]}])");
        QTest::newRow("no json") << QByteArray("oops") << QByteArray("[]") << QByteArray("[]");
        // Escapes, non-ASCII text, big integers and bare values, written as QJsonDocument writes them.
        const QByteArray mixed = "[{\"s\":\"a\\\"b\\\\c\\n\\u0001\xc3\xa9\",\"n\":-1.5e-7,\"i\":9007199254740993,"
                                 "\"z\":null},\"t\\t\",true,2.5,[]]";
        // Empty cells mean that no text is given. records() then counts the five elements (object,
        // string, true, 2.5 and the empty array) and still compares the two writers.
        QTest::newRow("escapes, unicode and scalars") << mixed << QByteArray() << QByteArray();
        QTest::newRow("scalar") << QByteArray("7") << QByteArray("[]") << QByteArray("[]");
    }

    void records()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, records);
        QFETCH(QByteArray, fromText);
        const QJsonArray array = recordsArray(json(value));
        if (!records.isEmpty())
            QCOMPARE(compact(array), records);
        else
            QCOMPARE(array.size(), 5);
        // The list text is exactly what QJsonDocument writes.
        QCOMPARE(compactJsonArrayText(array), QString::fromUtf8(compact(array)));
        if (!fromText.isEmpty())
            QCOMPARE(compact(recordsArrayFromJsonText(QString::fromUtf8(value))), fromText);
    }

    // The list text of a parsed answer is the text QJsonDocument writes for its records, byte for byte,
    // whether the answer came in that very form (and is reused) or any other way.
    void answerText_data()
    {
        QTest::addColumn<QByteArray>("data");

        // Odd values as the writer itself puts them: the reused text must be these bytes.
        const QJsonArray odd {
            QJsonObject { { u"name"_s, u"一号 \"收款\" 台\\\n\t\u0001\u007f😀é"_s }, { u"big"_s, 9223372036854775807LL },
                { u"low"_s, qint64(-9223372036854775807LL - 1) }, { u"exact"_s, 9007199254740993LL },
                { u"half"_s, 12.5 }, { u"huge"_s, 1e21 }, { u"tiny"_s, 1.5e-7 }, { u"tenth"_s, 0.1 },
                { u"whole"_s, 100.0 }, { u"wide"_s, 123456789012345678901.0 }, { u"none"_s, QJsonValue() },
                { u"flags"_s, QJsonArray { true, false, QJsonArray {}, QJsonObject {} } },
                { u"nested"_s, QJsonObject { { u"z"_s, 1 }, { u"a"_s, QJsonObject { { u"b"_s, -0.0 } } } } },
                { u"中文键"_s, u""_s }, { u"Z"_s, 0 } },
            u"bare text"_s, -3, 0.3
        };
        // Writing odd with QJsonDocument puts the row in the writer's own form, with sorted keys,
        // its escapes and its number format, up to both ends of the qint64 range.
        QTest::newRow("as the writer puts it") << QJsonDocument(odd).toJson(QJsonDocument::Compact);
        // The same kind of values in forms the writer does not use: each must be written again.
        QTest::newRow("1e21") << QByteArray("[1e21]");
        // The writer spells this value 1e+21, so neither 1E+21 nor the 1e21 of the row above may
        // be passed through as received.
        QTest::newRow("upper-case exponent") << QByteArray("[1E+21]");
        QTest::newRow("trailing zero") << QByteArray("[12.50]");
        QTest::newRow("whole number with point") << QByteArray("[12.0]");
        QTest::newRow("negative zero") << QByteArray("[-0]");
        // Past the qint64 range a number is held as a double, so it need not be written with the
        // digits that came in.
        QTest::newRow("beyond 64 bits") << QByteArray("[123456789012345678901]");
        QTest::newRow("just beyond 64 bits") << QByteArray("[9223372036854775808]");
        // This rounds to the same double as 0.3 and is therefore written as 0.3.
        QTest::newRow("more digits than a double") << QByteArray("[0.30000000000000000001]");
        // QJsonObject keeps its keys sorted, so this comes back as [{"a":2,"b":1}]. Copying the
        // input would give another order.
        QTest::newRow("unsorted keys") << QByteArray(R"([{"b":1,"a":2}])");
        QTest::newRow("repeated key") << QByteArray(R"([{"a":1,"a":2}])");
        QTest::newRow("nested unsorted keys") << QByteArray(R"([{"a":{"y":null,"x":{}}}])");
        // The writer leaves slashes and non-ASCII letters plain, so these escapes must not survive
        // into the list text.
        QTest::newRow("escaped slash") << QByteArray(R"(["a\/b"])");
        QTest::newRow("escaped letter") << QByteArray(R"(["\u00e9\u4e2d"])");
        QTest::newRow("escaped pair") << QByteArray(R"(["\ud83d\ude00"])");
        QTest::newRow("upper-case escape") << QByteArray(R"(["\u001F"])");
        QTest::newRow("long escape of a short one") << QByteArray(R"(["\u000a"])");
        QTest::newRow("escaped key") << QByteArray(R"([{"\u0061":1,"b":2}])");
        QTest::newRow("white space") << QByteArray("[ {\"a\" : 1} ,\n2 ]");
        QTest::newRow("empty and nested") << QByteArray("[[],{},[[{}]]]");
        // The records have to be taken out of the object, and their own keys still need sorting
        // afterwards.
        QTest::newRow("records inside an object") << QByteArray(R"({"Rows":[3],"list":[{"b":1,"a":2}],"records":"x"})");
        QTest::newRow("compact records inside an object") << QByteArray(R"({"Rows":[3],"list":[2.5],"records":"x"})");
        QTest::newRow("no records") << QByteArray(R"({"list":"x"})");
        QTest::newRow("scalar data") << QByteArray("7");
        QTest::newRow("null data") << QByteArray("null");
    }

    void answerText()
    {
        QFETCH(QByteArray, data);
        // The message follows the data, so the end of the data is not the end of the answer.
        const QByteArray answer = R"({"code":0,"data":)" + data + R"(,"message":"ok"})";
        const ApiResult parsed = parseApiResponse(answer);
        QVERIFY(parsed.isSuccess());

        // What the values alone give, with no answer text to reuse.
        ApiResult values;
        values.setData(parsed.data());
        // Guards the comparison below: if values held answer text too, both sides could go wrong
        // in the same way.
        QVERIFY(values.answer().isEmpty());
        QCOMPARE(recordsArrayJson(values), compactJsonArrayText(recordsArray(values.data())));

        QCOMPARE(recordsArrayJson(parsed), recordsArrayJson(values));
        QCOMPARE(apiResultDataJson(parsed), apiResultDataJson(values));
    }

    // Data set after parsing is what the text shows, never the answer it replaced.
    void replacedDataIsWritten()
    {
        ApiResult result = parseApiResponse(R"({"code":0,"data":[1,2]})");
        // Read once before the change, so that any text kept from this call would show up in the
        // next one.
        QCOMPARE(recordsArrayJson(result), u"[1,2]"_s);
        result.setData(QJsonArray { 3 });
        QCOMPARE(recordsArrayJson(result), u"[3]"_s);
        QCOMPARE(apiResultDataJson(result), u"[3]"_s);
        ApiResult copy;
        // The source is a temporary, so copy must own what it needs after that result is gone.
        copy.setDataFrom(parseApiResponse(R"({"code":0,"data":{"a":[5]}})"));
        QCOMPARE(apiResultDataJson(copy), uR"({"a":[5]})"_s);
    }

    void errorText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("networkError");
        QTest::addColumn<QString>("text");

        // Both texts are filled in here, which proves that message goes before networkError.
        QTest::newRow("message first") << u"忙"_s << u"timeout"_s << u"忙"_s;
        QTest::newRow("then the transport") << QString() << u"timeout"_s << u"timeout"_s;
        QTest::newRow("then the fallback") << QString() << QString() << u"失败"_s;
    }

    void errorText()
    {
        QFETCH(QString, message);
        QFETCH(QString, networkError);
        QFETCH(QString, text);
        ApiResult result;
        result.message = message;
        result.networkError = networkError;
        QCOMPARE(apiErrorText(result, u"失败"_s), text);
    }

    void uniqueIds()
    {
        // 3 is kept and the text 3 is its duplicate; 0 and -2 are not positive, x is no number. 5
        // is kept once, the text 7 becomes 7, and the empty QVariant gives nothing. The last id is
        // 2^53 + 1, which would change if it passed through a double.
        const QVariantList ids { 3, u"3"_s, 0, -2, u"x"_s, 5, u"7"_s, 5, QVariant(), qlonglong(9007199254740993) };
        QCOMPARE(uniqueShopIds(ids), (QList<qlonglong> { 3, 5, 7, 9007199254740993 }));
    }
};

QTEST_GUILESS_MAIN(tst_ApiResultJson)
#include "tst_ApiResultJson.moc"
