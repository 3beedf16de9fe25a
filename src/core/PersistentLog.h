#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>

// Process-wide log files: every Qt message becomes one line of the start-up log
// (until the log directory is known) or of today's "cashier-yyyyMMdd.log".

// The message handler itself; install it with qInstallMessageHandler. While the writer runs, debug and
// info lines are written by its thread a moment later; a warning and worse is written before the call
// returns, with every line logged before it.
void installPersistentMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// A thread that writes the debug and info lines in batches, so that logging does not wait for the
// disk. Lines are formatted there too. The application's quit writes what waits; stopping writes what
// is left, and the program's exit stops it.
void startPersistentLogWriter();
void stopPersistentLogWriter();
// Writes every line logged so far (on quit, before the files are read).
void flushPersistentLog();

// Runs the writer while it lives.
class ScopedPersistentLogWriter {
public:
    ScopedPersistentLogWriter() { startPersistentLogWriter(); }
    ~ScopedPersistentLogWriter() { stopPersistentLogWriter(); }
    ScopedPersistentLogWriter(const ScopedPersistentLogWriter&) = delete;
    ScopedPersistentLogWriter& operator=(const ScopedPersistentLogWriter&) = delete;
};

// Sends further lines to the daily files of path (an empty path: back to the start-up log).
void setPersistentLogDirectory(const QString& path);
QString persistentLogDirectory();

// Appends one line at once (after the lines still waiting); the file stays open for the next line to the same path.
// A file past the size limit moves to its spill file first; the first failed
// write is reported once on standard error. Lines are never split.
void appendLogLine(const QString& filePath, const QString& line);
QString dailyLogFilePath(const QString& directory);
// The daily file of that date ("cashier-yyyyMMdd.log"), alone or in the directory.
QString dailyLogFileName(const QDate& date);
QString dailyLogFilePath(const QString& directory, const QDate& date);
// The folder "logs" under the writable application data location.
QString defaultPersistentLogDirectory();
// In the user's runtime folder when it is private, else the user's cache folder.
QString startupLogFilePath();

void pruneLogsOncePerDay(const QString& directory);
// Removes writable "*.log" files last modified more than 7 days ago.
void pruneOldLogs(const QString& directory);

// One file line for a message at the given local time, secrets already redacted.
QString formatPersistentLogLine(
    QtMsgType type, const QMessageLogContext& context, const QString& message, const QDateTime& now);

// The level a message is written at: Qt's own warnings of a machine without a sound server are that
// machine's state, which the station reports once in its own words, and are written at info.
QtMsgType persistentLogLevel(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Replaces the clock of the log files (tests); an empty function restores the system clock.
void setPersistentLogClock(std::function<QDateTime()> clock);
// How long the writer waits for a burst of lines to pause, and at most (tests); 0 restores the default.
void setPersistentLogWriterDelays(std::chrono::milliseconds quiet, std::chrono::milliseconds maxDelay);
// The size at which a log file moves to its spill file (tests); 0 restores the default.
void setPersistentLogSizeLimit(qint64 bytes);
