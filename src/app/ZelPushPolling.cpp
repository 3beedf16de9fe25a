/*
 * Runs a chain of single-shot waits and asynchronous polls: the timer starts a poll, and the
 * poll's finish sets the next wait. Session, store and network signals enter through
 * updateZelPushPolling, which starts, pauses or stops the chain. The active timer and
 * m_pollInFlight keep a second chain from starting, while the deadline in m_state carries a wait
 * across a pause.
 */
#include "ZelPushPolling.h"

#include "NotificationPipeline.h"
#include "core/LocalNetworkMonitor.h"
#include "groupbuy/GroupBuyController.h"

#include <QDeadlineTimer>
#include <QDebug>

ZelPushPolling::ZelPushPolling(GroupBuyController& groupBuy, LocalNetworkMonitor& network,
    NotificationPipeline& pipeline, QString clientId, QObject* parent)
    : QObject(parent)
    , m_groupBuy(groupBuy)
    , m_network(network)
    , m_clientId(std::move(clientId))
    , m_nowMs([] { return QDeadlineTimer::current().deadline(); })
{
    m_pushPollTimer.setSingleShot(true);
    m_pushPollTimer.setInterval(m_delays.successMs);
    connect(&m_pushPollTimer, &QTimer::timeout, this, &ZelPushPolling::onPushPollTimer);
    connect(&groupBuy, &GroupBuyController::zelPushEventReceived, &pipeline, &NotificationPipeline::handleZelPushEvent);
    // A poll's keys are written once at its end, not after each of its events.
    connect(&groupBuy, &GroupBuyController::zelPushPollFinished, &pipeline, &NotificationPipeline::saveHandledPushKeys);
    connect(&groupBuy, &GroupBuyController::zelPushPollFinished, this, &ZelPushPolling::onPushPollFinished);
    connect(&groupBuy, &GroupBuyController::zelSessionChanged, this, &ZelPushPolling::updateZelPushPolling);
    connect(&groupBuy, &GroupBuyController::zelStoreChanged, this, &ZelPushPolling::updateZelPushPolling);
    connect(&network, &LocalNetworkMonitor::onlineChanged, this, &ZelPushPolling::updateZelPushPolling);
}

qint64 ZelPushPolling::remainingMs() const
{
    return m_state.deadlineMs ? qMax<qint64>(0, *m_state.deadlineMs - m_nowMs()) : 0;
}

int ZelPushPolling::nextPushPollDelay(bool lastPollSucceeded)
{
    int delay = m_delays.successMs;
    if (lastPollSucceeded) {
        m_state.failureCount = 0;
    } else if (!m_delays.failureMs.isEmpty()) {
        const int last = int(m_delays.failureMs.size()) - 1;
        // With the default list, failures in a row wait 5, 10, 20, 30 and 60 s; the count then
        // stays at 5 and the index at 4, so 60 s repeats.
        delay = m_delays.failureMs.at(qMin(m_state.failureCount, last));
        m_state.failureCount = qMin(m_state.failureCount + 1, last + 1);
    }
    m_state.deadlineMs = m_nowMs() + delay;
    return delay;
}

void ZelPushPolling::updateZelPushPolling()
{
    if (!m_groupBuy.zelAuthenticated()) {
        // A new session starts without the old one's back-off; a poll still running ends by itself.
        m_state = {};
        m_pushPollTimer.stop();
        qInfo().noquote() << "ZEL push polling stopped";
        return;
    }
    // Offline only pauses: the back-off and its deadline outlast a short network loss.
    if (!m_network.online()) {
        m_pushPollTimer.stop();
        return;
    }
    // Repeated signals must not restart a running wait, or they would keep pushing the poll back.
    if (m_pushPollTimer.isActive() || m_pollInFlight)
        return;
    qInfo().noquote() << "ZEL push polling started:" << m_clientId;
    // Back online with 8000 ms left, the wait is 8000; with 500 left, it is 2000.
    m_pushPollTimer.start(int(qMax<qint64>(remainingMs(), m_delays.minimumStartMs)));
}

void ZelPushPolling::onPushPollTimer()
{
    if (!m_network.online()) {
        m_pushPollTimer.stop();
        return;
    }
    // Qt's default coarse timer may fire up to 5% early, so the rest of the wait is served first.
    if (const qint64 remaining = remainingMs(); remaining > 0) {
        m_pushPollTimer.start(int(remaining));
        return;
    }
    if (!m_groupBuy.zelAuthenticated()) {
        m_pushPollTimer.stop();
        return;
    }
    if (m_pollInFlight)
        return;
    m_pushPollTimer.stop();
    m_pollInFlight = true;
    // A poll that was not accepted counts as a failure and backs off.
    if (!m_groupBuy.pollZelPushEventsAsync(m_clientId, 100)) {
        m_pollInFlight = false;
        m_pushPollTimer.start(nextPushPollDelay(false));
    }
}

void ZelPushPolling::onPushPollFinished(bool success)
{
    m_pollInFlight = false;
    // Worked out even when offline, so the deadline is there when the network returns.
    const int delay = nextPushPollDelay(success);
    if (m_groupBuy.zelAuthenticated() && m_network.online())
        m_pushPollTimer.start(delay);
}
