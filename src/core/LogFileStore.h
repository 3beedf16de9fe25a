#pragma once

#include <QDate>
#include <QString>

// The station's log folder as files: appends lines to a day's file, joins every
// log file into one export file and copies one day's file. Failures leave a
// Chinese text in lastError(); every operation clears it first.
class LogFileStore {
public:
    explicit LogFileStore(const QString& directory);

    QString directory() const { return m_directory; }
    QString lastError() const { return m_lastError; }

    bool ensureDirectory();
    QString todayLogPath(const QDate& date) const;
    // Appends the line (secrets masked as the log writer masks them) to that day's file.
    bool appendLine(const QString& line, const QDate& date);
    // Every readable "*.log" file in name order, each under "===== <name> =====".
    bool exportAllLogs(const QString& targetPath);
    // Copies that day's file, replacing an earlier export of the same name.
    bool exportTodayLog(const QString& targetPath, const QDate& date);

private:
    bool ensureTargetFolder(const QString& targetPath);

    QString m_directory;
    QString m_lastError;
};
