#pragma once

#include "FakeBackend.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

// The store platform of the tests: serves "/zel-api/" on a FakeBackend (so routes, delays and
// recording are the same), logs accounts in, issues device keys, and checks every signed request
// on its own: its own canonical JSON, SHA-256 and HMAC by OpenSSL, one use per nonce.
// Rejections are HTTP 200 answers with a non-zero code and the platform's message.
class FakeStorePlatform : public QObject {
    Q_OBJECT
public:
    explicit FakeStorePlatform(QObject* parent = nullptr);

    bool start(quint16 port = 0);
    QUrl origin() const; // http://127.0.0.1:<port>
    QUrl apiBaseUrl() const; // origin + "/zel-api/"
    FakeBackend& backend() { return m_backend; }

    void addAccount(const QString& account, const QString& password);
    // A device known before the test (as if registered on an earlier run).
    void addDevice(const QString& account, const QString& deviceId, const QString& secret);
    // An open-API route ("api/open/v1/…"), answered after the token and signature checks pass.
    void setOpenRoute(const QByteArray& method, const QString& apiPath, const FakeReply& reply);
    // The next answers of a path, in order, whatever the request (checks are skipped).
    void scriptReply(const QString& apiPath, const FakeReply& reply);
    void scriptRejection(const QString& apiPath, const QString& message, int httpStatus = 200);
    // The next answers of a path, in order, in place of what its route answered: the route still
    // handles the request first (a pay is charged), and this goes back instead.
    void answerAfterHandling(const QString& apiPath, const FakeReply& reply) { m_afterScripts[apiPath].append(reply); }
    // Keeps the answers of a path until released (a silent route until then).
    void holdRoute(const QString& apiPath);
    // Every request to the path loses its connection without an answer, however often the
    // client asks again, until stopDropping.
    void dropRoute(const QString& apiPath) { m_droppedPaths.insert(apiPath); }
    void stopDropping() { m_droppedPaths.clear(); }
    int heldCount() const { return int(m_held.size()); }
    void releaseHeld();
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
    // The customer code demoRetailLostAnswerCode is charged at once and its answer lost to a
    // gateway's timeout page; the pay sent again under its key answers with the order, paid.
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
    // signature checks; scriptReply on "api/open/v1/push/events" makes a poll fail.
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
    void setModeOrders(const QString& mode, const FakeReply& reply);
    void setOrdersHandler(std::function<FakeReply(const RecordedRequest&)> handler);
    // The query items of the orders GETs, in arrival order, each as "key=value&…" decoded.
    QStringList orderQueries() const;

    QList<RecordedRequest> requestsTo(const QString& apiPath) const;
    QStringList requestedApiPaths() const; // every request in arrival order
    int acceptedSignatures() const { return m_acceptedSignatures; }
    QStringList rejections() const { return m_rejections; } // the messages of check failures
    QString issuedSecret(const QString& deviceId) const { return m_devices.value(deviceId).secret; }
    QString lastDeviceId() const { return m_lastDeviceId; }
    QString selectedStore() const { return m_selectedStore; }

    static QString apiPath(const QString& path) { return QStringLiteral("/zel-api/") + path; }
    static QJsonObject ok(const QJsonValue& data = QJsonValue::Undefined);
    static FakeReply rejection(const QString& message, int httpStatus = 200);
    // The platform's own canonical text of a JSON value and the string a device signs.
    static QByteArray canonical(const QJsonValue& value);
    static QByteArray signedText(const RecordedRequest& request, const QByteArray& signedPath);

private:
    struct Device {
        QString account;
        QString secret;
    };

    void route(const QString& apiPath, std::function<FakeReply(const RecordedRequest&)> handler);
    FakeReply login(const RecordedRequest& request);
    FakeReply switchStore(const RecordedRequest& request);
    FakeReply registerDevice(const RecordedRequest& request);
    QString tokenAccount(const RecordedRequest& request) const;
    // Empty when the request's signature holds; else the rejection message.
    QString signatureProblem(const RecordedRequest& request, const QString& account);

    struct WechatChallenge {
        QString status = QStringLiteral("waiting");
        QString account;
        int polls = 0;
    };
    FakeReply wechatStatus(const QString& challengeId);
    QString issueToken(const QString& account);

    QHash<QString, QJsonObject> m_loginData;
    QHash<QString, WechatChallenge> m_challenges;
    QString m_lastChallenge;
    QString m_demoWechatAccount;
    // Push events.
    QString openRequestProblem(const RecordedRequest& request);
    FakeReply pushEvents(const RecordedRequest& request);
    FakeReply ackPushEvent(const RecordedRequest& request);
    QList<QJsonObject> m_pushEvents;
    QList<PushAck> m_pushAcks;
    QSet<QString> m_pushAckRoutes;
    bool m_pushQueueOpen = false;
    // The demo's counter sales.
    QJsonArray m_demoProducts;
    int m_demoRetailSerial = 0;
    FakeReply demoRetailLookup(const RecordedRequest& request) const;
    FakeReply demoRetailQuote(const RecordedRequest& request) const;
    FakeReply demoRetailPay(const RecordedRequest& request);
    QHash<QString, QJsonObject> m_demoRetailByKey; // idempotency key -> order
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
    QHash<QString, FakeReply> m_modeOrders;
    std::function<FakeReply(const RecordedRequest&)> m_ordersHandler;
    bool m_ordersRouteOpen = false;

    FakeBackend m_backend;
    QHash<QString, QString> m_passwords;
    QHash<QString, QString> m_tokens; // token -> account
    QHash<QString, Device> m_devices;
    QSet<QByteArray> m_usedNonces;
    QHash<QString, QList<FakeReply>> m_scripts;
    QHash<QString, QList<FakeReply>> m_afterScripts;
    QSet<QString> m_heldPaths;
    QSet<QString> m_droppedPaths;
    QList<std::pair<FakeReply, FakeBackend::Responder>> m_held;
    QHash<QString, FakeReply> m_openRoutes; // "METHOD apiPath"
    QString m_lastDeviceId;
    QString m_selectedStore;
    QStringList m_rejections;
    int m_acceptedSignatures = 0;
    int m_serial = 0;
};
