#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class GroupBuyController;
class LocalNetworkMonitor;
class NotificationPipeline;

// Polls the store platform's push events while the station is signed in there and online: the first
// poll 2 s after polling starts, the next one after each answer, backing off while polls fail. Each
// event goes to the notification pipeline as the poll hands it out.
class ZelPushPolling : public QObject {
    Q_OBJECT
public:
    struct Delays {
        int minimumStartMs = 2000; // before the first poll after a start
        int successMs = 5000;
        QList<int> failureMs { 5000, 10000, 20000, 30000, 60000 }; // by failures so far, the last one repeats
    };

    // The back-off: failures in a row (up to the length of the failure list) and the earliest next poll.
    struct PushPollState {
        int failureCount = 0;
        std::optional<qint64> deadlineMs; // monotonic; none: already passed
    };

    // None of these is owned; all outlive the polling. The connections are made here.
    ZelPushPolling(GroupBuyController& groupBuy, LocalNetworkMonitor& network, NotificationPipeline& pipeline,
        QString clientId, QObject* parent = nullptr);

    // Tests shorten the delays or move a clock of their own (milliseconds that never go back).
    void setDelays(const Delays& delays) { m_delays = delays; }
    void setMonotonicClock(std::function<qint64()> nowMs) { m_nowMs = std::move(nowMs); }

    const QTimer& pushPollTimer() const { return m_pushPollTimer; }
    const PushPollState& pushPollState() const { return m_state; }
    bool pollInFlight() const { return m_pollInFlight; }
    QString clientId() const { return m_clientId; }

    // The delay before the next poll; moves the deadline to now plus that delay.
    int nextPushPollDelay(bool lastPollSucceeded);
    // Starts or stops polling after a change of the store-platform session, the store or the network.
    void updateZelPushPolling();
    void onPushPollTimer();
    void onPushPollFinished(bool success);

private:
    qint64 remainingMs() const;

    GroupBuyController& m_groupBuy;
    LocalNetworkMonitor& m_network;
    QString m_clientId;
    Delays m_delays;
    std::function<qint64()> m_nowMs;
    QTimer m_pushPollTimer;
    PushPollState m_state;
    bool m_pollInFlight = false;
};
