/*
 * Feeds text chunks straight into a ScanController and checks the text it still holds, the last
 * completed code and the signals it emits. A line end completes whatever stands before it, and one
 * call completes at most one code; the rest stays in currentText, line end included, until a later
 * call. The table-driven test replays chunk sequences and compares the state after the last one,
 * while the others count signals or record their order. Each test builds its own controller, so no
 * state passes between them.
 */
#include "payment/ScanController.h"

#include <QSignalSpy>
#include <QTest>

class tst_ScanController : public QObject {
    Q_OBJECT

private slots:
    void keystrokesCompleteOnNewline()
    {
        ScanController scan;
        QSignalSpy text(&scan, &ScanController::currentTextChanged);
        QSignalSpy code(&scan, &ScanController::completedCodeChanged);
        QSignalSpy completed(&scan, &ScanController::codeCompleted);
        for (const char* key : { "1", "2", "3", "4", "5" }) {
            QVERIFY(!scan.inputText(QString::fromLatin1(key)));
        }
        // Each keystroke changes the held text once, and inputText returns false as long as no
        // code completes.
        QCOMPARE(text.count(), 5);
        QCOMPARE(scan.currentText(), QStringLiteral("12345"));
        QCOMPARE(completed.count(), 0);

        QVERIFY(scan.inputText(QStringLiteral("\n")));
        // The sixth change is the held text being emptied by the completion; the newline itself
        // never shows up in currentText.
        QCOMPARE(text.count(), 6);
        QCOMPARE(code.count(), 1);
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.at(0).at(0).toString(), QStringLiteral("12345"));
        QCOMPARE(scan.currentText(), QString());
        QCOMPARE(scan.completedCode(), QStringLiteral("12345"));
    }

    void signalsInOrderInsideTheCall()
    {
        ScanController scan;
        QStringList order;
        connect(&scan, &ScanController::currentTextChanged, this, [&] { order << "text"; });
        connect(&scan, &ScanController::completedCodeChanged, this, [&] { order << "code"; });
        connect(&scan, &ScanController::codeCompleted, this, [&](const QString& c) { order << "completed:" + c; });
        scan.inputText(QStringLiteral("AB"));
        // Drops the "text" entry left by "AB", so the list below holds the second call alone.
        order.clear();
        scan.inputText(QStringLiteral("C\r\n"));
        // The connections are direct, so the list is already full when inputText returns. A
        // codeCompleted handler therefore finds both properties updated.
        QCOMPARE(order, (QStringList { "text", "code", "completed:ABC" }));
    }

    void chunks_data()
    {
        // The chunks go in one call each; currentText and completedCode are the values left after
        // the last of them.
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("currentText");
        QTest::addColumn<QString>("completedCode");

        QTest::newRow("blanks trimmed") << QStringList { " 123 \r\n" } << QStringList { "123" } << ""
                                        << "123";
        QTest::newRow("lone CR") << QStringList { "12\r" } << QStringList { "12" } << ""
                                 << "12";
        QTest::newRow("lone LF") << QStringList { "12\n" } << QStringList { "12" } << ""
                                 << "12";
        QTest::newRow("LF CR one run") << QStringList { "12\n\r" } << QStringList { "12" } << ""
                                       << "12";
        QTest::newRow("rest stays") << QStringList { "AB\r\nCD" } << QStringList { "AB" } << "CD"
                                    << "AB";
        QTest::newRow("second code held with its terminator")
            << QStringList { "A\r\nB\r\n" } << QStringList { "A" } << "B\r\n"
            << "A";
        // The held-back code completes first instead of being glued to the next scan.
        QTest::newRow("held code completes on the next call")
            << QStringList { "A\r\nB\r\n", "C" } << QStringList { "A", "B" } << "C"
            << "B";
        // "A" completes in the first call, the held "B" in the second, which keeps "C\n" back. The
        // empty third chunk adds nothing but still completes "C".
        QTest::newRow("held code then next scan")
            << QStringList { "A\r\nB\r\n", "C\n", "" } << QStringList { "A", "B", "C" } << ""
            << "C";
        // "34\r" already completes 1234. The "\n" then arrives as a terminator with nothing before
        // it, which empties completedCode, hence the empty last column.
        QTest::newRow("split across chunks") << QStringList { "12", "34\r", "\n" } << QStringList { "1234" } << ""
                                             << "";
        QTest::newRow("same code twice") << QStringList { "9\n", "9\n" } << QStringList { "9", "9" } << ""
                                         << "9";
        QTest::newRow("no time-out for a partial code") << QStringList { "12", "3" } << QStringList {} << "123"
                                                        << "";
    }

    void chunks()
    {
        QFETCH(QStringList, chunks);
        ScanController scan;
        QSignalSpy completed(&scan, &ScanController::codeCompleted);
        for (const QString& chunk : chunks)
            scan.inputText(chunk);
        QStringList codes;
        for (const QList<QVariant>& args : std::as_const(completed))
            codes << args.at(0).toString();
        QTEST(codes, "codes");
        QTEST(scan.currentText(), "currentText");
        QTEST(scan.completedCode(), "completedCode");
    }

    void sameCodeTwiceNotifiesCodeOnce()
    {
        ScanController scan;
        QSignalSpy code(&scan, &ScanController::completedCodeChanged);
        QSignalSpy completed(&scan, &ScanController::codeCompleted);
        QVERIFY(scan.inputText(QStringLiteral("555\n")));
        QVERIFY(scan.inputText(QStringLiteral("555\n")));
        QCOMPARE(completed.count(), 2);
        // The second 555 leaves the property's value as it was, so only codeCompleted reports the
        // repeat.
        QCOMPARE(code.count(), 1);
    }

    void bareTerminatorClearsCompletedCode()
    {
        ScanController scan;
        scan.inputText(QStringLiteral("42\n"));
        // The spies start after the first code, so they count only what the bare terminator
        // causes.
        QSignalSpy code(&scan, &ScanController::completedCodeChanged);
        QSignalSpy completed(&scan, &ScanController::codeCompleted);
        QSignalSpy text(&scan, &ScanController::currentTextChanged);
        QVERIFY(!scan.inputText(QStringLiteral("\r\n")));
        QCOMPARE(scan.completedCode(), QString());
        QCOMPARE(code.count(), 1);
        QCOMPARE(completed.count(), 0);
        // The held text was empty before and after, so it reports no change.
        QCOMPARE(text.count(), 0);
    }

    void clearEmitsOnlyForNonEmptyFields()
    {
        ScanController scan;
        QSignalSpy text(&scan, &ScanController::currentTextChanged);
        QSignalSpy code(&scan, &ScanController::completedCodeChanged);
        scan.clear();
        QCOMPARE(text.count(), 0);
        QCOMPARE(code.count(), 0);

        // Leaves "7" as the completed code and "abc" as held text, so clear() has both fields to
        // empty.
        scan.inputText(QStringLiteral("7\nabc"));
        text.clear();
        code.clear();
        QSignalSpy completed(&scan, &ScanController::codeCompleted);
        scan.clear();
        QCOMPARE(text.count(), 1);
        QCOMPARE(code.count(), 1);
        QCOMPARE(completed.count(), 0);
        QCOMPARE(scan.currentText(), QString());
        QCOMPARE(scan.completedCode(), QString());
    }
};

QTEST_GUILESS_MAIN(tst_ScanController)
#include "tst_ScanController.moc"
