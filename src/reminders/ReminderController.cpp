/*
 * Runs the reminder session, the paged task sync, and the store and option switches around them. A
 * login fetches the session context, whose reply supplies the key, the scope and the allowed
 * stores; then a cache partition is bound and a sync run starts. Replies from the repository
 * arrive in one handler, which finds the request by its id and passes it on by operation. A run
 * collects its pages in memory and hands them to the cache as one merged page, written on a worker
 * thread. The sync generation goes up whenever the store, the options or the session change, and
 * results stamped with an older one are ignored.
 */
#include "ReminderController.h"

#include "ReminderCache.h"
#include "ReminderRecords.h"
#include "ReminderRepository.h"
#include "RemindersLogging.h"

#include <QFutureWatcher>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <utility>

namespace {

// These three operations have reply handlers of their own in handleRepositoryFinished; any other
// name goes to handleTaskReply.
const QString sessionOperation = QStringLiteral("session");
const QString syncOperation = QStringLiteral("sync");
const QString mainOrderOperation = QStringLiteral("main-order");

const QString cacheInitFailed = QStringLiteral("提醒任务本地缓存初始化失败");

QString compact(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Base64url with optional padding; characters outside the alphabet are skipped.
QByteArray decodeIdentityKey(const QJsonValue& value)
{
    // The empty result fails the size check in handleSessionReply, so a missing or non-text key
    // ends there like a malformed one.
    if (!value.isString())
        return {};
    const QByteArray raw = value.toString().toLatin1();
    QByteArray filtered;
    filtered.reserve(raw.size());
    // Padding is dropped here too, which is why the decoder is told to expect none. A 32-byte key
    // arrives as 43 characters, or 44 with its '='; both leave 43 and decode to 32 bytes. A '+' or
    // '/' from the standard alphabet is dropped as well, and the 42 characters left give 31 bytes,
    // which the size check refuses.
    for (char c : raw) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_')
            filtered.append(c);
    }
    return QByteArray::fromBase64(filtered, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Session, sync and main-order requests are left out because they also run in the background;
// listing them would show the controller as busy without a user action.
bool isBusyOperation(const QString& operation)
{
    static const QSet<QString> operations { QStringLiteral("order-tasks"), QStringLiteral("create"),
        QStringLiteral("detail"), QStringLiteral("list"), QStringLiteral("note"), QStringLiteral("complete"),
        QStringLiteral("delete") };
    return operations.contains(operation);
}

} // namespace

// The default spread returns a value from 0 to bound inclusive, hence bound + 1 for the exclusive
// limit of bounded(); a bound of 0 or less gives 0.
ReminderController::ReminderController(ReminderRepository* repository, ReminderCache* cache, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_cache(cache)
    , m_randomSpread([](int bound) { return bound > 0 ? int(QRandomGenerator::global()->bounded(bound + 1)) : 0; })
{
    // Neither timer repeats by itself: completeRun and stopRun arm the next sync, and a failed
    // session reply arms the next session attempt. A slow run therefore cannot overlap with a tick
    // of its own timer.
    m_syncTimer.setSingleShot(true);
    m_sessionRetryTimer.setSingleShot(true);
    // Coarse timers may fire up to 5 % late: ten minutes would become ten and a half.
    m_syncTimer.setTimerType(Qt::PreciseTimer);
    m_sessionRetryTimer.setTimerType(Qt::PreciseTimer);
    if (m_repository)
        connect(m_repository, &ReminderRepository::finished, this, &ReminderController::handleRepositoryFinished);
    connect(&m_syncTimer, &QTimer::timeout, this, [this] { syncNow(false); });
    connect(&m_sessionRetryTimer, &QTimer::timeout, this, &ReminderController::initializeSession);
}

ReminderController::~ReminderController()
{
    m_identityKey.fill('\0');
}

// Opens the cache on first use. The opener is taken out of its member before it is called, so it
// runs at most once; if it returns null there is no cache from then on, and callers have to check
// the result.
ReminderCache* ReminderController::cache() const
{
    if (!m_cache && m_cacheOpener)
        m_cache = std::exchange(m_cacheOpener, nullptr)();
    return m_cache;
}

QString ReminderController::storesJson() const
{
    return compact(m_allowedStores);
}

// With no current task this gives "{}", and the array getters give "[]", so a reader can parse the
// text without a special case for empty.
QString ReminderController::currentTaskJson() const
{
    return compact(m_currentTask);
}

QString ReminderController::orderTasksJson() const
{
    return compact(m_orderTasks);
}

QString ReminderController::taskListJson() const
{
    return compact(m_taskList);
}

QString ReminderController::alertTasksJson() const
{
    return compact(m_alertTasks);
}

// Gives -1 without alerts and otherwise an index inside the list, even when the stored one is out
// of date after removals: with 3 alerts a stored 5 is returned as 2.
int ReminderController::alertIndex() const
{
    if (m_alertTasks.isEmpty())
        return -1;
    return qBound(0, m_alertIndex, int(m_alertTasks.size()) - 1);
}

void ReminderController::setErrorMessage(const QString& text)
{
    if (m_errorMessage == text)
        return;
    m_errorMessage = text;
    emit errorMessageChanged();
}

void ReminderController::setStatusMessage(const QString& text)
{
    if (m_statusMessage == text)
        return;
    m_statusMessage = text;
    emit statusMessageChanged();
}

void ReminderController::clearMessages()
{
    setErrorMessage(QString());
    setStatusMessage(QString());
}

// Stamps the request with the current sync generation. Call it right after the repository returns
// the id, since handleRepositoryFinished ignores ids that are not registered.
void ReminderController::registerRequest(
    const QString& requestId, const QString& operation, const QString& key, bool manual)
{
    m_pendingRequests.insert(requestId, { operation, key, manual, m_syncGeneration, requestId });
    updateBusy();
}

void ReminderController::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

// Recomputed from all open requests rather than counted, so two overlapping user requests keep the
// flag set until the second has been answered.
void ReminderController::updateBusy()
{
    bool busy = false;
    for (const PendingRequest& request : std::as_const(m_pendingRequests)) {
        if (isBusyOperation(request.operation)) {
            busy = true;
            break;
        }
    }
    setBusy(busy);
}

void ReminderController::setSyncing(bool syncing)
{
    if (m_syncing == syncing)
        return;
    m_syncing = syncing;
    emit syncingChanged();
}

void ReminderController::handleRepositoryFinished(const QString& requestId, const QString&, int httpStatus,
    const QString& errorCode, const QString& message, const QJsonValue& data)
{
    const auto found = m_pendingRequests.constFind(requestId);
    // resetSession empties this map, so replies to requests from before a reset end here and
    // cannot touch the new session.
    if (found == m_pendingRequests.cend())
        return;
    // Copied before the erase, because the entry is gone afterwards and the handlers below may
    // register new requests in the same map.
    const PendingRequest request = found.value();
    m_pendingRequests.erase(found);
    updateBusy();

    const QString code = errorCode.trimmed();
    const bool success = code.isEmpty();
    // Status 0, any 5xx and the two named codes count as the service being unreachable. Other
    // failures, such as a 404, still prove that it answered and so count as online.
    const bool unavailable = httpStatus == 0 || httpStatus >= 500 || errorCode == QLatin1String("SERVICE_UNAVAILABLE")
        || errorCode == QLatin1String("UPSTREAM_AUTH_UNAVAILABLE");
    // A page of an older store, option or session says nothing about the service as it is now.
    if (request.operation == syncOperation && request.generation != m_syncGeneration)
        return;
    // Equal values mean the flag is out of date: online while the service is unavailable, or
    // offline while it answered. A 503 received while online makes both true, so the flag turns
    // false and the signals go out once.
    if (m_online == unavailable) {
        m_online = !unavailable;
        emit onlineChanged();
        emit mutationAllowedChanged();
    }

    if (request.operation == sessionOperation)
        handleSessionReply(success, unavailable, message, data);
    else if (request.operation == mainOrderOperation)
        handleMainOrderReply(request, success, isMissingOrderAnswer(httpStatus, message), data);
    else if (request.operation == syncOperation)
        handleSyncPage(request, success, message, data);
    else
        handleTaskReply(request, success, code, message, data);
}

void ReminderController::initializeSession()
{
    if (!m_featureEnabled || !m_loggedIn || !m_repository)
        return;
    // A login, an option change and the retry timer can all lead here; one open session request is
    // enough.
    for (const PendingRequest& request : std::as_const(m_pendingRequests)) {
        if (request.operation == sessionOperation)
            return;
    }
    registerRequest(m_repository->fetchSessionContext(), sessionOperation, QString());
}

void ReminderController::handleSessionReply(
    bool success, bool unavailable, const QString& message, const QJsonValue& data)
{
    if (!success || !data.isObject()) {
        // Only an unreachable service keeps the waiting payments and schedules another attempt. A
        // refusal, or a reply that is not an object, drops them and starts no retry timer.
        const bool retain = unavailable && m_loggedIn;
        resetSession(retain, true);
        setErrorMessage(message.isEmpty() ? QStringLiteral("提醒服务初始化失败") : message);
        if (retain)
            m_sessionRetryTimer.start(m_timing.sessionRetryMs);
        return;
    }
    const QJsonObject session = data.toObject();
    m_sessionRetryTimer.stop();
    // The key is checked before any session field is assigned. Each later failure goes through
    // resetSession, so no half-filled session stays behind.
    QByteArray key = decodeIdentityKey(session.value(QLatin1String("identityHmacKey")));
    if (key.size() != ReminderCache::identityKeySize) {
        key.fill('\0');
        resetSession(false, true);
        setErrorMessage(QStringLiteral("提醒服务返回的匹配密钥无效"));
        return;
    }
    m_tenantId = reminderIdText(session.value(QLatin1String("tenantId")));
    m_subjectId = reminderIdText(session.value(QLatin1String("subjectId")));
    m_scopeFingerprint = reminderIdText(session.value(QLatin1String("scopeFingerprint")));
    m_allowedStores = session.value(QLatin1String("allowedStores")).toArray();
    m_allowedTerminals = session.value(QLatin1String("allowedTerminals")).toArray();
    if (m_tenantId.isEmpty() || m_subjectId.isEmpty() || m_scopeFingerprint.isEmpty() || m_allowedStores.isEmpty()) {
        key.fill('\0');
        resetSession(false, true);
        setErrorMessage(QStringLiteral("提醒服务返回的账号或门店范围无效"));
        return;
    }
    m_identityKey.fill('\0');
    m_identityKey = key;
    key.fill('\0');
    m_account = reminderIdText(session.value(QLatin1String("account")));
    m_merchantAdmin = session.value(QLatin1String("isMerchantAdmin")).toBool(false);

    // A store chosen before the session was ready was accepted unchecked by setCurrentStore and is
    // checked only now. If it is not allowed and the account has exactly one store, that one takes
    // its place; both steps share the flag, so listeners hear of a single change.
    bool storeChanged = false;
    if (!m_currentStoreId.isEmpty() && !isStoreAllowed(m_currentStoreId)) {
        m_currentStoreId.clear();
        storeChanged = true;
    }
    if (m_currentStoreId.isEmpty() && m_allowedStores.size() == 1) {
        m_currentStoreId = reminderIdTextUntrimmed(m_allowedStores.at(0).toObject().value(QLatin1String("id")));
        storeChanged = !m_currentStoreId.isEmpty() || storeChanged;
    }
    // Having no store yet is not an error: the session becomes ready without a partition, and
    // setCurrentStore binds one later. Until then syncNow returns at once.
    if (!m_currentStoreId.isEmpty() && !bindCachePartition()) {
        resetSession(false, true);
        setErrorMessage(cacheInitFailed);
        return;
    }
    setErrorMessage(QString());
    // Set before the signals below, so that listeners asking back see the finished session, and
    // before syncNow, which does nothing while it is false.
    m_sessionReady = true;
    if (storeChanged)
        emit currentStoreChanged();
    emit sessionChanged();
    emit mutationAllowedChanged();
    if (m_featureEnabled) {
        recordAllPendingMatches();
        syncNow(false);
    }
}

void ReminderController::setSessionActive(bool loggedIn)
{
    if (m_loggedIn == loggedIn)
        return;
    m_loggedIn = loggedIn;
    if (loggedIn) {
        if (m_featureEnabled)
            initializeSession();
        return;
    }
    // Must come before resetSession, which clears the bound partition that these matches are read
    // and removed through.
    removeBoundPendingMatches();
    resetSession(false, false);
}

void ReminderController::removeBoundPendingMatches()
{
    if (!cache())
        return;
    const QJsonArray matches = cache()->loadPendingMatches();
    for (const QJsonValue& match : matches)
        cache()->removePendingMatch(reminderIdText(match.toObject().value(QLatin1String("paymentOrderId"))));
}

bool ReminderController::isStoreAllowed(const QString& storeId) const
{
    const QString wanted = storeId.trimmed();
    for (const QJsonValue& store : m_allowedStores) {
        if (reminderIdText(store.toObject().value(QLatin1String("id"))) == wanted)
            return true;
    }
    return false;
}

// Binds the cache to the partition of the current account, scope, store and shared option. False
// means that a part is missing or the cache refused; m_cacheReady is then false unless the missing
// part stopped it at the first check, which changes nothing.
bool ReminderController::bindCachePartition()
{
    if (!cache() || m_tenantId.isEmpty() || m_subjectId.isEmpty() || m_scopeFingerprint.isEmpty()
        || m_currentStoreId.isEmpty() || m_identityKey.size() != ReminderCache::identityKeySize)
        return false;
    m_cacheReady = false;
    // Store 12 with shared tasks gives "store:12:shared:1", and without them "store:12:shared:0".
    // The two options thus keep separate tasks and cursors, and changing the option needs a new
    // bind. Both values go into one arg() call, so a '%2' inside a store id would not be replaced.
    const QString partition
        = QStringLiteral("store:%1:shared:%2")
              .arg(m_currentStoreId, m_includeSharedTasks ? QStringLiteral("1") : QStringLiteral("0"));
    if (!cache()->bindPartition(m_tenantId, m_subjectId, m_scopeFingerprint, m_identityKey, partition))
        return false;
    // A stored cursor shows that an earlier sync left its data in this partition, so it can be
    // used before the next run ends. A new partition has none and has to wait for completeRun.
    m_cacheReady = !cache()->syncCursor().isEmpty();
    return true;
}

// Before the session is ready any id is taken as it is, and handleSessionReply checks it later. An
// empty id ends syncing for the old store and binds nothing.
void ReminderController::setCurrentStore(const QString& storeId)
{
    const QString id = storeId.trimmed();
    if (m_sessionReady && !id.isEmpty() && !isStoreAllowed(id)) {
        setErrorMessage(QStringLiteral("当前收款门店不在登录账号的可用门店范围内"));
        return;
    }
    if (id == m_currentStoreId)
        return;
    m_currentStoreId = id;
    // Makes the open page requests and worker results of the old store stale. The syncing flag has
    // to be dropped along with it, because syncNow would otherwise refuse to start a run for the
    // new store.
    ++m_syncGeneration;
    setSyncing(false);
    m_cacheReady = false;
    emit currentStoreChanged();
    if (!m_sessionReady || id.isEmpty())
        return;
    if (bindCachePartition()) {
        if (m_featureEnabled) {
            recordAllPendingMatches();
            syncNow(false);
        }
    } else {
        setErrorMessage(cacheInitFailed);
    }
}

void ReminderController::setFeatureOptions(bool enabled, bool includeShared)
{
    // Shared tasks count only while the feature is on, so (false, true) is the same as (false,
    // false) and does not register as a change.
    const bool shared = enabled && includeShared;
    if (enabled == m_featureEnabled && shared == m_includeSharedTasks)
        return;
    const bool switchedOn = enabled && !m_featureEnabled;
    const bool switchedOff = !enabled && m_featureEnabled;
    m_featureEnabled = enabled;
    m_includeSharedTasks = shared;
    ++m_syncGeneration;
    setSyncing(false);
    m_cacheReady = false;
    emit featureOptionsChanged();
    emit mutationAllowedChanged();
    if (enabled) {
        if (!m_sessionReady) {
            // Without a session, changing only the shared option just stores it: the session
            // request does not depend on it, and the partition is bound when the reply arrives.
            if (m_loggedIn && switchedOn)
                initializeSession();
            return;
        }
        if (m_currentStoreId.isEmpty() || bindCachePartition())
            syncNow(false);
        else
            setErrorMessage(cacheInitFailed);
        return;
    }
    // Switching off keeps the session and its store, so switching on again needs no new session
    // request. What is dropped are the waiting payments, the stored matches of the partition still
    // bound, and the alerts.
    if (switchedOff) {
        m_syncTimer.stop();
        m_sessionRetryTimer.stop();
        m_pendingPayments.clear();
        removeBoundPendingMatches();
        clearAlerts();
    }
}

void ReminderController::clearAlerts()
{
    if (m_alertTasks.isEmpty())
        return;
    m_alertTasks = QJsonArray();
    m_alertIndex = 0;
    emit alertTasksChanged();
    emit alertDismissed();
}

// Counts as an automatic run, so it is held back by the backoff and by a switched-off feature.
void ReminderController::syncNow()
{
    syncNow(false);
}

void ReminderController::syncNow(bool manual)
{
    // A manual run passes the backoff and the feature switch, but it still needs a ready session,
    // a store, a cache and no other run in progress.
    if ((!manual && !m_backoffUntil.hasExpired()) || !m_sessionReady || m_currentStoreId.isEmpty()
        || (!m_featureEnabled && !manual) || m_syncing || !cache())
        return;
    setSyncing(true);
    m_manualSync = manual;
    m_fullResync = false;
    m_fullResyncTried = false;
    m_runUpserts = QJsonArray();
    m_runDeletedIds = QJsonArray();
    m_runCursor = cache()->syncCursor();
    m_seenCursors.clear();
    m_runPages = 0;
    // One time budget covers all pages of the run, including a restart for a full resync.
    m_runDeadline.setRemainingTime(m_timing.runBudgetMs);
    requestSyncPage(m_runCursor);
}

void ReminderController::requestSyncPage(const QString& cursor)
{
    // Checked before each request: the 100th page is still fetched and a 101st stops the run. A
    // full resync does not reset the count.
    if (m_runPages >= 100 || m_runDeadline.hasExpired()) {
        stopRun(QStringLiteral("提醒任务同步达到单次限制，保留原有数据"), m_manualSync);
        return;
    }
    ++m_runPages;
    m_seenCursors.insert(cursor);
    const QString mode
        = m_includeSharedTasks ? QStringLiteral("current-store-shared") : QStringLiteral("current-store");
    // A page may take what is left of the budget, but at most one minute: with 45 seconds left it
    // gets 45000 ms, with 90 seconds left 60000 ms. The lower bound of 1 keeps the timeout
    // positive if the budget runs out after the check above.
    const int timeoutMs = int(qBound(qint64(1), m_runDeadline.remainingTime(), qint64(60000)));
    const QString requestId
        = m_repository->fetchSyncPage(cursor, mode, m_currentStoreId, m_scopeFingerprint, timeoutMs);
    registerRequest(requestId, syncOperation, QString(), m_manualSync);
}

void ReminderController::handleSyncPage(
    const PendingRequest& request, bool success, const QString& message, const QJsonValue& data)
{
    if (!m_syncing)
        return;
    if (!success || !data.isObject()) {
        stopRun(message, request.manual);
        return;
    }
    if (m_runDeadline.hasExpired()) {
        stopRun(QStringLiteral("提醒任务同步超时，保留原有数据"), request.manual);
        return;
    }
    const QJsonObject page = data.toObject();
    // The service asks to start from the beginning. What was collected is dropped and the first
    // page is requested with an empty cursor, once per run; a second demand stops the run, which
    // prevents an endless restart. The cache counts as not ready until the full set is written, so
    // stopRun does not resume waiting payments on outdated tasks.
    if (page.value(QLatin1String("fullResyncRequired")).toBool(false)) {
        if (m_fullResyncTried) {
            stopRun(QStringLiteral("提醒任务全量同步失败"), request.manual);
            return;
        }
        m_fullResync = true;
        m_fullResyncTried = true;
        m_cacheReady = false;
        m_runUpserts = QJsonArray();
        m_runDeletedIds = QJsonArray();
        m_seenCursors.clear();
        requestSyncPage(QString());
        return;
    }
    for (const QJsonValue& task : page.value(QLatin1String("taskUpserts")).toArray())
        m_runUpserts.append(task);
    for (const QJsonValue& id : page.value(QLatin1String("deletedTaskIds")).toArray())
        m_runDeletedIds.append(id);
    // Upserts and deletions count together over the whole run: 6000 and 4000 pass, 6000 and 4001
    // stop it. Nothing has been written at this point, so the stored tasks and cursor remain as
    // they were.
    if (m_runUpserts.size() + m_runDeletedIds.size() > 10000) {
        stopRun(QStringLiteral("提醒任务同步数据超出单次限制，保留原有数据"), request.manual);
        return;
    }
    const QJsonValue next = page.value(QLatin1String("nextCursor"));
    m_runCursor = next.isString() ? next.toString() : QString();
    if (page.value(QLatin1String("hasMore")).toBool(false)) {
        // A cursor seen before in this run means the pages go in a circle, for example A, B, then
        // A again; an empty one would start over from the beginning. Either stops the run.
        if (!m_runCursor.isEmpty() && !m_seenCursors.contains(m_runCursor))
            requestSyncPage(m_runCursor);
        else
            stopRun(QStringLiteral("提醒任务同步游标异常，保留原有数据"), request.manual);
        return;
    }
    // All pages become one, so the tasks and the cursor that belongs to them reach the file in a
    // single transaction.
    const QJsonObject runPage { { QStringLiteral("nextCursor"), m_runCursor },
        { QStringLiteral("taskUpserts"), m_runUpserts }, { QStringLiteral("deletedTaskIds"), m_runDeletedIds } };
    auto* watcher = new QFutureWatcher<ReminderSyncWriteResult>(this);
    // Captured by value, since a store or option change may start another run and overwrite the
    // members while the worker is still writing.
    const qint64 generation = m_syncGeneration;
    const bool fullResync = m_fullResync;
    const bool manual = m_manualSync;
    connect(watcher, &QFutureWatcher<ReminderSyncWriteResult>::finished, this,
        [this, watcher, runPage, generation, fullResync, manual] {
            // Deletion waits for the event loop, so the result can still be read below. The flush
            // comes before the generation check in handleSyncWritten, because handled payments
            // must reach the file even when the page itself has become stale.
            watcher->deleteLater();
            // What waited in memory while the page was written goes to the file now.
            if (!cache()->flushDeferredWrites())
                qCWarning(lcReminders) << "Reminder handled payments not written after the sync page";
            handleSyncWritten(watcher->result(), runPage, generation, fullResync, manual);
        });
    // Set only after connecting, so that a write which finishes quickly cannot be missed.
    watcher->setFuture(cache()->applySyncAsync(runPage, fullResync));
}

void ReminderController::handleSyncWritten(
    const ReminderSyncWriteResult& result, const QJsonObject& page, qint64 generation, bool fullResync, bool manual)
{
    // A stale result must not touch the run that may have started since. Its rows stay in the file
    // under the partition they were written to.
    if (generation != m_syncGeneration || !m_syncing)
        return;
    if (!result.ok) {
        stopRun(result.error.isEmpty() ? QStringLiteral("提醒任务本地同步失败") : result.error, manual);
        return;
    }
    // The task map follows the file only after a successful write; the partition key lets the
    // cache ignore a page that belongs to another partition.
    cache()->applySyncPageToMemory(page, result.partitionKey, fullResync);
    completeRun(page, manual);
}

void ReminderController::completeRun(const QJsonObject& page, bool manual)
{
    // A default deadline has already expired, so a successful manual run also ends the backoff
    // left by an earlier failure.
    m_backoffUntil = QDeadlineTimer();
    m_cacheReady = true;
    // Only active tasks may stay in the alerts: one that comes back with another status is removed
    // just like a deleted one.
    for (const QJsonValue& value : page.value(QLatin1String("taskUpserts")).toArray()) {
        const QJsonObject task = value.toObject();
        if (reminderIdText(task.value(QLatin1String("status"))) == QLatin1String("active"))
            refreshAlertTask(task);
        else
            removeAlertTask(reminderIdText(task.value(QLatin1String("id"))));
    }
    for (const QJsonValue& id : page.value(QLatin1String("deletedTaskIds")).toArray())
        removeAlertTask(reminderIdText(id));
    m_runUpserts = QJsonArray();
    m_runDeletedIds = QJsonArray();
    setSyncing(false);
    if (manual)
        setStatusMessage(QStringLiteral("提醒任务已刷新"));
    // With an interval of 600000 ms and a spread of 30000 ms the next run starts 600000 to 630000
    // ms from now, so clients that synced together drift apart.
    m_syncTimer.start(m_timing.syncIntervalMs + (m_randomSpread ? m_randomSpread(m_timing.syncSpreadMs) : 0));
    resumePendingPayments();
}

// Ends a failed run: the collected pages are dropped and the next run reads its cursor from the
// cache again. Automatic runs wait out the backoff, while a manual one may start at once. Only a
// manual run shows the message; otherwise it is just logged.
void ReminderController::stopRun(const QString& message, bool manual)
{
    m_backoffUntil.setRemainingTime(m_timing.backoffMs);
    qCWarning(lcReminders).noquote() << "Reminder sync stopped:" << message << "pages=" << m_runPages;
    m_runUpserts = QJsonArray();
    m_runDeletedIds = QJsonArray();
    setSyncing(false);
    if (manual)
        setErrorMessage(message.isEmpty() ? QStringLiteral("提醒任务刷新失败") : message);
    m_syncTimer.start(m_timing.syncIntervalMs);
    // Tasks from an earlier sync are good enough to go on matching payments; without them the
    // payments keep waiting.
    if (m_cacheReady)
        resumePendingPayments();
}

// Returns to the state without a session. With retainPending the waiting payments and the retry
// timer survive, for a service that is only unreachable for now; keepStore leaves the chosen store
// in place for the next session.
void ReminderController::resetSession(bool retainPending, bool keepStore)
{
    m_backoffUntil = QDeadlineTimer();
    ++m_syncGeneration;
    m_sessionReady = false;
    m_cacheReady = false;
    m_identityKey.fill('\0');
    m_identityKey.clear();
    m_tenantId.clear();
    m_subjectId.clear();
    m_scopeFingerprint.clear();
    // The core sends the store only on login and terminal changes, so only signing out forgets it.
    bool storeChanged = false;
    if (!retainPending && !keepStore && !m_currentStoreId.isEmpty()) {
        m_currentStoreId.clear();
        storeChanged = true;
    }
    m_account.clear();
    m_merchantAdmin = false;
    m_allowedStores = QJsonArray();
    m_allowedTerminals = QJsonArray();
    m_pendingRequests.clear();
    m_latestDetailRequest.clear();
    m_latestListRequest.clear();
    if (retainPending) {
        // The requests behind these lookups were forgotten above, so no reply can clear the mark
        // any more; left set, the payments would look as if they were still being looked up.
        for (PendingPayment& payment : m_pendingPayments)
            payment.lookupInFlight = false;
    } else {
        m_pendingPayments.clear();
    }
    m_handledPayments.clear();
    m_handledPaymentOrder.clear();
    m_syncTimer.stop();
    if (!retainPending)
        m_sessionRetryTimer.stop();
    if (cache())
        cache()->clearPartition();
    m_currentTask = QJsonObject();
    m_orderTasks = QJsonArray();
    m_taskList = QJsonArray();
    m_taskListPage = 1;
    m_taskListPageSize = 50;
    m_taskListTotal = 0;
    m_listOffline = false;
    clearAlerts();
    emit currentTaskChanged();
    emit orderTasksChanged();
    emit taskListChanged();
    // Set directly because the request map was emptied without going through updateBusy.
    setBusy(false);
    setSyncing(false);
    emit sessionChanged();
    emit mutationAllowedChanged();
    if (storeChanged)
        emit currentStoreChanged();
}
