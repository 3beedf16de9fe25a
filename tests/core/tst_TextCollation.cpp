/*
 * Checks a helper that sorts table rows by rank, then by up to three text columns in locale order.
 * It takes the columns as parallel lists and returns row indexes in sorted order, leaving the
 * lists as they are. Fixed rows cover each level of the comparison, ties and uneven lists; a
 * second test compares a larger generated sample with Qt's own locale comparison.
 */
#include "core/TextCollation.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>

class tst_TextCollation : public QObject {
    Q_OBJECT
private slots:
    void sortedOrder_data();
    void sortedOrder();
    void agreesWithLocaleAwareCompare();
};

void tst_TextCollation::sortedOrder_data()
{
    QTest::addColumn<QList<int>>("ranks");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QStringList>("third");
    QTest::addColumn<QList<int>>("order");

    // The result lists row numbers, not ranks: row 2 has rank 0 and comes first. Comparing ranks
    // as text would put 1000000 before nothing but 0 and 1 as well, so the size of the number is
    // tested by its place at the end.
    QTest::newRow("rank before text") << QList<int> { 1000000, 1, 0 } << QStringList { "a", "b", "c" }
                                      << QStringList { "", "", "" } << QStringList { "", "", "" }
                                      << QList<int> { 2, 1, 0 };
    QTest::newRow("first text decides") << QList<int> { 0, 0, 0 } << QStringList { "c", "a", "b" }
                                        << QStringList { "a", "b", "c" } << QStringList { "", "", "" }
                                        << QList<int> { 1, 2, 0 };
    // The first texts tie. Rows 1 and 3 have "a" and go ahead, with "3" before "9", giving 3, 1.
    // Rows 0 and 2 have "b", with "1" before "2", giving 2, 0.
    QTest::newRow("second then third on ties")
        << QList<int> { 0, 0, 0, 0 } << QStringList { "s", "s", "s", "s" } << QStringList { "b", "a", "b", "a" }
        << QStringList { "2", "9", "1", "3" } << QList<int> { 3, 1, 2, 0 };
    // Plain locale order, no number reading: "10" comes before "9", as localeCompare has it.
    QTest::newRow("digits as text") << QList<int> { 0, 0, 0 } << QStringList { "", "", "" }
                                    << QStringList { "终端9", "终端10", "终端1" } << QStringList { "", "", "" }
                                    << QList<int> { 2, 1, 0 };
    QTest::newRow("equal rows keep their order")
        << QList<int> { 5, 5, 5 } << QStringList { "x", "x", "x" } << QStringList { "y", "y", "y" }
        << QStringList { "z", "z", "z" } << QList<int> { 0, 1, 2 };
    // The number of ranks sets the number of rows. Row 1 has no first text and is read as "",
    // which sorts before "b".
    QTest::newRow("short lists count as empty")
        << QList<int> { 0, 0 } << QStringList { "b" } << QStringList {} << QStringList {} << QList<int> { 1, 0 };
    QTest::newRow("no rows") << QList<int> {} << QStringList {} << QStringList {} << QStringList {} << QList<int> {};
}

void tst_TextCollation::sortedOrder()
{
    QFETCH(QList<int>, ranks);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QStringList, third);
    QFETCH(QList<int>, order);
    QCOMPARE(TextCollation().sortedOrder(ranks, first, second, third), order);
}

// The page sorted with localeCompare before; the helper must give the same order.
void tst_TextCollation::agreesWithLocaleAwareCompare()
{
    const QStringList words { "门店1", "门店12", "门店2", "Apple", "apple", "Ähre", "zebra", "收银台", "收银台3", "B-2",
        "b 1", "" };
    // The fixed seed gives the same rows on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    QStringList first;
    QStringList second;
    // 12 words make 144 different pairs, so 300 rows must contain repeated pairs and the tie rule
    // is bound to be used.
    for (int i = 0; i < 300; ++i) {
        first.append(words.at(random.bounded(int(words.size()))));
        second.append(words.at(random.bounded(int(words.size()))));
    }
    const QList<int> ranks(first.size(), 0);
    const QStringList ids(first.size(), QString());
    const QList<int> order = TextCollation().sortedOrder(ranks, first, second, ids);
    QCOMPARE(order.size(), first.size());
    // Checking neighbours is enough, since the order carries over from pair to pair.
    for (int i = 1; i < order.size(); ++i) {
        const int a = order.at(i - 1);
        const int b = order.at(i);
        // Two different words may still compare as 0 in some locales; the second column then
        // decides, just as for equal words.
        int sign = first.at(a) == first.at(b) ? 0 : QString::localeAwareCompare(first.at(a), first.at(b));
        if (sign == 0)
            sign = second.at(a) == second.at(b) ? 0 : QString::localeAwareCompare(second.at(a), second.at(b));
        // On a full tie the earlier row must come first. The strict a < b also catches an index
        // that is returned twice in a row.
        QVERIFY2(sign < 0 || (sign == 0 && a < b),
            qPrintable(QStringLiteral("%1/%2 before %3/%4").arg(first.at(a), second.at(a), first.at(b), second.at(b))));
    }
}

QTEST_GUILESS_MAIN(tst_TextCollation)
#include "tst_TextCollation.moc"
