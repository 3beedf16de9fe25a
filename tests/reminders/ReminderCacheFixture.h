#pragma once

#include "reminders/ReminderCache.h"
#include "reminders/ReminderRecords.h"

#include <QByteArray>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

// What the cache tests share: the sqlite3 tool as the file's second reader, and tasks as the
// reminder service sends them.
namespace reminderfixture {

inline const QByteArray identityKey
    = QByteArray::fromHex("8f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeeff");

// The output of the sqlite3 tool for one statement, trimmed; "error: …" when it fails.
inline QString sqlite(const QString& database, const QString& statement)
{
    QProcess tool;
    tool.start(QStringLiteral("sqlite3"), { QStringLiteral("-batch"), database, statement });
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return QStringLiteral("error: ") + QString::fromUtf8(tool.readAllStandardError());
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

inline int sqliteCount(const QString& database, const QString& table, const QString& where = QString())
{
    return sqlite(database,
        QStringLiteral("SELECT count(*) FROM %1%2")
            .arg(table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}

inline QJsonObject task(const QJsonValue& id, const QString& status = QStringLiteral("active"),
    const QString& scope = QStringLiteral("store"), const QString& storeId = QStringLiteral("s1"), qint64 revision = 1,
    const QJsonArray& identityTokens = {}, const QString& sourceOrderId = QStringLiteral("20261212000042"))
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("title"), QStringLiteral("常客") },
        { QStringLiteral("content"), QStringLiteral("顾客要少冰，记得加一份吸管") },
        { QStringLiteral("status"), status }, { QStringLiteral("scope"), scope },
        { QStringLiteral("createdStore"),
            QJsonObject { { QStringLiteral("id"), storeId }, { QStringLiteral("name"), QStringLiteral("一店") } } },
        { QStringLiteral("sourceOrderId"), sourceOrderId }, { QStringLiteral("version"), 3 },
        { QStringLiteral("revision"), revision }, { QStringLiteral("identityTokens"), identityTokens },
        { QStringLiteral("futureMember"), QStringLiteral("kept") } };
}

inline QJsonObject identity(const QString& kind, const QString& token)
{
    return QJsonObject { { QStringLiteral("kind"), kind }, { QStringLiteral("token"), token } };
}

inline QJsonObject page(
    const QJsonArray& upserts, const QJsonArray& deleted = {}, const QString& nextCursor = QString())
{
    QJsonObject result { { QStringLiteral("taskUpserts"), upserts }, { QStringLiteral("deletedTaskIds"), deleted } };
    if (!nextCursor.isEmpty())
        result.insert(QStringLiteral("nextCursor"), nextCursor);
    return result;
}

// The result of a page written on the pool. A page of 2000 tasks takes over 30 s in a sanitizer
// build on a busy machine: the bound is one that only a hung writer reaches.
inline ReminderSyncWriteResult waitForResult(const QFuture<ReminderSyncWriteResult>& future)
{
    QFutureWatcher<ReminderSyncWriteResult> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    if (!future.isFinished())
        finished.wait(280000);
    return future.isFinished() ? future.result()
                               : ReminderSyncWriteResult { false, {}, QStringLiteral("still running") };
}

// Every byte the database has on disk, its write-ahead log included. Read by another process: a
// descriptor of the file opened and closed in this one would drop SQLite's locks on it.
inline QByteArray fileBytes(const QString& database)
{
    QStringList files;
    for (const QString& path : { database, database + QStringLiteral("-wal") }) {
        if (QFile::exists(path))
            files.append(path);
    }
    QProcess cat;
    cat.start(QStringLiteral("cat"), files);
    if (files.isEmpty() || !cat.waitForFinished(30000) || cat.exitCode() != 0)
        return {};
    return cat.readAllStandardOutput();
}

} // namespace reminderfixture
