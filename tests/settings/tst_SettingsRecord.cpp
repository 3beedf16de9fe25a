/*
 * Checks normalizeSettings, the function that turns freely set SettingsValues into a
 * SettingsRecord whose fields obey the program's rules. The tests here fill a plain
 * SettingsValues, pass it through that function and compare what the record's accessors or
 * values() give back. A slot whose name ends in _data supplies rows, and Qt Test runs the slot of
 * the same name once per row. No settings file is involved, so the rules are tested apart from
 * storage.
 */
#include "SpeechModeMetaType.h"
#include "settings/SettingsRecord.h"

#include <QTest>

using IntMember = int SettingsValues::*;
// The macro must stand outside any namespace, and it needs a plain type name, hence the alias.
// With it a pointer to a member can travel through a test table as a column.
Q_DECLARE_METATYPE(IntMember)

namespace {

// Sets only the API address and leaves the other fields at their initial values. The text is read
// as Latin-1, so pass plain ASCII addresses.
SettingsValues withApi(const char* api)
{
    SettingsValues v;
    v.apiBaseUrl = QUrl(QString::fromLatin1(api));
    return v;
}

} // namespace

class tst_SettingsRecord : public QObject {
    Q_OBJECT

private slots:
    // Rows name the field by member pointer, so one test body serves them all. Out-of-range
    // numbers are treated in two ways: some fields fall back to a fixed value, others move to the
    // nearest bound.
    void integerRanges_data()
    {
        QTest::addColumn<IntMember>("member");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("expected");
        const auto paper = &SettingsValues::printPaperWidthMm;
        QTest::newRow("paper 60") << paper << 60 << 58;
        QTest::newRow("paper 80") << paper << 80 << 80;
        QTest::newRow("paper 58") << paper << 58 << 58;
        const auto baud = &SettingsValues::serialScannerBaudRate;
        QTest::newRow("baud 0") << baud << 0 << 9600;
        QTest::newRow("baud -9600") << baud << -9600 << 9600;
        QTest::newRow("baud 115200") << baud << 115200 << 115200;
        const auto real = &SettingsValues::realVoiceVolume;
        // A volume outside 0 to 100 becomes 100, not the nearest bound: -1 gives 100 rather than
        // 0. Zero itself is a valid volume and must not be mistaken for "not set".
        QTest::newRow("real volume -1") << real << -1 << 100;
        QTest::newRow("real volume 101") << real << 101 << 100;
        QTest::newRow("real volume 0") << real << 0 << 0;
        QTest::newRow("real volume 35") << real << 35 << 35;
        const auto sapiVolume = &SettingsValues::sapiVolume;
        QTest::newRow("sapi volume -40") << sapiVolume << -40 << 100;
        QTest::newRow("sapi volume 0") << sapiVolume << 0 << 0;
        // Unlike the volumes, speed does not accept 0. Both 0 and 101 fall back to 10, so 101 is
        // not cut down to 100.
        const auto speed = &SettingsValues::sapiSpeed;
        QTest::newRow("speed 0") << speed << 0 << 10;
        QTest::newRow("speed 100") << speed << 100 << 100;
        QTest::newRow("speed 101") << speed << 101 << 10;
        const auto pitch = &SettingsValues::sapiPitch;
        QTest::newRow("pitch 1") << pitch << 1 << 1;
        QTest::newRow("pitch -3") << pitch << -3 << 10;
        const auto task = &SettingsValues::scheduledTaskType;
        QTest::newRow("task type 2") << task << 2 << 0;
        QTest::newRow("task type 1") << task << 1 << 1;
        // This field is clamped instead of reset: -3 rises to 0, 7 drops to 2, and 1 stays.
        const auto zel = &SettingsValues::printZelRetailMode;
        QTest::newRow("zel -3") << zel << -3 << 0;
        QTest::newRow("zel 7") << zel << 7 << 2;
        QTest::newRow("zel 1") << zel << 1 << 1;
        const auto cents = &SettingsValues::unattendedDefaultAmountCents;
        QTest::newRow("cents -5") << cents << -5 << 0;
        QTest::newRow("cents 1250") << cents << 1250 << 1250;
    }

    void integerRanges()
    {
        QFETCH(IntMember, member);
        QFETCH(int, given);
        QFETCH(int, expected);
        SettingsValues v;
        v.*member = given;
        // values() hands back the normalized fields in the same struct, so the member pointer that
        // set the input also reads the result.
        QCOMPARE(normalizeSettings(v).values().*member, expected);
    }

    // Flag and mode must agree afterwards. Speech stays on only if the flag is set and the mode is
    // not Off; otherwise both end up off. A mode chosen while the flag is off is therefore lost:
    // off with Sapi5 becomes off with Off.
    void groupBuySpeechPair_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<SpeechMode>("mode");
        QTest::addColumn<bool>("expectedFlag");
        QTest::addColumn<SpeechMode>("expectedMode");
        QTest::newRow("on, off") << true << SpeechMode::Off << false << SpeechMode::Off;
        QTest::newRow("off, sapi5") << false << SpeechMode::Sapi5 << false << SpeechMode::Off;
        QTest::newRow("on, nvda") << true << SpeechMode::Nvda << true << SpeechMode::Nvda;
        QTest::newRow("off, off") << false << SpeechMode::Off << false << SpeechMode::Off;
    }

    void groupBuySpeechPair()
    {
        QFETCH(bool, flag);
        QFETCH(SpeechMode, mode);
        QFETCH(bool, expectedFlag);
        QFETCH(SpeechMode, expectedMode);
        SettingsValues v;
        v.groupBuySpeechEnabled = flag;
        v.groupBuySpeechMode = mode;
        const SettingsRecord record = normalizeSettings(v);
        QCOMPARE(record.groupBuySpeechEnabled(), expectedFlag);
        QCOMPARE(record.groupBuySpeechMode(), expectedMode);
    }

    void backgroundModeNeedsSmartScan()
    {
        SettingsValues v;
        v.smartScanEnabled = false;
        v.backgroundCouponVerifyMode = QStringLiteral("hotkey");
        QCOMPARE(normalizeSettings(v).backgroundCouponVerifyMode(), QStringLiteral("off"));
        // With smart scan on, the mode is judged by its own text: "  System " is trimmed and
        // lower-cased to "system", while the unknown word "always" still ends as "off".
        v.smartScanEnabled = true;
        v.backgroundCouponVerifyMode = QStringLiteral("  System ");
        QCOMPARE(normalizeSettings(v).backgroundCouponVerifyMode(), QStringLiteral("system"));
        v.backgroundCouponVerifyMode = QStringLiteral("always");
        QCOMPARE(normalizeSettings(v).backgroundCouponVerifyMode(), QStringLiteral("off"));
    }

    void sharedRemindersNeedReminders()
    {
        SettingsValues v;
        v.reminderTasksEnabled = false;
        v.reminderSharedTasksEnabled = true;
        QVERIFY(!normalizeSettings(v).reminderSharedTasksEnabled());
        v.reminderTasksEnabled = true;
        QVERIFY(normalizeSettings(v).reminderSharedTasksEnabled());
    }

    void webSocketFollowsApiBase_data()
    {
        QTest::addColumn<QUrl>("api");
        QTest::addColumn<QUrl>("webSocket");
        QTest::addColumn<QUrl>("expectedApi");
        QTest::addColumn<QUrl>("expectedWebSocket");
        // The API address gains a closing slash. The WebSocket address takes its host but not its
        // path, so /api gives way to /ws/main, and https turns into wss.
        QTest::newRow("empty, https /api")
            << QUrl("https://pay.example.com/api") << QUrl() << QUrl("https://pay.example.com/api/")
            << QUrl("wss://pay.example.com/ws/main");
        // "wss:" is not an empty URL, yet without a host it cannot be connected to, so it is
        // replaced just like an empty one.
        QTest::newRow("scheme without host")
            << QUrl("https://pay.example.com/api") << QUrl("wss:") << QUrl("https://pay.example.com/api/")
            << QUrl("wss://pay.example.com/ws/main");
        // The port is carried over, and plain http leads to ws rather than wss.
        QTest::newRow("plain http with port") << QUrl("http://10.0.0.2:8080") << QUrl() << QUrl("http://10.0.0.2:8080/")
                                              << QUrl("ws://10.0.0.2:8080/ws/main");
        QTest::newRow("given address kept")
            << QUrl("https://pay.example.com/api/") << QUrl("wss://push.example.com/socket")
            << QUrl("https://pay.example.com/api/") << QUrl("wss://push.example.com/socket");
    }

    void webSocketFollowsApiBase()
    {
        QFETCH(QUrl, api);
        QFETCH(QUrl, webSocket);
        QFETCH(QUrl, expectedApi);
        QFETCH(QUrl, expectedWebSocket);
        SettingsValues v;
        v.apiBaseUrl = api;
        v.webSocketUrl = webSocket;
        const SettingsRecord record = normalizeSettings(v);
        QCOMPARE(record.apiBaseUrl(), expectedApi);
        QCOMPARE(record.webSocketUrl(), expectedWebSocket);
    }

    void textsAreTrimmedAndNormalised()
    {
        SettingsValues v = withApi("https://pay.example.com/");
        v.printerName = QStringLiteral("  Receipt 58  ");
        v.pushSecret = QStringLiteral("\tabc \n");
        v.scanShortcut = QStringLiteral(" Ctrl+F6 ");
        // A blank text would not parse as JSON, so it becomes an empty array.
        v.wechatCouponsJson = QStringLiteral("   ");
        // Semicolon and comma both separate, leading zeros are dropped and repeats removed: 3, 3
        // and 04 leave "3,4".
        v.voiceTerminalIds = QStringLiteral("3;3, 04");
        v.themeMode = QStringLiteral("深色");
        // The two times are stored in different forms: this one is padded to four digits without a
        // colon, while the unusable day start below falls back to "06:00" with one.
        v.scheduledTaskTime = QStringLiteral("7:15");
        v.businessDayStartTime = QStringLiteral("nonsense");
        const SettingsRecord record = normalizeSettings(v);
        QCOMPARE(record.printerName(), QStringLiteral("Receipt 58"));
        QCOMPARE(record.pushSecret(), QStringLiteral("abc"));
        QCOMPARE(record.scanShortcut(), QStringLiteral("Ctrl+F6"));
        QCOMPARE(record.wechatCouponsJson(), QStringLiteral("[]"));
        QCOMPARE(record.voiceTerminalIds(), QStringLiteral("3,4"));
        QCOMPARE(record.themeMode(), QStringLiteral("dark"));
        QCOMPARE(record.scheduledTaskTime(), QStringLiteral("0715"));
        QCOMPARE(record.businessDayStartTime(), QStringLiteral("06:00"));
    }

    void derivedFlags()
    {
        SettingsValues v = withApi("https://pay.example.com/");
        // speechEnabled follows from the mode, and 7 is the one number in this range that means
        // off. The loop relies on the enum's numbering, so renumbering or adding modes means
        // changing it too.
        for (int i = 0; i <= 7; ++i) {
            v.speechMode = SpeechMode(i);
            QCOMPARE(normalizeSettings(v).speechEnabled(), i != 7);
        }

        v.pushEnabled = true;
        v.pushEndpointUrl = QUrl("https://hook.example.com/notify");
        v.pushSecret = QString();
        QVERIFY(!normalizeSettings(v).externalPushConfigured());
        // Blanks count as no secret. External push needs the flag and a real secret together; the
        // address stays set throughout, so it does not affect these results.
        v.pushSecret = QStringLiteral("   ");
        QVERIFY(!normalizeSettings(v).externalPushConfigured());
        v.pushSecret = QStringLiteral("s3");
        QVERIFY(normalizeSettings(v).externalPushConfigured());
        v.pushEnabled = false;
        QVERIFY(!normalizeSettings(v).externalPushConfigured());
    }

    void normalisingIsStable()
    {
        // The input needs correcting: the speech flag contradicts its mode, and volume 300 becomes
        // 100. A second pass over the corrected values must then change nothing, or a record would
        // drift with repeated loading and saving.
        SettingsValues v = withApi("http://127.0.0.1:9/x");
        v.groupBuySpeechEnabled = true;
        v.groupBuySpeechMode = SpeechMode::Off;
        v.realVoiceVolume = 300;
        const SettingsRecord once = normalizeSettings(v);
        const SettingsRecord twice = normalizeSettings(once.values());
        QCOMPARE(twice, once);
        QCOMPARE(SettingsRecord(once), once);
    }
};

QTEST_GUILESS_MAIN(tst_SettingsRecord)
#include "tst_SettingsRecord.moc"
