/*
 * Checks the owner and permission bits of a library file and the folders that lead to it, and
 * returns the first problem as text. The path is resolved to its real target first, then
 * entryProblem() judges the collected paths in turn.
 */
#include "NativeLibraryTrust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString entryProblem(const QString& path, uid_t trustedUser)
{
    struct stat info { };
    // stat() follows links, so the target's data is judged. Any stat() failure is reported as
    // missing.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing path=%1").arg(path);
    if (info.st_uid != 0 && info.st_uid != trustedUser)
        return QStringLiteral("foreign owner path=%1 uid=%2").arg(path).arg(info.st_uid);
    // Mode 0775 fails on the group bit and is printed as four octal digits, "0775".
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("writable by others path=%1 mode=%2")
            .arg(path)
            .arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

} // namespace

QString nativeLibraryTrustProblem(const QString& libraryPath)
{
    return nativeLibraryTrustProblem(libraryPath, ::geteuid());
}

QString nativeLibraryTrustProblem(const QString& libraryPath, uid_t trustedUser)
{
    const QFileInfo given(libraryPath.trimmed());
    if (libraryPath.trimmed().isEmpty() || !given.isFile())
        return QStringLiteral("missing path=%1").arg(libraryPath);
    const QFileInfo target(given.canonicalFilePath());

    // The file the loader maps, the folder it lies in, and the folder the
    // given name lies in (where a link could be swapped).
    QStringList paths { target.filePath(), target.absolutePath() };
    const QString givenFolder = QFileInfo(given.absolutePath()).canonicalFilePath();
    // Without a link both folders are the same, so the folder is checked once.
    if (!givenFolder.isEmpty() && !paths.contains(givenFolder))
        paths.append(givenFolder);
    for (const QString& path : paths) {
        const QString problem = entryProblem(path, trustedUser);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}
