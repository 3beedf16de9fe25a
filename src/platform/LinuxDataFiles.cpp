#include "LinuxDataFiles.h"

#include "core/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

LinuxDataFiles::LinuxDataFiles(const Clock& clock)
    : m_clock(clock)
{
}

DataFilePlace LinuxDataFiles::place(const QString& path) const
{
    struct stat info { };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || ::lstat(name.constData(), &info) != 0)
        return DataFilePlace::Missing;
    return S_ISREG(info.st_mode) ? DataFilePlace::RegularFile : DataFilePlace::Other;
}

QString LinuxDataFiles::damagedCopyPath(const QString& path) const
{
    const QString stem = path + QStringLiteral(".damaged-") + m_clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copyPath = stem;
    // A dangling link there counts as taken too: QFileInfo::exists would not see it.
    for (int n = 2; place(copyPath) != DataFilePlace::Missing; ++n)
        copyPath = stem + QLatin1Char('-') + QString::number(n);
    return copyPath;
}

QString LinuxDataFiles::setAside(const QString& path)
{
    const QString copyPath = damagedCopyPath(path);
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(copyPath);
    // The call itself, not QFile's: a link is moved as the link (a dangling one too), and what it points
    // to stays as it is. A copy that appeared meanwhile under that name is never replaced.
    int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (moved != 0 && errno == EINVAL)
        moved = ::rename(from.constData(), to.constData());
    return moved == 0 ? copyPath : QString();
}

DataFileWrite LinuxDataFiles::writeWhole(
    const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions)
{
    // Through a link the save would rewrite the file it points to (a dangling one would make a file
    // wherever it points), and in place of a device it would replace the node.
    if (place(path) == DataFilePlace::Other)
        return DataFileWrite::NotARegularFile;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return DataFileWrite::NoFolder;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return DataFileWrite::Failed;
    // Set on the new file, so that an older file with a wider mode is narrowed too.
    file.setPermissions(permissions);
    // QSaveFile (Qt 6.4) neither reports a short write nor a failed flush at commit, so a full disk
    // would replace the old file with a truncated one. Its commit syncs the new file before the rename.
    if (file.write(bytes) != bytes.size() || !file.flush())
        file.cancelWriting();
    return file.commit() ? DataFileWrite::Written : DataFileWrite::Failed;
}
