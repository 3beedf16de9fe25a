/*
 * Checks the text clean-up that comes before speech is interpreted: removing marks and spaces,
 * dropping words a screen reader speaks into the microphone, and building and searching the wake
 * word lists. Settings are normalised in the same way as transcripts, because a wake word is found
 * by plain text comparison and a leftover comma would prevent a match. List order carries meaning
 * throughout, since the search takes the first listed word that occurs in the text.
 */
#include "voice/TranscriptText.h"

#include <QTest>

using namespace TranscriptText;

class tst_TranscriptText : public QObject {
    Q_OBJECT

private slots:
    void normalizeTranscript_data();
    void normalizeTranscript();
    void wakeWordLists_data();
    void wakeWordLists();
    void wakeWordSearch_data();
    void wakeWordSearch();
    void stripScreenReaderWords_data();
    void stripScreenReaderWords();
    void splitWakeWordList_data();
    void splitWakeWordList();
    void containsAnyNeedsAWord();
};

// Normalising removes separators but must keep what the amount grammar needs, above all the
// decimal point in its different forms.
void tst_TranscriptText::normalizeTranscript_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");

    QTest::newRow("punctuation, spaces and full-width digits")
        << QStringLiteral("你好，小铃！收款 １２ 元。") << QStringLiteral("你好小铃收款12元");
    QTest::newRow("punctuation and spaces only") << QStringLiteral("，。  ") << QString();
    // The digits become ASCII while the full-width stop is left as it is, so the amount parser has
    // to accept this mixed form.
    QTest::newRow("full-width stop stays for the amount grammar")
        << QStringLiteral("１２．５") << QStringLiteral("12．5");
    // Dropping the stop would turn 12.5 into 125, a tenfold amount.
    QTest::newRow("ASCII stop and 点 stay") << QStringLiteral("12.5 十二点五") << QStringLiteral("12.5十二点五");
    QTest::newRow("spaces inside") << QStringLiteral("收款 十 元") << QStringLiteral("收款十元");
    QTest::newRow("tabs, line breaks, ideographic and no-break spaces")
        << QStringLiteral("收\t款\n十\r\n元\u3000整\u00a0啦") << QStringLiteral("收款十元整啦");
    QTest::newRow("Latin letters keep their case") << QStringLiteral("OK收款") << QStringLiteral("OK收款");
    // A different letter stands on each side of every mark, so a mark that survives can be located
    // in the failure output.
    QTest::newRow("every listed mark goes")
        << QStringLiteral("a，b。c！d？e,f!g?h、i：j:k；l;m“n”o\"p'q`r") << QStringLiteral("abcdefghijklmnopqr");
    QTest::newRow("other symbols stay") << QStringLiteral("￥12-3（元）") << QStringLiteral("￥12-3（元）");
}

void tst_TranscriptText::normalizeTranscript()
{
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    // The namespace must be written out: the test slot has the same name and would hide the
    // function inside this class.
    QCOMPARE(TranscriptText::normalizeTranscript(text), normalized);
}

void tst_TranscriptText::wakeWordLists_data()
{
    QTest::addColumn<QString>("paymentSetting");
    QTest::addColumn<QString>("couponSetting");
    QTest::addColumn<QStringList>("customCoupon");
    QTest::addColumn<QStringList>("payment");
    QTest::addColumn<QStringList>("coupon");

    // The built-in own word comes first here. When the shop sets another one, 小铃团购核销 moves to the
    // end of the presets, as a row below shows.
    const QStringList defaultCoupon { QStringLiteral("小铃团购核销"), QStringLiteral("团购核销"),
        QStringLiteral("团购买单"), QStringLiteral("团购券核销"), QStringLiteral("小铃核销") };
    QTest::newRow("defaults") << QString() << QString() << QStringList {}
                              << QStringList { QStringLiteral("你好小铃"), QStringLiteral("掌柜收款"),
                                     QStringLiteral("掌柜收银"), QStringLiteral("小铃收款") }
                              << defaultCoupon;
    // The preset moves to the front and is left out of its usual place, so the list still has four
    // words and not five.
    QTest::newRow("a preset as the own word is listed once, first")
        << QStringLiteral("掌柜收款") << QString() << QStringList {}
        << QStringList { QStringLiteral("掌柜收款"), QStringLiteral("你好小铃"), QStringLiteral("掌柜收银"),
               QStringLiteral("小铃收款") }
        << defaultCoupon;
    QTest::newRow("own word normalised, before the four presets")
        << QStringLiteral("老板，收款") << QStringLiteral(" 店长 核销！") << QStringList {}
        << QStringList { QStringLiteral("老板收款"), QStringLiteral("你好小铃"), QStringLiteral("掌柜收款"),
               QStringLiteral("掌柜收银"), QStringLiteral("小铃收款") }
        << QStringList { QStringLiteral("店长核销"), QStringLiteral("团购核销"), QStringLiteral("团购买单"),
               QStringLiteral("团购券核销"), QStringLiteral("小铃核销"), QStringLiteral("小铃团购核销") };
    // These settings are not empty as typed, but nothing remains after normalising, and that is
    // when the default applies.
    QTest::newRow("punctuation-only settings fall back to the defaults")
        << QStringLiteral("，。 ") << QStringLiteral("！") << QStringList {}
        << QStringList { QStringLiteral("你好小铃"), QStringLiteral("掌柜收款"), QStringLiteral("掌柜收银"),
               QStringLiteral("小铃收款") }
        << defaultCoupon;
    // Of four custom words one is added: 团购核销 is already a preset, the comma normalises to
    // nothing, and the last equals the first once its space is gone.
    QTest::newRow("custom coupon words last, repeats and blanks skipped")
        << QString() << QString()
        << QStringList { QStringLiteral("店长核销"), QStringLiteral("团购核销"), QStringLiteral("，"),
               QStringLiteral("店长 核销") }
        << QStringList { QStringLiteral("你好小铃"), QStringLiteral("掌柜收款"), QStringLiteral("掌柜收银"),
               QStringLiteral("小铃收款") }
        << (QStringList(defaultCoupon) << QStringLiteral("店长核销"));
}

void tst_TranscriptText::wakeWordLists()
{
    QFETCH(QString, paymentSetting);
    QFETCH(QString, couponSetting);
    QFETCH(QStringList, customCoupon);
    QFETCH(QStringList, payment);
    QFETCH(QStringList, coupon);
    // The setting goes through normalizeOrDefault() first, so the list builder receives a clean
    // word that is not empty.
    QCOMPARE(buildPaymentWakeWords(normalizeOrDefault(paymentSetting, defaultPaymentWakeWord())), payment);
    QCOMPARE(buildCouponWakeWords(normalizeOrDefault(couponSetting, defaultCouponWakeWord()), customCoupon), coupon);
}

void tst_TranscriptText::wakeWordSearch_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("after");

    // 小铃收款 stands first in the text, but 你好小铃 comes earlier in the list and wins. The words before
    // it are dropped and only 五块 is left to read.
    QTest::newRow("list order decides, not the position")
        << QStringLiteral("小铃收款你好小铃五块") << QStringLiteral("你好小铃") << QStringLiteral("五块");
    // The remainder is empty here and also when no wake word was found, so a caller must check the
    // word to tell the two apart.
    QTest::newRow("nothing after the word") << QStringLiteral("你好小铃") << QStringLiteral("你好小铃") << QString();
    QTest::newRow("no wake word") << QStringLiteral("收款十元") << QString() << QString();
    QTest::newRow("case-sensitive") << QStringLiteral("OK收款") << QString() << QString();
    QTest::newRow("a later word of the list")
        << QStringLiteral("好的掌柜收银十元") << QStringLiteral("掌柜收银") << QStringLiteral("十元");
}

void tst_TranscriptText::wakeWordSearch()
{
    QFETCH(QString, text);
    QFETCH(QString, word);
    QFETCH(QString, after);
    // The lower-case own word is there for the case-sensitive row: the text "OK收款" must not match
    // it.
    const QStringList list = buildPaymentWakeWords(QStringLiteral("ok收款"));
    QCOMPARE(firstWakeWord(text, list), word);
    // For rows without a match the word passed in is empty, and the remainder must then be empty
    // too, not the whole text.
    QCOMPARE(textAfterWakeWord(text, word), after);
    // A word the text does not hold leaves nothing to read.
    QCOMPARE(textAfterWakeWord(QStringLiteral("收款十元"), QStringLiteral("你好小铃")), QString());
}

void tst_TranscriptText::stripScreenReaderWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");

    // 已关闭 is also removed on its own, as the switch row shows. Taking only that part would leave
    // 键盘 behind.
    QTest::newRow("keyboard phrase goes whole")
        << QStringLiteral("收款十二元键盘已关闭") << QStringLiteral("收款十二元");
    QTest::newRow("keyboard opened") << QStringLiteral("键盘已打开收款五元") << QStringLiteral("收款五元");
    // The phrase has to go as a unit; removing only 文本 would leave 可编辑 in front of the command.
    QTest::newRow("editable text before 文本") << QStringLiteral("可编辑文本收款五元") << QStringLiteral("收款五元");
    QTest::newRow("button anywhere, several times")
        << QStringLiteral("按钮收款按钮十元按钮") << QStringLiteral("收款十元");
    QTest::newRow("normalised as well") << QStringLiteral("文本框 收款，１２元") << QStringLiteral("收款12元");
    QTest::newRow("switch states") << QStringLiteral("已开启收款已关闭三元") << QStringLiteral("收款三元");
}

void tst_TranscriptText::stripScreenReaderWords()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(TranscriptText::stripScreenReaderWords(text), stripped);
}

// Splits a typed setting at ASCII and full-width commas. Spaces do not separate words; they are
// removed from inside them.
void tst_TranscriptText::splitWakeWordList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");

    QTest::newRow("both commas, spaces removed")
        << QStringLiteral("老板收款，店长收款, 老板 核销")
        << QStringList { QStringLiteral("老板收款"), QStringLiteral("店长收款"), QStringLiteral("老板核销") };
    // Repeats survive at this stage; the coupon list builder is what drops them later.
    QTest::newRow("empty items dropped, repeats kept") << QStringLiteral(
        "老板收款,,  ,老板收款，") << QStringList { QStringLiteral("老板收款"), QStringLiteral("老板收款") };
    QTest::newRow("blank") << QStringLiteral("  ") << QStringList {};
}

void tst_TranscriptText::splitWakeWordList()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(TranscriptText::splitWakeWordList(text), words);
}

void tst_TranscriptText::containsAnyNeedsAWord()
{
    QVERIFY(!containsAny(QStringLiteral("取消收款"), {}));
    // Every string contains the empty string, so a blank entry has to be skipped or it would match
    // any transcript.
    QVERIFY(!containsAny(QStringLiteral("取消收款"), { QString() }));
    // One hit is enough, and it need not be the first word given.
    QVERIFY(containsAny(QStringLiteral("取消收款"), { QStringLiteral("算了"), QStringLiteral("取消") }));
}

QTEST_GUILESS_MAIN(tst_TranscriptText)
#include "tst_TranscriptText.moc"
