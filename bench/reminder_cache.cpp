// The reminder cache: one sync page of 10,000 tasks written with applySyncPage, and listTasks taking
// 500 tasks out of 5,000. Beside it the floor: the same rows through bare QSqlQuery on a file of
// the same tables, indexes and pragmas, payloads as plain JSON (no encryption, no keyed
// source-order token, no task readers, no task map).
#include "BenchTable.h"

#include "platform/LinuxDataProtection.h"
#include "reminders/ReminderCache.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Both caches are bound with this one key. The tokens in task() are literal text and are not
// computed from it.
const QByteArray identityKey(32, '\x5a');

// Builds one task from its index alone, so that the two sides can be given identical rows. Index
// 42 gives id task-000042 and revision 42, and scope store because 42 is no multiple of five;
// index 45 gets merchant. The ids must differ, since the floor's primary key refuses a second row
// with the same partition and id.
QJsonObject task(int index)
{
    const QString id = u"task-%1"_s.arg(index, 6, 10, QLatin1Char('0'));
    return QJsonObject { { u"id"_s, id }, { u"title"_s, u"常客提醒 %1"_s.arg(index) },
        { u"content"_s,
            u"顾客上次要求少冰少糖，结账时记得提醒加一份吸管，并告知本周会员日的满减活动 #%1"_s.arg(index) },
        { u"status"_s, u"active"_s }, { u"scope"_s, index % 5 == 0 ? u"merchant"_s : u"store"_s },
        { u"eventAt"_s, u"2026-12-12T04:00:00Z"_s }, { u"createdAt"_s, u"2026-12-12T04:01:00Z"_s },
        { u"createdStore"_s, QJsonObject { { u"id"_s, u"s1"_s }, { u"name"_s, u"演示一店"_s } } },
        { u"creator"_s, QJsonObject { { u"name"_s, u"收银员"_s }, { u"account"_s, u"cashier01"_s } } },
        { u"createdTerminal"_s, QJsonObject { { u"id"_s, u"T1"_s }, { u"name"_s, u"前台"_s } } },
        { u"sourceOrderId"_s, u"2026121200%1"_s.arg(index, 6, 10, QLatin1Char('0')) }, { u"notes"_s, QJsonArray() },
        { u"hasNotes"_s, false }, { u"canAppend"_s, true }, { u"canDelete"_s, true }, { u"canComplete"_s, true },
        { u"version"_s, 1 }, { u"revision"_s, index },
        { u"identityTokens"_s,
            QJsonArray { QJsonObject { { u"kind"_s, u"wechat_openid"_s },
                { u"token"_s,
                    u"tok%1-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"_s.arg(index, 6, 10, QLatin1Char('0')) } } } } };
}

// The page only adds tasks, as its list of deletions is empty. The cursor c1 is repeated as a
// literal in BareStore::write, so the two have to change together.
QJsonObject syncPage(int count)
{
    QJsonArray upserts;
    for (int i = 0; i < count; ++i)
        upserts.append(task(i));
    return QJsonObject { { u"taskUpserts"_s, upserts }, { u"deletedTaskIds"_s, QJsonArray() },
        { u"nextCursor"_s, u"c1"_s } };
}

// The cache's partition key of the bench's session, which the floor's rows carry too.
QString partitionKey()
{
    // Computed on the first call and then kept. That call comes from the BareStore constructor,
    // before the clock starts, so the timed inserts only bind a ready string. The four parts have
    // to stay the same as those given to bindPartition in main.
    static const QString key = ReminderCache::partitionKeyFor(u"t"_s, u"s"_s, u"f"_s, u"s1|own"_s);
    return key;
}

// Ends the process through qFatal, so no table is printed from a run in which a step failed. It is
// a plain function and not an assert, so the calls passed as its argument also run in release
// builds.
void check(bool ok, const char* what)
{
    if (!ok)
        qFatal("reminder cache bench: %s", what);
}

// The floor: the same three tables with their keys, indexes and foreign keys, the same pragmas and
// the same partition key; the source order id stands in its token, the payload is the plain JSON.
class BareStore {
public:
    // Each store registers its connection under a fresh UUID, because Qt keeps connections in one
    // registry by name and adding the same name again would replace the earlier one.
    explicit BareStore(const QString& path)
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
        database.setDatabaseName(path);
        check(database.open(), "floor open");
        // The driver runs one statement per exec, hence the list. The order matters: the tables
        // come before their indexes, and the partition's row in local_sync_meta comes last but
        // before any write, since with foreign keys on a task cannot be inserted without it.
        for (const QString& statement :
            { u"PRAGMA foreign_keys=ON"_s, u"PRAGMA journal_mode=WAL"_s, u"PRAGMA synchronous=FULL"_s,
                u"PRAGMA busy_timeout=5000"_s,
                u"CREATE TABLE IF NOT EXISTS local_sync_meta(partition_key TEXT NOT NULL PRIMARY KEY,tenant_id TEXT "
                u"NOT NULL,"
                "subject_id TEXT NOT NULL,scope_fingerprint TEXT NOT NULL,cursor TEXT NOT NULL DEFAULT '',"
                "updated_at TEXT NOT NULL)"_s,
                u"CREATE TABLE IF NOT EXISTS local_tasks(partition_key TEXT NOT NULL,id TEXT NOT NULL,"
                "source_order_token TEXT NOT NULL DEFAULT '',status TEXT NOT NULL,scope TEXT NOT NULL,"
                "store_id TEXT NOT NULL,version INTEGER NOT NULL,revision INTEGER NOT NULL,payload BLOB NOT NULL,"
                "PRIMARY KEY(partition_key,id),FOREIGN KEY(partition_key) REFERENCES local_sync_meta(partition_key) "
                "ON DELETE CASCADE)"_s,
                u"CREATE TABLE IF NOT EXISTS local_task_identities(partition_key TEXT NOT NULL,task_id TEXT NOT NULL,"
                "identity_kind TEXT NOT NULL,match_token TEXT NOT NULL,PRIMARY KEY(partition_key,task_id,identity_kind,"
                "match_token),FOREIGN KEY(partition_key,task_id) REFERENCES local_tasks(partition_key,id) ON DELETE CASCADE)"_s,
                u"CREATE INDEX IF NOT EXISTS idx_local_identity_match ON "
                u"local_task_identities(partition_key,identity_kind,"
                "match_token,task_id)"_s,
                u"CREATE INDEX IF NOT EXISTS idx_local_tasks_status_store ON local_tasks(partition_key,status,scope,store_id)"_s,
                u"CREATE INDEX IF NOT EXISTS idx_local_tasks_source_order ON "
                u"local_tasks(partition_key,source_order_token,"
                "revision DESC)"_s,
                u"INSERT OR IGNORE INTO local_sync_meta VALUES('%1','t','s','f','','2026-12-12T12:00:00.000Z')"_s.arg(
                    partitionKey()) }) {
            QSqlQuery query(database);
            check(query.exec(statement), "floor schema");
        }
    }
    // A connection should have no handles or queries left when it is removed. That holds here
    // because the constructor and the methods keep theirs in local variables and store only the
    // name.
    ~BareStore() { QSqlDatabase::removeDatabase(m_name); }

    // Writes the whole page in one transaction, so the commit is paid for once and not per row.
    // The inserts are plain ones: the same page written twice to one file would fail on the
    // primary key and end the bench.
    void write(const QJsonObject& page)
    {
        QSqlDatabase database = QSqlDatabase::database(m_name);
        QSqlQuery begin(database);
        // IMMEDIATE takes the write lock here and not at the first insert.
        check(begin.exec(u"BEGIN IMMEDIATE"_s), "floor begin");
        QSqlQuery insertTask(database);
        // Prepared once, so each row costs only its binds and one run. The INSERT names no
        // columns, so bind positions 0 to 8 follow the column order of CREATE TABLE local_tasks; a
        // column added or moved there has to be followed here.
        check(insertTask.prepare(u"INSERT INTO local_tasks VALUES(?,?,?,?,?,?,?,?,?)"_s), "floor prepare");
        QSqlQuery insertIdentity(database);
        check(insertIdentity.prepare(u"INSERT INTO local_task_identities VALUES(?,?,?,?)"_s), "floor prepare");
        for (const QJsonValue& value : page.value(u"taskUpserts"_s).toArray()) {
            const QJsonObject task = value.toObject();
            const QString id = task.value(u"id"_s).toString();
            insertTask.bindValue(0, partitionKey());
            insertTask.bindValue(1, id);
            insertTask.bindValue(2, task.value(u"sourceOrderId"_s).toString());
            insertTask.bindValue(3, task.value(u"status"_s).toString());
            insertTask.bindValue(4, task.value(u"scope"_s).toString());
            insertTask.bindValue(5, task.value(u"createdStore"_s).toObject().value(u"id"_s).toString());
            insertTask.bindValue(6, task.value(u"version"_s).toInteger());
            insertTask.bindValue(7, task.value(u"revision"_s).toInteger());
            // The JSON is serialised inside the timed write, so the floor includes the cost of
            // making the payload and not only of storing it.
            insertTask.bindValue(8, QJsonDocument(task).toJson(QJsonDocument::Compact));
            check(insertTask.exec(), "floor insert");
            // The identities follow their task because their foreign key points at the row just
            // inserted.
            for (const QJsonValue& token : task.value(u"identityTokens"_s).toArray()) {
                insertIdentity.bindValue(0, partitionKey());
                insertIdentity.bindValue(1, id);
                insertIdentity.bindValue(2, token.toObject().value(u"kind"_s).toString());
                insertIdentity.bindValue(3, token.toObject().value(u"token"_s).toString());
                check(insertIdentity.exec(), "floor identity");
            }
        }
        QSqlQuery cursor(database);
        // Belongs to the same transaction as the tasks, so the stored cursor can never be ahead of
        // the rows it stands for.
        check(cursor.exec(u"UPDATE local_sync_meta SET cursor='c1' WHERE partition_key='%1'"_s.arg(partitionKey())),
            "floor cursor");
        // The commit falls inside the timed part. With synchronous=FULL the log is synced to disk
        // here, which is part of what a durable page costs.
        QSqlQuery commit(database);
        check(commit.exec(u"COMMIT"_s), "floor commit");
    }

    // Returns the newest active tasks first, fewer than limit if fewer match. The statement has
    // its own cap of 5000, so a larger limit yields no more than that.
    QJsonArray list(int limit)
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        // Lets the query drop each row once it has been read instead of keeping it for moving
        // back.
        query.setForwardOnly(true);
        // The store filter has three branches: 'shared' picks the tasks of merchant scope, and any
        // other non-empty value picks by store_id. Its placeholders are positional, so the one
        // filter value has to be bound four times, after the partition and the status.
        check(query.prepare(u"SELECT payload FROM local_tasks WHERE partition_key=? AND status=? AND (?='' OR "
                            "(?='shared' AND scope='merchant') OR (?<>'shared' AND store_id=?)) ORDER BY revision DESC "
                            "LIMIT 5000"_s),
            "floor list prepare");
        query.addBindValue(partitionKey());
        query.addBindValue(u"active"_s);
        for (int i = 0; i < 4; ++i)
            query.addBindValue(u""_s);
        check(query.exec(), "floor list");
        QJsonArray tasks;
        // The size is tested before next(), so no row is fetched beyond the limit. With 500 wanted
        // out of 5,000, only 500 payloads are parsed.
        while (tasks.size() < limit && query.next())
            tasks.append(QJsonDocument::fromJson(query.value(0).toByteArray()).object());
        return tasks;
    }

private:
    QString m_name;
};

double msSince(double start)
{
    return (bench::nowSeconds() - start) * 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before it can load the SQLite driver plugin.
    QCoreApplication app(argc, argv);
    // Keeps the cost of info messages out of the timings.
    QLoggingCategory::setFilterRules(u"cashier.*.info=false"_s);
    const bench::Options options = bench::parseOptions(argc, argv);
    // Declared before the list cache and its floor store, and so destroyed after them: their files
    // are closed before the folder is deleted.
    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");
    auto protection = std::make_shared<LinuxDataProtection>(dir.filePath(u"data-protection.key"_s));

    const int pageSize = options.quick ? 1000 : 10000;
    const QJsonObject page = syncPage(pageSize);
    // The two take turns, so that a machine whose load changes meanwhile weighs on both alike.
    bench::Figure ours { u"ReminderCache::applySyncPage"_s, u"ms"_s, {}, false };
    bench::Figure floor { u"bare QSqlQuery, plain JSON"_s, u"ms"_s, {}, false };
    // Each run opens new files, ours-0 and floor-0, then ours-1 and floor-1, so every sample
    // writes into empty tables.
    for (int run = 0; run < options.repetitions; ++run) {
        {
            // The inner block destroys the cache before the floor's turn, so closing it falls into
            // neither sample. Opening and binding are done before the clock starts.
            ReminderCache cache(dir.filePath(u"ours-%1.sqlite3"_s.arg(run)), protection);
            check(
                cache.isOpen() && cache.bindPartition(u"t"_s, u"s"_s, u"f"_s, identityKey, u"s1|own"_s), "cache open");
            const double start = bench::nowSeconds();
            check(cache.applySyncPage(page, false), "applySyncPage");
            ours.samples.append(msSince(start));
        }
        BareStore store(dir.filePath(u"floor-%1.sqlite3"_s.arg(run)));
        const double start = bench::nowSeconds();
        store.write(page);
        floor.samples.append(msSince(start));
    }
    bench::printTable(u"Reminder cache: one sync page of %1 tasks (1 identity each) in one transaction"_s.arg(pageSize),
        ours, floor, u"at most 2x the floor"_s);

    const int stored = options.quick ? 500 : 5000;
    const int wanted = options.quick ? 50 : 500;
    const QJsonObject listPage = syncPage(stored);
    ReminderCache cache(dir.filePath(u"list-ours.sqlite3"_s), protection);
    check(cache.isOpen() && cache.bindPartition(u"t"_s, u"s"_s, u"f"_s, identityKey, u"s1|own"_s), "cache open");
    check(cache.applySyncPage(listPage, false), "list page");
    BareStore store(dir.filePath(u"list-floor.sqlite3"_s));
    store.write(listPage);
    // The timed loops below throw their results away, so the sizes are checked here. These calls
    // also serve as an untimed first run for both sides.
    check(cache.listTasks(QString(), QString(), QString(), wanted).size() == wanted
            && store.list(wanted).size() == wanted,
        "both lists hold the wanted tasks");
    const auto timed = [](const std::function<void()>& work) {
        const double start = bench::nowSeconds();
        work();
        return msSince(start);
    };
    // Several lists per sample, so that a sample is long enough to time; the two take turns.
    const int listsPerSample = 20;
    bench::Figure oursList { u"ReminderCache::listTasks"_s, u"ms"_s, {}, false };
    bench::Figure floorList { u"bare QSqlQuery, plain JSON"_s, u"ms"_s, {}, false };
    for (int run = 0; run < options.repetitions; ++run) {
        // The sample is the mean of its 20 lists: 40 ms for the batch is stored as 2 ms.
        oursList.samples.append(timed([&] {
            for (int i = 0; i < listsPerSample; ++i)
                cache.listTasks(QString(), QString(), QString(), wanted);
        }) / listsPerSample);
        floorList.samples.append(timed([&] {
            for (int i = 0; i < listsPerSample; ++i)
                store.list(wanted);
        }) / listsPerSample);
    }
    bench::printTable(u"Reminder cache: listTasks of %1 out of %2 active tasks, newest first"_s.arg(wanted).arg(stored),
        oursList, floorList, u"at most 2x the floor"_s);
    return 0;
}
