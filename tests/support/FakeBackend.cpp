#include "FakeBackend.h"

FakeBackend::FakeBackend(QObject* parent)
    : MerchantBackendServer(parent)
{
    // Connected before any test's own slot, so a test that is told finds the record already there.
    connect(this, &MerchantBackendServer::webSocketConnected, this,
        [this](const QUrl& requestUrl) { m_webSocketUrls.append(requestUrl); });
    connect(this, &MerchantBackendServer::webSocketTextReceived, this, [this](const QString& text) {
        if (m_recording)
            m_webSocketMessages.append(text);
    });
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
    if (m_dropNextAnswer.remove(request.path)) {
        respond = [respond = std::move(respond)](FakeReply reply) {
            reply.closeConnection = true;
            respond(reply);
        };
    } else if (m_stallNextAnswer.remove(request.path)) {
        respond = [respond = std::move(respond)](FakeReply reply) {
            reply.stallHalfway = true;
            respond(reply);
        };
    } else if (m_cutNextAnswer.remove(request.path)) {
        respond = [respond = std::move(respond)](FakeReply reply) {
            reply.cutUnlengthed = true;
            respond(reply);
        };
    } else if (const auto replaced = m_replacedNextAnswer.constFind(request.path);
               replaced != m_replacedNextAnswer.constEnd()) {
        // Sent when the route has answered, as a proxy forwards only once the backend is done.
        respond = [respond = std::move(respond), page = replaced.value()](const FakeReply&) { respond(page); };
        m_replacedNextAnswer.erase(replaced);
    }
}
