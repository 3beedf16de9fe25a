// The store platform's push event queue of this station: fetching a batch and acknowledging one event.
#include "GroupBuyRepository.h"

#include <QJsonObject>
#include <QUrl>

namespace {

const QString eventsPath = QStringLiteral("api/open/v1/push/events");
const QString clientIdHeader = QStringLiteral("X-Open-Client-Id");
const QString clientIdInvalid = QStringLiteral("Zelmart推送客户端编号无效");
const QString eventIdInvalid = QStringLiteral("Zelmart推送事件编号无效");

// Leaves only letters, digits and "-._~" as they are, so an id holding "&" or "/" cannot add a
// query item or a path level: "a&b" becomes "a%26b".
QString percentEncoded(const QString& text)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

ApiRequest pollRequest(const QString& clientId, int limit)
{
    ApiRequest request;
    request.method = ApiRequest::Get;
    // Both values go into one arg call, which fills the markers in a single pass. With chained
    // calls the "%20" of an encoded space would itself be taken for a marker. The limit is held to
    // 1..100, so 0 asks for 1 and 500 for 100.
    request.path = QStringLiteral("%1?%2").arg(eventsPath,
        QStringLiteral("clientId=%1&limit=%2").arg(percentEncoded(clientId), QString::number(qBound(1, limit, 100))));
    // The header takes the trimmed id unencoded; only the query needs the encoded form.
    request.headers.insert(clientIdHeader, clientId);
    return request;
}

} // namespace

ApiResult GroupBuyRepository::pollZelPushEvents(
    const QString& clientId, int limit, const QString& account, const QString& password)
{
    const QString id = clientId.trimmed();
    if (id.isEmpty())
        return localErrorResult(clientIdInvalid);
    return sendZelAuthenticated(pollRequest(id, limit), account, password);
}

void GroupBuyRepository::pollZelPushEventsAsync(const QString& clientId, int limit, const QString& account,
    const QString& password, QObject* context, Callback callback)
{
    const QString id = clientId.trimmed();
    if (id.isEmpty()) {
        // Runs before this method returns and without looking at context, so the caller must be
        // ready for its callback during the call.
        callback(localErrorResult(clientIdInvalid));
        return;
    }
    sendZelAuthenticatedAsync(pollRequest(id, limit), account, password, context, std::move(callback));
}

ApiResult GroupBuyRepository::ackZelPushEvent(
    const QString& eventId, const QString& clientId, const QString& account, const QString& password)
{
    const QString event = eventId.trimmed();
    const QString client = clientId.trimmed();
    // The event is checked first, so its message wins when both ids are blank.
    if (event.isEmpty())
        return localErrorResult(eventIdInvalid);
    if (client.isEmpty())
        return localErrorResult(clientIdInvalid);
    // No idempotency key: the frame never sends it twice, and a lost acknowledgement only means
    // the platform offers the event again.
    ApiRequest request;
    request.method = ApiRequest::Post;
    request.path = QStringLiteral("%1/%2/ack").arg(eventsPath, percentEncoded(event));
    request.headers.insert(clientIdHeader, client);
    request.body = QJsonObject { { QStringLiteral("clientId"), client } };
    return sendZelAuthenticated(request, account, password);
}
