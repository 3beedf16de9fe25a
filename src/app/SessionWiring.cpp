#include "SessionWiring.h"

#include "NotificationPipeline.h"
#include "backend/LoginController.h"
#include "groupbuy/GroupBuyController.h"
#include "orders/OrderController.h"
#include "payment/FixedQrController.h"
#include "payment/PaymentController.h"
#include "payment/UnknownPaymentStore.h"
#include "push/TransactionSubscriptionService.h"
#include "reminders/ComplaintController.h"
#include "reminders/ReminderController.h"
#include "settings/SettingsController.h"

#include <QDebug>
#include <QMetaEnum>
#include <QScopedValueRollback>

#include <optional>
#include <utility>

namespace {

bool sameKeptPayment(const UnknownPayment& a, const UnknownPayment& b)
{
    return a.account == b.account && a.terminalId == b.terminalId && a.amountCents == b.amountCents
        && a.method == b.method && a.startedAt == b.startedAt;
}

} // namespace

SessionWiring::SessionWiring(LoginController& login, PaymentController& payment, FixedQrController& fixedQr,
    SettingsController& settings, TransactionSubscriptionService& subscription, NotificationPipeline& pipeline,
    QObject* parent)
    : QObject(parent)
    , m_login(login)
    , m_payment(payment)
    , m_fixedQr(fixedQr)
    , m_subscription(subscription)
    , m_pipeline(pipeline)
{
    m_terminalCheckTimer.setInterval(TerminalCheckIntervalMs);
    connect(&m_terminalCheckTimer, &QTimer::timeout, this, &SessionWiring::runTerminalCheck);

    connect(&login, &LoginController::sessionIdentityChanged, this, &SessionWiring::resetSessionState);
    connect(&login, &LoginController::authenticatedChanged, this, &SessionWiring::onAuthenticatedChanged);
    connect(&login, &LoginController::sessionRestored, &pipeline, &NotificationPipeline::syncTransactionSubscription);
    connect(
        &payment, &PaymentController::terminalsChanged, &pipeline, &NotificationPipeline::syncTransactionSubscription);
    connect(
        &payment, &PaymentController::terminalChanged, &pipeline, &NotificationPipeline::syncTransactionSubscription);
    connect(&settings, &SettingsController::speechKeepAliveEnabledChanged, &pipeline,
        &NotificationPipeline::syncTransactionSubscription);
    connect(&settings, &SettingsController::speechFloatingWindowEnabledChanged, &pipeline,
        &NotificationPipeline::syncTransactionSubscription);
    connect(&settings, &SettingsController::pageThemeChanged, &pipeline,
        &NotificationPipeline::syncTransactionSubscription);
    connect(&settings, &SettingsController::themeModeChanged, &pipeline,
        &NotificationPipeline::syncTransactionSubscription);

    connect(&subscription, &TransactionSubscriptionService::authenticationRejected, this,
        &SessionWiring::recoverRejectedSession);
    connect(&subscription, &TransactionSubscriptionService::errorOccurred, &pipeline,
        &NotificationPipeline::handleSubscriptionError);
    // Status speech never runs inside the subscription's own reconnect step.
    connect(&subscription, &TransactionSubscriptionService::connectionUnstable, &pipeline,
        &NotificationPipeline::handleConnectionUnstable, Qt::QueuedConnection);
    connect(&subscription, &TransactionSubscriptionService::connectionRestored, &pipeline,
        &NotificationPipeline::handleConnectionRestored, Qt::QueuedConnection);
    connect(&subscription, &TransactionSubscriptionService::paymentOrderNotified, &pipeline,
        &NotificationPipeline::handleSubscriptionPaymentNotice);
    connect(&payment, &PaymentController::stateChanged, this, &SessionWiring::keepUnknownPayment);
    connect(&payment, &PaymentController::creationInFlightChanged, this, &SessionWiring::keepUnknownPayment);
    // Brought back for a restored payment only: offered to it, never announced again.
    connect(&subscription, &TransactionSubscriptionService::earlierNoticeDelivered, &payment,
        [&payment](const PaymentNotice& notice) {
            if (notice.paid && !notice.refunded)
                payment.notePaidNotice(notice, false);
        });
    connect(&payment, &PaymentController::paymentSucceeded, &pipeline,
        [&pipeline](qlonglong orderId, int amountCents, const QString& paymentMethod) {
            pipeline.handlePaymentSuccessFeedback(orderId, amountCents, paymentMethod);
            pipeline.schedulePaymentSuccessPush(orderId, amountCents, paymentMethod);
        });
}

void SessionWiring::start()
{
    if (!m_login.isAuthenticated())
        return;
    restoreUnknownPayment();
    startTerminalCheck();
    QTimer::singleShot(0, &m_payment, [this] { m_payment.loadTerminalsAsync(); });
}

void SessionWiring::guardAccountSwitch(std::function<bool()> writesPending)
{
    m_login.setAccountSwitchGuard(
        [this, writesPending = std::move(writesPending)] {
            if (writesPending && writesPending())
                return false;
            // As a collect-tab payment in doubt does: the cashier settles the sale first.
            if (m_groupBuy && m_groupBuy->zelRetailPaymentUnknown())
                return false;
            switch (m_payment.state()) {
            case PaymentController::PaymentState::Idle:
            case PaymentController::PaymentState::Succeeded:
            case PaymentController::PaymentState::Failed:
            case PaymentController::PaymentState::Cancelled:
                return true;
            default:
                return false;
            }
        },
        [this] {
            // Named as the quit questions name them, each with its amount.
            QStringList held;
            if (const QString collect = m_payment.unknownPaymentText(); !collect.isEmpty())
                held.append(collect);
            if (m_groupBuy && m_groupBuy->zelRetailPaymentUnknown())
                held.append(m_groupBuy->zelRetailUnknownPaymentText());
            return held.join(QStringLiteral("，"));
        });
}

QString SessionWiring::reminderStoreId() const
{
    return m_payment.shopId() >= 1 ? QString::number(m_payment.shopId()) : QString();
}

void SessionWiring::resetSessionState()
{
    m_subscription.stopSubscription();
    if (m_reminders)
        m_reminders->setSessionActive(false);
    {
        // The payment leaves the screen with its session, but stays kept for its account.
        const QScopedValueRollback<bool> resetting(m_resettingPayment, true);
        m_keptUnknown.reset();
        m_payment.resetPaymentController();
    }
    if (m_orders)
        m_orders->resetOrderState();
    if (m_groupBuy)
        m_groupBuy->resetGroupBuyState();
    m_fixedQr.reset();
    // The last merchant's complaints must not reach the next account.
    if (m_complaints)
        m_complaints->resetSessionState();
    if (m_login.isAuthenticated()) {
        if (m_reminders) {
            m_reminders->setSessionActive(true);
            m_reminders->setCurrentStore(reminderStoreId());
        }
        restoreUnknownPayment();
        m_payment.loadTerminalsAsync();
    }
}

void SessionWiring::onAuthenticatedChanged()
{
    if (!m_login.isAuthenticated())
        resetSessionState();
    else
        restoreUnknownPayment();
    m_pipeline.syncTransactionSubscription();
    if (m_login.isAuthenticated())
        startTerminalCheck();
    else
        m_terminalCheckTimer.stop();
}

void SessionWiring::startTerminalCheck()
{
    if (!m_terminalCheckTimer.isActive())
        m_terminalCheckTimer.start();
    QTimer::singleShot(0, this, &SessionWiring::runTerminalCheck);
}

void SessionWiring::runTerminalCheck()
{
    if (!m_login.isAuthenticated()) {
        m_terminalCheckTimer.stop();
        return;
    }
    if (m_payment.allTerminalIds().isEmpty() && m_payment.terminalId() <= 0) {
        qInfo().noquote() << "Transaction subscription terminal list empty, retrying terminal load";
        m_payment.loadTerminalsAsync();
    }
    m_pipeline.syncTransactionSubscription();
}

void SessionWiring::recoverRejectedSession()
{
    // At most one recovery at a time; rejections arriving meanwhile are ignored.
    if (m_sessionRecoveryRunning || !m_login.isAuthenticated())
        return;
    m_sessionRecoveryRunning = true;
    QTimer::singleShot(0, &m_login, [this] {
        if (!m_login.isAuthenticated()) {
            m_sessionRecoveryRunning = false;
            return;
        }
        qWarning().noquote() << "Transaction subscription authentication rejected, recovering session";
        const bool reloaded = m_login.loadUserInfo();
        m_sessionRecoveryRunning = false;
        if (reloaded)
            m_pipeline.syncTransactionSubscription();
    });
}

void SessionWiring::keepUnknownPayment()
{
    if (!m_unknownPayments || m_resettingPayment)
        return;
    std::optional<UnknownPayment> kept = m_payment.keptUnknownPayment();
    if (!kept)
        kept = m_payment.creationInFlight();
    if (kept) {
        kept->account = m_login.account().trimmed();
        if (kept->account.isEmpty()) {
            qWarning().noquote() << "Unknown payment not kept: the session names no account";
            return;
        }
        // A creation whose answer was lost becomes the unknown outcome it was kept as: no second write.
        if (m_keptUnknown && sameKeptPayment(*m_keptUnknown, *kept))
            return;
        // A payment the store could not take is not tried again for every change of its state; once its
        // answer is lost, the cashier is told that a quit loses it.
        if (m_unkeptUnknown && sameKeptPayment(*m_unkeptUnknown, *kept)) {
            m_payment.noteUnknownPaymentNotKept();
            return;
        }
        // Written off the GUI thread, a slow disk does not freeze the window; the creation's request
        // leaves once the record is on disk. Taken as kept meanwhile, so no second write starts.
        m_keptUnknown = kept;
        UnknownPaymentStore* store = m_unknownPayments;
        const UnknownPayment payment = *kept;
        const QFuture<void> settled = m_storeWrites.run<bool>([store, payment] { return store->save(payment); })
                                          .then(this, [this, payment](bool saved) { takeKeepResult(payment, saved); });
        if (m_payment.creationInFlight())
            m_payment.holdCreationUntil(settled);
        return;
    }
    // Answered by the backend, settled by a notice or a query, set aside by the cashier, or replaced.
    m_unkeptUnknown.reset();
    if (!m_keptUnknown)
        return;
    // Which of these ended it is the first thing support asks of a payment that was kept.
    if (m_payment.state() == PaymentController::PaymentState::Idle)
        qInfo().noquote() << "Kept payment set aside by the cashier, no longer kept";
    else
        qInfo().noquote() << "Kept payment settled, no longer kept: state="
                + QLatin1StringView(
                    QMetaEnum::fromType<PaymentController::PaymentState>().valueToKey(int(m_payment.state())));
    // Kept on disk it comes back at the next start, where the cashier settles it again: nothing is lost.
    UnknownPaymentStore* store = m_unknownPayments;
    const QString account = std::exchange(m_keptUnknown, std::nullopt)->account;
    m_storeWrites.run<bool>([store, account] {
        const bool removed = store->remove(account);
        if (!removed)
            qWarning().noquote() << "Resolved unknown payment still kept: the store could not be written";
        return removed;
    });
}

void SessionWiring::takeKeepResult(const UnknownPayment& payment, bool kept)
{
    if (kept || !m_keptUnknown || !sameKeptPayment(*m_keptUnknown, payment))
        return;
    qWarning().noquote() << "Unknown payment not kept: the store could not be written";
    m_keptUnknown.reset();
    m_unkeptUnknown = payment;
    // Shown as unknown already (its answer was lost while it was written): told now; else when it is.
    m_payment.noteUnknownPaymentNotKept();
}

void SessionWiring::restoreUnknownPayment()
{
    if (!m_unknownPayments || !m_login.isAuthenticated() || m_payment.keptUnknownPayment())
        return;
    // A write still under way would be read as it was before: its end is awaited.
    if (!m_storeWrites.idle()) {
        m_storeWrites.whenIdle(this, [this] { restoreUnknownPayment(); });
        return;
    }
    const std::optional<UnknownPayment> kept = m_unknownPayments->find(m_login.account());
    if (!kept)
        return;
    if (!m_payment.restoreUnknownPayment(*kept)) {
        qWarning().noquote() << "Unknown payment kept but not shown: another payment is on screen";
        return;
    }
    m_keptUnknown = kept;
    // Its push may have come while the station was closed or the session away: the push link asks
    // from its start this once.
    m_subscription.askNextSubscriptionFrom(kept->startedAt.toMSecsSinceEpoch());
}
