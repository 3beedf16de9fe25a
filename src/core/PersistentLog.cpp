#include "PersistentLog.h"

#include "LogRedaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

namespace {

// Everything below lives for the whole process. Nothing that runs under the
// lock may log through Qt, or the handler would deadlock on it.
struct LogState {
    QMutex lock;
    QString directory;
    QDate lastPruneDate;
    std::function<QDateTime()> clock;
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
        appendLogLine(startupLogFilePath(), line);
        return;
    }
    appendLogLine(dailyLogFilePath(directory), line);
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
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream << line << '\n';
    stream.flush();
    file.close();
}

QString dailyLogFilePath(const QString& directory)
{
    return QDir(directory).filePath(
        QStringLiteral("cashier-%1.log").arg(now().date().toString(QStringLiteral("yyyyMMdd"))));
}

QString startupLogFilePath()
{
    return QDir::temp().filePath(QStringLiteral("jglszzq-neijdbx-startup.log"));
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
