#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>

#include <optional>

class QWindow;

// Where a window's client area goes so that its frame (title bar and borders) lies inside the
// screen's available area: made no larger than that area leaves room for, and moved inside it.
// None when the frame already lies inside, or when there is no area to fit.
std::optional<QRect> clientGeometryInside(const QRect& client, const QMargins& frame, const QRect& available);

// A window opened at the screen's available size is that size without its frame, so the frame
// reaches under a taskbar or off the screen's edge. Fits a shown, normal (not maximised, not full
// screen) window's frame into its screen's available area, lowering its minimum size as far as
// that needs. True when the window was moved or resized.
bool fitWindowIntoAvailableArea(QWindow* window);

// The fit of a window's first placement, in rounds while the window manager frames and places it.
// The window's geometry when this is made is the program's own; a resize, or a move that does not
// come with the window manager's frame, made by anyone else after that (a user's drag, a test) ends
// the fit, so that no later round undoes it. A fit made once the frame is known ends it too.
class FirstPlacementFit {
public:
    explicit FirstPlacementFit(QWindow* window);

    // One round: true when it moved or resized the window.
    bool round();
    bool finished() const { return m_finished; }
    // The round that ended the fit found the window resized or moved by someone else.
    bool leftToTheUser() const { return m_leftToTheUser; }

private:
    QPointer<QWindow> m_window;
    QRect m_seen;
    QMargins m_seenFrame;
    bool m_finished = false;
    bool m_leftToTheUser = false;
};
