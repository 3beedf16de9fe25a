#pragma once

#include "DemoDay.h"
#include "MerchantBackendServer.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// The demo merchant backend: every call of the station's built screens answered from one
// business day in memory, a simulated customer who pays, and each settled payment and refund
// pushed to the stations on the push channel, as the merchant backend does.
class ReminderServiceServer;

class DemoBackend : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // Serves on `server`, which must outlive the demo; the day is seeded from the clock's now.
    explicit DemoBackend(MerchantBackendServer& server, Clock clock = {}, QObject* parent = nullptr);
    ~DemoBackend() override;

    // How long a customer takes to pay a QR code or at the POS terminal.
    void setPayDelayMs(int delayMs) { m_payDelayMs = delayMs; }
    int payDelayMs() const { return m_payDelayMs; }

    DemoDay& day() { return *m_day; }
    // The reminder service beside the day, for the demo store and account: a task created for an
    // order carries its payer's identity, so that payer's next payment brings the alert.
    void serveReminders(ReminderServiceServer& reminders);
    // The notices pushed so far, oldest first.
    const QList<QJsonObject>& pushedNotices() const { return m_notices; }

signals:
    void paymentSettled(qint64 orderId);
    void refunded(qint64 orderId, const QString& refundNo);

private:
    void installAccount();
    void installPayments();
    void installOrders();
    void installGroupBuy();
    void installComplaints();
    ServerReply answerComplaint(
        const ServerRequest& request, const QString& id, const QString& kind, const QString& text, int status);
    void installDynamicRoutes();
    ServerReply answerDynamic(const ServerRequest& request);
    ServerReply createPayment(const ServerRequest& request, const QString& kind);
    ServerReply answerRefund(const ServerRequest& request);
    void settleLater(qint64 orderId, int delayMs);
    // Pushes to every connected station and keeps the notice for those that subscribe again; how
    // many stations got it now.
    int push(QJsonObject notice);
    // Sends a notice as it stands to every connected station.
    int send(const QJsonObject& notice);
    // "POST /__admin/push": a payment notice pushed by hand is a payment of the day, settled now.
    ServerReply pushByHand(const ServerRequest& request);
    // A verification, to every connected station, as the backend's group-buy notice.
    void pushGroupBuy(const QJsonObject& record);
    QJsonObject pushAnswer(const QJsonObject& message);
    bool authorized(const ServerRequest& request) const;
    // The account whose session the request's token belongs to; empty for none.
    static QString accountOf(const ServerRequest& request);
    QString passwordOf(const QString& account) const;
    QDateTime now() const;

    MerchantBackendServer& m_server;
    Clock m_clock;
    std::unique_ptr<DemoDay> m_day;
    QString m_password;
    QList<QJsonObject> m_notices;
    qint64 m_lastNotifyId = 0;
    int m_sends = 0;
    int m_payDelayMs = 5000;
};
