#include "backend/ApiResultJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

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

    void records_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QByteArray>("fromText");

        QTest::newRow("array") << QByteArray("[1,{}]") << QByteArray("[1,{}]") << QByteArray("[1,{}]");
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

    void errorText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("networkError");
        QTest::addColumn<QString>("text");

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
        const QVariantList ids { 3, u"3"_s, 0, -2, u"x"_s, 5, u"7"_s, 5, QVariant(), qlonglong(9007199254740993) };
        QCOMPARE(uniqueShopIds(ids), (QList<qlonglong> { 3, 5, 7, 9007199254740993 }));
    }
};

QTEST_GUILESS_MAIN(tst_ApiResultJson)
#include "tst_ApiResultJson.moc"
