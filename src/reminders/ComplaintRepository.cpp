/*
 * Turns each complaint operation into one request and hands the client's result back unchanged.
 * Operations that name the complaint in the path encode its id first and send nothing when that
 * yields no usable segment; reply and completeWithProcess carry the id in the JSON body instead
 * and need no such check. Everything passes through send(), which sets the time limit and copes
 * with a missing client.
 */
#include "ComplaintRepository.h"

#include "backend/HttpClient.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr int complaintTimeoutMs = 60000;

// The common answer for a missing client and for an unusable id: a default result, with no request
// made.
ApiResult notSent()
{
    return ApiResult();
}

} // namespace

ComplaintRepository::ComplaintRepository(HttpClient* client)
    : m_client(client)
{
}

QString ComplaintRepository::pathSegment(const QString& complaintId)
{
    if (complaintId.isEmpty() || complaintId == QLatin1String(".") || complaintId == QLatin1String(".."))
        return {};
    // A slash is encoded too, so "a/b" becomes "a%2Fb" and stays one segment. Dots are not
    // encoded, which is why "." and ".." have to be refused above.
    return QString::fromLatin1(QUrl::toPercentEncoding(complaintId));
}

ApiResult ComplaintRepository::send(int method, const QString& path, const QJsonObject& body)
{
    if (!m_client)
        return notSent();
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.body = body;
    request.timeoutMs = complaintTimeoutMs;
    return m_client->send(request);
}

ApiResult ComplaintRepository::list(int status, int pageNum)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("status"), QString::number(status));
    query.addQueryItem(QStringLiteral("pageNum"), QString::number(pageNum));
    // For status -1 and page 1 the path is complaint/list?status=-1&pageNum=1.
    return send(ApiRequest::Get, QStringLiteral("complaint/list?") + query.toString(QUrl::FullyEncoded));
}

ApiResult ComplaintRepository::detail(const QString& complaintId)
{
    const QString segment = pathSegment(complaintId);
    if (segment.isEmpty())
        return notSent();
    return send(ApiRequest::Get, QStringLiteral("complaint/%1/detail").arg(segment));
}

ApiResult ComplaintRepository::image(const QString& complaintId, const QString& url)
{
    const QString segment = pathSegment(complaintId);
    if (segment.isEmpty())
        return notSent();
    QString path = QStringLiteral("complaint/%1/image").arg(segment);
    const QString trimmedUrl = url.trimmed();
    // Added with += because a second arg() would take the "%2F" of an encoded id for place marker
    // %2. The whole address is encoded, so its own "?" and "&" stay inside the one parameter.
    if (!trimmedUrl.isEmpty())
        path += QStringLiteral("?url=") + QString::fromLatin1(QUrl::toPercentEncoding(trimmedUrl));
    return send(ApiRequest::Get, path);
}

ApiResult ComplaintRepository::uploadImage(const QString& complaintId, const QString& imageBase64)
{
    const QString segment = pathSegment(complaintId);
    if (segment.isEmpty())
        return notSent();
    return send(ApiRequest::Post, QStringLiteral("complaint/%1/image").arg(segment),
        QJsonObject { { QStringLiteral("image"), imageBase64 } });
}

ApiResult ComplaintRepository::reply(const QString& complaintId, const QString& content, const QJsonArray& imageList)
{
    return send(ApiRequest::Post, QStringLiteral("complaint/reply"),
        QJsonObject { { QStringLiteral("id"), complaintId }, { QStringLiteral("content"), content },
            { QStringLiteral("imageList"), imageList } });
}

ApiResult ComplaintRepository::complete(const QString& complaintId)
{
    const QString segment = pathSegment(complaintId);
    if (segment.isEmpty())
        return notSent();
    return send(ApiRequest::Post, QStringLiteral("complaint/%1/complete").arg(segment), QJsonObject {});
}

ApiResult ComplaintRepository::completeWithProcess(
    const QString& complaintId, const QString& content, const QString& processCode, const QJsonArray& imageList)
{
    return send(ApiRequest::Post, QStringLiteral("complaint/complete"),
        QJsonObject { { QStringLiteral("id"), complaintId }, { QStringLiteral("content"), content },
            { QStringLiteral("processCode"), processCode }, { QStringLiteral("imageList"), imageList } });
}

ApiResult ComplaintRepository::needReplyCount()
{
    return send(ApiRequest::Get, QStringLiteral("complaint/need-reply"));
}
