#include "DesktopWiring.h"

#include "WindowFit.h"
#include "core/DesktopIntegration.h"
#include "settings/SettingsController.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

DesktopWiring::DesktopWiring(
    SettingsController& settings, AutoStartEntry& autoStart, const QString& programPath, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_autoStart(autoStart)
    , m_programPath(programPath)
{
}

DesktopWiring::~DesktopWiring() = default;

void DesktopWiring::start(bool autoStartEnabled)
{
    syncDesktopAutoStart(m_autoStart, autoStartEnabled, m_programPath);
    connect(&m_settings, &SettingsController::settingsSaved, this, &DesktopWiring::onSettingsSaved);
}

void DesktopWiring::onSettingsSaved()
{
    syncDesktopAutoStart(m_autoStart, m_settings.desktopAutoStartEnabled(), m_programPath);
}

void DesktopWiring::afterLoad(QObject* promptOwner, QObject* rootWindow)
{
    // Windows without a native handle yet are caught by the later rounds and the focus changes.
    applyAppIdentityToAllWindows();
    for (const int delayMs : { 0, 500, 1500 })
        QTimer::singleShot(delayMs, this, &applyAppIdentityToAllWindows);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::focusWindowChanged, this, &DesktopWiring::onFocusWindowChanged);
    if (!rootWindow)
        return;
    // The window manager frames the window after it is shown, so its frame is known only on a later
    // round; a round whose frame fits does nothing. The fit is for the window's first placement: a
    // resize or move after the show ends it (FirstPlacementFit says how it tells).
    auto* window = qobject_cast<QWindow*>(rootWindow);
    if (window) {
        m_windowFit = std::make_unique<FirstPlacementFit>(window);
        for (const int delayMs : std::as_const(windowFitRoundsMs))
            QTimer::singleShot(delayMs, this, [this, window = QPointer<QWindow>(window)] { fitWindowRound(window); });
    }
    const QPointer<QObject> owner(promptOwner);
    const QPointer<QObject> root(rootWindow);
    QTimer::singleShot(promptDelayMs, this, [owner, root] {
        if (root)
            playDesktopStartupPrompt(owner.data(), root.data());
    });
}

void DesktopWiring::fitWindowRound(QWindow* window)
{
    if (!window || !m_windowFit || m_windowFit->finished())
        return;
    const QRect before = window->frameGeometry();
    if (m_windowFit->round())
        qInfo().noquote() << "Main window fitted into the screen's available area: frame" << before << "->"
                          << window->frameGeometry() << "available" << window->screen()->availableGeometry();
    else if (m_windowFit->leftToTheUser())
        qInfo().noquote() << "Main window fit ended: resized or moved after it was shown, frame" << before;
}

void DesktopWiring::onFocusWindowChanged(QWindow* window)
{
    applyWindowAppIdentity(window);
    applyAppIdentityToAllWindows();
}
