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

// The answer of one route, and the ways its exchange can end short of a whole answer.
struct ServerReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    bool closeConnection = false; // drops the connection instead of answering
    // Extra response headers, e.g. a redirect's Location; a Date here replaces the backend's, as a
    // proxy's or portal's own page carries its own clock.
    QList<QPair<QByteArray, QByteArray>> headers;
    bool stallHalfway = false; // sends the status line and half the body, then holds the connection open
    // Sends the status line without a Content-Length and half the body, then closes the connection:
    // a body whose end only the close marks, cut short.
    bool cutUnlengthed = false;

    static ServerReply json(const QJsonValue& value, int status = 200, int delayMs = 0);
    // A proxy's own page when the backend behind it took too long: not the backend's envelope.
    static ServerReply gatewayTimeout();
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

    // The backend's own clock, which every HTTP answer states in its Date header: the system's
    // clock moved by the offset, so that a test can set a backend whose clock is not the station's.
    void setClockOffsetMs(qint64 offsetMs) { m_clockOffsetMs = offsetMs; }
    qint64 clockOffsetMs() const { return m_clockOffsetMs; }
    // The backend's time now, in epoch milliseconds.
    qint64 nowMs() const;
    // The Date each answer states, in epoch milliseconds, from the backend's time as it is written:
    // a proxy in front that writes its own, backend nodes whose clocks disagree. Empty: the
    // backend's time.
    void setAnswerDate(std::function<qint64(qint64 backendMs)> date) { m_answerDate = std::move(date); }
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
    qint64 m_clockOffsetMs = 0;
    std::function<qint64(qint64)> m_answerDate;
    quint16 m_httpPort = 0;
    quint16 m_webSocketPort = 0;
};
