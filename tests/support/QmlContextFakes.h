#pragma once

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QUrl>

// Loads a QML file of fakes and publishes each of its own properties as a root-context
// property of the same name, the way start-up publishes the real controllers.
inline void publishQmlContextFakes(QQmlEngine* engine, const QString& qmlFile)
{
    QQmlComponent component(engine, QUrl::fromLocalFile(qmlFile));
    QObject* fakes = component.create();
    if (!fakes) {
        qFatal("QML test fakes failed to load from %s: %s", qPrintable(qmlFile), qPrintable(component.errorString()));
        return;
    }
    fakes->setParent(engine);
    const QMetaObject* meta = fakes->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        engine->rootContext()->setContextProperty(QString::fromLatin1(property.name()), property.read(fakes));
    }
}
