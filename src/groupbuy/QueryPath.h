#pragma once

#include "backend/ApiRequest.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <utility>

using QueryItems = QList<std::pair<QString, QString>>;

// The path, "?" and the items in the given order, each key and value percent-encoded as a query
// component; the path alone when there are no items.
inline QString pathWithQuery(const QString& path, const QueryItems& items)
{
    if (items.isEmpty())
        return path;
    QStringList parts;
    for (const auto& [key, value] : items)
        parts.append(QString::fromUtf8(QUrl::toPercentEncoding(key)) + QLatin1Char('=')
            + QString::fromUtf8(QUrl::toPercentEncoding(value)));
    return path + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

// An id as one path segment: every byte outside letters, digits and "-._~" as %XX, so a slash
// inside it cannot reach another route. Empty when the trimmed id is.
inline QString pathSegment(const QString& id)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(id.trimmed()));
}

// A store-platform call as the repository's calls make it: a minute to answer, a body only when
// the method carries one.
inline ApiRequest storePlatformRequest(ApiRequest::Method method, const QString& path, const QJsonObject& body = {})
{
    ApiRequest request;
    request.method = method;
    request.path = path;
    request.timeoutMs = 60000;
    if (method != ApiRequest::Get)
        request.body = body;
    return request;
}
