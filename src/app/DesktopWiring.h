#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class AutoStartEntry;
class FirstPlacementFit;
class SettingsController;
class QWindow;

// Ties the desktop integration into the running station: auto-start follows the saved setting,
// and once the UI has loaded every window gets the application identity and the start-up prompt
// plays.
class DesktopWiring : public QObject {
    Q_OBJECT
public:
    DesktopWiring(
        SettingsController& settings, AutoStartEntry& autoStart, const QString& programPath, QObject* parent = nullptr);
    ~DesktopWiring() override;

    // Applies the auto-start setting read at start and follows every later save.
    void start(bool autoStartEnabled);
    // Window identity at once and again at 0, 500 and 1500 ms and on every focus change; the root
    // window's fit at windowFitRoundsMs; the prompt after promptDelayMs, owned by promptOwner, when
    // there is a root window.
    void afterLoad(QObject* promptOwner, QObject* rootWindow);

    int promptDelayMs = 1500;
    // When the main window's fit rounds run, in ms after the load.
    QList<int> windowFitRoundsMs { 0, 500, 1500 };

private:
    void onSettingsSaved();
    void onFocusWindowChanged(QWindow* window);
    void fitWindowRound(QWindow* window);

    SettingsController& m_settings;
    AutoStartEntry& m_autoStart;
    QString m_programPath;
    std::unique_ptr<FirstPlacementFit> m_windowFit;
};
