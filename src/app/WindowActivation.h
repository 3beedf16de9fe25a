#pragma once

#include <QObject>
#include <QPointer>

class QWindow;

// Makes the station's window the active one when it shows, when keys reach it while it is not
// active, and when another window of the station that had the keyboard closes. A window manager would do that; without
// one (a kiosk session) nothing does, and a window that is never active has no window-context shortcuts and is not
// followed by a screen reader, which drops the focus events of a window that is not active, although X hands it the
// keys under the pointer.
class WindowActivation : public QObject {
    Q_OBJECT
public:
    explicit WindowActivation(QWindow* mainWindow, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activateMainWindow(const char* reason);
    void onFocusWindowChanged(QWindow* window);

    QPointer<QWindow> m_mainWindow;
    // The station's window (not a popup) that last had the keyboard; its closing hands it back.
    QPointer<QWindow> m_lastFocusWindow;
    // The main window's keys asked for its activation, until the focus moves.
    QPointer<QWindow> m_keysAskedBy;
};
