#pragma once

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
