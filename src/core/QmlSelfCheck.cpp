#include "QmlSelfCheck.h"

#include <QQmlComponent>
#include <QQmlEngine>

int runQmlSelfCheck(const QUrl& rootUrl, const QList<QUrl>& loadedLater)
{
    QQmlEngine engine;
    engine.addImportPath(QString::fromLatin1(qmlImportPath));
    QList<QUrl> urls { rootUrl };
    urls += loadedLater;
    for (const QUrl& url : std::as_const(urls)) {
        QQmlComponent component(&engine, url, QQmlComponent::PreferSynchronous);
        if (!component.isReady()) {
            qCritical().noquote() << "Cashier startup UI check failed:" << component.errorString();
            return 2;
        }
    }
    qInfo().noquote() << "Cashier startup UI check passed";
    return 0;
}
