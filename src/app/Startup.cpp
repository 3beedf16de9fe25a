#include "Startup.h"

#include "BackendServices.h"
#include "BuildConfig.h"
#include "DesktopWiring.h"
#include "GroupBuyNoticeWiring.h"
#include "HotkeyWiring.h"
#include "NotificationPipeline.h"
#include "OrderWiring.h"
#include "SessionWiring.h"
#include "SmartScannerWiring.h"
#include "VoicePauseWiring.h"
#include "WindowActivation.h"
#include "ZelPushPolling.h"
#include "backend/AuthenticatedHttpClient.h"
#include "backend/LoginController.h"
#include "backend/QtHttpClient.h"
#include "backend/RefundGrant.h"
#include "backend/SecurityController.h"
#include "backend/TransactionRepository.h"
#include "core/AccessibilityActivationObserver.h"
#include "core/AccessibilityAnnouncer.h"
#include "core/AndroidAccessibilityInputTracker.h"
#include "core/CaretBlinkRest.h"
#include "core/Clock.h"
#include "core/ColorScheme.h"
#include "core/CoreLogging.h"
#include "core/DesktopIntegration.h"
#include "core/DesktopSingleInstanceServer.h"
#include "core/FileActionController.h"
#include "core/LocalNetworkMonitor.h"
#include "core/LogController.h"
#include "core/PermissionController.h"
#include "core/PersistentLog.h"
#include "core/PrivacyConsentController.h"
#include "core/QmlSelfCheck.h"
#include "core/QrCodeImageProvider.h"
#include "core/QtTranslations.h"
#include "core/ScheduledTaskRunner.h"
#include "core/TextCollation.h"
#include "core/UpdateController.h"
#include "core/WindowsHotkeyService.h"
#include "groupbuy/GroupBuyController.h"
#include "groupbuy/ZelDeviceIdentity.h"
#include "orders/OrderController.h"
#include "payment/CameraScanController.h"
#include "payment/CashierController.h"
#include "payment/FixedQrController.h"
#include "payment/PaymentController.h"
#include "payment/ScanController.h"
#include "payment/SerialScannerService.h"
#include "payment/UnknownPaymentStore.h"
#include "platform/AutoStartEntry.h"
#include "platform/DataProtection.h"
#include "platform/PlatformFactory.h"
#include "platform/SleepInhibitor.h"
#include "push/TransactionSubscriptionService.h"
#include "reminders/ComplaintController.h"
#include "reminders/ReminderCache.h"
#include "reminders/ReminderController.h"
#include "reminders/ReminderRepository.h"
#include "settings/OwnerOnlyFiles.h"
#include "settings/SavedAccountStore.h"
#include "settings/SettingsController.h"
#include "settings/SettingsDefaults.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "speech/FeedbackController.h"
#include "speech/VoicePackageController.h"
#include "voice/AiVoiceCommandController.h"
#include "voice/VoiceAssistantController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QMetaEnum>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

Q_IMPORT_QML_PLUGIN(MerloAppPlugin)

namespace {

const QString existingInstanceNotified = QStringLiteral("existing instance notified");
// A window that draws no first frame (no display, a failed scene graph) still starts its session; a
// loaded machine can take seconds to its first frame, which is then still first.
constexpr int firstFrameFallbackMs = 10000;

// True when another instance already runs in this session; it has been asked to come forward.
bool otherInstanceRuns(SingleInstanceMutex& mutex, const QString& endpointName)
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
bool endpointHandedOver(DesktopSingleInstanceServer& server, const QString& endpointName)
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

QString applicationStateName(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationSuspended:
        return QStringLiteral("suspended");
    case Qt::ApplicationHidden:
        return QStringLiteral("hidden");
    case Qt::ApplicationInactive:
        return QStringLiteral("inactive");
    case Qt::ApplicationActive:
        return QStringLiteral("active");
    }
    return QStringLiteral("unknown");
}

// The process's peak resident memory so far, as the system reports it; logged where the start-up
// log wants it, and not at all where the system does not say.
void logPeakMemory(const char* milestone)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            qInfo().noquote() << "Startup memory:" << milestone
                              << "peakRssKb=" << line.mid(6).trimmed().split(' ').constFirst();
            return;
        }
    }
}

// Root functions are called by name, queued; a missing one only draws Qt's own warning.
void invokeRoot(QQmlApplicationEngine& engine, const char* function)
{
    const QList<QObject*> roots = engine.rootObjects();
    if (!roots.isEmpty())
        QMetaObject::invokeMethod(roots.first(), function, Qt::QueuedConnection);
}

// The merchant sees the failure in a message box; support reads the same text in the log.
// Closing the box ends the program.
void reportUiLoadFailure(const QString& logDirectory)
{
    const QString title = QStringLiteral("NorvalyTillmoro启动失败");
    const QString text
        = QStringLiteral("Tillmoro主界面加载失败，程序无法启动。\n\n请将以下目录中的最新日志发送给技术支持：\n%1")
              .arg(QDir::toNativeSeparators(logDirectory));
    qCritical().noquote() << title << text;
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.raise();
    box.activateWindow();
    box.exec();
}

} // namespace

int runCashierApplication(int argc, char* argv[], const char* rootQmlUrl)
{
    QElapsedTimer startupClock;
    startupClock.start();
    applyProcessAppUserModelId();
    // The software scene graph needs no GPU API, so the UI runs on any counter PC.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // A widgets application: the tray icon and its menu, and the start-up failure box, are widgets on Linux.
    QApplication app(argc, argv);

    if (QCoreApplication::arguments().contains(QStringLiteral("--check-qml"))) {
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        // The window loads these by address the first time they are needed; they are checked as well.
        const QString module = QStringLiteral("qrc:/qt/qml/MerloApp/");
        return runQmlSelfCheck(QUrl(QString::fromLatin1(appRootQmlUrl)),
            { QUrl(module + QStringLiteral("pages/CashierPage.qml")),
                QUrl(module + QStringLiteral("window/TrayIcon.qml")),
                QUrl(module + QStringLiteral("window/MacMenuBar.qml")) });
    }

    SingleInstanceMutex singleInstanceMutex;
    const QString endpointName = singleInstanceServerName();
    if (otherInstanceRuns(singleInstanceMutex, endpointName))
        return 0;

    QFile::remove(startupLogFilePath());
    qInstallMessageHandler(installPersistentMessageHandler);
    qInfo() << "Startup milestone: application-created elapsedMs=" << startupClock.elapsed();

    auto* singleInstanceServer = new DesktopSingleInstanceServer(endpointName, &app);
    if (endpointHandedOver(*singleInstanceServer, endpointName))
        return 0;

    // Until the UI exists an activation is only remembered.
    bool activationPending = false;
    std::function<void()> activationHandler = [&activationPending] { activationPending = true; };
    QObject::connect(
        singleInstanceServer, &DesktopSingleInstanceServer::activationRequested, &app, [&activationHandler] {
            if (activationHandler)
                activationHandler();
        });

    QCoreApplication::setApplicationName(QStringLiteral("NorvalyTillmoroPro"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("NorvalyTillmoroPro"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.5.4"));
    QCoreApplication::setOrganizationName(QStringLiteral("Norvaly"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // One family that has both Chinese and Latin letters, the first one installed: mixed texts keep
    // one look, and no text pays for a per-script fallback search.
    QFont uiFont = QGuiApplication::font();
    uiFont.setFamilies({ QStringLiteral("Microsoft YaHei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Micro Hei") });
    QGuiApplication::setFont(uiFont);
    installQtChineseTranslations(app);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [](Qt::ApplicationState state) {
        qInfo().noquote() << "Application state changed:" << applicationStateName(state);
    });
    // Before the first window: screen grabs then show each of the station's windows as the screen does.
    const std::unique_ptr<QObject> windowColormapRule = PlatformFactory::createWindowColormapRule();
    DesktopSleepPrevention sleepPrevention(PlatformFactory::createSleepInhibitor());
    sleepPrevention.enable();
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app,
        [] { qInfo().noquote() << "Application shutdown started: pid=" << QCoreApplication::applicationPid(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &sleepPrevention, &DesktopSleepPrevention::disable);

    const QString logDirectory = defaultPersistentLogDirectory();
    setPersistentLogDirectory(logDirectory);
    // From here the log lines are written off the GUI thread, until every controller below is gone;
    // the quit writes what waits, after the shutdown line above.
    const ScopedPersistentLogWriter logWriter;
    qInfo().noquote() << "Persistent log directory:" << logDirectory;

    // Settings and the start-up snapshot.
    QSettings settings;
    SettingsStore settingsStore(&settings, QString());
    // A save killed midway leaves a readable copy of its file beside it; none can be under way yet.
    removeInterruptedSaves(settings.fileName());
    removeInterruptedSaves(settingsStore.configFilePath());
    // Before the first load, so the station runs on the defaults and the damaged file is kept now,
    // not first at the next save.
    const QString damagedSettingsCopy = settingsStore.setAsideDamagedFile();
    // The key behind the saved secrets is checked before any of them is read or written, so that a
    // damaged one is found here (and set aside) rather than by the first save, and can be said.
    const std::shared_ptr<DataProtection> dataProtection(PlatformFactory::createDataProtection());
    const bool protectionKeyDamaged = dataProtection->prepare() == DataProtection::KeyState::Damaged;
    PrivacyConsentController privacyConsentController(&settings);
    const SettingsRecord snapshot = settingsStore.load(defaultSettings());

    std::unique_ptr<BackendServices> services = createBackendServices(snapshot, &settings);
    qInfo() << "Startup milestone: services-built elapsedMs=" << startupClock.elapsed();

    // Controllers, in construction order; each is destroyed in reverse when this scope ends.
    SavedAccountStore savedAccountStore(&settings);
    LoginController loginController(services->authRepository(), &savedAccountStore);
    services->setSessionExpiredHandler([&loginController] { return loginController.restoreSession(); });
    loginController.setSessionRecoveryHandler(
        [&services] { return services->authenticatedClient()->recoverSession(); });
    LocalNetworkMonitor localNetworkMonitor;
    CashierController cashierController;
    // Support uploads go to the speech gateway's built-in address, never to an environment override.
    LogController logController(services->logFileStore(), QString(),
        QString::fromUtf8(BuildConfig::asrGatewayUrl).trimmed(),
        QString::fromUtf8(BuildConfig::asrGatewayToken).trimmed());
    PaymentController paymentController(services->paymentRepository(), &settings, services->backendClock());
    // Refunds wait for a fresh verification of the logged-in account (password or system check).
    RefundGrant refundGrant(
        services->tokenStore(), [&loginController] { return loginController.account(); }, &SystemClock::instance());
    loginController.setRefundGrant(&refundGrant);
    GroupBuyController groupBuyController(services->groupBuyRepository(), &settings);
    OrderController orderController(services->orderRepository(), services->printService());
    orderController.setRefundGrant(&refundGrant);
    FixedQrController fixedQrController(services->fixedQrClient(), services->tokenStore());
    QObject::connect(&loginController, &LoginController::accountChanged, &fixedQrController, &FixedQrController::reset);
    QObject::connect(
        &loginController, &LoginController::authenticatedChanged, &fixedQrController, &FixedQrController::reset);
    QObject::connect(
        &fixedQrController, &FixedQrController::authenticationExpired, &loginController, &LoginController::logout);
    CameraScanController cameraScanController;
    FileActionController fileActionController;
    PermissionController permissionController;
    ScanController scanController;
    SecurityController securityController(&settings);
    securityController.setRefundGrant(&refundGrant);
    SettingsController settingsController(&settingsStore, snapshot);
    if (!damagedSettingsCopy.isEmpty())
        settingsController.noteDamagedSettingsFile(damagedSettingsCopy);
    // The session, the remembered password and the reminder cache went with the key: the login form says why.
    if (protectionKeyDamaged)
        settingsController.noteDamagedProtectionKey();
    settingsController.setSystemDarkMode(isSystemColorSchemeDark());
    // Looks at no device and starts no listening here; the cashier page starts it later.
    AiVoiceCommandController aiVoiceCommandController(&settingsController, &privacyConsentController);
    UpdateController updateController(&settings);
    VoicePackageController voicePackageController(&settings);
    AndroidAccessibilityInputTracker androidAccessibilityInput;
    const std::unique_ptr<AutoStartEntry> autoStartEntry = PlatformFactory::createAutoStartEntry();
    DesktopWiring desktopWiring(settingsController, *autoStartEntry, QCoreApplication::applicationFilePath());
    desktopWiring.start(snapshot.desktopAutoStartEnabled());
    ScheduledTaskRunner* scheduledTaskRunner = new ScheduledTaskRunner(&settingsController, &app);
    FeedbackController feedbackController(&settingsController);
    // Order lists' repository (terminal 0) for the spoken statistics, as the order screens query.
    VoiceAssistantController voiceAssistantController(&settingsController, &paymentController,
        services->orderRepository(), &orderController, services->groupBuyRepository(), &groupBuyController,
        &feedbackController);
    installAssistantCommandHandler(aiVoiceCommandController, voiceAssistantController);
    // Customer reminders: the main API address is read once, here; the cache's default file lies
    // under the application's data folder, so the application names are set by now.
    ReminderRepository reminderRepository(services->tokenStore(), snapshot.apiBaseUrl());
    // The cache's file, its key and its checks wait for the first frame (or a first use before it):
    // the login screen shows no reminders.
    std::optional<ReminderCache> reminderCache;
    ReminderController reminderController(&reminderRepository, nullptr);
    reminderController.setCacheOpener(
        [&reminderCache, dataProtection] { return &reminderCache.emplace(QString(), dataProtection); });
    ComplaintController complaintController(services->complaintRepository());
    SerialScannerService serialScannerService(&scanController);
    TransactionSubscriptionService transactionSubscriptionService(
        snapshot.webSocketUrl(), services->tokenStore(), services->backendClock());
    WindowsHotkeyService windowsHotkeyService;
    HotkeyWiring hotkeyWiring(&settingsController, &windowsHotkeyService);

    // The notification pipeline: its stores exist before any connection.
    NotificationPipeline::Dependencies pipelineDependencies;
    pipelineDependencies.payment = &paymentController;
    pipelineDependencies.settingsController = &settingsController;
    pipelineDependencies.settingsStore = &settingsStore;
    pipelineDependencies.subscription = &transactionSubscriptionService;
    pipelineDependencies.isAuthenticated = [&loginController] { return loginController.isAuthenticated(); };
    pipelineDependencies.storeName = [&loginController] { return loginController.storeName(); };
    pipelineDependencies.speak = [&feedbackController](const QString& text) { return feedbackController.speak(text); };
    pipelineDependencies.speakStatus
        = [&feedbackController](const QString& text) { return feedbackController.speakGroupBuyStatus(text); };
    pipelineDependencies.printService = [&services] { return services->printService(); };
    pipelineDependencies.externalPushService = [&services] { return services->externalPushService(); };
    pipelineDependencies.fetchTransaction
        = [&services](qint64 orderId) { return services->paymentRepository()->fetchTransaction(orderId); };
    // The pipeline loads the saved store-platform push keys before its first mark.
    pipelineDependencies.groupBuy = &groupBuyController;
    pipelineDependencies.settings = &settings;
    // Store-platform push events: the station's push client id exists before the handlers.
    const QString zelPushClientId = ensureZelPushClientId(&settings);
    pipelineDependencies.speakGroupBuy
        = [&feedbackController](const QString& text) { return feedbackController.speakGroupBuy(text); };
    pipelineDependencies.permission = &permissionController;
    pipelineDependencies.zelPushClientId = zelPushClientId;
    pipelineDependencies.paymentReceived = [&reminderController](const QString& orderId, const QJsonObject& payment) {
        reminderController.handlePaymentReceived(orderId, payment);
    };
    pipelineDependencies.playReminderSound = [&feedbackController] { return feedbackController.playReminderSound(); };
    pipelineDependencies.speechPlaybackActive
        = [&feedbackController] { return feedbackController.speechPlaybackActive(); };
    NotificationPipeline notificationPipeline(std::move(pipelineDependencies), PipelineStores());
    GroupBuyNoticeWiring groupBuyNoticeWiring(transactionSubscriptionService, groupBuyController, notificationPipeline);
    ZelPushPolling zelPushPolling(groupBuyController, localNetworkMonitor, notificationPipeline, zelPushClientId);
    zelPushPolling.updateZelPushPolling();

    // A payment whose outcome is unknown outlives a quit and the session's end in the data folder.
    UnknownPaymentStore unknownPaymentStore;
    // Before the first find, so that a damaged file is set aside now and the cashier told where it is.
    const QString damagedUnknownPayments = unknownPaymentStore.setAsideDamagedFile();
    if (!damagedUnknownPayments.isEmpty())
        settingsController.noteDamagedUnknownPaymentStore(damagedUnknownPayments);
    // The counter sale's unknown pay, set aside as the group-buy controller was built.
    if (const QString damaged = groupBuyController.zelRetailDamagedUnknownPayCopy(); !damaged.isEmpty())
        settingsController.noteDamagedUnknownPaymentStore(damaged);
    // Wiring: session resets, subscription sync, the 30 s terminal check and session recovery.
    SessionWiring sessionWiring(loginController, paymentController, fixedQrController, settingsController,
        transactionSubscriptionService, notificationPipeline);
    sessionWiring.setOrderController(&orderController);
    sessionWiring.setGroupBuyController(&groupBuyController);
    sessionWiring.setReminderController(&reminderController);
    sessionWiring.setComplaintController(&complaintController);
    sessionWiring.setUnknownPaymentStore(&unknownPaymentStore);
    // An account switch, addition or logout must not cut a write in flight or a payment under way.
    sessionWiring.guardAccountSwitch([&services] { return services->hasPendingWriteRequests(); });
    // A kept session's first requests (the terminal check and list) wait for the first frame below.
    // Reminders follow the login, the collecting store and the saved switches.
    QObject::connect(&loginController, &LoginController::authenticatedChanged, &reminderController,
        [&loginController, &reminderController, &sessionWiring] {
            reminderController.setSessionActive(loginController.isAuthenticated());
            if (loginController.isAuthenticated() && !sessionWiring.reminderStoreId().isEmpty())
                reminderController.setCurrentStore(sessionWiring.reminderStoreId());
        });
    QObject::connect(&loginController, &LoginController::sessionRestored, &reminderController,
        [&reminderController, &sessionWiring] {
            reminderController.setSessionActive(true);
            if (!sessionWiring.reminderStoreId().isEmpty())
                reminderController.setCurrentStore(sessionWiring.reminderStoreId());
        });
    QObject::connect(&paymentController, &PaymentController::terminalChanged, &reminderController,
        [&reminderController, &sessionWiring] { reminderController.setCurrentStore(sessionWiring.reminderStoreId()); });
    QObject::connect(&settingsController, &SettingsController::settingsSaved, &reminderController,
        [&reminderController, &settingsController] {
            reminderController.setFeatureOptions(
                settingsController.reminderTasksEnabled(), settingsController.reminderSharedTasksEnabled());
        });
    reminderController.setFeatureOptions(snapshot.reminderTasksEnabled(), snapshot.reminderSharedTasksEnabled());
    reminderController.setCurrentStore(sessionWiring.reminderStoreId());
    reminderController.setSessionActive(loginController.isAuthenticated());
    QObject::connect(&reminderController, &ReminderController::reminderSpeechRequested, &notificationPipeline,
        &NotificationPipeline::queueReminderCue);
    QObject::connect(&feedbackController, &FeedbackController::speechPlaybackActiveChanged, &notificationPipeline,
        &NotificationPipeline::handleSpeechPlaybackActiveChanged);
    connectVoicePause(settingsController, feedbackController, aiVoiceCommandController);
    OrderWiring orderWiring(orderController, notificationPipeline, settingsStore, loginController,
        [&services] { return services->printService(); });
    orderWiring.setGroupBuyController(&groupBuyController);
    orderWiring.applyPrintSettings();
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &settingsController,
        [&settingsController](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                settingsController.setSystemDarkMode(isSystemColorSchemeDark());
        });
    // The print service follows what was saved to disk, not the controller's working copy.
    QObject::connect(
        &settingsController, &SettingsController::settingsSaved, &app, [&settingsStore, &services, &orderWiring] {
            services->reconfigurePrintService(settingsStore.load(defaultSettings()));
            orderWiring.applyPrintSettings();
        });
    QObject::connect(&settingsController, &SettingsController::settingsSaved, scheduledTaskRunner,
        &ScheduledTaskRunner::armScheduledTask);
    scheduledTaskRunner->armScheduledTask();
    QObject::connect(&settingsController, &SettingsController::settingsSaved, &app,
        [&settingsStore, &services] { services->reconfigureExternalPush(settingsStore.load(defaultSettings())); });
    transactionSubscriptionService.setNetworkAvailable(localNetworkMonitor.online());
    QObject::connect(&localNetworkMonitor, &LocalNetworkMonitor::onlineChanged, &transactionSubscriptionService,
        [&] { transactionSubscriptionService.setNetworkAvailable(localNetworkMonitor.online()); });
    // Hotkeys from the settings now and after every save.
    hotkeyWiring.start();
    QObject::connect(&serialScannerService, &SerialScannerService::errorOccurred, &app,
        [](const QString& message) { qWarning() << "Serial scanner error:" << message; });
    SmartScannerWiring smartScannerWiring(&settingsController, &serialScannerService);
    QObject::connect(&serialScannerService, &SerialScannerService::smartScannerReadyChanged, &smartScannerWiring,
        &SmartScannerWiring::onReadinessChanged);
    QObject::connect(&settingsController, &SettingsController::settingsSaved, &smartScannerWiring,
        &SmartScannerWiring::onSettingsSaved);
    smartScannerWiring.start();
    qInfo() << "Startup milestone: controllers-built elapsedMs=" << startupClock.elapsed();

    // UI engine.
    QQmlApplicationEngine engine;
    engine.addImportPath(QString::fromLatin1(qmlImportPath));
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &engine, [&engine] {
        for (QObject* root : engine.rootObjects())
            root->setProperty("closeAllowed", true);
    });
    engine.addImageProvider(QStringLiteral("qr"), new QrCodeImageProvider);
    AccessibilityAnnouncer accessibilityAnnouncer(engine);
    AccessibilityActivationObserver accessibilityObserver(engine.rootContext());
    accessibilityObserver.refresh();
    accessibilityObserver.install(250);
    // An idle station draws nothing: the caret rests after a spell without input.
    CaretBlinkRest caretBlinkRest;
    caretBlinkRest.install();
    qInfo() << "Startup milestone: engine-created elapsedMs=" << startupClock.elapsed();

    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("accessibilityAnnouncer"), &accessibilityAnnouncer);
    context->setContextProperty(QStringLiteral("aiVoiceCommandController"), &aiVoiceCommandController);
    context->setContextProperty(QStringLiteral("loginController"), &loginController);
    context->setContextProperty(QStringLiteral("localNetworkMonitor"), &localNetworkMonitor);
    context->setContextProperty(QStringLiteral("cashierController"), &cashierController);
    context->setContextProperty(QStringLiteral("complaintController"), &complaintController);
    context->setContextProperty(QStringLiteral("reminderController"), &reminderController);
    context->setContextProperty(QStringLiteral("logController"), &logController);
    context->setContextProperty(QStringLiteral("orderController"), &orderController);
    context->setContextProperty(QStringLiteral("groupBuyController"), &groupBuyController);
    context->setContextProperty(QStringLiteral("paymentController"), &paymentController);
    context->setContextProperty(QStringLiteral("fixedQrController"), &fixedQrController);
    context->setContextProperty(QStringLiteral("cameraScanController"), &cameraScanController);
    context->setContextProperty(QStringLiteral("fileActionController"), &fileActionController);
    context->setContextProperty(QStringLiteral("permissionController"), &permissionController);
    context->setContextProperty(QStringLiteral("privacyConsentController"), &privacyConsentController);
    context->setContextProperty(QStringLiteral("feedbackController"), &feedbackController);
    context->setContextProperty(QStringLiteral("scanController"), &scanController);
    context->setContextProperty(QStringLiteral("securityController"), &securityController);
    context->setContextProperty(QStringLiteral("serialScannerService"), &serialScannerService);
    context->setContextProperty(QStringLiteral("settingsController"), &settingsController);
    context->setContextProperty(QStringLiteral("updateController"), &updateController);
    context->setContextProperty(QStringLiteral("voicePackageController"), &voicePackageController);
    context->setContextProperty(QStringLiteral("voiceAssistantController"), &voiceAssistantController);
    context->setContextProperty(QStringLiteral("transactionSubscriptionService"), &transactionSubscriptionService);
    context->setContextProperty(QStringLiteral("androidAccessibilityInput"), &androidAccessibilityInput);
    context->setContextProperty(QStringLiteral("windowsHotkeyService"), &windowsHotkeyService);
    TextCollation textCollation;
    context->setContextProperty(QStringLiteral("textCollation"), &textCollation);
    context->setContextProperty(QStringLiteral("kioskModeEnabled"), snapshot.kioskModeEnabled());
    // Without a tray host the window minimises to the taskbar instead of vanishing.
    const bool systemTrayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    qInfo().noquote() << "System tray available:" << systemTrayAvailable;
    context->setContextProperty(QStringLiteral("systemTrayAvailable"), systemTrayAvailable);
    qInfo() << "Startup milestone: context-published elapsedMs=" << startupClock.elapsed();

    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        [logDirectory] {
            reportUiLoadFailure(logDirectory);
            QCoreApplication::exit(-1);
        },
        Qt::QueuedConnection);

    qInfo() << "Startup milestone: qml-load-start elapsedMs=" << startupClock.elapsed();
    const QUrl rootUrl(QString::fromLatin1(rootQmlUrl ? rootQmlUrl : appRootQmlUrl));
    {
        // Compiled on its own first, so the log tells type loading from object creation; the
        // engine reuses the compiled type, and the load only creates the window.
        const QQmlComponent rootComponent(&engine, rootUrl, QQmlComponent::PreferSynchronous);
        qInfo() << "Startup milestone: app-compiled elapsedMs=" << startupClock.elapsed();
        engine.load(rootUrl);
        qInfo() << "Startup milestone: qml-load-finished elapsedMs=" << startupClock.elapsed();
    }

    // The speech engine (audio back end, device scan) is readied once the window is up, not before
    // its first frame.
    QQuickWindow* window
        = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    // What the first frame does not need waits for it: the reminder cache, the window icon (image
    // plugins), the network backend (plugins and the system bus), a kept session's first requests (the
    // TLS library) and the speech engine's warm-up. Once, at the first frame or, for a window that
    // never draws one, a bounded wait later.
    bool afterFirstFrameDone = false;
    const auto afterFirstFrame
        = [&feedbackController, &localNetworkMonitor, &reminderController, &sessionWiring, &afterFirstFrameDone] {
              if (std::exchange(afterFirstFrameDone, true))
                  return;
              reminderController.openCache();
              QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/brand/app-icon.png")));
              localNetworkMonitor.followDefaultBackend();
              sessionWiring.start();
              feedbackController.warmUp();
          };
    if (window) {
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [&app, &startupClock, afterFirstFrame] {
                qInfo() << "Startup milestone: first-frame elapsedMs=" << startupClock.elapsed();
                logPeakMemory("first-frame");
                // The start-up's lines reach the file with the frame, not a batch delay later: a
                // start that stalls after its first frame leaves them, and the frame's time, on disk.
                flushPersistentLog();
                QTimer::singleShot(0, &app, afterFirstFrame);
            },
            Qt::SingleShotConnection);
        QTimer::singleShot(firstFrameFallbackMs, &app, afterFirstFrame);
    } else {
        QTimer::singleShot(0, &app, afterFirstFrame);
    }
    desktopWiring.afterLoad(&app, engine.rootObjects().isEmpty() ? nullptr : engine.rootObjects().first());
    const WindowActivation windowActivation(
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QWindow*>(engine.rootObjects().first()));

    hotkeyWiring.connectDispatch(
        [&engine] { return engine.rootObjects().isEmpty() ? nullptr : engine.rootObjects().first(); });

    const bool activationWasPending = activationPending;
    activationHandler = [&engine, &activationPending] {
        activationPending = false;
        if (engine.rootObjects().isEmpty()) {
            activationPending = true;
            return;
        }
        qCInfo(lcCore) << "single-instance activation: main window raised";
        invokeRoot(engine, "showMainWindow");
    };
    if (activationWasPending)
        QTimer::singleShot(0, &app, [&activationHandler] { activationHandler(); });

    const int code = QApplication::exec();
    qInfo() << "Application event loop exited: code=" << code;
    return code;
}
