/*
 * Plays key scripts into a fresh CashierController and compares the state they leave behind. A
 * data row holds the script and the expected text, cents, preview, pending operator and message;
 * run turns its steps into calls, and the test slot reads the getters afterwards. Further slots
 * check what an end state cannot show: the collect signal, the order and number of change signals,
 * and the log lines. Amounts are compared as text and as whole cents, so 12.5 typed is 1250.
 */
#include "payment/CashierController.h"

#include "MessageCapture.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Built from the code point, so the value does not depend on how the source file is encoded. The
// same string is the key sent and the pendingOp expected back, so the two have to match exactly.
const QString kTimes = QString(QChar(0x00D7));
const QString kDivide = QString(QChar(0x00F7));

// Runs one input script: "BS" backspace, "CLR" clear, "COLLECT" collect, "END" endEntry,
// "R:<text>" replaceAmountText, "O:<key>" typeOverEntry, anything else a key.
void run(CashierController& c, const QStringList& script)
{
    // A step that matches no command word goes to pressKey unchanged, even a text of two
    // characters such as "12". The result of collect is dropped here: a refusal shows in the
    // message and the signals, and a test that needs the return value calls collect itself.
    for (const QString& step : script) {
        if (step == QLatin1String("BS"))
            c.backspace();
        else if (step == QLatin1String("CLR"))
            c.clear();
        else if (step == QLatin1String("COLLECT"))
            c.collect();
        else if (step == QLatin1String("END"))
            c.endEntry();
        else if (step.startsWith(QLatin1String("R:")))
            c.replaceAmountText(step.mid(2));
        else if (step.startsWith(QLatin1String("O:")))
            c.typeOverEntry(step.mid(2));
        else
            c.pressKey(step);
    }
}

} // namespace

// Slots that need a controller build their own, and a slot with data does so again for each row,
// so no entry, pending operator or message carries over into the next case.
class tst_CashierController : public QObject {
    Q_OBJECT

private slots:
    void newControllerIsEmpty()
    {
        CashierController c;
        // No entry reads as "0.00", not as an empty text. The same text can also be typed by hand;
        // hasEntry tells the two apart.
        QCOMPARE(c.amountText(), QStringLiteral("0.00"));
        QCOMPARE(c.amountCents(), 0);
        QVERIFY(!c.canCollect());
        QCOMPARE(c.previewAmountText(), QStringLiteral("0.00"));
        QCOMPARE(c.previewAmountCents(), 0);
        QVERIFY(c.errorMessage().isEmpty());
    }

    // amountText is the entry as it stands and amountCents its value, while previewText is the
    // value of the expression so far. pendingOp and pendingCents hold the operator and the left
    // operand that wait for a second one.
    void inputRules_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<int>("amountCents");
        QTest::addColumn<QString>("previewText");
        QTest::addColumn<QString>("pendingOp");
        QTest::addColumn<qint64>("pendingCents");
        QTest::addColumn<QString>("error");

        // Qt compares a null string and an empty one as equal, so this one value stands for no
        // pending operator as well as for no message.
        const QString none;
        // The 6 is ignored because two decimals are there already, so 123.45 stays, which is 12345
        // cents.
        QTest::newRow("two decimals at most") << QStringList { "1", "2", "3", ".", "4", "5", "6" } << "123.45" << 12345
                                              << "123.45" << none << qint64(0) << none;
        // The entry keeps its unfinished form while the preview is written out with two decimals,
        // so the two texts differ here.
        QTest::newRow("point on empty") << QStringList { "." } << "0." << 0 << "0.00" << none << qint64(0) << none;
        QTest::newRow("point then digit")
            << QStringList { ".", "5" } << "0.5" << 50 << "0.50" << none << qint64(0) << none;
        QTest::newRow("second point ignored")
            << QStringList { "1", ".", "2", "." } << "1.2" << 120 << "1.20" << none << qint64(0) << none;
        // A zero in front stays in the text but does not change the value: "05" is 500 cents.
        QTest::newRow("leading zero stays")
            << QStringList { "0", "5" } << "05" << 500 << "5.00" << none << qint64(0) << none;
        QTest::newRow("add") << QStringList { "1", "2", "+", "3", "=" } << "15.00" << 1500 << "15.00" << none
                             << qint64(0) << none;
        QTest::newRow("multiply") << QStringList { "2", kTimes, "3", "=" } << "6.00" << 600 << "6.00" << none
                                  << qint64(0) << none;
        // 1000 cents divided by 3 is 333.33, and the part below a cent is cut. Rounding would give
        // the same here; the later row that ends in 5.00 divided by 3.00 gives 1.66 and tells the
        // two apart.
        QTest::newRow("divide truncates")
            << QStringList { "1", "0", kDivide, "3", "=" } << "3.33" << 333 << "3.33" << none << qint64(0) << none;
        // 100 - 500 would be -400 cents; a result below zero becomes 0, so no negative amount
        // reaches the entry.
        QTest::newRow("negative result floors at zero")
            << QStringList { "1", "-", "5", "=" } << "0.00" << 0 << "0.00" << none << qint64(0) << none;
        // While an operator is pending the entry shows only the second operand, and the preview
        // already counts both: 1200 + 300 = 1500 cents.
        QTest::newRow("preview while typing second operand")
            << QStringList { "1", "2", "+", "3" } << "3" << 300 << "15.00"
            << "+" << qint64(1200) << none;
        // The amount of a payment sheet that was left stays; the next number is a new one.
        QTest::newRow("ended entry kept")
            << QStringList { "7", "COLLECT", "END" } << "7" << 700 << "7.00" << none << qint64(0) << none;
        // END leaves the 7 on show but finished, so the next digit replaces it. If the entry were
        // still open, the text would become "70.01".
        QTest::newRow("digit after an ended entry")
            << QStringList { "7", "END", "0", ".", "0", "1" } << "0.01" << 1 << "0.01" << none << qint64(0) << none;
        // An operator takes the ended entry as its left operand instead of starting anew: 700 +
        // 300 = 1000.
        QTest::newRow("operator after an ended entry")
            << QStringList { "7", "END", "+", "3", "=" } << "10.00" << 1000 << "10.00" << none << qint64(0) << none;
        QTest::newRow("operator replaces operator")
            << QStringList { "1", "+", kTimes } << "1" << 100 << "1.00" << kTimes << qint64(100) << none;
        // The second operator first works out 1 + 2 and takes the 300 as its left operand.
        // Multiplication has no precedence over the addition before it.
        QTest::newRow("chain evaluates left to right")
            << QStringList { "1", "+", "2", kTimes } << "3.00" << 300 << "3.00" << kTimes << qint64(300) << none;
        QTest::newRow("equals right after operator drops it")
            << QStringList { "1", "+", "=" } << "1" << 100 << "1.00" << none << qint64(0) << none;
        // The refused division leaves both operands in place, 500 pending and 0 as the entry, so
        // the divisor can still be corrected.
        QTest::newRow("division by zero stays pending") << QStringList { "5", kDivide, "0", "=" } << "0" << 0 << "0.00"
                                                        << kDivide << qint64(500) << QStringLiteral("不能除以 0");
        // One backspace removes the message and the typed 0 together, yet 5.00 and its operator go
        // on waiting for another divisor.
        QTest::newRow("next key clears the message")
            << QStringList { "5", kDivide, "0", "=", "BS" } << "0.00" << 0 << "0.00" << kDivide << qint64(500) << none;
        QTest::newRow("point starts the second operand")
            << QStringList { "1", "2", "+", ".", "5", "=" } << "12.50" << 1250 << "12.50" << none << qint64(0) << none;
        QTest::newRow("point after result starts anew")
            << QStringList { "1", "+", "2", "=", "." } << "0." << 0 << "0.00" << none << qint64(0) << none;
        QTest::newRow("digit after result starts anew")
            << QStringList { "1", "+", "2", "=", "7" } << "7" << 700 << "7.00" << none << qint64(0) << none;
        // One backspace does two things here: it drops the plus and takes the 2 off the 12, which
        // leaves 1.
        QTest::newRow("backspace after operator drops it")
            << QStringList { "1", "2", "+", "BS" } << "1" << 100 << "1.00" << none << qint64(0) << none;
        // Without its 5 the text would be "0.", and that goes back to the empty entry. In the next
        // row 0.05 loses one digit and stays as "0.0".
        QTest::newRow("backspace on 0.5")
            << QStringList { ".", "5", "BS" } << "0.00" << 0 << "0.00" << none << qint64(0) << none;
        QTest::newRow("backspace on 0.05")
            << QStringList { ".", "0", "5", "BS" } << "0.0" << 0 << "0.00" << none << qint64(0) << none;
        QTest::newRow("backspace on empty")
            << QStringList { "BS" } << "0.00" << 0 << "0.00" << none << qint64(0) << none;
        QTest::newRow("clear key") << QStringList { "1", "+", "2", QStringLiteral("清空") } << "0.00" << 0 << "0.00"
                                   << none << qint64(0) << none;
        QTest::newRow("clear call") << QStringList { "1", "+", "2", "CLR" } << "0.00" << 0 << "0.00" << none
                                    << qint64(0) << none;
        // A key has to be one known character. "12" is ignored as a pair, and so is the
        // Arabic-Indic digit three, although Unicode counts it as a digit.
        QTest::newRow("unknown keys ignored") << QStringList { "1", "x", "%", "12", QStringLiteral("٣") } << "1" << 100
                                              << "1.00" << none << qint64(0) << none;
        // Blanks and currency signs are taken out and the third decimal is cut, so 12.345 becomes
        // 12.34, or 1234 cents.
        QTest::newRow("replace strips symbols") << QStringList { QStringLiteral("R:  ¥12.345元 ") } << "12.34" << 1234
                                                << "12.34" << none << qint64(0) << none;
        QTest::newRow("replace point first")
            << QStringList { "R:.5" } << "0.5" << 50 << "0.50" << none << qint64(0) << none;
        // The second point goes but the digit behind it stays, so "1.2.3" is read as 1.23.
        QTest::newRow("replace keeps first point")
            << QStringList { "R:1.2.3" } << "1.23" << 123 << "1.23" << none << qint64(0) << none;
        QTest::newRow("replace drops pending")
            << QStringList { "1", "+", "R:8" } << "8" << 800 << "8.00" << none << qint64(0) << none;
        // Replacing with nothing leaves an empty text, unlike clear, which brings back "0.00".
        QTest::newRow("replace with empty") << QStringList { "R:" } << "" << 0 << "0.00" << none << qint64(0) << none;
        QTest::newRow("collect nothing") << QStringList { "COLLECT" } << "0.00" << 0 << "0.00" << none << qint64(0)
                                         << QStringLiteral("请输入收款金额");
        QTest::newRow("collect evaluates")
            << QStringList { "1", "+", "2", "COLLECT" } << "3.00" << 300 << "3.00" << none << qint64(0) << none;
        QTest::newRow("collect division by zero") << QStringList { "5", kDivide, "0", "COLLECT" } << "0" << 0 << "0.00"
                                                  << kDivide << qint64(500) << QStringLiteral("不能除以 0");
        // Digits are never cut: an entry beyond the int range of cents shows in full and cannot be collected.
        QTest::newRow("integer digits are not cut")
            << QStringList { "2", "1", "4", "7", "4", "8", "3", "6", "4", "7", "COLLECT" } << "2147483647" << 0
            << "0.00" << none << qint64(0) << QStringLiteral("金额超出范围");
        // One payment takes at most 1,000,000.00 yuan.
        QTest::newRow("the payment bound is collected")
            << QStringList { "1", "0", "0", "0", "0", "0", "0", "COLLECT" } << "1000000" << 100000000 << "1000000.00"
            << none << qint64(0) << none;
        // 100000001 cents still fits an int, so amountCents shows the value and it is collect that
        // refuses it. In the ten-digit row above the cents no longer fit, and amountCents is 0.
        QTest::newRow("a cent over the payment bound is refused")
            << QStringList { "1", "0", "0", "0", "0", "0", "0", ".", "0", "1", "COLLECT" } << "1000000.01" << 100000001
            << "1000000.01" << none << qint64(0) << QStringLiteral("金额超出范围");
        // Refused like a division by zero: the expression stays as typed.
        QTest::newRow("a result over the payment bound is refused")
            << QStringList { "9", "9", "9", "9", "9", "9", kTimes, "9", "COLLECT" } << "9" << 900 << "8999991.00"
            << kTimes << qint64(99999900) << QStringLiteral("金额超出范围");
        // An operand over the bound is never read as 0 beside the other one.
        const QStringList pastTheBound { "9", "9", "9", "9", "9", "9", "9", "9" };
        // 99999999 yuan is 9999999900 cents, past the int range, so amountCents reads 0. The
        // pending 500 must not be collected as if that 0 were the operand. The + joins the lists
        // before << streams them, since it binds tighter.
        QTest::newRow("a second operand over the bound")
            << QStringList { "5", "+" } + pastTheBound + QStringList { "COLLECT" } << "99999999" << 0 << "0.00"
            << "+" << qint64(500) << QStringLiteral("金额超出范围");
        QTest::newRow("= on a second operand over the bound")
            << QStringList { "5", "+" } + pastTheBound + QStringList { "=" } << "99999999" << 0 << "0.00"
            << "+" << qint64(500) << QStringLiteral("金额超出范围");
        QTest::newRow("an operator on an entry over the bound")
            << pastTheBound + QStringList { "+" } << "99999999" << 0 << "0.00" << none << qint64(0)
            << QStringLiteral("金额超出范围");
        // 200000000 cents fits an int but lies over the payment bound of 100000000, so the
        // operator is refused and nothing becomes pending.
        QTest::newRow("an operator on an entry over the bound within the int range")
            << QStringList { "2", "0", "0", "0", "0", "0", "0", kTimes } << "2000000" << 200000000 << "2000000.00"
            << none << qint64(0) << QStringLiteral("金额超出范围");
        // The refused operator is no operator: the next digit goes on the entry, not into 1.00.
        QTest::newRow("a digit after a refused operator")
            << pastTheBound + QStringList { "+", "1", "COLLECT" } << "999999991" << 0 << "0.00" << none << qint64(0)
            << QStringLiteral("金额超出范围");
        // After the field refused to collect, the next digit or point is a new amount.
        QTest::newRow("a digit after the refusal of an amount over the bound")
            << pastTheBound + QStringList { "COLLECT", "5" } << "5" << 500 << "5.00" << none << qint64(0) << none;
        QTest::newRow("a point after the refusal of an amount over the bound")
            << pastTheBound + QStringList { "COLLECT", "." } << "0." << 0 << "0.00" << none << qint64(0) << none;
        // The digit after the refusal starts a new amount and also drops the pending 5 +, so the
        // preview is 8.00 alone.
        QTest::newRow("a digit after the refusal of an expression over the bound")
            << QStringList { "5", "+" } + pastTheBound + QStringList { "COLLECT", "8" } << "8" << 800 << "8.00" << none
            << qint64(0) << none;
        // Collecting typed zeros is refused, and the 2 then begins a new amount instead of being
        // ignored as a third decimal.
        QTest::newRow("digits after the refusal of typed zeros") << QStringList { "0", ".", "0", "0", "COLLECT", "2",
            "5" } << "25" << 2500 << "25.00" << none << qint64(0) << none;
        // Unlike the refusals above, this one leaves the entry open: the 3 goes behind the 0, and
        // 5.00 divided by 3.00 is 1.666, cut to 1.66.
        QTest::newRow("a division by zero is corrected in place")
            << QStringList { "5", kDivide, "0", "COLLECT", "3" } << "03" << 300 << "1.66" << kDivide << qint64(500)
            << none;
        // "0.00" typed is an amount with two decimals, not the empty entry that shows the same text.
        QTest::newRow("typed zeros take no third decimal")
            << QStringList { "0", ".", "0", "0", "1", "COLLECT" } << "0.00" << 0 << "0.00" << none << qint64(0)
            << QStringLiteral("请输入收款金额");
        // Typed zeros lose one character at a time; only the "0.00" of an empty entry has nothing
        // to delete.
        QTest::newRow("backspace on typed zeros")
            << QStringList { "0", ".", "0", "0", "BS" } << "0.0" << 0 << "0.00" << none << qint64(0) << none;
        QTest::newRow("typing over the entry")
            << QStringList { "7", ".", "5", "O:2" } << "2" << 200 << "2.00" << none << qint64(0) << none;
        QTest::newRow("typing a point over the entry")
            << QStringList { "9", ".", "9", "O:." } << "0." << 0 << "0.00" << none << qint64(0) << none;
        // Only the second operand is replaced. 1200 stays pending, and 1200 + 400 gives the
        // preview of 16.00.
        QTest::newRow("typing over the second operand keeps the operator")
            << QStringList { "1", "2", "+", "3", "O:4" } << "4" << 400 << "16.00"
            << "+" << qint64(1200) << none;
        QTest::newRow("an operator typed over the entry applies to it")
            << QStringList { "1", "2", "O:+", "3", "=" } << "15.00" << 1500 << "15.00" << none << qint64(0) << none;
        // 99999.00 times 99999.00 is 9999800001.00, or 999980000100 cents, far past an int. The
        // preview still shows it in full, while = refuses it and leaves both operands as typed.
        QTest::newRow("overflowing product refused")
            << QStringList { "9", "9", "9", "9", "9", kTimes, "9", "9", "9", "9", "9", "=" } << "99999" << 9999900
            << "9999800001.00" << kTimes << qint64(9999900) << QStringLiteral("金额超出范围");
        QTest::newRow("overflowing paste cannot be collected")
            << QStringList { "R:99999999999", "COLLECT" } << "99999999999" << 0 << "0.00" << none << qint64(0)
            << QStringLiteral("金额超出范围");
    }

    void inputRules()
    {
        QFETCH(QStringList, script);
        CashierController c;
        run(c, script);
        QTEST(c.amountText(), "amountText");
        QTEST(c.amountCents(), "amountCents");
        QTEST(c.previewAmountText(), "previewText");
        QTEST(c.pendingOp(), "pendingOp");
        QTEST(c.pendingCents(), "pendingCents");
        QTEST(c.errorMessage(), "error");
        QFETCH(int, amountCents);
        // canCollect asks for an entry above zero and does not apply the payment bound: it is true
        // for 1000000.01, which collect then refuses.
        QCOMPARE(c.canCollect(), amountCents > 0);
    }

    void previewCentsOfPendingSum()
    {
        CashierController c;
        run(c, { "1", "2", "+", "3" });
        QCOMPARE(c.previewAmountCents(), 1500);
        QCOMPARE(c.amountText(), QStringLiteral("3"));
    }

    void collectEmitsAmountAndKeepsText()
    {
        CashierController c;
        // The spy has to exist before collect runs, as the signal is sent within that call.
        QSignalSpy requested(&c, &CashierController::collectRequested);
        run(c, { "1", "+", "2" });
        // collect works out the pending 1 + 2 itself, sends 300 and leaves the result as the
        // entry.
        QVERIFY(c.collect());
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), 300);
        QCOMPARE(c.amountText(), QStringLiteral("3.00"));
    }

    void failedCollectEmitsNothing()
    {
        CashierController c;
        QSignalSpy requested(&c, &CashierController::collectRequested);
        QVERIFY(!c.collect());
        // The first refusal was for an empty entry, this one is for a division by zero; neither
        // may send the signal.
        run(c, { "5", kDivide, "0" });
        QVERIFY(!c.collect());
        QCOMPARE(requested.count(), 0);
    }

    // A wedge scanner whose keys reach the amount types the customer's code into it, key by key or (a
    // field typed into by hand) a longer text each time; the field refuses it as an amount. The log
    // follows the keys and the refusal, but no line holds a digit of the entry, so that the lines read
    // one after another never spell the code or its first digits as an amount.
    void customerCodeInTheAmountIsNotLogged_data()
    {
        QTest::addColumn<QString>("entry"); // "keys" a key a digit, "over" typed over the entry, "field" the whole text
        QTest::addColumn<QStringList>("after"); // steps after the code's digits

        QTest::newRow("refused on collect") << "keys" << QStringList { "COLLECT" };
        QTest::newRow("scanner's Enter as =") << "keys" << QStringList { "=", "COLLECT" };
        QTest::newRow("an operator after it") << "keys" << QStringList { "+", "1", "COLLECT" };
        QTest::newRow("deleted back") << "keys" << QStringList { "COLLECT", "BS", "BS" };
        QTest::newRow("typed over the entry") << "over" << QStringList { "COLLECT" };
        QTest::newRow("typed into the field") << "field" << QStringList { "COLLECT" };
    }

    void customerCodeInTheAmountIsNotLogged()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, after);
        // Eighteen digits read as yuan are far beyond the int range of cents, so the entry can
        // never be taken for an amount.
        const QString code = QStringLiteral("134567890123456789");
        MessageCapture log("cashier.payment");
        CashierController c;
        QStringList steps;
        // For "field" step n carries the first n digits, so "R:1", "R:13", "R:134" and so on.
        // Otherwise it is the single digit at n - 1, and for "over" only the first one replaces
        // the entry.
        for (qsizetype n = 1; n <= code.size(); ++n) {
            if (entry == QLatin1String("field"))
                steps.append(QStringLiteral("R:") + code.left(n));
            else
                steps.append(
                    (entry == QLatin1String("over") && n == 1 ? QStringLiteral("O:") : QString()) + code.at(n - 1));
        }
        run(c, steps + after);
        QVERIFY(!c.canCollect());

        const QStringList lines = log.all();
        // With no lines captured, the loop below would pass without having checked anything.
        QVERIFY(!lines.isEmpty());
        static const QRegularExpression digit(QStringLiteral("[0-9]"));
        for (const QString& line : lines)
            QVERIFY2(!line.contains(digit), qPrintable(line));
        // The log has a line for a digit key without saying which digit. For "over" the count of
        // 18 is reached only if the digit given to typeOverEntry is logged that way too. It is a
        // lower bound because one row presses a further digit.
        if (entry != QLatin1String("field"))
            QVERIFY(lines.filter(QStringLiteral("Cashier pressKey key=digit")).size() >= code.size());
        // Each row holds one COLLECT, so exactly one refusal is expected whatever the other steps
        // do.
        QCOMPARE(lines.filter(QStringLiteral("Cashier collect refused: ")).size(), 1);
    }

    // The amount is logged once it is one: when the cashier collects it.
    void collectedAmountIsLogged()
    {
        MessageCapture log("cashier.payment");
        CashierController c;
        run(c, { "1", "2", ".", "5", "COLLECT" });
        QCOMPARE(log.starting(QStringLiteral("Cashier collect requested amountCents=1250")).size(), 1);
        // The amount appears in cents only; the text as typed stays out of the log.
        QCOMPARE(log.all().filter(QStringLiteral("12.5")).size(), 0);
    }

    void textChangeSignalsInOrder()
    {
        CashierController c;
        QStringList order;
        // The controller lives in this thread, so the lambdas run inside the emitting call and the
        // list holds the true order of the signals.
        connect(&c, &CashierController::amountTextChanged, this, [&] { order << "text"; });
        connect(&c, &CashierController::amountChanged, this, [&] { order << "amount"; });
        connect(&c, &CashierController::previewAmountChanged, this, [&] { order << "preview"; });
        c.pressKey("7");
        QCOMPARE(order, (QStringList { "text", "amount", "preview" }));

        // An operator changes no text but the preview state.
        order.clear();
        c.pressKey("+");
        QCOMPARE(order, QStringList { "preview" });

        // Clearing an already empty entry still tells the preview it was reset.
        c.clear();
        // The first clear really removes the 7 and the plus. Its signals are thrown away here, so
        // that only the second clear, on an empty entry, is judged.
        order.clear();
        c.clear();
        QCOMPARE(order, QStringList { "preview" });
    }

    // The "0.00" of no entry is no entry; the same text typed, or a result of zero, tells apart.
    void hasEntry_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<bool>("hasEntry");
        QTest::newRow("new") << QStringList {} << false;
        QTest::newRow("a digit") << QStringList { "5" } << true;
        QTest::newRow("0.00 typed") << QStringList { "0", ".", "0", "0" } << true;
        QTest::newRow("cleared") << QStringList { "5", "CLR" } << false;
        QTest::newRow("0.00 typed, cleared") << QStringList { "0", ".", "0", "0", "CLR" } << false;
        QTest::newRow("backspaced away") << QStringList { "5", "BS" } << false;
        // 1 - 5 gives a result of 0.00, which counts as no entry, while the same text typed by
        // hand counts as one.
        QTest::newRow("zero result") << QStringList { "1", "-", "5", "=" } << false;
        QTest::newRow("replaced text") << QStringList { "R:12.5" } << true;
    }

    void hasEntry()
    {
        QFETCH(QStringList, script);
        QFETCH(bool, hasEntry);
        CashierController c;
        run(c, script);
        QCOMPARE(c.hasEntry(), hasEntry);
    }

    // The signal count follows changes of the text: 0 after a plain digit, 1 when collect sets a
    // message, 2 when the next key clears it.
    void errorMessageNotifiesOnlyOnChange()
    {
        CashierController c;
        QSignalSpy errors(&c, &CashierController::errorMessageChanged);
        c.pressKey("1");
        QCOMPARE(errors.count(), 0);
        c.clear();
        QVERIFY(!c.collect());
        QCOMPARE(errors.count(), 1);
        c.pressKey("2");
        QCOMPARE(errors.count(), 2);
        QVERIFY(c.errorMessage().isEmpty());
    }

    // The result is -1 when the cents do not fit an int, which keeps such a text apart from an
    // empty one, worth 0.
    void centsOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("trailing point") << "12." << qint64(1200);
        QTest::newRow("one decimal") << "0.5" << qint64(50);
        QTest::newRow("two decimals") << "12.34" << qint64(1234);
        QTest::newRow("empty") << "" << qint64(0);
        // 21474836.47 is 2147483647 cents, the largest int. One cent more in the next row gives
        // -1.
        QTest::newRow("int max") << "21474836.47" << qint64(2147483647);
        QTest::newRow("just beyond") << "21474836.48" << qint64(-1);
        QTest::newRow("far beyond") << "999999999999999999999999" << qint64(-1);
    }

    void centsOfText()
    {
        QFETCH(QString, text);
        QTEST(CashierController::centsOfText(text), "cents");
    }
};

// The controller needs no window system, so a plain QCoreApplication is enough. The .moc include
// below is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(tst_CashierController)
#include "tst_CashierController.moc"
