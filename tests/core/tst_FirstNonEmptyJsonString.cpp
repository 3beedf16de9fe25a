/*
 * Runs a table of small JSON objects through firstNonEmptyJsonString, each with the keys a, b and
 * c in that order. The first key holding a non-blank string or a number decides the result, and
 * other kinds of value are passed over. When no key qualifies, the result is an empty string.
 */
#include "core/FirstNonEmptyJsonString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

class tst_FirstNonEmptyJsonString : public QObject {
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");

        QTest::newRow("first key wins") << QByteArray("{\"a\":\"one\",\"b\":\"two\"}") << QStringLiteral("one");
        QTest::newRow("trimmed") << QByteArray("{\"a\":\"  one \\t\"}") << QStringLiteral("one");
        QTest::newRow("blank skipped") << QByteArray("{\"a\":\"   \",\"b\":\"two\"}") << QStringLiteral("two");
        QTest::newRow("null skipped") << QByteArray("{\"a\":null,\"b\":\"two\"}") << QStringLiteral("two");
        QTest::newRow("bool skipped") << QByteArray("{\"a\":true,\"b\":\"two\"}") << QStringLiteral("two");
        // There is no b here, so the search goes past both an unsuitable value and a missing key
        // before it reaches c.
        QTest::newRow("object skipped") << QByteArray("{\"a\":{\"x\":1},\"c\":\"three\"}") << QStringLiteral("three");
        QTest::newRow("array skipped") << QByteArray("{\"a\":[\"x\"],\"b\":\"two\"}") << QStringLiteral("two");
        QTest::newRow("whole number") << QByteArray("{\"a\":12,\"b\":\"two\"}") << QStringLiteral("12");
        QTest::newRow("negative number") << QByteArray("{\"a\":-7}") << QStringLiteral("-7");
        QTest::newRow("zero number is a value") << QByteArray("{\"a\":0,\"b\":\"two\"}") << QStringLiteral("0");
        // A number ends the search even when it is not a whole int: 1.5 gives "0", and b is not
        // consulted.
        QTest::newRow("fraction gives 0") << QByteArray("{\"a\":1.5,\"b\":\"two\"}") << QStringLiteral("0");
        // 3000000000 is above the int maximum of 2147483647, and the result is "0" rather than a
        // clamped or wrapped number.
        QTest::newRow("beyond int gives 0") << QByteArray("{\"a\":3000000000}") << QStringLiteral("0");
        QTest::newRow("int max") << QByteArray("{\"a\":2147483647}") << QStringLiteral("2147483647");
        QTest::newRow("number after blank") << QByteArray("{\"a\":\"\",\"b\":5}") << QStringLiteral("5");
        QTest::newRow("key not listed") << QByteArray("{\"z\":\"zed\"}") << QString();
        QTest::newRow("empty object") << QByteArray("{}") << QString();
    }

    void read()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        QCOMPARE(firstNonEmptyJsonString(object, { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") }),
            expected);
    }

    // The object does hold text, but without keys nothing is looked up.
    void noKeys() { QCOMPARE(firstNonEmptyJsonString(QJsonObject { { "a", "x" } }, {}), QString()); }
};

QTEST_GUILESS_MAIN(tst_FirstNonEmptyJsonString)
#include "tst_FirstNonEmptyJsonString.moc"
