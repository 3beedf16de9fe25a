#include "SettingsBackup.h"

#include "LegacySettingsMigration.h"
#include "SettingsDefaults.h"
#include "SettingsFields.h"
#include "SettingsLogging.h"
#include "SettingsStore.h"
#include "WechatCouponRules.h"
#include "platform/BoundedFileRead.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTime>
#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>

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

// Where payments are heard from, where they are forwarded and the secret that signs them: a file
// from elsewhere must never redirect them, so this machine's values always stay.
const QStringList& machineBoundKeys()
{
    static const QStringList keys { QStringLiteral("websocket/url"), QStringLiteral("push/endpointUrl"),
        pushSecretKey };
    return keys;
}

bool isMachineBoundKey(const QString& key)
{
    return machineBoundKeys().contains(key);
}

// A file of some other program may hold a "settings" object too; restoring
// one without any of our keys would silently reset every setting.
bool holdsKnownSettings(const QJsonObject& settings)
{
    const QStringList& known = knownSettingsKeys();
    return std::any_of(known.cbegin(), known.cend(),
        [&settings](const QString& key) { return !isMachineBoundKey(key) && settings.contains(key); });
}

// A serial device the way the port list names it ("COM3", "ttyUSB0", "cu.usbserial-1410");
// the serial layer puts "/dev/" before a bare name, so "mem" would open /dev/mem.
bool isPortListName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(COM[0-9]{1,3}|tty[A-Za-z]+[0-9]+|cu\\.[A-Za-z0-9_-]+|rfcomm[0-9]+)$"));
    return name.isEmpty() || pattern.match(name).hasMatch();
}

// A place on another host: a network path (two slashes or backslashes first, "//host/share") or
// a URL ("smb://host/share", "file://host/x.png"). Opened for each receipt, it would reach out to
// that host; a printer named so is a network printer.
bool namesAnotherHost(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([/\\\\]{2}|[A-Za-z][A-Za-z0-9+.-]+:[/\\\\]{2})"));
    return pattern.match(text.trimmed()).hasMatch();
}

bool isPathOrPrinterKey(const QString& key)
{
    static const QStringList keys { QStringLiteral("printing/logoPath"), QStringLiteral("printing/bottomPhotoPath"),
        QStringLiteral("printing/printerName") };
    return keys.contains(key);
}

// An image picked with the file dialog: an absolute path to a picture, never a climb out of a folder.
bool isPickedImagePath(const QString& path)
{
    if (path.isEmpty())
        return true;
    static const QStringList suffixes { QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("gif") };
    const QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return QDir::isAbsolutePath(path) && !parts.contains(QStringLiteral(".."))
        && suffixes.contains(QFileInfo(path).suffix().toLower());
}

// The value as the settings writer would have written it for the field, or undefined when the
// backup's value is not one a save could have stored.
QJsonValue acceptedValue(const SettingsField& field, const QJsonValue& value)
{
    switch (field.kind) {
    case SettingsField::Kind::Integer: {
        const double number = value.toDouble();
        const bool whole = value.isDouble() && std::isfinite(number) && std::floor(number) == number
            && number >= double(INT_MIN) && number <= double(INT_MAX);
        return whole ? value : QJsonValue(QJsonValue::Undefined);
    }
    case SettingsField::Kind::Flag:
        return value.isBool() ? value : QJsonValue(QJsonValue::Undefined);
    case SettingsField::Kind::Text:
    case SettingsField::Kind::Address:
    case SettingsField::Kind::Speech:
        break;
    }
    if (!value.isString())
        return QJsonValue::Undefined;
    const QString key = QString::fromLatin1(field.key);
    const QString text = value.toString().trimmed();
    if (key == QLatin1String("scanner/serialPort"))
        return isPortListName(text) ? value : QJsonValue(QJsonValue::Undefined);
    if (key == QLatin1String("printing/logoPath") || key == QLatin1String("printing/bottomPhotoPath"))
        return isPickedImagePath(text) ? value : QJsonValue(QJsonValue::Undefined);
    if (key == QLatin1String("wechatCoupons/items")) {
        QJsonArray rules;
        if (!validateWechatCoupons(value.toString(), &rules))
            return QJsonValue::Undefined;
        return QString::fromUtf8(QJsonDocument(rules).toJson(QJsonDocument::Compact));
    }
    return value;
}

// The part of a backup's settings that may be restored, and what was left out.
struct ScreenedSettings {
    QJsonObject accepted;
    bool machineBoundDiffer = false; // the backup named other push addresses or a secret
    int unknownKeys = 0;
    QStringList invalidKeys;
    QStringList otherHostKeys; // paths and printers on another host
};

ScreenedSettings screenBackupSettings(const QJsonObject& settings, const QJsonObject& current)
{
    QHash<QString, const SettingsField*> fields;
    for (const SettingsField& field : settingsFields())
        fields.insert(QString::fromLatin1(field.key), &field);
    const QString speechEnabledKey = QString::fromLatin1(SettingsKeys::speechEnabled);

    ScreenedSettings screened;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const QString key = it.key();
        if (isMachineBoundKey(key)) {
            if (it.value() != current.value(key))
                screened.machineBoundDiffer = true;
            continue;
        }
        if (isPathOrPrinterKey(key) && namesAnotherHost(it.value().toString())) {
            screened.otherHostKeys.append(key);
            continue;
        }
        QJsonValue taken = QJsonValue::Undefined;
        if (key == speechEnabledKey) {
            if (it.value().isBool())
                taken = it.value();
        } else if (const SettingsField* field = fields.value(key)) {
            taken = acceptedValue(*field, it.value());
        } else {
            ++screened.unknownKeys;
            continue;
        }
        if (taken.isUndefined())
            screened.invalidKeys.append(key);
        else
            screened.accepted.insert(key, taken);
    }
    return screened;
}

QString skippedText(const ScreenedSettings& screened)
{
    QStringList parts;
    if (screened.machineBoundDiffer)
        parts.append(QStringLiteral("订单订阅地址、推送地址和推送密钥保留本机设置"));
    if (screened.unknownKeys > 0)
        parts.append(QStringLiteral("%1 项未知设置未还原").arg(screened.unknownKeys));
    if (!screened.invalidKeys.isEmpty()) {
        constexpr qsizetype shown = 5;
        QString keys = screened.invalidKeys.mid(0, shown).join(QStringLiteral("、"));
        if (screened.invalidKeys.size() > shown)
            keys += QStringLiteral(" 等 %1 项").arg(screened.invalidKeys.size());
        parts.append(QStringLiteral("无效的值未还原：") + keys);
    }
    if (!screened.otherHostKeys.isEmpty())
        parts.append(
            QStringLiteral("网络路径、网址和网络打印机未还原：") + screened.otherHostKeys.join(QStringLiteral("、")));
    return parts.join(QStringLiteral("；"));
}

QString onOff(bool on)
{
    return on ? QStringLiteral("开启") : QStringLiteral("关闭");
}

// The settings that make the station act on its own or fall silent, as the restore left them,
// where it changed them: a daily shutdown or a locked full screen must not arrive without a word.
QString changedBehaviourText(const SettingsRecord& before, const SettingsRecord& after)
{
    QStringList parts;
    const bool taskChanged = before.scheduledTaskEnabled() != after.scheduledTaskEnabled()
        || (after.scheduledTaskEnabled()
            && (before.scheduledTaskType() != after.scheduledTaskType()
                || before.scheduledTaskTime() != after.scheduledTaskTime()));
    if (taskChanged && after.scheduledTaskEnabled()) {
        const QTime time = QTime::fromString(after.scheduledTaskTime(), QStringLiteral("HHmm"));
        parts.append((after.scheduledTaskType() == 1 ? QStringLiteral("定时重启") : QStringLiteral("定时关机"))
            + (time.isValid() ? QStringLiteral(" 每天 ") + time.toString(QStringLiteral("HH:mm"))
                              : QStringLiteral(" 时间无效")));
    } else if (taskChanged) {
        parts.append(QStringLiteral("定时任务 关闭"));
    }
    if (before.kioskModeEnabled() != after.kioskModeEnabled())
        parts.append(QStringLiteral("全屏模式 ") + onOff(after.kioskModeEnabled()));
    if (before.systemPrintEnabled() != after.systemPrintEnabled())
        parts.append(QStringLiteral("系统打印 ") + onOff(after.systemPrintEnabled()));
    if (before.printNotifyEnabled() != after.printNotifyEnabled())
        parts.append(QStringLiteral("收款成功打印 ") + onOff(after.printNotifyEnabled()));
    if (before.realVoiceVolume() != after.realVoiceVolume())
        parts.append(QStringLiteral("真人语音音量 %1").arg(after.realVoiceVolume()));
    if (before.sapiVolume() != after.sapiVolume())
        parts.append(QStringLiteral("SAPI5音量 %1").arg(after.sapiVolume()));
    return parts.isEmpty() ? QString() : QStringLiteral("已随备份更改：") + parts.join(QStringLiteral("、"));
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
    if (readConfigFile(*this, &readError).isEmpty() && !readError.isEmpty()) {
        if (errorMessage)
            *errorMessage = readError;
        qCWarning(lcSettings).noquote() << "SettingsBackup export failed: reason:" << readError;
        return false;
    }
    // Every setting the station runs on, not the file's text: a station that never saved one (or
    // whose settings live in the old keys) has no file, and a backup of nothing would be refused.
    QJsonObject settings = settingsToJson(load(defaultSettings()));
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

bool SettingsStore::restoreBackup(
    const QString& sourcePath, QString* restoredPath, QString* errorMessage, QString* skipped, QString* changed) const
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

    // A file whose size says 0 may read without end (a link to a /proc file), and a folder, a
    // device or a pipe has no size to check: more than the limit is never held, nor waited for.
    const BoundedFileRead read = readBoundedFile(source, maxSettingsFileBytes);
    switch (read.outcome) {
    case BoundedFileRead::Outcome::Missing:
        return fail(QStringLiteral("备份文件不存在"));
    case BoundedFileRead::Outcome::TooLarge:
        return fail(QStringLiteral("备份文件过大（超过 1 MB），不是本程序的设置备份"));
    case BoundedFileRead::Outcome::NotAFile:
    case BoundedFileRead::Outcome::Unreadable:
        return fail(QStringLiteral("无法读取文件：") + source);
    case BoundedFileRead::Outcome::Read:
        break;
    }

    QString readError;
    const QJsonObject backup = jsonObjectFromBytes(read.bytes, &readError);
    if (backup.isEmpty())
        return fail(readError.isEmpty() ? QStringLiteral("备份文件不存在") : readError);

    const QJsonObject settings = backup.value(QStringLiteral("settings")).toObject();
    if (settings.isEmpty() || !holdsKnownSettings(settings))
        return fail(QStringLiteral("备份文件格式不正确"));

    // What the backup lacks or may not set takes its default, as when the file was written whole;
    // the push channel, push address and push secret stay this machine's.
    const SettingsRecord defaults = defaultSettings();
    const SettingsRecord before = load(defaults);
    const QJsonObject current = settingsToJson(before);
    ScreenedSettings screened = screenBackupSettings(settings, current);
    for (const QString& key : machineBoundKeys())
        screened.accepted.insert(key, current.value(key));

    QString writeError;
    const SettingsRecord restored = settingsFromJson(screened.accepted, defaults);
    // The station writes the settings in its own layout, which may be longer than the backup's
    // text: what it would write has to load again.
    if (settingsFileContent(settingsToJson(restored)).size() > maxSettingsFileBytes)
        return fail(QStringLiteral("备份中的设置写入后超过 1 MB，本程序无法再读取，未还原"));
    if (!save(restored, &writeError))
        return fail(writeError);

    const QString skippedMessage = skippedText(screened);
    if (skipped)
        *skipped = skippedMessage;
    if (!skippedMessage.isEmpty())
        qCInfo(lcSettings).noquote() << QStringLiteral(
            "SettingsBackup restore skipped: unknown=%1 invalid=%2 otherHost=%3 pushKept=%4")
                                            .arg(screened.unknownKeys)
                                            .arg(screened.invalidKeys.join(QLatin1Char(',')),
                                                screened.otherHostKeys.join(QLatin1Char(',')))
                                            .arg(screened.machineBoundDiffer);
    const QString changedMessage = changedBehaviourText(before, restored);
    if (changed)
        *changed = changedMessage;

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
