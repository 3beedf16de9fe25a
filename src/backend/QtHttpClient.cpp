#include "QtHttpClient.h"

#include "BackendClock.h"
#include "HeldUserInput.h"
#include "HttpRequestLog.h"
#include "core/PooledWork.h"

#include <QEventLoop>
#include <QIODevice>
#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <cstring>
#include <memory>

namespace {

const char timedOutProperty[] = "cashierTimedOut";
const char sentProperty[] = "cashierRequestSent";
const char tooLargeProperty[] = "cashierTooLarge";

QString invalidPathText()
{
    return QStringLiteral("Invalid relative API path");
}

QString stripLeadingSlashes(const QString& path)
{
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == QLatin1Char('/'))
        ++start;
    return path.mid(start);
}

bool hasDotDotSegment(const QString& path)
{
    const QStringList parts = stripLeadingSlashes(path).split(QLatin1Char('/'), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        if (QUrl::fromPercentEncoding(part.toUtf8()) == QLatin1String(".."))
            return true;
    }
    return false;
}

// The body of one write, readable once. Qt resends a request whose kept-alive connection closed
// before the answer, rewinding its body first; this one cannot rewind, so the reply fails with
// ContentReSendError instead and the write never reaches the backend twice.
class OneShotBody : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes, QObject* parent)
        : QIODevice(parent)
        , m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_offset + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_offset >= m_bytes.size())
            return -1;
        const qint64 count = qMin(maxSize, m_bytes.size() - m_offset);
        std::memcpy(data, m_bytes.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_offset = 0;
};

// Anything but POST and PATCH goes out as a GET, which changes nothing at the backend.
bool isWrite(const ApiRequest& request)
{
    return request.method == ApiRequest::Post || request.method == ApiRequest::Patch;
}

// A proxy's own statuses: the backend behind it said nothing, whatever body came with them.
bool isGatewayStatus(int httpStatus)
{
    return httpStatus == 502 || httpStatus == 504;
}

// Clears the busy flag on every way out of a blocking send.
class BusyGuard {
public:
    explicit BusyGuard(bool& busy)
        : m_busy(busy)
    {
        m_busy = true;
    }
    ~BusyGuard() { m_busy = false; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    bool& m_busy;
};

} // namespace

QtHttpClient::QtHttpClient(const QUrl& baseUrl)
    : m_baseUrl(baseUrl)
{
    HeldUserInput::watchKeyHandlers();
    // Relative paths resolve below the base only when its path ends with a slash.
    const QString path = m_baseUrl.path(QUrl::FullyDecoded);
    if (!path.endsWith(QLatin1Char('/')))
        m_baseUrl.setPath(path + QLatin1Char('/'), QUrl::DecodedMode);
}

// The manager deletes every reply in flight; their handlers, and with them the callbacks, go unused.
QtHttpClient::~QtHttpClient() = default;

QUrl QtHttpClient::apiUrl(const QString& path) const
{
    return m_baseUrl.resolved(QUrl(stripLeadingSlashes(path), QUrl::TolerantMode));
}

bool QtHttpClient::isValidRelativeApiPath(const QString& path)
{
    const QUrl url(path, QUrl::TolerantMode);
    if (!url.scheme().isEmpty() || !url.authority().isEmpty())
        return false;
    if (hasDotDotSegment(path))
        return false;
    // A ".." followed by a query or fragment ("..?a=1") still climbs above the base when resolved.
    return !hasDotDotSegment(url.path(QUrl::FullyEncoded));
}

int QtHttpClient::effectiveTimeoutMs(int requestedMs)
{
    return requestedMs >= 1000 && requestedMs <= 120000 ? requestedMs : 60000;
}

QString QtHttpClient::networkErrorMessage(
    QNetworkReply::NetworkError error, const QString& errorText, bool timedOut, const QUrl& url)
{
    if (timedOut)
        return QStringLiteral("请求超时，请检查网络后重试");
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("服务器连接异常，请稍后重试");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("服务器连接异常，无法连接 %1。请检查网络后重试").arg(url.host(QUrl::FullyDecoded));
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("安全连接失败，请检查系统时间和网络后重试");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("网络连接异常，请检查网络后重试");
    case QNetworkReply::ContentReSendError:
        return QStringLiteral("网络连接中断，未收到服务器应答");
    // Neither a timeout nor a refused size: the station quit while the answer was awaited.
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("程序退出，未收到服务器应答");
    default:
        break;
    }
    return errorText.trimmed().isEmpty() ? QStringLiteral("网络请求失败，请稍后重试") : errorText;
}

QNetworkRequest QtHttpClient::buildRequest(const ApiRequest& request) const
{
    QNetworkRequest networkRequest(apiUrl(request.path));
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Callers put the session token into the headers; a redirect to another origin would hand it over.
    networkRequest.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, int(QNetworkRequest::SameOriginRedirectPolicy));
    for (auto it = request.headers.constBegin(); it != request.headers.constEnd(); ++it)
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    return networkRequest;
}

QNetworkReply* QtHttpClient::start(const ApiRequest& request, const QNetworkRequest& networkRequest)
{
    QNetworkRequest sent = networkRequest;
    // A signed body goes out as the text that was signed, written once.
    const QByteArray body
        = request.bodyText.isNull() ? QJsonDocument(request.body).toJson(QJsonDocument::Compact) : request.bodyText;
    switch (request.method) {
    case ApiRequest::Post:
    case ApiRequest::Patch: {
        // Streamed from a device that cannot rewind, so that Qt cannot send the write a second time.
        sent.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        sent.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        sent.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* device = new OneShotBody(body, nullptr);
        QNetworkReply* reply = request.method == ApiRequest::Post ? m_manager.post(sent, device)
                                                                  : m_manager.sendCustomRequest(sent, "PATCH", device);
        device->setParent(reply);
        return reply;
    }
    default:
        if (request.body.isEmpty())
            return m_manager.get(sent);
        sent.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        return m_manager.sendCustomRequest(sent, "GET", body);
    }
}

QString QtHttpClient::tooLargeMessage(qint64 maxBytes)
{
    return QStringLiteral("服务器返回的数据超过 %1 MB，已停止读取，请缩小查询范围后重试").arg(maxBytes / (1024 * 1024));
}

void QtHttpClient::limitResponseSize(QNetworkReply* reply, qint64 maxBytes)
{
    // Refused on the announced length when there is one, else as soon as the bytes pass the limit.
    const auto refuse = [reply] {
        reply->setProperty(tooLargeProperty, true);
        if (reply->isRunning())
            reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse, maxBytes] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            refuse();
    });
    // The body stays unread in the reply until it finishes, so what is available is what has arrived;
    // the read buffer keeps the transport from running far ahead of this check. It has room to spare:
    // the transport stops a little short of a full buffer, and it must get past the limit to be seen.
    reply->setReadBufferSize(maxBytes + 1024 * 1024);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, refuse, maxBytes] {
        if (reply->bytesAvailable() > maxBytes)
            refuse();
    });
}

bool QtHttpClient::isTooLarge(const QNetworkReply* reply)
{
    return reply->property(tooLargeProperty).toBool();
}

int QtHttpClient::timeoutFor(const ApiRequest& request) const
{
    const int timeoutMs = effectiveTimeoutMs(request.timeoutMs);
    return m_timeoutLimitMs > 0 ? qMin(timeoutMs, m_timeoutLimitMs) : timeoutMs;
}

bool QtHttpClient::isCompleteAnswer(const QNetworkReply* reply, int httpStatus)
{
    // Qt turns an error status into one of these errors only once the answer has been read to its
    // end; a cut or stalled answer ends with a transport error, an abort or a failed resend instead,
    // whatever status came first.
    switch (reply->error()) {
    case QNetworkReply::NoError:
        return true;
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return httpStatus >= 400;
    default:
        return false;
    }
}

bool QtHttpClient::readTransport(
    QNetworkReply* reply, bool timedOut, const QUrl& url, qint64 maxBytes, ApiResult& result, QByteArray& body)
{
    if (isTooLarge(reply) && !timedOut) {
        body.clear();
        result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.networkError = tooLargeMessage(maxBytes);
        return false;
    }
    // An aborted reply is closed; reading it would only warn.
    body = reply->isOpen() ? reply->readAll() : QByteArray();
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.answerComplete = isCompleteAnswer(reply, result.httpStatus);
    if (reply->error() != QNetworkReply::NoError)
        result.networkError = networkErrorMessage(reply->error(), reply->errorString(), timedOut, url);
    return true;
}

void QtHttpClient::readEnvelope(const QByteArray& body, bool write, ApiResult& result)
{
    if (result.networkError.isEmpty() || !body.isEmpty()) {
        const ApiResult envelope = parseApiResponse(body);
        result.code = envelope.code;
        result.message = envelope.message;
        result.envelopeRead = envelope.envelopeRead;
        result.setDataFrom(envelope);
    }
    // A write is decided by the backend's word only: its envelope, read to the end. A gateway's
    // page, or a body the peer cut where no length marks its end, leaves the write's outcome
    // unknown as a timeout does. A read keeps the text of what came.
    result.answerComplete
        = result.answerComplete && (!write || (result.envelopeRead && !isGatewayStatus(result.httpStatus)));
}

ApiResult QtHttpClient::send(const ApiRequest& request)
{
    const QUrl url = apiUrl(request.path);
    HttpRequestLog log(request, url, false);
    ApiResult result;

    if (m_busy) {
        result.networkError = QStringLiteral("请求正在处理中，请稍后再试");
        log.finishWithOutcome(QStringLiteral("rejected_busy"));
        return result;
    }
    // Declared first, so it runs once the busy mark is gone.
    const auto wakeWaiters = qScopeGuard([this] { wakeBlockingSendWaiters(); });
    BusyGuard busy(m_busy);

    if (!isValidRelativeApiPath(request.path)) {
        result.networkError = invalidPathText();
        log.finishWithOutcome(QStringLiteral("rejected_path"));
        return result;
    }

    const QNetworkRequest networkRequest = buildRequest(request);
    QNetworkReply* reply = start(request, networkRequest);
    limitResponseSize(reply, request.maxAnswerBytes);
    bool timedOut = false;
    bool sent = false;
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [&sent] { sent = true; });
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        if (reply->isRunning())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutFor(request));
    // Everything is handled while the answer is awaited, the cashier's keys and clicks included;
    // only a call made inside a key handler holds the keys back (see HeldUserInput).
    // The reply hands its request to the network thread from a queued call; this one, queued after
    // it, tells that it has run. A loop that a quit under way ends at once runs neither.
    bool handedOn = false;
    QMetaObject::invokeMethod(
        &loop, [&handedOn] { handedOn = true; }, Qt::QueuedConnection);
    if (!reply->isFinished()) {
        const HeldUserInput heldInput;
        loop.exec();
    }
    // A quit ends every loop, this one too, while the answer is still awaited. The request may have
    // been written meanwhile, and the word that it was can still be on its way from the network
    // thread: only a request that was never handed on provably stayed here.
    const bool cutByQuit = !reply->isFinished();
    if (cutByQuit)
        reply->abort();

    QByteArray body;
    result.requestSent = sent || (cutByQuit && handedOn);
    const AnswerDate date = answerDate(reply);
    if (readTransport(reply, timedOut, networkRequest.url(), request.maxAnswerBytes, result, body))
        readEnvelope(body, isWrite(request), result);
    noteBackendTime(m_backendClock, date, result);
    log.finish(result, reply, timedOut, body, isTooLarge(reply));
    // Deleted at once when the quit cut it: its start, still queued when it was never handed on, goes
    // with it, and an aborted reply's later start would send it after all.
    if (cutByQuit)
        delete reply;
    else
        reply->deleteLater();
    return result;
}

QtHttpClient::AnswerDate QtHttpClient::answerDate(const QNetworkReply* reply) const
{
    if (!m_backendClock || !reply->hasRawHeader("Date"))
        return {};
    const BackendClock::Mark arrived = m_backendClock->mark();
    return { reply->rawHeader("Date"), arrived.monotonicMs, arrived.stationMs };
}

// Only the backend's own envelope carries the backend's clock: a proxy's, gateway's or portal's
// page (a 503 or 429 page, a captive portal's 200) carries its own, whatever its status.
void QtHttpClient::noteBackendTime(BackendClock* clock, const AnswerDate& date, const ApiResult& result)
{
    if (!clock || date.header.isEmpty() || !result.envelopeRead || isGatewayStatus(result.httpStatus))
        return;
    clock->noteDateHeader(date.header, BackendClock::Mark { date.monotonicMs, date.stationMs });
}

void QtHttpClient::whenBlockingSendEnds(QObject* context, std::function<void()> callback)
{
    if (m_busy)
        m_blockingSendWaiters.append({ QPointer<QObject>(context), std::move(callback) });
    else
        HttpClient::whenBlockingSendEnds(context, std::move(callback));
}

// Queued: each waiter runs after the caller of the ended send has taken its answer.
void QtHttpClient::wakeBlockingSendWaiters()
{
    const auto waiters = std::exchange(m_blockingSendWaiters, {});
    for (const auto& [context, callback] : waiters) {
        if (context)
            QMetaObject::invokeMethod(context, callback, Qt::QueuedConnection);
    }
}

void QtHttpClient::sendAsync(const ApiRequest& request, QObject* context, Callback callback)
{
    if (!callback)
        return;
    const QUrl url = apiUrl(request.path);
    auto log = std::make_shared<HttpRequestLog>(request, url, true);
    const QPointer<QObject> weakContext(context);
    const bool contextGiven = context != nullptr;

    if (!isValidRelativeApiPath(request.path)) {
        ApiResult result;
        result.networkError = invalidPathText();
        log->finishWithOutcome(QStringLiteral("rejected_path"));
        callback(result);
        return;
    }

    const QNetworkRequest networkRequest = buildRequest(request);
    QNetworkReply* reply = start(request, networkRequest);
    limitResponseSize(reply, request.maxAnswerBytes);
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setInterval(timeoutFor(request));
    QObject::connect(timer, &QTimer::timeout, reply, [reply] {
        reply->setProperty(timedOutProperty, true);
        if (reply->isRunning())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::requestSent, reply, [reply] { reply->setProperty(sentProperty, true); });
    QThreadPool* pool = m_answerReadPool ? m_answerReadPool : longReadPool();
    QObject::connect(reply, &QNetworkReply::finished, reply,
        [this, reply, networkRequest, maxBytes = request.maxAnswerBytes, write = isWrite(request), pool, log,
            weakContext, contextGiven, callback = std::move(callback), clock = m_backendClock] {
            const AnswerDate date = answerDate(reply);
            ApiResult result;
            result.requestSent = reply->property(sentProperty).toBool();
            const bool timedOut = reply->property(timedOutProperty).toBool();
            QByteArray body;
            const bool read = readTransport(reply, timedOut, networkRequest.url(), maxBytes, result, body);
            const auto answer = [reply, timedOut, log, weakContext, contextGiven, callback, clock, date](
                                    const ApiResult& result, const QByteArray& body) {
                noteBackendTime(clock, date, result);
                log->finish(result, reply, timedOut, body, isTooLarge(reply));
                // Scheduled before the callback: the callback may destroy the client and this reply.
                reply->deleteLater();
                if (!contextGiven || weakContext)
                    callback(result);
            };
            if (!read || body.size() < PooledAnswerBytes) {
                if (read)
                    readEnvelope(body, write, result);
                answer(result, body);
                return;
            }
            // The pool's thread holds its own copies only; a reply destroyed meanwhile (its client
            // gone) drops the answer, as a dead context does.
            runPooled<ApiResult>(
                pool, reply,
                [result, body, write]() mutable {
                    readEnvelope(body, write, result);
                    return result;
                },
                [answer, body](const ApiResult& result) { answer(result, body); });
        });
    timer->start();
}
