#include "QmlSelfCheck.h"

#include <QQmlComponent>
#include <QQmlEngine>

int runQmlSelfCheck(const QUrl& rootUrl)
{
    QQmlEngine engine;
    engine.addImportPath(QString::fromLatin1(qmlImportPath));
    QQmlComponent component(&engine, rootUrl, QQmlComponent::PreferSynchronous);
    if (component.isReady()) {
        qInfo().noquote() << "Cashier startup UI check passed";
        return 0;
    }
    qCritical().noquote() << "Cashier startup UI check failed:" << component.errorString();
    return 2;
}
