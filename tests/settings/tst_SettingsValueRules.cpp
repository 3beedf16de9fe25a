/*
 * Table-driven Qt Test cases that pin down how free-form settings text is turned into canonical
 * values, plus how a list of printer names is put in order. Slots ending in _data fill rows of
 * input and expected output, and the slot of the same name without the suffix fetches one row per
 * run and compares. The rules are called directly on strings, while the printer check feeds a fake
 * source filled from the row. Two slots stand without a table: one checks the length cut of wake
 * words, the other holds two sets of rules side by side.
 */
#include "settings/SettingsNormalizers.h"
#include "settings/SettingsValueRules.h"

#include "FakeSystemPrinters.h"
#include "TextRuleMetaType.h"

#include <QTest>

// Qt Test finds the cases through the meta-object, so each test must stay a private slot. A data
// slot is tied to its test purely by name: renaming clockTime without clockTime_data would leave
// the test without its rows.
class tst_SettingsValueRules : public QObject {
    Q_OBJECT

private slots:
    // The function under test is itself a column, so one test body serves all the alias rules. To
    // cover another rule of the same signature, add rows here; aliasRules needs no change.
    void aliasRules_data()
    {
        QTest::addColumn<TextRule>("rule");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // Values must be streamed in the order and with the types of the columns above. The
        // expected text arrives as UTF-8 bytes and is converted here, which lets the loops below
        // pass entries of their const char* arrays straight through.
        const auto row = [](const char* name, TextRule rule, const QString& input, const char* expected) {
            QTest::newRow(name) << rule << input << QString::fromUtf8(expected);
        };

        // Recognition channel: every spelling of each group, the fallback and case/blanks.
        const char* windows[] = { "windows", "sapi", "sapi5", "windows_speech", "windows speech", "windows语音识别",
            "windows 语音识别", "系统语音识别" };
        // The tag is built from the spelling so that a failure names the exact alias. The
        // temporary behind qPrintable lives until the end of the full expression, which covers the
        // whole call to row.
        for (const char* s : windows)
            row(qPrintable(QStringLiteral("channel windows %1").arg(QString::fromUtf8(s))), canonicalRecognitionChannel,
                QString::fromUtf8(s), "windows");
        const char* cloud[] = { "cloud", "remote", "tencent", "baidu", "百度", "云端", "云端高速识别", "高速识别" };
        for (const char* s : cloud)
            row(qPrintable(QStringLiteral("channel cloud %1").arg(QString::fromUtf8(s))), canonicalRecognitionChannel,
                QString::fromUtf8(s), "cloud");
        // "local_offline" belongs to this group although "local" alone maps to "local", so a rule
        // that tested for a prefix would break one of the two.
        const char* sherpa[] = { "sherpa", "sherpa-onnx", "sherpa_onnx", "offline", "local_offline", "本地离线识别",
            "离线识别", "本地高性能识别" };
        for (const char* s : sherpa)
            row(qPrintable(QStringLiteral("channel sherpa %1").arg(QString::fromUtf8(s))), canonicalRecognitionChannel,
                QString::fromUtf8(s), "sherpa");
        row("channel capitals and blanks", canonicalRecognitionChannel, QStringLiteral("  SAPI5\t"), "windows");
        // "local" is both a value in its own right and the fallback, so empty and unrecognised
        // text give the same result as the row for "local" itself.
        row("channel empty", canonicalRecognitionChannel, QString(), "local");
        row("channel local itself", canonicalRecognitionChannel, QStringLiteral("local"), "local");
        row("channel unknown", canonicalRecognitionChannel, QStringLiteral("google"), "local");
        // Blanks are trimmed at the ends but not collapsed inside: with one blank "windows speech"
        // is an alias, with two it is unknown and falls back.
        row("channel inner blank differs", canonicalRecognitionChannel, QStringLiteral("windows  speech"), "local");

        // Wake-up profile.
        const char* profile2[] = { "profile2", "2", "方案二", "唤醒词方案二" };
        for (const char* s : profile2)
            row(qPrintable(QStringLiteral("profile2 %1").arg(QString::fromUtf8(s))), canonicalWakeupProfile,
                QString::fromUtf8(s), "profile2");
        row("profile PROFILE2", canonicalWakeupProfile, QStringLiteral(" PROFILE2 "), "profile2");
        row("profile empty", canonicalWakeupProfile, QString(), "profile1");
        // There is no error result for this rule: a number that names no known profile gives
        // "profile1", just as empty input does.
        row("profile 3", canonicalWakeupProfile, QStringLiteral("3"), "profile1");

        // Business-day start: clock time or "06:00".
        row("business 0800", canonicalBusinessDayStart, QStringLiteral("0800"), "08:00");
        row("business 800", canonicalBusinessDayStart, QStringLiteral("800"), "08:00");
        // Text that canonicalClockTime answers with an empty string, such as "2400", must come out
        // here as the default "06:00", so a caller gets a usable time even for bad input.
        row("business 2400", canonicalBusinessDayStart, QStringLiteral("2400"), "06:00");
        row("business unreadable", canonicalBusinessDayStart, QStringLiteral("noon"), "06:00");
        row("business empty", canonicalBusinessDayStart, QString(), "06:00");
        row("business 7:05", canonicalBusinessDayStart, QStringLiteral(" 7:05 "), "07:05");

        // Floating-window animation: only the UI's own spellings.
        row("anim subtle", canonicalFloatAnimationMode, QStringLiteral("Subtle"), "subtle");
        row("anim 低调", canonicalFloatAnimationMode, QStringLiteral("低调"), "subtle");
        row("anim off", canonicalFloatAnimationMode, QStringLiteral(" OFF "), "off");
        row("anim 关闭", canonicalFloatAnimationMode, QStringLiteral("关闭"), "off");
        row("anim empty", canonicalFloatAnimationMode, QString(), "standard");
        // These look like plausible aliases for subtle or off, yet this rule must not know them.
        // Adding one to its vocabulary would make its row fail, because "standard" is expected for
        // each.
        const char* storeOnlyAnimation[] = { "low", "lowkey", "none", "disabled", "低调动画", "关闭动画" };
        for (const char* s : storeOnlyAnimation)
            row(qPrintable(QStringLiteral("anim store-only %1").arg(QString::fromUtf8(s))), canonicalFloatAnimationMode,
                QString::fromUtf8(s), "standard");

        // Page theme.
        const char* colours[] = { "blue", "green", "pink", "yellow", "purple" };
        // The same string serves as input and expected value: the five names pass through
        // unchanged. "orange" is handled apart because it is also the fallback.
        for (const char* s : colours)
            row(qPrintable(QStringLiteral("theme %1").arg(QString::fromUtf8(s))), canonicalPageTheme,
                QString::fromUtf8(s), s);
        row("theme PURPLE", canonicalPageTheme, QStringLiteral("PURPLE"), "purple");
        row("theme orange", canonicalPageTheme, QStringLiteral("orange"), "orange");
        row("theme empty", canonicalPageTheme, QString(), "orange");
        row("theme 蓝色 store-only", canonicalPageTheme, QStringLiteral("蓝色"), "orange");

        // Theme mode.
        const char* system[] = { "system", "auto", "follow_system", "跟随系统", "跟随手机系统" };
        for (const char* s : system)
            row(qPrintable(QStringLiteral("mode system %1").arg(QString::fromUtf8(s))), canonicalThemeMode,
                QString::fromUtf8(s), "system");
        row("mode Dark with blanks", canonicalThemeMode, QStringLiteral("  Dark "), "dark");
        // The fallback is "light", so an unknown word for dark does not merely stay unrecognised,
        // it selects the opposite mode.
        row("mode 深色 store-only", canonicalThemeMode, QStringLiteral("深色"), "light");
        row("mode 深色模式 store-only", canonicalThemeMode, QStringLiteral("深色模式"), "light");
        row("mode empty", canonicalThemeMode, QString(), "light");

        // Verify count mode.
        const char* verbatim[] = { "all", "manual", "1", "2", "3", "4", "5" };
        for (const char* s : verbatim)
            row(qPrintable(QStringLiteral("count %1").arg(QString::fromUtf8(s))), canonicalVerifyCountMode,
                QString::fromUtf8(s), s);
        // Pairs are used because several spellings share one result; both words for two, 两 and 二,
        // must lead to "2", with or without the 核销 prefix.
        const std::pair<const char*, const char*> counts[] = {
            { "全部", "all" },
            { "全部核销", "all" },
            { "人工", "manual" },
            { "人工确认", "manual" },
            { "确认", "manual" },
            { "一份", "1" },
            { "核销一份", "1" },
            { "两份", "2" },
            { "二份", "2" },
            { "核销两份", "2" },
            { "核销二份", "2" },
            { "三份", "3" },
            { "核销三份", "3" },
            { "四份", "4" },
            { "核销四份", "4" },
            { "五份", "5" },
            { "核销五份", "5" },
        };
        for (const auto& [input, expected] : counts)
            row(qPrintable(QStringLiteral("count %1").arg(QString::fromUtf8(input))), canonicalVerifyCountMode,
                QString::fromUtf8(input), expected);
        row("count MANUAL", canonicalVerifyCountMode, QStringLiteral(" MANUAL "), "manual");
        // Counts stop at 5. A larger number is not clamped to "5" but falls back to "all", whether
        // written as a digit or as a word.
        row("count 6", canonicalVerifyCountMode, QStringLiteral("6"), "all");
        row("count 六份", canonicalVerifyCountMode, QStringLiteral("六份"), "all");
        row("count empty", canonicalVerifyCountMode, QString(), "all");
    }

    void aliasRules()
    {
        // QFETCH looks a column up by name and needs the exact type given to addColumn; a mismatch
        // stops the run.
        QFETCH(TextRule, rule);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(rule(input), expected);
    }

    // An empty expected value means the input was rejected. One or two digits are read as an hour;
    // with three or four, the last two are the minutes, so "945" splits into 9 and 45 and becomes
    // "09:45".
    void clockTime_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("H:mm") << "7:05"
                              << "07:05";
        QTest::newRow("HH:mm") << "23:59"
                               << "23:59";
        QTest::newRow("blanks") << "  08:30 "
                                << "08:30";
        QTest::newRow("one digit") << "9"
                                   << "09:00";
        QTest::newRow("two digits") << "23"
                                    << "23:00";
        QTest::newRow("zero") << "0"
                              << "00:00";
        QTest::newRow("three digits") << "800"
                                      << "08:00";
        QTest::newRow("three digits minutes") << "945"
                                              << "09:45";
        QTest::newRow("four digits") << "0800"
                                     << "08:00";
        QTest::newRow("2330") << "2330"
                              << "23:30";
        QTest::newRow("hour 24") << "24"
                                 << "";
        QTest::newRow("2400") << "2400"
                              << "";
        QTest::newRow("2360") << "2360"
                              << "";
        // Splits into hour 9 and minute 60. The minute is out of range, so the text is rejected
        // rather than carried over to 10:00.
        QTest::newRow("three digits bad minute") << "960"
                                                 << "";
        QTest::newRow("five digits") << "12345"
                                     << "";
        QTest::newRow("dot") << "8.30"
                             << "";
        QTest::newRow("24:00") << "24:00"
                               << "";
        // QString::toInt accepts a leading sign, so a rule relying on that conversion alone would
        // read this as 800 and return "08:00".
        QTest::newRow("signed") << "+800"
                                << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "   "
                               << "";
        // QChar::isDigit is true for these characters too, so the rule has to tell ASCII digits
        // from other Unicode digits.
        QTest::newRow("full-width digits") << "０８００"
                                           << "";
    }

    void clockTime()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(canonicalClockTime(input), expected);
    }

    void compactWakeWordsRule_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        // Blanks inside a word go as well as those around commas. The ASCII comma and the
        // full-width one are both kept as typed, neither being converted to the other.
        QTest::newRow("blanks after commas") << " 你好 小铃, 开始收款，  收钱 "
                                             << "你好小铃,开始收款，收钱";
        // The input ends in a form feed followed by the letter f, so five different control
        // characters are removed and six letters remain.
        QTest::newRow("tabs and line breaks") << "a\tb\nc\rd\ve\ff"
                                              << "abcdef";
        // QChar::isSpace also matches this character and the non-breaking space below, so
        // stripping by that test would wrongly join the text.
        QTest::newRow("ideographic space stays") << "你好\u3000小铃"
                                                 << "你好\u3000小铃";
        QTest::newRow("non-breaking space stays") << "a\u00A0b"
                                                  << "a\u00A0b";
    }

    void compactWakeWordsRule()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(compactWakeWords(input), expected);
    }

    // Pins the order of steps: remove blanks, then keep 200 characters. The input is 450
    // characters long; cutting it first would leave 66 full groups plus "ab", just 134 characters
    // after removal. The last check has 201 characters without blanks, so the final "b" is dropped
    // and "a" ends the result.
    void compactWakeWordsCutsAfterBlankRemoval()
    {
        // 150 pairs "ab" split by blanks: 300 characters once the blanks are gone.
        QString text;
        for (int i = 0; i < 150; ++i)
            text += QStringLiteral("ab ");
        const QString result = compactWakeWords(text);
        QCOMPARE(result.size(), 200);
        QCOMPARE(result, QStringLiteral("ab").repeated(100));
        // Cut in the middle of a word.
        QCOMPARE(
            compactWakeWords(QStringLiteral("x") + QStringLiteral("ab").repeated(100)).right(1), QStringLiteral("a"));
    }

    // The UI's vocabularies and the store's are kept apart on purpose.
    void uiRulesDifferFromStoreNormalisers()
    {
        // Each pair gives the same word to both functions. The normalize function translates it,
        // the canonical one does not know it and returns its fallback, so merging the two
        // vocabularies would fail here.
        QCOMPARE(normalizeThemeMode(QStringLiteral("深色")), QStringLiteral("dark"));
        QCOMPARE(canonicalThemeMode(QStringLiteral("深色")), QStringLiteral("light"));
        QCOMPARE(normalizePageTheme(QStringLiteral("蓝色")), QStringLiteral("blue"));
        QCOMPARE(canonicalPageTheme(QStringLiteral("蓝色")), QStringLiteral("orange"));
    }

    void printerNames_data()
    {
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<QString>("defaultName");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QStringList() << QString() << QStringList();
        QTest::newRow("sorted case-insensitively")
            << QStringList { "zebra", "Alpha", "beta" } << QString() << QStringList { "Alpha", "beta", "zebra" };
        QTest::newRow("default first") << QStringList { "Alpha", "Kitchen", "beta" } << "Kitchen"
                                       << QStringList { "Kitchen", "Alpha", "beta" };
        // The default is trimmed and placed first even though the reported list lacks it; the
        // remaining names follow.
        QTest::newRow("default not enumerated")
            << QStringList { "Alpha" } << " Network Printer " << QStringList { "Network Printer", "Alpha" };
        QTest::newRow("only a default") << QStringList() << "Receipt" << QStringList { "Receipt" };
        // Trimming has to come before the duplicate check, otherwise "Receipt" and " Receipt "
        // would both survive. Names that are empty after trimming are dropped.
        QTest::newRow("duplicates and blanks") << QStringList { "Receipt", "", "  ", " Receipt ", "Label" } << QString()
                                               << QStringList { "Label", "Receipt" };
        // Duplicates are compared with case, the sort without. The two names therefore tie and
        // must keep their reported order; a sort by character code would put "Receipt" first.
        QTest::newRow("case differs: both kept")
            << QStringList { "receipt", "Receipt" } << QString() << QStringList { "receipt", "Receipt" };
        QTest::newRow("blank default ignored") << QStringList { "b", "A" } << "   " << QStringList { "A", "b" };
    }

    void printerNames()
    {
        QFETCH(QStringList, reported);
        QFETCH(QString, defaultName);
        QFETCH(QStringList, expected);
        // A fresh fake per row keeps the result independent of the printers installed on the
        // machine and of earlier rows.
        FakeSystemPrinters printers;
        printers.names = reported;
        printers.defaultName = defaultName;
        QCOMPARE(systemPrinterNames(printers), expected);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include has to follow
// the class, since the generated code refers to its full definition, and it is required because
// Q_OBJECT is used in a .cpp file.
QTEST_GUILESS_MAIN(tst_SettingsValueRules)
#include "tst_SettingsValueRules.moc"
