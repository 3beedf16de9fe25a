#pragma once

#include "backend/ApiRequest.h"
#include "backend/ApiResult.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class HttpClient;
struct PaymentNotice;

// Forwards payment and group-buy notices to the merchant's own endpoint, signed with the shared secret,
// one request at a time in acceptance order. Never retries; each outcome goes to the notice's callback.
class ExternalPushService : public QObject {
public:
    using Callback = std::function<void(ApiResult)>;

    static constexpr qsizetype MaxQueuedNotices = 100;
    static constexpr qsizetype MaxBodyBytes = 65536;
    static constexpr int DefaultRequestTimeoutMs = 30000;

    // The client is not owned and must outlive the service.
    ExternalPushService(HttpClient* client, const QByteArray& secret);
    ~ExternalPushService() override;

    ExternalPushService(const ExternalPushService&) = delete;
    ExternalPushService& operator=(const ExternalPushService&) = delete;

    // True when accepted: the callback then runs once with the outcome unless the service dies first.
    bool enqueuePaymentNotice(const PaymentNotice& payment, Callback callback);
    // False, silently, for an empty list or one that does not start with an object.
    bool enqueueGroupBuyNotice(const QJsonArray& records, Callback callback);

    qsizetype queuedCount() const { return m_queue.size(); }
    bool isSending() const { return m_sending; }
    void setRequestTimeoutMs(int timeoutMs) { m_requestTimeoutMs = timeoutMs; }

    // The bytes that are signed: timestamp, line feed, nonce, line feed, body; nothing after the body.
    static QByteArray signedMessage(const QByteArray& timestamp, const QByteArray& nonce, const QByteArray& body);

private:
    struct PendingPush {
        QString path;
        QJsonObject body;
        Callback callback;
    };

    bool enqueuePush(const QString& path, const QJsonObject& body, Callback callback);
    void sendNext();
    ApiRequest buildSignedPushRequest(const QString& path, const QJsonObject& body) const;
    void scheduleSendNext();

    QList<PendingPush> m_queue;
    bool m_sending = false;
    HttpClient* m_client = nullptr;
    QByteArray m_secret;
    int m_requestTimeoutMs = DefaultRequestTimeoutMs;
};
