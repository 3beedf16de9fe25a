#include "QmlContextFakes.h"
#include "QuickTestLog.h"
#include <QApplication>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include "core/TextCollation.h"

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    // Each test file gets a fresh engine and fresh fakes, published under the
    // names the program gives its controllers.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        keepOtherThreadsOffTheQuickTestLog(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("textCollation"), new TextCollation(engine));
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        publishQmlContextFakes(engine, QStringLiteral(CASHIER_QML_TEST_SUPPORT_DIR "/TestControllers.qml"));
    }
};

// A widgets application, as Qt Labs Platform's tray icon and menus need off Windows.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "cashier_qml", nullptr, &setup);
}
#include "main.moc"
