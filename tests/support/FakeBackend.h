#pragma once

#include "MerchantBackendServer.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// The tests know the server core's request by this name.
using RecordedRequest = ServerRequest;

// A scripted answer: the server core's reply, and the broken exchanges a test asks for by name.
// Setting a shape to true gives the reply that shape's writer, which stays with it wherever the
// reply goes (a route, a handler's return, a responder); false gives back the whole answer.
struct FakeReply : ServerReply {
    class Shape {
    public:
        Shape(FakeReply* reply, Writer writer)
            : m_reply(reply)
            , m_writer(std::move(writer))
        {
        }
        Shape(const Shape&) = delete;
        Shape& operator=(const Shape&) = delete;
        Shape& operator=(bool on)
        {
            m_reply->write = on ? m_writer : Writer();
            return *this;
        }

    private:
        FakeReply* m_reply;
        Writer m_writer;
    };

    FakeReply() = default;
    FakeReply(const ServerReply& reply) // NOLINT(google-explicit-constructor): every core reply is one
        : ServerReply(reply)
    {
    }
    FakeReply(const FakeReply& other)
        : ServerReply(other)
    {
    }
    FakeReply& operator=(const FakeReply& other)
    {
        ServerReply::operator=(other);
        return *this;
    }
    ~FakeReply() = default;

    // The core's answers, as scripted replies.
    static FakeReply json(const QJsonValue& value, int status = 200, int delayMs = 0)
    {
        return ServerReply::json(value, status, delayMs);
    }
    static FakeReply gatewayTimeout() { return ServerReply::gatewayTimeout(); }

    // A connection closed once the request is in, before any answer byte.
    static FakeReply closedConnection()
    {
        FakeReply reply;
        reply.closeConnection = true;
        return reply;
    }

    // The connection drops instead of the answer.
    Shape closeConnection { this, dropConnection };
    // The status line and half the body go out, then the connection is held open.
    Shape stallHalfway { this, stallHalfwayThrough };
    // The status line without a Content-Length and half the body, then the connection closes: a body
    // whose end only the close marks, cut short.
    Shape cutUnlengthed { this, cutWithoutLength };

private:
    static void dropConnection(ReplyConnection& connection, const ServerReply& reply);
    static void stallHalfwayThrough(ReplyConnection& connection, const ServerReply& reply);
    static void cutWithoutLength(ReplyConnection& connection, const ServerReply& reply);
};

// The merchant backend as the tests script it: the server core, with every request recorded and
// the next answer of a path droppable, stallable, cut or replaced.
class FakeBackend : public MerchantBackendServer {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);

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
    // Off: nothing is kept (requestReceived is still emitted).
    void setRecording(bool recording) { m_recording = recording; }

    QList<QUrl> webSocketRequestUrls() const { return m_webSocketUrls; }

    // The backend's own clock, stated in every answer's Date header: the system's clock moved by
    // the offset, so that a test can set a backend whose clock is not the station's.
    void setClockOffsetMs(qint64 offsetMs) { m_clockOffsetMs = offsetMs; }
    qint64 nowMs() const override;
    // The Date each answer states, in epoch milliseconds, from the backend's time as it is written:
    // a proxy in front that writes its own, backend nodes whose clocks disagree. Empty: the
    // backend's time.
    void setAnswerDate(std::function<qint64(qint64 backendMs)> date) { m_answerDate = std::move(date); }
    qint64 answerDateMs() const override { return m_answerDate ? m_answerDate(nowMs()) : nowMs(); }
    QStringList receivedWebSocketMessages() const { return m_webSocketMessages; }

protected:
    void filterAnswer(const RecordedRequest& request, Responder& respond) override;

private:
    QSet<QString> m_dropNextAnswer;
    QSet<QString> m_stallNextAnswer;
    QSet<QString> m_cutNextAnswer;
    QHash<QString, FakeReply> m_replacedNextAnswer;
    QList<RecordedRequest> m_requests;
    QList<QUrl> m_webSocketUrls;
    QStringList m_webSocketMessages;
    qint64 m_clockOffsetMs = 0;
    std::function<qint64(qint64)> m_answerDate;
    bool m_recording = true;
};
