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
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

class QHttpServer;
class QWebSocket;
class QWebSocketServer;

// One HTTP request as the fake backend saw it.
struct RecordedRequest {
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

// A scripted answer of one route.
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    bool closeConnection = false; // drops the connection instead of answering
    QList<QPair<QByteArray, QByteArray>> headers; // extra response headers, e.g. a redirect's Location
    bool stallHalfway = false; // sends the status line and half the body, then holds the connection open
    // Sends the status line without a Content-Length and half the body, then closes the connection:
    // a body whose end only the close marks, cut short.
    bool cutUnlengthed = false;

    static FakeReply json(const QJsonValue& value, int status = 200, int delayMs = 0);
};

// The merchant backend of the tests and of the local demo: a JSON API on
// QHttpServer and a push endpoint on QWebSocketServer, both on 127.0.0.1 with
// free ports. Routes are scripted per test, every request is recorded.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<FakeReply(const RecordedRequest&)>;
    // Answers whenever it likes (or never) by calling the responder; delays of the reply apply.
    using Responder = std::function<void(const FakeReply&)>;
    using DeferredHandler = std::function<void(const RecordedRequest&, Responder)>;
    // The answer to one push-channel message, sent back to its client only; an empty object sends nothing.
    using PushAnswer = std::function<QJsonObject(const QJsonObject& message)>;

    explicit FakeBackend(QObject* parent = nullptr);
    ~FakeBackend() override;

    // Listens on the given ports (0: any free one). False when either fails.
    bool start(quint16 httpPort = 0, quint16 webSocketPort = 0);

    QUrl baseUrl() const; // http://127.0.0.1:<port>
    QUrl webSocketUrl() const; // ws://127.0.0.1:<port>
    quint16 httpPort() const { return m_httpPort; }
    quint16 webSocketPort() const { return m_webSocketPort; }

    // method "*" matches every method. A later script for the same route replaces the earlier one.
    void setRoute(const QByteArray& method, const QString& path, const FakeReply& reply);
    void setJsonRoute(
        const QByteArray& method, const QString& path, const QJsonValue& body, int status = 200, int delayMs = 0);
    void setHandler(const QByteArray& method, const QString& path, Handler handler);
    void setDeferredHandler(const QByteArray& method, const QString& path, DeferredHandler handler);
    void removeRoute(const QByteArray& method, const QString& path);
    // Answers what no route matches, e.g. paths that carry an id; without one such requests get a 404.
    void setFallbackHandler(DeferredHandler handler) { m_fallback = std::move(handler); }
    // The next request to the path is recorded and handled as usual (its handler runs and acts),
    // but its connection is closed instead of answered: a backend that did the work and then lost
    // the connection before the first answer byte. Later requests are answered again.
    void dropNextAnswer(const QString& path) { m_dropNextAnswer.insert(path); }
    // The same, but the answer starts (its status line and half its body) and then stops, the
    // connection held open: only the client's own timeout ends the exchange.
    void stallNextAnswer(const QString& path) { m_stallNextAnswer.insert(path); }
    // The same, but the answer comes without a Content-Length and the connection closes after half
    // its body.
    void cutNextAnswer(const QString& path) { m_cutNextAnswer.insert(path); }
    // The same, but the given answer goes back in the route's place: what a reverse proxy sends
    // (its 502 or 504 page, an HTML page with status 200) after the backend took the request.
    void replaceNextAnswer(const QString& path, const FakeReply& reply) { m_replacedNextAnswer.insert(path, reply); }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // A long-running peer (the demo) keeps nothing; requestReceived is still emitted.
    void setRecording(bool recording) { m_recording = recording; }

    // Push side.
    int webSocketClientCount() const;
    QList<QUrl> webSocketRequestUrls() const { return m_webSocketUrls; }
    QStringList receivedWebSocketMessages() const { return m_webSocketMessages; }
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

    // Adds "POST /__admin/push" (body: the frame to push) for a person driving the demo.
    void enableAdminRoutes();

signals:
    void requestReceived(const RecordedRequest& request);
    void webSocketConnected(const QUrl& requestUrl);
    void webSocketTextReceived(const QString& text);

private:
    void handle(const RecordedRequest& request, std::function<void(const FakeReply&)> respond);
    DeferredHandler findHandler(const QByteArray& method, const QString& path) const;
    void answerPushMessage(QWebSocket* client, const QString& text);

    std::unique_ptr<QHttpServer> m_http;
    std::unique_ptr<QWebSocketServer> m_webSocketServer;
    QList<QPointer<QWebSocket>> m_clients;
    QHash<QString, DeferredHandler> m_routes; // "METHOD path"
    DeferredHandler m_fallback;
    QSet<QString> m_dropNextAnswer;
    QSet<QString> m_stallNextAnswer;
    QSet<QString> m_cutNextAnswer;
    QHash<QString, FakeReply> m_replacedNextAnswer;
    PushAnswer m_pushAnswer;
    QList<RecordedRequest> m_requests;
    QList<QUrl> m_webSocketUrls;
    QStringList m_webSocketMessages;
    qint64 m_clockOffsetMs = 0;
    quint16 m_httpPort = 0;
    quint16 m_webSocketPort = 0;
    bool m_recording = true;
};
