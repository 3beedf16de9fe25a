// The store-platform request frame: session token, automatic login with store re-selection,
// the one login gate with its back-off, replays after rejections and the query deadline.
#include "GroupBuyRepository.h"

#include "GroupBuyCallState.h"
#include "ZelAddresses.h"
#include "ZelSigning.h"

#include "core/JsonRead.h"

#include "backend/AuthenticatedHttpClient.h"
#include "backend/HeldUserInput.h"
#include "core/Clock.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QTimer>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Carries each store-platform call from start to a single callback. startAttempt picks the route:
// a held token with a matching device goes straight out, while other calls pass a gate that one
// owner at a time holds for login, store switch and device registration as others wait.
// performRequest frees the gate and sends, and handleRequestAnswer either finishes the call or
// clears the rejected token or device and starts another attempt. Each step begins with
// ensureCallActive, which ends calls whose session generation, context or deadline has lapsed, and
// finishCall is where callbacks are run.
const QString sessionChangedText = QStringLiteral("Zelmart登录会话已变更");
const QString queryTimeoutText = QStringLiteral("Zelmart查询超时，请重试");
const QString gateFullText = QStringLiteral("Zelmart登录正在恢复，请稍后重试");
const QString backoffText = QStringLiteral("Zelmart登录恢复暂缓，请稍后重试");
const QString credentialsMissingText = QStringLiteral("请先登录后再使用Zelmart订单");
const QString noTokenText = QStringLiteral("Zelmart登录未返回授权信息");
const QString notReplayedText = QStringLiteral("Zelmart认证状态已刷新，本次操作未自动重复提交，请重新操作");
const QString answerLostText = QStringLiteral("网络中断，未收到Zelmart的应答，本次操作结果未知，请先核实");
const QString loginClientId = QStringLiteral("jglszzq-neijdbx");

// Decrements the write count exactly once, when the callback holding it is destroyed.
class PendingWrite {
public:
    // The count is shared, so a callback that outlives the repository can still decrement it.
    explicit PendingWrite(std::shared_ptr<int> count)
        : m_count(std::move(count))
    {
        ++*m_count;
    }
    ~PendingWrite() { --*m_count; }
    PendingWrite(const PendingWrite&) = delete;
    PendingWrite& operator=(const PendingWrite&) = delete;

private:
    std::shared_ptr<int> m_count;
};

// The comparison is case-sensitive. Callers upper-case the message first, which is why the Latin
// needles are written in capitals.
bool containsAny(const QString& text, std::initializer_list<const char*> needles)
{
    for (const char* needle : needles) {
        if (text.contains(QString::fromUtf8(needle)))
            return true;
    }
    return false;
}

bool isNonBlankString(const QJsonValue& value)
{
    return value.isString() && !value.toString().trimmed().isEmpty();
}

// A nonce replay is also a device signature error, so handleRequestAnswer has to test for it
// before the general signature case.
bool isNonceReplay(const ApiResult& result)
{
    return isZelDeviceSignatureError(result)
        && result.message.toUpper().contains(QStringLiteral("OPEN_DEVICE_NONCE_REPLAY"));
}

// The answer of a request that went out once and whose answer never came back.
ApiResult answerLostResult()
{
    ApiResult result = localErrorResult(answerLostText);
    result.requestSent = true;
    return result;
}

// A sign-in step that failed ends a call whose own request never went out, however the step's
// answer went missing.
ApiResult beforeSending(ApiResult stepResult)
{
    // requestSent describes the caller's own request, not the login or store switch that failed
    // before it. Left set, it would suggest that a write might have been carried out.
    stepResult.requestSent = false;
    return stepResult;
}

} // namespace

// Status 0 together with a networkError keeps isPlatformEnvelope false, so a local error cannot be
// mistaken for a platform rejection and set off a retry, even when its text contains 登录.
ApiResult localErrorResult(const QString& text)
{
    ApiResult result;
    result.code = -1;
    result.networkError = text;
    result.httpStatus = 0;
    return result;
}

// Decides whether a write may be sent a second time. A header counts by its presence alone, while
// the body fields idempotencyKey and requestId must be non-blank strings.
bool hasIdempotencyKey(const ApiRequest& request)
{
    if (request.headers.contains(QStringLiteral("Idempotency-Key"))
        || request.headers.contains(QStringLiteral("X-Idempotency-Key")))
        return true;
    const QJsonValue key = request.body.value(QStringLiteral("idempotencyKey"));
    if (isNonBlankString(key))
        return true;
    return isNonBlankString(request.body.value(QStringLiteral("requestId")));
}

namespace {

// The platform's own envelope, read whole: under a 2xx status, or under a 4xx one (a 401 for a
// sign-in that ran out), which the client reports as an error with the envelope intact.
bool isPlatformEnvelope(const ApiResult& result)
{
    // A 503 is refused here whatever its body says. A 401 that the client reports with a
    // networkError still passes below if the answer is complete and its envelope was read.
    if (result.httpStatus >= 500)
        return false;
    return result.networkError.isEmpty() || (result.answerComplete && result.envelopeRead && result.httpStatus >= 400);
}

} // namespace

bool isZelAuthError(const ApiResult& result)
{
    if (!isPlatformEnvelope(result))
        return false;
    const QString message = result.message.toUpper();
    // The exclusions must come first, because the words below are broad: "Forbidden: token scope"
    // contains TOKEN, yet a new login would not grant the missing right. 请求正在处理中 means the request
    // is still being processed, which a login would not change either.
    if (containsAny(message, { "FORBIDDEN", "VERIFY_RECORD_SCOPE_DENIED", "无权", "无权限", "请求正在处理中" }))
        return false;
    return containsAny(message, { "UNAUTHORIZED", "TOKEN", "AUTH", "登录", "授权" });
}

bool isZelDeviceSignatureError(const ApiResult& result)
{
    if (!isPlatformEnvelope(result))
        return false;
    const QString message = result.message.toUpper();
    return containsAny(message,
        { "OPEN_DEVICE_SIGNATURE_REQUIRED", "OPEN_DEVICE_SIGNATURE_INVALID", "OPEN_DEVICE_SIGNATURE_EXPIRED",
            "OPEN_DEVICE_NONCE_REPLAY", "OPEN_DEVICE_NONCE_INVALID", "OPEN_DEVICE_NOT_FOUND",
            "OPEN_DEVICE_USER_MISMATCH", "设备签名", "客户端设备" });
}

GroupBuyRepository::GroupBuyRepository(
    AuthenticatedHttpClient* paymentClient, QSettings* settings, HttpClient* storeClient, Options options)
    : m_paymentClient(paymentClient)
    , m_ownStoreClient(zelStoreApiBaseUrl())
    , m_storeClient(storeClient ? storeClient : &m_ownStoreClient)
    , m_settings(settings)
    , m_options(std::move(options))
{
    m_queryDeadlineTimer.setSingleShot(true);
    QObject::connect(&m_queryDeadlineTimer, &QTimer::timeout, &m_callbackContext, [this] { endOverdueQueries(); });
}

GroupBuyRepository::~GroupBuyRepository()
{
    // Waiting calls are dropped unrun; their write counts fall with their callbacks.
    m_zelLoginWaiters.clear();
    m_zelLoginOwner.reset();
}

QDateTime GroupBuyRepository::now() const
{
    return (m_options.clock ? *m_options.clock : SystemClock::instance()).now();
}

// An invalid deadline means no back-off. With an empty delay list the deadline equals the time of
// the failure, so it has already passed when it is checked.
bool GroupBuyRepository::loginBackoffActive() const
{
    return m_zelLoginRetryDeadline.isValid() && now() < m_zelLoginRetryDeadline;
}

void GroupBuyRepository::sendZelAuthenticatedAsync(
    ApiRequest request, const QString& account, const QString& password, QObject* context, Callback callback)
{
    if (!callback)
        return;
    if (request.method != ApiRequest::Get) {
        // The callback must be copyable to fit a std::function and PendingWrite is not, hence the
        // shared pointer. The write counts as pending until finishCall has run the callback and
        // let go of it.
        auto pending = std::make_shared<PendingWrite>(m_pendingZelWriteCount);
        callback = [pending, inner = std::move(callback)](ApiResult result) { inner(std::move(result)); };
    }
    auto state = std::make_shared<CallState>();
    state->request = std::move(request);
    state->account = account.trimmed();
    state->password = password;
    state->context = context;
    // Remembers that a context was given, so that one destroyed since can be told from a call made
    // without any. The first drops the callback unrun, the second runs it.
    state->hasContext = context != nullptr;
    state->replayAllowed = state->request.method == ApiRequest::Get || hasIdempotencyKey(state->request);
    state->callback = std::move(callback);
    // The call is tied to the session of this moment; invalidateZelSession raises the counter and
    // thereby ends it at its next check.
    state->sessionGeneration = m_zelSessionGeneration;
    state->lastResult.code = -1;
    state->loginResult.code = -1;
    if (state->request.method == ApiRequest::Get) {
        // Set once for the whole call, so waiting at the gate, login, registration and replays all
        // draw on the query's own timeout. Writes get no deadline here.
        state->deadline = QDeadlineTimer(state->request.timeoutMs);
        watchQueryDeadline(state);
    }
    startAttempt(state);
}

// Blocks in a local event loop that also serves as the call's context.
ApiResult GroupBuyRepository::sendZelAuthenticated(
    const ApiRequest& request, const QString& account, const QString& password)
{
    ApiResult result;
    result.code = -1;
    bool done = false;
    QEventLoop loop;
    sendZelAuthenticatedAsync(request, account, password, &loop, [&](ApiResult answer) {
        result = std::move(answer);
        done = true;
        loop.quit();
    });
    // Input is handled while the answer is awaited, as in every blocking backend call (see
    // QtHttpClient::send).
    if (!done) {
        const HeldUserInput heldInput;
        loop.exec();
    }
    return result;
}

// Entered for a new call, for a replay and for each waiter let through the gate, so it decides
// from the current token and device each time. The order matters: finished session checks and
// signed requests leave before the gate, and the back-off is tested before ownership is taken.
void GroupBuyRepository::startAttempt(const StatePtr& state)
{
    if (!ensureCallActive(state))
        return;
    const bool tokenHeld = !m_zelToken.isEmpty() && m_zelTokenAccount == state->account;
    if (tokenHeld && state->isSessionCheck()) {
        ApiResult success;
        success.code = 0;
        finishCall(state, success);
        return;
    }
    loadZelDevice();
    if (tokenHeld && hasZelDeviceFor(state->account)) {
        // A signed request passes without the gate.
        if (state->attempts >= 3) {
            finishCall(state, state->lastResult);
            return;
        }
        ++state->attempts;
        prepareDevice(state);
        return;
    }

    // A call that already owns the gate passes, as happens when registration found the token
    // expired and started over.
    if (m_zelLoginOwner && m_zelLoginOwner != state) {
        if (m_zelLoginWaiters.size() < maxLoginWaiters)
            m_zelLoginWaiters.append(state);
        else
            finishCall(state, localErrorResult(gateFullText));
        return;
    }
    if (loginBackoffActive()) {
        // During the back-off neither login nor registration is tried. A held token still allows
        // the request itself, without a signature.
        if (tokenHeld)
            performRequest(state, false);
        else
            finishCall(state, localErrorResult(backoffText));
        return;
    }
    // From here on the call must reach finishCall, performRequest or releaseLoginOwner, otherwise
    // the waiters would stay queued.
    m_zelLoginOwner = state;
    if (state->hasContext && !state->context) {
        finishCall(state, localErrorResult(sessionChangedText));
        return;
    }
    if (state->attempts >= 3) {
        finishCall(state, state->lastResult);
        return;
    }
    ++state->attempts;
    if (tokenHeld) {
        prepareDevice(state);
        return;
    }
    if (state->account.isEmpty() || state->password.isEmpty()) {
        finishCall(state, localErrorResult(credentialsMissingText));
        return;
    }
    sendLogin(state);
}

void GroupBuyRepository::sendLogin(const StatePtr& state)
{
    ApiRequest login;
    login.method = ApiRequest::Post;
    login.path = QStringLiteral("api/open/v1/auth/login");
    login.body = QJsonObject { { QStringLiteral("account"), state->account },
        { QStringLiteral("password"), state->password }, { QStringLiteral("clientId"), loginClientId } };
    login.timeoutMs = timeoutWithinDeadline(state, 60000);
    sendStoreRequest(state, login, [this, state](const ApiResult& answer) { handleLoginAnswer(state, answer); });
}

void GroupBuyRepository::handleLoginAnswer(const StatePtr& state, const ApiResult& answer)
{
    if (!ensureCallActive(state))
        return;
    if (!answer.isSuccess()) {
        clearZelToken();
        finishCall(state, beforeSending(answer));
        return;
    }
    const QString token = JsonRead::readNonEmptyString(answer.data().toObject(), { "token"_L1, "accessToken"_L1 });
    if (token.isEmpty()) {
        clearZelToken();
        finishCall(state, localErrorResult(noTokenText));
        return;
    }
    // The token is kept together with its account, because startAttempt accepts it only for that
    // account. A failed store switch clears both again.
    m_zelToken = token;
    m_zelTokenAccount = state->account;
    state->loginResult = answer;
    // Without a chosen store there is nothing to restore after the login, and the call proceeds
    // directly.
    if (m_zelStoreId.isEmpty()) {
        if (state->isSessionCheck())
            finishCall(state, answer);
        else
            prepareDevice(state);
        return;
    }
    ApiRequest switchStore;
    switchStore.method = ApiRequest::Post;
    switchStore.path = QStringLiteral("api/open/v1/auth/switch-store");
    switchStore.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer %1").arg(token));
    switchStore.body = QJsonObject { { QStringLiteral("storeId"), m_zelStoreId } };
    switchStore.timeoutMs = timeoutWithinDeadline(state, 60000);
    sendStoreRequest(
        state, switchStore, [this, state](const ApiResult& result) { handleSwitchStoreAnswer(state, result); });
}

void GroupBuyRepository::handleSwitchStoreAnswer(const StatePtr& state, const ApiResult& answer)
{
    if (!ensureCallActive(state))
        return;
    if (!answer.isSuccess()) {
        clearZelToken();
        finishCall(state, beforeSending(answer));
        return;
    }
    if (state->isSessionCheck())
        finishCall(state, state->loginResult);
    else
        prepareDevice(state);
}

void GroupBuyRepository::performRequest(const StatePtr& state, bool signing)
{
    if (!ensureCallActive(state))
        return;
    ApiResult released;
    released.code = 0;
    // Signing in is over, so the waiters go on now instead of waiting for this request's answer.
    // They may run callbacks that end the session, hence the second check.
    releaseLoginOwner(state, released);
    if (!ensureCallActive(state))
        return;
    // Token and signature go onto a copy. state->request stays as the caller gave it, and a replay
    // gets the current token and a fresh nonce.
    ApiRequest request = state->request;
    // Remembered for the answer: a rejection may clear the token only if it is still the one this
    // request carried, not a newer one another call has fetched since.
    const QString tokenUsed = m_zelToken;
    request.headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer %1").arg(tokenUsed));
    if (signing && hasZelDeviceFor(state->account))
        signZelRequest(request);
    request.timeoutMs = timeoutWithinDeadline(state, request.timeoutMs);
    sendStoreRequest(state, request,
        [this, state, tokenUsed](const ApiResult& answer) { handleRequestAnswer(state, tokenUsed, answer); });
}

void GroupBuyRepository::handleRequestAnswer(const StatePtr& state, const QString& tokenUsed, const ApiResult& answer)
{
    // A write that went out before the session changed may have been done all the same.
    if (state->callback && state->sessionGeneration != m_zelSessionGeneration
        && state->request.method != ApiRequest::Get && answer.requestSent) {
        finishCall(state, answerLostResult());
        return;
    }
    if (!ensureCallActive(state))
        return;
    state->lastResult = answer;
    if (answer.isSuccess()) {
        finishCall(state, answer);
        return;
    }
    // Every signing takes a fresh nonce, so a used one means an earlier copy of this very request
    // reached the platform and its answer was lost: a write may have been done, not refused.
    if (!state->replayAllowed && isNonceReplay(answer)) {
        finishCall(state, answerLostResult());
        return;
    }
    if (isZelDeviceSignatureError(answer) && !state->deviceRetried) {
        // Cleared even when the call is not replayed, so the user's next try registers a new
        // device.
        clearZelDevice();
        if (!state->replayAllowed) {
            finishCall(state, localErrorResult(notReplayedText));
            return;
        }
        state->deviceRetried = true;
        startAttempt(state);
        return;
    }
    if (isZelAuthError(answer) && !state->authRetried) {
        if (m_zelToken == tokenUsed)
            clearZelToken();
        if (!state->replayAllowed) {
            finishCall(state, localErrorResult(notReplayedText));
            return;
        }
        state->authRetried = true;
        startAttempt(state);
        return;
    }
    finishCall(state, answer);
}

// Ends a call from any state, queued, owning the gate or in flight. The callback is taken out of
// the state before it runs, so a second finish finds none, and it is dropped unrun if its context
// is gone.
void GroupBuyRepository::finishCall(const StatePtr& state, const ApiResult& result)
{
    // The timer stays set: it finds nothing due when it fires, or a later deadline to wait for.
    if (state->deadlineEntry) {
        m_queryDeadlines.erase(*state->deadlineEntry);
        state->deadlineEntry.reset();
    }
    m_zelLoginWaiters.removeAll(state);
    // Comes before the callback, so waiters are served first and a new call made from the callback
    // does not find this one at the gate.
    releaseLoginOwner(state, result);
    Callback callback = std::move(state->callback);
    state->callback = nullptr;
    if (callback && (!state->hasContext || state->context))
        callback(result);
}

void GroupBuyRepository::releaseLoginOwner(const StatePtr& state, const ApiResult& result)
{
    if (m_zelLoginOwner != state)
        return;
    m_zelLoginOwner.reset();
    // The queue is emptied first because a restarted waiter may queue again, for example behind
    // another waiter that has to register the device.
    const QList<StatePtr> taken = std::exchange(m_zelLoginWaiters, {});
    const bool failed = !result.isSuccess();
    if (failed) {
        const QList<int>& delays = m_options.loginBackoffMs;
        // With delays of 1000 and 5000 the first failure waits 1000 ms, the second 5000, and later
        // ones stay at 5000, since the count stops at the list's size.
        const int delayMs = delays.isEmpty() ? 0 : delays.at(qMin(m_zelLoginFailureCount, int(delays.size()) - 1));
        m_zelLoginFailureCount = qMin(m_zelLoginFailureCount + 1, int(qMax<qsizetype>(delays.size(), 1)));
        m_zelLoginRetryDeadline = now().addMSecs(delayMs);
    } else {
        m_zelLoginFailureCount = 0;
        m_zelLoginRetryDeadline = QDateTime();
    }
    for (const StatePtr& waiter : taken) {
        if (!ensureCallActive(waiter))
            continue;
        if (failed)
            finishCall(waiter, beforeSending(result));
        else
            startAttempt(waiter);
    }
}

// Returns false when the call is over, having finished it if needed; the caller must then return
// without touching the call further.
bool GroupBuyRepository::ensureCallActive(const StatePtr& state)
{
    if (!state->callback)
        return false;
    if (state->sessionGeneration != m_zelSessionGeneration || (state->hasContext && !state->context)) {
        finishCall(state, localErrorResult(sessionChangedText));
        return false;
    }
    if (state->deadline.hasExpired()) {
        finishCall(state, localErrorResult(queryTimeoutText));
        return false;
    }
    return true;
}

// The generation rises first, so whatever the callbacks below set off already sees the new
// session. The owner is taken out of the gate before finishCall, which therefore records no login
// failure and starts no back-off. Calls in flight end when their answers arrive.
void GroupBuyRepository::invalidateZelSession()
{
    ++m_zelSessionGeneration;
    QList<StatePtr> taken = std::exchange(m_zelLoginWaiters, {});
    if (m_zelLoginOwner)
        taken.append(std::exchange(m_zelLoginOwner, nullptr));
    m_zelLoginFailureCount = 0;
    m_zelLoginRetryDeadline = QDateTime();
    for (const StatePtr& state : taken) {
        if (state->callback)
            finishCall(state, localErrorResult(sessionChangedText));
    }
}

void GroupBuyRepository::clearZelToken()
{
    m_zelToken.clear();
    m_zelTokenAccount.clear();
}

void GroupBuyRepository::sendStoreRequest(
    const StatePtr& state, ApiRequest request, std::function<void(ApiResult)> onAnswer)
{
    if (!ensureCallActive(state))
        return;
    m_storeClient->sendAsync(request, &m_callbackContext, std::move(onAnswer));
}

void GroupBuyRepository::watchQueryDeadline(const StatePtr& state)
{
    if (state->deadline.isForever())
        return;
    // Entries are sorted by due time and the timer serves the earliest. If it is set for 5000, a
    // query due at 3000 re-arms it, while one due at 8000 leaves it alone.
    const qint64 dueMs = state->deadline.deadline();
    state->deadlineEntry = m_queryDeadlines.emplace(dueMs, state);
    if (!m_queryDeadlineTimer.isActive() || dueMs < m_queryDeadlineTimerDue)
        armQueryDeadlineTimer();
}

void GroupBuyRepository::endOverdueQueries()
{
    const qint64 nowMs = QDeadlineTimer::current(Qt::CoarseTimer).deadline();
    while (!m_queryDeadlines.empty() && m_queryDeadlines.begin()->first <= nowMs) {
        const StatePtr state = m_queryDeadlines.begin()->second.lock();
        if (!state || !state->callback) {
            // A call its client dropped unanswered.
            if (state)
                state->deadlineEntry.reset();
            m_queryDeadlines.erase(m_queryDeadlines.begin());
            continue;
        }
        // A caller's answer may end the repository itself.
        const QPointer<QObject> alive(&m_callbackContext);
        // finishCall removes the map entry itself, which is what moves the loop forward.
        finishCall(state, localErrorResult(queryTimeoutText));
        if (!alive)
            return;
    }
    if (!m_queryDeadlines.empty())
        armQueryDeadlineTimer();
}

// The map must not be empty. A due time already 400 ms past gives a wait of 0, so the timer fires
// on the next pass of the event loop.
void GroupBuyRepository::armQueryDeadlineTimer()
{
    m_queryDeadlineTimerDue = m_queryDeadlines.begin()->first;
    const qint64 waitMs = m_queryDeadlineTimerDue - QDeadlineTimer::current(Qt::CoarseTimer).deadline();
    m_queryDeadlineTimer.start(int(qBound(qint64(0), waitMs, qint64(std::numeric_limits<int>::max()))));
}

int GroupBuyRepository::timeoutWithinDeadline(const StatePtr& state, int timeoutMs) const
{
    if (state->deadline.isForever())
        return timeoutMs;
    // Trims a step to what is left of the query: 60000 with 15000 ms remaining gives 15000, and a
    // spent deadline gives 1, not 0.
    return int(qMax<qint64>(1, qMin<qint64>(timeoutMs, state->deadline.remainingTime())));
}
