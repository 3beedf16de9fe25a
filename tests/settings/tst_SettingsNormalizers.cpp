/*
 * Checks the small functions that turn free text, raw environment bytes and URLs into the fixed
 * forms the settings use. Most of them share one pattern: trim the input, ignore case, match a
 * whole word or Chinese label, and return a key or a fallback. Functions of the same shape go
 * through one table that carries the function itself as a column. Only the integer reader touches
 * process state, through a test variable that is set and removed within the test.
 */
#include "SpeechModeMetaType.h"
#include "TextRuleMetaType.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsNormalizers.h"

#include <QTest>

class tst_SettingsNormalizers : public QObject {
    Q_OBJECT

private slots:
    void speechModeForms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SpeechMode>("fallback");
        QTest::addColumn<SpeechMode>("expected");
        // The fallback differs from what the word rows expect, so a word that is not recognised
        // shows up as Baoyi and fails. The row that itself expects Baoyi uses Off for the same
        // reason.
        const SpeechMode fb = SpeechMode::Baoyi;
        QTest::newRow("real") << "real" << fb << SpeechMode::Real;
        QTest::newRow("realvoice") << "RealVoice" << fb << SpeechMode::Real;
        QTest::newRow("真人语音") << QStringLiteral("真人语音") << fb << SpeechMode::Real;
        QTest::newRow("tts") << " TTS " << fb << SpeechMode::System;
        QTest::newRow("系统语音") << QStringLiteral("系统语音") << fb << SpeechMode::System;
        QTest::newRow("langsheng") << "langsheng" << fb << SpeechMode::SkyVoice;
        QTest::newRow("朗声语音合成") << QStringLiteral("朗声语音合成") << fb << SpeechMode::SkyVoice;
        QTest::newRow("SAPI5 capitals") << "SAPI5" << fb << SpeechMode::Sapi5;
        QTest::newRow("sapi5语音") << QStringLiteral("SAPI5语音") << fb << SpeechMode::Sapi5;
        QTest::newRow("保益语音合成播报") << QStringLiteral("保益语音合成播报") << SpeechMode::Off << SpeechMode::Baoyi;
        QTest::newRow("zhengdu") << "zhengdu" << fb << SpeechMode::Zdsr;
        QTest::newRow("争渡") << QStringLiteral("争渡") << fb << SpeechMode::Zdsr;
        QTest::newRow("NVDA读屏 blanks") << QStringLiteral("  NVDA读屏 ") << fb << SpeechMode::Nvda;
        QTest::newRow("none") << "none" << fb << SpeechMode::Off;
        QTest::newRow("关闭") << QStringLiteral("关闭") << fb << SpeechMode::Off;
        QTest::newRow("empty gives fallback") << "" << fb << fb;
        // Matching is on the whole word: "realv" starts with "real" and is the beginning of
        // "realvoice", yet it must give the fallback.
        QTest::newRow("prefix does not match") << "realv" << SpeechMode::System << SpeechMode::System;
        QTest::newRow("unknown gives fallback") << "robot" << SpeechMode::Off << SpeechMode::Off;
    }

    void speechModeForms()
    {
        QFETCH(QString, text);
        QFETCH(SpeechMode, fallback);
        QFETCH(SpeechMode, expected);
        QCOMPARE(normalizeSpeechMode(text, fallback), expected);
    }

    // Names are what gets stored, so each must lead back to the value it came from. Otherwise a
    // saved mode would change when it is read again.
    void speechModeNamesRoundTrip()
    {
        // The position in this list is the numeric value of the mode, from 0 for Real to 7 for
        // Off. Inserting or reordering enumerators breaks the test unless the list follows.
        const QStringList names { "real", "system", "skyvoice", "sapi5", "baoyi", "zdsr", "nvda", "off" };
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(speechModeName(SpeechMode(i)), names.at(i));
            // Position 4 is Baoyi itself, so it gets a different fallback. With the same one, a
            // name that is not recognised would still seem to pass.
            const SpeechMode other = i == 4 ? SpeechMode::Off : SpeechMode::Baoyi;
            QCOMPARE(normalizeSpeechMode(names.at(i), other), SpeechMode(i));
        }
        // 9 and -1 lie outside the valid numbers 0 to 7. A number out of range must give the name
        // "real" and not an empty text.
        QCOMPARE(speechModeName(SpeechMode(9)), QStringLiteral("real"));
        QCOMPARE(speechModeName(SpeechMode(-1)), QStringLiteral("real"));
    }

    // Rows are grouped by function, and most groups end with an unknown word to pin the fallback.
    // A new synonym belongs in the group of its function.
    void textRules_data()
    {
        QTest::addColumn<TextRule>("rule");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // The typed variable gives the function name exactly the type of the "rule" column. Qt
        // Test checks that the streamed type matches the column.
        const TextRule channel = normalizeRecognitionChannel;
        QTest::newRow("channel Windows Speech") << channel << "Windows Speech"
                                                << "windows";
        QTest::newRow("channel 系统语音识别") << channel << QStringLiteral("系统语音识别") << "windows";
        QTest::newRow("channel baidu") << channel << " Baidu "
                                       << "cloud";
        QTest::newRow("channel 云端高速识别") << channel << QStringLiteral("云端高速识别") << "cloud";
        // "offline" selects "sherpa", whereas "local" is a channel of its own and also the
        // fallback for empty and unknown text.
        QTest::newRow("channel offline") << channel << "offline"
                                         << "sherpa";
        QTest::newRow("channel sherpa-onnx") << channel << "sherpa-onnx"
                                             << "sherpa";
        QTest::newRow("channel local") << channel << "local"
                                       << "local";
        QTest::newRow("channel empty") << channel << ""
                                       << "local";
        QTest::newRow("channel unknown") << channel << "google"
                                         << "local";

        const TextRule count = normalizeUnattendedCountMode;
        QTest::newRow("count 核销二份") << count << QStringLiteral("核销二份") << "2";
        QTest::newRow("count 两份") << count << QStringLiteral("两份") << "2";
        QTest::newRow("count 5") << count << "5"
                                 << "5";
        // Counts run from 1 to 5. 6 is not reduced to 5 but treated like an unknown word, which
        // gives "all".
        QTest::newRow("count 6") << count << "6"
                                 << "all";
        QTest::newRow("count Manual blanks") << count << " Manual "
                                             << "manual";
        QTest::newRow("count 人工确认") << count << QStringLiteral("人工确认") << "manual";
        QTest::newRow("count 全部核销") << count << QStringLiteral("全部核销") << "all";
        QTest::newRow("count 核销一份") << count << QStringLiteral("核销一份") << "1";
        QTest::newRow("count 三份") << count << QStringLiteral("三份") << "3";
        QTest::newRow("count 核销四份") << count << QStringLiteral("核销四份") << "4";
        QTest::newRow("count 五份") << count << QStringLiteral("五份") << "5";

        const TextRule terminal = normalizeVoiceTerminalMode;
        QTest::newRow("terminal 指定终端") << terminal << QStringLiteral("指定终端") << "selected";
        QTest::newRow("terminal Current") << terminal << "Current"
                                          << "current";
        QTest::newRow("terminal 当前") << terminal << QStringLiteral("当前") << "current";
        QTest::newRow("terminal 全部") << terminal << QStringLiteral("全部") << "all";
        // A word that is not listed widens the choice to all terminals instead of leaving none.
        QTest::newRow("terminal other") << terminal << "some"
                                        << "all";

        const TextRule theme = normalizeThemeMode;
        QTest::newRow("theme follow_system") << theme << "follow_system"
                                             << "system";
        QTest::newRow("theme 跟随手机系统") << theme << QStringLiteral("跟随手机系统") << "system";
        QTest::newRow("theme DARK") << theme << "DARK"
                                    << "dark";
        QTest::newRow("theme 深色模式") << theme << QStringLiteral("深色模式") << "dark";
        QTest::newRow("theme other") << theme << "night"
                                     << "light";

        const TextRule page = normalizePageTheme;
        QTest::newRow("page 蓝色") << page << QStringLiteral("蓝色") << "blue";
        QTest::newRow("page Green") << page << "Green"
                                    << "green";
        QTest::newRow("page 粉色") << page << QStringLiteral("粉色") << "pink";
        QTest::newRow("page yellow") << page << "yellow"
                                     << "yellow";
        QTest::newRow("page 浅紫色") << page << QStringLiteral("浅紫色") << "purple";
        QTest::newRow("page red") << page << "red"
                                  << "orange";

        const TextRule animation = normalizeFloatAnimationMode;
        QTest::newRow("animation lowkey") << animation << "lowkey"
                                          << "subtle";
        QTest::newRow("animation 低调动画") << animation << QStringLiteral("低调动画") << "subtle";
        QTest::newRow("animation 关闭动画") << animation << QStringLiteral("关闭动画") << "off";
        QTest::newRow("animation Disabled") << animation << "Disabled"
                                            << "off";
        QTest::newRow("animation other") << animation << "fancy"
                                         << "standard";

        const TextRule background = normalizeBackgroundCouponVerifyMode;
        QTest::newRow("background System blanks") << background << " System "
                                                  << "system";
        QTest::newRow("background hotkey") << background << "HOTKEY"
                                           << "hotkey";
        // Background verification needs an explicit known word. "always" sounds like a request to
        // switch it on, but it is not listed and gives "off".
        QTest::newRow("background other") << background << "always"
                                          << "off";

        const TextRule scanner = normalizeSmartScannerMode;
        QTest::newRow("scanner SERIAL") << scanner << "SERIAL"
                                        << "serial";
        // Trimming covers tabs as well as blanks.
        QTest::newRow("scanner blanks") << scanner << " serial\t"
                                        << "serial";
        QTest::newRow("scanner other") << scanner << "usb"
                                       << "command";

        const TextRule sensitivity = normalizeSensitivity;
        QTest::newRow("sensitivity 高灵敏") << sensitivity << QStringLiteral("高灵敏") << "high";
        QTest::newRow("sensitivity HIGH") << sensitivity << "HIGH"
                                          << "high";
        // There is no low level here: "low" is handled like any unknown word and gives "normal".
        QTest::newRow("sensitivity low") << sensitivity << "low"
                                         << "normal";

        const TextRule profile = normalizeWakeupProfile;
        QTest::newRow("profile 2") << profile << "2"
                                   << "profile2";
        QTest::newRow("profile 唤醒词方案二") << profile << QStringLiteral("唤醒词方案二") << "profile2";
        // A bare number is accepted as a profile only if it is known: "2" gives "profile2", while
        // "3" returns to the first profile.
        QTest::newRow("profile other") << profile << "3"
                                       << "profile1";

        // Unlike the rules above, a wake word rule returns the phrase itself, trimmed, and not an
        // English key.
        const TextRule payment = normalizePaymentWakeWord;
        QTest::newRow("payment 掌柜收款 blanks")
            << payment << QStringLiteral(" 掌柜收款 ") << QStringLiteral("掌柜收款");
        QTest::newRow("payment 掌柜收银") << payment << QStringLiteral("掌柜收银") << QStringLiteral("掌柜收银");
        QTest::newRow("payment other") << payment << QStringLiteral("芝麻开门") << QStringLiteral("你好小铃");

        const TextRule coupon = normalizeCouponWakeWord;
        QTest::newRow("coupon 招财猫团购核销")
            << coupon << QStringLiteral("招财猫团购核销") << QStringLiteral("招财猫团购核销");
        // The input is part of the accepted phrases but not a whole one, so it is refused and the
        // default phrase is returned.
        QTest::newRow("coupon other") << coupon << QStringLiteral("核销") << QStringLiteral("小铃团购核销");

        // The result is always a valid time as HH:mm, since bad input is replaced by 06:00.
        // Callers need no check for an empty text.
        const TextRule business = normalizeBusinessDayStartTime;
        QTest::newRow("business 6:30") << business << "6:30"
                                       << "06:30";
        QTest::newRow("business 23:59") << business << " 23:59 "
                                        << "23:59";
        QTest::newRow("business 25:00") << business << "25:00"
                                        << "06:00";
        QTest::newRow("business word") << business << "dawn"
                                       << "06:00";

        // Takes the time with or without a colon and returns four digits. Bad input gives an empty
        // text, not a default time, so a typing error cannot schedule a task at an hour nobody
        // chose.
        const TextRule taskTime = normalizeScheduledTaskTime;
        QTest::newRow("task 2:05") << taskTime << "2:05"
                                   << "0205";
        QTest::newRow("task 0205") << taskTime << "0205"
                                   << "0205";
        QTest::newRow("task 22:30") << taskTime << "22:30"
                                    << "2230";
        // Having four digits is not enough: in "2460" both hour 24 and minute 60 are out of range.
        QTest::newRow("task 2460") << taskTime << "2460"
                                   << "";
        QTest::newRow("task word") << taskTime << "noon"
                                   << "";

        const TextRule ids = parseIdList;
        // Read from left to right: 12 is kept, 007 becomes 7, the second 12 is a duplicate, -3 is
        // not positive, the gap between the commas is empty, x is no number, and 45 is kept. The
        // order of first appearance is preserved.
        QTest::newRow("ids mixed separators") << ids << "12, 007;12 -3,,x ;45"
                                              << "12,7,45";
        QTest::newRow("ids blanks only") << ids << "  ,; "
                                         << "";
        // Zero is not a valid id, and the plus sign disappears because the number is written out
        // again after parsing.
        QTest::newRow("ids zero dropped") << ids << "0,+8"
                                          << "8";
    }

    void textRules()
    {
        QFETCH(TextRule, rule);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(rule(text), expected);
    }

    // Only the restart words give 1. Empty text gives 0, the same as "shutdown", so a caller
    // cannot tell from the number whether a type was given.
    void scheduledTaskType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("reboot") << "reboot" << 1;
        QTest::newRow("Restart") << " Restart " << 1;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("定时重启") << QStringLiteral("定时重启") << 1;
        QTest::newRow("shutdown") << "shutdown" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void scheduledTaskType()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(parseScheduledTaskType(text), expected);
    }

    // Each raw value is read both as a flag and as an integer. -5 is the fallback handed to
    // envInt, so it marks the rows where no integer could be read.
    void envReaders_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<int>("integer");
        QTest::newRow("On with blanks") << QByteArray(" On ") << true << -5;
        QTest::newRow("YES") << QByteArray("YES") << true << -5;
        // A valid integer is not automatically a true flag: "2" reads as false.
        QTest::newRow("2") << QByteArray("2") << false << 2;
        QTest::newRow("0") << QByteArray("0") << false << 0;
        // The integer reader returns negative numbers as they are. Range checks come later, where
        // the record is built; there a volume of -20 is replaced by the default.
        QTest::newRow("negative") << QByteArray("-20") << false << -20;
        QTest::newRow("word") << QByteArray("abc") << false << -5;
        // A decimal number is refused as a whole and not cut down to 1.
        QTest::newRow("decimal") << QByteArray("1.5") << false << -5;
        QTest::newRow("empty") << QByteArray() << false << -5;
    }

    void envReaders()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, flag);
        QFETCH(int, integer);
        QCOMPARE(envBool(raw), flag);
        // The empty row removes the variable, which covers the case of a variable that does not
        // exist. Every row sets or removes it before reading, so a row that stopped early on a
        // failed comparison cannot affect the next.
        if (raw.isEmpty())
            qunsetenv("NORVALY_TEST_INT");
        else
            qputenv("NORVALY_TEST_INT", raw);
        QCOMPARE(envInt("NORVALY_TEST_INT", -5), integer);
        qunsetenv("NORVALY_TEST_INT");
    }

    void urlRules()
    {
        QVERIFY(hasSchemeAndHost(QUrl("https://pay.example.com")));
        QVERIFY(!hasSchemeAndHost(QUrl("https:///path")));
        // Without a scheme QUrl takes the whole text as a path, so there is no host although it
        // looks like one. Such input needs a scheme put in front before it can pass.
        QVERIFY(!hasSchemeAndHost(QUrl("example.com/path")));
        QVERIFY(!hasSchemeAndHost(QUrl()));

        // The host is taken from the built-in address, so the checks stay valid when that address
        // changes. It must not be empty, or the checks based on it would mean nothing.
        const QString backend = builtInApiBaseUrl().host();
        QVERIFY(!backend.isEmpty());
        QVERIFY(isBackendHost(backend));
        QVERIFY(isBackendHost(QStringLiteral(" ") + backend.toUpper()));
        QVERIFY(isBackendHost(QStringLiteral("www.") + backend));
        // A host that merely begins with the backend name belongs to another domain. Comparing by
        // prefix or substring would accept it.
        QVERIFY(!isBackendHost(backend + QStringLiteral(".example.com")));
        QVERIFY(!isBackendHost(QStringLiteral("example.com")));
        QVERIFY(!isBackendHost(QString()));

        QUrl own;
        own.setScheme("http");
        own.setHost(backend);
        own.setPath("/api");
        const QUrl ownNormal = normalizeApiBaseUrl(own);
        // For the own backend, http is raised to https. The foreign address below keeps http, so
        // that a local test server without a certificate can still be reached.
        QCOMPARE(ownNormal.scheme(), QStringLiteral("https"));
        QCOMPARE(ownNormal.path(), QStringLiteral("/api/"));

        const QUrl foreign = normalizeApiBaseUrl(QUrl("http://127.0.0.1:8080/api"));
        QCOMPARE(foreign, QUrl("http://127.0.0.1:8080/api/"));
        // An address without a path gets "/", and the next line shows that a slash already present
        // is not doubled.
        QCOMPARE(normalizeApiBaseUrl(QUrl("https://pay.example.com")), QUrl("https://pay.example.com/"));
        QCOMPARE(normalizeApiBaseUrl(QUrl("https://pay.example.com/v1/")), QUrl("https://pay.example.com/v1/"));

        // Only the host and port 8080 are carried over. The scheme changes from http to ws,
        // "/api/" gives way to "/ws/main", and the query and the fragment are dropped.
        QCOMPARE(
            websocketUrlFromApiBase(QUrl("http://127.0.0.1:8080/api/?x=1#top")), QUrl("ws://127.0.0.1:8080/ws/main"));
        // QUrl stores the scheme in lower case, so "HTTPS" still counts as https and leads to wss
        // rather than ws.
        QCOMPARE(websocketUrlFromApiBase(QUrl("HTTPS://pay.example.com/api/")), QUrl("wss://pay.example.com/ws/main"));
    }
};

QTEST_GUILESS_MAIN(tst_SettingsNormalizers)
#include "tst_SettingsNormalizers.moc"
