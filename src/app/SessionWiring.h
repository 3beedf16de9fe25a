#pragma once

#include <QObject>
#include <QTimer>

#include "core/OrderedWork.h"
#include "payment/UnknownPaymentStore.h"

#include <functional>
#include <optional>

class ComplaintController;
class FixedQrController;
class GroupBuyController;
class LoginController;
class NotificationPipeline;
class OrderController;
class PaymentController;
class ReminderController;
class SettingsController;
class TransactionSubscriptionService;

// Joins the login session, the payment controller and the transaction subscription through the
// notification pipeline: resets the session-bound controllers when the identity changes, keeps
// the subscription in step, retries an empty terminal list every 30 s while logged in and runs
// at most one session recovery when the push channel rejects the session. A payment whose outcome
// is unknown, or whose code or POS creation is out, is kept in the store for its account through a
// quit, a crash and a session's end, and shown again at that account's next start or login.
class SessionWiring : public QObject {
    Q_OBJECT
public:
    static constexpr int TerminalCheckIntervalMs = 30000;

    // None of these is owned; all outlive the wiring. The connections are made here.
    SessionWiring(LoginController& login, PaymentController& payment, FixedQrController& fixedQr,
        SettingsController& settings, TransactionSubscriptionService& subscription, NotificationPipeline& pipeline,
        QObject* parent = nullptr);

    // What a start with a session already restored needs: its account's unknown payment, the terminal
    // check and a terminal load.
    void start();
    // Where unknown payments are kept; not owned, may stay null (nothing is kept). It is written on a
    // thread of the wiring's own, in order, and the wiring's end waits for those writes.
    void setUnknownPaymentStore(UnknownPaymentStore* store) { m_unknownPayments = store; }
    // Joins the order controller to the session reset; not owned, may stay null.
    void setOrderController(OrderController* orders) { m_orders = orders; }
    // Joins the group-buy controller to the session reset; not owned, may stay null.
    void setGroupBuyController(GroupBuyController* groupBuy) { m_groupBuy = groupBuy; }
    // Joins the reminder and complaint controllers to the session reset; not owned, may stay null.
    void setReminderController(ReminderController* reminders) { m_reminders = reminders; }
    void setComplaintController(ComplaintController* complaints) { m_complaints = complaints; }
    // Refuses an account switch, an addition or a logout while a write is in flight (as writesPending
    // says), a payment is under way or its outcome is unknown, or the counter sale's outcome is.
    void guardAccountSwitch(std::function<bool()> writesPending);
    // The payment controller's shop as the reminder store: decimal text, empty below 1.
    QString reminderStoreId() const;

    void resetSessionState();
    void runTerminalCheck();
    void recoverRejectedSession();

    void setTerminalCheckIntervalMs(int ms) { m_terminalCheckTimer.setInterval(ms); }
    bool terminalCheckActive() const { return m_terminalCheckTimer.isActive(); }

private:
    void onAuthenticatedChanged();
    void startTerminalCheck();
    // Keeps the payment while its creation is out or its outcome unknown; forgets it once it is settled.
    void keepUnknownPayment();
    void restoreUnknownPayment();
    // The store's word on a payment written as its creation went out.
    void takeKeepResult(const UnknownPayment& payment, bool kept);

    LoginController& m_login;
    PaymentController& m_payment;
    FixedQrController& m_fixedQr;
    TransactionSubscriptionService& m_subscription;
    NotificationPipeline& m_pipeline;
    OrderController* m_orders = nullptr;
    GroupBuyController* m_groupBuy = nullptr;
    ReminderController* m_reminders = nullptr;
    ComplaintController* m_complaints = nullptr;
    UnknownPaymentStore* m_unknownPayments = nullptr;
    QTimer m_terminalCheckTimer;
    bool m_sessionRecoveryRunning = false;
    bool m_resettingPayment = false;
    // The kept payment that is the one on screen or in flight, as last written; none while none is.
    std::optional<UnknownPayment> m_keptUnknown;
    std::optional<UnknownPayment> m_unkeptUnknown; // the one the store could not take
    // Last: its end waits for the writes, which use the members above.
    OrderedWork m_storeWrites;
};
