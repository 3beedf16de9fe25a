#pragma once

#include <QDateTime>
#include <QFileInfoList>
#include <QString>
#include <QStringList>

// Where settings backups go and how they are named and found.

// The folders searched and written by default, most preferred first; nothing is created.
QStringList backupDirectoryCandidates();
// Appends the cleaned path unless it is empty or already listed (case-sensitive).
void appendUniqueCleanPath(QStringList& paths, const QString& path);
// "jglszzq-neijdbx-backup-yyyyMMdd-HHmmss.json" for the given local time.
QString defaultBackupFileName(const QDateTime& now = QDateTime::currentDateTime());
// The current and the older naming of backup files.
QStringList backupNameFilters();
// Readable backups of every candidate folder, each once, newest first.
QFileInfoList listBackupFiles();
// The file an export writes: a new file in the default folder, in a named
// folder, or the named file (a file URL is accepted, ".json" added when there is no suffix).
QString resolveBackupExportPath(const QString& destinationPath);
