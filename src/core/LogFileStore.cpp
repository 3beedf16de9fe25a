#include "LogFileStore.h"

#include "LogRedaction.h"
#include "PersistentLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint64 copyChunkBytes = 256 * 1024;

// Log files may be tens of MiB each: they are copied in pieces, never read whole.
bool appendFileContent(QFile& source, QFile& target)
{
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(copyChunkBytes);
        if (chunk.isEmpty())
            return source.error() == QFileDevice::NoError;
        if (target.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

// A file without any write bit counts as read-only even where the user (root)
// could replace it anyway, like the Windows read-only attribute.
bool readOnlyFile(const QFileInfo& info)
{
    return !(info.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));
}

} // namespace

LogFileStore::LogFileStore(const QString& directory)
    : m_directory(QDir::cleanPath(directory))
{
}

bool LogFileStore::ensureDirectory()
{
    // An empty path would mean the working folder: never a log folder.
    if (!m_directory.isEmpty() && (QDir(m_directory).exists() || QDir().mkpath(m_directory)))
        return true;
    m_lastError = QStringLiteral("无法创建日志目录");
    return false;
}

QString LogFileStore::todayLogPath(const QDate& date) const
{
    return dailyLogFilePath(m_directory, date);
}

bool LogFileStore::appendLine(const QString& line, const QDate& date)
{
    m_lastError.clear();
    // After the lines the writer still holds, as it was logged after them.
    flushPersistentLog();
    if (!ensureDirectory())
        return false;
    QFile file(todayLogPath(date));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        m_lastError = file.errorString();
        return false;
    }
    // One write of the whole line: the log writer appends to the same file without
    // our lock, so lines may interleave but never split.
    const QByteArray bytes = redactLogSecrets(line).toUtf8() + '\n';
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        m_lastError = file.errorString();
        return false;
    }
    return true;
}

bool LogFileStore::ensureTargetFolder(const QString& targetPath)
{
    const QString folder = QFileInfo(targetPath).absolutePath();
    if (QDir(folder).exists() || QDir().mkpath(folder))
        return true;
    m_lastError = QStringLiteral("无法创建导出目录");
    return false;
}

bool LogFileStore::exportAllLogs(const QString& targetPath)
{
    m_lastError.clear();
    flushPersistentLog();
    if (!ensureDirectory() || !ensureTargetFolder(targetPath))
        return false;
    QFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        m_lastError = target.errorString();
        return false;
    }
    const QString targetAbsolute = QFileInfo(targetPath).absoluteFilePath();
    QFileInfoList files;
    const QFileInfoList entries
        = QDir(m_directory)
              .entryInfoList({ QStringLiteral("*.log") }, QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // An export written into the log folder must not read itself.
        if (entry.absoluteFilePath() != targetAbsolute)
            files.append(entry);
    }
    if (files.isEmpty()) {
        m_lastError = QStringLiteral("日志文件不存在");
        return false;
    }
    for (const QFileInfo& entry : files) {
        bool written = target.write(QStringLiteral("===== %1 =====\n").arg(entry.fileName()).toUtf8()) >= 0;
        QFile source(entry.absoluteFilePath());
        if (source.open(QIODevice::ReadOnly)) {
            if (!appendFileContent(source, target)) {
                m_lastError = target.error() != QFileDevice::NoError ? target.errorString() : source.errorString();
                return false;
            }
            written = written && target.write("\n") == 1;
        } else {
            written = written
                && target.write((QStringLiteral("无法读取日志文件：") + source.errorString()).toUtf8() + "\n\n") >= 0;
        }
        if (!written) {
            m_lastError = target.errorString();
            return false;
        }
    }
    if (!target.flush()) {
        m_lastError = target.errorString();
        return false;
    }
    return true;
}

bool LogFileStore::exportTodayLog(const QString& targetPath, const QDate& date)
{
    m_lastError.clear();
    flushPersistentLog();
    const QString source = todayLogPath(date);
    if (!QFileInfo(source).isFile()) {
        m_lastError = QStringLiteral("日志文件不存在");
        return false;
    }
    if (!ensureTargetFolder(targetPath))
        return false;
    const QFileInfo target(targetPath);
    if (target.exists()) {
        if (readOnlyFile(target) || !QFile::remove(targetPath)) {
            m_lastError = QStringLiteral("无法覆盖已存在的导出文件");
            return false;
        }
    }
    if (!QFile::copy(source, targetPath)) {
        m_lastError = QStringLiteral("日志导出失败");
        return false;
    }
    return true;
}
