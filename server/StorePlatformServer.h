#pragma once

#include "MerchantBackendServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// The store platform, served by the demo and scripted by the tests: serves "/zel-api/" on a
// MerchantBackendServer (so routes and delays are the same), logs accounts in, issues device keys, and checks every
// signed request on its own: its own canonical JSON, SHA-256 and HMAC by OpenSSL, one use per nonce. Rejections are
// HTTP 200 answers with a non-zero code and the platform's message.
class StorePlatformServer : public QObject {
    Q_OBJECT
public:
    using Responder = MerchantBackendServer::Responder;

    explicit StorePlatformServer(QObject* parent = nullptr);
    ~StorePlatformServer() override;

    bool start(quint16 port = 0);
    QUrl origin() const; // http://127.0.0.1:<port>
    QUrl apiBaseUrl() const; // origin + "/zel-api/"
    MerchantBackendServer& backend() { return *m_server; }
    const MerchantBackendServer& backend() const { return *m_server; }

    void addAccount(const QString& account, const QString& password);
    // A device known before the test (as if registered on an earlier run).
    void addDevice(const QString& account, const QString& deviceId, const QString& secret);
    // An open-API route ("api/open/v1/…"), answered after the token and signature checks pass.
    void setOpenRoute(const QByteArray& method, const QString& apiPath, const ServerReply& reply);
    // Every issued token stops working.
    void expireTokens() { m_tokens.clear(); }

    // Sign-in and stores. The stores answer is {"records": stores, "currentStoreId", "defaultStoreId"}
    // behind the token and signature checks; "auth/logout" ends the bearer's token.
    void setStores(
        const QJsonArray& stores, const QString& currentStoreId = QString(), const QString& defaultStoreId = QString());
    // Members merged into an account's login data (permissions, passwordChangeRequired, user …).
    void setLoginData(const QString& account, const QJsonObject& extra);
    bool hasToken(const QString& token) const { return m_tokens.contains(token); }
    QStringList issuedTokens() const { return m_tokens.keys(); }
    // WeChat QR login: each POST "auth/wechat/qr" issues "wx-<n>" (its QR text "zelmart-login:wx-<n>");
    // its status answers {"status": status} until changed; with an account the answer also
    // carries a fresh token and {"user": {"account": account}}.
    void setWechatStatus(const QString& challengeId, const QString& status, const QString& account = QString());
    QString lastWechatChallenge() const { return m_lastChallenge; }
    // The demo: account demo / demo1234 with two stores; a WeChat challenge confirms the demo
    // account on its third status poll.
    void installDemo();
    // The demo's counter sales: a small catalogue looked up by barcode or name, members
    // "ZELMC_DEMO…" with a balance, rights cards by mobile number, a quote with the member's price,
    // payments that settle on their first poll (one per idempotency key: a pay sent again under its
    // key answers with that key's order and charges nothing again), quick products and restocks.
    // A pay without a customer code is refused unless the member's balance covers it, so a pay
    // sent again without its code under a key never seen here makes no order. Each sale joins the
    // day's orders. The customer code demoRetailLostAnswerCode is charged at once and its answer
    // lost to a gateway's timeout page; the pay sent again under its key answers with the order, paid.
    void installDemoRetail();
    static constexpr const char* demoRetailLostAnswerCode = "138999999999999999";
    // The demo's after-sales: a refund request and a message, an appointment, and one paid order
    // whose refund the password "demo1234" or a WeChat scan (confirmed on the third poll) allows.
    void installDemoBusiness();
    // The demo's orders of the day: three ticket orders whose tickets ("818DEMO00000801" …) the
    // station looks up and verifies, with their verify records and revocations (in the list rows
    // and the detail, as the platform sends them), and one counter sale ("ZC-DEMO-0001") to return
    // once, whole or one item, after which the order carries its refund.
    void installDemoOrders();
    // All of the demo above, and an open push-event queue, as scripts/run.sh serves it.
    void installWholeDemo();
    static constexpr const char* demoAccount = "demo";
    static constexpr const char* demoPassword = "demo1234";

    bool requireSignature = true;
    // Off: signed requests pass unchecked (benchmarks keep the peer's own work out of the figures).
    bool checkSignatures = true;

    // Push events of the stations' client ids. A poll answers the pending events in queue order,
    // at most its "limit"; an acknowledgement removes the first pending event with that id (an id
    // no longer pending is acknowledged again without complaint). Both pass the token and
    // signature checks.
    struct PushAck {
        QString eventId; // decoded from the path
        QString encodedPath;
        QByteArray clientIdHeader;
        QString bodyClientId;
    };
    // The events route answers from now on (an empty batch until events are queued).
    void openPushQueue();
    // Queues an event object as the platform delivers it; its own "id"/"eventId" names its ack path.
    void queuePushEvent(const QJsonObject& event);
    int pendingPushEventCount() const { return int(m_pushEvents.size()); }
    QList<PushAck> pushAcks() const { return m_pushAcks; }

    // Orders. GET "api/open/v1/orders" passes the token and signature checks, then answers with the
    // reply set for its "deliveryMode" query value ("" when it carries none), an empty page for a
    // mode without one; a handler, when set, answers every orders GET instead. Replies keep their
    // delays. Other methods on the path answer as setOpenRoute left them.
    void setModeOrders(const QString& mode, const ServerReply& reply);
    void setOrdersHandler(std::function<ServerReply(const ServerRequest&)> handler);

    int acceptedSignatures() const { return m_acceptedSignatures; }
    QStringList rejections() const { return m_rejections; } // the messages of check failures
    QString issuedSecret(const QString& deviceId) const { return m_devices.value(deviceId).secret; }
    QString lastDeviceId() const { return m_lastDeviceId; }
    QString selectedStore() const { return m_selectedStore; }

    static QString apiPath(const QString& path) { return QStringLiteral("/zel-api/") + path; }
    static QJsonObject ok(const QJsonValue& data = QJsonValue::Undefined);
    static ServerReply rejection(const QString& message, int httpStatus = 200);
    // The platform's own canonical text of a JSON value and the string a device signs.
    static QByteArray canonical(const QJsonValue& value);
    static QByteArray signedText(const ServerRequest& request, const QByteArray& signedPath);

    // What a demo counter-sale pay did at the platform, for the demo's own log.
    enum class DemoRetailPay {
        Charged, // a new order, the customer's code charged
        ChargedAnswerLost, // the same, its answer lost to a gateway's timeout page
        AnsweredAgain, // sent again under a known key: that key's order, nothing charged again
        RefusedWithoutCode, // no code and a key never seen: no order, nothing charged
    };
    Q_ENUM(DemoRetailPay)

signals:
    // The order's number and amount in yuan ("2.00"); both empty for a refusal.
    void demoRetailPayHandled(StorePlatformServer::DemoRetailPay what, const QString& orderNo, const QString& amount);

protected:
    // Serves on the given core; the tests' side hands in its own.
    StorePlatformServer(std::unique_ptr<MerchantBackendServer> server, QObject* parent);
    // Called with each request of a platform route before its handler runs: an override may wrap the
    // responder, or answer itself and return true so that the handler does not run.
    virtual bool filterAnswer(const QString& apiPath, const ServerRequest& request, Responder& respond);

private:
    struct Device {
        QString account;
        QString secret;
    };

    void route(const QString& apiPath, std::function<ServerReply(const ServerRequest&)> handler);
    ServerReply login(const ServerRequest& request);
    ServerReply switchStore(const ServerRequest& request);
    ServerReply registerDevice(const ServerRequest& request);
    QString tokenAccount(const ServerRequest& request) const;
    // Empty when the request's signature holds; else the rejection message.
    QString signatureProblem(const ServerRequest& request, const QString& account);

    struct WechatChallenge {
        QString status = QStringLiteral("waiting");
        QString account;
        int polls = 0;
    };
    ServerReply wechatStatus(const QString& challengeId);
    QString issueToken(const QString& account);

    QHash<QString, QJsonObject> m_loginData;
    QHash<QString, WechatChallenge> m_challenges;
    QString m_lastChallenge;
    QString m_demoWechatAccount;
    // Push events.
    QString openRequestProblem(const ServerRequest& request);
    ServerReply pushEvents(const ServerRequest& request);
    ServerReply ackPushEvent(const ServerRequest& request);
    QList<QJsonObject> m_pushEvents;
    QList<PushAck> m_pushAcks;
    QSet<QString> m_pushAckRoutes;
    bool m_pushQueueOpen = false;
    // The demo's counter sales.
    QJsonArray m_demoProducts;
    int m_demoRetailSerial = 0;
    ServerReply demoRetailLookup(const ServerRequest& request) const;
    ServerReply demoRetailQuote(const ServerRequest& request) const;
    ServerReply demoRetailPay(const ServerRequest& request);
    QHash<QString, QString> m_demoRetailByKey; // idempotency key -> order number
    // A counter sale of the day, listed with the day's orders and returnable; paid at once or on
    // its first poll.
    void keepDemoCounterSale(const QString& orderNo, const QJsonArray& lines, qint64 amountCents, bool paid);
    void settleDemoCounterSale(const QString& orderNo);
    QJsonObject demoCounterSale(const QString& orderNo) const;
    void routeDemoCounterRefund(const QString& orderNo);
    // The demo's after-sales, appointments and refunds.
    QJsonArray m_demoAfterSales;
    QJsonArray m_demoAppointments;
    QJsonArray m_demoRefunds;
    int m_demoRefundPolls = 0;
    // The demo's orders and tickets.
    QJsonArray m_demoOrders;
    QJsonArray m_demoVerifyRecords;
    QJsonArray m_demoRevokeRecords;
    int m_demoVerifySerial = 0;
    qsizetype demoOrderIndex(const QString& key, const QString& value) const;
    // Keeps a demo refund (the record's own fields plus what every refund holds) and gives it back.
    QJsonObject keepDemoRefund(QJsonObject record, const QJsonObject& body);
    void changeDemoUses(qsizetype index, int change);
    // The order as the platform serves it: a ticket order with its verify and revoke records.
    QJsonObject demoOrderView(qsizetype index) const;
    void routeDemoRevoke(const QString& recordId);
    // Orders.
    void openOrdersRoute();
    QHash<QString, ServerReply> m_modeOrders;
    std::function<ServerReply(const ServerRequest&)> m_ordersHandler;
    bool m_ordersRouteOpen = false;

    std::unique_ptr<MerchantBackendServer> m_server;
    QHash<QString, QString> m_passwords;
    QHash<QString, QString> m_tokens; // token -> account
    QHash<QString, Device> m_devices;
    QSet<QByteArray> m_usedNonces;
    QHash<QString, ServerReply> m_openRoutes; // "METHOD apiPath"
    QString m_lastDeviceId;
    QString m_selectedStore;
    QStringList m_rejections;
    int m_acceptedSignatures = 0;
    int m_serial = 0;
};
