/*
 * Keeps reminder tasks, waiting payment matches and a record of handled payments in a SQLite file,
 * split into partitions, with payloads encrypted under a key that is itself stored only in
 * protected form. The constructor opens the file or replaces a damaged one; bindPartition must
 * succeed before tasks are read or written. Sync pages are written on a second connection by
 * applySyncAsync, and m_tasks follows through applySyncPageToMemory. While such a write runs,
 * handled payments and removals wait in memory, and flushDeferredWrites brings them to the file
 * later.
 */
#include "ReminderCache.h"

#include "ReminderPayload.h"
#include "ReminderRecords.h"
#include "RemindersLogging.h"

#include "core/Clock.h"
#include "core/Crypto.h"
#include "core/JsonRead.h"
#include "platform/DataProtection.h"
#include "settings/OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// The file used when a damaged one cannot be moved out of the way: "reminders-v1.fresh.sqlite3".
QString freshFilePathBeside(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".fresh")
        + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
}

const QString notInitialized = QStringLiteral("提醒任务缓存尚未初始化");
const QString incompletePartition = QStringLiteral("提醒任务缓存分区信息不完整");
const QString incompleteTask = QStringLiteral("服务端返回的提醒任务数据不完整");
const QString taskEncryptionFailed = QStringLiteral("提醒任务本地加密失败");
const QString pendingEncryptionFailed = QStringLiteral("待处理付款事件本地加密失败");
const QString decryptionFailed = QStringLiteral("提醒任务本地数据解密失败");
const QString folderFailed = QStringLiteral("无法创建提醒任务缓存目录");
const QString keyUnreadable = QStringLiteral("提醒任务本地加密密钥无法读取");
const QString keyGenerationFailed = QStringLiteral("提醒任务本地加密密钥生成失败");
const QString keyProtectionFailed = QStringLiteral("提醒任务本地加密密钥保护失败");
const QString keySetupFailed = QStringLiteral("提醒任务本地加密密钥初始化失败");

// Both limits are in seconds: 7 * 86400 = 604800 for alert receipts and handled payments, one day
// for pending matches. A payment whose record has aged out would count as new again.
constexpr qint64 keepReceiptsSeconds = 7 * 86400;
constexpr qint64 keepPendingSeconds = 86400;

// Run in this order at every open, also by the background writer. Foreign keys are off by default
// in SQLite and are set per connection; without them the ON DELETE CASCADE clauses do nothing, and
// deleting a partition or task would leave its rows behind. The write-ahead log lets one
// connection read while another writes, and the busy time-out makes a second writer wait up to
// five seconds. local_sync_meta is the parent of a partition's rows, so its row has to exist
// before any of them.
const QStringList schemaStatements {
    QStringLiteral("PRAGMA foreign_keys=ON"),
    QStringLiteral("PRAGMA journal_mode=WAL"),
    QStringLiteral("PRAGMA synchronous=FULL"),
    QStringLiteral("PRAGMA busy_timeout=5000"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS local_sync_meta(partition_key TEXT NOT NULL PRIMARY KEY,"
                   "tenant_id TEXT NOT NULL,subject_id TEXT NOT NULL,scope_fingerprint TEXT NOT NULL,"
                   "cursor TEXT NOT NULL DEFAULT '',updated_at TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS local_crypto_meta(id INTEGER NOT NULL PRIMARY KEY CHECK(id=1),"
                   "protected_key BLOB NOT NULL,created_at TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS local_tasks(partition_key TEXT NOT NULL,id TEXT NOT NULL,"
                   "source_order_token TEXT NOT NULL DEFAULT '',status TEXT NOT NULL,scope TEXT NOT NULL,"
                   "store_id TEXT NOT NULL,version INTEGER NOT NULL,revision INTEGER NOT NULL,payload BLOB NOT NULL,"
                   "PRIMARY KEY(partition_key,id),"
                   "FOREIGN KEY(partition_key) REFERENCES local_sync_meta(partition_key) ON DELETE CASCADE)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS local_task_identities(partition_key TEXT NOT NULL,"
                   "task_id TEXT NOT NULL,identity_kind TEXT NOT NULL,match_token TEXT NOT NULL,"
                   "PRIMARY KEY(partition_key,task_id,identity_kind,match_token),"
                   "FOREIGN KEY(partition_key,task_id) REFERENCES local_tasks(partition_key,id) ON DELETE CASCADE)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS local_alert_receipts(partition_key TEXT NOT NULL,"
                   "payment_order_id TEXT NOT NULL,task_id TEXT NOT NULL,created_at TEXT NOT NULL,"
                   "PRIMARY KEY(partition_key,payment_order_id,task_id),"
                   "FOREIGN KEY(partition_key) REFERENCES local_sync_meta(partition_key) ON DELETE CASCADE)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS local_handled_payments(partition_key TEXT NOT NULL,"
                   "payment_order_id TEXT NOT NULL,created_at TEXT NOT NULL,"
                   "PRIMARY KEY(partition_key,payment_order_id),"
                   "FOREIGN KEY(partition_key) REFERENCES local_sync_meta(partition_key) ON DELETE CASCADE)"),
    QStringLiteral("CREATE TABLE IF NOT EXISTS local_pending_matches(partition_key TEXT NOT NULL,"
                   "payment_order_id TEXT NOT NULL,payload BLOB NOT NULL,created_at TEXT NOT NULL,"
                   "updated_at TEXT NOT NULL,PRIMARY KEY(partition_key,payment_order_id),"
                   "FOREIGN KEY(partition_key) REFERENCES local_sync_meta(partition_key) ON DELETE CASCADE)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_local_identity_match "
                   "ON local_task_identities(partition_key,identity_kind,match_token,task_id)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_local_tasks_status_store "
                   "ON local_tasks(partition_key,status,scope,store_id)"),
};

QByteArray compactJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Numbers and integer texts as 64-bit integers; anything else 0.
qint64 int64Member(const QJsonObject& object, QLatin1StringView key)
{
    return JsonRead::toInt64(object.value(key)).value_or(0);
}

QString trimmedMember(const QJsonObject& object, QLatin1StringView key)
{
    return reminderIdText(object.value(key));
}

// A null QString binds as SQL NULL, which no column and no comparison here wants: '' instead.
QVariant sqlValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QString(u""_s);
    return value;
}

// Binds by position, so that a statement prepared once can be bound again for the next row.
void bind(QSqlQuery& query, std::initializer_list<QVariant> values)
{
    int position = 0;
    for (const QVariant& value : values)
        query.bindValue(position++, sqlValue(value));
}

} // namespace

// Copies through pointer and length to get a buffer of its own; a plain QByteArray copy would
// share the source's. The destructor's wipe therefore covers this copy and leaves the source
// alone.
SecureBytes::SecureBytes(const QByteArray& source)
    : bytes(source.constData(), source.size())
{
}

SecureBytes::~SecureBytes()
{
    wipeBytes(bytes);
}

// The statements of one write, prepared once and bound again for every task.
struct ReminderCache::TaskStatements {
    explicit TaskStatements(const QSqlDatabase& database)
        : upsert(database)
        , deleteTask(database)
        , deleteIdentities(database)
        , insertIdentity(database)
    {
        for (QSqlQuery* query : { &upsert, &deleteTask, &deleteIdentities, &insertIdentity })
            query->setForwardOnly(true);
        // The && chain stops at the first statement that fails to prepare, and errorText then
        // finds that statement's error. The upsert changes an existing row in place. OR IGNORE
        // lets a task list the same kind and token twice without failing on the primary key.
        prepared = upsert.prepare(QStringLiteral(
                       "INSERT INTO local_tasks(partition_key,id,source_order_token,status,scope,store_id,version,"
                       "revision,payload) VALUES(?,?,?,?,?,?,?,?,?) ON CONFLICT(partition_key,id) DO UPDATE SET "
                       "source_order_token=excluded.source_order_token,status=excluded.status,scope=excluded.scope,"
                       "store_id=excluded.store_id,version=excluded.version,revision=excluded.revision,"
                       "payload=excluded.payload"))
            && deleteTask.prepare(QStringLiteral("DELETE FROM local_tasks WHERE partition_key=? AND id=?"))
            && deleteIdentities.prepare(
                QStringLiteral("DELETE FROM local_task_identities WHERE partition_key=? AND task_id=?"))
            && insertIdentity.prepare(QStringLiteral("INSERT OR IGNORE INTO local_task_identities(partition_key,"
                                                     "task_id,identity_kind,match_token) VALUES(?,?,?,?)"));
    }

    QString errorText() const
    {
        for (const QSqlQuery* query : { &upsert, &deleteTask, &deleteIdentities, &insertIdentity }) {
            if (query->lastError().isValid())
                return query->lastError().text();
        }
        return {};
    }

    QSqlQuery upsert;
    QSqlQuery deleteTask;
    QSqlQuery deleteIdentities;
    QSqlQuery insertIdentity;
    bool prepared = false;
};

// For the cache's owner, who may move a damaged file away. The writer made in applySyncAsync takes
// the other constructor with DamagedFile::Keep, because the owner's connection still has the file
// open.
ReminderCache::ReminderCache(
    const QString& databasePath, std::shared_ptr<DataProtection> protection, std::shared_ptr<const Clock> clock)
    : ReminderCache(databasePath, std::move(protection), std::move(clock), DamagedFile::SetAside)
{
}

// Qt finds connections by name, and an owner and a background writer can be open at once, so each
// instance gets a random name. Without a clock the system clock is used through a shared_ptr whose
// deleter does nothing, since that instance is not this object's to delete.
ReminderCache::ReminderCache(const QString& databasePath, std::shared_ptr<DataProtection> protection,
    std::shared_ptr<const Clock> clock, DamagedFile damagedFile)
    : m_connectionName(
        QStringLiteral("cashier-reminder-cache-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
    , m_database(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName))
    , m_protection(std::move(protection))
    , m_clock(clock ? std::move(clock) : std::shared_ptr<const Clock>(&SystemClock::instance(), [](const Clock*) {}))
{
    QString path = databasePath.trimmed();
    if (path.isEmpty()) {
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                                   .filePath(QStringLiteral("reminders"));
        if (!QDir().mkpath(folder)) {
            setLastError(folderFailed);
            qCWarning(lcReminders).noquote() << "Reminder cache unavailable: reason=folder not made";
            return;
        }
        // The file's names, ids and hashes stay with this user.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        path = QDir(folder).filePath(QStringLiteral("reminders-v1.sqlite3"));
    }
    m_database.setDatabaseName(path);
    if (damagedFile == DamagedFile::Keep || path == QLatin1String(":memory:")) {
        openDatabase(false);
        return;
    }
    if (openReplacingDamagedFile())
        return;
    if (m_fileDamaged) {
        // What cannot be moved stays where it is; a file beside it takes its place, at every start.
        const QString beside = freshFilePathBeside(path);
        qCWarning(lcReminders).noquote() << "Reminder cache damaged and could not be moved aside: reason=" + m_lastError
                + " file=" + QFileInfo(path).fileName() + " using=" + QFileInfo(beside).fileName();
        // Both are reset before the second file is tried. Left true, the flag would make any
        // failure there, even a plain driver error, look like damage and move the new file aside.
        m_fileDamaged = false;
        m_lastError.clear();
        m_database.setDatabaseName(beside);
        if (openReplacingDamagedFile())
            return;
    }
    // Reminders stay off this session: the log says why.
    qCWarning(lcReminders).noquote() << "Reminder cache unavailable: reason=" + m_lastError;
}

// Left as it is, a damaged file would keep reminders off at every start: it is moved aside and an empty
// cache started in its place.
bool ReminderCache::openReplacingDamagedFile()
{
    const QString path = m_database.databaseName();
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // A folder in the file's place: SQLite cannot open it at all, nor call it damaged.
        m_fileDamaged = true;
        setLastError(QStringLiteral("not a file"));
    } else if (openDatabase(true)) {
        return true;
    }
    // Only damage leads to a replacement. A failure of another kind, such as a key that cannot be
    // protected, returns false and leaves the file where it is. The rename relies on openDatabase
    // having closed its connection.
    if (!m_fileDamaged || !setDamagedFileAside(path))
        return false;
    m_fileDamaged = false;
    m_lastError.clear();
    return openDatabase(false);
}

ReminderCache::~ReminderCache()
{
    // A page's writer must not outlive the cache; what waited for it is written after it.
    for (QFuture<ReminderSyncWriteResult>& future : m_backgroundFutures)
        future.waitForFinished();
    m_backgroundFutures.clear();
    // Possible only now that no writer is counted any more. What still cannot be written is lost
    // with this object, so the log gives the number of payments.
    if (hasDeferredWrites() && !flushDeferredWrites())
        qCWarning(lcReminders) << "Reminder cache closed with handled payments not written:"
                               << m_deferredHandled.size();
    m_cipher.reset();
    wipeBytes(m_encryptionKey);
    setIdentityKey({});
    m_tasks.clear();
    if (m_database.isValid())
        m_database.close();
    // The member is a handle on the named connection; removeDatabase wants no handle left, or it
    // warns that the connection is still in use.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool ReminderCache::openDatabase(bool checkFile)
{
    // SQLite creates its file with the usual mode and gives its log files the file's own: the
    // file is made owner-only before it is opened, like the folder it lies in.
    const QString path = m_database.databaseName();
    if (path != QLatin1String(":memory:")) {
        makeOwnerOnly(path);
        for (const QString& suffix : { QStringLiteral("-wal"), QStringLiteral("-shm") })
            restrictToOwner(path + suffix);
    }
    if (!m_database.open()) {
        setLastError(m_database.lastError().text());
        // A file there that cannot be opened at all holds no usable cache either.
        m_fileDamaged = m_fileDamaged || QFileInfo::exists(m_database.databaseName());
        return false;
    }
    // The order matters: the schema creates the key table, the optional check looks at the file
    // before its key is read, and the key comes last. A failure closes the connection, so after
    // construction isOpen() is true only for a cache with a working cipher.
    if (initializeSchema() && (!checkFile || checkIntegrity()) && loadOrCreateEncryptionKey())
        return true;
    m_database.close();
    return false;
}

bool ReminderCache::checkIntegrity()
{
    QSqlQuery check(m_database);
    if (!check.exec(QStringLiteral("PRAGMA quick_check"))) {
        setDriverError(check);
        // Only a damaged file fails here; anything else shows in the statements that follow.
        return !m_fileDamaged;
    }
    // quick_check answers "ok" in a single row or lists what it found; the first row is enough for
    // the verdict. No row at all gives an empty verdict, which also counts as damage.
    const QString verdict = check.next() ? check.value(0).toString() : QString();
    if (verdict == QLatin1String("ok"))
        return true;
    m_fileDamaged = true;
    setLastError(QStringLiteral("integrity check failed: ") + verdict);
    return false;
}

bool ReminderCache::setDamagedFileAside(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    const QString aside
        = path + QStringLiteral(".damaged-") + m_clock->now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    // A folder as well as a file.
    if (!QDir().rename(path, aside))
        return false;
    // The log and index files belong to the damaged file; they go along, named so that they still pair up.
    for (const QString& suffix : { QStringLiteral("-wal"), QStringLiteral("-shm") }) {
        // Left under the old name, a log would be taken by SQLite as belonging to the new
        // database. One that cannot be moved is deleted for that reason.
        if (QFile::exists(path + suffix) && !QFile::rename(path + suffix, aside + suffix))
            QFile::remove(path + suffix);
    }
    qCWarning(lcReminders).noquote() << "Reminder cache damaged, moved aside and started empty: reason=" + m_lastError
            + " movedTo=" + QFileInfo(aside).fileName();
    return true;
}

bool ReminderCache::isOpen() const
{
    return m_database.isOpen();
}

// Passed both when the key is protected and when it is opened again, and also for payloads in the
// older form. A changed value would leave existing files without a readable key.
QByteArray ReminderCache::protectionEntropy()
{
    return QByteArrayLiteral("PlomeTallyHubs.NudgeCrates.w7");
}

QString ReminderCache::protectionDescription()
{
    return QStringLiteral("NorvalyCashier reminder cache encryption key");
}

QString ReminderCache::partitionKeyFor(
    const QString& tenantId, const QString& subjectId, const QString& scopeFingerprint, const QString& partitionName)
{
    // The zero bytes keep the fields apart, so tenant "ab" with subject "c" differs from tenant
    // "a" with subject "bc". Each field is trimmed first, and the result is 64 hex digits. A
    // changed scope fingerprint gives another key and with it another partition.
    const QByteArray material = tenantId.trimmed().toUtf8() + '\0' + subjectId.trimmed().toUtf8() + '\0'
        + scopeFingerprint.trimmed().toUtf8() + '\0' + partitionName.trimmed().toUtf8();
    return QString::fromLatin1(sha256Digest(material).toHex());
}

QString ReminderCache::nowText(qint64 offsetSeconds) const
{
    // UTC in ISO form with milliseconds has a fixed width, so comparing and sorting these texts in
    // SQL follows time. A negative offset gives a cut-off in the past: -86400 is this time
    // yesterday.
    return m_clock->now().toUTC().addSecs(offsetSeconds).toString(Qt::ISODateWithMs);
}

void ReminderCache::setDriverError(const QSqlQuery& query)
{
    setLastError(query.lastError().text());
    // SQLITE_CORRUPT and SQLITE_NOTADB, extended codes included.
    const int code = query.lastError().nativeErrorCode().toInt() & 0xff;
    // The low byte of an extended code is its basic code: 267 & 0xff = 11. The flag is only ever
    // raised here; the opening steps reset it.
    m_fileDamaged = m_fileDamaged || code == 11 || code == 26;
}

bool ReminderCache::exec(QSqlQuery& query)
{
    if (query.exec())
        return true;
    setDriverError(query);
    return false;
}

bool ReminderCache::execText(const QString& statement)
{
    QSqlQuery query(m_database);
    if (query.exec(statement))
        return true;
    setDriverError(query);
    return false;
}

// Write transactions take the write lock at once, so that a connection waiting for another one's
// write waits out the busy time-out instead of failing when it moves from reading to writing.
bool ReminderCache::beginWrite()
{
    return execText(QStringLiteral("BEGIN IMMEDIATE"));
}

bool ReminderCache::commit()
{
    return execText(QStringLiteral("COMMIT"));
}

void ReminderCache::rollback()
{
    // Does not go through execText, so that a ROLLBACK which finds no open transaction cannot
    // overwrite the error that led to it.
    QSqlQuery query(m_database);
    query.exec(QStringLiteral("ROLLBACK"));
}

bool ReminderCache::initializeSchema()
{
    for (const QString& statement : schemaStatements) {
        if (!execText(statement))
            return false;
    }
    // Files written before tasks were indexed by their source order gain the column.
    QSqlQuery columns(m_database);
    if (!columns.exec(QStringLiteral("PRAGMA table_info(local_tasks)"))) {
        setDriverError(columns);
        return false;
    }
    bool hasSourceOrderToken = false;
    while (columns.next())
        hasSourceOrderToken = hasSourceOrderToken || columns.value(1).toString() == QLatin1String("source_order_token");
    columns.finish();
    if (!hasSourceOrderToken
        && !execText(QStringLiteral("ALTER TABLE local_tasks ADD COLUMN source_order_token TEXT NOT NULL DEFAULT ''")))
        return false;
    // Kept out of schemaStatements because in an older file the column exists only after the ALTER
    // TABLE above.
    return execText(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_local_tasks_source_order "
                                   "ON local_tasks(partition_key,source_order_token,revision DESC)"));
}

QByteArray ReminderCache::unprotect(const QByteArray& blob) const
{
    if (!m_protection || blob.isEmpty())
        return {};
    return m_protection->unprotect(blob, protectionEntropy()).value_or(QByteArray());
}

// A stored key must open to exactly the cipher's key size; otherwise nothing encrypted in the file
// can be read again, and the file is marked damaged. Without a stored key a new one is made,
// protected and inserted. Failing to generate or protect it does not mark damage, so the file
// stays in place.
bool ReminderCache::loadOrCreateEncryptionKey()
{
    QSqlQuery select(m_database);
    if (!select.exec(QStringLiteral("SELECT protected_key FROM local_crypto_meta WHERE id=1"))) {
        setDriverError(select);
        return false;
    }
    if (select.next()) {
        m_encryptionKey = unprotect(select.value(0).toByteArray());
        select.finish();
        // The row is never replaced in place; the file as a whole is set aside (see the constructor).
        if (m_encryptionKey.size() != Aes256Gcm::keySize) {
            wipeBytes(m_encryptionKey);
            setLastError(keyUnreadable);
            m_fileDamaged = true;
            return false;
        }
    } else {
        select.finish();
        const std::optional<QByteArray> key = cryptoRandomBytes(Aes256Gcm::keySize);
        if (!key) {
            setLastError(keyGenerationFailed);
            return false;
        }
        m_encryptionKey = *key;
        // Only the protected form reaches the file.
        const std::optional<QByteArray> blob = m_protection
            ? m_protection->protect(m_encryptionKey, protectionEntropy(), protectionDescription())
            : std::nullopt;
        if (!blob || blob->isEmpty()) {
            wipeBytes(m_encryptionKey);
            setLastError(keyProtectionFailed);
            return false;
        }
        // The key must be in the file before anything is encrypted with it: payloads written under
        // a key that was not stored could not be read after a restart. A failed insert therefore
        // drops the key.
        QSqlQuery insert(m_database);
        insert.prepare(QStringLiteral("INSERT INTO local_crypto_meta(id,protected_key,created_at) VALUES(1,?,?)"));
        insert.addBindValue(sqlValue(*blob));
        insert.addBindValue(sqlValue(nowText()));
        if (!exec(insert)) {
            wipeBytes(m_encryptionKey);
            return false;
        }
    }
    m_cipher = std::make_unique<Aes256Gcm>(m_encryptionKey);
    if (!m_cipher->isValid()) {
        m_cipher.reset();
        setLastError(keySetupFailed);
        return false;
    }
    return true;
}

// The partition key is bound in as associated data, so a payload moved to another partition's row
// does not open there. An empty result means failure, also when there is no cipher yet.
QByteArray ReminderCache::encryptPayload(const QString& associatedData, const QByteArray& plainText) const
{
    return m_cipher ? ReminderPayload::seal(*m_cipher, associatedData, plainText) : QByteArray();
}

QByteArray ReminderCache::decryptPayload(const QByteArray& payload)
{
    if (payload.isEmpty())
        return {};
    if (!ReminderPayload::isSealed(payload)) {
        // The older form: the whole payload is a data-protection blob of the JSON.
        const QByteArray plain = unprotect(payload);
        if (plain.isEmpty())
            setLastError(decryptionFailed);
        return plain;
    }
    const std::optional<QByteArray> plain
        = m_cipher ? ReminderPayload::open(*m_cipher, m_partitionKey, payload) : std::nullopt;
    if (!plain) {
        setLastError(decryptionFailed);
        return {};
    }
    return *plain;
}

// Broken JSON and JSON that is not an object both end as an empty object, the same as a failed
// decryption; the task readers below take that to mean unreadable.
QJsonObject ReminderCache::decodePayload(const QByteArray& payload)
{
    const QByteArray plain = decryptPayload(payload);
    if (plain.isEmpty())
        return {};
    return QJsonDocument::fromJson(plain).object();
}

// The old key is wiped before it is replaced, and the new one is copied into a buffer of its own,
// so a later wipe does not reach the caller's bytes. An empty key drops the HMAC as well, which
// upsertTaskRow checks for.
void ReminderCache::setIdentityKey(const QByteArray& key)
{
    wipeBytes(m_identityKey);
    m_identityKey = QByteArray(key.constData(), key.size());
    // Every task written needs its source-order token: the key is set up once for all of them.
    m_identityMac = key.isEmpty() ? nullptr : std::make_unique<HmacSha256>(m_identityKey);
}

void ReminderCache::rememberTask(const QJsonObject& task)
{
    const QString id = trimmedMember(task, QLatin1StringView("id"));
    if (!id.isEmpty())
        m_tasks.insert(id, task);
}

bool ReminderCache::bindPartition(const QString& tenantId, const QString& subjectId, const QString& scopeFingerprint,
    const QByteArray& identityKey, const QString& partitionName)
{
    // A call refused here changes nothing but the error text: the earlier partition stays bound.
    // Past this point the session's fields and m_tasks are replaced, so nothing read for the last
    // partition can show up under the new one.
    if (!isOpen() || tenantId.trimmed().isEmpty() || subjectId.trimmed().isEmpty()
        || scopeFingerprint.trimmed().isEmpty() || identityKey.size() != identityKeySize) {
        setLastError(incompletePartition);
        return false;
    }
    m_tenantId = tenantId.trimmed();
    m_subjectId = subjectId.trimmed();
    m_scopeFingerprint = scopeFingerprint.trimmed();
    setIdentityKey(identityKey);
    m_partitionKey = partitionKeyFor(m_tenantId, m_subjectId, m_scopeFingerprint, partitionName);
    m_tasks.clear();

    if (!beginWrite())
        return false;
    // One partition per tenant and subject: the others go with all their rows.
    QSqlQuery removeOthers(m_database);
    // Deleting the parent row is enough, since tasks, receipts, handled payments and pending
    // matches cascade from it and identities cascade from the tasks.
    removeOthers.prepare(
        QStringLiteral("DELETE FROM local_sync_meta WHERE tenant_id=? AND subject_id=? AND partition_key<>?"));
    removeOthers.addBindValue(sqlValue(m_tenantId));
    removeOthers.addBindValue(sqlValue(m_subjectId));
    removeOthers.addBindValue(sqlValue(m_partitionKey));
    if (!exec(removeOthers)) {
        rollback();
        return false;
    }
    // A partition that is already in the file keeps its cursor, because the conflict branch
    // touches only updated_at; a new one starts with an empty cursor. The row is also the parent
    // that the foreign keys of later inserts need.
    QSqlQuery upsert(m_database);
    upsert.prepare(QStringLiteral("INSERT INTO local_sync_meta(partition_key,tenant_id,subject_id,scope_fingerprint,"
                                  "cursor,updated_at) VALUES(?,?,?,?,'',?) "
                                  "ON CONFLICT(partition_key) DO UPDATE SET updated_at=excluded.updated_at"));
    upsert.addBindValue(sqlValue(m_partitionKey));
    upsert.addBindValue(sqlValue(m_tenantId));
    upsert.addBindValue(sqlValue(m_subjectId));
    upsert.addBindValue(sqlValue(m_scopeFingerprint));
    upsert.addBindValue(sqlValue(nowText()));
    if (!exec(upsert) || !commit()) {
        rollback();
        return false;
    }
    pruneExpiredRecords();
    return true;
}

void ReminderCache::pruneExpiredRecords()
{
    if (!bound())
        return;
    // Receipts and handled payments age from their creation, pending matches from their last
    // update, so saving a match again renews its day. A failed deletion is not passed on; the rows
    // are simply tried again at the next pruning.
    const QString receiptsCutOff = nowText(-keepReceiptsSeconds);
    const QList<QPair<QString, QString>> statements {
        { QStringLiteral("DELETE FROM local_alert_receipts WHERE partition_key=? AND created_at<?"), receiptsCutOff },
        { QStringLiteral("DELETE FROM local_handled_payments WHERE partition_key=? AND created_at<?"), receiptsCutOff },
        { QStringLiteral("DELETE FROM local_pending_matches WHERE partition_key=? AND updated_at<?"),
            nowText(-keepPendingSeconds) },
    };
    for (const auto& [statement, cutOff] : statements) {
        QSqlQuery query(m_database);
        query.prepare(statement);
        query.addBindValue(sqlValue(m_partitionKey));
        query.addBindValue(sqlValue(cutOff));
        exec(query);
    }
}

// Forgets the session in memory and leaves its rows in the file. Deferred writes carry their own
// partition key, so they can still be written after this.
void ReminderCache::clearPartition()
{
    m_partitionKey.clear();
    m_tenantId.clear();
    m_subjectId.clear();
    m_scopeFingerprint.clear();
    setIdentityKey({});
    m_tasks.clear();
}

QString ReminderCache::syncCursor() const
{
    if (!bound())
        return {};
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT cursor FROM local_sync_meta WHERE partition_key=?"));
    query.addBindValue(sqlValue(m_partitionKey));
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toString();
}

QFuture<ReminderSyncWriteResult> ReminderCache::applySyncAsync(const QJsonObject& page, bool fullResync)
{
    // The task works on copies and never on this object, whose partition may be rebound while it
    // runs; the page still goes to the partition it was asked for.
    const QString path = m_database.databaseName();
    const QString partitionKey = m_partitionKey;
    const QString scopeFingerprint = m_scopeFingerprint;
    // Wiped when the task lets go of it.
    const auto identityKey = std::make_shared<SecureBytes>(m_identityKey);
    // Counted from here, so that a write asked for right after this call already waits in memory.
    const std::shared_ptr<std::atomic<int>> writes = m_backgroundWrites;
    ++*writes;
    // Only unfinished writes have to be kept, since the destructor waits for those; without this
    // the list would grow with each page.
    m_backgroundFutures.removeIf([](const QFuture<ReminderSyncWriteResult>& future) { return future.isFinished(); });
    return m_backgroundFutures.emplace_back(QtConcurrent::run(QThreadPool::globalInstance(),
        [path, partitionKey, scopeFingerprint, identityKey, page, fullResync, protection = m_protection,
            clock = m_clock, writes] {
            // Declared before the writer, so it runs after it on each way out: the count falls
            // only once the second connection is closed and its crypto objects are gone. Falling
            // earlier, it would let a deferred write start beside an open writer.
            const auto done = qScopeGuard([&writes] {
                cryptoEndThreadUse();
                --*writes;
            });
            ReminderSyncWriteResult result;
            // Sent back with the result so that the receiver can hand it to applySyncPageToMemory,
            // which ignores a page of a partition no longer bound.
            result.partitionKey = partitionKey;
            // A second connection would not see an in-memory database.
            if (path.trimmed().isEmpty() || path.trimmed() == QLatin1String(":memory:") || partitionKey.isEmpty()
                || identityKey->bytes.size() != identityKeySize) {
                result.error = notInitialized;
                return result;
            }
            ReminderCache writer(path, protection, clock, DamagedFile::Keep);
            if (!writer.isOpen()) {
                result.error = writer.lastError();
                return result;
            }
            // bindPartition is not used here: it would delete the other partitions of the same
            // tenant and subject, perhaps one bound since the call. If this partition was itself
            // deleted meanwhile, the foreign key refuses its tasks and the page fails.
            writer.m_partitionKey = partitionKey;
            writer.m_scopeFingerprint = scopeFingerprint;
            writer.setIdentityKey(identityKey->bytes);
            result.ok = writer.applySyncPage(page, fullResync);
            if (!result.ok)
                result.error = writer.lastError();
            return result;
        }));
}

bool ReminderCache::applySyncPage(const QJsonObject& page, bool fullResync)
{
    if (!bound()) {
        setLastError(notInitialized);
        return false;
    }
    if (!beginWrite())
        return false;
    // The whole page or nothing of it.
    const auto fail = [this] {
        rollback();
        return false;
    };
    // A full resync drops the partition's tasks, and their identities by cascade. Receipts,
    // handled payments and pending matches stay, so a payment already handled does not count as
    // new.
    if (fullResync) {
        QSqlQuery clear(m_database);
        clear.prepare(QStringLiteral("DELETE FROM local_tasks WHERE partition_key=?"));
        clear.addBindValue(sqlValue(m_partitionKey));
        if (!exec(clear))
            return fail();
    }
    TaskStatements statements(m_database);
    if (!statements.prepared) {
        setLastError(statements.errorText());
        return fail();
    }
    // Deletions first, so that a task both deleted and upserted in one page stays.
    for (const QJsonValue& value : page.value(QLatin1StringView("deletedTaskIds")).toArray()) {
        // Ids arrive as texts or as numbers; either way they name the stored (trimmed) id.
        const QString id = reminderIdText(value);
        if (id.isEmpty())
            continue;
        bind(statements.deleteTask, { m_partitionKey, id });
        if (!exec(statements.deleteTask))
            return fail();
    }
    // One entry that is not an object or lacks its id, status or scope fails the page; the old
    // cursor then stays in force.
    for (const QJsonValue& value : page.value(QLatin1StringView("taskUpserts")).toArray()) {
        if (!value.isObject() || !upsertTaskRow(value.toObject(), statements))
            return fail();
    }
    // The cursor is stored in the same transaction as the tasks it stands for. Written separately,
    // an interruption could leave it ahead of the rows, and the tasks between would be missed.
    QSqlQuery cursor(m_database);
    cursor.prepare(QStringLiteral("UPDATE local_sync_meta SET cursor=?,scope_fingerprint=?,updated_at=? "
                                  "WHERE partition_key=?"));
    cursor.addBindValue(sqlValue(reminderIdText(page.value(QLatin1StringView("nextCursor")))));
    cursor.addBindValue(sqlValue(m_scopeFingerprint));
    cursor.addBindValue(sqlValue(nowText()));
    cursor.addBindValue(sqlValue(m_partitionKey));
    if (!exec(cursor) || !commit())
        return fail();
    return true;
}

void ReminderCache::applySyncPageToMemory(const QJsonObject& page, const QString& partitionKey, bool fullResync)
{
    // The sync may have finished after another partition was bound; its page must not mix into
    // that one's tasks. The rest repeats the order used for the file, deletions before upserts,
    // except that an entry which is not an object is passed over here.
    if (partitionKey.isEmpty() || partitionKey != m_partitionKey)
        return;
    if (fullResync)
        m_tasks.clear();
    for (const QJsonValue& value : page.value(QLatin1StringView("deletedTaskIds")).toArray())
        m_tasks.remove(reminderIdText(value));
    for (const QJsonValue& value : page.value(QLatin1StringView("taskUpserts")).toArray()) {
        if (!value.isObject())
            continue;
        const QJsonObject task = value.toObject();
        if (trimmedMember(task, QLatin1StringView("status")) == QLatin1String("deleted"))
            m_tasks.remove(trimmedMember(task, QLatin1StringView("id")));
        else
            rememberTask(task);
    }
}

// Runs inside the caller's transaction and leaves the rollback to the caller. The trimmed id,
// status and scope are required even for a deletion, and a task marked "deleted" is removed rather
// than stored.
bool ReminderCache::upsertTaskRow(const QJsonObject& task, TaskStatements& statements)
{
    const QString id = trimmedMember(task, QLatin1StringView("id"));
    const QString status = trimmedMember(task, QLatin1StringView("status"));
    const QString scope = trimmedMember(task, QLatin1StringView("scope"));
    const QString storeId = reminderIdTextUntrimmed(
        task.value(QLatin1StringView("createdStore")).toObject().value(QLatin1StringView("id")));
    if (id.isEmpty() || status.isEmpty() || scope.isEmpty()) {
        setLastError(incompleteTask);
        return false;
    }
    if (status == QLatin1String("deleted")) {
        bind(statements.deleteTask, { m_partitionKey, id });
        return exec(statements.deleteTask);
    }
    if (!m_identityMac) {
        setLastError(notInitialized);
        return false;
    }
    // The whole task goes into the encrypted payload. SQL cannot look inside it, so what the
    // queries filter or sort by is stored again in columns beside it, the source order only as its
    // keyed hash.
    const QByteArray payload = encryptPayload(m_partitionKey, compactJson(task));
    if (payload.isEmpty()) {
        setLastError(taskEncryptionFailed);
        return false;
    }
    bind(statements.upsert,
        { m_partitionKey, id, sourceOrderToken(*m_identityMac, trimmedMember(task, QLatin1StringView("sourceOrderId"))),
            status, scope, storeId, int64Member(task, QLatin1StringView("version")),
            int64Member(task, QLatin1StringView("revision")), payload });
    if (!exec(statements.upsert))
        return false;
    // Identities are replaced as a set: the old ones go first, so a payer the new version no
    // longer lists stops matching. Incomplete tokens are skipped and do not fail the task.
    bind(statements.deleteIdentities, { m_partitionKey, id });
    if (!exec(statements.deleteIdentities))
        return false;
    for (const QJsonValue& value : task.value(QLatin1StringView("identityTokens")).toArray()) {
        const QJsonObject token = value.toObject();
        const QString kind = trimmedMember(token, QLatin1StringView("kind"));
        const QString match = trimmedMember(token, QLatin1StringView("token"));
        if (kind.isEmpty() || match.isEmpty())
            continue;
        bind(statements.insertIdentity, { m_partitionKey, id, kind, match });
        if (!exec(statements.insertIdentity))
            return false;
    }
    return true;
}

bool ReminderCache::saveTask(const QJsonObject& task)
{
    if (!bound() || !beginWrite()) {
        setLastError(notInitialized);
        return false;
    }
    TaskStatements statements(m_database);
    if (!statements.prepared) {
        setLastError(statements.errorText());
        rollback();
        return false;
    }
    if (!upsertTaskRow(task, statements)) {
        rollback();
        return false;
    }
    if (!commit()) {
        rollback();
        return false;
    }
    // m_tasks changes only after the commit, so a failed save leaves it as it was.
    if (trimmedMember(task, QLatin1StringView("status")) == QLatin1String("deleted"))
        m_tasks.remove(trimmedMember(task, QLatin1StringView("id")));
    else
        rememberTask(task);
    return true;
}

bool ReminderCache::removeTask(const QString& taskId)
{
    if (!bound())
        return false;
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("DELETE FROM local_tasks WHERE partition_key=? AND id=?"));
    query.addBindValue(sqlValue(m_partitionKey));
    query.addBindValue(sqlValue(taskId.trimmed()));
    if (!exec(query))
        return false;
    m_tasks.remove(taskId.trimmed());
    return true;
}

QJsonObject ReminderCache::loadTask(const QString& taskId)
{
    if (!bound())
        return {};
    const QString id = taskId.trimmed();
    // Memory answers first and saves the decryption. A task read from the file is remembered, a
    // miss is not, so a task that arrives later is found.
    if (const auto it = m_tasks.constFind(id); it != m_tasks.constEnd())
        return it.value();
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("SELECT payload FROM local_tasks WHERE partition_key=? AND id=?"));
    query.addBindValue(sqlValue(m_partitionKey));
    query.addBindValue(sqlValue(id));
    if (!query.exec() || !query.next())
        return {};
    const QJsonObject task = decodePayload(query.value(0).toByteArray());
    if (!task.isEmpty())
        m_tasks.insert(id, task);
    return task;
}

// A blank status means "active". The store filter has three cases: blank takes every store,
// "shared" takes merchant-scope tasks, and anything else takes tasks of exactly that store id, so
// "12" leaves out merchant tasks unless they carry store 12.
QJsonArray ReminderCache::listTasks(
    const QString& storeFilter, const QString& status, const QString& keyword, int limit)
{
    if (!bound())
        return {};
    const QString filter = storeFilter.trimmed();
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT payload FROM local_tasks WHERE partition_key=? AND status=? "
                                 "AND (?='' OR (?='shared' AND scope='merchant') OR (?<>'shared' AND store_id=?)) "
                                 "ORDER BY revision DESC LIMIT %1")
                      .arg(listRowLimit));
    query.addBindValue(sqlValue(m_partitionKey));
    query.addBindValue(sqlValue(status.trimmed().isEmpty() ? QStringLiteral("active") : status.trimmed()));
    for (int i = 0; i < 4; ++i)
        query.addBindValue(sqlValue(filter));
    if (!exec(query))
        return {};
    // Two limits act: the SQL limit bounds the rows read, this one the tasks returned. A limit of
    // 0 or less becomes 1, and one above listTaskLimit becomes listTaskLimit.
    const int cap = qBound(1, limit, listTaskLimit);
    const QString needle = keyword.trimmed();
    QJsonArray tasks;
    while (tasks.size() < cap && query.next()) {
        const QJsonObject task = decodePayload(query.value(0).toByteArray());
        if (task.isEmpty())
            continue;
        // Remembered before the keyword test, because the work of decrypting is done either way.
        // The keyword can only be tested after that, and it is looked for in the task's whole JSON
        // text.
        rememberTask(task);
        if (!needle.isEmpty() && !QString::fromUtf8(compactJson(task)).contains(needle, Qt::CaseInsensitive))
            continue;
        tasks.append(task);
    }
    return tasks;
}

QJsonArray ReminderCache::tasksForSourceOrder(const QString& sourceOrderId)
{
    const QString orderId = sourceOrderId.trimmed();
    // The lookup hashes the order id with the bound identity key and compares hashes, so it finds
    // only rows whose token was written under the same key.
    if (!bound() || orderId.isEmpty() || m_identityKey.size() != identityKeySize || !m_identityMac)
        return {};
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id,payload FROM local_tasks WHERE partition_key=? AND source_order_token=? "
                                 "ORDER BY revision DESC"));
    query.addBindValue(sqlValue(m_partitionKey));
    query.addBindValue(sqlValue(sourceOrderToken(*m_identityMac, orderId)));
    if (!exec(query))
        return {};
    QJsonArray tasks;
    while (query.next()) {
        const QString id = query.value(0).toString();
        QJsonObject task = m_tasks.value(id);
        if (task.isEmpty()) {
            task = decodePayload(query.value(1).toByteArray());
            if (!task.isEmpty())
                m_tasks.insert(id, task);
        }
        // The token is a hash: the order id itself decides.
        if (trimmedMember(task, QLatin1StringView("sourceOrderId")) == orderId)
            tasks.append(task);
    }
    return tasks;
}

QJsonArray ReminderCache::findActiveTasksByIdentity(const PaymentIdentityTokens& tokens, const QString& storeId)
{
    if (!bound() || tokens.isEmpty())
        return {};
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    // A merchant-scope task matches in any store, another scope only in the store that is passed
    // in. The query is prepared once and bound again for each token.
    if (!query.prepare(QStringLiteral("SELECT t.id,t.payload FROM local_task_identities i JOIN local_tasks t "
                                      "ON t.partition_key=i.partition_key AND t.id=i.task_id "
                                      "WHERE i.partition_key=? AND i.identity_kind=? AND i.match_token=? "
                                      "AND t.status='active' AND (t.scope='merchant' OR t.store_id=?)"))) {
        setDriverError(query);
        return {};
    }
    QMap<QString, QByteArray> payloads; // ordered by id
    // A task that matches by several tokens, say by openid and sub openid, lands in the map once
    // because the id is the key. A token whose query fails is passed over, and the others still
    // count.
    for (const PaymentIdentityToken& token : tokens) {
        bind(query, { m_partitionKey, token.kind, token.token, storeId.trimmed() });
        if (!exec(query))
            continue;
        while (query.next())
            payloads.insert(query.value(0).toString(), query.value(1).toByteArray());
        query.finish();
    }
    QJsonArray tasks;
    for (auto it = payloads.constBegin(); it != payloads.constEnd(); ++it) {
        QJsonObject task = m_tasks.value(it.key());
        if (task.isEmpty()) {
            task = decodePayload(it.value());
            if (!task.isEmpty())
                m_tasks.insert(it.key(), task);
        }
        if (!task.isEmpty())
            tasks.append(task);
    }
    return tasks;
}

bool ReminderCache::savePendingMatch(const QString& paymentOrderId, const PaymentIdentityTokens& tokens,
    const QString& storeId, const QString& payType, int missingAnswers)
{
    const QString orderId = paymentOrderId.trimmed();
    if (!bound() || orderId.isEmpty())
        return false;
    QJsonArray identityTokens;
    for (const PaymentIdentityToken& token : tokens) {
        if (!token.kind.trimmed().isEmpty() && !token.token.trimmed().isEmpty())
            identityTokens.append(QJsonObject {
                { QStringLiteral("kind"), token.kind.trimmed() }, { QStringLiteral("token"), token.token.trimmed() } });
    }
    QJsonObject pending { { QStringLiteral("identityTokens"), identityTokens },
        { QStringLiteral("storeId"), storeId.trimmed() } };
    if (!payType.trimmed().isEmpty())
        pending.insert(QStringLiteral("payType"), payType.trimmed());
    if (missingAnswers > 0)
        pending.insert(QStringLiteral("missingAnswers"), missingAnswers);
    const QByteArray payload = encryptPayload(m_partitionKey, compactJson(pending));
    if (payload.isEmpty()) {
        setLastError(pendingEncryptionFailed);
        return false;
    }
    const QString now = nowText();
    QSqlQuery insert(m_database);
    // Saving the same payment again keeps created_at and renews updated_at: the match holds its
    // place in loadPendingMatches, which sorts by creation, and gets another day before it
    // expires.
    insert.prepare(
        QStringLiteral("INSERT INTO local_pending_matches(partition_key,payment_order_id,payload,"
                       "created_at,updated_at) VALUES(?,?,?,?,?) ON CONFLICT(partition_key,payment_order_id) "
                       "DO UPDATE SET payload=excluded.payload,updated_at=excluded.updated_at"));
    insert.addBindValue(sqlValue(m_partitionKey));
    insert.addBindValue(sqlValue(orderId));
    insert.addBindValue(sqlValue(payload));
    insert.addBindValue(sqlValue(now));
    insert.addBindValue(sqlValue(now));
    if (!exec(insert))
        return false;
    // LIMIT -1 means no limit in SQLite, so the inner query names each row after the newest
    // pendingMatchLimit ones. With one row too many, the match updated longest ago goes.
    QSqlQuery trim(m_database);
    trim.prepare(QStringLiteral("DELETE FROM local_pending_matches WHERE partition_key=? AND payment_order_id IN "
                                "(SELECT payment_order_id FROM local_pending_matches WHERE partition_key=? "
                                "ORDER BY updated_at DESC LIMIT -1 OFFSET %1)")
                     .arg(pendingMatchLimit));
    trim.addBindValue(sqlValue(m_partitionKey));
    trim.addBindValue(sqlValue(m_partitionKey));
    return exec(trim);
}

QJsonArray ReminderCache::loadPendingMatches()
{
    if (!bound())
        return {};
    // The age limit is applied here as well, since expired rows stay in the file until the next
    // pruning. Its >= complements the < used there: a row exactly at the cut-off is kept and still
    // returned.
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT payment_order_id,payload FROM local_pending_matches WHERE partition_key=? "
                                 "AND updated_at>=? ORDER BY created_at ASC LIMIT %1")
                      .arg(pendingMatchLimit));
    query.addBindValue(sqlValue(m_partitionKey));
    query.addBindValue(sqlValue(nowText(-keepPendingSeconds)));
    if (!exec(query))
        return {};
    QJsonArray matches;
    while (query.next()) {
        // A payload that cannot be read still gives an entry with its payment number, only with an
        // empty "order".
        matches.append(QJsonObject { { QStringLiteral("paymentOrderId"), query.value(0).toString() },
            { QStringLiteral("order"), decodePayload(query.value(1).toByteArray()) } });
    }
    return matches;
}

bool ReminderCache::removePendingMatch(const QString& paymentOrderId)
{
    if (!bound())
        return false;
    // While a page is being written the write lock may be taken, and waiting for it would hold up
    // the caller. The removal is queued with its partition key instead; true then means accepted,
    // not yet in the file.
    if (backgroundWriteRunning()) {
        m_deferredRemovals.append({ m_partitionKey, paymentOrderId.trimmed() });
        return true;
    }
    if (!flushDeferredWrites())
        return false;
    QSqlQuery query(m_database);
    query.prepare(QStringLiteral("DELETE FROM local_pending_matches WHERE partition_key=? AND payment_order_id=?"));
    query.addBindValue(sqlValue(m_partitionKey));
    query.addBindValue(sqlValue(paymentOrderId.trimmed()));
    return exec(query);
}

bool ReminderCache::recordHandledPayment(
    const QString& paymentOrderId, const QStringList& taskIds, QStringList* newlyAlertedTaskIds, bool* alreadyHandled)
{
    const QString orderId = paymentOrderId.trimmed();
    if (!newlyAlertedTaskIds || !alreadyHandled || !bound() || orderId.isEmpty())
        return false;
    newlyAlertedTaskIds->clear();
    *alreadyHandled = false;
    if (backgroundWriteRunning())
        return recordHandledPaymentLater(orderId, taskIds, newlyAlertedTaskIds, alreadyHandled);
    // Flushing first matters for the check below: a payment that waits in memory as handled has to
    // be in the table before it is looked up. The lookup and the inserts then share one write
    // transaction, so no other connection can record the same payment in between.
    if (!flushDeferredWrites() || !beginWrite())
        return false;
    QSqlQuery select(m_database);
    select.prepare(QStringLiteral("SELECT 1 FROM local_handled_payments WHERE partition_key=? AND payment_order_id=?"));
    select.addBindValue(sqlValue(m_partitionKey));
    select.addBindValue(sqlValue(orderId));
    if (!exec(select)) {
        rollback();
        return false;
    }
    const bool handled = select.next();
    select.finish();
    if (handled) {
        // Handled before: nothing is written, so no alert is raised twice.
        *alreadyHandled = true;
        if (!commit()) {
            rollback();
            return false;
        }
        return true;
    }
    const QString now = nowText();
    QSqlQuery receipt(m_database);
    receipt.prepare(QStringLiteral("INSERT OR IGNORE INTO local_alert_receipts(partition_key,payment_order_id,task_id,"
                                   "created_at) VALUES(?,?,?,?)"));
    // Ids are trimmed, blanks and repeats dropped, and only a receipt that was really inserted
    // counts as new. For " 7 ", "7", "" and "8", with a receipt for 8 already stored, the caller
    // gets just "7".
    QSet<QString> seen;
    for (const QString& rawId : taskIds) {
        const QString taskId = rawId.trimmed();
        if (taskId.isEmpty() || seen.contains(taskId))
            continue;
        seen.insert(taskId);
        bind(receipt, { m_partitionKey, orderId, taskId, now });
        if (!exec(receipt)) {
            rollback();
            newlyAlertedTaskIds->clear();
            return false;
        }
        if (receipt.numRowsAffected() > 0)
            newlyAlertedTaskIds->append(taskId);
    }
    QSqlQuery insert(m_database);
    insert.prepare(QStringLiteral("INSERT INTO local_handled_payments(partition_key,payment_order_id,created_at) "
                                  "VALUES(?,?,?)"));
    insert.addBindValue(sqlValue(m_partitionKey));
    insert.addBindValue(sqlValue(orderId));
    insert.addBindValue(sqlValue(now));
    // The list is emptied on failure because its receipts are rolled back too; the caller must not
    // raise alerts that were not recorded.
    if (!exec(insert) || !commit()) {
        rollback();
        newlyAlertedTaskIds->clear();
        return false;
    }
    return true;
}

// Gives the same answers as the direct write without writing: it looks through what is waiting,
// then through what is stored, and queues a payment found in neither.
bool ReminderCache::recordHandledPaymentLater(
    const QString& orderId, const QStringList& taskIds, QStringList* newlyAlertedTaskIds, bool* alreadyHandled)
{
    // Reading does not wait for the page's writer: the file keeps a write-ahead log.
    for (const DeferredHandled& waiting : std::as_const(m_deferredHandled)) {
        if (waiting.partitionKey == m_partitionKey && waiting.orderId == orderId) {
            *alreadyHandled = true;
            return true;
        }
    }
    QSqlQuery select(m_database);
    select.prepare(QStringLiteral("SELECT 1 FROM local_handled_payments WHERE partition_key=? AND payment_order_id=?"));
    select.addBindValue(sqlValue(m_partitionKey));
    select.addBindValue(sqlValue(orderId));
    if (!exec(select))
        return false;
    if (select.next()) {
        *alreadyHandled = true;
        return true;
    }
    select.finish();
    QSqlQuery receipts(m_database);
    receipts.prepare(
        QStringLiteral("SELECT task_id FROM local_alert_receipts WHERE partition_key=? AND payment_order_id=?"));
    receipts.addBindValue(sqlValue(m_partitionKey));
    receipts.addBindValue(sqlValue(orderId));
    if (!exec(receipts))
        return false;
    // Starting from the stored receipts has the effect of the INSERT OR IGNORE in the direct
    // write: a task alerted before for this payment is not reported again.
    QSet<QString> seen;
    while (receipts.next())
        seen.insert(receipts.value(0).toString());
    QStringList ids;
    for (const QString& rawId : taskIds) {
        const QString taskId = rawId.trimmed();
        if (taskId.isEmpty() || seen.contains(taskId))
            continue;
        seen.insert(taskId);
        ids.append(taskId);
    }
    *newlyAlertedTaskIds = ids;
    // The partition and the time are fixed now, since the flush may come after a rebinding and the
    // age limit should run from the handling, not from the flush.
    m_deferredHandled.append({ m_partitionKey, orderId, ids, nowText() });
    return true;
}

bool ReminderCache::flushDeferredWrites()
{
    // True means nothing is left waiting. A failure keeps both lists whole for a later call, which
    // can repeat them without harm because the inserts ignore rows already there.
    if (!hasDeferredWrites())
        return true;
    if (!isOpen() || backgroundWriteRunning() || !beginWrite())
        return false;
    const auto fail = [this] {
        rollback();
        return false;
    };
    // Rebinding deletes the other partitions of the tenant and subject with all their rows: what
    // waited for one of those goes with them.
    QSqlQuery exists(m_database);
    exists.prepare(QStringLiteral("SELECT 1 FROM local_sync_meta WHERE partition_key=?"));
    QHash<QString, bool> partitionExists;
    const auto partitionLives = [this, &exists, &partitionExists](const QString& partitionKey) -> std::optional<bool> {
        // Each partition is looked up once per flush. No value means that the query failed and
        // ends the flush; false means that the partition is gone and its entries are skipped.
        if (const auto known = partitionExists.constFind(partitionKey); known != partitionExists.constEnd())
            return known.value();
        bind(exists, { partitionKey });
        if (!exec(exists))
            return std::nullopt;
        const bool found = exists.next();
        exists.finish();
        partitionExists.insert(partitionKey, found);
        return found;
    };
    QSqlQuery receipt(m_database);
    receipt.prepare(QStringLiteral("INSERT OR IGNORE INTO local_alert_receipts(partition_key,payment_order_id,task_id,"
                                   "created_at) VALUES(?,?,?,?)"));
    QSqlQuery handled(m_database);
    handled.prepare(QStringLiteral("INSERT OR IGNORE INTO local_handled_payments(partition_key,payment_order_id,"
                                   "created_at) VALUES(?,?,?)"));
    QSqlQuery removal(m_database);
    removal.prepare(QStringLiteral("DELETE FROM local_pending_matches WHERE partition_key=? AND payment_order_id=?"));
    for (const DeferredHandled& waiting : std::as_const(m_deferredHandled)) {
        const std::optional<bool> lives = partitionLives(waiting.partitionKey);
        if (!lives)
            return fail();
        // OR IGNORE does not cover foreign keys: without this skip, a receipt for a deleted
        // partition would fail, and that one entry would block the whole queue at each try.
        if (!*lives)
            continue;
        for (const QString& taskId : waiting.taskIds) {
            bind(receipt, { waiting.partitionKey, waiting.orderId, taskId, waiting.createdAt });
            if (!exec(receipt))
                return fail();
        }
        bind(handled, { waiting.partitionKey, waiting.orderId, waiting.createdAt });
        if (!exec(handled))
            return fail();
    }
    // No partition check is needed here, as deleting rows that are already gone is not an error.
    for (const DeferredRemoval& waiting : std::as_const(m_deferredRemovals)) {
        bind(removal, { waiting.partitionKey, waiting.orderId });
        if (!exec(removal))
            return fail();
    }
    if (!commit())
        return fail();
    // Cleared only after the commit; until then memory is the sole record of these payments.
    m_deferredHandled.clear();
    m_deferredRemovals.clear();
    return true;
}
