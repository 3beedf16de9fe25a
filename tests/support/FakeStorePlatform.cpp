/*
 * Decides how a request is answered before its route gets a say. filterAnswer looks at the path's
 * tables in a fixed order, dropped, then scripted, then replaced after handling, and returns true
 * when it has answered by itself. Whatever the answer, it passes one wrapper that queues it while
 * the path is held, and releaseHeld empties that queue. The query methods read back what the
 * backend recorded.
 */
#include "FakeStorePlatform.h"

#include <QUrlQuery>

#include <memory>

FakeStorePlatform::FakeStorePlatform(QObject* parent)
    : StorePlatformServer(std::make_unique<FakeBackend>(), parent)
{
}

void FakeStorePlatform::scriptReply(const QString& apiPath, const FakeReply& reply)
{
    m_scripts[apiPath].append(reply);
}

void FakeStorePlatform::scriptRejection(const QString& apiPath, const QString& message, int httpStatus)
{
    scriptReply(apiPath, rejection(message, httpStatus));
}

void FakeStorePlatform::releaseHeld()
{
    // Holds are lifted and the queue is emptied before the first respond call, so a callback that
    // brings new answers or holds cannot change the list being walked.
    m_heldPaths.clear();
    const auto held = std::exchange(m_held, {});
    for (const auto& [reply, respond] : held)
        respond(reply);
}

bool FakeStorePlatform::filterAnswer(const QString& apiPath, const RecordedRequest&, Responder& respond)
{
    // A held path keeps whatever answer comes, scripted or the route's own; the route's handler may
    // itself hold the path, so it is asked once the answer is there.
    respond = [this, apiPath, respond = std::move(respond)](const FakeReply& reply) {
        if (m_heldPaths.contains(apiPath))
            m_held.append({ reply, respond });
        else
            respond(reply);
    };
    if (m_droppedPaths.contains(apiPath)) {
        FakeReply reply;
        reply.closeConnection = true;
        respond(reply);
        return true;
    }
    if (auto it = m_scripts.find(apiPath); it != m_scripts.end() && !it->isEmpty()) {
        respond(it->takeFirst());
        return true;
    }
    if (auto after = m_afterScripts.find(apiPath); after != m_afterScripts.end() && !after->isEmpty()) {
        // The route still handles the request; its answer is swapped on the way out.
        const FakeReply replacement = after->takeFirst();
        // The replacement is used up when the request arrives, not when the route answers. It
        // leaves through the holding wrapper captured here, so a held path queues the replacement.
        respond = [respond = std::move(respond), replacement](const FakeReply&) { respond(replacement); };
    }
    return false;
}

QList<RecordedRequest> FakeStorePlatform::requestsTo(const QString& apiPath) const
{
    return backend().requestsTo(StorePlatformServer::apiPath(apiPath));
}

QStringList FakeStorePlatform::requestedApiPaths() const
{
    QStringList paths;
    for (const RecordedRequest& request : backend().requests())
        paths.append(request.path.mid(QStringLiteral("/zel-api/").size()));
    return paths;
}

QStringList FakeStorePlatform::orderQueries() const
{
    QStringList queries;
    for (const RecordedRequest& request : requestsTo(QStringLiteral("api/open/v1/orders"))) {
        if (request.method == "GET")
            queries.append(QUrlQuery(request.query).toString(QUrl::FullyDecoded));
    }
    return queries;
}
