/*
 * Keeps the registered desktop shortcuts in step with the saved settings and routes a pressed one
 * to the UI. Registration begins with start(), dispatch with connectDispatch(), because the root
 * object exists only once the UI has loaded. A press arrives as an action name, is mapped to a
 * function name and is invoked on the root object through the event queue.
 */
#include "HotkeyWiring.h"

#include "core/WindowsHotkeyService.h"
#include "settings/SettingsController.h"

#include <QDebug>
#include <QMetaObject>

HotkeyWiring::HotkeyWiring(SettingsController* settings, WindowsHotkeyService* hotkeys, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_hotkeys(hotkeys)
{
}

void HotkeyWiring::start()
{
    registerFromSettings();
    connect(m_settings, &SettingsController::settingsSaved, this, &HotkeyWiring::registerFromSettings);
}

void HotkeyWiring::connectDispatch(std::function<QObject*()> rootObject)
{
    m_rootObject = std::move(rootObject);
    // Call this once: a second call would add a second connection, and one press would then run
    // its action twice.
    connect(m_hotkeys, &WindowsHotkeyService::activated, this, &HotkeyWiring::dispatch);
}

void HotkeyWiring::registerFromSettings()
{
    if (!m_hotkeys->registerShortcuts(m_settings->desktopShowWindowShortcut(), m_settings->desktopGroupBuyShortcut(),
            m_settings->desktopUnattendedVerifyShortcut(), m_settings->desktopBackgroundCouponVerifyShortcut(),
            m_settings->desktopAiVoiceShortcut(), m_settings->desktopRetailShortcut(),
            m_settings->crossProgramScanShortcut()))
        qWarning().noquote() << "Desktop hotkey registration failed:" << m_hotkeys->errorMessage();
}

const char* HotkeyWiring::rootFunctionFor(const QString& action)
{
    if (action == QLatin1String("groupBuyVerify"))
        return "quickCouponVerify";
    if (action == QLatin1String("unattendedVerify"))
        return "quickUnattendedVerify";
    if (action == QLatin1String("backgroundCouponVerify"))
        return "quickBackgroundCouponVerify";
    if (action == QLatin1String("aiVoice"))
        return "quickAiVoice";
    if (action == QLatin1String("retailCheckout"))
        return "quickRetailCheckout";
    if (action == QLatin1String("crossProgramScan"))
        return "quickCrossProgramScan";
    return "quickPayment";
}

void HotkeyWiring::dispatch(const QString& action)
{
    // Looked up at each press, so no root pointer is kept; a press without a root is dropped.
    QObject* root = m_rootObject ? m_rootObject() : nullptr;
    if (root)
        QMetaObject::invokeMethod(root, rootFunctionFor(action), Qt::QueuedConnection);
}
