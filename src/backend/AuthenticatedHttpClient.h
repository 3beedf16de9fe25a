#pragma once

#include "HttpClient.h"

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QtHttpClient;
class TokenStore;

// The merchant API as the logged-in account sees it: adds the session token, recovers an expired
// session once for every request that meets the expiry, replays only what is safe to repeat,
// keeps answers of an older session from their callers and counts write requests in flight.
class AuthenticatedHttpClient : public HttpClient {
public:
    using DeferralSchedule = std::array<int, 4>;

    // Neither is owned; both outlive the client.
    AuthenticatedHttpClient(QtHttpClient* inner, TokenStore* tokens);
    ~AuthenticatedHttpClient() override;

    AuthenticatedHttpClient(const AuthenticatedHttpClient&) = delete;
    AuthenticatedHttpClient& operator=(const AuthenticatedHttpClient&) = delete;

    quint64 sessionGeneration() const override;
    ApiResult send(const ApiRequest& request) override;
    void sendAsync(const ApiRequest& request, QObject* context, Callback callback) override;
    bool isBlockingSendInFlight() const override;
    void whenBlockingSendEnds(QObject* context, std::function<void()> callback) override;

    // Blocking recovery of the current session; true when the same session now holds a fresh token.
    bool recoverSession();
    // The silent re-login run when the refresh token cannot renew the session; empty removes it.
    void setCredentialRecoveryHandler(std::function<bool()> handler);
    // Write (non-GET) requests handed in whose answers are not settled yet.
    int pendingWriteCount() const { return *m_pendingWriteCount; }

    // Waits after failed recoveries in a row, in milliseconds; the last one repeats.
    DeferralSchedule deferralScheduleMs() const { return m_deferralSchedule; }
    void setDeferralScheduleMs(const DeferralSchedule& schedule) { m_deferralSchedule = schedule; }

    static constexpr int maxWaitingRequests = 128;

    static ApiResult recoveryPendingResult();
    static ApiResult sessionChangedResult();
    // The same for an answer of a session that has ended since it was sent: the caller never sees
    // the answer, but a write that went out may have been carried out, so its outcome is unknown.
    static ApiResult sessionChangedAfter(const ApiResult& answer);
    static ApiResult notReplayedResult();
    static bool hasIdempotencyKey(const ApiRequest& request);
    static bool isRefreshTokenRequest(const ApiRequest& request);

private:
    // One request that met the expiry and waits for the running recovery.
    struct QueuedRequest {
        ApiRequest request; // as the caller gave it, without the token added here
        QPointer<QObject> context;
        bool hadContext = false;
        bool replayable = false;
        Callback callback;
    };

    void sendWindowsAsync(const ApiRequest& request, QObject* context, Callback callback);
    void startWindowsRecovery();
    void completeRecovery(quint64 recoveryId, quint64 generation, bool success, const ApiResult& failureResult);
    void handleAsyncAnswer(const ApiRequest& request, quint64 generation, const QString& tokenAtSend,
        const QPointer<QObject>& context, bool hadContext, Callback callback, const ApiResult& answer);
    void handleReplayAnswer(quint64 generation, const Callback& callback, const ApiResult& answer);
    void handleRefreshAnswer(quint64 recoveryId, quint64 generation, const ApiResult& answer);
    void replay(const ApiRequest& request, QObject* context, quint64 generation, Callback callback);

    bool beginRecoveryAttempt();
    bool runBlockingRecovery();
    void deferRecovery();
    void syncSessionGeneration();
    bool runCredentialRecoveryHandler();
    bool refreshTokensSync(bool& credentialFallbackAllowed);
    bool storeRefreshedTokens(const ApiResult& answer);
    ApiRequest withAuthorization(const ApiRequest& request) const;
    ApiRequest refreshRequest() const;
    bool isSessionExpired(const ApiRequest& request, const ApiResult& answer) const;
    quint64 currentGeneration() const;

    bool m_recovering = false;
    quint64 m_knownGeneration = 0;
    quint64 m_recoveryId = 0;
    int m_deferStep = 0;
    QDeadlineTimer m_retryDeadline { 0, Qt::CoarseTimer };
    // Context of the refresh call and the object late answers look for to tell that the client is gone.
    QObject m_guardObject;
    QtHttpClient* m_inner = nullptr;
    TokenStore* m_tokens = nullptr;
    std::function<bool()> m_credentialRecoveryHandler;
    bool m_inCredentialRecovery = false;
    QList<QueuedRequest> m_waitingRequests;
    // Shared with the holders of pending write callbacks, which may outlive the client.
    std::shared_ptr<int> m_pendingWriteCount = std::make_shared<int>(0);
    DeferralSchedule m_deferralSchedule { 30000, 60000, 120000, 300000 };
};
