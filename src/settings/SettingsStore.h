#pragma once

#include "SettingsRecord.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DataFiles;
class QSettings;

// A settings file's size and modification time, as a load compares them.
struct SettingsFileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0; // since the epoch
    bool operator==(const SettingsFileStamp&) const = default;
};

// Keeps the settings record in "config.json" and reads it back over the
// defaults handed in; migrates the old QSettings keys once. Holds no record.
class SettingsStore {
public:
    // An empty (blank) path means settingsFilePath(legacySettings).
    SettingsStore(QSettings* legacySettings, const QString& configFilePath);
    ~SettingsStore();

    // At start: a settings file that holds no settings object (cut short, not JSON, an array,
    // empty, a folder in its place) is moved aside under a name no later copy takes, so the
    // station runs on the defaults. The path it was kept at, empty when there was nothing to keep.
    QString setAsideDamagedFile() const;
    // Never fails: the file over the defaults, the migrated old keys, or the defaults.
    // The file is read again only when its size or time changed, so a value
    // saved by another process or store applies at the next load.
    SettingsRecord load(const SettingsRecord& defaults) const;
    // The file's stamp, one stat call, when it is old enough to be trusted unchanged while the
    // stamp stays (see load()); none for a file changed just now or not there. A holder of a
    // record loaded after an equal stamp was taken, with no write since, holds what a load reads.
    std::optional<SettingsFileStamp> settledStamp() const;
    // Writes the whole file; false with a Chinese message on failure.
    bool save(const SettingsRecord& settings, QString* errorMessage = nullptr) const;
    // Grows with every settings file this process writes (a save, a restored backup, a migration), so a
    // holder of a loaded record knows when to load again.
    static quint64 writeGeneration();

    // Backups of the settings file (without the push secret); failures come
    // back as a Chinese message. See SettingsBackup.h for the file names and places.
    bool exportBackup(const QString& destinationPath, QString* writtenPath, QString* errorMessage) const;
    // Takes only the settings this station knows, through the same value rules as a save, and
    // never the push channel, push address or push secret, nor a path or printer on another host;
    // skipped says in Chinese what was left out, changed which settings that make the station act
    // on its own the restore changed, as restored (each empty when there is nothing to say).
    bool restoreBackup(const QString& sourcePath, QString* restoredPath, QString* errorMessage,
        QString* skipped = nullptr, QString* changed = nullptr) const;
    QString defaultBackupDirectoryPath() const;
    QString defaultBackupFilePath() const;
    QStringList defaultBackupFiles() const; // newest first
    QString latestDefaultBackupFilePath() const;

    QString configFilePath() const { return m_configFilePath; }
    QSettings* legacySettings() const { return m_legacySettings; }

private:
    struct LoadCache;

    QSettings* m_legacySettings = nullptr; // not owned, outlives the store
    QString m_configFilePath;
    std::unique_ptr<LoadCache> m_cache;
};

// Default location of "config.json": beside an INI settings file, else the
// application's config folder (data folder, home as last resort).
QString settingsFilePath(const QSettings* legacySettings);

// Every setting together is a few kilobytes: a settings file or backup far larger is not one of
// ours, and no more than this and a byte of it is ever read.
inline constexpr qint64 maxSettingsFileBytes = 1024 * 1024;

// Top-level object of a JSON file; empty when missing, not a file, larger than
// maxSettingsFileBytes, unreadable or malformed (all but the first with a message).
QJsonObject readJsonFile(const QString& path, QString* errorMessage = nullptr);
// The object a JSON text holds; empty with a message when it holds none.
QJsonObject jsonObjectFromBytes(const QByteArray& bytes, QString* errorMessage = nullptr);
// The "settings" object of the store's file (or the whole object when it has none).
QJsonObject readConfigFile(const SettingsStore& store, QString* errorMessage = nullptr);

SettingsRecord settingsFromJson(const QJsonObject& settings, const SettingsRecord& defaults);
// The "settings" object: exactly the 95 persisted keys.
QJsonObject settingsToJson(const SettingsRecord& settings);

// Wraps the object with "version" and "updatedAt" and replaces the store's
// file atomically. A damaged file it would replace is first kept beside it
// (owner-only, like every file written here).
bool writeSettingsFile(const SettingsStore& store, const QJsonObject& settings, QString* errorMessage = nullptr);
// The bytes writeSettingsFile writes for the settings object.
QByteArray settingsFileContent(const QJsonObject& settings);
// Replaces the file whole, owner-only (it may hold the push secret) whatever mode an older file had.
// Content over maxSettingsFileBytes, which no read here would take back, is refused and nothing written.
bool writeJsonFileAtomically(const QString& path, const QJsonObject& object, QString* errorMessage = nullptr);
bool writeJsonFileAtomically(
    DataFiles& files, const QString& path, const QJsonObject& object, QString* errorMessage = nullptr);

QString jsonStringOr(const QJsonObject& object, const QString& key, const QString& fallback);
int jsonIntOr(const QJsonObject& object, const QString& key, int fallback);
bool jsonBoolOr(const QJsonObject& object, const QString& key, bool fallback);

// Older builds used Ctrl+F5 for the unattended hotkey before the voice hotkey existed.
QString migrateAiVoiceShortcut(const QString& shortcut);
QString migrateUnattendedVerifyShortcut(const QString& shortcut, bool sourceHasAiVoiceKey);
