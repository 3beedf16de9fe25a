/*
 * Checks how settings left in an older INI file move into a JSON config file when a SettingsStore
 * loads them. Most cases write an INI, open a second QSettings on the same path and hand that to
 * the store. Results are then compared in three places: the returned SettingsRecord, the
 * "settings" object in the JSON file, and the keys a newly opened QSettings still finds in the
 * INI. Keys of that INI that are not settings, such as login tokens, must survive the move, and a
 * failed write must leave the old keys for the next load.
 */
#include "EnvironmentFixture.h"
#include "settings/LegacySettingsMigration.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include "FakeHardwareInfo.h"
#include "TestFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTest>

namespace {

// A file that cannot be opened, broken JSON and an absent "settings" member give the same empty
// object, so a caller's size or value check fails instead of the helper.
QJsonObject storedSettings(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("settings").toObject();
}

} // namespace

class tst_LegacySettingsMigration : public QObject {
    Q_OBJECT

private:
    // Replaced in init() and reset in cleanup(), which Qt Test runs around each test function and
    // each data row. The path helpers below dereference it, so they work only between those two
    // calls.
    std::unique_ptr<TestFolders> m_folders;
    FakeHardwareInfo m_hardware;

    QString iniPath() const { return m_folders->configHome() + QStringLiteral("/Norvaly/NorvalyCashierPro.ini"); }
    QString configPath() const { return m_folders->configHome() + QStringLiteral("/Norvaly/config.json"); }
    // Built anew on each call, because defaults can depend on environment variables that a test
    // sets first.
    SettingsRecord defaults() const { return defaultSettings(m_hardware); }

    // What an older build left behind, written to disk as a real INI file.
    void writeLegacy(const QVariantHash& values)
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            ini.setValue(it.key(), it.value());
        // setValue() changes memory first; sync() writes the file and brings status() up to date,
        // so the check below covers the real write.
        ini.sync();
        QCOMPARE(ini.status(), QSettings::NoError);
    }

    // A fresh reader sees only what reached the disk.
    QStringList keysOnDisk() const
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        QStringList keys = ini.allKeys();
        // Sorted so that the result can be compared with a literal list, which must therefore be
        // in alphabetical order too.
        keys.sort();
        return keys;
    }

private slots:
    void init()
    {
        // A variable inherited from the shell could change the defaults that the cases compare
        // against.
        clearNorvalyEnvironment();
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
    }

    void cleanup()
    {
        m_folders.reset();
        // qputenv() lasts for the whole process, so a variable set by one case has to go before
        // the next. cleanup() also runs after a failed check.
        clearNorvalyEnvironment();
    }

    void knownKeysAreThePersistedKeys()
    {
        const QStringList keys = knownSettingsKeys();
        QCOMPARE(keys.size(), 95);
        // The set has the same size as the list only if no key occurs twice.
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()).size(), 95);
        QVERIFY(keys.contains("feedback/speechEnabled"));
        QVERIFY(keys.contains("customerReminders/includeShared"));
        QVERIFY(!keys.contains("network/apiBaseUrl"));
        // Equal addresses show that the call hands out a reference to one lasting list, not a new
        // list each time.
        QCOMPARE(&knownSettingsKeys(), &knownSettingsKeys());
        const QStringList written = settingsToJson(defaults()).keys();
        // Compared as sets because QJsonObject returns its keys sorted, while the known list may
        // have an order of its own. A setting added on one side alone fails here.
        QCOMPARE(QSet<QString>(keys.cbegin(), keys.cend()), QSet<QString>(written.cbegin(), written.cend()));
    }

    void migratesOnceAndRemovesOnlySettingsKeys()
    {
        // Text, booleans and numbers are mixed on purpose to exercise the conversions. The key
        // printing/lastPrinterProbe shares its group with real settings, so it survives only if
        // removal goes by exact key and not by group.
        writeLegacy({
            { "network/apiBaseUrl", "https://old.example.com/api/" },
            { "feedback/speechEnabled", false },
            { "hotkeys/unattendedVerify", "Ctrl+F5" },
            { "printing/paperWidthMm", "80" },
            { "printing/header", "  老店  " },
            { "printing/barcodeEnabled", "false" },
            { "scanner/serialBaud", 19200 },
            { "push/endpointUrl", "hook.example.com/notify" },
            { "feedback/voiceTerminalIds", "4; 4, 2" },
            // Other state of the same store.
            { "auth/accessToken", "opaque" },
            { "privacy/licenseAccepted", true },
            { "ui/desktopFloatPositionSaved", true },
            { "printing/lastPrinterProbe", "keep me" },
        });
        qputenv("NORVALY_SAPI_SPEED", "44");

        QSettings legacy(iniPath(), QSettings::IniFormat);
        // With an empty path the store picks the location itself; the next check proves that it is
        // the one storedSettings() reads below.
        SettingsStore store(&legacy, QString());
        QCOMPARE(store.configFilePath(), configPath());
        const SettingsRecord migrated = store.load(defaults());

        QCOMPARE(migrated.apiBaseUrl(), defaults().apiBaseUrl());
        QCOMPARE(migrated.speechMode(), SpeechMode::Off);
        // Ctrl+F5 stored without a hotkeys/aiVoice entry becomes Ctrl+F7. The row "unattended with
        // ai key" covers the pair, where Ctrl+F5 stays.
        QCOMPARE(migrated.desktopUnattendedVerifyShortcut(), QStringLiteral("Ctrl+F7"));
        QCOMPARE(migrated.printPaperWidthMm(), 80);
        QCOMPARE(migrated.printHeader(), QStringLiteral("老店"));
        QVERIFY(!migrated.printBarcodeEnabled());
        QCOMPARE(migrated.serialScannerBaudRate(), 19200);
        QCOMPARE(migrated.pushEndpointUrl(), QUrl("http://hook.example.com/notify"));
        // From "4; 4, 2" both separators are accepted, blanks go, the second 4 is dropped and the
        // first-seen order stays, giving "4,2".
        QCOMPARE(migrated.voiceTerminalIds(), QStringLiteral("4,2"));
        QCOMPARE(migrated.sapiSpeed(), 44); // missing keys take the defaults, environment included

        const QJsonObject stored = storedSettings(configPath());
        // The whole record is written, not just the nine settings found in the INI.
        QCOMPARE(stored.size(), 95);
        QCOMPARE(stored.value("feedback/speechMode"), QJsonValue("off"));
        QCOMPARE(stored.value("feedback/speechEnabled"), QJsonValue(false));
        QCOMPARE(stored.value("hotkeys/unattendedVerify"), QJsonValue("Ctrl+F7"));
        // QJsonValue compares types as well, so the text "80" must have become a number.
        QCOMPARE(stored.value("printing/paperWidthMm"), QJsonValue(80));
        QVERIFY(!stored.contains("network/apiBaseUrl"));

        QCOMPARE(keysOnDisk(),
            QStringList({ "auth/accessToken", "printing/lastPrinterProbe", "privacy/licenseAccepted",
                "ui/desktopFloatPositionSaved" }));

        // Later loads read the file; old keys written again are not looked at.
        writeLegacy({ { "printing/header", "Stale" } });
        // Makes this long-lived object pick up the key just written through another one, so load()
        // has the chance to see it and must still ignore it.
        legacy.sync();
        QCOMPARE(store.load(defaults()), migrated);
        QCOMPARE(
            QSettings(iniPath(), QSettings::IniFormat).value("printing/header").toString(), QStringLiteral("Stale"));
        // ... and the next save removes them.
        QVERIFY(store.save(migrated));
        QVERIFY(!keysOnDisk().contains("printing/header"));
        QVERIFY(keysOnDisk().contains("auth/accessToken"));
    }

    void onlyTheOldBaseAddress()
    {
        // The address is not carried over, yet its presence alone counts as something to migrate:
        // the full set of defaults is written and the INI ends up empty.
        writeLegacy({ { "network/apiBaseUrl", "https://old.example.com/api/" } });
        QSettings legacy(iniPath(), QSettings::IniFormat);
        SettingsStore store(&legacy, QString());
        QCOMPARE(store.load(defaults()), defaults());
        const QJsonObject stored = storedSettings(configPath());
        QCOMPARE(stored.size(), 95);
        QCOMPARE(stored, settingsToJson(defaults()));
        QVERIFY(keysOnDisk().isEmpty());
    }

    void nothingToMigrateWritesNothing()
    {
        // A token is not a settings key, so unlike the case above no config file appears.
        writeLegacy({ { "auth/refreshToken", "opaque" } });
        QSettings legacy(iniPath(), QSettings::IniFormat);
        SettingsStore store(&legacy, QString());
        QCOMPARE(store.load(defaults()), defaults());
        QVERIFY(!QFileInfo::exists(configPath()));
        QCOMPARE(keysOnDisk(), QStringList({ "auth/refreshToken" }));
    }

    void conversions_data()
    {
        // The key looked up may differ from the key stored, as when feedback/speechEnabled decides
        // feedback/speechMode.
        QTest::addColumn<QVariantHash>("legacy");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("expected");

        // A volume that is not a number keeps its default rather than falling silent.
        QTest::newRow("volume not a number")
            << QVariantHash { { "feedback/sapiVolume", "loud" } } << "feedback/sapiVolume" << QJsonValue(100);
        QTest::newRow("real volume not a number")
            << QVariantHash { { "feedback/realVoiceVolume", "" } } << "feedback/realVoiceVolume" << QJsonValue(100);
        QTest::newRow("baud not a number")
            << QVariantHash { { "scanner/serialBaud", "fast" } } << "scanner/serialBaud" << QJsonValue(9600);
        // Zero is a valid number and must not be mistaken for a failed conversion, which would
        // give 100.
        QTest::newRow("volume 0 kept") << QVariantHash { { "feedback/sapiVolume", "0" } } << "feedback/sapiVolume"
                                       << QJsonValue(0);
        QTest::newRow("zel mode clamped")
            << QVariantHash { { "printing/zelRetailMode", 9 } } << "printing/zelRetailMode" << QJsonValue(2);
        QTest::newRow("speech mode text") << QVariantHash { { "feedback/speechMode", "NVDA读屏播报" } }
                                          << "feedback/speechMode" << QJsonValue("nvda");
        // An explicit mode wins over the older on/off flag, and its short spelling "sky" is stored
        // as "skyvoice".
        QTest::newRow("speech mode beats flag")
            << QVariantHash { { "feedback/speechMode", "sky" }, { "feedback/speechEnabled", false } }
            << "feedback/speechMode" << QJsonValue("skyvoice");
        QTest::newRow("speech flag on") << QVariantHash { { "feedback/speechEnabled", "true" } }
                                        << "feedback/speechMode" << QJsonValue("real");
        QTest::newRow("group-buy off") << QVariantHash { { "feedback/groupBuySpeechEnabled", false } }
                                       << "feedback/groupBuySpeechMode" << QJsonValue("off");
        QTest::newRow("group-buy mode") << QVariantHash { { "feedback/groupBuySpeechMode", "保益语音" } }
                                        << "feedback/groupBuySpeechMode" << QJsonValue("baoyi");
        QTest::newRow("unattended with ai key")
            << QVariantHash { { "hotkeys/unattendedVerify", "Ctrl+F5" }, { "hotkeys/aiVoice", "Ctrl+Alt+F5" } }
            << "hotkeys/unattendedVerify" << QJsonValue("Ctrl+F5");
        // The old shortcut is recognised whatever its letter case.
        QTest::newRow("ai voice old hotkey")
            << QVariantHash { { "hotkeys/aiVoice", "ctrl+f5" } } << "hotkeys/aiVoice" << QJsonValue("Ctrl+Alt+F5");
        QTest::newRow("smart scan with mode")
            << QVariantHash { { "scanner/smartScanEnabled", true }, { "backgroundCouponVerify/mode", "Hotkey" } }
            << "backgroundCouponVerify/mode" << QJsonValue("hotkey");
        // Stored as true but expected as false: this option does not take effect on its own.
        QTest::newRow("shared reminders alone") << QVariantHash { { "customerReminders/includeShared", true } }
                                                << "customerReminders/includeShared" << QJsonValue(false);
        QTest::newRow("wechat items blank")
            << QVariantHash { { "wechatCoupons/items", "  " } } << "wechatCoupons/items" << QJsonValue("[]");
        QTest::newRow("websocket url") << QVariantHash { { "websocket/url", "wss://push.example.com/a" } }
                                       << "websocket/url" << QJsonValue("wss://push.example.com/a");
    }

    void conversions()
    {
        QFETCH(QVariantHash, legacy);
        QFETCH(QString, key);
        QFETCH(QJsonValue, expected);
        writeLegacy(legacy);
        QSettings settings(iniPath(), QSettings::IniFormat);
        SettingsStore store(&settings, QString());

        // Reading alone changes nothing.
        QCOMPARE(settingsToJson(settingsFromLegacy(store, defaults())).value(key), expected);
        QVERIFY(!QFileInfo::exists(configPath()));

        QCOMPARE(settingsToJson(store.load(defaults())).value(key), expected);
        QCOMPARE(storedSettings(configPath()).value(key), expected);
        QVERIFY(keysOnDisk().isEmpty());
    }

    void failedWriteKeepsLegacyKeysForNextTime()
    {
        writeLegacy({ { "printing/header", "Old header" }, { "auth/accessToken", "opaque" } });
        QSettings legacy(iniPath(), QSettings::IniFormat);
        const QString blocker = m_folders->root() + QStringLiteral("/blocker");
        {
            // A plain file where a folder is needed makes creating the directory fail whatever
            // rights the user running the test has.
            QFile file(blocker);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        SettingsStore store(&legacy, blocker + QStringLiteral("/config.json"));

        // The second round finds the header only if the first failed write left it in the INI. The
        // expected warning is registered in each round because one registration covers one
        // message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^SettingsStore failed to save config: 无法创建目录：.* path: "));
            QCOMPARE(store.load(defaults()).printHeader(), QStringLiteral("Old header"));
            QCOMPARE(keysOnDisk(), QStringList({ "auth/accessToken", "printing/header" }));
        }
    }

    void missingLegacyStoreIsHarmless()
    {
        // Without an old store load() returns the defaults and writes nothing, while save() still
        // creates the file.
        SettingsStore store(nullptr, configPath());
        QCOMPARE(store.load(defaults()), defaults());
        QVERIFY(!QFileInfo::exists(configPath()));
        QVERIFY(store.save(defaults()));
        QVERIFY(QFileInfo::exists(configPath()));
    }
};

QTEST_GUILESS_MAIN(tst_LegacySettingsMigration)
#include "tst_LegacySettingsMigration.moc"
