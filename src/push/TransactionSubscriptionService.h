#pragma once

#include "PaymentNotice.h"
#include "backend/BackendClock.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>

class SimpleWebSocketClient;
class TokenStore;

// Keeps the station subscribed to the payment pushes of its terminals over one
// WebSocket: logs in with the session token, subscribes, sends heartbeats,
// acknowledges notices, drops orders already delivered, ends stalled links and
// reconnects with back-off.
class TransactionSubscriptionService : public QObject {
    Q_OBJECT
public:
    // Timer intervals and back-off delays; the defaults are the product's, tests shrink them.
    struct Timings {
        int heartbeatIntervalMs = 10000;
        int healthCheckIntervalMs = 10000;
        int reconnectBaseDelayMs = 1000;
        int reconnectMaxDelayMs = 60000;
    };

    static constexpr int MaxDeliveredKeys = 500;
    // Backlog orders delivered per event-loop turn.
    static constexpr int BacklogBatchSize = 50;
    static constexpr qint64 ConnectTimeoutMs = 20000;
    static constexpr qint64 SubscribeTimeoutMs = 60000;
    static constexpr qint64 HeartbeatStaleMs = 30000;
    static constexpr qint64 InboundStaleMs = 40000;
    static constexpr qint64 StableResetMs = 60000;
    static constexpr qint64 UnstableAfterMs = 60000;
    static constexpr qint64 UnstableRepeatMs = 300000;
    static constexpr qint64 AuthRejectedRepeatMs = 300000;

    // backendClock: the station's one notion of the backend's time; it outlives the service. A new
    // session's first subscription asks for the notices from the backend's time when it began.
    TransactionSubscriptionService(
        const QUrl& url, TokenStore* tokenStore, const BackendClock& backendClock, QObject* parent = nullptr);
    ~TransactionSubscriptionService() override;

    // Applies the ids, marks the service running and connects unless a link is up, under way or scheduled.
    void startSubscription(const QList<qint64>& terminalIds);
    void stopSubscription();
    // Positive ids, each once, in the given order; a live link resubscribes at once.
    void setTerminalIds(const QList<qint64>& terminalIds);
    void setNetworkAvailable(bool available);
    // One health check; the health timer runs it every interval while running.
    void checkConnectionHealth();
    bool isRunning() const { return m_running; }
    // From a subscription reply to the last notice of its backlog, batches and the turns between them included.
    bool isDeliveringBacklog() const { return m_deliveringBacklog || !m_pendingBacklog.isEmpty(); }

    void setTimings(const Timings& timings);
    // Monotonic milliseconds (any origin, never going back) for the link's timers; an elapsed timer by default.
    void setClock(std::function<qint64()> monotonicMs);
    // The lastId the next subscription sends: the newest notify id received this session; before
    // any, the backend's time when the session began (see BackendClock::sessionFromMs).
    qint64 subscribeFromId() const;
    // The next subscription of this session asks for the notices from no later than this backend time
    // (epoch ms): a kept payment's push may have come while the station was closed. What that reply
    // brings from before the link's own last-seen id comes through earlierNoticeDelivered alone.
    void askNextSubscriptionFrom(qint64 epochMs);

signals:
    void paymentOrderNotified(const PaymentNotice& order);
    // A payment the desktop bubble shows (paid, no refund stated), in the few plain values it
    // draws: a script handler then copies no whole notice.
    void paidOrderNotified(int amountCents, const QString& orderIdText, const QString& methodName);
    void groupBuyNotified(const QJsonArray& list);
    // After either notice above: the order lists may have changed. It carries nothing, so a script
    // handler that only refreshes them copies no notice.
    void ordersNotified();
    void connectedChanged(bool connected);
    void errorOccurred(const QString& message);
    void authenticationRejected();
    void connectionUnstable(const QString& message);
    void connectionRestored(const QString& message);
    // A notice older than the link's own last-seen id, brought back by askNextSubscriptionFrom: made
    // while the station was closed or already handled before it was, so it is no new payment to
    // announce, print or forward.
    void earlierNoticeDelivered(const PaymentNotice& order);

private:
    qint64 now() const;
    QString trimmedAccessToken() const;
    bool linkIsLive() const;

    void connectSubscription();
    void onClientConnected();
    bool sendJsonMessage(QJsonObject message);
    void sendLogin();
    void sendOrderSubscribe();
    void sendHeartbeat();
    void sendAck(const QString& type, const QString& requestId);
    void handleTextMessage(const QString& text);
    void handleOrderSubscribeReply(const QJsonObject& message);
    void deliverBacklogBatch();
    void deliverOrderIfNew(const PaymentNotice& order, bool earlier = false);
    void updateLastNotifyId(const PaymentNotice& order);
    void endConnection(const QString& reason);
    void closeConnection();
    void scheduleReconnect();
    void reportAuthenticationRejected();
    bool handleSessionChange();

    QUrl m_url;
    TokenStore* m_tokenStore = nullptr;
    SimpleWebSocketClient* m_client = nullptr;
    QTimer m_heartbeatTimer;
    QTimer m_reconnectTimer;
    QTimer m_healthTimer;
    QTimer m_backlogTimer;
    QElapsedTimer m_elapsed;
    std::function<qint64()> m_clock;
    const BackendClock& m_backendClock;
    Timings m_timings;

    QList<qint64> m_terminalIds;
    struct BacklogNotice {
        PaymentNotice notice;
        bool earlier = false; // see earlierNoticeDelivered
    };
    QList<BacklogNotice> m_pendingBacklog;
    QSet<QString> m_deliveredKeys;
    QStringList m_deliveredKeyOrder;
    // The newest notify id of this session that was no far-ahead one; 0: none yet.
    qint64 m_lastNotifyId = 0;
    // When the session began: its backend time is read when the subscription goes out, so that an
    // answer that came meanwhile still counts.
    BackendClock::Mark m_sessionStartedAt;
    // askNextSubscriptionFrom: the time asked for and the session it was asked in, until the reply to a
    // subscription made with it comes; that subscription's request id, and the last-seen id it asked
    // from before, up to which the notices of its reply are earlier ones (0: none are).
    qint64 m_askFromMs = 0;
    qint64 m_askFromSession = 0;
    QString m_askFromRequestId;
    qint64 m_earlierUpTo = 0;

    // Time stamps: clock value plus one, so 0 means unset.
    qint64 m_lastHeartbeatAt = 0;
    qint64 m_lastInboundAt = 0;
    qint64 m_failingSince = 0;
    qint64 m_lastUnstableNoticeAt = 0;
    qint64 m_lastAuthRejectedAt = 0;
    qint64 m_connectStartedAt = 0;
    qint64 m_subscribeSentAt = 0;
    qint64 m_stableSince = 0;
    qint64 m_nextConnectAt = 0;

    quint64 m_connectionId = 0;
    qint64 m_sessionGeneration = 0;
    int m_reconnectAttempt = 0;
    bool m_running = false;
    bool m_loggedIn = false;
    bool m_reconnecting = false;
    bool m_connecting = false;
    bool m_subscribePending = false;
    bool m_networkAvailable = true;
    bool m_deliveringBacklog = false;
    bool m_farAheadIdLogged = false;
};
