#pragma once

#include <QObject>
#include <QString>

#include <functional>

class SettingsController;
class WindowsHotkeyService;

// Registers the global hotkeys from the settings (at start and after every save) and turns
// each pressed hotkey into a call of the UI root's quick-action function.
class HotkeyWiring : public QObject {
    Q_OBJECT
public:
    HotkeyWiring(SettingsController* settings, WindowsHotkeyService* hotkeys, QObject* parent = nullptr);

    // The first registration and the re-registration after each settings save.
    void start();
    // Once the UI is loaded: pressed hotkeys call functions of the object rootObject returns.
    void connectDispatch(std::function<QObject*()> rootObject);

    void registerFromSettings();
    void dispatch(const QString& action);

    // "quickCouponVerify" for "groupBuyVerify", …; anything unknown is "quickPayment".
    static const char* rootFunctionFor(const QString& action);

private:
    SettingsController* m_settings;
    WindowsHotkeyService* m_hotkeys;
    std::function<QObject*()> m_rootObject;
};
