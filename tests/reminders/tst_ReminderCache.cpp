/*
 * Exercises the encrypted reminder cache from outside as well as through its own interface. Tests
 * write tasks through ReminderCache, then inspect or alter the SQLite file with separate
 * statements, and open stored payloads with Python's AESGCM to confirm the format independently.
 * Many tests close one cache at the end of a block before changing the file and opening a second
 * one, so that the second has to work from what is on disk. A cache must be bound to a partition
 * before tasks are saved or read, since the partition key is part of what seals each payload.
 * Every test starts with its own folder and fake data protection.
 */
#include "ReminderCacheFixture.h"

#include "FakeClock.h"
#include "FakeDataProtection.h"
#include "FileModes.h"
#include "MessageCapture.h"
#include "TestFolders.h"
#include "platform/LinuxDataProtection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace reminderfixture;

namespace {

const QString decryptionFailed = QStringLiteral("提醒任务本地数据解密失败");

// What python3-cryptography's AESGCM makes of a stored payload: the plain text, or "error".
QString pythonOpen(const QByteArray& key, const QByteArray& payload, const QString& associatedData)
{
    // The payload is 4 bytes of magic, 12 of nonce, 16 of tag and then the cipher text. AESGCM
    // wants the tag behind the cipher text, hence the reordering. A failed decryption prints
    // "error" and still exits with 0, which keeps a wrong key or changed byte apart from a script
    // that could not run, for example for lack of the module.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"),
            QStringLiteral("import sys\n"
                           "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
                           "key, payload = bytes.fromhex(sys.argv[1]), bytes.fromhex(sys.argv[2])\n"
                           "assert payload[:4] == b'XRM2'\n"
                           "nonce, tag, cipher = payload[4:16], payload[16:32], payload[32:]\n"
                           "try:\n"
                           "    plain = AESGCM(key).decrypt(nonce, cipher + tag, sys.argv[3].encode())\n"
                           "except Exception:\n"
                           "    sys.stdout.write('error'); sys.exit(0)\n"
                           "sys.stdout.write(plain.decode())\n"),
            QString::fromLatin1(key.toHex()), QString::fromLatin1(payload.toHex()), associatedData });
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput());
}

// The statement must select hex(column), because raw bytes would not survive the way through text
// output.
QByteArray storedBytes(const QString& database, const QString& statement)
{
    return QByteArray::fromHex(sqlite(database, statement).toLatin1());
}

// Looks up by task id alone, so it suits tests where the id exists in one partition.
QByteArray storedPayload(const QString& database, const QString& taskId)
{
    return storedBytes(database, QStringLiteral("SELECT hex(payload) FROM local_tasks WHERE id='%1'").arg(taskId));
}

bool setPayload(const QString& database, const QString& taskId, const QByteArray& payload)
{
    // A successful UPDATE prints nothing, so any output counts as a failure.
    return sqlite(database,
        QStringLiteral("UPDATE local_tasks SET payload=X'%1' WHERE id='%2'")
            .arg(QString::fromLatin1(payload.toHex()), taskId))
        .isEmpty();
}

// Only the tenant varies; two tenants give two partitions with the same subject, fingerprint and
// scope.
bool bindDefault(ReminderCache& cache, const QString& tenant = QStringLiteral("tenant-1"))
{
    return cache.bindPartition(
        tenant, QStringLiteral("subject-1"), QStringLiteral("fp-1"), identityKey, QStringLiteral("s1|own"));
}

} // namespace

class tst_ReminderCache : public QObject {
    Q_OBJECT

private slots:
    // The names must be set before a default path is asked for, since Qt builds
    // AppLocalDataLocation from them.
    void initTestCase()
    {
        QVERIFY(m_folders.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("NorvalyTest"));
        QCoreApplication::setApplicationName(QStringLiteral("reminder-cache"));
    }

    // Qt Test calls this before each test function and again for each data row. Replacing m_dir
    // deletes the previous folder with its files, so no database carries over, and the new
    // protection starts with its call counters fresh.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("cache.sqlite3"));
        m_protection = std::make_shared<FakeDataProtection>();
    }

    void defaultPathHoldsTheFileTablesAndKeyRow()
    {
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                                   .filePath(QStringLiteral("reminders"));
        // Makes sure the default path lies in the test's data home before anything is written, so
        // the user's own cache is not touched.
        QVERIFY(folder.startsWith(m_folders.dataHome()));
        const QString file = QDir(folder).filePath(QStringLiteral("reminders-v1.sqlite3"));
        {
            // A path of blanks is treated like none at all; the second start below passes an empty
            // string and must reach the same file.
            ReminderCache cache(QStringLiteral("  "), m_protection);
            QVERIFY2(cache.isOpen(), qPrintable(cache.lastError()));
            QCOMPARE(QFileInfo(cache.databaseName()).absoluteFilePath(), QFileInfo(file).absoluteFilePath());
            QVERIFY(bindDefault(cache));
            QVERIFY(cache.saveTask(task(QStringLiteral("t1"))));
        }
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // The names are sorted in the inner query because group_concat gives no order of its own.
        QCOMPARE(sqlite(file,
                     QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                    "WHERE type='table' ORDER BY name)")),
            QStringLiteral("local_alert_receipts,local_crypto_meta,local_handled_payments,local_pending_matches,"
                           "local_sync_meta,local_task_identities,local_tasks"));
        // Indexes that SQLite creates by itself for primary keys have no SQL text, so the NULL
        // test leaves just the ones declared explicitly.
        QCOMPARE(sqlite(file,
                     QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                    "WHERE type='index' AND sql IS NOT NULL ORDER BY name)")),
            QStringLiteral("idx_local_identity_match,idx_local_tasks_source_order,idx_local_tasks_status_store"));
        // WAL mode is stored in the file, which is why a separate connection can see it.
        QCOMPARE(sqlite(file, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        // The key row holds the protected blob, made with the cache's own entropy and description.
        QCOMPARE(sqliteCount(file, QStringLiteral("local_crypto_meta")), 1);
        const QByteArray blob = storedBytes(file, QStringLiteral("SELECT hex(protected_key) FROM local_crypto_meta"));
        // The fake writes the user and the hex of the entropy in front of the blob, which shows
        // what the cache passed to it.
        QVERIFY(blob.startsWith("fake|user-a|" + QByteArray("PlomeTallyHubs.NudgeCrates.w7").toHex() + '|'));
        QCOMPARE(m_protection->lastDescription, QStringLiteral("NorvalyCashier reminder cache encryption key"));
        QCOMPARE(m_protection->protectCalls, 1);

        // A second start reuses the file and its key: the task written before still reads.
        ReminderCache again(QString(), m_protection);
        QVERIFY(again.isOpen());
        QVERIFY(bindDefault(again));
        QCOMPARE(again.loadTask(QStringLiteral("t1")).value(QStringLiteral("futureMember")).toString(),
            QStringLiteral("kept"));
        // Still one protect call after two starts: the second cache took the stored key instead of
        // making another, which would have left the old payloads unreadable.
        QCOMPARE(m_protection->protectCalls, 1);
        QCOMPARE(sqliteCount(file, QStringLiteral("local_crypto_meta")), 1);
    }

    void payloadsAreSealedForTheirPartition()
    {
        ReminderCache cache(m_path, m_protection);
        QVERIFY(bindDefault(cache));
        const QJsonObject stored = task(QStringLiteral("t1"));
        QVERIFY(cache.saveTask(stored));
        QVERIFY(cache.savePendingMatch(QStringLiteral("P1"),
            { { QStringLiteral("wechat_openid"), QStringLiteral("tok-1") } }, QStringLiteral("s1")));

        const QByteArray payload = storedPayload(m_path, QStringLiteral("t1"));
        QVERIFY(payload.startsWith("XRM2"));
        // The fixed part is 4 + 12 + 16 = 32 bytes, and GCM adds no padding, so the rest is
        // exactly as long as the compact JSON.
        QCOMPARE(payload.size(), 32 + QJsonDocument(stored).toJson(QJsonDocument::Compact).size());
        QVERIFY(
            storedBytes(m_path, QStringLiteral("SELECT hex(payload) FROM local_pending_matches")).startsWith("XRM2"));
        const QByteArray onDisk = fileBytes(m_path);
        QVERIFY(!onDisk.isEmpty());
        for (const QString& plain :
            { QStringLiteral("顾客要少冰"), QStringLiteral("futureMember"), QStringLiteral("tok-1") })
            QVERIFY2(!onDisk.contains(plain.toUtf8()), qPrintable(plain));

        // Python opens it with the key the data protection holds and the partition key as associated data.
        const QByteArray blob = storedBytes(m_path, QStringLiteral("SELECT hex(protected_key) FROM local_crypto_meta"));
        // A blob that cannot be unprotected becomes an empty array here and is caught by the
        // length check.
        const QByteArray key = m_protection->unprotect(blob, ReminderCache::protectionEntropy()).value_or(QByteArray());
        QCOMPARE(key.size(), 32);
        QCOMPARE(QJsonDocument::fromJson(pythonOpen(key, payload, cache.partitionKey()).toUtf8()).object(), stored);
        // Key and payload are unchanged; only the scope in the partition key differs. As that key
        // is the associated data, the tag no longer fits.
        QCOMPARE(pythonOpen(key, payload,
                     ReminderCache::partitionKeyFor(QStringLiteral("tenant-1"), QStringLiteral("subject-1"),
                         QStringLiteral("fp-1"), QStringLiteral("other"))),
            QStringLiteral("error"));
        // A fresh nonce every time: the same task twice gives two payloads.
        QVERIFY(cache.saveTask(stored));
        QJsonObject changed = stored;
        changed.insert(QStringLiteral("version"), 4);
        // With the same key and the same text, a repeated nonce would give identical bytes.
        QVERIFY(storedPayload(m_path, QStringLiteral("t1")) != payload);
    }

    void damagedPayloadsDoNotDecrypt_data()
    {
        QTest::addColumn<QString>("damage");
        // The number after "flip" is a byte offset: 4 is the first nonce byte, 31 the last tag
        // byte and 32 the first byte of cipher text. A negative number counts from the end.
        QTest::newRow("nonce byte") << QStringLiteral("flip 4");
        QTest::newRow("tag byte") << QStringLiteral("flip 31");
        QTest::newRow("cipher byte") << QStringLiteral("flip 32");
        QTest::newRow("last byte") << QStringLiteral("flip -1");
        // Together 31 bytes, one short of the 32 that come before any cipher text, so a reader
        // must check the length before cutting out nonce and tag.
        QTest::newRow("magic and 27 bytes") << QStringLiteral("short");
        QTest::newRow("another partition") << QStringLiteral("move");
        QTest::newRow("no magic, no blob") << QStringLiteral("foreign");
    }

    void damagedPayloadsDoNotDecrypt()
    {
        QFETCH(QString, damage);
        {
            ReminderCache cache(m_path, m_protection);
            QVERIFY(bindDefault(cache));
            QVERIFY(cache.saveTask(task(QStringLiteral("t1"))));
            QVERIFY(bindDefault(cache, QStringLiteral("tenant-2")));
        }
        // The cache above is closed by now, so the payload is changed with no cache holding the
        // file open.
        QByteArray payload = storedPayload(m_path, QStringLiteral("t1"));
        if (damage.startsWith(QLatin1String("flip"))) {
            int at = damage.section(QLatin1Char(' '), 1).toInt();
            // For a payload of 100 bytes, -1 becomes 99, the last index.
            at = at < 0 ? int(payload.size()) + at : at;
            // XOR with a nonzero value changes the byte whatever it was, so the damage is certain.
            payload[at] = char(payload.at(at) ^ 0x20);
            QVERIFY(setPayload(m_path, QStringLiteral("t1"), payload));
        } else if (damage == QLatin1String("short")) {
            QVERIFY(setPayload(m_path, QStringLiteral("t1"), payload.left(31)));
        } else if (damage == QLatin1String("foreign")) {
            QVERIFY(setPayload(m_path, QStringLiteral("t1"), QByteArray::fromHex("7b2269642200")));
        } else {
            // The payload itself stays intact. Only its row moves to the other tenant's partition,
            // where the associated data no longer matches.
            const QString other = ReminderCache::partitionKeyFor(QStringLiteral("tenant-2"),
                QStringLiteral("subject-1"), QStringLiteral("fp-1"), QStringLiteral("s1|own"));
            QVERIFY(sqlite(m_path, QStringLiteral("UPDATE local_tasks SET partition_key='%1'").arg(other)).isEmpty());
        }

        ReminderCache reader(m_path, m_protection);
        // After a move the reader has to be bound to tenant-2; under tenant-1 the row would simply
        // not be found, and decryption would not be tested.
        QVERIFY(bindDefault(
            reader, damage == QLatin1String("move") ? QStringLiteral("tenant-2") : QStringLiteral("tenant-1")));
        // Counted only after opening and binding, so that unprotecting the cache's own key does
        // not enter the difference.
        const int unprotectsBefore = m_protection->unprotectCalls;
        QCOMPARE(reader.loadTask(QStringLiteral("t1")), QJsonObject());
        QCOMPARE(reader.lastError(), decryptionFailed);
        // Only a payload without the magic goes to the data protection.
        QCOMPARE(m_protection->unprotectCalls - unprotectsBefore, damage == QLatin1String("foreign") ? 1 : 0);
        // A task that cannot be decrypted is left out of the list, and the list call still
        // returns.
        QCOMPARE(reader.listTasks(QString(), QString(), QString(), 50), QJsonArray());
    }

    void olderPayloadFormIsStillRead()
    {
        {
            ReminderCache cache(m_path, m_protection);
            QVERIFY(bindDefault(cache));
            QVERIFY(cache.saveTask(task(QStringLiteral("t1"))));
        }
        // In the older form the JSON goes straight through the data protection, with neither the
        // cache's AES key nor the magic. Reading must therefore choose the way by the first bytes,
        // and new writes must keep the magic.
        const QJsonObject older = task(QStringLiteral("t1"), QStringLiteral("active"), QStringLiteral("merchant"));
        const std::optional<QByteArray> blob = m_protection->protect(
            QJsonDocument(older).toJson(QJsonDocument::Compact), ReminderCache::protectionEntropy(), QString());
        QVERIFY(blob && !blob->startsWith("XRM2"));
        QVERIFY(setPayload(m_path, QStringLiteral("t1"), *blob));

        ReminderCache reader(m_path, m_protection);
        QVERIFY(bindDefault(reader));
        QCOMPARE(reader.loadTask(QStringLiteral("t1")), older);
    }

    // With the real data protection nothing of the AES key is in the file, neither raw nor as hex.
    void keyRowHoldsOnlyTheProtectedKey()
    {
        // The protection's own key file lies in a separate config folder, outside the database
        // that is searched below.
        auto protection = std::make_shared<LinuxDataProtection>(m_dir->filePath(QStringLiteral("config/dp.key")));
        {
            ReminderCache cache(m_path, protection);
            QVERIFY2(cache.isOpen(), qPrintable(cache.lastError()));
            QVERIFY(bindDefault(cache));
            QVERIFY(cache.saveTask(task(QStringLiteral("t1"))));
        }
        const QByteArray blob = storedBytes(m_path, QStringLiteral("SELECT hex(protected_key) FROM local_crypto_meta"));
        const QByteArray key = protection->unprotect(blob, ReminderCache::protectionEntropy()).value_or(QByteArray());
        QCOMPARE(key.size(), 32);
        // The cache is closed, so SQLite has brought the log back into the main file and this one
        // read covers the stored rows.
        const QByteArray onDisk = fileBytes(m_path);
        QVERIFY(!onDisk.contains(key));
        QVERIFY(!onDisk.contains(key.toHex()));
        // Both letter cases are needed: toHex() writes small letters, while SQLite's hex() writes
        // capitals.
        QVERIFY(!onDisk.contains(key.toHex().toUpper()));
        QVERIFY(!blob.contains(key));
        // Proves that the key searched for is the one in use; with a wrong key the checks above
        // would pass and mean nothing.
        QVERIFY(pythonOpen(key, storedPayload(m_path, QStringLiteral("t1")),
            ReminderCache::partitionKeyFor(QStringLiteral("tenant-1"), QStringLiteral("subject-1"),
                QStringLiteral("fp-1"), QStringLiteral("s1|own")))
                    .contains(QStringLiteral("顾客要少冰")));
    }

    // A file that cannot hold reminders any more is renamed aside with every byte it had, and an
    // empty cache starts in its place; the next sync fills it.
    // The names, ids and hashes stay with this user: the file and its log files are owner-only
    // whatever the umask, and a file an earlier build left readable is narrowed at opening.
    void theFilesAreOwnerOnly()
    {
        // Under this umask a newly created file would normally get mode 0644, so 0600 can only
        // come from the cache itself.
        const ScopedUmask umask(022);
        {
            ReminderCache cache(m_path, m_protection);
            QVERIFY2(cache.isOpen(), qPrintable(cache.lastError()));
            QVERIFY(bindDefault(cache));
            QVERIFY(cache.saveTask(task(QStringLiteral("t1"))));
            // Has to run while the cache is open, because SQLite removes the -wal and -shm files
            // when the last connection closes.
            for (const QString& suffix : { QString(), QStringLiteral("-wal"), QStringLiteral("-shm") }) {
                QVERIFY2(QFileInfo::exists(m_path + suffix), qPrintable(suffix));
                QCOMPARE(fileMode(m_path + suffix), 0600);
            }
        }
        // Widens the file to 0644, so the next opening has something to narrow.
        QVERIFY(
            QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        ReminderCache again(m_path, m_protection);
        QVERIFY(again.isOpen());
        QCOMPARE(fileMode(m_path), 0600);
        QVERIFY(bindDefault(again));
        QCOMPARE(again.loadTask(QStringLiteral("t1")), task(QStringLiteral("t1")));
    }

    void aDamagedFileIsSetAside_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("random bytes") << QStringLiteral("random") << true;
        QTest::newRow("truncated to half") << QStringLiteral("truncate") << true;
        QTest::newRow("a page overwritten") << QStringLiteral("page") << true;
        // Nothing reads it on opening; only the check of the whole file finds it.
        QTest::newRow("the last page overwritten") << QStringLiteral("last page") << true;
        // In this row and the next the database is sound and only its key is unusable. It is set
        // aside all the same, since no payload in it could be opened.
        QTest::newRow("a key row that is no protected key") << QStringLiteral("key row") << true;
        QTest::newRow("the key row of another user") << QStringLiteral("other user") << true;
        // The control row: the same steps without damage must move nothing and keep the data.
        QTest::newRow("intact") << QString() << false;
    }

    void aDamagedFileIsSetAside()
    {
        QFETCH(QString, damage);
        QFETCH(bool, setAside);
        {
            ReminderCache cache(m_path, m_protection);
            QVERIFY(bindDefault(cache));
            QJsonArray upserts;
            // 300 tasks make the file large enough for the page offsets used below; the size check
            // further down confirms more than 64 KiB.
            for (int i = 0; i < 300; ++i)
                upserts.append(task(QStringLiteral("t%1").arg(i)));
            QVERIFY(cache.applySyncPage(page(upserts, {}, QStringLiteral("c1")), false));
        }
        // With no log left, the main file holds everything, and the damage cannot be undone by
        // replaying the log.
        QVERIFY(!QFile::exists(m_path + QStringLiteral("-wal")));
        auto protection = m_protection;
        {
            QFile file(m_path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            QVERIFY(size > 64 * 1024);
            if (damage == QLatin1String("random")) {
                QByteArray noise(size, Qt::Uninitialized);
                // The fixed seed gives the same noise in every run. The generator fills 32-bit
                // units, hence the division by 4.
                QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
                QCOMPARE(file.write(noise), size);
            } else if (damage == QLatin1String("truncate")) {
                QVERIFY(file.resize(size / 2));
            } else if (damage.endsWith(QLatin1String("page"))) {
                // "page" starts at 3 * 4096 = 12288, the fourth page of 4096 bytes, and "last
                // page" covers the final 4096 bytes. Both names end in "page", so one branch
                // serves them.
                QVERIFY(file.seek(damage == QLatin1String("page") ? 3 * 4096 : size - 4096));
                QCOMPARE(file.write(QByteArray(4096, '\xff')), 4096);
            }
        }
        if (damage == QLatin1String("key row"))
            QVERIFY(sqlite(m_path, QStringLiteral("UPDATE local_crypto_meta SET protected_key=X'00ff'")).isEmpty());
        // The key row was written for the first user; opening as user-b leaves the file untouched
        // and makes its key unreadable.
        if (damage == QLatin1String("other user"))
            protection = std::make_shared<FakeDataProtection>(QByteArrayLiteral("user-b"));
        // Taken after the damage, because the file set aside must match the damaged bytes exactly.
        const QByteArray before = fileBytes(m_path);

        // Must exist before the cache is constructed, since the constructor already moves the file
        // and logs it.
        MessageCapture log("cashier.reminders");
        ReminderCache cache(m_path, protection);
        QVERIFY2(cache.isOpen(), qPrintable(cache.lastError()));
        // Recovery is not reported as an error: the caller gets an open, empty cache, and only the
        // log tells of the move.
        QCOMPARE(cache.lastError(), QString());
        QVERIFY(bindDefault(cache));
        const QStringList aside
            = QDir(m_dir->path()).entryList({ QStringLiteral("cache.sqlite3.damaged-*") }, QDir::Files);
        const QStringList logged = log.starting(QStringLiteral("Reminder cache damaged, moved aside"));
        if (!setAside) {
            QCOMPARE(aside, QStringList());
            QCOMPARE(logged, QStringList());
            QCOMPARE(cache.listTasks(QString(), QString(), QString(), 500).size(), 300);
            QCOMPARE(cache.syncCursor(), QStringLiteral("c1"));
            return;
        }
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fileBytes(m_dir->filePath(aside.first())), before);
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged.first().endsWith(QStringLiteral(" movedTo=") + aside.first()));
        // The cursor has to go with the tasks; a c1 kept in the empty file would claim a page
        // whose tasks are no longer there.
        QCOMPARE(cache.syncCursor(), QString());
        QCOMPARE(cache.listTasks(QString(), QString(), QString(), 500), QJsonArray());
        QCOMPARE(sqlite(m_path, QStringLiteral("PRAGMA quick_check")), QStringLiteral("ok"));

        // The next sync fills the new file, and a restart keeps it.
        const ReminderSyncWriteResult written = waitForResult(
            cache.applySyncAsync(page({ task(QStringLiteral("t1")) }, {}, QStringLiteral("c2")), false));
        QVERIFY2(written.ok, qPrintable(written.error));
        // Uses the local protection, not m_protection: in the "other user" row the new key belongs
        // to user-b, and the first user's protection would not open it.
        ReminderCache again(m_path, protection);
        QVERIFY(again.isOpen());
        QVERIFY(bindDefault(again));
        QCOMPARE(again.syncCursor(), QStringLiteral("c2"));
        QCOMPARE(again.loadTask(QStringLiteral("t1")), task(QStringLiteral("t1")));
    }

    // Protecting a new key is not a matter of the file: the cache stays closed and the file stays.
    void aKeyThatCannotBeProtectedLeavesTheCacheClosed()
    {
        auto failing = std::make_shared<FakeDataProtection>();
        failing->failProtect = true;
        ReminderCache unprotected(m_dir->filePath(QStringLiteral("fresh.sqlite3")), failing);
        // Without a protected key nothing could be stored for later reading, so the cache refuses
        // to open instead of keeping the key unprotected or only in memory.
        QVERIFY(!unprotected.isOpen());
        QCOMPARE(unprotected.lastError(), QStringLiteral("提醒任务本地加密密钥保护失败"));
        QCOMPARE(sqliteCount(m_dir->filePath(QStringLiteral("fresh.sqlite3")), QStringLiteral("local_crypto_meta")), 0);
        // No file may be set aside here, as the fault lies with the protection and not with the
        // database.
        QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("*.damaged-*") }, QDir::Files), QStringList());
    }

    // A folder in the file's place that cannot be moved (its aside name is taken here) stays where it
    // is: a fresh file beside it holds the cache, with one warning, and the next start uses it again.
    void aFolderThatCannotBeMovedIsPassedBy()
    {
        // A fixed clock makes the aside name predictable: noon sharp gives the time part
        // 120000000, that is hours, minutes, seconds and three digits of milliseconds.
        const auto clock = std::make_shared<FakeClock>(QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC));
        QVERIFY(QDir().mkpath(m_path));
        const QString taken = m_path + QStringLiteral(".damaged-20261212-120000000");
        // The inner folder is essential. On Linux a folder can be renamed onto an empty one, so an
        // empty folder under the aside name would not block the move.
        QVERIFY(QDir().mkpath(taken + QStringLiteral("/earlier")));
        const QString fresh = m_dir->filePath(QStringLiteral("cache.fresh.sqlite3"));

        MessageCapture log("cashier.reminders");
        {
            ReminderCache cache(m_path, m_protection, clock);
            QVERIFY2(cache.isOpen(), qPrintable(cache.lastError()));
            QCOMPARE(cache.databaseName(), fresh);
            QVERIFY(bindDefault(cache));
            const ReminderSyncWriteResult written = waitForResult(
                cache.applySyncAsync(page({ task(QStringLiteral("t1")) }, {}, QStringLiteral("c1")), false));
            QVERIFY2(written.ok, qPrintable(written.error));
        }
        // Compares the whole log, so a second message about the same start would fail the test
        // too.
        QCOMPARE(log.all(),
            QStringList { QStringLiteral("Reminder cache damaged and could not be moved aside: reason=not a file "
                                         "file=cache.sqlite3 using=cache.fresh.sqlite3") });
        QVERIFY(QFileInfo(m_path).isDir());
        // The folder that already had the aside name must keep its content; it is neither replaced
        // nor merged.
        QVERIFY(QFileInfo::exists(taken + QStringLiteral("/earlier")));

        // The folder still stands at the configured path, so this start has to pass it by again
        // and pick up the existing fresh file, with the cursor and task written before.
        ReminderCache again(m_path, m_protection, clock);
        QVERIFY(again.isOpen());
        QVERIFY(bindDefault(again));
        QCOMPARE(again.syncCursor(), QStringLiteral("c1"));
        QCOMPARE(again.loadTask(QStringLiteral("t1")), task(QStringLiteral("t1")));
    }

    void anOlderFileGainsTheSourceOrderColumn()
    {
        // Builds a file with two tables and no source_order_token column. The payloads are a
        // single byte, since the test looks at the schema and the plain columns and reads no task
        // through the cache.
        const QString created = sqlite(m_path,
            QStringLiteral(
                "CREATE TABLE local_sync_meta(partition_key TEXT NOT NULL PRIMARY KEY,tenant_id TEXT NOT NULL,"
                "subject_id TEXT NOT NULL,scope_fingerprint TEXT NOT NULL,cursor TEXT NOT NULL DEFAULT '',"
                "updated_at TEXT NOT NULL);"
                "CREATE TABLE local_tasks(partition_key TEXT NOT NULL,id TEXT NOT NULL,status TEXT NOT NULL,"
                "scope TEXT NOT NULL,store_id TEXT NOT NULL,version INTEGER NOT NULL,revision INTEGER NOT NULL,"
                "payload BLOB NOT NULL,PRIMARY KEY(partition_key,id));"
                "INSERT INTO local_sync_meta VALUES('p','t','s','f','c9','2026-12-01T00:00:00.000Z');"
                "INSERT INTO local_tasks VALUES('p','old-1','active','store','s1',1,1,X'00'),"
                "('p','old-2','active','store','s1',1,2,X'00');"));
        QVERIFY2(created.isEmpty(), qPrintable(created));

        ReminderCache cache(m_path, m_protection);
        QVERIFY2(cache.isOpen(), qPrintable(cache.lastError()));
        // The doubled quotes print quotes around each value, so an empty text is visible as
        // old-1=''. A NULL would make the joined text NULL, and group_concat would skip that row.
        QCOMPARE(
            sqlite(m_path, QStringLiteral("SELECT group_concat(id||'='''||source_order_token||'''') FROM local_tasks")),
            QStringLiteral("old-1='',old-2=''"));
        // This index depends on the new column, so an upgrade has to add the column before it
        // creates the index.
        QCOMPARE(sqlite(m_path,
                     QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='idx_local_tasks_source_order'")),
            QStringLiteral("1"));
        // The two tables made above plus the five that were missing; the upgrade fills in the rest
        // of the schema as well.
        QCOMPARE(sqliteCount(m_path, QStringLiteral("sqlite_master"), QStringLiteral("type='table'")), 7);
    }

    // In SQLite each ordinary connection to :memory: has a database of its own, so a second
    // connection could not reach the tasks of the first. The asynchronous sync is refused even
    // though the direct save works.
    void anInMemoryDatabaseIsNotSyncedAsync()
    {
        ReminderCache cache(QStringLiteral(":memory:"), m_protection);
        QVERIFY(cache.isOpen());
        QVERIFY(bindDefault(cache));
        QVERIFY(cache.saveTask(task(QStringLiteral("t1"))));
        QFuture<ReminderSyncWriteResult> future = cache.applySyncAsync(page({ task(QStringLiteral("t2")) }), false);
        // The refusal arrives as a finished future with a failed result, so callers can handle it
        // like any other sync error. The partition key is filled in even then, which tells them
        // which partition the answer concerns.
        future.waitForFinished();
        QVERIFY(!future.result().ok);
        QCOMPARE(future.result().error, QStringLiteral("提醒任务缓存尚未初始化"));
        QCOMPARE(future.result().partitionKey, cache.partitionKey());
    }

private:
    // Created with the test object, before any test asks for a default path; dataHome() is the
    // root that such a path must lie under.
    TestFolders m_folders;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
    // Shared with each cache a test opens, so a second cache can read the first one's key and the
    // call counters run on across both.
    std::shared_ptr<FakeDataProtection> m_protection;
};

QTEST_GUILESS_MAIN(tst_ReminderCache)
#include "tst_ReminderCache.moc"
