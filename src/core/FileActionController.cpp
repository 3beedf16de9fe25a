/*
 * Carries out the UI's requests to show a file's folder, copy text and open web pages, and answers
 * each with whether it was handed on. Every link, the customer-service page included, passes
 * through openUrl() and its acceptedWebUrl() filter before the desktop sees it.
 */
#include "FileActionController.h"

#include "BuildConfig.h"
#include "platform/HiddenProcessLauncher.h"
#include "platform/PlatformFactory.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrlQuery>

namespace {

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

FileActionController::FileActionController(QObject* parent)
    : QObject(parent)
    , m_launcher(PlatformFactory::createHiddenProcessLauncher())
{
}

FileActionController::~FileActionController() = default;

bool FileActionController::revealFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // The file manager opens the folder that holds the item; the folder goes over as one argument.
    return m_launcher->startDetached(QStringLiteral("xdg-open"), { info.absolutePath() });
}

bool FileActionController::copyText(const QString& text)
{
    // The clipboard needs a GUI application object; the cast also gives null when there is no
    // application at all.
    if (text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

QUrl FileActionController::acceptedWebUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    QUrl url = QUrl::fromEncoded(trimmed.toUtf8(), QUrl::StrictMode);
    if (isWebScheme(url))
        return url;
    // A bare host or an address with unencoded characters, read the way a browser's address bar would.
    url = QUrl::fromUserInput(trimmed);
    return isWebScheme(url) ? url : QUrl();
}

bool FileActionController::openUrl(const QString& url)
{
    const QUrl accepted = acceptedWebUrl(url);
    if (accepted.isEmpty())
        return false;
    return QDesktopServices::openUrl(accepted);
}

bool FileActionController::openUrlInApp(const QString& url, const QString& title)
{
    Q_UNUSED(title);
    if (url.trimmed().isEmpty())
        return false;
    return openUrl(url);
}

QUrl FileActionController::customerServiceUrl()
{
    QUrl url(QString::fromUtf8(BuildConfig::customerServiceUrl));
    // Replaces any query the configured address already has. The name is percent-encoded so that
    // no character in it could end the parameter.
    url.setQuery(QStringLiteral("isFloat=false&robotName=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("NorvalyTillmoro"))));
    return url;
}

bool FileActionController::openCustomerService()
{
    return openUrlInApp(customerServiceUrl().toString(QUrl::FullyEncoded), QStringLiteral("NorvalyTillmoro客服"));
}
