#include "PersistentLog.h"

#include "LogRedaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A busy day writes a few MiB; a runaway loop must not fill the disk.
constexpr qint64 defaultSizeLimit = 32LL * 1024 * 1024;

// Everything below lives for the whole process. Nothing that runs under the
// lock may log through Qt, or the handler would deadlock on it.
struct LogState {
    QMutex lock;
    QString directory;
    QDate lastPruneDate;
    std::function<QDateTime()> clock;
    // The file of the last line, kept open: opening and closing it for every
    // line cost more than the rest of the logging together.
    QFile file;
    QString filePath;
    // The open file's identity, to notice when its name has come to mean another file.
    dev_t fileDevice = 0;
    ino_t fileInode = 0;
    qint64 fileSize = 0;
    qint64 sizeLimit = defaultSizeLimit;
    bool failureReported = false;
};

LogState& state()
{
    static LogState instance;
    return instance;
}

QDateTime now()
{
    // Read without the lock: tests set the clock before any logging they check.
    const auto& clock = state().clock;
    return clock ? clock() : QDateTime::currentDateTime();
}

const char* levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
        return "CRITICAL";
    case QtFatalMsg:
        return "FATAL";
    case QtInfoMsg:
        break;
    }
    return "INFO";
}

void pruneLogsOncePerDayLocked(const QString& directory)
{
    const QDate today = now().date();
    if (state().lastPruneDate == today)
        return;
    state().lastPruneDate = today;
    pruneOldLogs(directory);
}

// A file-size limit (ulimit -f) would otherwise end the whole station with
// SIGXFSZ at the first write past it; ignored, the write just fails.
void ignoreFileSizeSignal()
{
#ifdef SIGXFSZ
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
#endif
}

// Lines are lost when the disk is full or the folder is gone; say so once on
// the console (the log itself cannot carry it) until a line gets through again.
void reportFailureLocked(const QString& filePath, const QString& reason)
{
    LogState& s = state();
    if (s.failureReported)
        return;
    s.failureReported = true;
    std::fprintf(stderr, "persistent log write failed path=%s reason=%s\n", QFile::encodeName(filePath).constData(),
        reason.toLocal8Bit().constData());
    std::fflush(stderr);
}

// A log file for appending that only this user can read. A link standing in
// its place is not followed, and a file of another user is not written to.
int openOwnLogFile(const QString& filePath, struct stat& info, QString* reason)
{
    const int fd = ::open(QFile::encodeName(filePath).constData(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        *reason = QStringLiteral("not a regular file of this user");
        return -1;
    }
    // A file left with wider bits (by an older build or by hand) is narrowed.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::fchmod(fd, S_IRUSR | S_IWUSR);
    return fd;
}

bool openLocked(const QString& filePath)
{
    LogState& s = state();
    // Reopened when the day (or the folder) changes, and when the file was
    // removed, moved away or replaced while open.
    if (s.file.isOpen() && s.filePath == filePath) {
        struct stat named { };
        if (::lstat(QFile::encodeName(filePath).constData(), &named) == 0 && named.st_dev == s.fileDevice
            && named.st_ino == s.fileInode)
            return true;
    }
    s.file.close();
    s.filePath.clear();
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        reportFailureLocked(filePath, QStringLiteral("cannot create folder"));
        return false;
    }
    ignoreFileSizeSignal();
    QString reason;
    struct stat info { };
    const int fd = openOwnLogFile(filePath, info, &reason);
    if (fd < 0) {
        reportFailureLocked(filePath, reason);
        return false;
    }
    // Unbuffered: every line reaches the file at once, as if flushed.
    if (!s.file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered,
            QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        reportFailureLocked(filePath, s.file.errorString());
        return false;
    }
    s.filePath = filePath;
    s.fileDevice = info.st_dev;
    s.fileInode = info.st_ino;
    s.fileSize = s.file.size();
    return true;
}

// A folder that only this user can enter, as the session's runtime folder is.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat info { };
    return path.startsWith('/') && ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// Today's file grew past the limit: it becomes the spill file ("-1" before
// ".log", replacing an older spill) and a new file starts, so a day keeps at
// most twice the limit and the newest lines.
void rotateLocked(const QString& filePath)
{
    LogState& s = state();
    s.file.close();
    s.filePath.clear();
    const QFileInfo info(filePath);
    const QString spill = info.dir().filePath(info.completeBaseName() + QStringLiteral("-1.") + info.suffix());
    QFile::remove(spill);
    QFile::rename(filePath, spill);
}

void appendLineLocked(const QString& filePath, const QString& line)
{
    LogState& s = state();
    if (!openLocked(filePath))
        return;
    const QByteArray bytes = line.toUtf8() + '\n';
    if (s.fileSize > 0 && s.fileSize + bytes.size() > s.sizeLimit) {
        rotateLocked(filePath);
        if (!openLocked(filePath))
            return;
    }
    const qint64 written = s.file.write(bytes);
    if (written != bytes.size()) {
        reportFailureLocked(filePath, s.file.errorString());
        // Cut a partial line away, so the next one starts on a line of its own.
        if (written > 0)
            s.file.resize(s.fileSize);
        s.file.close();
        s.filePath.clear();
        return;
    }
    s.fileSize += written;
    s.failureReported = false;
}

} // namespace

QString formatPersistentLogLine(
    QtMsgType type, const QMessageLogContext& context, const QString& message, const QDateTime& time)
{
    QString line = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QLatin1Char(' ')
        + QLatin1String(levelWord(type)) + QLatin1Char(' ') + redactLogSecrets(message);
    if (context.file && *context.file && context.line > 0)
        line += QStringLiteral(" (%1:%2)").arg(QString::fromUtf8(context.file)).arg(context.line);
    return line;
}

void installPersistentMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const QString line = formatPersistentLogLine(type, context, message, now());
    QMutexLocker locker(&state().lock);
    const QString directory = state().directory;
    if (directory.isEmpty()) {
        appendLineLocked(startupLogFilePath(), line);
        return;
    }
    appendLineLocked(dailyLogFilePath(directory), line);
    pruneLogsOncePerDayLocked(directory);
}

void setPersistentLogDirectory(const QString& path)
{
    QMutexLocker locker(&state().lock);
    state().directory = QDir::cleanPath(path);
    if (state().directory.isEmpty())
        return;
    QDir().mkpath(state().directory);
    pruneLogsOncePerDayLocked(state().directory);
}

QString persistentLogDirectory()
{
    QMutexLocker locker(&state().lock);
    return state().directory;
}

void appendLogLine(const QString& filePath, const QString& line)
{
    QMutexLocker locker(&state().lock);
    appendLineLocked(filePath, line);
}

QString dailyLogFilePath(const QString& directory)
{
    return dailyLogFilePath(directory, now().date());
}

QString dailyLogFileName(const QDate& date)
{
    return QStringLiteral("cashier-%1.log").arg(date.toString(QStringLiteral("yyyyMMdd")));
}

QString dailyLogFilePath(const QString& directory, const QDate& date)
{
    return QDir(directory).filePath(dailyLogFileName(date));
}

QString defaultPersistentLogDirectory()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("logs"));
}

QString startupLogFilePath()
{
    // Never the shared temporary folder, where another user could read the log or plant
    // a link in its place. Qt's own runtime-folder lookup is not used: it may warn, and
    // this runs inside the message handler.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    QString folder = isPrivateFolder(runtime) ? QFile::decodeName(runtime) : QString();
    // The generic cache folder: the application's own is named only later in the start.
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir(folder).filePath(QStringLiteral("jglszzq-neijdbx-startup.log"));
}

void pruneLogsOncePerDay(const QString& directory)
{
    QMutexLocker locker(&state().lock);
    pruneLogsOncePerDayLocked(directory);
}

void pruneOldLogs(const QString& directory)
{
    const QDir dir(directory);
    if (directory.isEmpty() || !dir.exists())
        return;
    const QDateTime cutOff = now().addDays(-7);
    const QFileInfoList entries
        = dir.entryInfoList({ QStringLiteral("*.log") }, QDir::Files | QDir::Writable, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // A file without any write bit counts as read-only even where the user
        // (root) could write it anyway, like the Windows read-only attribute.
        if (!(entry.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther)))
            continue;
        if (entry.lastModified() < cutOff)
            QFile::remove(entry.absoluteFilePath());
    }
}

void setPersistentLogClock(std::function<QDateTime()> clock)
{
    QMutexLocker locker(&state().lock);
    state().clock = std::move(clock);
}

void setPersistentLogSizeLimit(qint64 bytes)
{
    QMutexLocker locker(&state().lock);
    state().sizeLimit = bytes > 0 ? bytes : defaultSizeLimit;
}
