/*
 * Moves windows of the program from a colormap of their own to their screen's default one. The
 * constructor installs an application-wide event filter and handles the windows that already have
 * a native handle; the filter handles later ones when their platform surface is created. Both
 * paths go through apply, which logs a change.
 */
#include "X11WindowColormap.h"

#include "PlatformLogging.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <cstdlib>

X11WindowColormap::X11WindowColormap(xcb_connection_t* connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    QGuiApplication::instance()->installEventFilter(this);
    const auto windows = QGuiApplication::allWindows();
    for (QWindow* window : windows) {
        // In apply, winId() would force a native window into being, so windows without one wait
        // for their SurfaceCreated event.
        if (window->handle())
            apply(window);
    }
}

bool X11WindowColormap::useScreenColormap(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    if (!attributes)
        return false;
    const xcb_visualid_t visual = attributes->visual;
    const xcb_colormap_t colormap = attributes->colormap;
    std::free(attributes);
    // A window on another visual (an ARGB one, a GL one) needs a colormap of that visual.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) {
        const xcb_screen_t* screen = it.data;
        if (screen->root_visual != visual)
            continue;
        // False here means that nothing had to change, and no request is sent.
        if (colormap == screen->default_colormap)
            return false;
        const uint32_t values[] = { screen->default_colormap };
        xcb_change_window_attributes(connection, window, XCB_CW_COLORMAP, values);
        xcb_flush(connection);
        return true;
    }
    return false;
}

void X11WindowColormap::apply(QWindow* window) const
{
    if (useScreenColormap(m_connection, xcb_window_t(window->winId())))
        qCDebug(lcPlatform).noquote() << "X11 window colormap: screen default window=" << window->objectName();
}

bool X11WindowColormap::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::PlatformSurface && watched->isWindowType()
        && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated)
        apply(static_cast<QWindow*>(watched));
    // Returning false lets the event travel on to its window; the filter only watches.
    return false;
}
