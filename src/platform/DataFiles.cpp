#include "DataFiles.h"

#include "BoundedFileRead.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

DataFilePlace dataFilePlace(const QString& path)
{
    struct stat info { };
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || ::lstat(name.constData(), &info) != 0)
        return DataFilePlace::Missing;
    return S_ISREG(info.st_mode) ? DataFilePlace::RegularFile : DataFilePlace::Other;
}

QString damagedCopyPath(const QString& path)
{
    const QString stem
        = path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copyPath = stem;
    // A dangling link there counts as taken too: QFileInfo::exists would not see it.
    for (int n = 2; QFileInfo::exists(copyPath) || QFileInfo(copyPath).isSymLink(); ++n)
        copyPath = stem + QLatin1Char('-') + QString::number(n);
    return copyPath;
}

QString setDamagedFileAside(const QString& path)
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

DataFileObject readDataFileObject(const QString& path, qint64 maxBytes)
{
    DataFileObject file;
    const auto damaged = [&file](const char* reason) {
        file.outcome = DataFileObject::Outcome::Damaged;
        file.damage = reason;
        return file;
    };
    // Looked at without following a link: a link or a folder there is nothing the station wrote.
    switch (dataFilePlace(path)) {
    case DataFilePlace::Missing:
        return file;
    case DataFilePlace::Other:
        return damaged("not-a-regular-file");
    case DataFilePlace::RegularFile:
        break;
    }
    const BoundedFileRead read = readBoundedFile(path, maxBytes);
    switch (read.outcome) {
    case BoundedFileRead::Outcome::Missing:
        return file;
    case BoundedFileRead::Outcome::TooLarge:
        return damaged("too-large");
    case BoundedFileRead::Outcome::NotAFile:
    case BoundedFileRead::Outcome::Unreadable:
        return damaged("unreadable");
    case BoundedFileRead::Outcome::Read:
        break;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return damaged("not-json");
    file.outcome = DataFileObject::Outcome::Read;
    file.object = document.object();
    return file;
}
