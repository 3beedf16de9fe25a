#include "OwnerOnlyFiles.h"

#include "SettingsLogging.h"

#include "platform/DataFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
#include <QRegularExpression>
#include <QSettings>

namespace {

// The settings' file, or nothing when they live in the Windows registry.
QString settingsFileOnDisk(const QSettings& settings)
{
    if (settings.format() == QSettings::NativeFormat
        && QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)
        return {};
    return settings.fileName();
}

void createOwnerOnly(const QString& path)
{
    if (QFileInfo::exists(path) || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QFile file(path);
    // Created with the mode at once, so no other user can open it in between.
    file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyPermissions);
}

} // namespace

bool restrictToOwner(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return true;
    if ((info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser)) == ownerOnlyPermissions)
        return true;
    if (QFile::setPermissions(path, ownerOnlyPermissions))
        return true;
    qCWarning(lcSettings).noquote() << "settings file mode change failed path=" << path;
    return false;
}

bool setDamagedDataFileAside(DataFiles& files, const QString& path, QString* keptPath)
{
    if (keptPath)
        keptPath->clear();
    const DataFilePlace place = files.place(path);
    if (place == DataFilePlace::Missing)
        return true;
    const QString kept = files.setAside(path);
    // Moved by another process meanwhile: nothing is in the way any more.
    if (kept.isEmpty())
        return files.place(path) == DataFilePlace::Missing;
    // Through a link the mode would change another file.
    if (place == DataFilePlace::RegularFile)
        restrictToOwner(kept);
    if (keptPath)
        *keptPath = kept;
    return true;
}

bool makeOwnerOnly(const QString& path)
{
    createOwnerOnly(path);
    return restrictToOwner(path);
}

bool syncOwnerOnly(QSettings& settings)
{
    const QString path = settingsFileOnDisk(settings);
    if (!path.isEmpty()) {
        restrictToOwner(path);
        createOwnerOnly(path);
    }
    settings.sync();
    // A rewrite through another handle may have put a wider file in place meanwhile.
    if (!path.isEmpty())
        restrictToOwner(path);
    return settings.status() == QSettings::NoError;
}

int removeInterruptedSaves(const QString& filePath)
{
    const QFileInfo file(filePath);
    if (file.fileName().isEmpty())
        return 0;
    // Six random letters of both cases; a suffix typed by hand ("backup") is left alone.
    static const QRegularExpression randomPart(QStringLiteral("^(?=.*[a-z])(?=.*[A-Z])[A-Za-z]{6}$"));
    const QString prefix = file.fileName() + QLatin1Char('.');
    int removed = 0;
    const QFileInfoList entries = file.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(prefix) || !randomPart.match(QStringView(name).mid(prefix.size())).hasMatch())
            continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            ++removed;
            qCInfo(lcSettings).noquote() << "settings interrupted save removed path=" << entry.absoluteFilePath();
        } else {
            qCWarning(lcSettings).noquote()
                << "settings interrupted save not removed path=" << entry.absoluteFilePath();
        }
    }
    return removed;
}

bool setDamagedStoreFileAside(DataFiles& files, const QString& path, const QLoggingCategory& category,
    const QString& storeName, QString* keptPath)
{
    QString kept;
    if (!setDamagedDataFileAside(files, path, &kept)) {
        qCWarning(category).noquote() << storeName + " damaged and not set aside, not written: path=" + path;
        return false;
    }
    if (kept.isEmpty())
        return true;
    qCWarning(category).noquote() << storeName + " set aside: copy=" + kept;
    if (keptPath)
        *keptPath = kept;
    return true;
}
