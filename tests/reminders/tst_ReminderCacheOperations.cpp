/*
 * Runs ReminderCache against a real SQLite file and checks it three ways: through return values,
 * through the tasks it lists or loads, and through SQL run directly on the file. Before each test
 * a new directory, clock, protection and cache are set up and one partition is bound, so a test
 * starts from an empty, bound cache. The asynchronous tests start a page write, call the cache
 * while that write is under way, then wait for the result and flush what was held back. Writing a
 * page to the file and taking it into memory are separate steps, and the partition key in the
 * write result ties them together. Expiry tests move the fake clock and bind again, because
 * binding is what purges old rows.
 */
#include "ReminderCacheFixture.h"

#include "FakeClock.h"
#include "FakeDataProtection.h"

#include <QFutureWatcher>
#include <QJsonDocument>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <mutex>

using namespace reminderfixture;

namespace {

// The fake data protection, noting every thread that opened the key through it.
class ThreadNotingProtection final : public DataProtection {
public:
    // Takes the lock but notes no thread: only opening a blob counts, so a thread that merely
    // protects one does not show up in takeThreads().
    std::optional<QByteArray> protect(
        const QByteArray& plain, const QByteArray& entropy, const QString& description) override
    {
        // The lock covers the call into m_fake as well, since the test's thread and the writer's
        // pool thread both reach this one object.
        std::lock_guard lock(m_mutex);
        return m_fake.protect(plain, entropy, description);
    }
    std::optional<QByteArray> unprotect(const QByteArray& blob, const QByteArray& entropy) override
    {
        std::lock_guard lock(m_mutex);
        m_threads.insert(QThread::currentThread());
        return m_fake.unprotect(blob, entropy);
    }
    // Hands over the threads noted so far and leaves the set empty, so two calls bracket a stretch
    // of work: the first discards earlier openings, the second reports those in between.
    QSet<QThread*> takeThreads()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_threads, {});
    }

private:
    std::mutex m_mutex;
    FakeDataProtection m_fake;
    // The pointers are only compared, not dereferenced, so it does not matter if a pool thread has
    // ended by the time the set is examined.
    QSet<QThread*> m_threads;
};

// Keeps the order of the array, so comparing the result with a list checks the sorting as well as
// which tasks were found.
QStringList ids(const QJsonArray& tasks)
{
    QStringList result;
    for (const QJsonValue& value : tasks)
        result.append(reminderIdText(value.toObject().value(QStringLiteral("id"))));
    return result;
}

// Expected from two places: a sync page holding a task without its scope, and saveTask() given a
// task with an empty id.
const QString incompleteTask = QStringLiteral("服务端返回的提醒任务数据不完整");

} // namespace

class tst_ReminderCacheOperations : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, and skips the test if a
    // check in here fails. Replacing m_dir removes the directory of the test before, whose cache
    // cleanup() has already closed.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("cache.sqlite3"));
        // A fixed start in UTC lets tests compare stored timestamps as exact text: 60000 ms later
        // the file must say 12:01:00.000Z.
        m_clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC));
        m_protection = std::make_shared<ThreadNotingProtection>();
        // The test keeps its own pointers to the protection and the clock, so it can question or
        // move them while the cache uses them, and can hand the same two to a second cache on the
        // same file.
        m_cache = std::make_unique<ReminderCache>(m_path, m_protection, m_clock);
        QVERIFY2(m_cache->isOpen(), qPrintable(m_cache->lastError()));
        QVERIFY(bind(QStringLiteral("fp-1")));
    }

    // Also runs after a failed test. The cache has to let go of the database file before init()
    // deletes the directory around it; resetting it also waits for a page still being written.
    void cleanup() { m_cache.reset(); }

    void aSyncPageIsWrittenOnAPoolThread()
    {
        QJsonArray upserts;
        // The checks below expect the payment to be held back, so the page must still be in work
        // when it arrives. 2000 tasks with one identity each give the writer enough to do.
        for (int i = 0; i < 2000; ++i)
            upserts.append(task(QStringLiteral("t%1").arg(i), QStringLiteral("active"), QStringLiteral("store"),
                QStringLiteral("s1"), i,
                { identity(QStringLiteral("wechat_openid"), QStringLiteral("tok-%1").arg(i)) }));
        const QJsonObject syncPage = page(upserts, {}, QStringLiteral("c1"));
        // Drops the threads noted during init(). Without this the test's own thread could be in
        // the set and the check for exactly one foreign thread would fail.
        m_protection->takeThreads();
        const QFuture<ReminderSyncWriteResult> future = m_cache->applySyncAsync(syncPage, false);
        // A payment handled meanwhile does not wait for the page's write lock: it waits in memory.
        QStringList alerted;
        // Starts as the opposite of the expected answer, so the check for false shows that the
        // call really set it.
        bool handled = true;
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P1"), { QStringLiteral("t1") }, &alerted, &handled));
        QCOMPARE(alerted, QStringList { QStringLiteral("t1") });
        QVERIFY(!handled);
        QVERIFY(m_cache->hasDeferredWrites());
        const ReminderSyncWriteResult result = waitForResult(future);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.error, QString());
        // The result names the partition the page was written to. The caller passes that key on to
        // applySyncPageToMemory(), which compares it with the partition bound by then.
        QCOMPARE(result.partitionKey, m_cache->partitionKey());
        // The writer opened the file and its key on a thread of its own.
        const QSet<QThread*> threads = m_protection->takeThreads();
        // One thread in total, and not this one: neither starting the page nor recording the
        // payment meanwhile opened the key on the calling thread.
        QCOMPARE(threads.size(), 1);
        QVERIFY(!threads.contains(QThread::currentThread()));
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_tasks")), 2000);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_task_identities")), 2000);
        // A finished page does not bring the waiting payment with it. The row appears only after
        // flushDeferredWrites(), where the count goes from 0 to 1.
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_handled_payments")), 0);
        QVERIFY(m_cache->flushDeferredWrites());
        QVERIFY(!m_cache->hasDeferredWrites());
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_handled_payments")), 1);
        QCOMPARE(m_cache->syncCursor(), QStringLiteral("c1"));

        // The GUI instance takes the page into its task map only when told.
        QVERIFY(sqlite(m_path, QStringLiteral("DELETE FROM local_tasks WHERE id='t7'")).isEmpty());
        // With the row of t7 deleted behind the cache's back, the file can no longer supply it. If
        // loadTask() returns it later, it must have come from the page taken into memory.
        QCOMPARE(m_cache->loadTask(QStringLiteral("t7")), QJsonObject());
        // A key that is not the bound one makes the call do nothing. This keeps a page that
        // finishes after a change of account out of the new account's task map.
        m_cache->applySyncPageToMemory(syncPage, QStringLiteral("another partition"), false);
        QCOMPARE(m_cache->loadTask(QStringLiteral("t7")), QJsonObject());
        m_cache->applySyncPageToMemory(syncPage, result.partitionKey, false);
        // Task t7 was appended with i = 7, so index 7 of the page is the object expected back,
        // unchanged member for member.
        QCOMPARE(m_cache->loadTask(QStringLiteral("t7")), upserts.at(7).toObject());
    }

    // While a page is written, handled payments are answered from the file and from what waits, and
    // reach the file with the next write after the page: each alert once, nothing lost.
    void handledPaymentsWaitForTheWriterInMemory()
    {
        QStringList alerted;
        bool handled = true;
        // P0 is recorded before any page is under way and so goes straight to the file. It stands
        // for a payment the cache must recognise from there while the writer is busy.
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P0"), { QStringLiteral("t1") }, &alerted, &handled));
        const PaymentIdentityTokens tokens { { QStringLiteral("wechat_openid"), QStringLiteral("tok") } };
        // Gives the later removePendingMatch() a row to delete, so that a deletion is held back
        // too and not only insertions.
        QVERIFY(m_cache->savePendingMatch(QStringLiteral("P2"), tokens, QStringLiteral("s1")));
        QJsonArray upserts;
        for (int i = 0; i < 2000; ++i)
            upserts.append(task(QStringLiteral("t%1").arg(i)));
        const QFuture<ReminderSyncWriteResult> future = m_cache->applySyncAsync(page(upserts), false);

        // Offers another task, t9, for a payment already handled. The answer depends on the
        // payment alone, so t9 gets no receipt, as the list of receipts at the end shows.
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P0"), { QStringLiteral("t9") }, &alerted, &handled));
        QVERIFY2(handled, "handled before, on file");
        // t2 is given twice but alerted once, and the order of first appearance is kept: t2, t3,
        // t2 becomes t2, t3.
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P2"),
            { QStringLiteral("t2"), QStringLiteral("t3"), QStringLiteral("t2") }, &alerted, &handled));
        QVERIFY(!handled);
        QCOMPARE(alerted, (QStringList { QStringLiteral("t2"), QStringLiteral("t3") }));
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P2"), { QStringLiteral("t4") }, &alerted, &handled));
        QVERIFY2(handled, "handled a moment ago, waiting in memory");
        // The list still held t2 and t3 from the call before, so an empty one shows that the cache
        // clears it for a payment already handled.
        QCOMPARE(alerted, QStringList());
        QVERIFY(m_cache->removePendingMatch(QStringLiteral("P2")));
        QVERIFY(m_cache->hasDeferredWrites());

        QVERIFY(waitForResult(future).ok);
        // The next write after the page takes what waited along.
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P3"), { QStringLiteral("t5") }, &alerted, &handled));
        QVERIFY(!handled);
        // No explicit flush was made here: recording P3 wrote the held-back receipts of P2 and the
        // removal of its pending match as well.
        QVERIFY(!m_cache->hasDeferredWrites());
        // The inner SELECT sorts the rows before they are joined. The text has neither P0:t9 nor
        // P2:t4, the tasks offered for payments that were already handled, and each remaining pair
        // occurs once.
        QCOMPARE(sqlite(m_path,
                     QStringLiteral("SELECT group_concat(payment_order_id || ':' || task_id, ' ') FROM "
                                    "(SELECT * FROM local_alert_receipts ORDER BY payment_order_id, task_id)")),
            QStringLiteral("P0:t1 P2:t2 P2:t3 P3:t5"));
        // P0 from before the page, P2 from the time of waiting, and P3 from after it.
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_handled_payments")), 3);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_pending_matches")), 0);
    }

    // What waited for a page goes to the partition it was made for, whatever was bound or closed
    // meanwhile, so that the payment is known as handled after a restart.
    void deferredWritesKeepTheirPartition_data()
    {
        // The text picks a branch in the test body. Three of the values are compared there;
        // "close" is not and is reached through the final else, so a misspelt value would also
        // close the cache.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("partitionKept");
        QTest::newRow("another account's partition bound") << QStringLiteral("other tenant") << true;
        QTest::newRow("signed out") << QStringLiteral("clear") << true;
        QTest::newRow("program ended") << QStringLiteral("close") << true;
        // Binding another store's partition deletes the first one with its rows.
        QTest::newRow("another store's partition bound") << QStringLiteral("other store") << false;
    }

    void deferredWritesKeepTheirPartition()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, partitionKept);
        // Read before anything else is bound, since partitionKey() follows the current binding and
        // the rows are looked up under the first key afterwards.
        const QString first = m_cache->partitionKey();
        const PaymentIdentityTokens tokens { { QStringLiteral("wechat_openid"), QStringLiteral("tok") } };
        QVERIFY(m_cache->savePendingMatch(QStringLiteral("P1"), tokens, QStringLiteral("s1")));
        QJsonArray upserts;
        for (int i = 0; i < 500; ++i)
            upserts.append(task(QStringLiteral("t%1").arg(i)));
        const QFuture<ReminderSyncWriteResult> future = m_cache->applySyncAsync(page(upserts), false);
        QStringList alerted;
        bool handled = true;
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P1"), { QStringLiteral("t1") }, &alerted, &handled));
        QVERIFY(!handled);
        // Puts a deletion in the queue next to the insertions. Both kinds must find their way back
        // to the first partition.
        QVERIFY(m_cache->removePendingMatch(QStringLiteral("P1")));
        QVERIFY(m_cache->hasDeferredWrites());

        if (meanwhile == QLatin1String("other tenant")) {
            // Only the tenant differs from what bind() passes, so the first partition stays in the
            // file beside the new one.
            QVERIFY(m_cache->bindPartition(QStringLiteral("tenant-2"), QStringLiteral("subject-1"),
                QStringLiteral("fp-1"), identityKey, QStringLiteral("s1|own")));
        } else if (meanwhile == QLatin1String("other store")) {
            // Tenant, subject and fingerprint are those of bind(); only the last argument changes,
            // from s1|own to s2|own. That is enough for the cache to replace the first partition
            // instead of keeping both.
            QVERIFY(m_cache->bindPartition(QStringLiteral("tenant-1"), QStringLiteral("subject-1"),
                QStringLiteral("fp-1"), identityKey, QStringLiteral("s2|own")));
        } else if (meanwhile == QLatin1String("clear")) {
            // Unbinds without deleting: the rows of the first partition are still expected in the
            // file at the end.
            m_cache->clearPartition();
        } else {
            // Closed while the page is still written: the cache waits for it and writes what waited.
            m_cache.reset();
        }
        // After the "close" row there is no cache left to ask. What its destructor wrote is judged
        // by the row counts below alone.
        if (m_cache) {
            // A page whose partition was deleted meanwhile fails, unless it was written before.
            const ReminderSyncWriteResult written = waitForResult(future);
            QVERIFY(future.isFinished());
            // Failure is accepted only where the partition was dropped. There the outcome depends
            // on whether the writer or the new binding came first, so either result passes.
            QVERIFY2(written.ok || !partitionKept, qPrintable(written.error));
            // As the controller does once the page is written.
            QVERIFY(m_cache->flushDeferredWrites());
            // Holds for the dropped partition too: writes that no longer have a partition to go to
            // are discarded and do not stay in the queue.
            QVERIFY(!m_cache->hasDeferredWrites());
        }

        const QString where = QStringLiteral("partition_key='%1'").arg(first);
        // Each table is counted twice, as a whole and under the first key. Equal counts of 1 prove
        // that the row did not land in the partition bound meanwhile; for a dropped partition both
        // must be 0, so nothing was written under the new key either.
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_handled_payments")), partitionKept ? 1 : 0);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_alert_receipts")), partitionKept ? 1 : 0);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_handled_payments"), where), partitionKept ? 1 : 0);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_alert_receipts"), where), partitionKept ? 1 : 0);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_pending_matches")), 0);
        if (!partitionKept)
            return;

        // The program starts again on the file: the same payment alerts nobody a second time.
        m_cache = std::make_unique<ReminderCache>(m_path, m_protection, m_clock);
        QVERIFY(bind(QStringLiteral("fp-1")));
        // The same tenant, subject, fingerprint and store give the same key again, which is what
        // lets a restarted program find its earlier payments.
        QCOMPARE(m_cache->partitionKey(), first);
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P1"), { QStringLiteral("t1") }, &alerted, &handled));
        QVERIFY(handled);
        QCOMPARE(alerted, QStringList());
    }

    void aPageIsWrittenWholeOrNotAtAll()
    {
        // The state to fall back to: tasks t1 and t2 and cursor c1. The failing page tries to
        // change all of it.
        QVERIFY(m_cache->applySyncPage(
            page({ task(QStringLiteral("t1")), task(QStringLiteral("t2")) }, {}, QStringLiteral("c1")), false));
        // The bad task comes after a valid one, on a page that also deletes t1 and carries a new
        // cursor. Any step kept from before the failure would therefore show.
        QJsonObject noScope = task(QStringLiteral("t4"));
        noScope.remove(QStringLiteral("scope"));
        const ReminderSyncWriteResult result = waitForResult(m_cache->applySyncAsync(
            page({ task(QStringLiteral("t3")), noScope }, { QStringLiteral("t1") }, QStringLiteral("c2")), false));
        QVERIFY(!result.ok);
        QCOMPARE(result.error, incompleteTask);
        // t1 was not deleted and t3 was not added, although both come ahead of the broken task.
        QCOMPARE(
            sqlite(m_path, QStringLiteral("SELECT group_concat(id) FROM (SELECT id FROM local_tasks ORDER BY id)")),
            QStringLiteral("t1,t2"));
        QCOMPARE(m_cache->syncCursor(), QStringLiteral("c1"));

        // A page with an element that is no object fails without a text of its own.
        const ReminderSyncWriteResult odd = waitForResult(
            m_cache->applySyncAsync(QJsonObject { { QStringLiteral("taskUpserts"), QJsonArray { 42 } } }, false));
        QVERIFY(!odd.ok);
        // A failed write can have an empty error, so callers have to decide by ok and not by
        // whether there is a text.
        QCOMPARE(odd.error, QString());

        m_cache->clearPartition();
        const ReminderSyncWriteResult unbound
            = waitForResult(m_cache->applySyncAsync(page({ task(QStringLiteral("t5")) }), false));
        QVERIFY(!unbound.ok);
        // Without a bound partition the call still returns a future, and the refusal arrives as
        // its result.
        QCOMPARE(unbound.error, QStringLiteral("提醒任务缓存尚未初始化"));
    }

    void bindingAnotherPartitionDeletesTheFirst()
    {
        // The partitions are told apart by key alone: fillPartition() uses the same task and
        // payment ids in both, so a deletion that ignored the key would hit the other tenant's
        // rows too.
        const QString first = m_cache->partitionKey();
        fillPartition();
        QVERIFY(m_cache->bindPartition(QStringLiteral("tenant-2"), QStringLiteral("subject-1"), QStringLiteral("fp-1"),
            identityKey, QStringLiteral("s1|own")));
        fillPartition();
        const QString otherTenant = m_cache->partitionKey();

        // Same tenant and subject as the first partition with a new fingerprint. This replaces the
        // first one, while the partition of tenant-2, bound in between, is left alone.
        QVERIFY(bind(QStringLiteral("fp-2")));
        const QString where = QStringLiteral("partition_key='%1'").arg(first);
        // Covers the six tables that carry a partition key, the sync state included. The table
        // name is the failure message, as the line number would be the same for each.
        for (const char* table : { "local_sync_meta", "local_tasks", "local_task_identities", "local_alert_receipts",
                 "local_handled_payments", "local_pending_matches" })
            QVERIFY2(sqliteCount(m_path, QLatin1String(table), where) == 0, table);
        // Another tenant's data stays.
        QCOMPARE(
            sqliteCount(m_path, QStringLiteral("local_tasks"), QStringLiteral("partition_key='%1'").arg(otherTenant)),
            1);
        // Counted over the whole table: the identity of tenant-2's task is the one left, so no
        // orphan of the first partition remains.
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_task_identities")), 1);

        // The first partition comes back empty, without its cursor.
        QVERIFY(bind(QStringLiteral("fp-1")));
        QCOMPARE(m_cache->partitionKey(), first);
        // An empty cursor matters as much as the empty list. With the old one kept, the next sync
        // would continue from c3 and the deleted tasks would not be sent again.
        QCOMPARE(m_cache->syncCursor(), QString());
        QCOMPARE(m_cache->listTasks(QString(), QString(), QString(), 50), QJsonArray());
    }

    void rebindingKeepsTheCursor()
    {
        QVERIFY(m_cache->applySyncPage(page({}, {}, QStringLiteral("c7")), false));
        // init() bound the partition at 12:00:00, so this is the earlier time; the last check
        // makes sure that the binding a minute later really changed it.
        const QString before = sqlite(m_path, QStringLiteral("SELECT updated_at FROM local_sync_meta"));
        m_clock->advanceMs(60000);
        QVERIFY(bind(QStringLiteral("fp-1")));
        QCOMPARE(m_cache->syncCursor(), QStringLiteral("c7"));
        // Binding the same partition again refreshes its timestamp to the clock's time but leaves
        // the cursor as it was.
        QCOMPARE(sqlite(m_path, QStringLiteral("SELECT updated_at FROM local_sync_meta")),
            QStringLiteral("2026-12-12T12:01:00.000Z"));
        QVERIFY(before != QStringLiteral("2026-12-12T12:01:00.000Z"));
    }

    void incompletePartitionsAreRefused_data()
    {
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<QByteArray>("key");
        // One byte cut from an otherwise accepted key, so the row tests the length and nothing
        // else.
        QTest::newRow("31-byte key") << QStringLiteral("tenant-1") << QStringLiteral("fp-9") << identityKey.left(31);
        // Spaces only, not an empty text: the value has to be trimmed before it is tested.
        QTest::newRow("blank fingerprint") << QStringLiteral("tenant-1") << QStringLiteral("   ") << identityKey;
        QTest::newRow("blank tenant") << QStringLiteral(" ") << QStringLiteral("fp-9") << identityKey;
    }

    void incompletePartitionsAreRefused()
    {
        QFETCH(QString, tenant);
        QFETCH(QString, fingerprint);
        QFETCH(QByteArray, key);
        const QString bound = m_cache->partitionKey();
        QVERIFY(!m_cache->bindPartition(tenant, QStringLiteral("subject-1"), fingerprint, key, QString()));
        QCOMPARE(m_cache->lastError(), QStringLiteral("提醒任务缓存分区信息不完整"));
        // A refused binding does not unbind. The earlier partition stays current, and saveTask()
        // shows that it can still be written to.
        QCOMPARE(m_cache->partitionKey(), bound);
        QVERIFY(m_cache->saveTask(task(QStringLiteral("t1"))));
    }

    // Ids in deletedTaskIds may be numbers (as task ids may); they delete all the same.
    void deletedIdsAreReadLeniently_data()
    {
        // The column holds a JSON value and not a text, so that the number 42 reaches the page as
        // a number.
        QTest::addColumn<QJsonValue>("deletedId");
        QTest::newRow("text") << QJsonValue(QStringLiteral("42"));
        QTest::newRow("number") << QJsonValue(42);
        QTest::newRow("text with blanks") << QJsonValue(QStringLiteral(" 42 "));
    }

    void deletedIdsAreReadLeniently()
    {
        QFETCH(QJsonValue, deletedId);
        // One id is given as a number and one as text; in the file both are text, which is why a
        // deletion has to be brought to the same form before it can match.
        QVERIFY(m_cache->applySyncPage(page({ task(42), task(QStringLiteral("43")) }), false));
        QCOMPARE(sqlite(m_path, QStringLiteral("SELECT group_concat(id) FROM local_tasks")), QStringLiteral("42,43"));
        QVERIFY(!m_cache->loadTask(QStringLiteral("42")).isEmpty()); // now in the task map

        const QJsonObject deletion = page({}, { deletedId });
        const ReminderSyncWriteResult result = waitForResult(m_cache->applySyncAsync(deletion, false));
        QVERIFY(result.ok);
        // The file and the task map read the deleted ids separately, so the page is applied to
        // both and each is checked.
        m_cache->applySyncPageToMemory(deletion, result.partitionKey, false);
        QCOMPARE(sqlite(m_path, QStringLiteral("SELECT group_concat(id) FROM local_tasks")), QStringLiteral("43"));
        QCOMPARE(m_cache->loadTask(QStringLiteral("42")), QJsonObject());
    }

    void deletionsComeBeforeUpsertsAndDeletedTasksAreNotStored()
    {
        // Gives t2 an identity row, so the test can see that removing a task also removes its
        // identities.
        const QJsonArray tokens { identity(QStringLiteral("wechat_openid"), QStringLiteral("tok-a")) };
        QVERIFY(m_cache->applySyncPage(page({ task(QStringLiteral("t1")),
                                           task(QStringLiteral("t2"), QStringLiteral("active"), QStringLiteral("store"),
                                               QStringLiteral("s1"), 1, tokens) }),
            false));
        // t1 is both deleted and upserted, and t2 comes as an upsert with the status deleted. With
        // deletions first, t1 is removed and stored again; in the other order it would be lost. t2
        // must be removed and not stored as a task.
        const QJsonObject mixed
            = page({ task(QStringLiteral("t1")), task(QStringLiteral("t2"), QStringLiteral("deleted")) },
                { QStringLiteral("t1") });
        QVERIFY(m_cache->applySyncPage(mixed, false));
        m_cache->applySyncPageToMemory(mixed, m_cache->partitionKey(), false);
        QCOMPARE(sqlite(m_path, QStringLiteral("SELECT group_concat(id) FROM local_tasks")), QStringLiteral("t1"));
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_task_identities")), 0);
        QCOMPARE(ids(m_cache->listTasks(QString(), QString(), QString(), 50)), QStringList { QStringLiteral("t1") });

        // A full resync without upserts empties the partition and takes the cursor.
        QVERIFY(m_cache->applySyncPage(page({}, {}, QStringLiteral("c-full")), true));
        // The second argument, true, marks the page as a full resync: t1 goes although the page
        // does not name it as deleted.
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_tasks")), 0);
        QCOMPARE(m_cache->syncCursor(), QStringLiteral("c-full"));
    }

    void listTasks_data()
    {
        QTest::addColumn<QString>("storeFilter");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        // A blank status means active, so c1 is left out although its number, 6, is the highest.
        QTest::newRow("active, newest first")
            << QString() << QStringLiteral(" ") << QString() << 50
            << QStringList { QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("m1") };
        // Finds m1, the one task with the scope merchant.
        QTest::newRow("shared") << QStringLiteral("shared") << QString() << QString() << 50
                                << QStringList { QStringLiteral("m1") };
        // A store filter also lets in merchant tasks: a2 belongs to s2, and m1 is expected with
        // it.
        QTest::newRow("one store, any scope") << QStringLiteral(" s2 ") << QString() << QString() << 50
                                              << QStringList { QStringLiteral("a2"), QStringLiteral("m1") };
        QTest::newRow("completed") << QString() << QStringLiteral("completed") << QString() << 50
                                   << QStringList { QStringLiteral("c1") };
        // The keyword is trimmed and compared without regard to case, so " VIP " finds "vip
        // customer" in the content of m1.
        QTest::newRow("keyword in other letter case")
            << QString() << QString() << QStringLiteral(" VIP ") << 50 << QStringList { QStringLiteral("m1") };
        // The search also sees the names of JSON members. TITLE therefore matches every active
        // task here, whatever its texts say.
        QTest::newRow("keyword matching a member name")
            << QString() << QString() << QStringLiteral("TITLE") << 50
            << QStringList { QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("m1") };
        // A limit below 1 is raised to 1, so a caller cannot use 0 to mean "no limit" or
        // "nothing".
        QTest::newRow("limit 0 gives one")
            << QString() << QString() << QString() << 0 << QStringList { QStringLiteral("a1") };
    }

    void listTasks()
    {
        QFETCH(QString, storeFilter);
        QFETCH(QString, status);
        QFETCH(QString, keyword);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        QJsonObject vip
            = task(QStringLiteral("m1"), QStringLiteral("active"), QStringLiteral("merchant"), QStringLiteral("s2"), 3);
        vip.insert(QStringLiteral("content"), QStringLiteral("vip customer"));
        // The last numbers are a1 = 5, a2 = 4, m1 = 3 and c1 = 6. The page lists the tasks in
        // another order, so the expected a1, a2, m1 can only come from sorting by that number,
        // highest first.
        QVERIFY(m_cache->applySyncPage(
            page({ task(QStringLiteral("a2"), QStringLiteral("active"), QStringLiteral("store"), QStringLiteral("s2"),
                       4),
                vip,
                task(QStringLiteral("a1"), QStringLiteral("active"), QStringLiteral("store"), QStringLiteral("s1"), 5),
                task(QStringLiteral("c1"), QStringLiteral("completed"), QStringLiteral("store"), QStringLiteral("s1"),
                    6) }),
            false));
        QCOMPARE(ids(m_cache->listTasks(storeFilter, status, keyword, limit)), expected);
    }

    void listTasksReturnsAtMost500()
    {
        QJsonArray upserts;
        for (int i = 0; i < 600; ++i)
            upserts.append(task(QStringLiteral("t%1").arg(i), QStringLiteral("active"), QStringLiteral("store"),
                QStringLiteral("s1"), i));
        QVERIFY(m_cache->applySyncPage(page(upserts), false));
        // Asks for 10000 with 600 stored; the limit is cut to 500, whatever the caller passes.
        const QJsonArray listed = m_cache->listTasks(QString(), QString(), QString(), 10000);
        QCOMPARE(listed.size(), 500);
        // The newest tasks must survive the cut: t599 carries the highest number and comes first.
        QCOMPARE(ids(listed).first(), QStringLiteral("t599"));
    }

    void activeTasksAreFoundByIdentity()
    {
        const QString x = QStringLiteral("tok-x");
        const QString y = QStringLiteral("tok-y");
        const auto tokens = [](const QStringList& values) {
            QJsonArray array;
            for (const QString& value : values)
                array.append(identity(QStringLiteral("wechat_openid"), value));
            return array;
        };
        // t1-store has both tokens and the others only x; t2-merchant belongs to a third store,
        // s9, and t0-done is completed. The page does not list them in the order expected back.
        QVERIFY(m_cache->applySyncPage(page({ task(QStringLiteral("t2-merchant"), QStringLiteral("active"),
                                                  QStringLiteral("merchant"), QStringLiteral("s9"), 1, tokens({ x })),
                                           task(QStringLiteral("t1-store"), QStringLiteral("active"),
                                               QStringLiteral("store"), QStringLiteral("s1"), 1, tokens({ x, y })),
                                           task(QStringLiteral("t0-done"), QStringLiteral("completed"),
                                               QStringLiteral("merchant"), QStringLiteral("s1"), 1, tokens({ x })),
                                           task(QStringLiteral("t3-other"), QStringLiteral("active"),
                                               QStringLiteral("store"), QStringLiteral("s2"), 1, tokens({ x })) }),
            false));
        const PaymentIdentityTokens both { { QStringLiteral("wechat_openid"), x },
            { QStringLiteral("wechat_openid"), y } };
        // t1-store matches both tokens but is returned once. t2-merchant is found from store s1
        // because merchant tasks apply to every store, while t3-other belongs to s2 and t0-done is
        // not active.
        QCOMPARE(ids(m_cache->findActiveTasksByIdentity(both, QStringLiteral(" s1 "))),
            (QStringList { QStringLiteral("t1-store"), QStringLiteral("t2-merchant") }));
        QCOMPARE(
            ids(m_cache->findActiveTasksByIdentity({ { QStringLiteral("wechat_openid"), x } }, QStringLiteral("s2"))),
            (QStringList { QStringLiteral("t2-merchant"), QStringLiteral("t3-other") }));
        // The same value under another type is no match: type and value are compared as a pair.
        QCOMPARE(m_cache->findActiveTasksByIdentity({ { QStringLiteral("alipay_user_id"), x } }, QStringLiteral("s1")),
            QJsonArray());
        // No tokens means no tasks, not an unfiltered list.
        QCOMPARE(m_cache->findActiveTasksByIdentity({}, QStringLiteral("s1")), QJsonArray());
    }

    void tasksOfASourceOrderNewestFirst()
    {
        const QString order = QStringLiteral("20261212000042");
        QVERIFY(
            m_cache->applySyncPage(page({ task(QStringLiteral("old"), QStringLiteral("completed"),
                                              QStringLiteral("store"), QStringLiteral("s1"), 1, {}, order),
                                       task(QStringLiteral("new"), QStringLiteral("active"), QStringLiteral("store"),
                                           QStringLiteral("s1"), 3, {}, order),
                                       task(QStringLiteral("else"), QStringLiteral("active"), QStringLiteral("store"),
                                           QStringLiteral("s1"), 2, {}, QStringLiteral("20261212000043")) }),
                false));
        // Status plays no part here: the completed task is returned with the active one, sorted by
        // their numbers, 3 before 1. The order number is trimmed first.
        QCOMPARE(ids(m_cache->tasksForSourceOrder(QStringLiteral(" 20261212000042 "))),
            (QStringList { QStringLiteral("new"), QStringLiteral("old") }));
        // A blank order number finds nothing, and not the tasks that have no source order.
        QCOMPARE(m_cache->tasksForSourceOrder(QStringLiteral("  ")), QJsonArray());
        // The file holds a token computed from the order number with the partition's identity key.
        // A lookup has to compute it the same way, with the same key, or it finds no row.
        QCOMPARE(sqlite(m_path, QStringLiteral("SELECT source_order_token FROM local_tasks WHERE id='new'")),
            sourceOrderToken(identityKey, order));
    }

    void pendingMatchesLiveADay()
    {
        // The blanks test two rules: the first token is stored trimmed, and the second, blank once
        // trimmed, is dropped. The order read back holds one token only.
        const PaymentIdentityTokens tokens { { QStringLiteral(" wechat_openid "), QStringLiteral(" tok-1 ") },
            { QStringLiteral("alipay_user_id"), QStringLiteral(" ") } };
        QVERIFY(m_cache->savePendingMatch(QStringLiteral(" P1 "), tokens, QStringLiteral(" s1 ")));
        m_clock->advanceMs(3600000);
        QVERIFY(m_cache->savePendingMatch(QStringLiteral("P1"), tokens, QStringLiteral("s1")));
        // Saving the same payment again replaces its row: the creation time stays at 12:00 and
        // only the update time moves to 13:00.
        QCOMPARE(sqlite(m_path, QStringLiteral("SELECT created_at||' '||updated_at FROM local_pending_matches")),
            QStringLiteral("2026-12-12T12:00:00.000Z 2026-12-12T13:00:00.000Z"));
        const QJsonArray pending = m_cache->loadPendingMatches();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.at(0).toObject(),
            (QJsonObject { { QStringLiteral("paymentOrderId"), QStringLiteral("P1") },
                { QStringLiteral("order"),
                    QJsonObject {
                        { QStringLiteral("identityTokens"),
                            QJsonArray { identity(QStringLiteral("wechat_openid"), QStringLiteral("tok-1")) } },
                        { QStringLiteral("storeId"), QStringLiteral("s1") } } } }));

        m_clock->advanceMs(86400000);
        // The day is counted from the last save at 13:00. Counted from the creation at 12:00, the
        // match would be 25 hours old and already gone.
        QCOMPARE(m_cache->loadPendingMatches().size(), 1); // exactly a day: still there
        m_clock->advanceMs(1000);
        QCOMPARE(m_cache->loadPendingMatches(), QJsonArray());
        // Reading only hides an expired match; its row stays in the file until the next binding
        // deletes it.
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_pending_matches")), 1);
        QVERIFY(bind(QStringLiteral("fp-1")));
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_pending_matches")), 0);
        // Removing a match that does not exist succeeds, so callers need not check first.
        QVERIFY(m_cache->removePendingMatch(QStringLiteral("gone")));
    }

    void pendingMatchesKeepTheNewest1000()
    {
        // 1000 payments stored within the last hour, one second apart; p0 the least recently.
        const QString filled = sqlite(m_path,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<999) "
                           "INSERT INTO local_pending_matches SELECT '%1','p'||i,X'00',"
                           "strftime('%Y-%m-%dT%H:%M:%fZ','2026-12-12 11:00:00','+'||i||' seconds'),"
                           "strftime('%Y-%m-%dT%H:%M:%fZ','2026-12-12 11:00:00','+'||i||' seconds') FROM n")
                .arg(m_cache->partitionKey()));
        // The INSERT returns no text when it works; anything else is shown as the reason. The rows
        // run from 11:00:00 for p0 to 11:16:39 for p999, all younger than a day at 12:00, so
        // expiry cannot remove them.
        QVERIFY2(filled.isEmpty(), qPrintable(filled));
        // The 1001st row. The save itself trims the table, and p0, with the oldest time, has to
        // go. It also shows that a match without tokens is accepted.
        QVERIFY(m_cache->savePendingMatch(QStringLiteral("p-new"), {}, QStringLiteral("s1")));
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_pending_matches")), 1000);
        QCOMPARE(
            sqliteCount(m_path, QStringLiteral("local_pending_matches"), QStringLiteral("payment_order_id='p0'")), 0);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_pending_matches"),
                     QStringLiteral("payment_order_id IN ('p1','p-new')")),
            2);
        // Rows that do not decode are still returned, with an empty order.
        const QJsonArray pending = m_cache->loadPendingMatches();
        QCOMPARE(pending.size(), 1000);
        // Matches come back oldest first, so p1 leads now that p0 is gone.
        QCOMPARE(pending.at(0).toObject().value(QStringLiteral("paymentOrderId")).toString(), QStringLiteral("p1"));
        // The filler rows hold the single byte 00 as content. The payment id comes from its own
        // column and so survives content that cannot be read.
        QCOMPARE(pending.at(0).toObject().value(QStringLiteral("order")).toObject(), QJsonObject());
    }

    void handledPaymentsAreRecordedOnce()
    {
        // Holds an old entry, so the comparison below also proves that the cache replaces the list
        // and does not append to it.
        QStringList alerted { QStringLiteral("stale") };
        bool handled = true;
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral(" P1 "),
            { QStringLiteral(" t1 "), QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral(" ") }, &alerted,
            &handled));
        // Trimming comes before the removal of duplicates: " t1 " and "t1" count as one task, and
        // the blank id is dropped.
        QCOMPARE(alerted, (QStringList { QStringLiteral("t1"), QStringLiteral("t2") }));
        QVERIFY(!handled);
        QCOMPARE(
            sqliteCount(m_path, QStringLiteral("local_alert_receipts"), QStringLiteral("payment_order_id='P1'")), 2);

        const QString before = sqlite(m_path, QStringLiteral("SELECT group_concat(task_id) FROM local_alert_receipts"));
        // t3 is new, but the payment is not, so nothing is alerted and no receipt is added. A
        // payment is decided once for all its tasks.
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P1"), { QStringLiteral("t3") }, &alerted, &handled));
        QVERIFY(handled);
        QCOMPARE(alerted, QStringList());
        QCOMPARE(sqlite(m_path, QStringLiteral("SELECT group_concat(task_id) FROM local_alert_receipts")), before);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_handled_payments")), 1);

        // Both refusals return false without recording anything to alert: a null list, which would
        // leave the caller unaware of the alerts, and a payment id that is blank once trimmed.
        QVERIFY(!m_cache->recordHandledPayment(QStringLiteral("P2"), {}, nullptr, &handled));
        QVERIFY(!m_cache->recordHandledPayment(QStringLiteral("  "), {}, &alerted, &handled));
    }

    void receiptsAndHandledPaymentsLiveSevenDays()
    {
        QStringList alerted;
        bool handled = false;
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P1"), { QStringLiteral("t1") }, &alerted, &handled));
        // Exactly seven days is still within the limit; one second more is past it. The purge
        // happens on binding, so the test binds after each step.
        m_clock->advanceMs(7LL * 86400000);
        QVERIFY(bind(QStringLiteral("fp-1")));
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_alert_receipts")), 1);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_handled_payments")), 1);
        m_clock->advanceMs(1000);
        QVERIFY(bind(QStringLiteral("fp-1")));
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_alert_receipts")), 0);
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_handled_payments")), 0);
    }

    void savedAndRemovedTasks()
    {
        QVERIFY(m_cache->saveTask(task(QStringLiteral(" t1 "))));
        // The fixture's task carries a member named futureMember. It has to come back as it was,
        // so the cache must store the whole object and not just the members it knows.
        QCOMPARE(m_cache->loadTask(QStringLiteral("t1")).value(QStringLiteral("futureMember")).toString(),
            QStringLiteral("kept"));
        QVERIFY(m_cache->removeTask(QStringLiteral(" t1 ")));
        QCOMPARE(sqliteCount(m_path, QStringLiteral("local_tasks")), 0);
        QCOMPARE(m_cache->loadTask(QStringLiteral("t1")), QJsonObject());
        // An empty id is refused with the same text that a page with an incomplete task gives.
        QVERIFY(!m_cache->saveTask(task(QString())));
        QCOMPARE(m_cache->lastError(), incompleteTask);
    }

private:
    // Fixes the tenant, subject, key and store, so two calls with the same fingerprint name the
    // same partition and a different fingerprint replaces it.
    bool bind(const QString& fingerprint)
    {
        return m_cache->bindPartition(QStringLiteral("tenant-1"), QStringLiteral("subject-1"), fingerprint, identityKey,
            QStringLiteral("s1|own"));
    }

    // One task with an identity, a receipt, a handled payment and a pending match.
    void fillPartition()
    {
        // A failing check in here returns from this helper only; the calling test is marked as
        // failed but runs on. The helper returns void because the Qt Test macros need that.
        QVERIFY(m_cache->applySyncPage(
            page({ task(QStringLiteral("t1"), QStringLiteral("active"), QStringLiteral("store"), QStringLiteral("s1"),
                     1, { identity(QStringLiteral("wechat_openid"), QStringLiteral("tok")) }) },
                {}, QStringLiteral("c3")),
            false));
        QStringList alerted;
        bool handled = false;
        QVERIFY(m_cache->recordHandledPayment(QStringLiteral("P1"), { QStringLiteral("t1") }, &alerted, &handled));
        // Uses another payment than P1, so the pending match and the handled payment are
        // independent rows.
        QVERIFY(m_cache->savePendingMatch(QStringLiteral("P2"), {}, QStringLiteral("s1")));
    }

    // Members are destroyed in reverse order, so even without cleanup() the cache would be closed
    // before its directory is removed. Keep m_dir above m_cache.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    std::shared_ptr<FakeClock> m_clock;
    std::shared_ptr<ThreadNotingProtection> m_protection;
    std::unique_ptr<ReminderCache> m_cache;
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file has to be
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(tst_ReminderCacheOperations)
#include "tst_ReminderCacheOperations.moc"
