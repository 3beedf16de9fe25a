/*
 * Gives the scripted backend its broken replies and its records. A test arms a path, and
 * filterAnswer wraps the responder of the next request to it, so the route's answer passes through
 * the wrapper, which sets a shape on a copy or swaps in another reply. The shape's writer then
 * puts the damaged answer on the connection.
 */
#include "FakeBackend.h"

#include <QDateTime>

void FakeReply::dropConnection(ReplyConnection& connection, const ServerReply&)
{
    connection.abort();
}

// The header states the full length but half the body follows, rounded down: for 11 bytes it says
// 11 and 5 are sent, so the client keeps waiting for the other 6.
void FakeReply::stallHalfwayThrough(ReplyConnection& connection, const ServerReply& reply)
{
    connection.writeStatusLine(reply.status);
    connection.writeHeader("Content-Type", reply.contentType);
    connection.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    connection.writeBody(reply.body.left(reply.body.size() / 2));
}

void FakeReply::cutWithoutLength(ReplyConnection& connection, const ServerReply& reply)
{
    connection.writeStatusLine(reply.status);
    connection.writeHeader("Content-Type", reply.contentType);
    connection.writeHeader("Connection", "close");
    connection.writeBody(reply.body.left(reply.body.size() / 2));
    connection.close();
}

FakeBackend::FakeBackend(QObject* parent)
    : MerchantBackendServer(parent)
{
    // Connected before any test's own slot, so a test that is told finds the record already there.
    connect(this, &MerchantBackendServer::webSocketConnected, this,
        [this](const QUrl& requestUrl) { m_webSocketUrls.append(requestUrl); });
    // Only the messages heed setRecording(false); the socket URLs above are kept regardless.
    connect(this, &MerchantBackendServer::webSocketTextReceived, this, [this](const QString& text) {
        if (m_recording)
            m_webSocketMessages.append(text);
    });
}

qint64 FakeBackend::nowMs() const
{
    return QDateTime::currentMSecsSinceEpoch() + m_clockOffsetMs;
}

QList<RecordedRequest> FakeBackend::requestsTo(const QString& path) const
{
    QList<RecordedRequest> result;
    for (const RecordedRequest& request : m_requests) {
        if (request.path == path)
            result.append(request);
    }
    return result;
}

void FakeBackend::filterAnswer(const RecordedRequest& request, Responder& respond)
{
    if (m_recording)
        m_requests.append(request);
    // remove() is true only if the path was armed, and disarms it at once. One request uses up one
    // fault: a path armed for both a drop and a stall is dropped first and stalled on the
    // following request.
    if (m_dropNextAnswer.remove(request.path)) {
        respond = [respond = std::move(respond)](const ServerReply& answer) {
            FakeReply reply = answer;
            reply.closeConnection = true;
            respond(reply);
        };
    } else if (m_stallNextAnswer.remove(request.path)) {
        respond = [respond = std::move(respond)](const ServerReply& answer) {
            FakeReply reply = answer;
            reply.stallHalfway = true;
            respond(reply);
        };
    } else if (m_cutNextAnswer.remove(request.path)) {
        respond = [respond = std::move(respond)](const ServerReply& answer) {
            FakeReply reply = answer;
            reply.cutUnlengthed = true;
            respond(reply);
        };
    } else if (const auto replaced = m_replacedNextAnswer.constFind(request.path);
               replaced != m_replacedNextAnswer.constEnd()) {
        // Sent when the route has answered, as a proxy forwards only once the backend is done.
        respond = [respond = std::move(respond), page = replaced.value()](const FakeReply&) { respond(page); };
        // The page was copied into the lambda above, so the entry can go before the answer is
        // sent.
        m_replacedNextAnswer.erase(replaced);
    }
}
