#include "QmlContextFakes.h"
#include "ShellFixture.h"
#include "TestFolders.h"

#include <QApplication>
#include <QDir>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

namespace {
TestFolders* folders = nullptr;
int engineCount = 0;
} // namespace

// Every test file gets a fresh engine with its own backend, settings files and
// controllers. Controllers of areas that are not built yet are QML stand-ins
// from support/PendingControllers.qml, published under the same names.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        const QString config = folders->configHome() + QStringLiteral("/engine-%1").arg(++engineCount);
        QDir().mkpath(config);
        auto* fixture = new ShellFixture(*engine, config);
        if (!fixture->isReady())
            qFatal("The fake merchant backend did not start");

        publishQmlContextFakes(engine, QStringLiteral(CASHIER_QML_CASHIER_SUPPORT_DIR "/PendingControllers.qml"));
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestFolders testFolders;
    folders = &testFolders;
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "cashier_page_qml", nullptr, &setup);
}
#include "main.moc"
