#include "OwnerOnlyFiles.h"

#include "SettingsLogging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOperatingSystemVersion>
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
