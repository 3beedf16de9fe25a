#pragma once

#include "core/PersistentLog.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// Sends every log line through the station's own handler and writer thread into the daily files of a
// folder while it lives, as the program does; lines() reads them back from the files.
class PersistentLogFile {
public:
    explicit PersistentLogFile(const QString& directory)
        : m_directory(directory)
    {
        setPersistentLogDirectory(directory);
        m_previous = qInstallMessageHandler(installPersistentMessageHandler);
        startPersistentLogWriter();
    }
    ~PersistentLogFile() { stop(); }
    PersistentLogFile(const PersistentLogFile&) = delete;
    PersistentLogFile& operator=(const PersistentLogFile&) = delete;

    // Every line written so far, without its time: "INFO text", "WARN text".
    QStringList lines() const
    {
        flushPersistentLog();
        QStringList result;
        const QStringList files = QDir(m_directory).entryList({ QStringLiteral("*.log") }, QDir::Files, QDir::Name);
        for (const QString& name : files) {
            QFile file(QDir(m_directory).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QStringList fileLines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (const QString& line : fileLines) {
                // "yyyy-MM-dd HH:mm:ss.zzz " comes first.
                if (line.size() > 24)
                    result.append(line.mid(24));
            }
        }
        return result;
    }
    // The lines that start with the level and text given.
    QStringList starting(const QString& prefix) const
    {
        QStringList result;
        for (const QString& line : lines()) {
            if (line.startsWith(prefix))
                result.append(line);
        }
        return result;
    }

    // The handler and folder back as they were; the lines stay readable.
    void stop()
    {
        if (m_stopped)
            return;
        m_stopped = true;
        stopPersistentLogWriter();
        qInstallMessageHandler(m_previous);
        setPersistentLogDirectory(QString());
    }

private:
    QString m_directory;
    QtMessageHandler m_previous = nullptr;
    bool m_stopped = false;
};
