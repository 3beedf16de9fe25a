#pragma once

#include "PaymentIdentityExtractor.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class ReminderCache;
class ReminderRepository;
struct ReminderSyncWriteResult;

// The reminder session of the signed-in account, its cache partition kept in step with the
// service, the task reads and writes of the reminder screens, and the matching of received
// payments to the payers' active tasks. Everything runs on the GUI thread; only the cache write of
// a finished sync run goes to a pool thread.
class ReminderController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool syncing READ syncing NOTIFY syncingChanged)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(bool sessionReady READ sessionReady NOTIFY sessionChanged)
    Q_PROPERTY(bool featureEnabled READ featureEnabled NOTIFY featureOptionsChanged)
    Q_PROPERTY(bool includeSharedTasks READ includeSharedTasks NOTIFY featureOptionsChanged)
    Q_PROPERTY(bool mutationAllowed READ mutationAllowed NOTIFY mutationAllowedChanged)
    Q_PROPERTY(bool merchantAdmin READ merchantAdmin NOTIFY sessionChanged)
    Q_PROPERTY(QString account READ account NOTIFY sessionChanged)
    Q_PROPERTY(QString storesJson READ storesJson NOTIFY sessionChanged)
    Q_PROPERTY(QString currentStoreId READ currentStoreId NOTIFY currentStoreChanged)
    Q_PROPERTY(QString currentTaskJson READ currentTaskJson NOTIFY currentTaskChanged)
    Q_PROPERTY(QString orderTasksJson READ orderTasksJson NOTIFY orderTasksChanged)
    Q_PROPERTY(QString taskListJson READ taskListJson NOTIFY taskListChanged)
    Q_PROPERTY(int taskListPage READ taskListPage NOTIFY taskListChanged)
    Q_PROPERTY(int taskListPageSize READ taskListPageSize NOTIFY taskListChanged)
    Q_PROPERTY(int taskListTotal READ taskListTotal NOTIFY taskListChanged)
    Q_PROPERTY(QString alertTasksJson READ alertTasksJson NOTIFY alertTasksChanged)
    Q_PROPERTY(int alertIndex READ alertIndex NOTIFY alertTasksChanged)
    Q_PROPERTY(int alertCount READ alertCount NOTIFY alertTasksChanged)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool listOffline READ listOffline NOTIFY taskListChanged)

public:
    // Neither is owned; both outlive the controller.
    ReminderController(ReminderRepository* repository, ReminderCache* cache, QObject* parent = nullptr);
    ~ReminderController() override;
    // Without a cache given above: the cache is made by this function at its first use, or at
    // openCache(), whichever comes first (its file, its key and their checks cost a start that shows
    // no reminders nothing until then). The cache it returns outlives the controller.
    void setCacheOpener(std::function<ReminderCache*()> opener) { m_cacheOpener = std::move(opener); }
    void openCache() { cache(); }

    // Intervals, injectable so tests need not wait minutes.
    struct Timing {
        int syncIntervalMs = 600000;
        int syncSpreadMs = 30000; // random extra of a periodic run, 0..this inclusive
        int sessionRetryMs = 600000;
        int backoffMs = 600000;
        int runBudgetMs = 60000;
        QList<int> paymentRetryMs { 1000, 3000, 10000, 30000, 60000 };
    };
    void setTiming(const Timing& timing) { m_timing = timing; }
    const Timing& timing() const { return m_timing; }
    // Gives the spread for a bound (0..bound inclusive); a uniform generator by default.
    void setRandomSpread(std::function<int(int)> spread) { m_randomSpread = std::move(spread); }
    int syncTimerRemainingMs() const { return m_syncTimer.isActive() ? m_syncTimer.remainingTime() : -1; }
    int sessionRetryRemainingMs() const
    {
        return m_sessionRetryTimer.isActive() ? m_sessionRetryTimer.remainingTime() : -1;
    }
    bool backingOff() const { return !m_backoffUntil.hasExpired(); }
    int pendingPaymentCount() const { return int(m_pendingPayments.size()); }
    bool isPaymentPending(const QString& paymentOrderId) const
    {
        return m_pendingPayments.contains(paymentOrderId.trimmed());
    }

    bool busy() const { return m_busy; }
    bool syncing() const { return m_syncing; }
    bool online() const { return m_online; }
    bool sessionReady() const { return m_sessionReady; }
    bool featureEnabled() const { return m_featureEnabled; }
    bool includeSharedTasks() const { return m_includeSharedTasks; }
    bool mutationAllowed() const { return m_featureEnabled && m_sessionReady; }
    bool merchantAdmin() const { return m_merchantAdmin; }
    QString account() const { return m_account; }
    QString storesJson() const;
    QString currentStoreId() const { return m_currentStoreId; }
    QString currentTaskJson() const;
    QString orderTasksJson() const;
    QString taskListJson() const;
    int taskListPage() const { return m_taskListPage; }
    int taskListPageSize() const { return m_taskListPageSize; }
    int taskListTotal() const { return m_taskListTotal; }
    QString alertTasksJson() const;
    int alertIndex() const;
    int alertCount() const { return int(m_alertTasks.size()); }
    QString statusMessage() const { return m_statusMessage; }
    QString errorMessage() const { return m_errorMessage; }
    bool listOffline() const { return m_listOffline; }

    // The application core's inputs.
    void setSessionActive(bool loggedIn);
    void setCurrentStore(const QString& storeId);
    void setFeatureOptions(bool enabled, bool includeShared);
    void handlePaymentReceived(const QString& paymentOrderId, const QJsonObject& payment);

    Q_INVOKABLE void initializeSession();
    Q_INVOKABLE void loadOrderTasks(const QString& orderId);
    Q_INVOKABLE void createTask(const QString& orderId, const QString& title, const QString& eventAt,
        const QString& content, const QString& scope, const QString& terminalId, const QString& terminalName);
    Q_INVOKABLE void loadTask(const QString& taskId);
    Q_INVOKABLE void loadTasks(const QString& storeId, const QString& status, const QString& keyword, int page);
    Q_INVOKABLE void loadTasks(const QString& storeId, const QString& status, const QString& keyword);
    Q_INVOKABLE void appendNote(const QString& taskId, const QString& content, qlonglong expectedVersion);
    Q_INVOKABLE void completeTask(
        const QString& taskId, const QString& password, bool deleteTask, qlonglong expectedVersion);
    Q_INVOKABLE void deleteTask(const QString& taskId, const QString& password, qlonglong expectedVersion);
    Q_INVOKABLE void syncNow(bool manual);
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void dismissCurrentAlert();
    Q_INVOKABLE void selectAlert(int index);
    Q_INVOKABLE void clearMessages();

    // "yyyy-MM-ddTHH:mm:ssZ" of an ISO 8601 text or a "yyyy-MM-dd HH:mm" local time; empty when unreadable.
    static QString normalizeEventAt(const QString& text);
    // The text under one of the names (any case) at most four levels deep; empty when none.
    static QString findJsonText(const QJsonValue& value, const QStringList& names, int depth = 0);

signals:
    void busyChanged();
    void syncingChanged();
    void onlineChanged();
    void sessionChanged();
    void currentStoreChanged();
    void featureOptionsChanged();
    void mutationAllowedChanged();
    void currentTaskChanged();
    void orderTasksChanged();
    void taskListChanged();
    void alertTasksChanged();
    void statusMessageChanged();
    void errorMessageChanged();
    void taskSaved(const QString& taskId);
    void taskUpdated(const QString& taskId);
    void taskDeleted(const QString& taskId);
    void alertRequested();
    void alertDismissed();
    void reminderSpeechRequested(const QString& paymentOrderId);

private:
    struct PendingRequest {
        QString operation;
        QString key;
        bool manual = false;
        qint64 generation = 0;
        QString requestId;
    };
    struct PendingPayment {
        QJsonObject payment;
        int attempts = 0;
        bool lookupInFlight = false;
        // Lookups the main API answered that it has no such order, over every start (kept with the match).
        int missingAnswers = 0;
    };

    // Session, stores and sync.
    void handleRepositoryFinished(const QString& requestId, const QString& operation, int httpStatus,
        const QString& errorCode, const QString& message, const QJsonValue& data);
    void registerRequest(const QString& requestId, const QString& operation, const QString& key, bool manual = false);
    void updateBusy();
    void setBusy(bool busy);
    void setSyncing(bool syncing);
    void handleSessionReply(bool success, bool unavailable, const QString& message, const QJsonValue& data);
    // keepStore: only signing out forgets the store the core gave.
    void resetSession(bool retainPending, bool keepStore);
    bool bindCachePartition();
    bool isStoreAllowed(const QString& storeId) const;
    void requestSyncPage(const QString& cursor);
    void handleSyncPage(const PendingRequest& request, bool success, const QString& message, const QJsonValue& data);
    void handleSyncWritten(const ReminderSyncWriteResult& result, const QJsonObject& page, qint64 generation,
        bool fullResync, bool manual);
    void completeRun(const QJsonObject& page, bool manual);
    void stopRun(const QString& message, bool manual);
    void removeBoundPendingMatches();
    void clearAlerts();
    void setErrorMessage(const QString& text);
    void setStatusMessage(const QString& text);

    // Task queries and writes.
    bool ensureWritable();
    void send(const QString& operation, const QString& key, const std::function<QString()>& call);
    void handleTaskReply(const PendingRequest& request, bool success, const QString& errorCode, const QString& message,
        const QJsonValue& data);
    void setTaskList(const QJsonArray& items, bool offline, int page, int pageSize, int total);
    void showCachedList(const QString& storeId, const QString& status, const QString& keyword);

    // Payment matching and alerts.
    void recordPendingMatch(const QString& orderId, const QJsonObject& payment);
    // The payment names its payer and store and the cache is ready: it is matched in this turn.
    bool matchableNow(const QJsonObject& payment) const;
    void recordAllPendingMatches();
    PaymentIdentityTokens extractIdentityTokens(const QJsonObject& payment) const;
    QString resolvePaymentStoreId(const QJsonObject& payment) const;
    void lookupPaymentDetail(const QString& orderId);
    void handleMainOrderReply(const PendingRequest& request, bool success, bool orderMissing, const QJsonValue& data);
    // The most lookups of one order in one start, and the most answers that it does not exist over all
    // starts: one round of paymentRetryMs.
    int paymentLookupLimit() const { return 1 + int(m_timing.paymentRetryMs.size()); }
    void schedulePaymentRetry(const QString& orderId);
    void matchPaymentIdentity(const QString& orderId, const QJsonObject& payment);
    void resumePendingPayments();
    void refreshAlertTask(const QJsonObject& task);
    void removeAlertTask(const QString& taskId);

    // The cache, made by the opener first here when there is one.
    ReminderCache* cache() const;

    ReminderRepository* m_repository = nullptr;
    mutable ReminderCache* m_cache = nullptr;
    mutable std::function<ReminderCache*()> m_cacheOpener;
    QHash<QString, PendingRequest> m_pendingRequests;
    QHash<QString, PendingPayment> m_pendingPayments;
    QSet<QString> m_handledPayments;
    QStringList m_handledPaymentOrder;
    QTimer m_syncTimer;
    QTimer m_sessionRetryTimer;
    bool m_loggedIn = false;
    bool m_featureEnabled = false;
    bool m_includeSharedTasks = false;
    bool m_busy = false;
    bool m_syncing = false;
    bool m_online = true;
    bool m_sessionReady = false;
    bool m_cacheReady = false;
    bool m_merchantAdmin = false;
    bool m_listOffline = false;
    bool m_fullResync = false;
    bool m_fullResyncTried = false;
    bool m_manualSync = false;
    qint64 m_syncGeneration = 0;
    QString m_account;
    QString m_tenantId;
    QString m_subjectId;
    QString m_scopeFingerprint;
    QString m_currentStoreId;
    QByteArray m_identityKey;
    QJsonArray m_allowedStores;
    QJsonArray m_allowedTerminals;
    QJsonObject m_currentTask;
    QJsonArray m_orderTasks;
    QJsonArray m_taskList;
    int m_taskListPage = 1;
    int m_taskListPageSize = 50;
    int m_taskListTotal = 0;
    QJsonArray m_alertTasks;
    int m_alertIndex = 0;
    QJsonArray m_runUpserts;
    QJsonArray m_runDeletedIds;
    QString m_runCursor;
    QSet<QString> m_seenCursors;
    int m_runPages = 0;
    QDeadlineTimer m_runDeadline; // expired
    QDeadlineTimer m_backoffUntil; // expired
    QString m_statusMessage;
    QString m_errorMessage;
    // Only the latest "detail" and "list" request may change what is shown.
    QString m_latestDetailRequest;
    QString m_latestListRequest;
    Timing m_timing;
    std::function<int(int)> m_randomSpread;
    // Lookups of each payment order sent in this start: a sync run brings waiting matches back, and
    // without a bound every run would start their lookups again.
    QHash<QString, int> m_paymentLookups;
};
