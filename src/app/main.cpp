#include "core/QmlSelfCheck.h"

#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

int main(int argc, char *argv[])
{
    // The software scene graph needs no GPU API, so the UI runs on any counter PC.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    if (QCoreApplication::arguments().contains(QStringLiteral("--check-qml"))) {
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return runQmlSelfCheck();
    }

    QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("NorvalyTillmoroPro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.4"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/brand/app-icon.png")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QQmlApplicationEngine engine;
    engine.addImportPath(QString::fromLatin1(qmlImportPath));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(-1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QString::fromLatin1(appRootQmlUrl)));
    return QGuiApplication::exec();
}
