/*
 * Wraps a plain HTTP client so that requests carry the stored token and an expired session is
 * renewed behind the caller's back. An answer with code -101 starts one recovery: a refresh call
 * or, where that cannot help, the credential handler. Asynchronous requests wait in a queue
 * meanwhile, and completeRecovery then replays or fails them; a blocking send runs the recovery
 * itself. GETs and writes with an idempotency key are repeated, other writes are handed back to
 * the user. The token store's generation and a recovery id mark late answers as stale.
 */
#include "AuthenticatedHttpClient.h"

#include "BackendLogging.h"
#include "QtHttpClient.h"
#include "SessionTokens.h"
#include "settings/TokenStore.h"

#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <utility>

namespace {

const QString authorizationHeader = QStringLiteral("Authorization");
const QString refreshTokenPath = QStringLiteral("user/refresh-token");

// Anything that is not POST or PATCH goes out as a GET.
bool isGet(const ApiRequest& request)
{
    return request.method != ApiRequest::Post && request.method != ApiRequest::Patch;
}

// The server answered and said the session has expired. A -101 next to a network error does not
// count, since that answer cannot be relied on to start a recovery.
bool isCleanExpiry(const ApiResult& answer)
{
    return answer.networkError.isEmpty() && answer.code == -101;
}

bool hasNonBlankString(const QJsonObject& body, const QString& key)
{
    const QJsonValue value = body.value(key);
    return value.isString() && !value.toString().trimmed().isEmpty();
}

// Keeps one write request counted until its callback has run or the callback is dropped unrun.
class PendingWrite {
public:
    // The counter is shared rather than borrowed, so a callback that outlives the client still has
    // a valid integer to decrement.
    explicit PendingWrite(std::shared_ptr<int> counter)
        : m_counter(std::move(counter))
    {
        ++*m_counter;
    }
    ~PendingWrite() { settle(); }
    PendingWrite(const PendingWrite&) = delete;
    PendingWrite& operator=(const PendingWrite&) = delete;

    void settle()
    {
        // Dropping the pointer makes a second call harmless: the explicit settle after the
        // callback and the later destructor together subtract one, not two.
        if (m_counter) {
            --*m_counter;
            m_counter.reset();
        }
    }

private:
    std::shared_ptr<int> m_counter;
};

HttpClient::Callback countedWrite(const std::shared_ptr<int>& counter, HttpClient::Callback callback)
{
    // std::function needs a copyable closure and PendingWrite cannot be copied, so the copies
    // share one object. If the callback is dropped unrun, the last copy's destruction settles the
    // count.
    auto pending = std::make_shared<PendingWrite>(counter);
    return [pending, callback = std::move(callback)](ApiResult result) {
        // Local copies: the callback may destroy the function object that holds this closure.
        const auto holder = pending;
        const auto call = callback;
        call(std::move(result));
        // Settled after the call, so the write still counts while its callback runs. If that
        // callback sends another write, the counter goes 1, 2, 1 and does not touch 0 in between.
        holder->settle();
    };
}

} // namespace

AuthenticatedHttpClient::AuthenticatedHttpClient(QtHttpClient* inner, TokenStore* tokens)
    : m_inner(inner)
    , m_tokens(tokens)
{
}

// Waiting callbacks die unrun with the queue; answers still in flight find the guard object gone.
AuthenticatedHttpClient::~AuthenticatedHttpClient() = default;

ApiResult AuthenticatedHttpClient::recoveryPendingResult()
{
    ApiResult result;
    result.networkError = QStringLiteral("登录状态正在恢复，请稍后重试");
    return result;
}

ApiResult AuthenticatedHttpClient::sessionChangedResult()
{
    ApiResult result;
    result.networkError = QStringLiteral("登录会话已变更，本次请求已结束");
    return result;
}

// Keeps requestSent from the real answer, because a write may have reached the server before the
// session changed and the caller has to be able to tell.
ApiResult AuthenticatedHttpClient::sessionChangedAfter(const ApiResult& answer)
{
    ApiResult result = sessionChangedResult();
    result.requestSent = answer.requestSent;
    return result;
}

ApiResult AuthenticatedHttpClient::notReplayedResult()
{
    // Made like a server answer so that callers read its message where they read the server's.
    ApiResult result = parseApiResponse(QStringLiteral(
        "{\"code\":-102,\"errMsg\":\"登录状态已刷新，本次操作未自动重复提交，请重新操作\",\"data\":null}")
                                            .toUtf8());
    result.networkError.clear();
    result.httpStatus = 0;
    return result;
}

// For the headers, presence is enough; the body fields must be non-blank strings, so a numeric
// requestId such as 5 does not make a write replayable.
bool AuthenticatedHttpClient::hasIdempotencyKey(const ApiRequest& request)
{
    return request.headers.contains(QStringLiteral("Idempotency-Key"))
        || request.headers.contains(QStringLiteral("X-Idempotency-Key"))
        || hasNonBlankString(request.body, QStringLiteral("idempotencyKey"))
        || hasNonBlankString(request.body, QStringLiteral("requestId"));
}

bool AuthenticatedHttpClient::isRefreshTokenRequest(const ApiRequest& request)
{
    return request.path == refreshTokenPath;
}

quint64 AuthenticatedHttpClient::sessionGeneration() const
{
    return currentGeneration();
}

quint64 AuthenticatedHttpClient::currentGeneration() const
{
    return static_cast<quint64>(m_tokens->generation());
}

void AuthenticatedHttpClient::setCredentialRecoveryHandler(std::function<bool()> handler)
{
    m_credentialRecoveryHandler = std::move(handler);
}

// Works on a copy and reads the token at the time of the call. The untouched original can
// therefore wait in the queue and pick up the renewed token when it is replayed.
ApiRequest AuthenticatedHttpClient::withAuthorization(const ApiRequest& request) const
{
    ApiRequest copy = request;
    const QString token = m_tokens->accessToken();
    // A caller that set its own credentials keeps them.
    if (!token.isEmpty() && !copy.headers.contains(authorizationHeader))
        copy.headers.insert(authorizationHeader, token);
    return copy;
}

ApiRequest AuthenticatedHttpClient::refreshRequest() const
{
    ApiRequest request;
    request.method = ApiRequest::Post;
    request.path = refreshTokenPath;
    request.timeoutMs = 60000;
    request.headers.insert(authorizationHeader, m_tokens->accessToken());
    request.body = QJsonObject { { QStringLiteral("refreshToken"), m_tokens->refreshToken() } };
    return request;
}

// Expects the caller's original request, not the copy from withAuthorization: that copy has the
// header, so its expiry would be taken for one of caller-supplied credentials and no recovery
// would start.
bool AuthenticatedHttpClient::isSessionExpired(const ApiRequest& request, const ApiResult& answer) const
{
    return isCleanExpiry(answer) && !isRefreshTokenRequest(request) && !request.headers.contains(authorizationHeader);
}

bool AuthenticatedHttpClient::storeRefreshedTokens(const ApiResult& answer)
{
    if (!answer.isSuccess())
        return false;
    const SessionTokens tokens = readSessionTokens(answer.data());
    if (tokens.isEmpty())
        return false;
    // Renews within the current generation. completeRecovery compares generations afterwards, so a
    // store call that opened a new one would end the waiting requests as belonging to a changed
    // session.
    m_tokens->updateTokens(tokens.accessToken, tokens.refreshToken);
    return true;
}

// The flag tells runBlockingRecovery whether the credential handler may run after a failure. A
// missing refresh token or code -101 allows it; a network error, a changed session or another
// non-zero code does not, as a new login is not the remedy there.
bool AuthenticatedHttpClient::refreshTokensSync(bool& credentialFallbackAllowed)
{
    const quint64 generation = currentGeneration();
    credentialFallbackAllowed = true;
    if (!m_tokens->hasRefreshToken())
        return false;
    const ApiResult answer = m_inner->send(refreshRequest());
    if (currentGeneration() != generation || !answer.networkError.isEmpty()) {
        credentialFallbackAllowed = false;
        return false;
    }
    if (answer.code != 0) {
        // Only a refresh token the server no longer accepts calls for a new login.
        credentialFallbackAllowed = answer.code == -101;
        return false;
    }
    return storeRefreshedTokens(answer);
}

bool AuthenticatedHttpClient::runCredentialRecoveryHandler()
{
    // The flag stops a nested run when a request made during the handler's login expires as well.
    if (!m_credentialRecoveryHandler || m_inCredentialRecovery)
        return false;
    m_inCredentialRecovery = true;
    qCInfo(lcBackend) << "Session credential recovery started";
    // A copy: the handler may replace itself while it runs.
    const std::function<bool()> handler = m_credentialRecoveryHandler;
    const QPointer<QObject> guard(&m_guardObject);
    const bool restored = handler();
    // After the guard is gone no member may be touched, not even to reset the flag.
    if (!guard)
        return false; // the client went away during the blocking login
    m_inCredentialRecovery = false;
    qCInfo(lcBackend) << "Session credential recovery finished: success=" << restored;
    return restored && !m_tokens->accessToken().isEmpty();
}

// Gate for starting a recovery: none under way, no deferral running, and a token to renew. On
// success it takes a new id, so callers must read m_recoveryId afterwards; completeRecovery or
// syncSessionGeneration later clears m_recovering.
bool AuthenticatedHttpClient::beginRecoveryAttempt()
{
    if (m_recovering || !m_retryDeadline.hasExpired() || m_tokens->accessToken().isEmpty())
        return false;
    ++m_recoveryId;
    m_recovering = true;
    return true;
}

void AuthenticatedHttpClient::deferRecovery()
{
    // A running deferral is neither extended nor stepped up, so several failures within one period
    // count once.
    if (!m_retryDeadline.hasExpired())
        return;
    // Successive deferrals use schedule entries 0, 1, 2, 3 and then 3 again: the step stops at 4
    // and the index at 3. A successful recovery or a new session returns to entry 0.
    const int delay = m_deferralSchedule.at(static_cast<size_t>(qMin(m_deferStep, 3)));
    m_deferStep = qMin(m_deferStep + 1, 4);
    m_retryDeadline = QDeadlineTimer(delay, Qt::CoarseTimer);
    qCWarning(lcBackend) << "Session recovery deferred; retryAfterMs=" << delay;
}

// Brings the recovery state in line with the store's generation before it is used. All fields are
// reset before the callbacks run, because a callback may send again and re-enter this class.
void AuthenticatedHttpClient::syncSessionGeneration()
{
    const quint64 generation = currentGeneration();
    if (generation == m_knownGeneration)
        return;
    m_knownGeneration = generation;
    ++m_recoveryId; // a recovery still under way is ignored when it ends
    m_recovering = false;
    m_deferStep = 0;
    m_retryDeadline = QDeadlineTimer(0, Qt::CoarseTimer);

    const QList<QueuedRequest> waiting = std::exchange(m_waitingRequests, {});
    const QPointer<QObject> guard(&m_guardObject);
    for (const QueuedRequest& entry : waiting) {
        if (!guard)
            return;
        // A null pointer alone is ambiguous: the request may have had no context, or its context
        // has been destroyed. Only the second case is skipped, which is why hadContext is kept
        // beside it.
        if (entry.hadContext && !entry.context)
            continue;
        entry.callback(sessionChangedResult());
    }
}

void AuthenticatedHttpClient::completeRecovery(
    quint64 recoveryId, quint64 generation, bool success, const ApiResult& failureResult)
{
    // A newer recovery or a session change has raised the id, and the queue now belongs to that
    // state, so this outcome is ignored.
    if (recoveryId != m_recoveryId)
        return;
    if (currentGeneration() != generation) {
        syncSessionGeneration();
        return;
    }
    m_recovering = false;
    if (success) {
        m_deferStep = 0;
        m_retryDeadline = QDeadlineTimer(0, Qt::CoarseTimer);
    } else {
        deferRecovery();
    }

    // The queue is emptied and m_recovering cleared before the first callback, so a request that
    // expires during the loop joins a fresh queue and can start its own recovery.
    QList<QueuedRequest> waiting = std::exchange(m_waitingRequests, {});
    const QPointer<QObject> guard(&m_guardObject);
    for (QueuedRequest& entry : waiting) {
        // A callback may have destroyed the client; the rest are dropped with it.
        if (!guard)
            return;
        if (entry.hadContext && !entry.context)
            continue;
        // An earlier callback may have logged out or switched the account.
        if (currentGeneration() != generation)
            entry.callback(sessionChangedResult());
        else if (!success)
            entry.callback(failureResult.networkError.isEmpty() ? recoveryPendingResult() : failureResult);
        else if (entry.replayable)
            replay(entry.request, entry.context.data(), generation, std::move(entry.callback));
        else
            entry.callback(notReplayedResult());
    }
}

void AuthenticatedHttpClient::startWindowsRecovery()
{
    if (m_recovering || m_waitingRequests.isEmpty())
        return;
    // handleAsyncAnswer has already turned away requests during a deferral, so what usually ends
    // here is an empty access token. The queue must be drained, as no recovery will come to answer
    // it.
    if (!beginRecoveryAttempt()) {
        const QList<QueuedRequest> waiting = std::exchange(m_waitingRequests, {});
        const QPointer<QObject> guard(&m_guardObject);
        for (const QueuedRequest& entry : waiting) {
            if (!guard)
                return;
            if (entry.hadContext && !entry.context)
                continue;
            entry.callback(recoveryPendingResult());
        }
        return;
    }
    const quint64 recoveryId = m_recoveryId;
    const quint64 generation = currentGeneration();
    if (m_tokens->hasRefreshToken()) {
        // One refresh call serves every request that waits meanwhile.
        m_inner->sendAsync(refreshRequest(), &m_guardObject,
            [this, recoveryId, generation](ApiResult answer) { handleRefreshAnswer(recoveryId, generation, answer); });
        return;
    }
    // Without a refresh token the handler runs right here. m_recovering stays set meanwhile, so
    // other expiring requests queue up and completeRecovery serves them together.
    const QPointer<QObject> guard(&m_guardObject);
    const bool restored = runCredentialRecoveryHandler();
    if (guard)
        completeRecovery(recoveryId, generation, restored, recoveryPendingResult());
}

// Both staleness checks come before the tokens are stored; otherwise a late refresh of a former
// account could replace the current account's tokens.
void AuthenticatedHttpClient::handleRefreshAnswer(quint64 recoveryId, quint64 generation, const ApiResult& answer)
{
    if (recoveryId != m_recoveryId)
        return;
    if (currentGeneration() != generation) {
        syncSessionGeneration();
        return;
    }
    bool restored = storeRefreshedTokens(answer);
    if (!restored && isCleanExpiry(answer)) {
        const QPointer<QObject> guard(&m_guardObject);
        restored = runCredentialRecoveryHandler();
        if (!guard)
            return;
    }
    // The answer doubles as the failure result. If the refresh timed out, waiting callers see that
    // network error; if it was refused with -101 and an empty networkError, they get the
    // recovery-pending text.
    completeRecovery(recoveryId, generation, restored, answer);
}

// Sends the request once more with the current token. Its answer goes to handleReplayAnswer rather
// than handleAsyncAnswer, so a repeated expiry cannot loop back into the queue.
void AuthenticatedHttpClient::replay(const ApiRequest& request, QObject* context, quint64 generation, Callback callback)
{
    const QPointer<QObject> guard(&m_guardObject);
    m_inner->sendAsync(withAuthorization(request), context,
        [this, guard, generation, callback = std::move(callback)](ApiResult answer) {
            if (guard)
                handleReplayAnswer(generation, callback, answer);
        });
}

void AuthenticatedHttpClient::handleReplayAnswer(quint64 generation, const Callback& callback, const ApiResult& answer)
{
    const bool sameSession = currentGeneration() == generation;
    // A second expiry in a row starts no new recovery for a while.
    if (sameSession && isCleanExpiry(answer))
        deferRecovery();
    // The reference points into the closure that is running, and the callback may destroy that
    // closure, so a copy is called.
    const Callback call = callback;
    call(sameSession ? answer : sessionChangedAfter(answer));
}

void AuthenticatedHttpClient::sendAsync(const ApiRequest& request, QObject* context, Callback callback)
{
    if (!callback)
        return;
    // Wrapped once at the entry. The counted callback then travels with the request through queue
    // and replay, so a write stays pending until its final outcome.
    if (!isGet(request))
        callback = countedWrite(m_pendingWriteCount, std::move(callback));
    sendWindowsAsync(request, context, std::move(callback));
}

void AuthenticatedHttpClient::sendWindowsAsync(const ApiRequest& request, QObject* context, Callback callback)
{
    if (!callback)
        return;
    syncSessionGeneration();
    const quint64 generation = currentGeneration();
    // Kept to tell later whether the token that expired is still the stored one.
    const QString tokenAtSend = m_tokens->accessToken();
    const QPointer<QObject> guard(&m_guardObject);
    const QPointer<QObject> weakContext(context);
    const bool hadContext = context != nullptr;
    m_inner->sendAsync(withAuthorization(request), context,
        [this, guard, request, generation, tokenAtSend, weakContext, hadContext, callback = std::move(callback)](
            ApiResult answer) {
            if (!guard || (hadContext && !weakContext))
                return;
            handleAsyncAnswer(request, generation, tokenAtSend, weakContext, hadContext, callback, answer);
        });
}

// Decides in order: session changed, ordinary answer, token already renewed, no room or deferral
// running, and last the queue. Each branch either runs the callback, hands it to replay or queues
// it.
void AuthenticatedHttpClient::handleAsyncAnswer(const ApiRequest& request, quint64 generation,
    const QString& tokenAtSend, const QPointer<QObject>& context, bool hadContext, Callback callback,
    const ApiResult& answer)
{
    if (currentGeneration() != generation) {
        callback(sessionChangedAfter(answer));
        return;
    }
    if (!isSessionExpired(request, answer)) {
        callback(answer);
        return;
    }
    const bool replayable = isGet(request) || hasIdempotencyKey(request);
    const QString token = m_tokens->accessToken();
    // Example: two GETs leave with token A and the first one's expiry brings token B. When the
    // second one's -101 arrives, B differs from A, so it is replayed at once without another
    // refresh.
    if (token != tokenAtSend && !token.isEmpty()) {
        // Someone renewed the session while this request was under way.
        if (replayable)
            replay(request, context.data(), generation, std::move(callback));
        else
            callback(notReplayedResult());
        return;
    }
    // The deadline matters only while no recovery runs; during one, requests join the queue until
    // it holds maxWaitingRequests entries.
    if ((!m_recovering && !m_retryDeadline.hasExpired()) || m_waitingRequests.size() >= maxWaitingRequests) {
        callback(recoveryPendingResult());
        return;
    }
    // Appended before the start, since startWindowsRecovery returns at once for an empty queue.
    m_waitingRequests.append(QueuedRequest { request, context, hadContext, replayable, std::move(callback) });
    startWindowsRecovery();
}

// Requires a successful beginRecoveryAttempt, whose id it reads. It also settles the asynchronous
// requests that queued up while it was blocking.
bool AuthenticatedHttpClient::runBlockingRecovery()
{
    const quint64 recoveryId = m_recoveryId;
    const quint64 generation = currentGeneration();
    bool fallbackAllowed = true;
    bool restored = refreshTokensSync(fallbackAllowed);
    if (!restored && fallbackAllowed && currentGeneration() == generation)
        restored = runCredentialRecoveryHandler();
    restored = restored && currentGeneration() == generation;
    completeRecovery(recoveryId, generation, restored, recoveryPendingResult());
    return restored;
}

ApiResult AuthenticatedHttpClient::send(const ApiRequest& request)
{
    std::optional<PendingWrite> write;
    if (!isGet(request))
        write.emplace(m_pendingWriteCount);

    syncSessionGeneration();
    const quint64 generation = currentGeneration();
    const QString tokenAtSend = m_tokens->accessToken();
    const ApiResult answer = m_inner->send(withAuthorization(request));
    if (currentGeneration() != generation)
        return sessionChangedAfter(answer);
    if (!isSessionExpired(request, answer))
        return answer;

    bool failed = false;
    // If the token has changed since sending, the session was renewed meanwhile and the recovery
    // is skipped; the request goes straight to the repeat decision below.
    if (m_tokens->accessToken() == tokenAtSend) {
        syncSessionGeneration();
        // A recovery already under way or a pending deferral fails the call at once instead of waiting.
        failed = !beginRecoveryAttempt() || !runBlockingRecovery();
    }
    if (failed)
        return currentGeneration() == generation ? recoveryPendingResult() : sessionChangedResult();
    // Checked again because completeRecovery has run the callbacks of waiting requests, and one of
    // them may have logged out or switched the account.
    if (currentGeneration() != generation)
        return sessionChangedResult();
    if (!(isGet(request) || hasIdempotencyKey(request)))
        return notReplayedResult();

    const ApiResult again = m_inner->send(withAuthorization(request));
    const bool sameSession = currentGeneration() == generation;
    // The repeat is not recovered a second time; a new expiry is returned to the caller and starts
    // a deferral.
    if (sameSession && isCleanExpiry(again))
        deferRecovery();
    return sameSession ? again : sessionChangedAfter(again);
}

bool AuthenticatedHttpClient::isBlockingSendInFlight() const
{
    return m_inner->isBlockingSendInFlight();
}

void AuthenticatedHttpClient::whenBlockingSendEnds(QObject* context, std::function<void()> callback)
{
    m_inner->whenBlockingSendEnds(context, std::move(callback));
}

// Runs the same recovery as an expired send, but without a request to repeat. False can also mean
// that nothing was tried: a recovery is under way, a deferral is running or no token is stored.
bool AuthenticatedHttpClient::recoverSession()
{
    syncSessionGeneration();
    if (!beginRecoveryAttempt())
        return false;
    return runBlockingRecovery();
}
