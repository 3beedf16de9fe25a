/*
 * Answers HTTP requests from a table of scripted routes and exchanges text frames with WebSocket
 * clients, both on the loopback address. A request is copied into a ServerRequest, offered to
 * filterAnswer and the requestReceived signal, then passed to the handler for its method and path,
 * else to the fallback, else answered with a 404. Handlers reply through a responder that can be
 * kept and called later; it applies the reply's delay and then writes to the socket if the client
 * is still connected. Push clients are kept as guarded pointers, because a socket deletes itself
 * after it disconnects. start() has to succeed before the URLs carry usable ports.
 */
#include "MerchantBackendServer.h"

#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <QWebSocket>
#include <QWebSocketServer>
#include <algorithm>

namespace {

// The WebSocket server's own listener (the server keeps another, unused, internal one).
const QString webSocketListenerName = QStringLiteral("backend-server-listener");

// Builds the key of m_routes: "get" and "/a" give "GET /a". Registration, removal and lookup all
// build it here, so the method's case does not matter while the path's does.
QString routeKey(const QByteArray& method, const QString& path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    // A method without a case here still reaches the "*" routes and the fallback under this name.
    default:
        return "UNKNOWN";
    }
}

} // namespace

// RFC 9110's IMF-fixdate, the form every HTTP server writes.
QByteArray MerchantBackendServer::httpDate(qint64 epochMs)
{
    // The C locale keeps day and month names in English whatever the system's language. The time
    // must be converted to UTC first, since GMT is only literal text in the format.
    return QLocale::c()
        .toString(QDateTime::fromMSecsSinceEpoch(epochMs, Qt::UTC), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

ServerReply ServerReply::gatewayTimeout()
{
    ServerReply page;
    page.status = 504;
    page.contentType = "text/html";
    page.body = "<html><head><title>504 Gateway Time-out</title></head><body><center><h1>504 Gateway "
                "Time-out</h1></center><hr><center>nginx</center></body></html>";
    return page;
}

void ServerReply::writeWhole(ReplyConnection& connection, const ServerReply& reply)
{
    // HTTP fixes this order: status line, headers, then body. The reply's extra headers go out
    // before the two that describe the body.
    connection.writeStatusLine(reply.status);
    for (const auto& header : reply.headers)
        connection.writeHeader(header.first, header.second);
    connection.writeHeader("Content-Type", reply.contentType);
    // The length is in bytes, so the client can tell where the body ends on a connection that
    // stays open. An empty body is stated as 0.
    connection.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    connection.writeBody(reply.body);
}

void ReplyConnection::writeStatusLine(int status)
{
    m_responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(status));
    // An empty date means that the reply's own headers carry one, so the header is not sent twice.
    if (!m_date.isEmpty())
        m_responder.writeHeader("Date", m_date);
}

void ReplyConnection::writeHeader(const QByteArray& name, const QByteArray& value)
{
    m_responder.writeHeader(name, value);
}

void ReplyConnection::writeBody(const QByteArray& bytes)
{
    m_responder.writeBody(bytes);
}

void ReplyConnection::close()
{
    if (QTcpSocket* socket = m_responder.socket())
        socket->disconnectFromHost();
}

void ReplyConnection::abort()
{
    if (QTcpSocket* socket = m_responder.socket())
        socket->abort();
}

// QJsonDocument holds only an object or an array, so any other value is wrapped in a one-element
// array and the brackets are cut off again: 5 becomes [5] and then 5. Null and undefined leave the
// body empty.
ServerReply ServerReply::json(const QJsonValue& value, int status, int delayMs)
{
    ServerReply reply;
    reply.status = status;
    reply.delayMs = delayMs;
    if (value.isObject())
        reply.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        reply.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else if (!value.isUndefined() && !value.isNull())
        reply.body = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return reply;
}

MerchantBackendServer::MerchantBackendServer(QObject* parent)
    : QObject(parent)
    , m_http(std::make_unique<QHttpServer>())
    , m_webSocketServer(
          std::make_unique<QWebSocketServer>(QStringLiteral("backend-server"), QWebSocketServer::NonSecureMode))
{
    // Every request goes through one catch-all so that it is seen whatever its path.
    m_http->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        ServerRequest recorded;
        recorded.method = methodName(request.method());
        // The decoded path is the one routes are matched against; the encoded form is kept beside
        // it for handlers that need the exact bytes.
        recorded.path = request.url().path();
        recorded.encodedPath = request.url().path(QUrl::FullyEncoded);
        recorded.query = request.url().query(QUrl::FullyEncoded);
        // Lower-case names make ServerRequest::header() independent of case. Inserting replaces,
        // so a repeated header keeps its last value.
        for (const auto& header : request.headers())
            recorded.headers.insert(header.first.toLower(), header.second);
        recorded.body = request.body();
        // The responder can only be moved, but std::function needs a callable that can be copied.
        // Sharing it also keeps it alive for as long as a handler holds on to its answer.
        auto shared = std::make_shared<QHttpServerResponder>(std::move(responder));
        // This pointer turns null when the socket is destroyed, which is how a late answer notices
        // that its connection is gone.
        QPointer<QTcpSocket> socket = shared->socket();
        recorded.clientPort = socket ? socket->peerPort() : 0;
        handle(recorded, [this, shared, socket](const ServerReply& reply) {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                return; // the client gave up while the reply was delayed
            // Every answer states the backend's time, as a real HTTP server's does, unless it is a
            // page that carries its own.
            const bool ownDate = std::any_of(reply.headers.cbegin(), reply.headers.cend(),
                [](const auto& header) { return header.first.compare("Date", Qt::CaseInsensitive) == 0; });
            // The date is taken when the answer goes out, after any delay, not when the request
            // came in.
            ReplyConnection connection(*shared, ownDate ? QByteArray() : httpDate(answerDateMs()));
            if (reply.write)
                reply.write(connection, reply);
            else
                ServerReply::writeWhole(connection, reply);
        });
    });

    // Its own listener, so that each socket sends small frames at once, as a real push server
    // does; otherwise a notice right after an unanswered frame waits for the client's delayed ACK.
    auto* listener = new QTcpServer(m_webSocketServer.get());
    listener->setObjectName(webSocketListenerName);
    connect(listener, &QTcpServer::newConnection, this, [this, listener] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = listener->nextPendingConnection()) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_webSocketServer->handleConnection(socket);
        }
    });
    connect(m_webSocketServer.get(), &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* client = m_webSocketServer->nextPendingConnection()) {
            // The client becomes a child of this object instead of the WebSocket server's.
            // m_clients only watches it and does not own it.
            client->setParent(this);
            m_clients.append(client);
            connect(client, &QWebSocket::textMessageReceived, this, [this, client](const QString& text) {
                // The signal comes first, so a directly connected slot sees the message before its
                // answer is sent.
                emit webSocketTextReceived(text);
                answerPushMessage(client, text);
            });
            // Deletion waits for the event loop because the socket is still emitting this signal.
            // Its entry in m_clients then reads as null, so loops over the list test each pointer.
            connect(client, &QWebSocket::disconnected, client, &QObject::deleteLater);
            // The client is already in the list here, so a directly connected slot can push to it
            // at once.
            emit webSocketConnected(client->requestUrl());
        }
    });
}

MerchantBackendServer::~MerchantBackendServer()
{
    // The clients are closed while the members still exist; sockets that remain are deleted later,
    // as children, by QObject's destructor.
    closeWebSocketClients();
}

bool MerchantBackendServer::start(quint16 httpPort, quint16 webSocketPort)
{
    // listen() returns the port it bound, or 0 on failure, so a requested port of 0 is replaced by
    // the real one.
    m_httpPort = m_http->listen(QHostAddress::LocalHost, httpPort);
    if (m_httpPort == 0)
        return false;
    auto* listener = m_webSocketServer->findChild<QTcpServer*>(webSocketListenerName, Qt::FindDirectChildrenOnly);
    if (!listener || !listener->listen(QHostAddress::LocalHost, webSocketPort))
        return false;
    // The port is read back from the listener, since 0 asks the system to choose one.
    m_webSocketPort = listener->serverPort();
    return true;
}

qint64 MerchantBackendServer::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QUrl MerchantBackendServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_httpPort));
}

QUrl MerchantBackendServer::webSocketUrl() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_webSocketPort));
}

void MerchantBackendServer::setRoute(const QByteArray& method, const QString& path, const ServerReply& reply)
{
    // The reply is copied into the handler, so later changes to the caller's object do not alter
    // the route.
    setHandler(method, path, [reply](const ServerRequest&) { return reply; });
}

void MerchantBackendServer::setJsonRoute(
    const QByteArray& method, const QString& path, const QJsonValue& body, int status, int delayMs)
{
    setRoute(method, path, ServerReply::json(body, status, delayMs));
}

void MerchantBackendServer::setHandler(const QByteArray& method, const QString& path, Handler handler)
{
    // Turns a handler that returns its reply into one that calls the responder before it returns,
    // so the route table needs just one kind of entry.
    setDeferredHandler(method, path,
        [handler = std::move(handler)](const ServerRequest& request, Responder respond) { respond(handler(request)); });
}

void MerchantBackendServer::setDeferredHandler(const QByteArray& method, const QString& path, DeferredHandler handler)
{
    m_routes.insert(routeKey(method, path), std::move(handler));
}

void MerchantBackendServer::removeRoute(const QByteArray& method, const QString& path)
{
    m_routes.remove(routeKey(method, path));
}

// A route for the exact method wins over a "*" route: with both "GET /a" and "* /a" set, a GET
// takes the first and a PUT the second. With neither, the result is an empty function, which
// handle() tests as false.
MerchantBackendServer::DeferredHandler MerchantBackendServer::findHandler(
    const QByteArray& method, const QString& path) const
{
    if (auto it = m_routes.constFind(routeKey(method, path)); it != m_routes.constEnd())
        return it.value();
    if (auto it = m_routes.constFind(routeKey("*", path)); it != m_routes.constEnd())
        return it.value();
    return {};
}

void MerchantBackendServer::filterAnswer(const ServerRequest&, Responder&)
{
}

void MerchantBackendServer::handle(const ServerRequest& request, std::function<void(const ServerReply&)> respond)
{
    // The filter may replace respond, so it must run before the delaying responder copies it. A
    // wrapper therefore sees the reply after its delay has passed. The signal precedes the route
    // lookup, so a directly connected slot can still set the route for this very request.
    filterAnswer(request, respond);
    emit requestReceived(request);

    // A held responder may be called after the backend is gone.
    const Responder delayed = [guard = QPointer<MerchantBackendServer>(this), respond](const ServerReply& reply) {
        if (!guard)
            return;
        // The backend is the timer's context, so a pending answer is dropped if the backend is
        // destroyed. Without a positive delay the answer is written within this call.
        if (reply.delayMs > 0)
            QTimer::singleShot(reply.delayMs, guard.data(), [respond, reply] { respond(reply); });
        else
            respond(reply);
    };
    // The handler is a copy, so it may replace or remove its own route while it runs.
    if (const DeferredHandler handler = findHandler(request.method, request.path)) {
        handler(request, delayed);
        return;
    }
    if (m_fallback) {
        m_fallback(request, delayed);
        return;
    }
    delayed(ServerReply::json(
        QJsonObject { { QStringLiteral("code"), 404 }, { QStringLiteral("message"), QStringLiteral("no route") } },
        404));
}

int MerchantBackendServer::webSocketClientCount() const
{
    int count = 0;
    for (const auto& client : m_clients) {
        // A client that is closing can still be in the list until it is deleted, so its state is
        // checked as well as its pointer.
        if (client && client->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

int MerchantBackendServer::pushText(const QString& text)
{
    int sent = 0;
    for (const auto& client : m_clients) {
        if (client && client->state() == QAbstractSocket::ConnectedState) {
            client->sendTextMessage(text);
            // Counts frames handed to a socket, without waiting for the client to confirm them.
            ++sent;
        }
    }
    return sent;
}

void MerchantBackendServer::closeWebSocketClients()
{
    // The disconnected slot only schedules a socket's deletion and leaves m_clients alone, so the
    // list can be walked while its clients close.
    for (const auto& client : m_clients) {
        if (client)
            client->close();
    }
    m_clients.clear();
}

void MerchantBackendServer::enableAdminRoutes()
{
    setHandler("POST", QStringLiteral("/__admin/push"), [this](const ServerRequest& request) {
        // Trimming drops the line break that command-line tools often add: "hi\n" with two
        // connected clients pushes "hi" and reports 2 delivered. A blank body is answered with
        // 400, while a frame with no client to receive it still succeeds with 0 delivered.
        const QString frame = QString::fromUtf8(request.body).trimmed();
        const int sent = frame.isEmpty() ? 0 : pushText(frame);
        return ServerReply::json(QJsonObject { { QStringLiteral("code"), frame.isEmpty() ? 400 : 0 },
                                     { QStringLiteral("delivered"), sent } },
            frame.isEmpty() ? 400 : 200);
    });
}

void MerchantBackendServer::answerPushMessage(QWebSocket* client, const QString& text)
{
    if (!m_pushAnswer)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    // Text that is not a JSON object, such as an array or plain words, gets no answer.
    if (!document.isObject())
        return;
    const QJsonObject answer = m_pushAnswer(document.object());
    // The state is checked after the callback because the callback may itself have closed the
    // clients.
    if (!answer.isEmpty() && client->state() == QAbstractSocket::ConnectedState)
        client->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
}
