#pragma once

#include "PaymentIdentityExtractor.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class Aes256Gcm;
class Clock;
class HmacSha256;
class DataProtection;
class QSqlQuery;

// A copy of secret bytes that is overwritten with zeros when its last holder lets go; carries the
// identity key to the sync writer's worker thread.
struct SecureBytes {
    explicit SecureBytes(const QByteArray& source);
    ~SecureBytes();
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;

    QByteArray bytes; // a copy of its own, never shared with another array
};

// The outcome of one sync page written on a worker thread.
struct ReminderSyncWriteResult {
    bool ok = false;
    QString partitionKey; // the partition the page was written to
    QString error; // '' on success or when no text was recorded
};

// The local copy of the reminder tasks of the current reminder session, kept in an SQLite file
// whose task and pending-match payloads are AES-256-GCM encrypted under a key that is stored only
// as a data-protection blob. All data belongs to one bound partition (session, store, option).
// Used on one thread; the sync writer opens a second instance on a worker thread.
class ReminderCache {
public:
    // An empty path means "reminders/reminders-v1.sqlite3" under the application's local data
    // folder; ":memory:" is SQLite's in-memory database. The data protection (which must be usable
    // from any thread) keeps the encryption key; the clock gives "now" (the computer's by default).
    // A damaged file, one whose key row cannot be read, or one that cannot be opened at all (a folder in
    // its place) is renamed aside (".damaged-<time>") and an empty cache started in its place: the
    // service holds the tasks and the next sync brings them back. One that cannot be moved stays, and
    // a fresh file beside it (".fresh" before the suffix) is used instead.
    ReminderCache(const QString& databasePath, std::shared_ptr<DataProtection> protection,
        std::shared_ptr<const Clock> clock = {});
    // Waits for the sync pages still being written, then writes what waits in memory.
    ~ReminderCache();
    ReminderCache(const ReminderCache&) = delete;
    ReminderCache& operator=(const ReminderCache&) = delete;

    bool isOpen() const;
    QString lastError() const { return m_lastError; }
    QString databaseName() const { return m_database.databaseName(); }
    QString partitionKey() const { return m_partitionKey; }

    bool bindPartition(const QString& tenantId, const QString& subjectId, const QString& scopeFingerprint,
        const QByteArray& identityKey, const QString& partitionName);
    void clearPartition();
    QString syncCursor() const;

    // Writes the page on a thread of the global pool through an instance of its own, to the
    // partition bound now, one transaction for the whole page.
    QFuture<ReminderSyncWriteResult> applySyncAsync(const QJsonObject& page, bool fullResync);
    bool applySyncPage(const QJsonObject& page, bool fullResync);
    // Brings the task map in line with a page the worker wrote, if it was written to the bound partition.
    void applySyncPageToMemory(const QJsonObject& page, const QString& partitionKey, bool fullResync);

    bool saveTask(const QJsonObject& task);
    bool removeTask(const QString& taskId);
    QJsonObject loadTask(const QString& taskId);
    // storeFilter '' passes every task, "shared" the merchant-wide ones, any other text one store's.
    QJsonArray listTasks(const QString& storeFilter, const QString& status, const QString& keyword, int limit);
    QJsonArray tasksForSourceOrder(const QString& sourceOrderId);
    QJsonArray findActiveTasksByIdentity(const PaymentIdentityTokens& tokens, const QString& storeId);

    // payType (kept when not empty) lets a match without tokens be looked up again after a restart;
    // missingAnswers (kept when above 0, as the order's "missingAnswers") counts the lookups the main
    // API answered that it has no such order.
    bool savePendingMatch(const QString& paymentOrderId, const PaymentIdentityTokens& tokens, const QString& storeId,
        const QString& payType = QString(), int missingAnswers = 0);
    QJsonArray loadPendingMatches();
    bool removePendingMatch(const QString& paymentOrderId);
    bool recordHandledPayment(const QString& paymentOrderId, const QStringList& taskIds,
        QStringList* newlyAlertedTaskIds, bool* alreadyHandled);

    // While a sync page is written on a pool thread, a handled payment and the removal of its
    // pending match wait in memory instead of for the page's transaction (which holds the file's
    // write lock for as long as a large page takes); they are answered from the file and from
    // what waits, and written by the next write after the page, or here, or on destruction. Each
    // goes to the partition bound when it was made, also after a rebind or clearPartition, unless
    // that partition has been deleted meanwhile.
    bool flushDeferredWrites();
    bool hasDeferredWrites() const { return !m_deferredHandled.isEmpty() || !m_deferredRemovals.isEmpty(); }

    static QString partitionKeyFor(const QString& tenantId, const QString& subjectId, const QString& scopeFingerprint,
        const QString& partitionName);
    // What the data protection is given for the key row (and the older payload form).
    static QByteArray protectionEntropy();
    static QString protectionDescription();

    static constexpr int identityKeySize = 32;
    static constexpr int listRowLimit = 5000;
    static constexpr int listTaskLimit = 500;
    static constexpr int pendingMatchLimit = 1000;

private:
    struct TaskStatements;
    enum class DamagedFile { SetAside, Keep };

    // The sync writer's own instance never renames the file another connection has open.
    ReminderCache(const QString& databasePath, std::shared_ptr<DataProtection> protection,
        std::shared_ptr<const Clock> clock, DamagedFile damagedFile);
    bool openDatabase(bool checkIntegrity);
    bool openReplacingDamagedFile();
    bool setDamagedFileAside(const QString& path);
    bool initializeSchema();
    bool checkIntegrity();
    bool loadOrCreateEncryptionKey();
    QByteArray encryptPayload(const QString& associatedData, const QByteArray& plainText) const;
    QByteArray decryptPayload(const QByteArray& payload);
    QJsonObject decodePayload(const QByteArray& payload);
    QByteArray unprotect(const QByteArray& blob) const;
    void setLastError(const QString& text) { m_lastError = text.trimmed(); }
    void setDriverError(const QSqlQuery& query);
    void pruneExpiredRecords();
    bool upsertTaskRow(const QJsonObject& task, TaskStatements& statements);
    void rememberTask(const QJsonObject& task);
    // Wipes the key held so far; an empty key leaves none.
    void setIdentityKey(const QByteArray& key);
    bool exec(QSqlQuery& query);
    bool execText(const QString& statement);
    bool beginWrite();
    bool commit();
    void rollback();
    QString nowText(qint64 offsetSeconds = 0) const;
    bool bound() const { return !m_partitionKey.isEmpty() && isOpen(); }
    bool backgroundWriteRunning() const { return m_backgroundWrites->load() > 0; }
    bool recordHandledPaymentLater(
        const QString& orderId, const QStringList& taskIds, QStringList* newlyAlertedTaskIds, bool* alreadyHandled);

    QString m_connectionName;
    QSqlDatabase m_database;
    QString m_partitionKey;
    QString m_tenantId;
    QString m_subjectId;
    QString m_scopeFingerprint;
    QByteArray m_identityKey;
    std::unique_ptr<HmacSha256> m_identityMac; // keyed with the identity key while one is held
    QByteArray m_encryptionKey;
    std::unique_ptr<Aes256Gcm> m_cipher;
    QHash<QString, QJsonObject> m_tasks;
    QString m_lastError;
    std::shared_ptr<DataProtection> m_protection;
    std::shared_ptr<const Clock> m_clock;
    // Sync pages being written on pool threads for this cache.
    std::shared_ptr<std::atomic<int>> m_backgroundWrites = std::make_shared<std::atomic<int>>(0);
    // Pool writes still running, waited for on destruction.
    QList<QFuture<ReminderSyncWriteResult>> m_backgroundFutures;
    struct DeferredHandled {
        QString partitionKey;
        QString orderId;
        QStringList taskIds;
        QString createdAt;
    };
    struct DeferredRemoval { // the pending match of a handled payment
        QString partitionKey;
        QString orderId;
    };
    QList<DeferredHandled> m_deferredHandled;
    QList<DeferredRemoval> m_deferredRemovals;
    bool m_fileDamaged = false; // a statement found the file corrupt, or its key row unreadable
};
