/*
 * Checks how a settings record is put together from built-in values, NORVALY_ environment
 * variables and facts about the machine. Table-driven tests take their rows from the slot with the
 * same name plus _data, and memberText turns a record into text so that one table can cover
 * members of different types. The usual path is to build a record, set a variable, build another
 * record and compare one member. The environment belongs to the whole process and is shared by the
 * tests, so it is cleared around every one of them. Hardware is faked, except where the real
 * machine is the subject.
 */
#include "EnvironmentFixture.h"
#include "SpeechModeMetaType.h"
#include "settings/SettingsDefaults.h"

#include "FakeHardwareInfo.h"

#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

namespace {

// Every member of the record as text, to compare one member by name.
QString memberText(const SettingsRecord& r, const QString& member)
{
    // Flags become "true" or "false", numbers become decimal text, and speech modes become their
    // stored names, so a row can state its expected value as plain text. A row can only name a
    // member that has an entry in this table.
    const SettingsValues v = r.values();
    const QHash<QString, QString> all {
        { "apiBaseUrl", v.apiBaseUrl.toString() },
        { "serialScannerPortName", v.serialScannerPortName },
        { "serialScannerBaudRate", QString::number(v.serialScannerBaudRate) },
        { "kioskModeEnabled", v.kioskModeEnabled ? "true" : "false" },
        { "pushEndpointUrl", v.pushEndpointUrl.toString() },
        { "pushSecret", v.pushSecret },
        { "pushEnabled", v.pushEnabled ? "true" : "false" },
        { "webSocketUrl", v.webSocketUrl.toString() },
        { "speechMode", speechModeName(v.speechMode) },
        { "businessDayStartTime", v.businessDayStartTime },
        { "voiceTerminalMode", v.voiceTerminalMode },
        { "voiceTerminalIds", v.voiceTerminalIds },
        { "printHeader", v.printHeader },
        { "printPaperWidthMm", QString::number(v.printPaperWidthMm) },
        { "printBarcodeEnabled", v.printBarcodeEnabled ? "true" : "false" },
        { "printGroupBuyBarcodeEnabled", v.printGroupBuyBarcodeEnabled ? "true" : "false" },
        { "unattendedDefaultAmountCents", QString::number(v.unattendedDefaultAmountCents) },
        { "unattendedVerifyCountMode", v.unattendedVerifyCountMode },
        { "desktopAiVoiceShortcut", v.desktopAiVoiceShortcut },
        { "themeMode", v.themeMode },
        { "pageTheme", v.pageTheme },
        { "realVoiceVolume", QString::number(v.realVoiceVolume) },
        { "sapiVolume", QString::number(v.sapiVolume) },
        { "sapiSpeed", QString::number(v.sapiSpeed) },
        { "sapiPitch", QString::number(v.sapiPitch) },
        { "scheduledTaskType", QString::number(v.scheduledTaskType) },
        { "scheduledTaskTime", v.scheduledTaskTime },
        { "groupBuySpeechEnabled", v.groupBuySpeechEnabled ? "true" : "false" },
        { "groupBuySpeechMode", speechModeName(v.groupBuySpeechMode) },
        { "desktopFloatingWindowEnabled", v.desktopFloatingWindowEnabled ? "true" : "false" },
        { "aiVoiceRecognitionChannel", v.aiVoiceRecognitionChannel },
        { "aiVoicePaymentWakeWord", v.aiVoicePaymentWakeWord },
        { "aiVoiceCouponWakeWord", v.aiVoiceCouponWakeWord },
        { "aiVoiceWakeupProfile", v.aiVoiceWakeupProfile },
        { "aiVoiceSensitivity", v.aiVoiceSensitivity },
        { "aiVoiceMicrophoneName", v.aiVoiceMicrophoneName },
        { "touchVibrationFeedbackEnabled", v.touchVibrationFeedbackEnabled ? "true" : "false" },
        { "touchSoundFeedbackEnabled", v.touchSoundFeedbackEnabled ? "true" : "false" },
        { "offlineRetailModeEnabled", v.offlineRetailModeEnabled ? "true" : "false" },
        { "reminderTasksEnabled", v.reminderTasksEnabled ? "true" : "false" },
    };
    // Without this check a misspelled member would come back from value() as an empty string, and
    // a row that expects "", such as "push url without host", would pass for the wrong reason.
    Q_ASSERT_X(all.contains(member), "memberText", qPrintable(member));
    return all.value(member);
}

} // namespace

// Qt Test runs the private slots as tests, apart from the special names: init and cleanup wrap the
// tests, and a name ending in _data only supplies rows. A new test has to go into that section to
// be run at all.
class tst_SettingsDefaults : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and again before every data row. The tests count on starting
    // without overrides: builtInDefaults would otherwise compare values that come from the shell
    // that started it.
    void init() { clearNorvalyEnvironment(); }
    // Also runs after a failed row. It is needed because a failing QCOMPARE returns from the test
    // at once, leaving the variable that the row has set.
    void cleanup() { clearNorvalyEnvironment(); }

    // Pins the values a user gets with no overrides. Changing a built-in value means changing the
    // matching line here, and often the fallback rows in environmentOverrides_data as well,
    // because a rejected value returns to the same default.
    void builtInDefaults()
    {
        const FakeHardwareInfo hardware;
        const SettingsRecord d = defaultSettings(hardware);
        // The trailing slash matters when relative paths are resolved against the base: "v1"
        // against "/api/" gives "/api/v1", but against "/api" it replaces the last segment and
        // gives "/v1".
        QVERIFY(d.apiBaseUrl().path().endsWith(QLatin1Char('/')));
        // Host and scheme are compared with builtInApiBaseUrl() rather than spelled out, so moving
        // the service to another address needs no edit here.
        QCOMPARE(d.apiBaseUrl().host(), builtInApiBaseUrl().host());
        QCOMPARE(d.apiBaseUrl().scheme(), builtInApiBaseUrl().scheme());
        // The WebSocket address has no separate built-in host to keep in step; it must point to
        // the same host as the API, with its own fixed path.
        QCOMPARE(d.webSocketUrl().host(), d.apiBaseUrl().host());
        QCOMPARE(d.webSocketUrl().path(), QStringLiteral("/ws/main"));
        QCOMPARE(d.serialScannerBaudRate(), 9600);
        QCOMPARE(d.smartScannerMode(), QStringLiteral("command"));
        QVERIFY(d.pushEnabled());
        // Push is on by default while its address is empty, so the flag alone does not mean that
        // there is somewhere to send to. Code that uses the two members has to look at both.
        QVERIFY(d.pushEndpointUrl().isEmpty());
        QCOMPARE(d.speechMode(), SpeechMode::Real);
        QVERIFY(d.groupBuySpeechEnabled());
        // Group-buy speech has its own mode with its own default, System, while general speech
        // defaults to Real. The two must not be merged into one setting.
        QCOMPARE(d.groupBuySpeechMode(), SpeechMode::System);
        QCOMPARE(d.realVoiceVolume(), 100);
        QCOMPARE(d.sapiVolume(), 100);
        QCOMPARE(d.sapiSpeed(), 10);
        QCOMPARE(d.sapiPitch(), 10);
        QCOMPARE(d.printPaperWidthMm(), 58);
        QVERIFY(d.printBarcodeEnabled());
        QVERIFY(d.printGroupBuyBarcodeEnabled());
        QVERIFY(d.zelRetailSpeechEnabled());
        QVERIFY(d.touchVibrationFeedbackEnabled());
        QVERIFY(d.touchSoundFeedbackEnabled());
        QVERIFY(d.desktopFloatingWindowEnabled());
        QCOMPARE(d.businessDayStartTime(), QStringLiteral("06:00"));
        QCOMPARE(d.voiceTerminalMode(), QStringLiteral("all"));
        QCOMPARE(d.themeMode(), QStringLiteral("light"));
        QCOMPARE(d.pageTheme(), QStringLiteral("orange"));
        QCOMPARE(d.unattendedVerifyCountMode(), QStringLiteral("all"));
        QCOMPARE(d.backgroundCouponVerifyMode(), QStringLiteral("off"));
        QCOMPARE(d.aiVoiceRecognitionChannel(), QStringLiteral("local"));
        QCOMPARE(d.aiVoicePaymentWakeWord(), QStringLiteral("你好小铃"));
        QCOMPARE(d.aiVoiceCouponWakeWord(), QStringLiteral("小铃团购核销"));
        QCOMPARE(d.aiVoiceWakeupProfile(), QStringLiteral("profile1"));
        QCOMPARE(d.aiVoiceSensitivity(), QStringLiteral("normal"));
        QCOMPARE(d.scanShortcut(), QStringLiteral("Ctrl+F6"));
        QCOMPARE(d.desktopShowWindowShortcut(), QStringLiteral("Ctrl+F12"));
        QCOMPARE(d.desktopGroupBuyShortcut(), QStringLiteral("Ctrl+F8"));
        QCOMPARE(d.desktopUnattendedVerifyShortcut(), QStringLiteral("Ctrl+F7"));
        QCOMPARE(d.desktopBackgroundCouponVerifyShortcut(), QStringLiteral("Ctrl+F9"));
        QCOMPARE(d.desktopAiVoiceShortcut(), QStringLiteral("Ctrl+Alt+F5"));
        QCOMPARE(d.desktopRetailShortcut(), QStringLiteral("Ctrl+Alt+F6"));
        QCOMPARE(d.wechatCouponsJson(), QStringLiteral("[]"));
        // An empty text stands for no scheduled time. QString compares null and empty as equal, so
        // either form passes.
        QCOMPARE(d.scheduledTaskTime(), QString());
        // This value depends on hardware, so a default-constructed FakeHardwareInfo has to
        // describe a machine outside the "subtle" case tested in floatAnimationByHardware_data.
        QCOMPARE(d.desktopFloatAnimationMode(), QStringLiteral("standard"));
        QCOMPARE(defaultSettings(hardware), d); // nothing cached, nothing random
    }

    // One row is one variable, its raw bytes, the member to look at and the text expected there.
    // The member need not belong to the variable: NORVALY_API_BASE_URL is also checked through
    // webSocketUrl, and NORVALY_SPEECH_ENABLED through speechMode.
    void environmentOverrides_data()
    {
        // Column names and types must match the QFETCH lines in environmentOverrides. The raw
        // value is a QByteArray because qputenv takes bytes; plain literals streamed into the
        // other columns are turned into QString by Qt Test.
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("expected");

        // Flags.
        QTest::newRow("push enabled 0") << QByteArray("NORVALY_PUSH_ENABLED") << QByteArray("0") << "pushEnabled"
                                        << "false";
        // A flag that is set to an unknown word reads as false and does not fall back to its
        // default. Push is on by default, so "maybe" turns it off.
        QTest::newRow("push enabled maybe")
            << QByteArray("NORVALY_PUSH_ENABLED") << QByteArray("maybe") << "pushEnabled"
            << "false";
        // A single blank is not an empty variable. It counts as set, contains no word for true,
        // and so gives false, while a really empty value would leave push at its default of true.
        QTest::newRow("push enabled blank") << QByteArray("NORVALY_PUSH_ENABLED") << QByteArray(" ") << "pushEnabled"
                                            << "false";
        // Flag words are trimmed and compared without regard to case, so "  YES " is read as
        // "yes".
        QTest::newRow("kiosk YES blanks")
            << QByteArray("NORVALY_KIOSK_MODE") << QByteArray("  YES ") << "kioskModeEnabled"
            << "true";
        QTest::newRow("kiosk no") << QByteArray("NORVALY_KIOSK_MODE") << QByteArray("no") << "kioskModeEnabled"
                                  << "false";
        QTest::newRow("barcode off") << QByteArray("NORVALY_PRINT_BARCODE_ENABLED") << QByteArray("off")
                                     << "printBarcodeEnabled"
                                     << "false";
        QTest::newRow("group-buy barcode true") << QByteArray("NORVALY_PRINT_GROUP_BUY_BARCODE_ENABLED")
                                                << QByteArray("true") << "printGroupBuyBarcodeEnabled"
                                                << "true";
        QTest::newRow("floating window 0") << QByteArray("NORVALY_DESKTOP_FLOATING_WINDOW_ENABLED") << QByteArray("0")
                                           << "desktopFloatingWindowEnabled"
                                           << "false";
        QTest::newRow("vibration false") << QByteArray("NORVALY_TOUCH_VIBRATION_FEEDBACK_ENABLED")
                                         << QByteArray("false") << "touchVibrationFeedbackEnabled"
                                         << "false";
        QTest::newRow("touch sound on") << QByteArray("NORVALY_TOUCH_SOUND_FEEDBACK_ENABLED") << QByteArray("on")
                                        << "touchSoundFeedbackEnabled"
                                        << "true";
        QTest::newRow("offline retail 1")
            << QByteArray("NORVALY_OFFLINE_RETAIL_MODE_ENABLED") << QByteArray("1") << "offlineRetailModeEnabled"
            << "true";
        QTest::newRow("customer reminders 1")
            << QByteArray("NORVALY_REMINDER_TASKS_ENABLED") << QByteArray("1") << "reminderTasksEnabled"
            << "true";

        // Integers.
        QTest::newRow("baud abc") << QByteArray("NORVALY_SERIAL_SCANNER_BAUD") << QByteArray("abc")
                                  << "serialScannerBaudRate"
                                  << "9600";
        // Zero parses as a number but is no usable baud rate, so it is refused just like "abc" and
        // the default 9600 stays.
        QTest::newRow("baud 0") << QByteArray("NORVALY_SERIAL_SCANNER_BAUD") << QByteArray("0")
                                << "serialScannerBaudRate"
                                << "9600";
        QTest::newRow("baud 115200") << QByteArray("NORVALY_SERIAL_SCANNER_BAUD") << QByteArray("115200")
                                     << "serialScannerBaudRate"
                                     << "115200";
        // Paper width is a choice between fixed sizes, not a range. 76 is closer to 80, yet it is
        // not rounded to it: the value is refused and the default 58 is used.
        QTest::newRow("paper 76") << QByteArray("NORVALY_PRINT_PAPER_WIDTH_MM") << QByteArray("76")
                                  << "printPaperWidthMm"
                                  << "58";
        QTest::newRow("paper 80") << QByteArray("NORVALY_PRINT_PAPER_WIDTH_MM") << QByteArray("80")
                                  << "printPaperWidthMm"
                                  << "80";
        // Zero is below the accepted range for speed, so the default 10 is used. Compare the
        // volume row below, where zero is a valid setting.
        QTest::newRow("sapi speed 0") << QByteArray("NORVALY_SAPI_SPEED") << QByteArray("0") << "sapiSpeed"
                                      << "10";
        QTest::newRow("sapi speed abc") << QByteArray("NORVALY_SAPI_SPEED") << QByteArray("abc") << "sapiSpeed"
                                        << "10";
        QTest::newRow("sapi speed 55") << QByteArray("NORVALY_SAPI_SPEED") << QByteArray("55") << "sapiSpeed"
                                       << "55";
        // Values out of range are replaced by the default, not clamped: 101 becomes 10 and not
        // 100.
        QTest::newRow("sapi pitch 101") << QByteArray("NORVALY_SAPI_PITCH") << QByteArray("101") << "sapiPitch"
                                        << "10";
        // Zero volume means silence and must be kept. A check written as "greater than zero" would
        // wrongly bring back the default of 100.
        QTest::newRow("sapi volume 0") << QByteArray("NORVALY_SAPI_VOLUME") << QByteArray("0") << "sapiVolume"
                                       << "0";
        // A negative volume is refused as a whole and gives the default 100. Clamping would give 0
        // instead and make the voice silent.
        QTest::newRow("real volume -20") << QByteArray("NORVALY_REAL_VOICE_VOLUME") << QByteArray("-20")
                                         << "realVoiceVolume"
                                         << "100";
        QTest::newRow("real volume 40") << QByteArray("NORVALY_REAL_VOICE_VOLUME") << QByteArray("40")
                                        << "realVoiceVolume"
                                        << "40";
        QTest::newRow("amount -1") << QByteArray("NORVALY_UNATTENDED_DEFAULT_AMOUNT_CENTS") << QByteArray("-1")
                                   << "unattendedDefaultAmountCents"
                                   << "0";
        // The amount is an integer number of cents, so 990 stands for 9.90 in the main currency
        // unit. The row above shows that negative amounts end up as 0.
        QTest::newRow("amount 990") << QByteArray("NORVALY_UNATTENDED_DEFAULT_AMOUNT_CENTS") << QByteArray("990")
                                    << "unattendedDefaultAmountCents"
                                    << "990";
        // The member stores a number for the task: 1 for a restart and 0 for a shutdown. The words
        // are translated while the record is built.
        QTest::newRow("task type reboot")
            << QByteArray("NORVALY_SCHEDULED_TASK_TYPE") << QByteArray("reboot") << "scheduledTaskType"
            << "1";
        QTest::newRow("task type shutdown")
            << QByteArray("NORVALY_SCHEDULED_TASK_TYPE") << QByteArray("shutdown") << "scheduledTaskType"
            << "0";

        // Texts.
        QTest::newRow("header trimmed") << QByteArray("NORVALY_PRINT_HEADER") << QByteArray("  Welcome ")
                                        << "printHeader"
                                        << "Welcome";
        // Times are brought to two-digit hours, so "7:05" becomes "07:05". With a fixed width,
        // comparing such texts also compares the times.
        QTest::newRow("business 7:05") << QByteArray("NORVALY_BUSINESS_DAY_START_TIME") << QByteArray("7:05")
                                       << "businessDayStartTime"
                                       << "07:05";
        // Hour 24 is outside the clock range, so the whole value is dropped and the built-in 06:00
        // is used; the valid minutes are not kept.
        QTest::newRow("business bad") << QByteArray("NORVALY_BUSINESS_DAY_START_TIME") << QByteArray("24:30")
                                      << "businessDayStartTime"
                                      << "06:00";
        // The scheduled task time is stored as four digits without a colon, unlike the business
        // day start. "2:05" becomes "0205" here, while the other member would hold "02:05".
        QTest::newRow("task time 2:05") << QByteArray("NORVALY_SCHEDULED_TASK_TIME") << QByteArray("2:05")
                                        << "scheduledTaskTime"
                                        << "0205";
        // Blanks and semicolons both separate ids. "5 05;9" is read as 5, 5 and 9; the leading
        // zero disappears, the second 5 is dropped as a duplicate, and the rest is joined with
        // commas.
        QTest::newRow("terminal ids") << QByteArray("NORVALY_VOICE_TERMINAL_IDS") << QByteArray("5 05;9")
                                      << "voiceTerminalIds"
                                      << "5,9";
        // Chinese labels are accepted as input, but the record holds the English key. Code that
        // reads the member therefore needs to compare with "selected" only.
        QTest::newRow("terminal mode 指定")
            << QByteArray("NORVALY_VOICE_TERMINAL_MODE") << QByteArray("指定") << "voiceTerminalMode"
            << "selected";
        QTest::newRow("count 三份") << QByteArray("NORVALY_UNATTENDED_VERIFY_COUNT_MODE") << QByteArray("三份")
                                    << "unattendedVerifyCountMode"
                                    << "3";
        QTest::newRow("theme 深色") << QByteArray("NORVALY_THEME_MODE") << QByteArray("深色") << "themeMode"
                                    << "dark";
        QTest::newRow("page theme bad") << QByteArray("NORVALY_PAGE_THEME") << QByteArray("teal") << "pageTheme"
                                        << "orange";
        QTest::newRow("ai shortcut") << QByteArray("NORVALY_DESKTOP_AI_VOICE_SHORTCUT") << QByteArray(" Ctrl+F11 ")
                                     << "desktopAiVoiceShortcut"
                                     << "Ctrl+F11";
        // The label for offline recognition maps to "sherpa" and not to "local". They are two
        // different channels, and "local" is the default.
        QTest::newRow("channel 离线识别") << QByteArray("NORVALY_AI_VOICE_RECOGNITION_CHANNEL")
                                          << QByteArray("离线识别") << "aiVoiceRecognitionChannel"
                                          << "sherpa";
        QTest::newRow("payment wake word")
            << QByteArray("NORVALY_AI_VOICE_PAYMENT_WAKE_WORD") << QByteArray("掌柜收银") << "aiVoicePaymentWakeWord"
            << "掌柜收银";
        // Wake words come from a fixed list. An unlisted phrase gives the default phrase, whereas
        // the listed one in the row above is taken as it is.
        QTest::newRow("payment wake word bad")
            << QByteArray("NORVALY_AI_VOICE_PAYMENT_WAKE_WORD") << QByteArray("hello") << "aiVoicePaymentWakeWord"
            << "你好小铃";
        QTest::newRow("coupon wake word")
            << QByteArray("NORVALY_AI_VOICE_COUPON_WAKE_WORD") << QByteArray("猫猫团购核销") << "aiVoiceCouponWakeWord"
            << "猫猫团购核销";
        QTest::newRow("profile 方案二") << QByteArray("NORVALY_AI_VOICE_WAKEUP_PROFILE") << QByteArray("方案二")
                                        << "aiVoiceWakeupProfile"
                                        << "profile2";
        QTest::newRow("sensitivity 高") << QByteArray("NORVALY_AI_VOICE_SENSITIVITY") << QByteArray("高")
                                        << "aiVoiceSensitivity"
                                        << "high";
        QTest::newRow("microphone trimmed")
            << QByteArray("NORVALY_AI_VOICE_MICROPHONE_NAME") << QByteArray(" USB Mic ") << "aiVoiceMicrophoneName"
            << "USB Mic";

        // Addresses.
        QTest::newRow("push url") << QByteArray("NORVALY_PUSH_ENDPOINT_URL") << QByteArray("https://hook.example.com/n")
                                  << "pushEndpointUrl"
                                  << "https://hook.example.com/n";
        // An address with a scheme but no host is unusable, so the member stays empty, which is
        // also its default.
        QTest::newRow("push url without host")
            << QByteArray("NORVALY_PUSH_ENDPOINT_URL") << QByteArray("https://") << "pushEndpointUrl"
            << "";
        QTest::newRow("websocket url") << QByteArray("NORVALY_WEBSOCKET_URL") << QByteArray("wss://ws.example.com/x")
                                       << "webSocketUrl"
                                       << "wss://ws.example.com/x";
        QTest::newRow("api bare host with path")
            << QByteArray("NORVALY_API_BASE_URL") << QByteArray("pay.example.com/api") << "apiBaseUrl"
            << "http://pay.example.com/api/";
        QTest::newRow("api http local") << QByteArray("NORVALY_API_BASE_URL") << QByteArray("http://127.0.0.1:8080")
                                        << "apiBaseUrl"
                                        << "http://127.0.0.1:8080/";
        // Overriding the API address alone also moves the WebSocket address. https turns into wss,
        // the host is kept, and the path "/api" is replaced by "/ws/main", not extended.
        QTest::newRow("websocket follows api")
            << QByteArray("NORVALY_API_BASE_URL") << QByteArray("https://pay.example.com/api") << "webSocketUrl"
            << "wss://pay.example.com/ws/main";
        // An API address with plain http gives plain ws, and the port 8080 has to survive the
        // derivation.
        QTest::newRow("websocket follows plain api")
            << QByteArray("NORVALY_API_BASE_URL") << QByteArray("http://127.0.0.1:8080/") << "webSocketUrl"
            << "ws://127.0.0.1:8080/ws/main";

        // Speech modes.
        QTest::newRow("speech langsheng")
            << QByteArray("NORVALY_SPEECH_MODE") << QByteArray("langsheng") << "speechMode"
            << "skyvoice";
        QTest::newRow("speech 争渡语音") << QByteArray("NORVALY_SPEECH_MODE") << QByteArray("争渡语音") << "speechMode"
                                         << "zdsr";
        QTest::newRow("speech 关闭") << QByteArray("NORVALY_SPEECH_MODE") << QByteArray("关闭") << "speechMode"
                                     << "off";
        QTest::newRow("speech unknown") << QByteArray("NORVALY_SPEECH_MODE") << QByteArray("robot") << "speechMode"
                                        << "real";
        // The older style of switch works through the mode: false gives Off, while a true value
        // leaves the default Real, as the next row shows.
        QTest::newRow("speech enabled false")
            << QByteArray("NORVALY_SPEECH_ENABLED") << QByteArray("false") << "speechMode"
            << "off";
        QTest::newRow("speech enabled yes") << QByteArray("NORVALY_SPEECH_ENABLED") << QByteArray("yes") << "speechMode"
                                            << "real";
        QTest::newRow("group-buy mode 保益")
            << QByteArray("NORVALY_GROUPBUY_SPEECH_MODE") << QByteArray("保益") << "groupBuySpeechMode"
            << "baoyi";
        // An unknown word falls back to the default of this member, System, and not to the general
        // speech default Real.
        QTest::newRow("group-buy mode unknown")
            << QByteArray("NORVALY_GROUPBUY_SPEECH_MODE") << QByteArray("x") << "groupBuySpeechMode"
            << "system";
        // Mode and enabled flag are kept in agreement. Setting the mode to off also clears the
        // flag, and the next row checks the other direction: clearing the flag sets the mode to
        // off.
        QTest::newRow("group-buy mode off")
            << QByteArray("NORVALY_GROUPBUY_SPEECH_MODE") << QByteArray("off") << "groupBuySpeechEnabled"
            << "false";
        QTest::newRow("group-buy disabled")
            << QByteArray("NORVALY_GROUPBUY_SPEECH_ENABLED") << QByteArray("0") << "groupBuySpeechMode"
            << "off";
    }

    // Each row reads the member three times: with nothing set, with the raw value, and with an
    // empty value. No row can see another one's variable, because init runs in between.
    void environmentOverrides()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(QString, member);
        QFETCH(QString, expected);
        const FakeHardwareInfo hardware;
        // Taken before the variable is set, so the last comparison does not need the default
        // spelled out in the table.
        const QString before = memberText(defaultSettings(hardware), member);
        qputenv(variable.constData(), value);
        // Builds a new record on purpose. defaultSettings has to read the environment on every
        // call, and a cached record would still show the old value.
        QCOMPARE(memberText(defaultSettings(hardware), member), expected);
        // An empty variable is the same as an unset one.
        qputenv(variable.constData(), QByteArray());
        // On Unix an empty value leaves the variable set but empty, while on Windows Qt removes
        // it. Both must give the same result as before, so the code under test cannot rely on mere
        // presence.
        QCOMPARE(memberText(defaultSettings(hardware), member), before);
    }

    // Once a speech mode is given, NORVALY_SPEECH_ENABLED no longer counts, even if the mode is a
    // word nobody knows.
    void speechModeBeatsSpeechEnabled()
    {
        const FakeHardwareInfo hardware;
        qputenv("NORVALY_SPEECH_ENABLED", "false");
        qputenv("NORVALY_SPEECH_MODE", "unknown-word");
        // The unknown word gives the default Real. If the enabled flag were still consulted,
        // "false" would make this Off.
        QCOMPARE(defaultSettings(hardware).speechMode(), SpeechMode::Real);
        qputenv("NORVALY_SPEECH_MODE", "nvda");
        QCOMPARE(defaultSettings(hardware).speechMode(), SpeechMode::Nvda);
    }

    // The order of precedence is the reverse of general speech: here the disabled flag beats a
    // valid mode. "sapi5" would be accepted by itself, but with the flag at 0 the mode must read
    // Off.
    void groupBuyDisabledWinsOverMode()
    {
        const FakeHardwareInfo hardware;
        qputenv("NORVALY_GROUPBUY_SPEECH_ENABLED", "0");
        qputenv("NORVALY_GROUPBUY_SPEECH_MODE", "sapi5");
        const SettingsRecord r = defaultSettings(hardware);
        QVERIFY(!r.groupBuySpeechEnabled());
        QCOMPARE(r.groupBuySpeechMode(), SpeechMode::Off);
    }

    // None of the values yields a host: the first has only a scheme, the second only a path, and
    // the third is not empty but has nothing left after trimming.
    void unusableApiAddressKeepsBuiltIn_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("no host") << QByteArray("https://");
        QTest::newRow("path only") << QByteArray("/api/");
        QTest::newRow("blanks") << QByteArray("   ");
    }

    void unusableApiAddressKeepsBuiltIn()
    {
        QFETCH(QByteArray, value);
        const FakeHardwareInfo hardware;
        // Must be read before the variable is set, because it is the value the second record is
        // expected to keep.
        const QUrl builtIn = defaultSettings(hardware).apiBaseUrl();
        qputenv("NORVALY_API_BASE_URL", value);
        QCOMPARE(defaultSettings(hardware).apiBaseUrl(), builtIn);
    }

    // "subtle" needs two cores or fewer together with known memory of 4 GiB or less. The rows sit
    // on both sides of each limit: at exactly 4 GiB it still applies, one byte more gives
    // "standard", and so do four cores with the same memory.
    void floatAnimationByHardware_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<quint64>("memory");
        QTest::addColumn<QString>("expected");
        // The 64-bit type is needed for the products: 4 * gib is 4294967296, one more than 32
        // unsigned bits can hold. It also makes the values match the quint64 column.
        const quint64 gib = 1ULL << 30;
        QTest::newRow("2 cores 4 GiB") << 2 << 4 * gib << "subtle";
        QTest::newRow("1 core 2 GiB") << 1 << 2 * gib << "subtle";
        QTest::newRow("2 cores 4 GiB + 1") << 2 << 4 * gib + 1 << "standard";
        QTest::newRow("2 cores 8 GiB") << 2 << 8 * gib << "standard";
        QTest::newRow("4 cores 4 GiB") << 4 << 4 * gib << "standard";
        // Zero means that the amount is not known and must not be taken as very little memory,
        // although 0 is below 4 GiB. The cast gives the value the type of the column.
        QTest::newRow("memory unknown") << 2 << quint64(0) << "standard";
    }

    void floatAnimationByHardware()
    {
        QFETCH(int, cores);
        QFETCH(quint64, memory);
        QFETCH(QString, expected);
        const FakeHardwareInfo hardware(cores, memory);
        QCOMPARE(defaultFloatAnimationMode(hardware), expected);
        // The record must carry the same answer as the function, so the rule cannot be changed in
        // one place only.
        QCOMPARE(defaultSettings(hardware).desktopFloatAnimationMode(), expected);
    }

    // A core count of 0 means not counted. Memory is set to 2 GiB, within the limit, so that the
    // core count alone decides the result.
    void uncountedCoresFallBackToThreadCount()
    {
        const FakeHardwareInfo hardware(0, 2ULL << 30);
        // The expected value depends on the machine that runs the test: 2 threads give "subtle", 8
        // give "standard".
        const QString expected = QThread::idealThreadCount() <= 2 ? "subtle" : "standard";
        QCOMPARE(defaultFloatAnimationMode(hardware), expected);
    }

    // Uses the calls without an argument, which look at the real hardware. The right answer is not
    // known in advance, so the test only asks for one of the two modes and for agreement between
    // both calls.
    void realMachineGivesAnAnswer()
    {
        const QString mode = defaultFloatAnimationMode();
        QVERIFY2(mode == "subtle" || mode == "standard", qPrintable(mode));
        QCOMPARE(defaultSettings().desktopFloatAnimationMode(), mode);
    }
};

// Needs no display, since it creates a QCoreApplication only. The include after it is required
// because a Q_OBJECT class defined in a .cpp file needs its moc output in the same source.
QTEST_GUILESS_MAIN(tst_SettingsDefaults)
#include "tst_SettingsDefaults.moc"
