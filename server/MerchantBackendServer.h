#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <utility>

class QHttpServer;
class QWebSocket;
class QWebSocketServer;

// One HTTP request as the server received it.
struct ServerRequest {
    QByteArray method; // "GET", "POST", …
    QString path;
    QString encodedPath; // percent-encoding as on the wire
    QString query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    quint16 clientPort = 0; // the client's end of the connection: equal ports, one kept-alive connection

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString queryValue(const QString& key) const { return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded); }
};

class QHttpServerResponder;

// The connection one answer goes out on, for a reply that writes its exchange itself.
class ReplyConnection {
public:
    ReplyConnection(QHttpServerResponder& responder, QByteArray date)
        : m_responder(responder)
        , m_date(std::move(date))
    {
    }
    // The status line, then the server's Date header, as every answer starts.
    void writeStatusLine(int status);
    void writeHeader(const QByteArray& name, const QByteArray& value);
    void writeBody(const QByteArray& bytes);
    // Ends the connection once what was written has gone out.
    void close();
    // Drops the connection at once; nothing more goes out.
    void abort();

private:
    QHttpServerResponder& m_responder;
    QByteArray m_date;
};

// The answer of one route.
struct ServerReply {
    using Writer = std::function<void(ReplyConnection& connection, const ServerReply& reply)>;

    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // extra response headers, e.g. a redirect's Location; a Date
    // here replaces the backend's, as a proxy's or portal's own page carries its own clock
    // Writes the exchange in place of the whole answer (status line, headers, body with its length);
    // empty for the whole answer.
    Writer write;

    static ServerReply json(const QJsonValue& value, int status = 200, int delayMs = 0);
    // A proxy's own page when the backend behind it took too long: not the backend's envelope.
    static ServerReply gatewayTimeout();
    // The whole answer, as a reply without its own writer goes out.
    static void writeWhole(ReplyConnection& connection, const ServerReply& reply);
};

// The merchant backend's server core, served by the demo and scripted by the tests: a JSON API on
// QHttpServer and a push endpoint on QWebSocketServer, both on 127.0.0.1 with free ports.
class MerchantBackendServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ServerReply(const ServerRequest&)>;
    // Answers whenever it likes (or never) by calling the responder; delays of the reply apply.
    using Responder = std::function<void(const ServerReply&)>;
    using DeferredHandler = std::function<void(const ServerRequest&, Responder)>;
    // The answer to one push-channel message, sent back to its client only; an empty object sends nothing.
    using PushAnswer = std::function<QJsonObject(const QJsonObject& message)>;

    explicit MerchantBackendServer(QObject* parent = nullptr);
    ~MerchantBackendServer() override;

    // Listens on the given ports (0: any free one). False when either fails.
    bool start(quint16 httpPort = 0, quint16 webSocketPort = 0);

    QUrl baseUrl() const; // http://127.0.0.1:<port>
    QUrl webSocketUrl() const; // ws://127.0.0.1:<port>
    quint16 httpPort() const { return m_httpPort; }
    quint16 webSocketPort() const { return m_webSocketPort; }

    // method "*" matches every method. A later script for the same route replaces the earlier one.
    void setRoute(const QByteArray& method, const QString& path, const ServerReply& reply);
    void setJsonRoute(
        const QByteArray& method, const QString& path, const QJsonValue& body, int status = 200, int delayMs = 0);
    void setHandler(const QByteArray& method, const QString& path, Handler handler);
    void setDeferredHandler(const QByteArray& method, const QString& path, DeferredHandler handler);
    void removeRoute(const QByteArray& method, const QString& path);
    // Answers what no route matches, e.g. paths that carry an id; without one such requests get a 404.
    void setFallbackHandler(DeferredHandler handler) { m_fallback = std::move(handler); }

    // Push side.
    int webSocketClientCount() const;
    // Sends a text frame to every connected client; returns how many got it.
    int pushText(const QString& text);
    void closeWebSocketClients();
    // Answers every JSON object message of a push client (none is answered by default).
    void setPushAnswer(PushAnswer answer) { m_pushAnswer = std::move(answer); }

    // The backend's time now, in epoch milliseconds, which every HTTP answer states in its Date
    // header: the system's clock unless a subclass keeps its own.
    virtual qint64 nowMs() const;
    // The Date an answer states, in epoch milliseconds: the backend's time unless a subclass states
    // another (a proxy in front that writes its own, nodes whose clocks disagree).
    virtual qint64 answerDateMs() const { return nowMs(); }
    // A time as an answer's Date header states it: "Sun, 06 Nov 1994 08:49:37 GMT".
    static QByteArray httpDate(qint64 epochMs);

    // Adds "POST /__admin/push" (body: the frame to push) for a person driving the demo.
    void enableAdminRoutes();

signals:
    void requestReceived(const ServerRequest& request);
    void webSocketConnected(const QUrl& requestUrl);
    void webSocketTextReceived(const QString& text);

protected:
    // Called with each request before its handler runs. An override may wrap the responder to reshape
    // or withhold the route's answer; the core itself answers every request as routed.
    virtual void filterAnswer(const ServerRequest& request, Responder& respond);

private:
    void handle(const ServerRequest& request, std::function<void(const ServerReply&)> respond);
    DeferredHandler findHandler(const QByteArray& method, const QString& path) const;
    void answerPushMessage(QWebSocket* client, const QString& text);

    std::unique_ptr<QHttpServer> m_http;
    std::unique_ptr<QWebSocketServer> m_webSocketServer;
    QList<QPointer<QWebSocket>> m_clients;
    QHash<QString, DeferredHandler> m_routes; // "METHOD path"
    DeferredHandler m_fallback;
    PushAnswer m_pushAnswer;
    quint16 m_httpPort = 0;
    quint16 m_webSocketPort = 0;
};
