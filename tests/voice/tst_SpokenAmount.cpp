/*
 * Checks how numbers are read out of Chinese speech text: money as whole cents, bare numerals as
 * plain integers, and coupon counts with a separate flag for "all of them". Each table function
 * supplies the rows for the test function of the same name, which runs once per row. Output
 * variables start from values a successful row would not give, so the refusal tables also show
 * that a failed parse leaves them untouched.
 */
#include "voice/SpokenAmount.h"

#include <QTest>

using namespace SpokenAmount;

class tst_SpokenAmount : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a test slot with its table by the "_data" suffix; rename one without the other
    // and QFETCH finds no columns.
    void amountCents_data();
    void amountCents();
    void noAmount_data();
    void noAmount();
    void chineseNumeral_data();
    void chineseNumeral();
    void couponCount_data();
    void couponCount();
};

void tst_SpokenAmount::amountCents_data()
{
    QTest::addColumn<QString>("text");
    // The type of each streamed value must match its column exactly, hence the qint64 casts: a
    // plain 1200 is an int and would be rejected at run time.
    QTest::addColumn<qint64>("cents");

    QTest::newRow("十二块") << QStringLiteral("十二块") << qint64(1200);
    QTest::newRow("12") << QStringLiteral("12") << qint64(1200);
    QTest::newRow("收款十二元") << QStringLiteral("收款十二元") << qint64(1200);
    QTest::newRow("fillers and 块钱") << QStringLiteral("帮我收款十二块钱") << qint64(1200);
    QTest::newRow("人民币") << QStringLiteral("人民币十二元") << qint64(1200);
    // One digit after the yuan unit counts tenths: 12 * 100 + 5 * 10 = 1250.
    QTest::newRow("12块5") << QStringLiteral("12块5") << qint64(1250);
    QTest::newRow("十二块五") << QStringLiteral("十二块五") << qint64(1250);
    QTest::newRow("十二块五毛") << QStringLiteral("十二块五毛") << qint64(1250);
    QTest::newRow("十二块半") << QStringLiteral("十二块半") << qint64(1250);
    QTest::newRow("十二点五") << QStringLiteral("十二点五") << qint64(1250);
    QTest::newRow("12.5元") << QStringLiteral("12.5元") << qint64(1250);
    // The leading zero matters: 05 gives 1200 + 5 = 1205, where a lone 5 would give 1250.
    QTest::newRow("two digits after a yuan unit are the cents as written")
        << QStringLiteral("十二块05") << qint64(1205);
    QTest::newRow("十二块56") << QStringLiteral("十二块56") << qint64(1256);
    // 零 moves the following digit down to the cents, 300 + 5, although no 分 is spoken.
    QTest::newRow("三块零五") << QStringLiteral("三块零五") << qint64(305);
    QTest::newRow("十块零五分") << QStringLiteral("十块零五分") << qint64(1005);
    // After 毛 a bare digit is one place lower than after 块: 2500 + 80 + 5 = 2585.
    QTest::newRow("a digit after 毛 is the fen") << QStringLiteral("二十五块八毛五") << qint64(2585);
    QTest::newRow("a digit after 角 is the fen") << QStringLiteral("三元二角五") << qint64(325);
    QTest::newRow("一块五毛五分") << QStringLiteral("一块五毛五分") << qint64(155);
    QTest::newRow("九十九块九毛九分") << QStringLiteral("九十九块九毛九分") << qint64(9999);
    QTest::newRow("yuan, jiao and fen") << QStringLiteral("一千二百三十四元五角六分") << qint64(123456);
    QTest::newRow("五毛") << QStringLiteral("五毛") << qint64(50);
    QTest::newRow("两毛五 without 分") << QStringLiteral("两毛五") << qint64(25);
    QTest::newRow("五分") << QStringLiteral("五分") << qint64(5);
    // A unit with no number before it counts as zero yuan, leaving only the five tenths.
    QTest::newRow("块五") << QStringLiteral("块五") << qint64(50);
    QTest::newRow("1.05") << QStringLiteral("1.05") << qint64(105);
    // The third decimal is cut off; rounding would give 156.
    QTest::newRow("no rounding past two digits") << QStringLiteral("1.555") << qint64(155);
    QTest::newRow("0.5") << QStringLiteral("0.5") << qint64(50);
    QTest::newRow("one cent") << QStringLiteral("0.01") << qint64(1);
    // A last digit without a unit takes the place below the previous one: 三百五 is 350 yuan, not
    // 305.
    QTest::newRow("三百五") << QStringLiteral("三百五") << qint64(35000);
    QTest::newRow("一百二") << QStringLiteral("一百二") << qint64(12000);
    QTest::newRow("两千五") << QStringLiteral("两千五") << qint64(250000);
    // The same rule after 万 gives 10000 + 5000 = 15000 yuan, or 1500000 cents.
    QTest::newRow("a digit after 万 counts thousands") << QStringLiteral("一万五") << qint64(1500000);
    QTest::newRow("两万五千") << QStringLiteral("两万五千") << qint64(2500000);
    // Here 零 switches that rule off, so the 5 stays a 5 and the amount is 105 yuan.
    QTest::newRow("一百零五") << QStringLiteral("一百零五") << qint64(10500);
    QTest::newRow("capital numerals") << QStringLiteral("壹佰贰拾") << qint64(12000);
    QTest::newRow("俩") << QStringLiteral("俩") << qint64(200);
    // An unknown word after the digits does not spoil the number; it is read as plain yuan.
    QTest::newRow("digits before another word") << QStringLiteral("25度") << qint64(2500);
    QTest::newRow("full-width digits and stop") << QStringLiteral("１２．５") << qint64(1250);
    QTest::newRow("full-width stop before a yuan unit") << QStringLiteral("１２．５元") << qint64(1250);
    QTest::newRow("ASCII digit among numerals") << QStringLiteral("三百5") << qint64(35000);
    QTest::newRow("ASCII digit before a unit") << QStringLiteral("5百块") << qint64(50000);
    QTest::newRow("screen-reader words around") << QStringLiteral("按钮收款十二元键盘已关闭") << qint64(1200);
    // The limit is the largest signed 32-bit value in cents, 2147483647; the refusal table holds
    // the amount one cent higher.
    QTest::newRow("largest amount") << QStringLiteral("21474836.47") << qint64(2147483647);
}

void tst_SpokenAmount::amountCents()
{
    QFETCH(QString, text);
    QFETCH(qint64, cents);
    qint64 parsed = -1;
    QVERIFY(parseAmountCents(text, &parsed));
    QCOMPARE(parsed, cents);
    // The output pointer is optional: with null the text is still judged and the result returned.
    QVERIFY(parseAmountCents(text, nullptr));
}

// Phrases that must be refused: no usable number, an amount of zero, or one above the limit.
void tst_SpokenAmount::noAmount_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("收款") << QStringLiteral("收款");
    QTest::newRow("百") << QStringLiteral("百");
    QTest::newRow("零") << QStringLiteral("零");
    QTest::newRow("半") << QStringLiteral("半");
    // A point needs digits on both sides. This is refused outright and not read as 12.
    QTest::newRow("point at the end") << QStringLiteral("十二点");
    QTest::newRow("point at the start") << QStringLiteral("点五");
    // Cutting after two decimals leaves 0 cents, and zero is not accepted as an amount.
    QTest::newRow("below one cent") << QStringLiteral("0.001");
    QTest::newRow("empty") << QString();
    QTest::newRow("punctuation only") << QStringLiteral("，。");
    QTest::newRow("no number") << QStringLiteral("天气不错");
    // 50000000 yuan is 5000000000 cents, above the limit of 2147483647.
    QTest::newRow("五千万 is over the largest amount") << QStringLiteral("五千万");
    QTest::newRow("one cent over the largest amount") << QStringLiteral("21474836.48");
    QTest::newRow("nine-digit yuan") << QStringLiteral("123456789元");
    // Twenty nines do not fit into 64 bits either, so the overflow must end in a refusal, not in a
    // wrapped number.
    QTest::newRow("huge written number") << QStringLiteral("99999999999999999999");
    QTest::newRow("many ten-thousands") << QStringLiteral("九千万九千万九千万九千万九千万九千万");
}

void tst_SpokenAmount::noAmount()
{
    QFETCH(QString, text);
    qint64 parsed = -1;
    QVERIFY(!parseAmountCents(text, &parsed));
    QCOMPARE(parsed, qint64(-1));
}

// The plain numeral reader knows no money units, and its results are not multiplied by 100.
void tst_SpokenAmount::chineseNumeral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");

    QTest::newRow("一百零五") << QStringLiteral("一百零五") << qint64(105);
    QTest::newRow("一千二百三十四") << QStringLiteral("一千二百三十四") << qint64(1234);
    QTest::newRow("两万五千") << QStringLiteral("两万五千") << qint64(25000);
    QTest::newRow("十万") << QStringLiteral("十万") << qint64(100000);
    QTest::newRow("十") << QStringLiteral("十") << qint64(10);
    // Without a unit between them digits do not add up or form tens: the 5 overwrites the 2, and
    // the result is neither 25 nor 7.
    QTest::newRow("later digit replaces the earlier") << QStringLiteral("二五") << qint64(5);
    // Still a successful parse with value 0; it is the amount parser that refuses 百, as its table
    // shows.
    QTest::newRow("bare 百 adds nothing") << QStringLiteral("百") << qint64(0);
}

void tst_SpokenAmount::chineseNumeral()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    qint64 parsed = -1;
    QVERIFY(parseChineseNumeral(text, &parsed));
    QCOMPARE(parsed, value);
}

// For "all" the count is 0 and the flag is set, so a caller has to look at the flag before using
// the count.
void tst_SpokenAmount::couponCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("all");

    QTest::newRow("核销3张") << QStringLiteral("核销3张") << true << 3 << false;
    QTest::newRow("核销两份") << QStringLiteral("核销两份") << true << 2 << false;
    QTest::newRow("确认核销五次") << QStringLiteral("确认核销五次") << true << 5 << false;
    QTest::newRow("核销十二张") << QStringLiteral("核销十二张") << true << 12 << false;
    QTest::newRow("团购核销二十张") << QStringLiteral("团购核销二十张") << true << 20 << false;
    QTest::newRow("确认全部") << QStringLiteral("确认全部") << true << 0 << true;
    QTest::newRow("核销全部") << QStringLiteral("核销全部") << true << 0 << true;
    QTest::newRow("zero") << QStringLiteral("核销0张") << false << -1 << false;
    QTest::newRow("wrong measure word") << QStringLiteral("核销三个") << false << -1 << false;
    QTest::newRow("no keyword") << QStringLiteral("三张") << false << -1 << false;
    // The amount parser reads 俩 as 2, but the coupon grammar has its own, smaller set of numerals.
    QTest::newRow("俩 is not in the count") << QStringLiteral("核销俩张") << false << -1 << false;
    QTest::newRow("百 is not in the count") << QStringLiteral("核销一百张") << false << -1 << false;
    // The number is larger than an int can hold and is refused, not shortened.
    QTest::newRow("too many to count") << QStringLiteral("核销99999999999张") << false << -1 << false;
}

void tst_SpokenAmount::couponCount()
{
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(int, count);
    QFETCH(bool, all);
    // These starting values are also what the refused rows expect, which proves that a failed
    // parse writes neither output.
    int parsedCount = -1;
    bool parsedAll = false;
    QCOMPARE(parseCouponCount(text, &parsedCount, &parsedAll), read);
    QCOMPARE(parsedCount, count);
    QCOMPARE(parsedAll, all);
}

QTEST_GUILESS_MAIN(tst_SpokenAmount)
#include "tst_SpokenAmount.moc"
