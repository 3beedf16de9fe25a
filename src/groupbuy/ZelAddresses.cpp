/*
 * Builds the API and admin addresses by setting a fixed path on one origin, which is worked out
 * anew at each call.
 */
#include "ZelAddresses.h"

#include "BuildConfig.h"

namespace {

QUrl originOf(const QUrl& url)
{
    QUrl origin;
    origin.setScheme(url.scheme());
    origin.setHost(url.host());
    // An address without a port gives -1, which setPort takes as no port.
    origin.setPort(url.port());
    return origin;
}

QUrl withPath(QUrl url, const QString& path)
{
    url.setPath(path);
    return url;
}

} // namespace

QUrl zelStoreOrigin()
{
    const QString text = qEnvironmentVariable("NORVALY_STORE_PLATFORM_URL").trimmed();
    if (!text.isEmpty()) {
        const QUrl url = QUrl::fromUserInput(text, QString(), QUrl::DefaultResolution);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            return originOf(url);
    }
    return originOf(QUrl(QString::fromUtf8(BuildConfig::storePlatformUrl)));
}

QUrl zelStoreApiBaseUrl()
{
    return withPath(zelStoreOrigin(), QStringLiteral("/zel-api/"));
}

QUrl zelAdminLoginUrl()
{
    return withPath(zelStoreOrigin(), QStringLiteral("/zel-admin/open-login"));
}
