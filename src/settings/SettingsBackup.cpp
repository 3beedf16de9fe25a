#include "SettingsBackup.h"

#include "LegacySettingsMigration.h"
#include "SettingsLogging.h"
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace {

const QString backupFolderName = QStringLiteral("NorvalyTillmoro备份");
const QString pushSecretKey = QStringLiteral("push/secret");

// A new name in the folder; two exports within one second must not overwrite each other.
QString newBackupFilePath(const QString& directory)
{
    const QDir dir(directory);
    const QString name = defaultBackupFileName();
    QString path = dir.filePath(name);
    const QString stem = path.chopped(5); // without ".json"
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n) + QStringLiteral(".json");
    return path;
}

QString firstBackupDirectory()
{
    const QStringList candidates = backupDirectoryCandidates();
    return candidates.isEmpty() ? QDir::homePath() : candidates.constFirst();
}

// A file of some other program may hold a "settings" object too; restoring
// one without any of our keys would silently reset every setting.
bool holdsKnownSettings(const QJsonObject& settings)
{
    const QStringList& known = knownSettingsKeys();
    return std::any_of(known.cbegin(), known.cend(),
        [&settings](const QString& key) { return key != pushSecretKey && settings.contains(key); });
}

} // namespace

QStringList backupDirectoryCandidates()
{
    QStringList paths;
    // Only where drive letters exist.
    const QString driveD = QStringLiteral("D:/");
    if (QDir::isAbsolutePath(driveD) && QDir(driveD).exists())
        appendUniqueCleanPath(paths, QDir(driveD).filePath(backupFolderName));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty())
        appendUniqueCleanPath(paths, QDir(documents).filePath(backupFolderName));
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!appData.isEmpty())
        appendUniqueCleanPath(paths, QDir(appData).filePath(QStringLiteral("backups")));
    appendUniqueCleanPath(paths, QDir::home().filePath(backupFolderName));
    return paths;
}

void appendUniqueCleanPath(QStringList& paths, const QString& path)
{
    const QString cleaned = QDir::cleanPath(path);
    if (!cleaned.isEmpty() && !paths.contains(cleaned, Qt::CaseSensitive))
        paths.append(cleaned);
}

QString defaultBackupFileName(const QDateTime& now)
{
    return QStringLiteral("%1%2.json")
        .arg(QStringLiteral("jglszzq-neijdbx-backup-"), now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

QStringList backupNameFilters()
{
    return { QStringLiteral("jglszzq-neijdbx-backup-*.json"), QStringLiteral("NorvalyTillmoro备份-*.json") };
}

QFileInfoList listBackupFiles()
{
    QFileInfoList files;
    QStringList seen;
    const QStringList directories = backupDirectoryCandidates();
    for (const QString& directory : directories) {
        const QFileInfoList entries
            = QDir(directory).entryInfoList(backupNameFilters(), QDir::Files | QDir::Readable, QDir::NoSort);
        for (const QFileInfo& entry : entries) {
            const QString path = QDir::cleanPath(entry.absoluteFilePath());
            if (seen.contains(path, Qt::CaseSensitive))
                continue;
            seen.append(path);
            files.append(QFileInfo(path));
        }
    }
    std::stable_sort(files.begin(), files.end(),
        [](const QFileInfo& a, const QFileInfo& b) { return a.lastModified() > b.lastModified(); });
    return files;
}

QString resolveBackupExportPath(const QString& destinationPath)
{
    QString path = destinationPath.trimmed();
    if (path.isEmpty())
        return newBackupFilePath(firstBackupDirectory());
    if (path.startsWith(QLatin1String("file:///")) || path.startsWith(QLatin1String("file://")))
        path = QUrl(path, QUrl::TolerantMode).toLocalFile();
    const QFileInfo info(path);
    if (info.isDir())
        return newBackupFilePath(path);
    if (info.suffix().isEmpty())
        path += QStringLiteral(".json");
    return path;
}

bool SettingsStore::exportBackup(const QString& destinationPath, QString* writtenPath, QString* errorMessage) const
{
    QString readError;
    QJsonObject settings = readConfigFile(*this, &readError);
    if (settings.isEmpty() && !readError.isEmpty()) {
        if (errorMessage)
            *errorMessage = readError;
        qCWarning(lcSettings).noquote() << "SettingsBackup export failed: reason:" << readError;
        return false;
    }
    settings.remove(pushSecretKey);

    const QJsonObject backup {
        { QStringLiteral("backupVersion"), 2 },
        { QStringLiteral("app"), QStringLiteral("NorvalyTillmoro") },
        { QStringLiteral("exportedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate) },
        { QStringLiteral("containsAccounts"), false },
        { QStringLiteral("settings"), settings },
    };

    const bool useDefaultPlace = destinationPath.trimmed().isEmpty();
    QString target = resolveBackupExportPath(destinationPath);
    QString writeError;
    bool written = writeJsonFileAtomically(target, backup, &writeError);
    if (!written && useDefaultPlace) {
        // The first folder may be on a missing or read-only drive; any other will do.
        const QStringList directories = backupDirectoryCandidates();
        for (qsizetype i = 1; i < directories.size() && !written; ++i) {
            target = newBackupFilePath(directories.at(i));
            writeError.clear();
            written = writeJsonFileAtomically(target, backup, &writeError);
        }
    }
    if (!written) {
        const QString message = writeError.isEmpty() ? QStringLiteral("备份导出失败") : writeError;
        if (errorMessage)
            *errorMessage = message;
        qCWarning(lcSettings).noquote() << "SettingsBackup export failed: reason:" << message;
        return false;
    }
    if (writtenPath)
        *writtenPath = target;
    qCInfo(lcSettings).noquote() << "SettingsBackup exported: path:" << target;
    return true;
}

bool SettingsStore::restoreBackup(const QString& sourcePath, QString* restoredPath, QString* errorMessage) const
{
    const auto fail = [errorMessage](const QString& message) {
        if (errorMessage)
            *errorMessage = message;
        qCWarning(lcSettings).noquote() << "SettingsBackup restore failed: reason:" << message;
        return false;
    };

    QString source = sourcePath.trimmed();
    if (source.isEmpty()) {
        const QFileInfoList backups = listBackupFiles();
        if (backups.isEmpty())
            return fail(QStringLiteral("找不到备份文件，请手动选择备份文件"));
        source = backups.constFirst().absoluteFilePath();
    }

    QString readError;
    const QJsonObject backup = readJsonFile(source, &readError);
    if (backup.isEmpty())
        return fail(readError.isEmpty() ? QStringLiteral("备份文件不存在") : readError);

    QJsonObject settings = backup.value(QStringLiteral("settings")).toObject();
    if (settings.isEmpty() || !holdsKnownSettings(settings))
        return fail(QStringLiteral("备份文件格式不正确"));

    // The push secret never travels in a backup: this machine keeps its own.
    const QJsonObject current = readConfigFile(*this);
    settings.remove(pushSecretKey);
    if (current.contains(pushSecretKey))
        settings.insert(pushSecretKey, current.value(pushSecretKey));

    QString writeError;
    if (!writeSettingsFile(*this, settings, &writeError))
        return fail(writeError);
    removeLegacySettings(*this);

    if (restoredPath)
        *restoredPath = source;
    qCInfo(lcSettings).noquote() << "SettingsBackup restored: path:" << source;
    return true;
}

QString SettingsStore::defaultBackupDirectoryPath() const
{
    return firstBackupDirectory();
}

QString SettingsStore::defaultBackupFilePath() const
{
    return newBackupFilePath(firstBackupDirectory());
}

QStringList SettingsStore::defaultBackupFiles() const
{
    QStringList paths;
    const QFileInfoList files = listBackupFiles();
    for (const QFileInfo& file : files)
        paths.append(file.absoluteFilePath());
    return paths;
}

QString SettingsStore::latestDefaultBackupFilePath() const
{
    const QFileInfoList files = listBackupFiles();
    return files.isEmpty() ? QString() : files.constFirst().absoluteFilePath();
}
