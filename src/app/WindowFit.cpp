#include "WindowFit.h"

#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

// The start of a span of `length` that lies inside [low, low + room), kept at `start` when it fits;
// a span longer than the room starts at its beginning.
int startInside(int start, int length, int low, int room)
{
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

std::optional<QRect> clientGeometryInside(const QRect& client, const QMargins& frame, const QRect& available)
{
    if (!client.isValid() || !available.isValid() || available.contains(client.marginsAdded(frame)))
        return std::nullopt;
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    const int width = std::max(1, std::min(client.width(), available.width() - frameWidth));
    const int height = std::max(1, std::min(client.height(), available.height() - frameHeight));
    const int frameX = startInside(client.x() - frame.left(), width + frameWidth, available.x(), available.width());
    const int frameY = startInside(client.y() - frame.top(), height + frameHeight, available.y(), available.height());
    const QRect fitted(frameX + frame.left(), frameY + frame.top(), width, height);
    if (fitted == client)
        return std::nullopt;
    return fitted;
}

bool fitWindowIntoAvailableArea(QWindow* window)
{
    if (!window || !window->isVisible() || window->visibility() != QWindow::Windowed || !window->screen())
        return false;
    const std::optional<QRect> fitted
        = clientGeometryInside(window->geometry(), window->frameMargins(), window->screen()->availableGeometry());
    if (!fitted)
        return false;
    // The window's own minimum would hold it at the size that does not fit.
    window->setMinimumSize(window->minimumSize().boundedTo(fitted->size()));
    window->setGeometry(*fitted);
    return true;
}
