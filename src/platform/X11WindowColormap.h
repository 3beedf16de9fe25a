#pragma once

#include <QObject>

#include <xcb/xcb.h>

class QWindow;

// Gives each window of the program that uses its screen's own visual the screen's default colormap.
// Qt makes a colormap of its own for its windows. Screen grabs that read the screen colormap by
// colormap (xwd -root, ImageMagick's import, Java's screen capture) then read a window that lies
// wholly inside another of the program's windows through the outer one, and the server answers
// that covered part with black: the reminder alert over the station's window was black in every
// such grab while the screen showed it. With the screen's colormap the grab reads the screen itself.
class X11WindowColormap final : public QObject {
    Q_OBJECT
public:
    // The connection is the application's own (not owned). Windows that exist get the colormap at
    // once, later ones as their native window is made.
    explicit X11WindowColormap(xcb_connection_t* connection, QObject* parent = nullptr);

    // The screen's default colormap for the window when it is on that screen's visual and has
    // another colormap; true when it was changed.
    static bool useScreenColormap(xcb_connection_t* connection, xcb_window_t window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWindow* window) const;

    xcb_connection_t* m_connection = nullptr;
};
