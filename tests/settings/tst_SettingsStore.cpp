/*
 * Exercises SettingsStore on real files: loading, saving, taking over old INI keys and setting
 * damaged files aside. Before a test, init() clears the program's environment variables and
 * creates fresh folders with an INI file, beside which the store keeps config.json; cleanup()
 * takes them down again. The tests write that file by hand or through save(), then compare the
 * loaded record with defaults() or look at the JSON and bytes on disk. Warnings count as results
 * too: expected ones are announced before the call that causes them, and several tests fail on
 * others. The file uses POSIX calls and Linux paths such as /proc.
 */
#include "EnvironmentFixture.h"
#include "FileFixtures.h"
#include "settings/LegacySettingsMigration.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsNormalizers.h"
#include "settings/SettingsStore.h"

#include "FakeHardwareInfo.h"
#include "FileModes.h"
#include "TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Creates the parent folder and rewrites the file in place, so an existing file keeps its
// permissions. A failed check in here leaves only this helper; the calling test is marked failed
// but runs on.
void writeSettingsFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// A file that is missing, broken or not an object yields an empty object, so a bad file shows up
// in callers as a wrong size or missing key.
QJsonObject readObject(const QString& path)
{
    return QJsonDocument::fromJson(readFileBytes(path)).object();
}

// Returns bare file names, not paths, so callers join them to the folder again. Only regular files
// are listed; a folder that was set aside does not appear.
QStringList damagedCopies(const QString& configPath)
{
    const QFileInfo info(configPath);
    return info.absoluteDir().entryList({ info.fileName() + QStringLiteral(".damaged-*") }, QDir::Files);
}

// Lowers the file size limit for this process; writes past it fail even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the code under test can handle.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        // Only the soft limit is lowered. A lowered hard limit could not be raised again without
        // privileges, and the destructor would fail to restore it.
        lowered.rlim_cur = bytes;
        m_active = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // The limit is restored before the signal handler, so at no moment is the low limit in force
    // while the signal could end the process.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Tells whether the limit took hold. Without this check, a test could blame the store for a
    // write that was never hindered.
    bool active() const { return m_active; }

private:
    rlimit m_saved {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

} // namespace

class tst_SettingsStore : public QObject {
    Q_OBJECT

private:
    // Declared before m_legacy so that it is destroyed after it: the INI settings live inside
    // these folders.
    std::unique_ptr<TestFolders> m_folders;
    std::unique_ptr<QSettings> m_legacy;
    FakeHardwareInfo m_hardware;

    // This is where a store built with an empty path is expected to put its file: in the folder of
    // the INI file that legacyPath() names.
    QString configPath() const { return m_folders->configHome() + QStringLiteral("/Norvaly/config.json"); }
    QString legacyPath() const { return m_folders->configHome() + QStringLiteral("/Norvaly/legacy.ini"); }
    // Takes its figures from fake hardware so that results do not depend on the machine. It is
    // built anew on each call; after changing the environment, a test must call it again instead
    // of keeping an older record.
    SettingsRecord defaults() const { return defaultSettings(m_hardware); }

private slots:
    void init()
    {
        // Variables inherited from the shell would otherwise alter the defaults and the loaded
        // values.
        clearNorvalyEnvironment();
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
        m_legacy = std::make_unique<QSettings>(legacyPath(), QSettings::IniFormat);
    }

    void cleanup()
    {
        // QSettings writes pending changes when destroyed, so it has to go while its folder still
        // exists.
        m_legacy.reset();
        m_folders.reset();
        // Variables set with qputenv belong to the whole process and would outlive the test that
        // set them.
        clearNorvalyEnvironment();
    }

    void configSitsBesideIniSettings()
    {
        // A path of blanks counts as no path. A path with any other content is used exactly as
        // given, and even its leading space stays. Only the names are asked for here, so nothing
        // is written.
        SettingsStore store(m_legacy.get(), QStringLiteral("   "));
        QCOMPARE(store.configFilePath(), configPath());
        SettingsStore explicitPath(m_legacy.get(), QStringLiteral(" /tmp/x.json"));
        QCOMPARE(explicitPath.configFilePath(), QStringLiteral(" /tmp/x.json"));
    }

    void configOfNativeSettingsGoesToAppConfigFolder()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("NorvalyOrg"));
        QCoreApplication::setApplicationName(QStringLiteral("NorvalyStation"));
        // Takes its organization and application from the names just set, so it must be created
        // after them. Without an INI file to sit beside, the path is built from those names, and a
        // null pointer gives the same result.
        QSettings native;
        const QString expected = m_folders->configHome() + QStringLiteral("/NorvalyOrg/NorvalyStation/config.json");
        QCOMPARE(settingsFilePath(&native), expected);
        QCOMPARE(settingsFilePath(nullptr), expected);
        // The names are global to the process, so they are emptied again for the tests that
        // follow.
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QString());
    }

    void noFileLoadsDefaultsAndWritesNothing()
    {
        SettingsStore store(m_legacy.get(), QString());
        // From here on, any warning fails the test. A missing file is the normal state of a first
        // start and must not be reported as a problem.
        QTest::failOnWarning(QRegularExpression(".*"));
        QCOMPARE(store.load(defaults()), defaults());
        QCOMPARE(store.load(defaultSettings()), defaultSettings()); // this machine's own figures
        // Loading must create neither the new file nor the old INI file; writing is left to
        // save().
        QVERIFY(!QFileInfo::exists(configPath()));
        QVERIFY(!QFileInfo::exists(legacyPath()));
    }

    void saveWritesExactlyTheKnownKeys()
    {
        SettingsStore store(m_legacy.get(), QString());
        QString error;
        QVERIFY(store.save(defaults(), &error));
        QVERIFY(error.isEmpty());

        const QByteArray raw = readFileBytes(configPath());
        const QJsonObject root = QJsonDocument::fromJson(raw).object();
        QCOMPARE(root.value("version").toInt(), 1);
        const QString updatedAt = root.value("updatedAt").toString();
        QVERIFY2(updatedAt.endsWith(QLatin1Char('Z')), qPrintable(updatedAt));
        const QDateTime stamp = QDateTime::fromString(updatedAt, Qt::ISODate);
        QVERIFY(stamp.isValid());
        // Compares in UTC with a minute's leeway, so a slow machine does not fail the test, but a
        // local time written with a Z would in most time zones.
        QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        const QJsonObject settings = root.value("settings").toObject();
        // The number of stored settings. Adding or removing one means changing it here and in the
        // other tests that check for a complete file.
        QCOMPARE(settings.size(), 95);
        QStringList keys = settings.keys();
        // QJsonObject returns its keys sorted, so the known keys are sorted before comparing. The
        // check works both ways: a key missing from the file fails it as much as an extra one.
        QStringList known = knownSettingsKeys();
        known.sort();
        QCOMPARE(keys, known);
        QVERIFY(!settings.contains("network/apiBaseUrl"));
        // The raw bytes are searched as well, so the address may not turn up outside the settings
        // object either.
        QVERIFY(!raw.contains("network/apiBaseUrl"));

        // Keys stand in ascending order in the file itself, indented.
        QVERIFY(raw.contains("\n    \"settings\": {\n"));
        qsizetype last = -1;
        for (const QString& key : std::as_const(keys)) {
            // The quotes and colon are part of the search, so a key cannot match inside a longer
            // one. A missing key gives -1, which is never greater than last and fails even in the
            // first round.
            const qsizetype at = raw.indexOf(QByteArray("\"") + key.toUtf8() + "\":");
            QVERIFY2(at > last, qPrintable(key));
            last = at;
        }

        // JSON forms by member type.
        QCOMPARE(settings.value("feedback/speechMode"), QJsonValue("real"));
        QCOMPARE(settings.value("feedback/speechEnabled"), QJsonValue(true));
        QCOMPARE(settings.value("feedback/groupBuySpeechMode"), QJsonValue("system"));
        QCOMPARE(settings.value("printing/paperWidthMm"), QJsonValue(58));
        // An unset address is stored as an empty text, not left out.
        QCOMPARE(settings.value("push/endpointUrl"), QJsonValue(""));
        QCOMPARE(settings.value("websocket/url"), QJsonValue(defaults().webSocketUrl().toString()));
        QCOMPARE(settings.value("wechatCoupons/items"), QJsonValue("[]"));

        QCOMPARE(store.load(defaults()), defaults());
    }

    void changedRecordRoundTrips()
    {
        // Changes fields of different types, including 0 as a volume, which must not be read back
        // as absent. Smart scan and reminders are switched on because the background mode and
        // shared reminders would otherwise be normalized away.
        SettingsValues v = defaults().values();
        v.speechMode = SpeechMode::Off;
        v.groupBuySpeechMode = SpeechMode::Nvda;
        v.printPaperWidthMm = 80;
        v.realVoiceVolume = 0;
        v.printHeader = QStringLiteral("欢迎光临");
        v.pushEndpointUrl = QUrl("https://hook.example.com/notify?a=1");
        v.webSocketUrl = QUrl("wss://push.example.com/socket");
        v.smartScanEnabled = true;
        v.backgroundCouponVerifyMode = QStringLiteral("hotkey");
        v.reminderTasksEnabled = true;
        v.reminderSharedTasksEnabled = true;
        v.voiceTerminalIds = QStringLiteral("7,3");
        // Normalized before saving, because load() also returns a normalized record; raw values
        // could differ from it without any fault in the store.
        const SettingsRecord changed = normalizeSettings(v);

        SettingsStore store(m_legacy.get(), QString());
        QVERIFY(store.save(changed));
        const QJsonObject settings = readObject(configPath()).value("settings").toObject();
        // The flag is written too, although the mode decides it: with the mode Off it must read
        // false.
        QCOMPARE(settings.value("feedback/speechEnabled"), QJsonValue(false));
        QCOMPARE(settings.value("feedback/speechMode"), QJsonValue("off"));
        QCOMPARE(settings.value("feedback/groupBuySpeechEnabled"), QJsonValue(true));
        QCOMPARE(store.load(defaults()), changed);
    }

    void fileValueBeatsEnvironment()
    {
        // The file holds two of the settings that the environment also sets, but not the header,
        // plus an API address that must be ignored.
        writeSettingsFile(configPath(),
            "{\"settings\": {\"feedback/realVoiceVolume\": 30, \"printing/paperWidthMm\": 58, \"network/apiBaseUrl\": "
            "\"https://stale.example.com/\"}}");
        qputenv("NORVALY_REAL_VOICE_VOLUME", "70");
        qputenv("NORVALY_PRINT_PAPER_WIDTH_MM", "80");
        qputenv("NORVALY_PRINT_HEADER", "From environment");
        SettingsStore store(m_legacy.get(), QString());

        // The order is file, then environment, then built-in value. Volume 30 beats 70 and width
        // 58 beats 80, while the header, absent from the file, comes from the environment.
        SettingsRecord loaded = store.load(defaults());
        QCOMPARE(loaded.realVoiceVolume(), 30);
        QCOMPARE(loaded.printPaperWidthMm(), 58);
        QCOMPARE(loaded.printHeader(), QStringLiteral("From environment"));
        QCOMPARE(loaded.apiBaseUrl(), normalizeApiBaseUrl(builtInApiBaseUrl()));

        // The API base always follows the environment, whatever the file holds.
        qputenv("NORVALY_API_BASE_URL", "http://127.0.0.1:8181/api");
        loaded = store.load(defaults());
        QCOMPARE(loaded.apiBaseUrl(), QUrl("http://127.0.0.1:8181/api/"));
        QCOMPARE(loaded.webSocketUrl(), QUrl("ws://127.0.0.1:8181/ws/main"));

        // Once saved, the environment's header is stored and no longer decides it.
        QVERIFY(store.save(loaded));
        // save() wrote the full set of settings, including the header that had come from the
        // environment. The file now has a value of its own, so this change has no effect.
        qputenv("NORVALY_PRINT_HEADER", "Changed later");
        QCOMPARE(store.load(defaults()).printHeader(), QStringLiteral("From environment"));
        QVERIFY(!readObject(configPath()).value("settings").toObject().contains("network/apiBaseUrl"));
    }

    // Rows give a settings object as it might stand in a file, one key, and the JSON value that
    // key should have after loading.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("expected");

        QTest::newRow("int as text") << QByteArray("{\"printing/paperWidthMm\": \"80\"}") << "printing/paperWidthMm"
                                     << QJsonValue(80);
        QTest::newRow("int not a number keeps default")
            << QByteArray("{\"feedback/sapiVolume\": \"loud\"}") << "feedback/sapiVolume" << QJsonValue(100);
        // The value is readable, so it is normalization and not the reading step that replaces -1
        // with 100. In the rows around it the text or number cannot be read as an int at all, and
        // the default stays.
        QTest::newRow("int out of range")
            << QByteArray("{\"feedback/realVoiceVolume\": -1}") << "feedback/realVoiceVolume" << QJsonValue(100);
        QTest::newRow("number beyond int keeps default")
            << QByteArray("{\"feedback/sapiVolume\": 1e308}") << "feedback/sapiVolume" << QJsonValue(100);
        // As text, "false" in any case and "0" mean false. A word like "no" still reads as true,
        // and so does the number 2.
        QTest::newRow("flag text false") << QByteArray("{\"printing/barcodeEnabled\": \"false\"}")
                                         << "printing/barcodeEnabled" << QJsonValue(false);
        QTest::newRow("flag text FALSE") << QByteArray("{\"printing/barcodeEnabled\": \"FALSE\"}")
                                         << "printing/barcodeEnabled" << QJsonValue(false);
        QTest::newRow("flag text 0") << QByteArray("{\"ui/kioskMode\": \"0\"}") << "ui/kioskMode" << QJsonValue(false);
        QTest::newRow("flag text no") << QByteArray("{\"ui/kioskMode\": \"no\"}") << "ui/kioskMode" << QJsonValue(true);
        QTest::newRow("flag number 2") << QByteArray("{\"ui/kioskMode\": 2}") << "ui/kioskMode" << QJsonValue(true);
        QTest::newRow("text as number") << QByteArray("{\"printing/header\": 123}") << "printing/header"
                                        << QJsonValue("123");
        // A null is a value that is present: it empties the text instead of leaving the default,
        // as a missing key would.
        QTest::newRow("text null is empty")
            << QByteArray("{\"scanner/scanShortcut\": null}") << "scanner/scanShortcut" << QJsonValue("");
        QTest::newRow("text trimmed") << QByteArray("{\"printing/footer\": \"  Thanks  \"}") << "printing/footer"
                                      << QJsonValue("Thanks");
        QTest::newRow("theme in Chinese")
            << QByteArray("{\"ui/themeMode\": \"跟随系统\"}") << "ui/themeMode" << QJsonValue("system");
        QTest::newRow("speech mode in Chinese") << QByteArray("{\"feedback/speechMode\": \"争渡语音合成播报\"}")
                                                << "feedback/speechMode" << QJsonValue("zdsr");
        QTest::newRow("speech mode unknown")
            << QByteArray("{\"feedback/speechMode\": \"?\"}") << "feedback/speechMode" << QJsonValue("real");
        // A file without a speech mode has only the on/off flag to go by: true gives "real", false
        // gives "off". Once a mode is present it wins, even over a flag that says false.
        QTest::newRow("old file speech on")
            << QByteArray("{\"feedback/speechEnabled\": true}") << "feedback/speechMode" << QJsonValue("real");
        QTest::newRow("old file speech off")
            << QByteArray("{\"feedback/speechEnabled\": false}") << "feedback/speechMode" << QJsonValue("off");
        QTest::newRow("mode beats speechEnabled")
            << QByteArray("{\"feedback/speechEnabled\": false, \"feedback/speechMode\": \"tts\"}")
            << "feedback/speechMode" << QJsonValue("system");
        QTest::newRow("group-buy off, no mode") << QByteArray("{\"feedback/groupBuySpeechEnabled\": false}")
                                                << "feedback/groupBuySpeechMode" << QJsonValue("off");
        QTest::newRow("group-buy mode sapi") << QByteArray("{\"feedback/groupBuySpeechMode\": \"SAPI\"}")
                                             << "feedback/groupBuySpeechMode" << QJsonValue("sapi5");
        // Each value is readable by itself, but together they contradict each other, and the mode
        // switches the flag off.
        QTest::newRow("group-buy flag with mode off")
            << QByteArray("{\"feedback/groupBuySpeechEnabled\": true, \"feedback/groupBuySpeechMode\": \"off\"}")
            << "feedback/groupBuySpeechEnabled" << QJsonValue(false);
        // Ctrl+F5 moves to Ctrl+F7 only if the file has no hotkeys/aiVoice key. With that key
        // present, as in the next row, the user's Ctrl+F5 stands.
        QTest::newRow("unattended Ctrl+F5 without ai key") << QByteArray("{\"hotkeys/unattendedVerify\": \"ctrl+f5\"}")
                                                           << "hotkeys/unattendedVerify" << QJsonValue("Ctrl+F7");
        QTest::newRow("unattended Ctrl+F5 with ai key")
            << QByteArray("{\"hotkeys/unattendedVerify\": \"Ctrl+F5\", \"hotkeys/aiVoice\": \"Ctrl+F10\"}")
            << "hotkeys/unattendedVerify" << QJsonValue("Ctrl+F5");
        QTest::newRow("ai voice Ctrl+F5 blanks")
            << QByteArray("{\"hotkeys/aiVoice\": \"  Ctrl+F5 \"}") << "hotkeys/aiVoice" << QJsonValue("Ctrl+Alt+F5");
        QTest::newRow("websocket without scheme") << QByteArray("{\"websocket/url\": \"push.example.com/ws\"}")
                                                  << "websocket/url" << QJsonValue("http://push.example.com/ws");
        // The expected address comes from the API base that readingRules() puts in the
        // environment.
        QTest::newRow("websocket empty follows api")
            << QByteArray("{\"websocket/url\": \"\"}") << "websocket/url" << QJsonValue("ws://127.0.0.1:8181/ws/main");
        QTest::newRow("background mode needs smart scan") << QByteArray("{\"backgroundCouponVerify/mode\": \"hotkey\"}")
                                                          << "backgroundCouponVerify/mode" << QJsonValue("off");
        // This row brings its own wrapper, recognized by its beginning. An array in place of the
        // settings object supplies no values, so the width keeps its default of 58.
        QTest::newRow("wrapper not an object")
            << QByteArray("{\"version\": 1, \"settings\": [1]}") << "printing/paperWidthMm" << QJsonValue(58);
    }

    void readingRules()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, key);
        QFETCH(QJsonValue, expected);
        // Fixes the API address so that the row with an empty WebSocket address has a known
        // result.
        qputenv("NORVALY_API_BASE_URL", "http://127.0.0.1:8181/");
        // Both the wrapped and the bare form are read.
        const QByteArray wrapped = settings.startsWith("{\"version\"") ? settings : "{\"settings\": " + settings + "}";
        for (const QByteArray& content : { wrapped, settings }) {
            writeSettingsFile(configPath(), content);
            // A new store for each form, so nothing remembered from the first file can answer for
            // the second.
            SettingsStore store(m_legacy.get(), QString());
            QTest::failOnWarning(QRegularExpression(".*"));
            const SettingsRecord loaded = store.load(defaults());
            // Comparing as JSON lets one line check integers, flags, texts and addresses alike.
            QCOMPARE(settingsToJson(loaded).value(key), expected);
            QCOMPARE(readFileBytes(configPath()), content); // loading never writes
        }
    }

    // Both contents are valid JSON that holds no settings. They are treated like a missing file,
    // so they raise no warning and do not block the migration.
    void emptyObjectsCountAsMissing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("empty settings") << QByteArray("{\"version\": 1, \"settings\": {}}");
    }

    void emptyObjectsCountAsMissing()
    {
        QFETCH(QByteArray, content);
        writeSettingsFile(configPath(), content);
        SettingsStore store(m_legacy.get(), QString());
        QTest::failOnWarning(QRegularExpression(".*"));
        QCOMPARE(store.load(defaults()), defaults());
        // There are no old keys yet, so nothing is migrated and the file stays as it was.
        QCOMPARE(readFileBytes(configPath()), content);

        // With old keys around, the migration runs and replaces the empty file.
        m_legacy->setValue("printing/header", "Old header");
        // Writes the old key out to the INI file, so that it is really on disk before the store
        // looks for it.
        m_legacy->sync();
        QCOMPARE(store.load(defaults()).printHeader(), QStringLiteral("Old header"));
        // The migration stores the full set of settings, not just the one old key, and then
        // removes that key from the INI file.
        QCOMPARE(readObject(configPath()).value("settings").toObject().size(), 95);
        QVERIFY(!m_legacy->contains("printing/header"));
    }

    void saveDropsUnknownKeys()
    {
        writeSettingsFile(
            configPath(), "{\"settings\": {\"custom/key\": 5, \"printing/header\": \"Kept\"}, \"extra\": true}");
        SettingsStore store(m_legacy.get(), QString());
        const SettingsRecord loaded = store.load(defaults());
        QCOMPARE(loaded.printHeader(), QStringLiteral("Kept"));
        QVERIFY(store.save(loaded));
        const QJsonObject root = readObject(configPath());
        // The file is rebuilt from the record instead of being patched, so neither the extra
        // top-level entry nor the unknown setting survives a save.
        QCOMPARE(root.keys(), QStringList({ "settings", "updatedAt", "version" }));
        QVERIFY(!root.value("settings").toObject().contains("custom/key"));
        QCOMPARE(root.value("settings").toObject().value("printing/header"), QJsonValue("Kept"));
    }

    // One file is cut off in the middle, the other is valid JSON of the wrong kind. Both count as
    // damaged, unlike an empty object.
    void damagedFileIsKeptBeforeTheFirstSave_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("invalid JSON") << QByteArray("{\"settings\": {\"printing/header\": \"Shop\",");
        QTest::newRow("array, not object") << QByteArray("[1, 2, 3]");
    }

    void damagedFileIsKeptBeforeTheFirstSave()
    {
        QFETCH(QByteArray, content);
        writeSettingsFile(configPath(), content);
        SettingsStore store(m_legacy.get(), QString());
        m_legacy->setValue("printing/header", "Old header"); // must not be migrated over a damaged file
        m_legacy->sync();

        // Must be announced before the call that logs it, and the test fails if the message never
        // comes. The path is escaped because its dots would otherwise match any character.
        QTest::ignoreMessage(QtWarningMsg,
            QRegularExpression(QStringLiteral("^SettingsStore failed to load config: 配置文件格式不正确："
                                              ".* path: ")
                + QRegularExpression::escape(configPath()) + "$"));
        // Loading falls back to the defaults but leaves the damaged file alone and makes no copy
        // yet. The old INI key also stays, since migrating would overwrite settings that might
        // still be rescued by hand.
        QCOMPARE(store.load(defaults()), defaults());
        QCOMPARE(readFileBytes(configPath()), content);
        QVERIFY(damagedCopies(configPath()).isEmpty());
        QVERIFY(m_legacy->contains("printing/header"));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SettingsStore kept damaged config: path: .* copy: "));
        // Only now, when the file is about to be replaced, is a copy kept beside it, byte for
        // byte.
        QVERIFY(store.save(defaults()));
        const QStringList copies = damagedCopies(configPath());
        QCOMPARE(copies.size(), 1);
        QCOMPARE(readFileBytes(QFileInfo(configPath()).absoluteDir().filePath(copies.first())), content);
        QCOMPARE(readObject(configPath()).value("settings").toObject().size(), 95);

        // The next save replaces a sound file and keeps no further copy.
        QTest::failOnWarning(QRegularExpression(".*"));
        QVERIFY(store.save(defaults()));
        QCOMPARE(damagedCopies(configPath()).size(), 1);
    }

    void damagedFileIsSetAsideAtStart_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: a folder in the file's place
        QTest::addColumn<bool>("damaged");
        QTest::newRow("truncated") << QByteArray("{\"settings\": {\"printing/header\": \"Sh") << true;
        // The length is given because the data contains a zero byte, where a plain C string would
        // end.
        QTest::newRow("random bytes") << QByteArray("\x89PNG\r\n\x1a\n\x00\x01\xfe\xff", 12) << true;
        QTest::newRow("array") << QByteArray("[{\"settings\": {}}]") << true;
        // Empty but not null, which keeps this row apart from the folder row: the test checks
        // isNull() to decide what to create.
        QTest::newRow("empty") << QByteArray("") << true;
        QTest::newRow("folder") << QByteArray() << true;
        QTest::newRow("sound file") << QByteArray("{\"settings\": {\"printing/header\": \"Shop\"}}") << false;
    }

    void damagedFileIsSetAsideAtStart()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, damaged);
        // Puts the row's content in the file's place, or a folder with another inside it. It is
        // called twice, to damage the place again after it has been repaired.
        const auto place = [&] {
            if (content.isNull())
                QVERIFY(QDir().mkpath(configPath() + QStringLiteral("/inner")));
            else
                writeSettingsFile(configPath(), content);
        };
        place();
        SettingsStore store(m_legacy.get(), QString());
        if (!damaged) {
            QTest::failOnWarning(QRegularExpression(".*"));
            // An empty result means nothing was moved. A sound file keeps its name and bytes and
            // then loads as usual.
            QCOMPARE(store.setAsideDamagedFile(), QString());
            QCOMPARE(readFileBytes(configPath()), content);
            QCOMPARE(store.load(defaults()).printHeader(), QStringLiteral("Shop"));
            return;
        }

        const QRegularExpression setAside(QStringLiteral("^SettingsStore set damaged config aside: "));
        QTest::ignoreMessage(QtWarningMsg, setAside);
        const QString kept = store.setAsideDamagedFile();
        QVERIFY(QFileInfo(kept).fileName().startsWith(QStringLiteral("config.json.damaged-")));
        QVERIFY(!QFileInfo::exists(configPath()));
        // A folder is moved together with what it contains, so the inner folder must be found
        // under the new name.
        if (content.isNull())
            QVERIFY(QFileInfo(kept + QStringLiteral("/inner")).isDir());
        else
            QCOMPARE(readFileBytes(kept), content);

        // The station runs on the defaults, says nothing more, and saves again.
        QTest::failOnWarning(QRegularExpression(".*"));
        // The place is empty now, so a second call has nothing to move and gives no warning.
        QCOMPARE(store.setAsideDamagedFile(), QString());
        QCOMPARE(store.load(defaults()), defaults());
        QVERIFY(store.save(defaults()));
        QCOMPARE(readObject(configPath()).value("settings").toObject().size(), 95);

        // Damaged again within the same second: the earlier copy is not overwritten.
        QVERIFY(QFile::remove(configPath()));
        place();
        QTest::ignoreMessage(QtWarningMsg, setAside);
        // Two copies made in quick succession must not share a name, or the second would replace
        // the first.
        const QString second = store.setAsideDamagedFile();
        QVERIFY(!second.isEmpty());
        QVERIFY(second != kept);
        QVERIFY(QFileInfo::exists(kept));
        if (!content.isNull())
            QCOMPARE(readFileBytes(kept), content);
    }

    // Something in the settings file's place that no settings file can be: a load neither waits
    // on it nor reads it without end, and the start or the next save sets it aside.
    void endlessFileInTheSettingsPlace_data()
    {
        QTest::addColumn<QString>("target"); // of a link in the file's place; empty: a pipe itself
        QTest::newRow("pipe") << QString();
        QTest::newRow("link to a pipe") << "pipe";
        // Files under /proc report a size of 0 however much can be read from them, so a check of
        // the reported size would not stop an endless read here.
        QTest::newRow("link to the page map") << "/proc/self/pagemap";
        QTest::newRow("link to an endless device") << "/dev/zero";
    }

    void endlessFileInTheSettingsPlace()
    {
        QFETCH(QString, target);
        const QString pipe = m_folders->root() + QStringLiteral("/pipe");
        // Opening a pipe for reading normally waits until somebody opens it for writing, and
        // nobody does here. A plain open would hang the test.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        const auto place = [&] {
            QDir().mkpath(QFileInfo(configPath()).absolutePath());
            if (target.isEmpty())
                QVERIFY(::mkfifo(QFile::encodeName(configPath()).constData(), 0600) == 0);
            else
                QVERIFY(QFile::link(target == QLatin1String("pipe") ? pipe : target, configPath()));
        };
        // The kernel reports the highest memory use so far, in KiB on Linux. That figure never
        // falls, so the later difference also reveals memory that was taken and released again.
        const auto peakKiB = [] {
            rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            return usage.ru_maxrss;
        };
        place();
        SettingsStore store(m_legacy.get(), QString());

        const long peakBefore = peakKiB();
        QElapsedTimer timer;
        timer.start();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SettingsStore failed to load config: "));
        QCOMPARE(store.load(defaults()), defaults());
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        // The limit is 16 * 1024 KiB, that is 16 MiB of growth. Reading an endless source into
        // memory would soon pass it.
        QVERIFY2(peakKiB() - peakBefore < 16 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(peakKiB() - peakBefore)));

        // At start it goes aside as it is, never read whole.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SettingsStore set damaged config aside: "));
        const QString kept = store.setAsideDamagedFile();
        QVERIFY(QFileInfo(kept).fileName().startsWith(QStringLiteral("config.json.damaged-")));
        // exists() follows links and would also say no for a link whose target is gone, so the
        // link itself is checked for separately.
        QVERIFY(!QFileInfo(configPath()).exists() && !QFileInfo(configPath()).isSymLink());
        // The timer has run since before the first load, so this second covers loading and setting
        // aside together. The two seconds further down cover the whole sequence with the save.
        QVERIFY(timer.elapsed() < 1000);

        // Put back while the station runs: the next save moves it aside and writes a settings file.
        place();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SettingsStore kept damaged config: "));
        QVERIFY(store.save(defaults()));
        // The save must replace the link itself. Writing through it would send the settings to the
        // pipe or device behind it.
        QVERIFY(!QFileInfo(configPath()).isSymLink());
        QCOMPARE(readObject(configPath()).value("settings").toObject().size(), 95);
        QCOMPARE(fileMode(configPath()), 0600);
        QVERIFY(timer.elapsed() < 2000);
        QVERIFY(peakKiB() - peakBefore < 16 * 1024);
    }

    void unreadableFileNeverMigrates()
    {
        // A folder in the file's place cannot be read as a file.
        QDir().mkpath(configPath());
        SettingsStore store(m_legacy.get(), QString());
        m_legacy->setValue("printing/header", "Old header");
        m_legacy->sync();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SettingsStore failed to load config: "));
        // A file that exists but cannot be read is not the same as a missing one. The defaults are
        // used, but no migration runs, so the old key must still be in the INI file.
        QCOMPARE(store.load(defaults()), defaults());
        QVERIFY(m_legacy->contains("printing/header"));
    }

    void saveFailsWhenFolderCannotBeCreated()
    {
        const QString blocker = m_folders->root() + QStringLiteral("/blocker");
        // A regular file stands where a folder is needed, so creating the folder fails whatever
        // rights the test runs with.
        writeSettingsFile(blocker, "not a folder");
        const QString path = blocker + QStringLiteral("/config.json");
        SettingsStore store(m_legacy.get(), path);
        m_legacy->setValue("ui/kioskMode", true);
        m_legacy->sync();

        QString error;
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^SettingsStore failed to save config: 无法创建目录：.* path: "));
        QVERIFY(!store.save(defaults(), &error));
        // The error text for the caller names the folder that could not be created, while the
        // logged warning adds the path of the settings file.
        QCOMPARE(error, QStringLiteral("无法创建目录：") + blocker);
        QVERIFY(m_legacy->contains("ui/kioskMode")); // legacy keys go only after a successful write
        QCOMPARE(readFileBytes(blocker), QByteArray("not a folder"));

        // Without an error target the failure is still reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SettingsStore failed to save config: "));
        QVERIFY(!store.save(defaults()));
    }

    void failedWriteLeavesTheOldFileIntact()
    {
        SettingsStore store(m_legacy.get(), QString());
        QVERIFY(store.save(defaults()));
        const QByteArray before = readFileBytes(configPath());
        // The old file has to be larger than the 1024-byte limit used below; otherwise the test
        // would say less about whether it is left alone.
        QVERIFY(before.size() > 2048);

        SettingsValues v = defaults().values();
        v.printHeader = QString(4096, QLatin1Char('x'));
        const SettingsRecord bigger = normalizeSettings(v);
        QString error;
        {
            // The limit applies to all files the process writes, so the inner block keeps it to
            // the one save. It is lifted before anything else is checked or written.
            FileSizeLimit limit(1024);
            QVERIFY(limit.active());
            QTest::ignoreMessage(
                QtWarningMsg, QRegularExpression("^SettingsStore failed to save config: 保存文件失败："));
            QVERIFY(!store.save(bigger, &error));
        }
        QCOMPARE(error, QStringLiteral("保存文件失败：") + configPath());
        QCOMPARE(readFileBytes(configPath()), before);
        // No half-written temporary file is left beside it.
        QCOMPARE(QFileInfo(configPath()).absoluteDir().entryList({ "config.json*" }, QDir::Files),
            QStringList({ "config.json" }));
        // Once the limit is gone the same record saves normally, so the failure left the store
        // usable.
        QVERIFY(store.save(bigger));
        QCOMPARE(store.load(defaults()).printHeader(), v.printHeader);
    }

    // A file the load would refuse as too large is never written: the save is refused and the
    // station keeps the file it has, rather than starting on defaults next time.
    void saveOverTheReadLimitIsRefused()
    {
        SettingsStore store(m_legacy.get(), QString());
        QVERIFY(store.save(defaults()));
        const QByteArray before = readFileBytes(configPath());

        SettingsValues v = defaults().values();
        // The header alone is 2048 characters short of the read limit. The keys and the other
        // values bring the file over it, so it is the size of the whole file that counts.
        v.printHeader = QString(maxSettingsFileBytes - 2048, QLatin1Char('x'));
        QString error;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SettingsStore failed to save config: 内容超过 1 MB"));
        QVERIFY(!store.save(normalizeSettings(v), &error));
        QCOMPARE(error, QStringLiteral("内容超过 1 MB，写入后无法再读取，未保存：") + configPath());
        QCOMPARE(readFileBytes(configPath()), before);
        // The store still loads the old header, so the refused record has not slipped into what it
        // remembers.
        QCOMPARE(store.load(defaults()).printHeader(), defaults().printHeader());
    }

    void writtenFilesAreOwnerOnly_data()
    {
        QTest::addColumn<QByteArray>("existing"); // empty: no file yet
        QTest::addColumn<int>("existingMode");
        QTest::newRow("new file") << QByteArray() << 0;
        QTest::newRow("readable file of an older build") << QByteArray("{\"settings\": {}}") << 0644;
        QTest::newRow("world-writable file") << QByteArray("{\"settings\": {}}") << 0666;
        QTest::newRow("damaged file, copy kept") << QByteArray("{\"push/secret\": \"s3") << 0644;
    }

    void writtenFilesAreOwnerOnly()
    {
        QFETCH(QByteArray, existing);
        QFETCH(int, existingMode);
        // With this mask, a file created in the ordinary way would come out as 0644. The 0600
        // below must therefore come from the store itself.
        const ScopedUmask umask(022);
        if (!existing.isEmpty()) {
            writeSettingsFile(configPath(), existing);
            // Set explicitly after writing, since the mask would have reduced 0666 to 0644.
            QVERIFY(::chmod(QFile::encodeName(configPath()).constData(), mode_t(existingMode)) == 0);
            QCOMPARE(fileMode(configPath()), existingMode);
        }
        SettingsValues v = defaults().values();
        v.pushSecret = QStringLiteral("push-secret-1");
        SettingsStore store(m_legacy.get(), QString());
        // Works for the rows of this table: the intact files end with a closing brace, and the
        // truncated one does not.
        const bool damaged = !existing.isEmpty() && !existing.endsWith('}');
        if (damaged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SettingsStore kept damaged config: "));
        QVERIFY(store.save(normalizeSettings(v)));
        QCOMPARE(fileMode(configPath()), 0600);
        QCOMPARE(damagedCopies(configPath()).size(), damaged ? 1 : 0);
        // The kept copy may contain the push secret as well, so it must not inherit the 0644 of
        // the damaged file.
        for (const QString& copy : damagedCopies(configPath()))
            QCOMPARE(fileMode(QFileInfo(configPath()).absoluteDir().filePath(copy)), 0600);
    }

    void loadFollowsTheFile_data()
    {
        QTest::addColumn<bool>("settled"); // the file was last written long ago
        QTest::addColumn<bool>("otherStore"); // else a raw write in place
        QTest::addColumn<QString>("newHeader");
        QTest::addColumn<bool>("keepTime"); // the write leaves the old modification time
        QTest::addColumn<QString>("expected");
        QTest::newRow("another store saves") << true << true << "BBBB" << false << "BBBB";
        QTest::newRow("raw write of the same size") << true << false << "BBBB" << false << "BBBB";
        QTest::newRow("raw write of another size, same time") << true << false << "BBBBB" << true << "BBBBB";
        // Here the file really changes, but size and time stay the same, so the store goes on
        // giving the remembered "AAAA". That is the price of not reading a settled file again at
        // every load.
        QTest::newRow("same size and time count as unchanged") << true << false << "BBBB" << true << "AAAA";
        QTest::newRow("a recent file is read again whatever its stamp") << false << false << "BBBB" << true << "BBBB";
    }

    void loadFollowsTheFile()
    {
        QFETCH(bool, settled);
        QFETCH(bool, otherStore);
        QFETCH(QString, newHeader);
        QFETCH(bool, keepTime);
        QFETCH(QString, expected);
        using namespace std::chrono_literals;
        const std::filesystem::path file(configPath().toStdString());
        SettingsValues v = defaults().values();
        v.printHeader = QStringLiteral("AAAA");
        SettingsStore store(m_legacy.get(), QString());
        QVERIFY(store.save(normalizeSettings(v)));
        // Moves the modification time back an hour, so the file counts as settled without the test
        // having to wait.
        if (settled)
            std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - 1h);
        const auto firstTime = std::filesystem::last_write_time(file);
        // This load gives the store something to remember; the load after the change shows whether
        // it is reused.
        QCOMPARE(store.load(defaults()).printHeader(), QStringLiteral("AAAA"));
        // A holder of a loaded record keeps it while the settled stamp stays: only a settled file has one.
        const std::optional<SettingsFileStamp> before = store.settledStamp();
        // A file written a moment ago gets no stamp, because another write could follow so soon
        // that the time would not show it.
        QCOMPARE(before.has_value(), settled);

        if (otherStore) {
            v.printHeader = newHeader;
            QVERIFY(SettingsStore(m_legacy.get(), QString()).save(normalizeSettings(v)));
        } else {
            // "BBBB" is as long as "AAAA", so the file size stays the same; "BBBBB" makes it one
            // byte longer. The quotes keep the replacement to a whole value.
            writeSettingsFile(
                configPath(), readFileBytes(configPath()).replace("\"AAAA\"", "\"" + newHeader.toUtf8() + "\""));
        }
        if (keepTime)
            std::filesystem::last_write_time(file, firstTime);
        const std::optional<SettingsFileStamp> after = store.settledStamp();
        // An expected header of "AAAA" marks the one row where the change goes unnoticed.
        // has_value() is needed because two missing stamps compare equal, as in the row with the
        // recent file.
        QCOMPARE(after.has_value() && after == before, expected == u"AAAA");
        QCOMPARE(store.load(defaults()).printHeader(), expected);

        // The defaults still count at every load: the API address always comes from them.
        SettingsValues other = defaults().values();
        other.apiBaseUrl = QUrl(QStringLiteral("https://other.example.invalid"));
        const SettingsRecord otherDefaults = normalizeSettings(other);
        QVERIFY(otherDefaults.apiBaseUrl() != defaults().apiBaseUrl());
        QCOMPARE(store.load(otherDefaults).apiBaseUrl(), otherDefaults.apiBaseUrl());
        // Going back to the first defaults brings their address back, so the address of the load
        // before must not stay in what the store remembers.
        QCOMPARE(store.load(defaults()).apiBaseUrl(), defaults().apiBaseUrl());
        QCOMPARE(store.load(defaults()).printHeader(), expected);
    }

    void helpersReadTolerantly()
    {
        const QJsonObject o
            = QJsonDocument::fromJson("{\"t\": \"abc\", \"n\": 12, \"b\": true, \"z\": null, \"s\": \"7\"}").object();
        // Numbers and flags are turned into text. The fallback is used only when the key is
        // missing: a null gives an empty text instead.
        QCOMPARE(jsonStringOr(o, "t", "fb"), QStringLiteral("abc"));
        QCOMPARE(jsonStringOr(o, "n", "fb"), QStringLiteral("12"));
        QCOMPARE(jsonStringOr(o, "b", "fb"), QStringLiteral("true"));
        QCOMPARE(jsonStringOr(o, "z", "fb"), QString());
        QCOMPARE(jsonStringOr(o, "missing", "fb"), QStringLiteral("fb"));
        // A number written as text is read, while "abc" gives the fallback, the same as a missing
        // key.
        QCOMPARE(jsonIntOr(o, "s", -1), 7);
        QCOMPARE(jsonIntOr(o, "t", -1), -1);
        QCOMPARE(jsonIntOr(o, "missing", -1), -1);
        QCOMPARE(jsonBoolOr(o, "b", false), true);
        QCOMPARE(jsonBoolOr(o, "n", false), true);
        QCOMPARE(jsonBoolOr(o, "missing", true), true);

        // The old shortcut is recognized regardless of case and surrounding blanks. Any other
        // shortcut comes back untouched, even with its blanks, because trimming is done elsewhere.
        QCOMPARE(migrateAiVoiceShortcut(" CTRL+F5 "), QStringLiteral("Ctrl+Alt+F5"));
        QCOMPARE(migrateAiVoiceShortcut(" Ctrl+F6 "), QStringLiteral(" Ctrl+F6 "));
        // The second argument says whether the ai voice key is present; only without it is Ctrl+F5
        // moved.
        QCOMPARE(migrateUnattendedVerifyShortcut("Ctrl+F5", false), QStringLiteral("Ctrl+F7"));
        QCOMPARE(migrateUnattendedVerifyShortcut("Ctrl+F5", true), QStringLiteral("Ctrl+F5"));

        QString error;
        // A missing file yields an empty object and no error text, so a caller can tell it from a
        // damaged one.
        QVERIFY(readJsonFile(m_folders->root() + "/missing.json", &error).isEmpty());
        QVERIFY(error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_SettingsStore.moc"
