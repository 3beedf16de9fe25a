/*
 * Turns each call on the reminder service, and the payment order lookup, into one HTTP request and
 * reports its outcome through finished(). The public methods only fill in a Request. send() checks
 * the address, sets the headers, starts the time-out and hands out the request id; interpret()
 * later sorts the ended reply into an error code, a message and data. The two share m_writeKeys
 * and the dynamic properties that send() leaves on the reply. A write's key is made or found in
 * send() and forgotten in interpret() once the write has succeeded.
 */
#include "ReminderRepository.h"

#include "ReminderRecords.h"
#include "RemindersLogging.h"

#include "BuildConfig.h"
#include "core/LogRedaction.h"
#include "core/SafeUrl.h"
#include "settings/TokenStore.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>

namespace {

// Goes out for each failure decided on this side, and for a failed reply whose envelope names no
// error code. The message sent with it tells the cases apart.
const QString serviceUnavailable = QStringLiteral("SERVICE_UNAVAILABLE");
const QString invalidAddressMessage = QStringLiteral("提醒服务地址无效");
const QString timeoutMessage = QStringLiteral("请求超时，请检查网络后重试");
const QString invalidContentMessage = QStringLiteral("提醒服务返回内容无效，请稍后重试");
const QString networkFailureMessage = QStringLiteral("网络连接失败，请稍后重试");

constexpr int writeTimeoutMs = 60000;
constexpr int minReadTimeoutMs = 1000;
constexpr int maxReadTimeoutMs = 60000;
constexpr int defaultReadTimeoutMs = 30000;
// Counted in UTF-16 units of the trimmed id, before escaping, so the segment itself may be longer:
// 100 Chinese characters of three UTF-8 bytes each become 900 ASCII ones.
constexpr qsizetype maxIdLength = 100;

QString newUuid()
{
    // 36 characters of plain ASCII, so toLatin1() loses nothing when the text goes into a header.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Host and path only: the query may hold a keyword, a cursor or a fingerprint.
QString endpointText(const QUrl& url)
{
    return url.host() + url.path(QUrl::FullyEncoded);
}

QByteArray percentEncoded(const QString& text)
{
    // Leaves only letters, digits, "-", ".", "_" and "~" as they are: "a+b 1" becomes "a%2Bb%201".
    return QUrl::toPercentEncoding(text);
}

} // namespace

ReminderRepository::ReminderRepository(const TokenStore* tokens, const QUrl& apiBaseUrl, QObject* parent)
    : ReminderRepository(tokens, apiBaseUrl, defaultRemindersBaseUrl(), parent)
{
}

// The token store is kept as a bare pointer and asked again at each send(), so it must outlive the
// last call; null gives an empty Authorization value. Both bases are normalized here once, and
// requests resolve against them unchanged from then on.
ReminderRepository::ReminderRepository(
    const TokenStore* tokens, const QUrl& apiBaseUrl, const QUrl& remindersBaseUrl, QObject* parent)
    : QObject(parent)
    , m_tokens(tokens)
    , m_network(new QNetworkAccessManager(this))
    , m_remindersBase(normalizedBase(remindersBaseUrl))
    , m_apiBase(normalizedBase(apiBaseUrl))
{
    // A redirect would carry the token and the password to wherever it points.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ReminderRepository::~ReminderRepository() = default;

QUrl ReminderRepository::defaultRemindersBaseUrl()
{
    // NORVALY_REMINDERS_URL names another service (the demo's), as the other service addresses do.
    QString origin = qEnvironmentVariable("NORVALY_REMINDERS_URL").trimmed();
    // A variable that holds only blanks counts as unset, since it was trimmed first.
    if (origin.isEmpty())
        origin = QString::fromUtf8(BuildConfig::remindersUrl).trimmed();
    // Takes off every trailing slash, so that the path added below follows the host with exactly
    // one.
    while (origin.endsWith(QLatin1Char('/')))
        origin.chop(1);
    return QUrl(origin + QStringLiteral("/cashier-reminders/api/v1/"));
}

QUrl ReminderRepository::normalizedBase(const QUrl& base)
{
    QUrl url = base;
    // QUrl::resolved() replaces whatever follows the base path's last slash: against a path of
    // "/api", "transaction/7" gives "/transaction/7", against "/api/" it gives
    // "/api/transaction/7". An empty base stays empty, which fetchPaymentOrder() tests for.
    if (url.isValid() && !url.isEmpty() && !url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

QString ReminderRepository::pathSegment(const QString& id)
{
    const QString trimmed = id.trimmed();
    // Checked on the raw text, before escaping. An id that already holds "%2F" therefore passes,
    // and its percent sign is escaped in turn: it leaves as "%252F" and is still one segment.
    if (trimmed.size() > maxIdLength || trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\'))
        || trimmed.contains(QLatin1Char('?')) || trimmed.contains(QLatin1Char('#')))
        return {};
    // "." and ".." would be resolved away and address another resource.
    if (trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return {};
    return QString::fromLatin1(percentEncoded(trimmed));
}

int ReminderRepository::effectiveTimeoutMs(bool write, int requestedMs)
{
    // A write ignores requestedMs. A read that asks for 200 gets 1000, 30000 stays, and 90000
    // becomes 60000.
    return write ? writeTimeoutMs : qBound(minReadTimeoutMs, requestedMs, maxReadTimeoutMs);
}

QUrl ReminderRepository::remindersUrl(const QString& relativePath, const QList<QPair<QString, QString>>& query) const
{
    // relativePath must not start with a slash: it would then resolve from the root of the host
    // and lose the path of the base.
    QUrl url = m_remindersBase.resolved(QUrl(relativePath));
    if (!query.isEmpty()) {
        // Each key and value fully escaped by hand: QUrlQuery would leave "+" and other
        // sub-delimiters as they are, which a server may read as a space.
        QByteArrayList items;
        // The pairs keep the caller's order. A keyword of "a&b" becomes "keyword=a%26b", so a
        // value can't begin a pair of its own.
        for (const auto& [key, value] : query)
            items.append(percentEncoded(key) + '=' + percentEncoded(value));
        url.setQuery(QString::fromLatin1(items.join('&')));
    }
    return url;
}

QString ReminderRepository::createTask(const QJsonObject& body)
{
    return send(
        { QStringLiteral("create"), "POST", remindersUrl(QStringLiteral("tasks")), body, true, writeTimeoutMs });
}

// The task id is part of the URL and the URL part of the write signature, so the same note on two
// tasks gets two different keys.
QString ReminderRepository::appendNote(const QString& taskId, const QJsonObject& body)
{
    return send({ QStringLiteral("note"), "POST",
        remindersUrl(QStringLiteral("tasks/%1/notes").arg(pathSegment(taskId))), body, true, writeTimeoutMs });
}

QString ReminderRepository::completeTask(const QString& taskId, const QJsonObject& body)
{
    return send({ QStringLiteral("complete"), "POST",
        remindersUrl(QStringLiteral("tasks/%1/complete").arg(pathSegment(taskId))), body, true, writeTimeoutMs });
}

// A POST with a body like the other writes, not an HTTP DELETE, and so signed and keyed in the
// same way.
QString ReminderRepository::deleteTask(const QString& taskId, const QJsonObject& body)
{
    return send({ QStringLiteral("delete"), "POST",
        remindersUrl(QStringLiteral("tasks/%1/delete").arg(pathSegment(taskId))), body, true, writeTimeoutMs });
}

// Like the other reads, it has an empty body and the write flag off: it gets no Idempotency-Key
// and leaves nothing in m_writeKeys.
QString ReminderRepository::fetchSessionContext()
{
    return send({ QStringLiteral("session"), "GET", remindersUrl(QStringLiteral("session/context")), {}, false,
        defaultReadTimeoutMs });
}

QString ReminderRepository::fetchOrderTasks(const QString& paymentOrderId)
{
    return send({ QStringLiteral("order-tasks"), "GET",
        remindersUrl(QStringLiteral("orders/%1/tasks").arg(pathSegment(paymentOrderId))), {}, false,
        defaultReadTimeoutMs });
}

QString ReminderRepository::fetchTask(const QString& taskId)
{
    return send({ QStringLiteral("detail"), "GET", remindersUrl(QStringLiteral("tasks/%1").arg(pathSegment(taskId))),
        {}, false, defaultReadTimeoutMs });
}

QString ReminderRepository::fetchTaskPage(
    const QString& storeId, const QString& status, const QString& keyword, int page, int pageSize)
{
    // A blank store or keyword is left out of the query altogether, while a blank status is sent
    // as "active". The numbers are pulled into range rather than refused: page 0 becomes 1, a
    // pageSize of 500 becomes 100 and one of 0 becomes 1.
    QList<QPair<QString, QString>> query;
    if (!storeId.trimmed().isEmpty())
        query.append({ QStringLiteral("storeId"), storeId.trimmed() });
    query.append(
        { QStringLiteral("status"), status.trimmed().isEmpty() ? QStringLiteral("active") : status.trimmed() });
    if (!keyword.trimmed().isEmpty())
        query.append({ QStringLiteral("keyword"), keyword.trimmed() });
    query.append({ QStringLiteral("page"), QString::number(qMax(page, 1)) });
    query.append({ QStringLiteral("pageSize"), QString::number(qBound(1, pageSize, 100)) });
    return send({ QStringLiteral("list"), "GET", remindersUrl(QStringLiteral("tasks"), query), {}, false,
        defaultReadTimeoutMs });
}

QString ReminderRepository::fetchSyncPage(const QString& cursor, const QString& mode, const QString& currentStoreId,
    const QString& scopeFingerprint, int timeoutMs)
{
    QList<QPair<QString, QString>> query;
    // Only the cursor may be left out, as when there is none yet. The mode, the store and the
    // fingerprint are sent as given, even when empty.
    if (!cursor.trimmed().isEmpty())
        query.append({ QStringLiteral("cursor"), cursor.trimmed() });
    query.append({ QStringLiteral("mode"), mode });
    query.append({ QStringLiteral("currentStoreId"), currentStoreId });
    query.append({ QStringLiteral("scopeFingerprint"), scopeFingerprint });
    query.append({ QStringLiteral("limit"), QStringLiteral("500") });
    // The caller's time-out goes in as it is; send() brings it within the limits for reads.
    return send({ QStringLiteral("sync"), "GET", remindersUrl(QStringLiteral("sync"), query), {}, false, timeoutMs });
}

QString ReminderRepository::fetchPaymentOrder(const QString& paymentOrderId)
{
    // Without a main API base the URL stays empty. send() then refuses it, so the caller still
    // gets a request id and a finished() instead of a special return value.
    const QUrl url = m_apiBase.isEmpty()
        ? QUrl()
        : m_apiBase.resolved(QUrl(QStringLiteral("transaction/%1").arg(pathSegment(paymentOrderId))));
    return send({ QStringLiteral("main-order"), "GET", url, {}, false, defaultReadTimeoutMs });
}

QString ReminderRepository::send(const Request& request)
{
    // New for each attempt, unlike the Idempotency-Key, which several attempts at one write may
    // share. It ties together the log lines, the X-Request-Id header and the signal.
    const QString requestId = newUuid();
    if (!isHttpsOrLoopbackUrl(request.url)) {
        qCWarning(lcReminders).noquote() << QStringLiteral(
            "Reminder API refused: operation=%1 requestId=%2 errorCode=%3")
                                                .arg(request.operation, requestId, serviceUnavailable);
        // On the next turn of the event loop: the caller must hold the id before the answer comes.
        QMetaObject::invokeMethod(
            this,
            [this, requestId, operation = request.operation] {
                // Status 0 says that there was no HTTP answer. The id and the operation are
                // captured by value because the request is gone by then, and with this object as
                // the context the call is dropped if the object is destroyed first.
                emit finished(requestId, operation, 0, serviceUnavailable, invalidAddressMessage, QJsonValue());
            },
            Qt::QueuedConnection);
        return requestId;
    }

    QNetworkRequest networkRequest(request.url);
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    networkRequest.setRawHeader("Accept", "application/json");
    // Read at the moment of sending, so a token renewed since the last call is used at once. It
    // goes in as the store gives it, with no scheme word before it.
    networkRequest.setRawHeader("Authorization", m_tokens ? m_tokens->accessToken().toUtf8() : QByteArray());
    networkRequest.setRawHeader("X-Request-Id", requestId.toLatin1());
    // Keeps the request off HTTP/2, where the Connection header that writes set below has no
    // meaning.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    // An empty object is sent as no bytes at all, not as "{}".
    const QByteArray body
        = request.body.isEmpty() ? QByteArray() : QJsonDocument(request.body).toJson(QJsonDocument::Compact);
    QString signature;
    QString writeKey;
    if (request.write) {
        // The signature tells whether two writes are the same: operation, full URL and body must
        // all match. The zero bytes mark where one part ends, so "ab" with "c" and "a" with "bc"
        // don't hash alike. Only the digest is kept, not the body, which may hold a password.
        // QJsonObject sorts its keys, so the order in which a caller inserted them makes no
        // difference.
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(request.operation.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(request.url.toEncoded(QUrl::FullyEncoded));
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(body);
        signature = QString::fromLatin1(hash.result().toHex());
        // Capped by forgetting everything rather than tracking age.
        if (m_writeKeys.size() >= maxRememberedWriteKeys && !m_writeKeys.contains(signature))
            m_writeKeys.clear();
        // Empty when the write is new, or when its key was dropped after a success or by the
        // clearing above. With 256 keys held, one more unknown signature empties the table and
        // leaves just the new key; a known one finds its key still there.
        writeKey = m_writeKeys.value(signature);
        if (writeKey.isEmpty()) {
            writeKey = newUuid();
            m_writeKeys.insert(signature, writeKey);
        }
        networkRequest.setRawHeader("Idempotency-Key", writeKey.toLatin1());
        networkRequest.setRawHeader("Connection", "close");
    }
    const int timeoutMs = effectiveTimeoutMs(request.write, request.timeoutMs);
    // This limit starts anew whenever bytes move, so a slow trickle could outlast it. The timer
    // below bounds the request as a whole.
    networkRequest.setTransferTimeout(timeoutMs);

    qCInfo(lcReminders).noquote() << QStringLiteral(
        "Reminder API started: operation=%1 requestId=%2 method=%3 endpoint=%4")
                                         .arg(request.operation, requestId, QString::fromLatin1(request.method),
                                             endpointText(request.url));

    QNetworkReply* reply = nullptr;
    if (request.method == "GET")
        reply = m_network->get(networkRequest);
    else if (request.method == "POST")
        reply = m_network->post(networkRequest, body);
    else
        reply = m_network->sendCustomRequest(networkRequest, request.method, body);

    // A child of the reply, so it is deleted together with it.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    // Precise, so that it is due before the transfer time-out of the same length.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, reply, [reply] {
        // Set before abort(), because abort() emits finished() and so runs interpret() before it
        // returns; set afterwards, the mark would come too late to be read there.
        reply->setProperty(timedOutProperty, true);
        reply->abort();
    });
    // The reply lives on until its deferred deletion; a timer still running could abort one that
    // has already been dealt with.
    connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(timeoutMs);
    connect(reply, &QNetworkReply::finished, this,
        [this, reply, requestId, operation = request.operation] { interpret(reply, requestId, operation); });

    // In time although the reply has started: its finished() comes from the event loop, after this
    // method has returned.
    reply->setProperty(writeSignatureProperty, signature);
    reply->setProperty(writeKeyProperty, writeKey);
    reply->setProperty(timeoutProperty, timeoutMs);
    return requestId;
}

// The order of the cases matters: a time-out first, then a cut 2xx answer, and only then is the
// body trusted to be an envelope. The key is forgotten before finished() goes out, and the reply
// is deleted last.
void ReminderRepository::interpret(QNetworkReply* reply, const QString& requestId, const QString& operation)
{
    // 0 when the connection failed before a status line came.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Nothing but a time-out cancels a reply that gets here: this object's timer, or the transfer
    // (inactivity) time-out of the same length, which Qt may run a little before it.
    const bool timedOut
        = reply->property(timedOutProperty).toBool() || reply->error() == QNetworkReply::OperationCanceledError;
    // Redirects are not followed, so a 302 arrives here as a failure like any other status outside
    // 200 to 299.
    const bool status2xx = status >= 200 && status <= 299;
    // An aborted reply is closed; there is nothing to read then.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();

    QString errorCode;
    QString message;
    QJsonValue data = QJsonValue::Null;
    bool success = false;
    if (timedOut) {
        errorCode = serviceUnavailable;
        message = timeoutMessage;
    } else if (status2xx && reply->error() != QNetworkReply::NoError) {
        // A 2xx answer that still reports an error was cut (the peer closed before the announced
        // length, a broken chunk): what was read is only part of it, however well it parses.
        errorCode = serviceUnavailable;
        message = networkFailureMessage;
    } else if (const std::optional<ReminderEnvelope> envelope = readReminderEnvelope(body, status)) {
        // The service's own code and message are kept for error statuses too: a 409 with a
        // readable envelope reaches the caller with the reason the service gave.
        errorCode = envelope->errorCode;
        message = envelope->message;
        data = envelope->data;
        // Only a 2xx reply with code 0 succeeds; any other has an error code, so that no caller
        // takes a failed reply for success.
        success = status2xx && envelope->code == 0;
        // For example, status 200 with code 5 and no error code goes out as SERVICE_UNAVAILABLE,
        // but with the envelope's message.
        if (!success && errorCode.isEmpty())
            errorCode = serviceUnavailable;
        // An error status without a message gets the general text and loses its data. A 2xx answer
        // with a code other than 0 keeps both as they came, even an empty message.
        if (!success && !status2xx && message.isEmpty()) {
            message = networkFailureMessage;
            data = QJsonValue::Null;
        }
    } else {
        errorCode = serviceUnavailable;
        // No envelope could be read: with a 2xx status the service did answer, but with something
        // else; with any other the failure is put down to the network.
        message = status2xx ? invalidContentMessage : networkFailureMessage;
    }

    const QString signature = reply->property(writeSignatureProperty).toString();
    // After a failure or a time-out the key stays, since the service may have carried out the
    // write though its answer was lost. The identical retry then carries the same key, by which
    // the service can recognise it.
    if (success && !signature.isEmpty()) {
        // A newer key made for the same write meanwhile stays.
        const auto it = m_writeKeys.constFind(signature);
        if (it != m_writeKeys.constEnd() && it.value() == reply->property(writeKeyProperty).toString())
            m_writeKeys.remove(signature);
    }

    // Qt's error text names the whole URL; the query goes, and so does anything that looks like a secret.
    QString networkMessage;
    if (reply->error() != QNetworkReply::NoError) {
        networkMessage = reply->errorString();
        const QUrl url = reply->url();
        // The error text may spell the URL either way, readable or fully escaped, so both forms
        // are replaced by the host and path.
        for (const QString& form : { url.toString(), url.toString(QUrl::FullyEncoded) })
            networkMessage.replace(form, endpointText(url));
        networkMessage = redactLogSecrets(networkMessage);
    }
    // The service's message and data are left out of the line; only the error code tells how the
    // envelope was judged.
    qCInfo(lcReminders).noquote() << QStringLiteral(
        "Reminder API completed: operation=%1 requestId=%2 httpStatus=%3 networkError=%4 "
        "networkMessage=%5 errorCode=%6")
                                         .arg(operation, requestId, QString::number(status),
                                             QString::number(int(reply->error())), networkMessage, errorCode);

    // A directly connected slot runs inside this call and may send again from there. After a
    // success the key is already gone, so repeating the same write counts as a new one.
    emit finished(requestId, operation, status, errorCode, message, data);
    reply->deleteLater();
}
