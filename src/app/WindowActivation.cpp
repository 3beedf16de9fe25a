#include "WindowActivation.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace {

bool shownOnScreen(const QWindow* window)
{
    return window && window->isVisible() && window->visibility() != QWindow::Minimized
        && window->visibility() != QWindow::Hidden;
}

} // namespace

WindowActivation::WindowActivation(QWindow* mainWindow, QObject* parent)
    : QObject(parent)
    , m_mainWindow(mainWindow)
{
    if (!mainWindow)
        return;
    QGuiApplication::instance()->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &WindowActivation::onFocusWindowChanged);
    m_lastFocusWindow = QGuiApplication::focusWindow();
    // Shown already: the request waits inside Qt until the window is mapped.
    if (shownOnScreen(mainWindow))
        activateMainWindow("shown");
}

void WindowActivation::onFocusWindowChanged(QWindow* window)
{
    // A popup (a menu, the tray's) holds the keyboard by a grab and never took the focus: when it
    // goes, the focus is where it was, and the window that had it before still hands it back.
    if (window && window->type() != Qt::Popup)
        m_lastFocusWindow = window;
    m_keysAskedBy = nullptr;
}

void WindowActivation::activateMainWindow(const char* reason)
{
    if (!m_mainWindow || m_mainWindow->isActive() || !shownOnScreen(m_mainWindow))
        return;
    qInfo().noquote() << "Main window activation requested: reason=" << reason;
    m_mainWindow->requestActivate();
}

bool WindowActivation::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::KeyPress)
        return false;
    if (!watched->isWindowType())
        return false;
    auto* window = static_cast<QWindow*>(watched);
    switch (type) {
    case QEvent::Show:
        // Shown again from the tray or the taskbar, or the first time after the start.
        if (window == m_mainWindow)
            activateMainWindow("shown");
        break;
    case QEvent::Hide:
        // A window of the station that had the keyboard goes: the keyboard comes back here, not
        // to nothing.
        if (window != m_mainWindow && window == m_lastFocusWindow
            && (!QGuiApplication::focusWindow() || QGuiApplication::focusWindow() == window))
            activateMainWindow("window-closed");
        break;
    default:
        // Keys reach the window while it is not active only when nothing manages the focus: X
        // sends them to the window under the pointer. The main window takes what is typed into it
        // (the small windows beside it do not: a key over the floating window is not meant for it).
        if (window == m_mainWindow && m_keysAskedBy != window) {
            m_keysAskedBy = window;
            activateMainWindow("keys-without-activation");
        }
        break;
    }
    return false;
}
