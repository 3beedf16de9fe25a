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

namespace {

// The client geometry the window was given, none when it was left as it is.
std::optional<QRect> fitShownWindow(QWindow* window)
{
    if (!window || !window->isVisible() || window->visibility() != QWindow::Windowed || !window->screen())
        return std::nullopt;
    const std::optional<QRect> fitted
        = clientGeometryInside(window->geometry(), window->frameMargins(), window->screen()->availableGeometry());
    if (!fitted)
        return std::nullopt;
    // The window's own minimum would hold it at the size that does not fit.
    window->setMinimumSize(window->minimumSize().boundedTo(fitted->size()));
    window->setGeometry(*fitted);
    return fitted;
}

} // namespace

bool fitWindowIntoAvailableArea(QWindow* window)
{
    return fitShownWindow(window).has_value();
}

FirstPlacementFit::FirstPlacementFit(QWindow* window)
    : m_window(window)
{
    if (window) {
        m_seen = window->geometry();
        m_seenFrame = window->frameMargins();
    }
}

bool FirstPlacementFit::round()
{
    if (m_finished)
        return false;
    if (!m_window) {
        m_finished = true;
        return false;
    }
    QWindow* window = m_window;
    // Hidden, minimised, maximised or full screen: nothing to place now, nothing to compare.
    if (!window->isVisible() || window->visibility() != QWindow::Windowed)
        return false;
    const QRect now = window->geometry();
    const QMargins frame = window->frameMargins();
    // The window manager's placement moves the window as it frames it; a move without a change of
    // frame, or any resize, was made by someone else.
    if (now.size() != m_seen.size() || (now.topLeft() != m_seen.topLeft() && frame == m_seenFrame)) {
        m_finished = true;
        m_leftToTheUser = true;
        return false;
    }
    m_seenFrame = frame;
    const std::optional<QRect> fitted = fitShownWindow(window);
    // What the fit asked for is what the next round compares with, whenever the system applies it.
    m_seen = fitted.value_or(now);
    m_finished = fitted && !frame.isNull();
    return fitted.has_value();
}
