#pragma once

#include <QMargins>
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
