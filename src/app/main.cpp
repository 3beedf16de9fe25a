#include "core/CoreLogging.h"
#include "core/DesktopSingleInstanceServer.h"
#include "core/PersistentLog.h"
#include "core/QmlSelfCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

namespace {

const QString existingInstanceNotified = QStringLiteral("existing instance notified");

// True when another instance already runs in this session; it has been asked to come forward.
bool otherInstanceRuns(SingleInstanceMutex &mutex, const QString &endpointName)
{
    QString error;
    if (!createSingleInstanceMutex(mutex, &error)) {
        qWarning().noquote() << "Desktop single instance mutex unavailable:" << error;
        return false;
    }
    if (!mutex.alreadyExists)
        return false;
    // The first instance may still be starting; whether it answers or not, this start ends.
    notifyRunningInstanceWithRetry(endpointName, 15, 200);
    return true;
}

// True when the endpoint showed that another instance runs and has been notified.
bool endpointHandedOver(DesktopSingleInstanceServer &server, const QString &endpointName)
{
    QString error;
    if (!server.listen(&error)) {
        if (error == existingInstanceNotified)
            return true;
        if (notifyRunningInstanceWithRetry(endpointName, 3, 150))
            return true;
    }
    if (!error.isEmpty() && error != existingInstanceNotified)
        qWarning().noquote() << "Desktop single instance server unavailable:" << error;
    return false;
}

void bringToFront(QObject *root)
{
    auto *window = qobject_cast<QWindow *>(root);
    if (!window)
        return;
    qCInfo(lcCore) << "single-instance activation: main window raised";
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer startupClock;
    startupClock.start();
    // The software scene graph needs no GPU API, so the UI runs on any counter PC.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);

    if (QCoreApplication::arguments().contains(QStringLiteral("--check-qml"))) {
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return runQmlSelfCheck();
    }

    SingleInstanceMutex singleInstanceMutex;
    const QString endpointName = singleInstanceServerName();
    if (otherInstanceRuns(singleInstanceMutex, endpointName))
        return 0;

    QFile::remove(startupLogFilePath());
    qInstallMessageHandler(installPersistentMessageHandler);
    qInfo() << "Startup milestone: application-created elapsedMs=" << startupClock.elapsed();

    DesktopSingleInstanceServer singleInstanceServer(endpointName, &app);
    if (endpointHandedOver(singleInstanceServer, endpointName))
        return 0;

    // Until the UI exists an activation is only remembered.
    bool activationPending = false;
    std::function<void()> activationHandler = [&activationPending] { activationPending = true; };
    QObject::connect(&singleInstanceServer, &DesktopSingleInstanceServer::activationRequested, &app,
                     [&activationHandler] {
                         if (activationHandler)
                             activationHandler();
                     });

    QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("NorvalyTillmoroPro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.4"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/brand/app-icon.png")));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const QString logDirectory
        = QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("logs"));
    setPersistentLogDirectory(logDirectory);
    qInfo().noquote() << "Persistent log directory:" << logDirectory;

    QQmlApplicationEngine engine;
    engine.addImportPath(QString::fromLatin1(qmlImportPath));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(-1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QString::fromLatin1(appRootQmlUrl)));

    activationHandler = [&engine, &activationPending] {
        activationPending = false;
        const QList<QObject *> roots = engine.rootObjects();
        if (roots.isEmpty()) {
            activationPending = true;
            return;
        }
        bringToFront(roots.first());
    };
    if (activationPending)
        QTimer::singleShot(0, &app, [&activationHandler] { activationHandler(); });

    return QGuiApplication::exec();
}
