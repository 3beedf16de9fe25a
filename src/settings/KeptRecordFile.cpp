/*
 * Keeps one JSON object with a layout version in a file, reached through DataFiles. read() checks
 * the version and takes it out, and write() puts it back, so a store handles only its own keys.
 * When a reading is damaged, the store passes that to setAsideDamaged(), which moves the file away
 * before anything new is written. The static helpers convert single times and amounts, and turn
 * down values that could not be kept faithfully.
 */
#include "KeptRecordFile.h"

#include "OwnerOnlyFiles.h"
#include "SettingsStore.h"

#include "core/Money.h"
#include "platform/DataFiles.h"

#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString versionKey = u"version"_s;
constexpr int fileVersion = 1;

} // namespace

KeptRecordFile::KeptRecordFile(DataFiles& files, const QString& filePath, const QString& fileName,
    const QLoggingCategory& category, const QString& storeName)
    : m_files(files)
    , m_filePath(filePath)
    , m_category(category)
    , m_storeName(storeName)
{
    if (m_filePath.isEmpty())
        m_filePath = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(fileName);
}

KeptRecordFile::Read KeptRecordFile::read() const
{
    Read read;
    const DataFileObject file = m_files.readObject(m_filePath, maxSettingsFileBytes);
    if (file.outcome == DataFileObject::Outcome::Missing)
        return read;
    const char* damage = file.damage;
    if (file.outcome == DataFileObject::Outcome::Read) {
        // The version must be the JSON number 1: a missing key, the text "1" or the number 2 all
        // count as an unknown layout.
        if (file.object.value(versionKey) == QJsonValue(fileVersion)) {
            read.root = file.object;
            read.root->remove(versionKey);
            return read;
        }
        damage = "unknown-layout";
    }
    noteDamage(damage, u"none"_s);
    read.damaged = true;
    return read;
}

void KeptRecordFile::noteDamage(const char* reason, const QString& readable) const
{
    qCWarning(m_category).noquote() << m_storeName + " damaged: reason=" + QLatin1String(reason)
            + " readable=" + readable + " path=" + m_filePath;
}

bool KeptRecordFile::missing() const
{
    return m_files.place(m_filePath) == DataFilePlace::Missing;
}

bool KeptRecordFile::setAside(QString* keptPath)
{
    return setDamagedStoreFileAside(m_files, m_filePath, m_category, m_storeName, keptPath);
}

bool KeptRecordFile::write(QJsonObject root)
{
    // Replaces any "version" the store put in the object itself.
    root.insert(versionKey, fileVersion);
    QString error;
    if (!writeJsonFileAtomically(m_files, m_filePath, root, &error)) {
        qCWarning(m_category).noquote() << m_storeName + " not written: " + error;
        return false;
    }
    return true;
}

QString KeptRecordFile::setAsideDamaged(bool damaged, const std::optional<QJsonObject>& rewritten)
{
    if (!damaged)
        return {};
    QString keptPath;
    // Nothing is written while the damaged file is still in its place, since that would destroy
    // what it holds.
    if (!setAside(&keptPath))
        return {};
    // A failed write is only logged; the path is returned all the same, because the old file has
    // been moved.
    if (rewritten)
        write(*rewritten);
    return keptPath;
}

QString KeptRecordFile::timeText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> KeptRecordFile::readTime(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!isKeepableTime(time))
        return std::nullopt;
    return time;
}

bool KeptRecordFile::isKeepableTime(const QDateTime& time)
{
    // The year is taken in UTC: 23:30 on 31 December 9999 at one hour behind UTC falls in the year
    // 10000 and is refused. An invalid time counts as year 0 and fails as well.
    const int year = time.isValid() ? time.toUTC().date().year() : 0;
    return year >= 1 && year <= 9999;
}

std::optional<qint64> KeptRecordFile::readPaymentCents(const QJsonValue& value)
{
    // Written as a number; text or a fraction of a cent is nothing this store wrote.
    const std::optional<qint64> cents = value.isDouble() ? Money::centsValue(value) : std::nullopt;
    if (!cents || !Money::isPaymentAmount(*cents))
        return std::nullopt;
    return cents;
}
