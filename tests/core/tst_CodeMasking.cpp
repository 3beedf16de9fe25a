/*
 * Pins how codes are starred out inside free text. A table pairs each text and the code the caller
 * may already know with the expected result, and one slot compares them. The last test ties a lone
 * long run to maskMiddle, so the two results cannot drift apart.
 */
#include "core/CodeMasking.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The one masking rule of customer codes, on receipts and in desktop notices.
class tst_CodeMasking : public QObject {
    Q_OBJECT
private slots:
    void maskCodesInText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("masked");
        QTest::newRow("refusal echoing an 18-digit code")
            << u"付款码134567890123456789已失效"_s << QString() << u"付款码13**************89已失效"_s;
        // The code comes with spaces round it, yet its second occurrence, which has no space after
        // it, is masked too: the code is trimmed before the search. Two characters stay at each
        // end, so 8 digits become 2 + 4 stars + 2.
        QTest::newRow("code at hand, shorter than a long run")
            << u"付款码 99887766 无效，99887766"_s << u" 99887766 "_s << u"付款码 99****66 无效，99****66"_s;
        QTest::newRow("16 digits are a code") << u"a1234567890123456b"_s << QString() << u"a12************56b"_s;
        QTest::newRow("15 digits are kept") << u"订单123456789012345"_s << QString() << u"订单123456789012345"_s;
        // The star count follows each run's own length: 16 digits give 12 stars, 17 give 13.
        QTest::newRow("two runs, each masked on its own")
            << u"1111222233334444/55556666777788889"_s << QString() << u"11************44/55*************89"_s;
        QTest::newRow("full-width digits are no run")
            << u"１２３４５６７８９０１２３４５６"_s << QString() << u"１２３４５６７８９０１２３４５６"_s;
        QTest::newRow("code inside a longer run: both rules")
            << u"x28001122334455667788y"_s << u"28001122334455667788"_s << u"x28****************88y"_s;
        QTest::newRow("empty text") << QString() << u"1234"_s << QString();
    }

    void maskCodesInText()
    {
        QFETCH(QString, text);
        QFETCH(QString, code);
        QFETCH(QString, masked);
        QCOMPARE(CodeMasking::maskCodesInText(text, code), masked);
    }

    // A long run is masked exactly as a receipt prints that code.
    void longRunMatchesTheReceiptRule()
    {
        const QString code = u"284567890123456789"_s;
        QCOMPARE(CodeMasking::maskCodesInText(code, QString()), CodeMasking::maskMiddle(code));
    }
};

QTEST_GUILESS_MAIN(tst_CodeMasking)
#include "tst_CodeMasking.moc"
