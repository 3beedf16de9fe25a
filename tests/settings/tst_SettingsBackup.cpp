/*
 * Checks how settings backups are exported, listed and restored, working on real files below a
 * temporary folder. init() points HOME into that folder and builds a SettingsStore over a legacy
 * QSettings file and a config.json path; cleanup() takes it all down again. A typical test seeds
 * the settings file with saveSettings(), then builds a SettingsController from what the store
 * loads at that moment, so seeding has to come first. It then runs an export or restore and
 * compares messages, signals and the bytes left on disk. Functions ending in _data supply rows,
 * and their partner runs once per row with QFETCH.
 */
#include "EnvironmentFixture.h"
#include "FileFixtures.h"
#include "settings/SettingsBackup.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsStore.h"

#include "FileModes.h"
#include "TestFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Replaces the file at path with content, making missing parent folders first, and stamps it with
// the given modification time when that is valid. Tests that depend on the order of backups pass a
// time, because files written in one run would otherwise be almost equally old.
bool writeFileModified(const QString& path, const QByteArray& content, const QDateTime& modified = QDateTime())
{
    // The result is not looked at here: if the folder cannot be made, the open below fails and the
    // function returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate drops the old content, so a shorter text leaves no tail behind. A short write
    // counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        return false;
    // Flush first: writing the buffer later would set the time to now.
    return file.flush() && (!modified.isValid() || file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Gives the indented form of the object, with the keys sorted by QJsonObject, so the order in
// which a row lists its keys does not reach the file.
QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// Shared by the candidates under Documents and directly under the home folder; the one under
// application data is called "backups" instead.
const QString folderName = QStringLiteral("NorvalyTillmoro备份");

} // namespace

// Qt Test runs the private slots on one instance of this class and wraps init() and cleanup()
// around each test and each data row. Rows therefore share no files, and state that must last
// across tests, such as m_savedHome, has to be a member.
class tst_SettingsBackup : public QObject {
    Q_OBJECT

private:
    // Owns the folder that the files of the other members live in, so it is created first and
    // released last.
    std::unique_ptr<TestFolders> m_folders;
    // Stands for the old settings storage. The store gets it as a raw pointer, so it has to
    // outlive m_store.
    std::unique_ptr<QSettings> m_legacy;
    // Handed to controllers as a raw pointer, so a controller made in a test must be gone before
    // cleanup() resets this. Local variables in the test functions see to that.
    std::unique_ptr<SettingsStore> m_store;
    // HOME as it was before the first test; init() overwrites the variable and cleanup() puts this
    // value back.
    QByteArray m_savedHome;

    // This and the path helpers below read m_folders at call time, so they work only between
    // init() and cleanup().
    QString home() const { return m_folders->root() + QStringLiteral("/home"); }
    QString documentsBackups() const { return home() + QStringLiteral("/Documents/") + folderName; }
    // The two middle parts are the organization and application names set in initTestCase();
    // changing them there moves this folder.
    QString appDataBackups() const
    {
        return m_folders->dataHome() + QStringLiteral("/NorvalyTestOrg/NorvalyBackupTest/backups");
    }
    QString homeBackups() const { return home() + QLatin1Char('/') + folderName; }
    // The same path is given to the store in init(), so tests can damage, replace or compare the
    // settings file behind its back.
    QString configPath() const { return m_folders->configHome() + QStringLiteral("/Norvaly/config.json"); }

    // The controller starts from the record loaded here. A later change to the file through the
    // store reaches it only after reload() or a restore.
    std::unique_ptr<SettingsController> makeController() const
    {
        return std::make_unique<SettingsController>(m_store.get(), m_store->load(defaultSettings()));
    }

    // Builds on the defaults, not on what is stored, so a second call resets whatever it does not
    // mention. QVERIFY returns from this helper only: after a failed save the test is marked as
    // failed, but its caller runs on.
    void saveSettings(const std::function<void(SettingsValues&)>& change) const
    {
        SettingsValues v = defaultSettings().values();
        change(v);
        QVERIFY(m_store->save(normalizeSettings(v)));
    }

    // Reads the setting keys such as "ui/themeMode" back from disk, so a test sees what was stored
    // and not what the controller holds in memory.
    QJsonObject storedSettings() const { return readConfigFile(*m_store); }

private slots:
    void initTestCase()
    {
        // Both names become part of the application data path, so they must be set before a
        // candidate folder is asked for.
        QCoreApplication::setOrganizationName(QStringLiteral("NorvalyTestOrg"));
        QCoreApplication::setApplicationName(QStringLiteral("NorvalyBackupTest"));
        // Taken once, before the first init() redirects the variable.
        m_savedHome = qgetenv("HOME");
    }

    void init()
    {
        clearNorvalyEnvironment();
        m_folders = std::make_unique<TestFolders>();
        QVERIFY(m_folders->isValid());
        // Backups go to Documents and the home folder: keep them inside the test folder.
        QVERIFY(QDir().mkpath(home()));
        // The Documents and home candidates are worked out from HOME, so this must be in place
        // before a test asks for them.
        qputenv("HOME", QFile::encodeName(home()));
        // An explicit INI file in the test folder keeps the old keys of the real user out of the
        // tests.
        m_legacy = std::make_unique<QSettings>(
            m_folders->configHome() + QStringLiteral("/Norvaly/legacy.ini"), QSettings::IniFormat);
        m_store = std::make_unique<SettingsStore>(m_legacy.get(), configPath());
    }

    // Releases in the reverse order of init(): the store lets go of m_legacy first, and the folder
    // goes once nothing has files in it.
    void cleanup()
    {
        m_store.reset();
        m_legacy.reset();
        m_folders.reset();
        qputenv("HOME", m_savedHome);
    }

    // The order is a rule and not a detail: an export without a destination tries the folders in
    // this sequence, and the first one is the default.
    void candidateFoldersInOrder()
    {
        QCOMPARE(backupDirectoryCandidates(), (QStringList { documentsBackups(), appDataBackups(), homeBackups() }));
        QCOMPARE(m_store->defaultBackupDirectoryPath(), documentsBackups());
        // Listing them creates nothing.
        QVERIFY(!QFileInfo::exists(documentsBackups()));
        QVERIFY(!QFileInfo::exists(homeBackups()));
    }

    // "/a/b/../c/" is cleaned to "/a/c", so the second path is a duplicate and is dropped. "/A/c"
    // differs in case and stays, and the empty path adds nothing, which leaves two entries.
    void uniqueCleanPaths()
    {
        QStringList paths;
        appendUniqueCleanPath(paths, QStringLiteral("/a/b/../c/"));
        appendUniqueCleanPath(paths, QStringLiteral("/a/c"));
        appendUniqueCleanPath(paths, QStringLiteral("/A/c"));
        appendUniqueCleanPath(paths, QString());
        QCOMPARE(paths, (QStringList { "/a/c", "/A/c" }));
    }

    void fileNames()
    {
        // 2026-12-12 13:50:15 becomes 20261212-135015: padded digits, so names of this form sort
        // by time, with a resolution of one second.
        QCOMPARE(defaultBackupFileName(QDateTime(QDate(2026, 12, 12), QTime(13, 50, 15))),
            QStringLiteral("jglszzq-neijdbx-backup-20261212-135015.json"));
        // Two name patterns are recognised as backups, though new files are named after the first
        // one only.
        QCOMPARE(backupNameFilters(),
            (QStringList { "jglszzq-neijdbx-backup-*.json", QStringLiteral("NorvalyTillmoro备份-*.json") }));
        // Uses the current time, so the digits are matched by shape. The folder is escaped because
        // a path may hold characters that mean something in a regular expression.
        const QString path = m_store->defaultBackupFilePath();
        QVERIFY(QRegularExpression(QStringLiteral("^%1/jglszzq-neijdbx-backup-\\d{8}-\\d{6}\\.json$")
                                       .arg(QRegularExpression::escape(documentsBackups())))
                    .match(path)
                    .hasMatch());
    }

    // Takes one backup through its whole life: export, inspection of the file, changes on the
    // station, restore. The secret is the exception to the round trip: it stays out of the file,
    // and the one on the machine survives the restore.
    void exportAndRestoreRoundTrip()
    {
        saveSettings([](SettingsValues& v) {
            v.themeMode = QStringLiteral("dark");
            v.sapiVolume = 35;
            v.pushSecret = QStringLiteral("old-secret");
        });
        auto c = makeController();
        // Attached before the export, so the count of 1 below shows that the path was announced
        // exactly once.
        QSignalSpy lastPath(c.get(), &SettingsController::lastBackupPathChanged);
        QVERIFY2(c->exportBackup(), qPrintable(c->errorMessage()));
        const QString path = c->lastBackupPath();
        QCOMPARE(lastPath.count(), 1);
        QCOMPARE(QFileInfo(path).absolutePath(), documentsBackups());
        QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("jglszzq-neijdbx-backup-")));
        QCOMPARE(c->statusMessage(), QStringLiteral("备份已导出：") + path);
        QVERIFY(c->errorMessage().isEmpty());

        const QByteArray content = readFileBytes(path);
        // Four spaces after a line break are what an indented QJsonDocument writes for its first
        // level.
        QVERIFY(content.contains("\n    \"")); // indented
        const QJsonObject backup = QJsonDocument::fromJson(content).object();
        QCOMPARE(backup.value(QStringLiteral("backupVersion")).toInt(), 2);
        QCOMPARE(backup.value(QStringLiteral("app")).toString(), QStringLiteral("NorvalyTillmoro"));
        // The time of export is in UTC, marked by the Z, in whole seconds.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(backup.value(QStringLiteral("exportedAt")).toString())
                    .hasMatch());
        QCOMPARE(backup.value(QStringLiteral("containsAccounts")), QJsonValue(false));
        // The expected content is the settings file minus push/secret. The check that the key was
        // there to begin with keeps the comparison from passing just because nothing had to be
        // removed.
        QJsonObject expectedSettings = storedSettings();
        QVERIFY(expectedSettings.contains(QStringLiteral("push/secret")));
        expectedSettings.remove(QStringLiteral("push/secret"));
        QCOMPARE(backup.value(QStringLiteral("settings")).toObject(), expectedSettings);
        // Searches the raw bytes as well, so the secret would be noticed under any other key too.
        QVERIFY(!content.contains("old-secret"));

        // Later the settings change, the machine gets a new secret, and an edit is pending.
        saveSettings([](SettingsValues& v) {
            // This save starts from the defaults again, so the volume of 35 is gone from the
            // station as well and the restore has to bring it back.
            v.themeMode = QStringLiteral("light");
            v.pushSecret = QStringLiteral("new-secret");
        });
        // Brings the controller up to the changed file. The page theme set next is then an edit
        // that exists in memory only, and the restore must drop it.
        QVERIFY(c->reload());
        c->setPageTheme(QStringLiteral("green"));
        // An old key that contradicts the backup. The restore has to remove it from the legacy
        // file, as checked further down.
        m_legacy->setValue(QStringLiteral("ui/themeMode"), QStringLiteral("system"));
        m_legacy->sync();

        QSignalSpy saved(c.get(), &SettingsController::settingsSaved);
        QVERIFY2(c->restoreBackup(path), qPrintable(c->errorMessage()));
        // The restore counts as one save, however many settings it changes.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(c->themeMode(), QStringLiteral("dark"));
        QCOMPARE(c->sapiVolume(), 35);
        // Neither the unsaved "green" nor a mixture: the value is the one the station had when it
        // exported.
        QCOMPARE(c->pageTheme(), QStringLiteral("orange"));
        QCOMPARE(c->pushSecret(), QStringLiteral("new-secret"));
        QCOMPARE(c->lastBackupPath(), path);
        // The volume changes what the station does on its own: it is named as restored.
        QCOMPARE(
            c->statusMessage(), QStringLiteral("备份已还原：") + path + QStringLiteral("。已随备份更改：SAPI5音量 35"));
        QVERIFY(!m_legacy->contains(QStringLiteral("ui/themeMode")));
        // Reads the file itself, because the version and the time of the update sit beside the
        // settings and are not among the keys storedSettings() gives.
        const QJsonObject root = QJsonDocument::fromJson(readFileBytes(configPath())).object();
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), 1);
        QVERIFY(root.contains(QStringLiteral("updatedAt")));
    }

    // A secret inside a backup is ignored even when the machine has none of its own to protect.
    void restoreLeavesAMachineWithoutSecretWithout()
    {
        const QString path = m_folders->root() + QStringLiteral("/in.json");
        QVERIFY(writeFileModified(path,
            json({ { QStringLiteral("settings"),
                QJsonObject { { QStringLiteral("ui/themeMode"), QStringLiteral("dark") },
                    { QStringLiteral("push/secret"), QStringLiteral("leaked") } } } })));
        QString error;
        QString restored;
        // The path is padded with blanks on purpose; the restored path reported back is the
        // trimmed one.
        QVERIFY2(m_store->restoreBackup(QStringLiteral("  ") + path + QStringLiteral(" "), &restored, &error),
            qPrintable(error));
        QCOMPARE(restored, path);
        // Compares with an empty string value, so the key has to be present: a missing key would
        // give an undefined value and fail.
        QCOMPARE(storedSettings().value(QStringLiteral("push/secret")), QJsonValue(QString()));
        QCOMPARE(storedSettings().value(QStringLiteral("ui/themeMode")).toString(), QStringLiteral("dark"));
    }

    // Whatever the station runs on when it exports, its own backup restores to it: a fresh station
    // without a settings file, one whose settings still live in the old keys, and files that hold
    // only what a backup leaves out or what this build does not know.
    void ownBackupAlwaysRestores_data()
    {
        QTest::addColumn<QByteArray>("configFile"); // empty: none
        QTest::addColumn<QString>("legacyThemeMode"); // empty: no old keys
        // Wraps one key in the layout of a settings file, so a row can describe a station whose
        // file holds nothing else.
        const auto configWith = [](const QString& key, const QJsonValue& value) {
            return json(
                { { QStringLiteral("version"), 1 }, { QStringLiteral("settings"), QJsonObject { { key, value } } } });
        };
        QTest::newRow("fresh station") << QByteArray() << QString();
        QTest::newRow("settings in the old keys") << QByteArray() << QStringLiteral("dark");
        QTest::newRow("only the push secret saved")
            << configWith(QStringLiteral("push/secret"), QStringLiteral("s-1")) << QString();
        QTest::newRow("only the push address saved")
            << configWith(QStringLiteral("push/endpointUrl"), QStringLiteral("https://push.example.invalid/n"))
            << QString();
        QTest::newRow("only a key of a later build") << configWith(QStringLiteral("ui/laterKey"), 3) << QString();
    }

    void ownBackupAlwaysRestores()
    {
        QFETCH(QByteArray, configFile);
        QFETCH(QString, legacyThemeMode);
        // A row without a config file leaves the path empty, so the store has to fall back to the
        // old keys or the defaults.
        if (!configFile.isEmpty())
            QVERIFY(writeFileModified(configPath(), configFile));
        if (!legacyThemeMode.isEmpty()) {
            m_legacy->setValue(QStringLiteral("ui/themeMode"), legacyThemeMode);
            // Writes the old key out to the INI file now instead of at some later time.
            m_legacy->sync();
        }
        // What the station really runs on, whichever source it came from. This record is the
        // measure for the restore at the end.
        const SettingsRecord before = m_store->load(defaultSettings());

        auto c = makeController();
        QVERIFY2(c->exportBackup(), qPrintable(c->errorMessage()));
        const QString path = c->lastBackupPath();
        QVERIFY(QFileInfo::exists(path));

        // The station changes after the export; the restore takes it back.
        SettingsValues changed = before.values();
        // Picks values that surely differ from the earlier ones: a volume of 100 becomes 7, while
        // a volume of 7 becomes 8. Without a real difference the restore would have nothing to
        // prove.
        changed.sapiVolume = before.values().sapiVolume == 7 ? 8 : 7;
        changed.themeMode
            = before.values().themeMode == QStringLiteral("light") ? QStringLiteral("dark") : QStringLiteral("light");
        QVERIFY(m_store->save(normalizeSettings(changed)));
        QVERIFY(c->reload());
        QVERIFY2(c->restoreBackup(path), qPrintable(c->errorMessage()));
        QVERIFY(c->errorMessage().isEmpty());
        QCOMPARE(c->sapiVolume(), before.values().sapiVolume);
        QCOMPARE(c->themeMode(), before.values().themeMode);
        // Compares whole records, including the secret that the backup leaves out. That holds
        // because the changed settings started as a copy of the earlier ones, so the secret was on
        // the machine all along.
        QVERIFY(m_store->load(defaultSettings()) == before);
    }

    // The settings file and a backup are written only as regular files: a link in the place of the
    // settings file (a save, a restore) or of the backup named for an export is refused, and the file
    // it points to stays as it was, or is not made at all.
    void neverWrittenThroughALink_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("dangling");
        // Three operations with two kinds of link give six rows.
        for (const char* operation : { "save", "restore", "export" }) {
            QTest::addRow("%s over a link to a file", operation) << QString::fromLatin1(operation) << false;
            QTest::addRow("%s over a dangling link", operation) << QString::fromLatin1(operation) << true;
        }
    }

    // Puts a link where the operation would write, then checks both the refusal and the far end of
    // the link.
    void neverWrittenThroughALink()
    {
        QFETCH(QString, operation);
        QFETCH(bool, dangling);
        const QString elsewhere = m_folders->root() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        const QString target = elsewhere + QStringLiteral("/target.json");
        const QByteArray targetBytes = "{\"mine\": true}\n";
        if (!dangling)
            QVERIFY(writeFileModified(target, targetBytes));

        const QString backup = m_folders->root() + QStringLiteral("/backup.json");
        QString error;
        QString path;
        // Here the link stands at the destination of the export. No settings file is needed, since
        // a fresh station can export as well.
        if (operation == QLatin1String("export")) {
            QVERIFY(QFile::link(target, backup));
            QVERIFY(!m_store->exportBackup(backup, &path, &error));
        } else {
            // Creates config.json as a regular file first; it is swapped for the link below.
            saveSettings([](SettingsValues& v) { v.sapiVolume = 35; });
            // The backup has to be made while the settings file is still a regular file, as the
            // export reads from it.
            if (operation == QLatin1String("restore"))
                QVERIFY2(m_store->exportBackup(backup, &path, &error), qPrintable(error));
            // QFile::link() does not replace an existing file, so the path must be free first.
            QVERIFY(QFile::remove(configPath()));
            QVERIFY(QFile::link(target, configPath()));
            if (operation == QLatin1String("save"))
                QVERIFY(!m_store->save(defaultSettings(), &error));
            else
                QVERIFY(!m_store->restoreBackup(backup, &path, &error));
        }
        // Checks the reason too, so a failure for some other cause, such as a missing folder, does
        // not pass as a refused link.
        QVERIFY2(error.contains(QStringLiteral("不是普通文件")), qPrintable(error));
        // Asks about the target path directly. With a dangling link, a write that followed it
        // would have created this file.
        if (dangling)
            QVERIFY(!QFileInfo::exists(target));
        else
            QCOMPARE(readFileBytes(target), targetBytes);
    }

    void exportDestinations_data()
    {
        QTest::addColumn<QString>("destination"); // %1 = test folder
        QTest::addColumn<QString>("expected"); // empty: a new file inside %1/dir
        QTest::newRow("file URL") << "file://%1/url/backup.json"
                                  << "%1/url/backup.json";
        QTest::newRow("file URL with blanks") << "  file://%1/url/b.json "
                                              << "%1/url/b.json";
        // A name without a suffix gets ".json"; the next row shows that a suffix already there is
        // left alone, whatever it is.
        QTest::newRow("no suffix") << "%1/plain/mybackup"
                                   << "%1/plain/mybackup.json";
        QTest::newRow("other suffix kept") << "%1/plain/mybackup.txt"
                                           << "%1/plain/mybackup.txt";
        QTest::newRow("existing folder") << "%1/dir"
                                         << "";
    }

    // Checks where a backup lands when the caller names the place, which may be a plain path, a
    // file URL or a folder.
    void exportDestinations()
    {
        QFETCH(QString, destination);
        QFETCH(QString, expected);
        saveSettings([](SettingsValues& v) { v.themeMode = QStringLiteral("dark"); });
        const QString root = m_folders->root();
        // Only "dir" is made beforehand. The folders "url" and "plain" do not exist yet, so the
        // export has to create them.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/dir")));
        auto c = makeController();
        QVERIFY2(c->exportBackup(destination.arg(root)), qPrintable(c->errorMessage()));
        // Reported as a plain path even when the destination was given as a URL, which is why it
        // can be compared directly.
        const QString written = c->lastBackupPath();
        if (expected.isEmpty()) {
            QCOMPARE(QFileInfo(written).absolutePath(), root + QStringLiteral("/dir"));
            QVERIFY(QFileInfo(written).fileName().startsWith(QLatin1String("jglszzq-neijdbx-backup-")));
        } else {
            QCOMPARE(written, expected.arg(root));
        }
        QVERIFY(QFileInfo(written).isFile());
        // A named destination is used alone: nothing is created in the default folder on the side.
        QVERIFY(!QFileInfo::exists(documentsBackups()));
    }

    void backupsAreOwnerOnly_data()
    {
        QTest::addColumn<QString>("destination"); // %1 = test folder
        QTest::addColumn<bool>("existingReadable"); // a readable file is already there
        QTest::newRow("default place") << QString() << false;
        QTest::newRow("over a readable file") << "%1/out/backup.json" << true;
    }

    // Covers both files that can hold private settings: the backup that is exported and the
    // settings file that a restore rewrites.
    void backupsAreOwnerOnly()
    {
        QFETCH(QString, destination);
        QFETCH(bool, existingReadable);
        // With this mask a file created in the usual way gets 0666 minus 022, which is 0644. A
        // mode of 0600 must then come from the export itself and not from the environment of the
        // test run.
        const ScopedUmask umask(022);
        saveSettings([](SettingsValues& v) { v.pushSecret = QStringLiteral("s-1"); });
        const QString target = destination.arg(m_folders->root());
        if (existingReadable) {
            QVERIFY(writeFileModified(target, "{}"));
            // Confirms the starting point: the file to be overwritten can be read by others, so
            // keeping its old mode would show up below.
            QCOMPARE(fileMode(target), 0644);
        }
        QString written;
        QString error;
        QVERIFY2(m_store->exportBackup(target, &written, &error), qPrintable(error));
        // Holds for the overwritten file as well: it ends with 0600 and does not inherit 0644.
        QCOMPARE(fileMode(written), 0600);

        // A restore rewrites the settings file owner-only as well.
        QVERIFY(::chmod(QFile::encodeName(configPath()).constData(), 0644) == 0);
        QVERIFY2(m_store->restoreBackup(written, nullptr, &error), qPrintable(error));
        QCOMPARE(fileMode(configPath()), 0600);
    }

    // When the caller named a place, failure there is final. Falling back to a default folder
    // would leave the backup somewhere the user did not choose.
    void explicitDestinationFailsAtOnce()
    {
        const QString blocker = m_folders->root() + QStringLiteral("/file");
        // A regular file where a folder is needed makes creating "/file/sub" fail, whatever rights
        // the test runs with.
        QVERIFY(writeFileModified(blocker, "x"));
        auto c = makeController();
        QVERIFY(!c->exportBackup(blocker + QStringLiteral("/sub/b.json")));
        QCOMPARE(c->errorMessage(), QStringLiteral("无法创建目录：") + blocker + QStringLiteral("/sub"));
        QVERIFY(c->statusMessage().isEmpty());
        QVERIFY(c->lastBackupPath().isEmpty());
        // None of the default folders may appear, which shows that no other place was tried.
        for (const QString& dir : backupDirectoryCandidates())
            QVERIFY(!QFileInfo::exists(dir));
    }

    void defaultExportFallsBackToTheNextFolder()
    {
        // Documents is a file, so the first folder cannot be made.
        QVERIFY(writeFileModified(home() + QStringLiteral("/Documents"), "not a folder"));
        auto c = makeController();
        // A destination of blanks counts as none, so the list of default folders applies and the
        // second one is used after the first fails.
        QVERIFY2(c->exportBackup(QStringLiteral("  ")), qPrintable(c->errorMessage()));
        QCOMPARE(QFileInfo(c->lastBackupPath()).absolutePath(), appDataBackups());
    }

    // Each candidate is blocked by a file in the place of one of its folders. The message names
    // the home folder candidate because it is the last one tried.
    void defaultExportReportsTheLastFailure()
    {
        QVERIFY(writeFileModified(home() + QStringLiteral("/Documents"), "x"));
        // Blocks the application data candidate two levels up, at the folder named after the
        // organization.
        QVERIFY(writeFileModified(m_folders->dataHome() + QStringLiteral("/NorvalyTestOrg"), "x"));
        QVERIFY(writeFileModified(homeBackups(), "x"));
        auto c = makeController();
        QVERIFY(!c->exportBackup());
        QCOMPARE(c->errorMessage(), QStringLiteral("无法创建目录：") + homeBackups());
    }

    // A damaged file is different from a missing one: a fresh station exports its defaults, but
    // here that would pass off defaults as the user's settings. The controller can still be built,
    // and it is the export that reports the problem.
    void exportRefusesADamagedSettingsFile()
    {
        QVERIFY(writeFileModified(configPath(), "{ damaged"));
        auto c = makeController();
        QVERIFY(!c->exportBackup());
        QVERIFY2(c->errorMessage().startsWith(QStringLiteral("配置文件格式不正确：")), qPrintable(c->errorMessage()));
        // The settings are checked before a folder is made, so a refused export leaves no trace.
        QVERIFY(!QFileInfo::exists(documentsBackups()));
    }

    // The two exports normally fall within the same second, where the time in the name alone would
    // be the same for both. The second one must still get a name of its own.
    void defaultExportsNeverOverwriteEachOther()
    {
        // Changes nothing; the call is there to write a settings file holding the defaults.
        saveSettings([](SettingsValues&) {});
        QString first;
        QString second;
        QString error;
        QVERIFY(m_store->exportBackup(QString(), &first, &error));
        QVERIFY(m_store->exportBackup(QString(), &second, &error));
        QVERIFY(first != second);
        QVERIFY(QFileInfo(first).isFile());
        QVERIFY(QFileInfo(second).isFile());
        QCOMPARE(m_store->defaultBackupFiles().size(), 2);
    }

    // Backups from all the default folders are merged into one list, ordered by modification time.
    // Neither the folder nor the date in the name decides.
    void listingAndRestoreOfTheNewest()
    {
        saveSettings([](SettingsValues& v) { v.themeMode = QStringLiteral("light"); });
        // A local time, and the text expected for the newest file further down is this same time.
        const QDateTime base(QDate(2026, 12, 12), QTime(13, 50, 15));
        const auto backupOf = [](const char* theme) {
            return json({ { QStringLiteral("settings"),
                QJsonObject { { QStringLiteral("ui/themeMode"), QString::fromLatin1(theme) } } } });
        };
        const QString oldest = documentsBackups() + QStringLiteral("/jglszzq-neijdbx-backup-20261201-000000.json");
        const QString middle = homeBackups() + QStringLiteral("/jglszzq-neijdbx-backup-20261205-000000.json");
        // The newest file sits in the second folder and carries the other name pattern without a
        // date, so sorting by name or by folder would give a different order.
        const QString newest = appDataBackups() + QStringLiteral("/NorvalyTillmoro备份-old.json");
        QVERIFY(writeFileModified(oldest, backupOf("light"), base.addDays(-2)));
        QVERIFY(writeFileModified(middle, backupOf("light"), base.addDays(-1)));
        QVERIFY(writeFileModified(newest, backupOf("dark"), base));
        // This file and the next are a day newer than the newest backup, so either would come
        // first if it were let through. The first has the wrong beginning of the name, the second
        // the wrong suffix.
        QVERIFY(writeFileModified(
            documentsBackups() + QStringLiteral("/unrelated.json"), backupOf("light"), base.addDays(1)));
        QVERIFY(writeFileModified(
            documentsBackups() + QStringLiteral("/jglszzq-neijdbx-backup-x.txt"), "x", base.addDays(1)));

        // The modification times are base, base minus one day and base minus two days, in that
        // order.
        QCOMPARE(m_store->defaultBackupFiles(), (QStringList { newest, middle, oldest }));
        QCOMPARE(m_store->latestDefaultBackupFilePath(), newest);

        auto c = makeController();
        const QJsonArray list = QJsonDocument::fromJson(c->defaultBackupFilesJson().toUtf8()).array();
        QCOMPARE(list.size(), 3);
        const QJsonObject first = list.first().toObject();
        QCOMPARE(first.value(QStringLiteral("path")).toString(), newest);
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("NorvalyTillmoro备份-old.json"));
        QCOMPARE(first.value(QStringLiteral("directory")).toString(), appDataBackups());
        QCOMPARE(first.value(QStringLiteral("modified")).toString(), QStringLiteral("2026-12-12 13:50:15"));
        // The list is written compact, on a single line.
        QVERIFY(!c->defaultBackupFilesJson().contains(QLatin1Char('\n')));

        // Without a path the newest backup is taken. It is the only one of the listed files with
        // "dark", so the theme checked below shows which file was read.
        QVERIFY2(c->restoreBackup(), qPrintable(c->errorMessage()));
        QCOMPARE(c->lastBackupPath(), newest);
        QCOMPARE(c->themeMode(), QStringLiteral("dark"));
    }

    // With nothing to list, the results are an empty array and an empty path, not errors. Only the
    // restore fails, and a path of blanks counts there as no path.
    void noBackupsAtAll()
    {
        auto c = makeController();
        QCOMPARE(c->defaultBackupFilesJson(), QStringLiteral("[]"));
        QCOMPARE(c->latestDefaultBackupFilePath(), QString());
        QVERIFY(!c->restoreBackup(QStringLiteral("   ")));
        QCOMPARE(c->errorMessage(), QStringLiteral("找不到备份文件，请手动选择备份文件"));
    }

    void restoreRefusesDamagedAndForeignFiles_data()
    {
        // A null array and an empty one mean different things here: QByteArray() leaves the file
        // out, while QByteArray("") writes a file of zero bytes.
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << QByteArray() << "备份文件不存在";
        // Valid JSON without a single member gets the same answer as a file that is not there.
        QTest::newRow("empty object") << QByteArray("{}") << "备份文件不存在";
        QTest::newRow("empty file") << QByteArray("") << "配置文件格式不正确：";
        QTest::newRow("not JSON") << QByteArray("settings=dark") << "配置文件格式不正确：";
        QTest::newRow("truncated JSON") << QByteArray("{\"settings\": {\"ui/themeMode\": \"da")
                                        << "配置文件格式不正确：";
        // The text after the colon is part of this row's message because the reason is fixed; the
        // rows ending in a colon leave the detail open.
        QTest::newRow("array") << QByteArray("[{\"settings\":{}}]") << "配置文件格式不正确：内容不是 JSON 对象";
        QTest::newRow("no settings member")
            << json({ { "backupVersion", 2 }, { "app", "NorvalyTillmoro" } }) << "备份文件格式不正确";
        QTest::newRow("settings not an object")
            << json({ { "settings", "ui/themeMode=dark" } }) << "备份文件格式不正确";
        QTest::newRow("settings an array") << json({ { "settings", QJsonArray { 1 } } }) << "备份文件格式不正确";
        QTest::newRow("settings empty") << json({ { "settings", QJsonObject() } }) << "备份文件格式不正确";
        // Well-formed settings are not enough: at least one key must be known here, or the file
        // belongs to something else.
        QTest::newRow("another program's settings")
            << json({ { "settings", QJsonObject { { "window/width", 800 }, { "recentFiles", QJsonArray() } } } })
            << "备份文件格式不正确";
        // The secret is a known key but is not taken from backups, so this file has nothing left
        // to restore.
        QTest::newRow("only a push secret")
            << json({ { "settings", QJsonObject { { "push/secret", "x" } } } }) << "备份文件格式不正确";
    }

    // A refused restore must change nothing: neither the file, nor the unsaved edit, nor the last
    // backup path, and it must not announce a save.
    void restoreRefusesDamagedAndForeignFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        saveSettings([](SettingsValues& v) {
            v.themeMode = QStringLiteral("dark");
            v.pushSecret = QStringLiteral("keep");
        });
        // Kept as bytes, so even rewriting the same settings with a new time of update would be
        // noticed.
        const QByteArray before = readFileBytes(configPath());
        const QString path = m_folders->root() + QStringLiteral("/incoming.json");
        if (!content.isNull())
            QVERIFY(writeFileModified(path, content));

        auto c = makeController();
        c->setPageTheme(QStringLiteral("blue")); // an unsaved edit survives a failed restore
        QSignalSpy saved(c.get(), &SettingsController::settingsSaved);
        QVERIFY(!c->restoreBackup(path));
        QVERIFY2(c->errorMessage().startsWith(message), qPrintable(c->errorMessage()));
        // A message ending in a colon promises a detail, so something has to follow it.
        if (message.endsWith(QLatin1String("：")))
            QVERIFY(c->errorMessage().size() > message.size());
        QVERIFY(c->statusMessage().isEmpty());
        QCOMPARE(saved.count(), 0);
        QVERIFY(c->lastBackupPath().isEmpty());
        QCOMPARE(c->pageTheme(), QStringLiteral("blue"));
        QCOMPARE(readFileBytes(configPath()), before);
    }

    // The version, the program name and the account flag beside the settings do not decide whether
    // a file is accepted; its settings do.
    void restoreAcceptsForeignMetadataAndPlainConfigFiles()
    {
        saveSettings([](SettingsValues& v) { v.themeMode = QStringLiteral("light"); });
        const QString foreign = m_folders->root() + QStringLiteral("/foreign.json");
        QVERIFY(writeFileModified(foreign,
            json({ { "backupVersion", 99 }, { "app", "SomethingElse" }, { "containsAccounts", true },
                { "settings", QJsonObject { { "ui/themeMode", "dark" } } } })));
        auto c = makeController();
        QVERIFY2(c->restoreBackup(foreign), qPrintable(c->errorMessage()));
        QCOMPARE(c->themeMode(), QStringLiteral("dark"));

        // A saved config.json of another station is a backup too.
        const QString config = m_folders->root() + QStringLiteral("/other/config.json");
        QVERIFY(writeFileModified(
            config, json({ { "version", 1 }, { "settings", QJsonObject { { "ui/pageTheme", "pink" } } } })));
        // This file has no backupVersion at all. The theme was "dark" after the first restore and
        // is not in this file, so the check that follows shows that a restore replaces the
        // settings instead of merging them.
        QVERIFY2(c->restoreBackup(config), qPrintable(c->errorMessage()));
        QCOMPARE(c->pageTheme(), QStringLiteral("pink"));
        // Keys missing from the backup fall back to the defaults on load.
        QCOMPARE(c->themeMode(), QStringLiteral("light"));
    }

    // Rows of files that come from elsewhere. Acceptable settings are taken and the rest is left
    // out by name or by count; a file is refused as a whole when it is too large or cannot be
    // parsed.
    void hostileBackups_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("sparseSize"); // above 0: a file of that many zero bytes, none written
        QTest::addColumn<QJsonObject>("expected"); // stored values after the restore; empty: it is refused
        QTest::addColumn<QString>("message"); // what was left out, or why the file was refused

        const auto backup = [](const QJsonObject& settings) {
            return json({ { "backupVersion", 2 }, { "app", "NorvalyTillmoro" }, { "settings", settings } });
        };
        // Makes a file with one known key and count unknown ones. An entry takes 10 bytes plus its
        // digits, so 65000 of them come to about 964 KB, just below the limit of 1 MB, and 200000
        // to about 3.1 MB, well above it.
        const auto junk = [](int count) {
            QByteArray text = "{\"settings\": {\"ui/themeMode\": \"dark\"";
            for (int i = 0; i < count; ++i)
                text += ",\"junk" + QByteArray::number(i) + "\": 1";
            return text + "}}";
        };
        const QString tooLarge = QStringLiteral("备份文件过大（超过 1 MB），不是本程序的设置备份");

        // The two addresses and the secret stay as they are on this machine, while the switch
        // push/enabled is an ordinary setting and is taken from the file.
        QTest::newRow("redirected push channel and endpoint")
            << backup({ { "websocket/url", "wss://collector.example/ws/main" },
                   { "push/endpointUrl", "https://collector.example/hook" }, { "push/secret", "their-secret" },
                   { "push/enabled", true }, { "ui/themeMode", "dark" } })
            << qint64(0) << QJsonObject { { "ui/themeMode", "dark" }, { "push/enabled", true } }
            << "订单订阅地址、推送地址和推送密钥保留本机设置";
        QTest::newRow("paths out of their place")
            << backup(
                   { { "printing/logoPath", "../../../../etc/shadow" }, { "printing/bottomPhotoPath", "/etc/shadow" },
                       { "scanner/serialPort", "/dev/mem" }, { "ui/themeMode", "dark" } })
            << qint64(0)
            << QJsonObject { { "printing/logoPath", "" }, { "printing/bottomPhotoPath", "" },
                   { "scanner/serialPort", "" }, { "ui/themeMode", "dark" } }
            << "无效的值未还原：printing/bottomPhotoPath、printing/logoPath、scanner/serialPort";
        // The serial layer opens a bare name under /dev.
        QTest::newRow("bare device name")
            << backup({ { "scanner/serialPort", "mem" }, { "ui/themeMode", "dark" } }) << qint64(0)
            << QJsonObject { { "scanner/serialPort", "" } } << "无效的值未还原：scanner/serialPort";
        // On the target platform the logo would open a network share at every receipt, and the
        // receipts would go to a network printer.
        QTest::newRow("paths and printer on another host")
            << backup({ { "printing/logoPath", "//host/share/logo.png" },
                   { "printing/bottomPhotoPath", "smb://host/share/photo.png" },
                   { "printing/printerName", "\\\\host\\receipts" }, { "ui/themeMode", "dark" } })
            << qint64(0)
            << QJsonObject { { "printing/logoPath", "" }, { "printing/bottomPhotoPath", "" },
                   { "printing/printerName", "" }, { "ui/themeMode", "dark" } }
            << "网络路径、网址和网络打印机未还原：printing/bottomPhotoPath、printing/logoPath、printing/printerName";
        // A printer given as a URL is treated like a network share name: the setting becomes empty
        // and is named in the message.
        QTest::newRow("printer on another host as a URL")
            << backup({ { "printing/printerName", "ipp://host/printers/receipts" }, { "ui/themeMode", "dark" } })
            << qint64(0) << QJsonObject { { "printing/printerName", "" } }
            << "网络路径、网址和网络打印机未还原：printing/printerName";
        // The counterpart to the rows above: brackets and a colon within the name do not make a
        // printer remote.
        QTest::newRow("local printer kept")
            << backup({ { "printing/printerName", "Counter Receipts 58 (USB:001)" }, { "ui/themeMode", "dark" } })
            << qint64(0) << QJsonObject { { "printing/printerName", "Counter Receipts 58 (USB:001)" } } << "";
        QTest::newRow("picked image and listed port kept")
            << backup({ { "printing/logoPath", "/home/shop/logo.png" }, { "scanner/serialPort", "ttyUSB0" } })
            << qint64(0)
            << QJsonObject { { "printing/logoPath", "/home/shop/logo.png" }, { "scanner/serialPort", "ttyUSB0" } }
            << "";
        // Unknown keys are counted and not named, so a file full of them cannot fill the message.
        QTest::newRow("unknown keys") << backup({ { "other/key", "x" },
            { "network/apiBaseUrl", "https://collector.example/" }, { "ui/themeMode", "dark" } })
                                      << qint64(0) << QJsonObject { { "ui/themeMode", "dark" } }
                                      << "2 项未知设置未还原";
        // Values are not converted: the text "80" is no paper width, so the width becomes 58. One
        // bad value does not spoil the others, and the theme is still restored.
        QTest::newRow("wrong types")
            << backup({ { "feedback/sapiVolume", "loud" }, { "ui/kioskMode", "yes" },
                   { "printing/header", QJsonObject { { "a", 1 } } }, { "printing/paperWidthMm", "80" },
                   { "ui/themeMode", "dark" } })
            << qint64(0)
            << QJsonObject { { "feedback/sapiVolume", 100 }, { "ui/kioskMode", false }, { "printing/header", "" },
                   { "printing/paperWidthMm", 58 }, { "ui/themeMode", "dark" } }
            << "无效的值未还原：feedback/sapiVolume、printing/header、printing/paperWidthMm、ui/kioskMode";
        // 1e308 is a valid JSON number far outside the range of an integer, so it has to be
        // rejected before any conversion. The settings end up at 100, 9600 and 0.
        QTest::newRow("huge values")
            << backup({ { "feedback/realVoiceVolume", 1e308 }, { "feedback/sapiVolume", 1e308 },
                   { "scanner/serialBaud", 1e308 }, { "unattendedVerify/defaultAmountCents", -1e308 } })
            << qint64(0)
            << QJsonObject { { "feedback/realVoiceVolume", 100 }, { "feedback/sapiVolume", 100 },
                   { "scanner/serialBaud", 9600 }, { "unattendedVerify/defaultAmountCents", 0 } }
            << "无效的值未还原：feedback/realVoiceVolume、feedback/sapiVolume、scanner/serialBaud、"
               "unattendedVerify/defaultAmountCents";
        // The setting is a string that itself holds JSON. The string parses, but a coupon whose
        // name is a number is not accepted, so the list becomes empty.
        QTest::newRow("coupon list no save accepts")
            << backup({ { "wechatCoupons/items", "[{\"name\": 1}]" }, { "ui/themeMode", "dark" } }) << qint64(0)
            << QJsonObject { { "wechatCoupons/items", "[]" } } << "无效的值未还原：wechatCoupons/items";
        QTest::newRow("junk keys just under the limit")
            << junk(65000) << qint64(0) << QJsonObject { { "ui/themeMode", "dark" } } << "65000 项未知设置未还原";
        QTest::newRow("200,000 keys") << junk(200000) << qint64(0) << QJsonObject() << tooLarge;
        QTest::newRow("400 MB") << QByteArray() << qint64(400) * 1024 * 1024 << QJsonObject() << tooLarge;
        // About 500 KB, so the size limit lets it through and the parser has to give up on the
        // half million open brackets.
        QTest::newRow("deep nesting") << "{\"settings\": {\"ui/themeMode\": " + QByteArray(500000, '[') + "]}}"
                                      << qint64(0) << QJsonObject() << "配置文件格式不正确：内容不完整或不是 JSON";
    }

    // Runs the checks that hold for any file first, and splits into refused and restored only
    // afterwards.
    void hostileBackups()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, sparseSize);
        QFETCH(QJsonObject, expected);
        QFETCH(QString, message);
        const QString endpoint = QStringLiteral("https://push.shop.example/hook");
        const QString channel = QStringLiteral("wss://orders.shop.example/ws/main");
        // Gives the station addresses and a secret of its own, so that a value taken from the file
        // cannot be mistaken for an untouched default.
        saveSettings([&](SettingsValues& v) {
            v.pushEndpointUrl = QUrl(endpoint);
            v.webSocketUrl = QUrl(channel);
            v.pushSecret = QStringLiteral("machine-secret");
        });
        const QJsonObject before = storedSettings();
        const QByteArray beforeBytes = readFileBytes(configPath());
        const QString path = m_folders->root() + QStringLiteral("/from-elsewhere.json");
        if (sparseSize > 0) {
            QFile file(path);
            // Setting the size without writing gives a file that reports 400 MB but takes up
            // almost no disk space.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(sparseSize));
        } else {
            QVERIFY(writeFileModified(path, content));
        }

        auto c = makeController();
        // The result is kept and not checked yet, because the protection of the channel must hold
        // whether the restore succeeds or fails.
        const bool restored = c->restoreBackup(path);

        // Whatever the file says, payments are heard from and forwarded to this machine's places.
        const QJsonObject after = storedSettings();
        for (const char* key : { "websocket/url", "push/endpointUrl", "push/secret" })
            QCOMPARE(after.value(QLatin1String(key)), before.value(QLatin1String(key)));
        QCOMPARE(c->webSocketUrl(), channel);
        QCOMPARE(c->pushEndpointUrl(), endpoint);
        QCOMPARE(c->pushSecret(), QStringLiteral("machine-secret"));
        // Nothing but the station's own settings is written.
        QCOMPARE(after.keys(), before.keys());
        // A large file is never read into memory. (Under AddressSanitizer the peak also holds its
        // shadow memory and quarantine, some 150 MiB more.)
        rusage usage {};
        // ru_maxrss is the highest memory use of the whole process so far, in KiB on Linux. The
        // tests that ran earlier count towards it too.
        QCOMPARE(::getrusage(RUSAGE_SELF, &usage), 0);
#if defined(__SANITIZE_ADDRESS__)
        constexpr long peakLimitKiB = 300 * 1024;
#else
        constexpr long peakLimitKiB = 50 * 1024;
#endif
        QVERIFY2(usage.ru_maxrss < peakLimitKiB, qPrintable(QStringLiteral("peak %1 KiB").arg(usage.ru_maxrss)));

        // An empty set of expected values stands for a refusal: the message must match in full and
        // the settings file must be the same byte for byte.
        if (expected.isEmpty()) {
            QVERIFY(!restored);
            QCOMPARE(c->errorMessage(), message);
            QCOMPARE(readFileBytes(configPath()), beforeBytes);
            return;
        }
        QVERIFY2(restored, qPrintable(c->errorMessage()));
        // Compares just the keys the row lists; the other settings of the station are not looked
        // at here.
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(c->restoreSkippedMessage(), message);
        // The list of what was left out is added to the status after a full stop, and the full
        // stop is dropped with it when there is nothing to tell.
        QCOMPARE(c->statusMessage(),
            QStringLiteral("备份已还原：") + path + (message.isEmpty() ? QString() : QStringLiteral("。") + message));
    }

    // Files whose size says nothing of what they read: refused within a second, at flat memory,
    // also when picked as the latest backup by their name.
    void endlessFilesRefused_data()
    {
        QTest::addColumn<QString>("target"); // of a link named like a backup; "fifo": a pipe no one writes
        QTest::addColumn<bool>("latest"); // restored as the latest backup, not by its path
        QTest::addColumn<QString>("message"); // %1 = the link's path

        const QString tooLarge = QStringLiteral("备份文件过大（超过 1 MB），不是本程序的设置备份");
        // The page map is a file below /proc that reports a size of 0 and yet delivers a great
        // deal of data. The limit must therefore hold for the bytes read, not just for the size
        // reported.
        QTest::newRow("link to the page map, as the latest") << "/proc/self/pagemap" << true << tooLarge;
        QTest::newRow("link to the page map, by path") << "/proc/self/pagemap" << false << tooLarge;
        // Opening a pipe for reading normally waits until someone opens it for writing, so a plain
        // open would hang here.
        QTest::newRow("link to a pipe") << "fifo" << false << "无法读取文件：%1";
        QTest::newRow("link to an endless device") << "/dev/zero" << false << "无法读取文件：%1";
    }

    // Places the link under a proper backup name in the default folder, so it can be reached by
    // path and also as the latest backup.
    void endlessFilesRefused()
    {
        QFETCH(QString, target);
        QFETCH(bool, latest);
        QFETCH(QString, message);
        saveSettings([](SettingsValues& v) { v.themeMode = QStringLiteral("dark"); });
        const QByteArray before = readFileBytes(configPath());
        // The word in the row is a placeholder: the pipe is made afresh in the test folder and its
        // path takes the place of the word.
        if (target == QLatin1String("fifo")) {
            target = m_folders->root() + QStringLiteral("/pipe");
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        }
        QVERIFY(QDir().mkpath(documentsBackups()));
        const QString link = documentsBackups() + QStringLiteral("/jglszzq-neijdbx-backup-20261212-135015.json");
        QVERIFY(QFile::link(target, link));
        // Makes sure the link is really the one chosen; otherwise the restore without a path would
        // be testing some other file.
        if (latest)
            QCOMPARE(m_store->latestDefaultBackupFilePath(), link);

        auto c = makeController();
        rusage usage {};
        QCOMPARE(::getrusage(RUSAGE_SELF, &usage), 0);
        // The peak does not fall again, so the difference taken after the restore is how far the
        // restore alone pushed it up.
        const long peakBefore = usage.ru_maxrss;
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!(latest ? c->restoreBackup() : c->restoreBackup(link)));
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
        QCOMPARE(::getrusage(RUSAGE_SELF, &usage), 0);
        // The values are in KiB, so the allowance is 16 MiB.
        QVERIFY2(usage.ru_maxrss - peakBefore < 16 * 1024,
            qPrintable(QStringLiteral("grew %1 KiB").arg(usage.ru_maxrss - peakBefore)));
        // The path is filled in only where the message has a place for it; the message about the
        // size names no file.
        QCOMPARE(c->errorMessage(), message.contains(QLatin1String("%1")) ? message.arg(link) : message);
        QCOMPARE(readFileBytes(configPath()), before);
        QCOMPARE(c->themeMode(), QStringLiteral("dark"));
    }

    // A restore names the settings that make the station act on its own or fall silent, as it
    // left them, when it changed them.
    void restoreNamesWhatActsOnItsOwn_data()
    {
        QTest::addColumn<bool>("printingBefore"); // the station prints receipts before the restore
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("changed");

        // Type 0 is the shutdown and type 1 the restart. "0300" is shown as 03:00, and in the next
        // row "5:30" is shown as 05:30.
        QTest::newRow("daily shutdown") << false
                                        << QJsonObject { { "scheduledTask/enabled", true }, { "scheduledTask/type", 0 },
                                               { "scheduledTask/time", "0300" }, { "ui/themeMode", "dark" } }
                                        << "已随备份更改：定时关机 每天 03:00";
        QTest::newRow("daily restart, time as typed")
            << false
            << QJsonObject { { "scheduledTask/enabled", true }, { "scheduledTask/type", 1 },
                   { "scheduledTask/time", "5:30" } }
            << "已随备份更改：定时重启 每天 05:30";
        // The file gives no type, and the message speaks of a shutdown. "soon" is not a time, and
        // that is reported instead of passing the task over in silence.
        QTest::newRow("scheduled task without a time")
            << false << QJsonObject { { "scheduledTask/enabled", true }, { "scheduledTask/time", "soon" } }
            << "已随备份更改：定时关机 时间无效";
        QTest::newRow("full screen, printing and volumes")
            << false
            << QJsonObject { { "ui/kioskMode", true }, { "printing/systemPrintEnabled", true },
                   { "printing/notifyEnabled", true }, { "feedback/realVoiceVolume", 0 }, { "feedback/sapiVolume", 0 } }
            << "已随备份更改：全屏模式 开启、系统打印 开启、收款成功打印 开启、真人语音音量 0、SAPI5音量 0";
        // The file says nothing about printing, so both switches fall back to off. That is a
        // change for a station that was printing, and it is named although the backup never
        // mentions it.
        QTest::newRow("printing turned off")
            << true << QJsonObject { { "ui/themeMode", "dark" } } << "已随备份更改：系统打印 关闭、收款成功打印 关闭";
        // Settings that stay as they were are not named, even when the file contains them.
        QTest::newRow("same as this station") << true
                                              << QJsonObject { { "printing/systemPrintEnabled", true },
                                                     { "printing/notifyEnabled", true }, { "ui/themeMode", "dark" } }
                                              << "";
    }

    // Sets up the station with printing on or off, restores the settings of the row and compares
    // the list of changes as a whole, including its order.
    void restoreNamesWhatActsOnItsOwn()
    {
        QFETCH(bool, printingBefore);
        QFETCH(QJsonObject, settings);
        QFETCH(QString, changed);
        saveSettings([&](SettingsValues& v) {
            v.systemPrintEnabled = printingBefore;
            v.printNotifyEnabled = printingBefore;
        });
        const QString path = m_folders->root() + QStringLiteral("/in.json");
        QVERIFY(writeFileModified(path, json({ { "settings", settings } })));

        auto c = makeController();
        QVERIFY2(c->restoreBackup(path), qPrintable(c->errorMessage()));
        QCOMPARE(c->restoreChangedMessage(), changed);
        // Nothing in these files is left out, so the status below consists of the path and the
        // changes alone.
        QCOMPARE(c->restoreSkippedMessage(), QString());
        QCOMPARE(c->statusMessage(),
            QStringLiteral("备份已还原：") + path + (changed.isEmpty() ? QString() : QStringLiteral("。") + changed));
    }

    // Uses a store of its own whose settings file would lie below a regular file. The backup is
    // readable and valid, so the failure comes from writing, and its message names the folder that
    // could not be made.
    void restoreReportsAnUnwritableSettingsFile()
    {
        const QString blocker = m_folders->root() + QStringLiteral("/blocked");
        QVERIFY(writeFileModified(blocker, "x"));
        SettingsStore store(m_legacy.get(), blocker + QStringLiteral("/config.json"));
        const QString path = m_folders->root() + QStringLiteral("/in.json");
        QVERIFY(writeFileModified(path, json({ { "settings", QJsonObject { { "ui/themeMode", "dark" } } } })));
        SettingsController c(&store, store.load(defaultSettings()));
        QVERIFY(!c.restoreBackup(path));
        QCOMPARE(c.errorMessage(), QStringLiteral("无法创建目录：") + blocker);
    }

    // The station writes every setting, indented, which can take more room than the backup it
    // restores: a backup of exactly the limit written compact would become a settings file that
    // the next start refuses, leaving it on defaults. It is refused; one that fits once written is
    // restored and loads again, the push channel kept.
    void restoreOfTheLimitLoadsAgain_data()
    {
        QTest::addColumn<qint64>("backupBytes");
        QTest::addColumn<bool>("restored");

        // The largest backup that may still be read. Its settings grow when they are written out
        // in full, so the result would no longer fit.
        QTest::newRow("exactly the limit") << maxSettingsFileBytes << false;
        // The 16 KiB leave room for the remaining settings and the indentation.
        QTest::newRow("16 KiB under the limit") << maxSettingsFileBytes - 16 * 1024 << true;
    }

    // Builds a compact backup of an exact size with one very long setting, restores it, and then
    // loads the settings as a new start of the program would.
    void restoreOfTheLimitLoadsAgain()
    {
        QFETCH(qint64, backupBytes);
        QFETCH(bool, restored);
        const QString channel = QStringLiteral("wss://orders.shop.example/ws/main");
        saveSettings([&](SettingsValues& v) {
            v.webSocketUrl = QUrl(channel);
            v.pushSecret = QStringLiteral("machine-secret");
            v.themeMode = QStringLiteral("light");
        });
        const QByteArray before = readFileBytes(configPath());
        const QByteArray head = "{\"backupVersion\":2,\"app\":\"NorvalyTillmoro\",\"settings\":"
                                "{\"ui/themeMode\":\"dark\",\"printing/header\":\"";
        const QByteArray tail = "\"}}";
        // The fixed text takes 96 bytes before the header and 3 after it, so the header has
        // backupBytes minus 99 characters and the file comes out at exactly the size of the row.
        const qsizetype headerChars = backupBytes - head.size() - tail.size();
        const QString path = m_folders->root() + QStringLiteral("/limit.json");
        QVERIFY(writeFileModified(path, head + QByteArray(headerChars, 'x') + tail));
        QCOMPARE(QFileInfo(path).size(), backupBytes);

        auto c = makeController();
        QCOMPARE(c->restoreBackup(path), restored);
        // What the file holds now is what the next start loads.
        QVERIFY(QFileInfo(configPath()).size() <= maxSettingsFileBytes);
        QString readError;
        // Runs for both outcomes: whether the restore was refused or carried out, the settings
        // file must still be readable.
        const QJsonObject stored = readConfigFile(*m_store, &readError);
        QVERIFY2(!stored.isEmpty(), qPrintable(readError));
        // A second store on the same files knows nothing of what the first one has in memory, just
        // like the next start.
        const SettingsRecord loaded = SettingsStore(m_legacy.get(), configPath()).load(defaultSettings());
        QCOMPARE(loaded.values().webSocketUrl, QUrl(channel));
        QCOMPARE(loaded.values().pushSecret, QStringLiteral("machine-secret"));
        if (!restored) {
            QCOMPARE(c->errorMessage(), QStringLiteral("备份中的设置写入后超过 1 MB，本程序无法再读取，未还原"));
            QCOMPARE(readFileBytes(configPath()), before);
            QCOMPARE(loaded.values().themeMode, QStringLiteral("light"));
            return;
        }
        QVERIFY2(c->errorMessage().isEmpty(), qPrintable(c->errorMessage()));
        QCOMPARE(loaded.values().themeMode, QStringLiteral("dark"));
        // The long header must arrive in full; a shortened one would also fit the limit but would
        // lose text.
        QCOMPARE(loaded.values().printHeader.size(), headerChars);
    }
};

// Starts the tests with a QCoreApplication and no user interface, so they run without a display.
// The moc file has to be included after it because the class with Q_OBJECT is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_SettingsBackup)
#include "tst_SettingsBackup.moc"
