#include "SettingsStore.h"

#include "LegacySettingsMigration.h"
#include "OwnerOnlyFiles.h"
#include "SettingsFields.h"
#include "SettingsLogging.h"
#include "platform/BoundedFileRead.h"
#include "platform/DataFiles.h"
#include "platform/PlatformFactory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>
#include <climits>
#include <cmath>
#include <optional>

#include <sys/stat.h>

namespace {

QString key(const char* k)
{
    return QString::fromLatin1(k);
}

QUrl urlFromText(const QString& text)
{
    return QUrl::fromUserInput(text, QString(), QUrl::DefaultResolution);
}

// What is in the settings file's place, read within the bound.
enum class FileContent { None, Settings, DamagedBytes, NoFile };

// DamagedBytes: a file that does not hold a JSON object, its bytes in hand. NoFile: something no
// settings file can be (too large, a pipe or device, a link to one), never read to its end.
FileContent fileContent(const QString& path, QByteArray* bytes = nullptr)
{
    BoundedFileRead read = readBoundedFile(path, maxSettingsFileBytes);
    switch (read.outcome) {
    case BoundedFileRead::Outcome::Missing:
    case BoundedFileRead::Outcome::Unreadable:
        return FileContent::None;
    case BoundedFileRead::Outcome::NotAFile:
    case BoundedFileRead::Outcome::TooLarge:
        return FileContent::NoFile;
    case BoundedFileRead::Outcome::Read:
        break;
    }
    QJsonParseError parseError;
    if (QJsonDocument::fromJson(read.bytes, &parseError).isObject() && parseError.error == QJsonParseError::NoError)
        return FileContent::Settings;
    if (bytes)
        *bytes = std::move(read.bytes);
    return FileContent::DamagedBytes;
}

// Writes the bytes to a new file, owner-only from the start: they may hold the push secret.
bool writeOwnerOnlyCopy(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyPermissions)
        && file.write(bytes) == bytes.size() && file.flush();
}

// A damaged file may still hold the merchant's settings, readable by hand;
// keep a copy before the first write replaces it.
bool keepDamagedFile(const QString& path, QString* errorMessage)
{
    QByteArray bytes;
    const FileContent content = fileContent(path, &bytes);
    if (content == FileContent::None || content == FileContent::Settings || QFileInfo(path).isDir())
        return true;
    const QString copyPath = PlatformFactory::systemDataFiles().damagedCopyPath(path);
    // What was never read whole cannot be copied: it goes aside as it is, and the write takes its place.
    const bool kept
        = content == FileContent::NoFile ? QDir().rename(path, copyPath) : writeOwnerOnlyCopy(copyPath, bytes);
    if (!kept) {
        if (errorMessage)
            *errorMessage = QStringLiteral("无法写入文件：") + copyPath;
        qCWarning(lcSettings).noquote() << "SettingsStore failed to keep damaged config: path:" << path
                                        << "copy:" << copyPath;
        return false;
    }
    qCWarning(lcSettings).noquote() << "SettingsStore kept damaged config: path:" << path << "copy:" << copyPath;
    return true;
}

// What is written is read back within the same bound: a file over it would be refused at the next
// start, which then runs on defaults. True (with the reason) when the content is over it.
bool refusedAsTooLarge(const QByteArray& content, const QString& path, QString* errorMessage)
{
    if (content.size() <= maxSettingsFileBytes)
        return false;
    if (errorMessage)
        *errorMessage = QStringLiteral("内容超过 1 MB，写入后无法再读取，未保存：") + path;
    return true;
}

QByteArray jsonFileContent(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The save replaces a regular file or makes a new one, nothing else (DataFiles::writeWhole says why).
bool writeJsonBytesAtomically(DataFiles& files, const QString& path, const QByteArray& content, QString* errorMessage)
{
    if (refusedAsTooLarge(content, path, errorMessage))
        return false;
    const auto fail = [errorMessage](const QString& text) {
        if (errorMessage)
            *errorMessage = text;
        return false;
    };
    switch (files.writeWhole(path, content, ownerOnlyPermissions)) {
    case DataFileWrite::Written:
        return true;
    case DataFileWrite::NotARegularFile:
        qCWarning(lcSettings).noquote() << "Data file not written: not a regular file: path:" << path;
        return fail(QStringLiteral("文件位置上是链接、文件夹或设备，不是普通文件，未保存：") + path);
    case DataFileWrite::NoFolder:
        return fail(QStringLiteral("无法创建目录：") + QFileInfo(path).absolutePath());
    case DataFileWrite::Failed:
        break;
    }
    return fail(QStringLiteral("保存文件失败：") + path);
}

// Settings files written by this process, by any store.
std::atomic<quint64> settingsWrites { 0 };

using FileStamp = SettingsFileStamp;

// One stat call: the stamp is taken for every load. A file that was not there has no stamp.
std::optional<FileStamp> fileStamp(const QByteArray& encodedPath)
{
    struct stat info { };
    if (::stat(encodedPath.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileStamp { qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

// File times are coarse (a kernel tick; two seconds on FAT): two writes within
// one tick can leave the same size and time. A file changed that recently is
// therefore not trusted to be unchanged later; only an older one is kept.
bool settled(const FileStamp& stamp)
{
    return stamp.modifiedNs < QDateTime::currentMSecsSinceEpoch() * 1000000 - qint64(2000000000);
}

} // namespace

// The notification path loads the settings several times per notice; reading
// and parsing an unchanged file each time was most of its cost.
struct SettingsStore::LoadCache {
    QByteArray encodedPath; // of the config file, for stat
    QMutex lock;
    std::optional<FileStamp> stamp; // of the file the object was read from
    QJsonObject settings;
    std::optional<SettingsRecord> defaults; // of the record built last
    SettingsRecord record;
};

SettingsStore::SettingsStore(QSettings* legacySettings, const QString& configFilePath)
    : m_legacySettings(legacySettings)
    , m_configFilePath(configFilePath.trimmed().isEmpty() ? settingsFilePath(legacySettings) : configFilePath)
    , m_cache(std::make_unique<LoadCache>())
{
    m_cache->encodedPath = QFile::encodeName(m_configFilePath);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::setAsideDamagedFile() const
{
    const QFileInfo info(m_configFilePath);
    const FileContent content = fileContent(m_configFilePath);
    if (content == FileContent::None || content == FileContent::Settings)
        return {};
    // Moved, not copied: the next start then finds no damaged file and says nothing again.
    const QString keptPath = PlatformFactory::systemDataFiles().setAside(m_configFilePath);
    if (keptPath.isEmpty()) {
        qCWarning(lcSettings).noquote() << "SettingsStore failed to set damaged config aside: path:"
                                        << m_configFilePath;
        return {};
    }
    // The file may hold the push secret; through a link the mode would change another file.
    if (content == FileContent::DamagedBytes && !info.isSymLink())
        restrictToOwner(keptPath);
    qCWarning(lcSettings).noquote() << "SettingsStore set damaged config aside: path:" << m_configFilePath
                                    << "copy:" << keptPath;
    return keptPath;
}

SettingsRecord SettingsStore::load(const SettingsRecord& defaults) const
{
    // Taken before reading: a change during the read leaves a stamp that no longer matches.
    const std::optional<FileStamp> stamp = fileStamp(m_cache->encodedPath);
    if (stamp) {
        QMutexLocker locker(&m_cache->lock);
        if (m_cache->stamp == stamp) {
            if (m_cache->defaults != defaults) {
                m_cache->record = settingsFromJson(m_cache->settings, defaults);
                m_cache->defaults = defaults;
            }
            return m_cache->record;
        }
    }

    QString error;
    const QJsonObject settings = readConfigFile(*this, &error);
    if (!settings.isEmpty()) {
        const SettingsRecord record = settingsFromJson(settings, defaults);
        QMutexLocker locker(&m_cache->lock);
        if (stamp && settled(*stamp)) {
            m_cache->stamp = stamp;
            m_cache->settings = settings;
            m_cache->defaults = defaults;
            m_cache->record = record;
        } else {
            m_cache->stamp.reset();
        }
        return record;
    }

    if (!error.isEmpty() && QFileInfo::exists(m_configFilePath)) {
        // The damaged file stays as it is; the next save keeps a copy of it.
        qCWarning(lcSettings).noquote() << "SettingsStore failed to load config:" << error
                                        << "path:" << m_configFilePath;
        return defaults;
    }

    const SettingsRecord migrated = settingsFromLegacy(*this, defaults);
    if (hasLegacySettings(*this)) {
        QString writeError;
        if (writeSettingsFile(*this, settingsToJson(migrated), &writeError)) {
            removeLegacySettings(*this);
        } else {
            // The old keys stay, so the next load migrates again.
            qCWarning(lcSettings).noquote()
                << "SettingsStore failed to save config:" << writeError << "path:" << m_configFilePath;
        }
    }
    return migrated;
}

std::optional<SettingsFileStamp> SettingsStore::settledStamp() const
{
    const std::optional<FileStamp> stamp = fileStamp(m_cache->encodedPath);
    return stamp && settled(*stamp) ? stamp : std::nullopt;
}

bool SettingsStore::save(const SettingsRecord& settings, QString* errorMessage) const
{
    QString localError;
    QString* error = errorMessage ? errorMessage : &localError;
    if (!writeSettingsFile(*this, settingsToJson(settings), error)) {
        qCWarning(lcSettings).noquote() << "SettingsStore failed to save config:" << *error
                                        << "path:" << m_configFilePath;
        return false;
    }
    removeLegacySettings(*this);
    return true;
}

QString settingsFilePath(const QSettings* legacySettings)
{
    const QString configName = QStringLiteral("config.json");
    if (legacySettings && legacySettings->format() == QSettings::IniFormat
        && !legacySettings->fileName().trimmed().isEmpty()) {
        return QFileInfo(legacySettings->fileName()).absoluteDir().filePath(configName);
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty())
        dir = QDir::homePath();
    return QDir(dir).filePath(configName);
}

QJsonObject readJsonFile(const QString& path, QString* errorMessage)
{
    const BoundedFileRead read = readBoundedFile(path, maxSettingsFileBytes);
    switch (read.outcome) {
    case BoundedFileRead::Outcome::Missing:
        return {};
    case BoundedFileRead::Outcome::TooLarge:
        if (errorMessage)
            *errorMessage = QStringLiteral("配置文件过大（超过 1 MB）：") + path;
        return {};
    case BoundedFileRead::Outcome::NotAFile:
    case BoundedFileRead::Outcome::Unreadable:
        if (errorMessage)
            *errorMessage = QStringLiteral("无法读取文件：") + path;
        return {};
    case BoundedFileRead::Outcome::Read:
        break;
    }
    return jsonObjectFromBytes(read.bytes, errorMessage);
}

QJsonObject jsonObjectFromBytes(const QByteArray& bytes, QString* errorMessage)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        // The parser's own descriptions are English developer wording; the screen shows this text.
        if (errorMessage)
            *errorMessage = QStringLiteral("配置文件格式不正确：")
                + (parseError.error != QJsonParseError::NoError ? QStringLiteral("内容不完整或不是 JSON")
                                                                : QStringLiteral("内容不是 JSON 对象"));
        return {};
    }
    return document.object();
}

QJsonObject readConfigFile(const SettingsStore& store, QString* errorMessage)
{
    const QJsonObject root = readJsonFile(store.configFilePath(), errorMessage);
    if (root.isEmpty())
        return {};
    const QJsonValue settings = root.value(QStringLiteral("settings"));
    // A bare object of settings keys (no wrapper) is read as well.
    return settings.isObject() ? settings.toObject() : root;
}

QString jsonStringOr(const QJsonObject& object, const QString& key, const QString& fallback)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return fallback;
    if (it->isString())
        return it->toString();
    return it->toVariant().toString();
}

int jsonIntOr(const QJsonObject& object, const QString& key, int fallback)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return fallback;
    // QVariant turns a number beyond the int range into 0 or a wrapped value and calls it a success.
    if (it->isDouble()) {
        const double number = it->toDouble();
        if (!std::isfinite(number) || number < double(INT_MIN) || number > double(INT_MAX))
            return fallback;
    }
    bool ok = false;
    const int value = it->toVariant().toInt(&ok);
    return ok ? value : fallback;
}

bool jsonBoolOr(const QJsonObject& object, const QString& key, bool fallback)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return fallback;
    const QVariant value = it->toVariant();
    return value.isValid() ? value.toBool() : fallback;
}

QString migrateAiVoiceShortcut(const QString& shortcut)
{
    if (shortcut.trimmed().compare(QLatin1String("Ctrl+F5"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Ctrl+Alt+F5");
    return shortcut;
}

QString migrateUnattendedVerifyShortcut(const QString& shortcut, bool sourceHasAiVoiceKey)
{
    if (!sourceHasAiVoiceKey && shortcut.trimmed().compare(QLatin1String("Ctrl+F5"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Ctrl+F7");
    return shortcut;
}

SettingsRecord settingsFromJson(const QJsonObject& s, const SettingsRecord& defaults)
{
    const SettingsValues d = defaults.values();
    SettingsValues v = d;

    for (const SettingsField& f : settingsFields()) {
        const QString k = key(f.key);
        switch (f.kind) {
        case SettingsField::Kind::Text:
            v.*f.text = jsonStringOr(s, k, d.*f.text);
            break;
        case SettingsField::Kind::Integer:
            v.*f.integer = jsonIntOr(s, k, d.*f.integer);
            break;
        case SettingsField::Kind::Flag:
            v.*f.flag = jsonBoolOr(s, k, d.*f.flag);
            break;
        case SettingsField::Kind::Address:
            v.*f.address = urlFromText(jsonStringOr(s, k, (d.*f.address).toString()));
            break;
        case SettingsField::Kind::Speech:
            break; // below
        }
    }

    // Older files carry only the on/off flag.
    const QString speechModeKey = key(SettingsKeys::speechMode);
    const QString speechEnabledKey = key(SettingsKeys::speechEnabled);
    if (s.contains(speechModeKey))
        v.speechMode = normalizeSpeechMode(jsonStringOr(s, speechModeKey, speechModeName(d.speechMode)), d.speechMode);
    else if (s.contains(speechEnabledKey))
        v.speechMode = jsonBoolOr(s, speechEnabledKey, true) ? SpeechMode::Real : SpeechMode::Off;
    else
        v.speechMode = d.speechMode;

    v.groupBuySpeechEnabled = jsonBoolOr(s, key(SettingsKeys::groupBuySpeechEnabled),
        d.groupBuySpeechEnabled && d.groupBuySpeechMode != SpeechMode::Off);
    const QString groupBuyModeKey = key(SettingsKeys::groupBuySpeechMode);
    if (s.contains(groupBuyModeKey))
        v.groupBuySpeechMode = normalizeSpeechMode(
            jsonStringOr(s, groupBuyModeKey, speechModeName(d.groupBuySpeechMode)), d.groupBuySpeechMode);
    else
        v.groupBuySpeechMode = v.groupBuySpeechEnabled ? d.groupBuySpeechMode : SpeechMode::Off;

    const QString aiVoiceKey = key(SettingsKeys::aiVoiceShortcut);
    v.desktopUnattendedVerifyShortcut
        = migrateUnattendedVerifyShortcut(v.desktopUnattendedVerifyShortcut, s.contains(aiVoiceKey));
    v.desktopAiVoiceShortcut = migrateAiVoiceShortcut(v.desktopAiVoiceShortcut);

    v.apiBaseUrl = d.apiBaseUrl;
    return normalizeSettings(v);
}

QJsonObject settingsToJson(const SettingsRecord& settings)
{
    const SettingsValues v = settings.values();
    QJsonObject s;
    for (const SettingsField& f : settingsFields()) {
        const QString k = key(f.key);
        switch (f.kind) {
        case SettingsField::Kind::Text:
            s.insert(k, v.*f.text);
            break;
        case SettingsField::Kind::Integer:
            s.insert(k, v.*f.integer);
            break;
        case SettingsField::Kind::Flag:
            s.insert(k, v.*f.flag);
            break;
        case SettingsField::Kind::Address:
            s.insert(k, (v.*f.address).toString());
            break;
        case SettingsField::Kind::Speech:
            s.insert(k, speechModeName(v.*f.speech));
            break;
        }
    }
    s.insert(key(SettingsKeys::speechEnabled), settings.speechEnabled());
    s.insert(
        key(SettingsKeys::groupBuySpeechEnabled), v.groupBuySpeechEnabled && v.groupBuySpeechMode != SpeechMode::Off);
    return s;
}

QByteArray settingsFileContent(const QJsonObject& settings)
{
    QJsonObject root;
    root.insert(QStringLiteral("version"), 1);
    root.insert(QStringLiteral("updatedAt"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    root.insert(QStringLiteral("settings"), settings);
    return jsonFileContent(root);
}

bool writeSettingsFile(const SettingsStore& store, const QJsonObject& settings, QString* errorMessage)
{
    const QByteArray content = settingsFileContent(settings);
    // Checked before a damaged file is put aside: a refused write leaves everything as it was.
    if (refusedAsTooLarge(content, store.configFilePath(), errorMessage))
        return false;
    if (!keepDamagedFile(store.configFilePath(), errorMessage))
        return false;
    const bool written
        = writeJsonBytesAtomically(PlatformFactory::systemDataFiles(), store.configFilePath(), content, errorMessage);
    // Counted whether or not it succeeded: a reader that holds a record then reads the file again.
    settingsWrites.fetch_add(1, std::memory_order_release);
    return written;
}

quint64 SettingsStore::writeGeneration()
{
    return settingsWrites.load(std::memory_order_acquire);
}

bool writeJsonFileAtomically(const QString& path, const QJsonObject& object, QString* errorMessage)
{
    return writeJsonFileAtomically(PlatformFactory::systemDataFiles(), path, object, errorMessage);
}

bool writeJsonFileAtomically(DataFiles& files, const QString& path, const QJsonObject& object, QString* errorMessage)
{
    return writeJsonBytesAtomically(files, path, jsonFileContent(object), errorMessage);
}
