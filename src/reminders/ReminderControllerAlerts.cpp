// Received payments matched to the payers' active tasks, and the alert queue.
#include "ReminderCache.h"
#include "ReminderController.h"
#include "ReminderRecords.h"
#include "ReminderRepository.h"
#include "RemindersLogging.h"

namespace {

// This cap is applied by handlePaymentReceived alone; resumePendingPayments may load more rows
// from the cache, and the next received payment trims them.
constexpr int maxPendingPayments = 500;
constexpr int maxHandledPayments = 500;
// The outermost value is depth 0 and an array uses up a level of its own, so a text in an object
// at depth 4 is still found and one at depth 5 is not.
constexpr int maxFieldDepth = 4;

// Names are tried in this order within one object. Since findJsonText ignores case, the case
// variants add nothing there.
const QStringList storeIdNames { QStringLiteral("ShopId"), QStringLiteral("shopId"), QStringLiteral("shop_id"),
    QStringLiteral("StoreId"), QStringLiteral("storeId"), QStringLiteral("store_id") };
const QStringList terminalNames { QStringLiteral("TerminalId"), QStringLiteral("terminalId"),
    QStringLiteral("terminal_id"), QStringLiteral("TerminalCode"), QStringLiteral("terminalCode"),
    QStringLiteral("terminal_code"), QStringLiteral("AuthCode"), QStringLiteral("authCode") };
// Unlike the name lists above, these are looked up by exact case, so both spellings are needed.
const QStringList detailContainers { QStringLiteral("order"), QStringLiteral("Order"), QStringLiteral("transaction"),
    QStringLiteral("Transaction"), QStringLiteral("record"), QStringLiteral("Record"), QStringLiteral("detail"),
    QStringLiteral("Detail") };
const QStringList payTypeNames { QStringLiteral("PayType"), QStringLiteral("payType"), QStringLiteral("paymentMethod"),
    QStringLiteral("PaymentMethod"), QStringLiteral("channel"), QStringLiteral("Channel") };

// Null, objects and arrays give an empty text, which findJsonText takes as not found and searches
// on. Numbers go through reminderIdText so that they compare equal to the ids read elsewhere with
// the same function.
QString scalarText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().trimmed();
    if (value.isDouble())
        return reminderIdText(value);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Accepts exactly 43 ASCII letters, digits, hyphens or underscores; extractIdentityTokens skips a
// stored token of any other form instead of searching tasks with it.
bool isTokenText(const QString& token)
{
    if (token.size() != 43)
        return false;
    for (QChar c : token) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_'))
            return false;
    }
    return true;
}

// Unwraps a main API reply: the first container member that is an object wins, otherwise the
// object itself is the detail. Of an array just the first element counts. An empty result makes
// handleMainOrderReply schedule a retry.
QJsonObject extractPaymentDetail(const QJsonValue& data)
{
    if (data.isObject()) {
        const QJsonObject object = data.toObject();
        for (const QString& name : detailContainers) {
            const QJsonValue member = object.value(name);
            if (member.isObject())
                return member.toObject();
        }
        return object;
    }
    if (data.isArray() && !data.toArray().isEmpty() && data.toArray().first().isObject())
        return data.toArray().first().toObject();
    return {};
}

} // namespace

// Searches an object's own members for all names before it enters nested values, so an outer text
// wins over a deeper one, even when the deeper one has an earlier name. With names A, B the object
// {"x":{"A":"1"},"B":"2"} gives "2".
QString ReminderController::findJsonText(const QJsonValue& value, const QStringList& names, int depth)
{
    if (depth > maxFieldDepth)
        return {};
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            const QString found = findJsonText(element, names, depth + 1);
            if (!found.isEmpty())
                return found;
        }
        return {};
    }
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    for (const QString& name : names) {
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // A blank text or a nested value under a matching name does not end the search; the
            // second loop still enters nested values, whatever their name.
            const QString text = scalarText(it.value());
            if (!text.isEmpty())
                return text;
        }
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject() && !it.value().isArray())
            continue;
        const QString found = findJsonText(it.value(), names, depth + 1);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Entry point for a payment notice. It queues the payment under its trimmed id, then lets
// lookupPaymentDetail decide whether to match it, fetch its details or wait.
void ReminderController::handlePaymentReceived(const QString& paymentOrderId, const QJsonObject& payment)
{
    const QString id = paymentOrderId.trimmed();
    // A notice that arrives while the feature is off or nobody is signed in is dropped, not
    // queued. An id matched earlier in this run is dropped too, so a repeated notice raises no
    // second alert.
    if (!m_featureEnabled || !m_loggedIn || id.isEmpty() || m_handledPayments.contains(id))
        return;
    // A repeated notice reuses the entry, keeping its attempts, missing answers and in-flight
    // mark; an empty payment does not wipe details already held.
    PendingPayment& entry = m_pendingPayments[id];
    if (!payment.isEmpty())
        entry.payment = payment;
    // A payment matched at once needs no pending match: it would be written and deleted again in
    // the same turn, each an fsync'd transaction on the notice path. One that has to wait is
    // recorded here, and matchPaymentIdentity records it on every path that leaves it waiting.
    if (m_sessionReady && !matchableNow(entry.payment))
        recordPendingMatch(id, entry.payment);
    // The victim is whichever entry the hash yields first, not the oldest. The payment just
    // received and those with a lookup in flight are spared, so the map may stay above the cap
    // when nothing else is left. Only the memory entry goes; a cached match is left alone.
    while (m_pendingPayments.size() > maxPendingPayments) {
        auto victim = m_pendingPayments.begin();
        while (victim != m_pendingPayments.end() && (victim.key() == id || victim->lookupInFlight))
            ++victim;
        if (victim == m_pendingPayments.end())
            break;
        m_pendingPayments.erase(victim);
    }
    lookupPaymentDetail(id);
}

// The missing-answer count is read from m_pendingPayments, so call this while the entry still
// exists; after its removal the count would be written as 0.
void ReminderController::recordPendingMatch(const QString& orderId, const QJsonObject& payment)
{
    if (!cache())
        return;
    // The pay type travels with the match: without it a payment waiting for its payer id would
    // count as unsupported after a restart and be dropped.
    cache()->savePendingMatch(orderId, extractIdentityTokens(payment), resolvePaymentStoreId(payment),
        findJsonText(payment, payTypeNames), m_pendingPayments.value(orderId).missingAnswers);
}

void ReminderController::recordAllPendingMatches()
{
    for (auto it = m_pendingPayments.cbegin(); it != m_pendingPayments.cend(); ++it)
        recordPendingMatch(it.key(), it->payment);
}

// Tokens derived from the payer ids in the payment, using m_identityKey, take precedence. Only
// when there are none are the ready-made tokens under "identityTokens" used, limited to the known
// kinds and the valid form, with repeated pairs dropped.
PaymentIdentityTokens ReminderController::extractIdentityTokens(const QJsonObject& payment) const
{
    const PaymentIdentityTokens tokens = paymentIdentityTokens(payment, m_identityKey);
    if (!tokens.isEmpty())
        return tokens;
    static const QSet<QString> kinds { QStringLiteral("alipay_user_id"), QStringLiteral("wechat_openid"),
        QStringLiteral("wechat_sub_openid") };
    PaymentIdentityTokens stored;
    QSet<QString> seen;
    for (const QJsonValue& value : payment.value(QLatin1String("identityTokens")).toArray()) {
        if (!value.isObject())
            continue;
        const QString kind = reminderIdText(value.toObject().value(QLatin1String("kind")));
        const QString token = reminderIdText(value.toObject().value(QLatin1String("token")));
        if (!kinds.contains(kind) || !isTokenText(token))
            continue;
        const QString seenKey = kind + QChar(u'\0') + token;
        if (seen.contains(seenKey))
            continue;
        seen.insert(seenKey);
        stored.append({ kind, token });
    }
    return stored;
}

// Tries the named store, then the terminal, then the account's only store. An empty result means
// the payment cannot be matched yet.
QString ReminderController::resolvePaymentStoreId(const QJsonObject& payment) const
{
    const QString store = findJsonText(payment, storeIdNames);
    // A named store that is not allowed ends the search: if the payment names store 7 and only
    // store 3 is allowed, the result is empty, not 3. Falling through would match the payment
    // against another store's tasks.
    if (!store.isEmpty())
        return isStoreAllowed(store) ? store : QString();
    const QString terminal = findJsonText(payment, terminalNames);
    if (!terminal.isEmpty()) {
        for (const QJsonValue& value : m_allowedTerminals) {
            const QJsonObject element = value.toObject();
            const bool matches = reminderIdText(element.value(QLatin1String("id"))) == terminal
                || reminderIdText(element.value(QLatin1String("code"))) == terminal;
            if (!matches)
                continue;
            const QString terminalStore = reminderIdText(element.value(QLatin1String("storeId")));
            if (isStoreAllowed(terminalStore))
                return terminalStore;
        }
    }
    // Reached also when the terminal is unknown or its store is not allowed. With two or more
    // stores there is no way to choose, so none is returned.
    if (m_allowedStores.size() == 1)
        return reminderIdText(m_allowedStores.at(0).toObject().value(QLatin1String("id")));
    return {};
}

// These conditions mirror the checks lookupPaymentDetail makes before it calls
// matchPaymentIdentity. Keep the two in step: if this returned true for a payment that then had to
// wait, handlePaymentReceived would skip its cached match and a restart would lose it.
bool ReminderController::matchableNow(const QJsonObject& payment) const
{
    return m_featureEnabled && m_loggedIn && m_sessionReady && m_cacheReady
        && m_identityKey.size() == ReminderCache::identityKeySize && !payment.isEmpty()
        && !extractIdentityTokens(payment).isEmpty() && !resolvePaymentStoreId(payment).isEmpty();
}

// Moves one pending payment a step forward and may be called repeatedly: from a notice, a retry
// timer or resumePendingPayments. An order no longer pending is ignored, which also covers timers
// that fire after the payment was settled.
void ReminderController::lookupPaymentDetail(const QString& orderId)
{
    if (!m_featureEnabled || !m_loggedIn || !m_pendingPayments.contains(orderId))
        return;
    // Without a session or key the payment simply stays pending while the session is started; no
    // retry is scheduled and no attempt is used up. The same holds below when the cache is not
    // ready and a sync is started.
    if (!m_sessionReady || m_identityKey.size() != ReminderCache::identityKeySize) {
        initializeSession();
        return;
    }
    if (!m_cacheReady) {
        syncNow(false);
        return;
    }
    PendingPayment& entry = m_pendingPayments[orderId];
    const QJsonObject payment = entry.payment;
    if (!payment.isEmpty() && !extractIdentityTokens(payment).isEmpty() && !resolvePaymentStoreId(payment).isEmpty()) {
        matchPaymentIdentity(orderId, payment);
        return;
    }
    // Only payments that lack a token or a store get this far. For an unsupported method a lookup
    // is pointless, so the payment leaves both memory and cache and will not come back at a
    // restart.
    if (!isSupportedPaymentMethod(payment)) {
        m_pendingPayments.remove(orderId);
        if (cache())
            cache()->removePendingMatch(orderId);
        qCInfo(lcReminders).noquote() << "Reminder payment detail lookup skipped for unsupported payment method:"
                                      << "orderId=" + orderId;
        return;
    }
    // A retry timer and a resumption can both reach the same order; the mark keeps it to one
    // request at a time.
    if (entry.lookupInFlight || !m_repository)
        return;
    // This count outlives the pending entry, so an order dropped and brought back by a resumption
    // does not get a fresh allowance. With the five default delays the limit is 1 + 5 = 6 lookups.
    int& lookups = m_paymentLookups[orderId];
    if (lookups >= paymentLookupLimit()) {
        // The cached match stays and brings the payment back at the next start.
        m_pendingPayments.remove(orderId);
        return;
    }
    ++lookups;
    entry.lookupInFlight = true;
    registerRequest(m_repository->fetchPaymentOrder(orderId), QStringLiteral("main-order"), orderId);
}

// Takes the reply to a payment lookup. The entry may have been removed while the request was out,
// in which case the reply is ignored.
void ReminderController::handleMainOrderReply(
    const PendingRequest& request, bool success, bool orderMissing, const QJsonValue& data)
{
    const auto found = m_pendingPayments.find(request.key);
    if (found == m_pendingPayments.end())
        return;
    found->lookupInFlight = false;
    if (!success && orderMissing) {
        // An order only just paid may not be readable yet, so one such answer is not the end; a round
        // of them, in one start or over several, is.
        found->missingAnswers += 1;
        // With the default delays the sixth such answer removes the payment from memory and cache.
        // Other failures are not counted here.
        if (found->missingAnswers >= paymentLookupLimit()) {
            qCInfo(lcReminders).noquote() << "Reminder payment detail lookup given up, no such order: orderId="
                    + request.key + " answers=" + QString::number(found->missingAnswers);
            m_pendingPayments.erase(found);
            if (cache())
                cache()->removePendingMatch(request.key);
            return;
        }
        // Stores the raised count so that it survives a restart. It has to come before
        // schedulePaymentRetry, which may erase the entry.
        recordPendingMatch(request.key, found->payment);
    }
    if (!success) {
        schedulePaymentRetry(request.key);
        return;
    }
    // The fetched detail replaces what the notice carried, and a reply without a usable object is
    // treated like a failed lookup.
    found->payment = extractPaymentDetail(data);
    if (found->payment.isEmpty())
        schedulePaymentRetry(request.key);
    else
        matchPaymentIdentity(request.key, found->payment);
}

// attempts indexes the delay list: by default the first retry waits 1 s and the fifth 60 s, and a
// sixth call drops the entry from memory. An entry brought back later starts at attempt 0 again,
// but m_paymentLookups still bounds its requests.
void ReminderController::schedulePaymentRetry(const QString& orderId)
{
    const auto found = m_pendingPayments.find(orderId);
    if (found == m_pendingPayments.end())
        return;
    const QList<int>& delays = m_timing.paymentRetryMs;
    if (found->attempts >= delays.size()) {
        // The cached match stays and brings the payment back at the next resumption.
        m_pendingPayments.erase(found);
        return;
    }
    const int delay = delays.at(found->attempts);
    found->attempts += 1;
    QTimer::singleShot(delay, this, [this, orderId] { lookupPaymentDetail(orderId); });
}

// Finds the payer's active tasks, records the payment as handled and queues alerts for the newly
// matched ones. The payment argument may refer into the m_pendingPayments entry, as it does from
// handleMainOrderReply, so do not read it once that entry is removed or a retry has been
// scheduled.
void ReminderController::matchPaymentIdentity(const QString& orderId, const QJsonObject& payment)
{
    const PaymentIdentityTokens tokens = extractIdentityTokens(payment);
    if (tokens.isEmpty()) {
        recordPendingMatch(orderId, payment);
        schedulePaymentRetry(orderId);
        return;
    }
    const QString store = resolvePaymentStoreId(payment);
    if (store.isEmpty() || !cache()) {
        recordPendingMatch(orderId, payment);
        schedulePaymentRetry(orderId);
        return;
    }
    const QJsonArray tasks = cache()->findActiveTasksByIdentity(tokens, store);
    QStringList ids;
    for (const QJsonValue& task : tasks) {
        const QString id = reminderIdText(task.toObject().value(QLatin1String("id")));
        if (!id.isEmpty())
            ids.append(id);
    }
    QStringList newIds;
    bool alreadyHandled = false;
    // The record is written before any alert is raised: if it fails, nothing has been shown and
    // the retry cannot alert twice. A payment without matching tasks is recorded as well, with an
    // empty id list.
    if (!cache()->recordHandledPayment(orderId, ids, &newIds, &alreadyHandled)) {
        // Still waiting: its match goes to the cache, so that a restart finds it.
        if (!cache()->savePendingMatch(orderId, tokens, store, findJsonText(payment, payTypeNames),
                m_pendingPayments.value(orderId).missingAnswers))
            qCWarning(lcReminders).noquote() << "Reminder pending match not stored: orderId=" + orderId;
        schedulePaymentRetry(orderId);
        return;
    }
    QJsonArray alerts;
    // Only tasks the cache reports as new for this payment raise an alert: if tasks 11 and 12
    // match and newIds holds 12, just 12 is queued. An already handled payment raises none but is
    // still cleared below.
    if (!alreadyHandled) {
        for (const QJsonValue& task : tasks) {
            if (newIds.contains(reminderIdText(task.toObject().value(QLatin1String("id")))))
                alerts.append(task);
        }
    }
    m_pendingPayments.remove(orderId);
    cache()->removePendingMatch(orderId);
    // The set answers the repeat check and the list remembers the order of arrival; they must
    // change together. At 501 entries the oldest id leaves both, and a later notice for it is then
    // judged by recordHandledPayment.
    m_handledPayments.insert(orderId);
    m_handledPaymentOrder.append(orderId);
    while (m_handledPaymentOrder.size() > maxHandledPayments)
        m_handledPayments.remove(m_handledPaymentOrder.takeFirst());
    if (alerts.isEmpty())
        return;
    // Taken before the queue changes, so that new alerts do not move the user away from the one
    // being shown.
    const bool wasEmpty = m_alertTasks.isEmpty();
    for (const QJsonValue& alert : std::as_const(alerts)) {
        const QString id = reminderIdText(alert.toObject().value(QLatin1String("id")));
        bool replaced = false;
        // A task already in the queue keeps its place and gets the newer data, so two payments by
        // one payer do not list the same task twice.
        for (qsizetype i = 0; i < m_alertTasks.size(); ++i) {
            if (reminderIdText(m_alertTasks.at(i).toObject().value(QLatin1String("id"))) == id) {
                m_alertTasks.replace(i, alert);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_alertTasks.append(alert);
    }
    if (wasEmpty)
        m_alertIndex = 0;
    setErrorMessage(QString());
    // The queue is announced first, so whoever reacts to alertRequested already sees the new
    // alerts. Speech is requested once per payment, however many tasks matched.
    emit alertTasksChanged();
    emit alertRequested();
    emit reminderSpeechRequested(orderId);
}

// Merges the cached matches into the pending map and then looks up all pending payments, including
// those that were only in memory.
void ReminderController::resumePendingPayments()
{
    if (!m_featureEnabled || !m_sessionReady || !cache())
        return;
    const QJsonArray matches = cache()->loadPendingMatches();
    for (const QJsonValue& value : matches) {
        const QJsonObject row = value.toObject();
        const QString id = reminderIdText(row.value(QLatin1String("paymentOrderId")));
        if (id.isEmpty() || m_handledPayments.contains(id))
            continue;
        PendingPayment& entry = m_pendingPayments[id];
        QJsonObject order = row.value(QLatin1String("order")).toObject();
        // The larger count wins, as memory may be ahead of the cache: 3 in memory and 2 stored
        // gives 3. take() also strips the counter from the order, so that a row with nothing else
        // counts as an empty payment.
        entry.missingAnswers
            = std::max(entry.missingAnswers, int(order.take(QLatin1String("missingAnswers")).toInteger()));
        if (entry.payment.isEmpty())
            entry.payment = order;
    }
    // Works on a copy of the keys because lookupPaymentDetail can remove entries during the loop.
    const QStringList ids = m_pendingPayments.keys();
    for (const QString& id : ids)
        lookupPaymentDetail(id);
}

void ReminderController::selectAlert(int index)
{
    if (m_alertTasks.isEmpty())
        return;
    // An index out of range is clamped: with three alerts, 9 selects index 2 and -1 selects 0.
    const int i = qBound(0, index, int(m_alertTasks.size()) - 1);
    if (i == m_alertIndex)
        return;
    m_alertIndex = i;
    emit alertTasksChanged();
}

// Takes the shown alert out of the queue; the task itself and the cache are not touched.
void ReminderController::dismissCurrentAlert()
{
    if (m_alertTasks.isEmpty())
        return;
    m_alertTasks.removeAt(qBound(0, m_alertIndex, int(m_alertTasks.size()) - 1));
    // After a removal the same index shows the following alert. Only when the last position was
    // removed does it step back: of three alerts, removing index 2 leaves index 1.
    if (m_alertIndex >= m_alertTasks.size())
        m_alertIndex = qMax(0, int(m_alertTasks.size()) - 1);
    emit alertTasksChanged();
    if (m_alertTasks.isEmpty())
        emit alertDismissed();
}

// Swaps in the newer data of a queued task without changing its position or the selection; a task
// that is not queued changes nothing and emits nothing.
void ReminderController::refreshAlertTask(const QJsonObject& task)
{
    const QString id = reminderIdText(task.value(QLatin1String("id")));
    for (qsizetype i = 0; i < m_alertTasks.size(); ++i) {
        if (reminderIdText(m_alertTasks.at(i).toObject().value(QLatin1String("id"))) == id) {
            m_alertTasks.replace(i, task);
            emit alertTasksChanged();
            return;
        }
    }
}

void ReminderController::removeAlertTask(const QString& taskId)
{
    bool removed = false;
    // Runs backwards so that a removal does not shift entries still to be visited.
    for (qsizetype i = m_alertTasks.size() - 1; i >= 0; --i) {
        if (reminderIdText(m_alertTasks.at(i).toObject().value(QLatin1String("id"))) == taskId) {
            m_alertTasks.removeAt(i);
            removed = true;
        }
    }
    if (!removed)
        return;
    // Keeps the index inside the shortened queue, or at 0 when it is empty, before the signal
    // makes readers fetch it.
    if (m_alertIndex >= m_alertTasks.size())
        m_alertIndex = qMax(0, int(m_alertTasks.size()) - 1);
    emit alertTasksChanged();
    if (m_alertTasks.isEmpty())
        emit alertDismissed();
}
