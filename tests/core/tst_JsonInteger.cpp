/*
 * Feeds one JSON value of each kind to jsonValueToInteger and compares the number returned, where
 * 0 is also the answer for whatever cannot be read.
 */
#include "core/JsonInteger.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;

// Integer reading of one JSON value: numbers truncated, integer text trimmed, all else 0.
class tst_JsonInteger : public QObject {
    Q_OBJECT

private slots:
    void reads_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << QJsonValue(42) << qint64(42);
        // Truncation goes toward zero, so -7.9 gives -7 and not -8.
        QTest::newRow("fraction truncated") << QJsonValue(-7.9) << qint64(-7);
        QTest::newRow("padded text") << QJsonValue(u" 88 "_s) << qint64(88);
        QTest::newRow("signed text") << QJsonValue(u"-3"_s) << qint64(-3);
        // Text is not truncated the way numbers are: 1.5 as text gives 0, not 1.
        QTest::newRow("decimal text") << QJsonValue(u"1.5"_s) << qint64(0);
        QTest::newRow("word") << QJsonValue(u"abc"_s) << qint64(0);
        // Twenty digits exceed the qint64 maximum of 9223372036854775807, and the result is 0
        // rather than the nearest limit.
        QTest::newRow("out of range text") << QJsonValue(u"99999999999999999999"_s) << qint64(0);
        // This is 2^53 + 1, which a double cannot hold; a detour through double would give
        // 9007199254740992.
        QTest::newRow("large exact") << QJsonValue(qint64(9007199254740993LL)) << qint64(9007199254740993LL);
        QTest::newRow("boolean") << QJsonValue(true) << qint64(0);
        QTest::newRow("null") << QJsonValue() << qint64(0);
        QTest::newRow("undefined") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("array") << QJsonValue(QJsonArray { 1 }) << qint64(0);
        QTest::newRow("object") << QJsonValue(QJsonObject { { u"id"_s, 1 } }) << qint64(0);
    }

    void reads()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(jsonValueToInteger(value), expected);
    }
};

QTEST_GUILESS_MAIN(tst_JsonInteger)
#include "tst_JsonInteger.moc"
