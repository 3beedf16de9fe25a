#include "core/Money.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <limits>

class tst_Money : public QObject {
    Q_OBJECT
private slots:
    void yuanTextToCents_data();
    void yuanTextToCents();
    void rejectsNonDecimalText_data();
    void rejectsNonDecimalText();
    void yuanToCents_data();
    void yuanToCents();
    void yuanValueFromParsedJson_data();
    void yuanValueFromParsedJson();
    void yuanValueRejectsOtherKinds();
    void centsToYuanText_data();
    void centsToYuanText();
};

void tst_Money::yuanTextToCents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("cents");

    QTest::newRow("integer") << "12" << qint64(1200);
    QTest::newRow("one decimal") << "12.5" << qint64(1250);
    QTest::newRow("two decimals") << "12.50" << qint64(1250);
    QTest::newRow("trailing point") << "12." << qint64(1200);
    QTest::newRow("leading point") << ".5" << qint64(50);
    QTest::newRow("surrounding blanks") << "  8 " << qint64(800);
    QTest::newRow("plus sign") << "+3.10" << qint64(310);
    // Decimal values that have no exact binary form.
    QTest::newRow("0.29") << "0.29" << qint64(29);
    QTest::newRow("19.99") << "19.99" << qint64(1999);
    QTest::newRow("0.1") << "0.1" << qint64(10);
    QTest::newRow("0.3") << "0.3" << qint64(30);
    QTest::newRow("1.005 rounds up") << "1.005" << qint64(101);
    QTest::newRow("0.285 rounds up") << "0.285" << qint64(29);
    QTest::newRow("1.0049 rounds down") << "1.0049" << qint64(100);
    QTest::newRow("below half a cent") << "0.004999999" << qint64(0);
    QTest::newRow("exactly half a cent") << "0.005" << qint64(1);
    QTest::newRow("far below a cent") << "0.0000001" << qint64(0);
    QTest::newRow("0.125") << "0.125" << qint64(13);
    QTest::newRow("negative half away from zero") << "-0.125" << qint64(-13);
    QTest::newRow("negative 1.005") << "-1.005" << qint64(-101);
    QTest::newRow("negative zero") << "-0.00" << qint64(0);
    QTest::newRow("leading zeros") << "000012.30" << qint64(1230);
    QTest::newRow("exponent") << "1.5e2" << qint64(15000);
    QTest::newRow("negative exponent") << "125e-3" << qint64(13);
    QTest::newRow("upper exponent") << "2E+1" << qint64(2000);
    QTest::newRow("many decimals") << "12.34999999999999999999999" << qint64(1235);
    QTest::newRow("large") << "92233720368547758.07" << std::numeric_limits<qint64>::max();
    QTest::newRow("saturates high") << "1e30" << std::numeric_limits<qint64>::max();
    QTest::newRow("saturates low") << "-1e30" << std::numeric_limits<qint64>::min();
    QTest::newRow("huge exponent") << "1e999999999999" << std::numeric_limits<qint64>::max();
    QTest::newRow("tiny exponent") << "1e-999999999999" << qint64(0);
}

void tst_Money::yuanTextToCents()
{
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    const std::optional<qint64> result = Money::yuanTextToCents(text);
    QVERIFY(result.has_value());
    QCOMPARE(*result, cents);
}

void tst_Money::rejectsNonDecimalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("group separator") << "1,234.00";
    QTest::newRow("decimal comma") << "12,5";
    QTest::newRow("letters") << "abc";
    QTest::newRow("currency sign") << "¥12";
    QTest::newRow("unit suffix") << "12元";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("sign only") << "-";
    QTest::newRow("point only") << ".";
    QTest::newRow("exponent without digits") << "1e";
    QTest::newRow("inner blank") << "1 2";
    QTest::newRow("inf") << "inf";
    QTest::newRow("nan") << "nan";
    QTest::newRow("hex") << "0x10";
}

void tst_Money::rejectsNonDecimalText()
{
    QFETCH(QString, text);
    QVERIFY(!Money::yuanTextToCents(text).has_value());
}

void tst_Money::yuanToCents_data()
{
    QTest::addColumn<double>("yuan");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("0.29") << 0.29 << qint64(29);
    QTest::newRow("19.99") << 19.99 << qint64(1999);
    QTest::newRow("1.005") << 1.005 << qint64(101);
    QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << qint64(30);
    QTest::newRow("12.3") << 12.3 << qint64(1230);
    QTest::newRow("0.125") << 0.125 << qint64(13);
    QTest::newRow("-0.125") << -0.125 << qint64(-13);
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("tiny") << 1e-9 << qint64(0);
    QTest::newRow("ten million less a cent") << 9999999.99 << qint64(999999999);
    QTest::newRow("past ten million") << 12345678.91 << qint64(1234567891);
    QTest::newRow("a thousandth of a cent under a cent") << 0.00999999 << qint64(1);
    QTest::newRow("large") << 1e21 << std::numeric_limits<qint64>::max();
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::max();
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << std::numeric_limits<qint64>::min();
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
}

void tst_Money::yuanToCents()
{
    QFETCH(double, yuan);
    QFETCH(qint64, cents);
    QCOMPARE(Money::yuanToCents(yuan), cents);
}

void tst_Money::yuanValueFromParsedJson_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("number 1.005") << QByteArray(R"({"v":1.005})") << qint64(101);
    QTest::newRow("number 19.99") << QByteArray(R"({"v":19.99})") << qint64(1999);
    QTest::newRow("number integer") << QByteArray(R"({"v":8})") << qint64(800);
    QTest::newRow("text 0.29") << QByteArray(R"({"v":"0.29"})") << qint64(29);
    QTest::newRow("text with blanks") << QByteArray(R"({"v":" 12.30 "})") << qint64(1230);
}

void tst_Money::yuanValueFromParsedJson()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, cents);
    const QJsonValue value = QJsonDocument::fromJson(json).object().value(QLatin1StringView("v"));
    QCOMPARE(Money::yuanValueToCents(value), std::optional<qint64>(cents));
}

void tst_Money::yuanValueRejectsOtherKinds()
{
    QVERIFY(!Money::yuanValueToCents(QJsonValue()).has_value());
    QVERIFY(!Money::yuanValueToCents(QJsonValue(QJsonValue::Undefined)).has_value());
    QVERIFY(!Money::yuanValueToCents(QJsonValue(true)).has_value());
    QVERIFY(!Money::yuanValueToCents(QJsonValue(QJsonObject())).has_value());
    QVERIFY(!Money::yuanValueToCents(QJsonValue(QStringLiteral("1,234.00"))).has_value());
}

void tst_Money::centsToYuanText_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0.00";
    QTest::newRow("5") << qint64(5) << "0.05";
    QTest::newRow("7") << qint64(7) << "0.07";
    QTest::newRow("100") << qint64(100) << "1.00";
    QTest::newRow("1205") << qint64(1205) << "12.05";
    QTest::newRow("-50") << qint64(-50) << "-0.50";
    QTest::newRow("-1205") << qint64(-1205) << "-12.05";
    QTest::newRow("max") << std::numeric_limits<qint64>::max() << "92233720368547758.07";
    QTest::newRow("min") << std::numeric_limits<qint64>::min() << "-92233720368547758.08";
}

void tst_Money::centsToYuanText()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(Money::centsToYuanText(cents), text);
}

QTEST_GUILESS_MAIN(tst_Money)
#include "tst_Money.moc"
