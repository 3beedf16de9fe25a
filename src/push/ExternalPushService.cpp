/*
 * Queues notice bodies in memory and posts them one at a time, each signed with an HMAC-SHA256
 * over timestamp, nonce and body. An accepted push starts the send chain when it is idle; the
 * answer to a request runs that notice's callback and then schedules the next send, until sendNext
 * finds the queue empty and ends the chain. m_sending marks a running chain and keeps a second one
 * from starting beside it. No lock guards the queue or the flag, so calls belong on the service's
 * own thread, which needs an event loop for the timers.
 */
#include "ExternalPushService.h"

#include "ExternalPushBodies.h"
#include "PaymentNotice.h"
#include "PushLogging.h"
#include "backend/HttpClient.h"
#include "core/Crypto.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

// The same serialiser the HTTP client uses for the body it sends, so the signature covers those bytes.
QByteArray compactBytes(const QJsonObject& body)
{
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace

ExternalPushService::ExternalPushService(HttpClient* client, const QByteArray& secret)
    : m_client(client)
    , m_secret(secret)
{
}

ExternalPushService::~ExternalPushService()
{
    // m_sending is also true while a send is only scheduled, so the logged flag means a request
    // may be out, not that one is.
    if (m_sending || !m_queue.isEmpty()) {
        qCWarning(lcPush).noquote() << "External push stopped: inFlightUncertain=" << (m_sending ? "true" : "false")
                                    << "queuedCancelled=" << m_queue.size();
    }
    // Queued callbacks are dropped uncalled; an answer still in flight finds this service gone.
    m_queue.clear();
}

bool ExternalPushService::enqueuePaymentNotice(const PaymentNotice& payment, Callback callback)
{
    return enqueuePush(
        u"api/external/payment-notice"_s, ExternalPushBodies::buildPaymentNoticeBody(payment), std::move(callback));
}

bool ExternalPushService::enqueueGroupBuyNotice(const QJsonArray& records, Callback callback)
{
    if (records.isEmpty() || !records.first().isObject())
        return false;
    return enqueuePush(
        u"api/external/groupbuy-notice"_s, ExternalPushBodies::buildGroupBuyNoticeBody(records), std::move(callback));
}

QByteArray ExternalPushService::signedMessage(
    const QByteArray& timestamp, const QByteArray& nonce, const QByteArray& body)
{
    QByteArray message;
    message.reserve(timestamp.size() + nonce.size() + body.size() + 2);
    message.append(timestamp).append('\n').append(nonce).append('\n').append(body);
    return message;
}

bool ExternalPushService::enqueuePush(const QString& path, const QJsonObject& body, Callback callback)
{
    // The notice in flight has already left the queue and does not count towards the limit of 100.
    // A body of exactly 65536 bytes still passes.
    const bool refused
        = m_secret.isEmpty() || m_queue.size() >= MaxQueuedNotices || compactBytes(body).size() > MaxBodyBytes;
    if (refused) {
        qCWarning(lcPush).noquote() << "External push rejected before send: queueSize=" << m_queue.size();
        return false;
    }
    m_queue.append(PendingPush { path, body, std::move(callback) });
    // A running chain picks up the new entry by itself; starting another would put two requests
    // out at once.
    if (!m_sending) {
        m_sending = true;
        scheduleSendNext();
    }
    return true;
}

void ExternalPushService::scheduleSendNext()
{
    // Going through the event loop lets enqueuePush return before the request starts and keeps
    // successive sends from nesting. With this as context, the timer dies with the service.
    QTimer::singleShot(0, this, [this] { sendNext(); });
}

void ExternalPushService::sendNext()
{
    if (m_queue.isEmpty()) {
        m_sending = false;
        return;
    }
    PendingPush push = m_queue.takeFirst();
    // Signed when its turn comes, not when queued, so time spent waiting does not age the
    // timestamp.
    ApiRequest request = buildSignedPushRequest(push.path, push.body);
    request.timeoutMs = m_requestTimeoutMs;

    const QPointer<ExternalPushService> alive(this);
    // A callback may enqueue again: m_sending is still true, so the new notice is only appended
    // and goes out with the send scheduled afterwards.
    m_client->sendAsync(request, this, [this, alive, callback = std::move(push.callback)](ApiResult result) {
        if (!alive)
            return;
        if (callback)
            callback(result);
        // The callback may have destroyed the service.
        if (alive)
            scheduleSendNext();
    });
}

ApiRequest ExternalPushService::buildSignedPushRequest(const QString& path, const QJsonObject& body) const
{
    ApiRequest request;
    request.method = ApiRequest::Post;
    request.path = path;
    request.body = body;

    const QByteArray timestamp = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    const QByteArray nonce = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const QByteArray signature = hmacSha256Hex(m_secret, signedMessage(timestamp, nonce, compactBytes(body)));
    // The receiver needs the same timestamp and nonce to rebuild the signed message, so both
    // travel beside the signature.
    request.headers.insert(u"X-LM-Timestamp"_s, QString::fromLatin1(timestamp));
    request.headers.insert(u"X-LM-Nonce"_s, QString::fromLatin1(nonce));
    request.headers.insert(u"X-LM-Signature"_s, QString::fromLatin1(signature));
    return request;
}
