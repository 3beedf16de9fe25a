/*
 * Docks a window at the left or right edge of a monitor and keeps it inside the margins. Sizes
 * below 1 count as 1, while a display mode without pixels gives no result. normalizedEdge prepares
 * a saved edge, so that placeAtScreenEdge does not pick the nearer one.
 */
#include "WindowEdgePlacement.h"

#include <algorithm>

std::optional<EdgePlacement> placeAtScreenEdge(const EdgePlacementInput& input)
{
    const qint64 physW = input.physical.width();
    const qint64 physH = input.physical.height();
    if (physW <= 0 || physH <= 0)
        return std::nullopt;

    const int monX = input.monitor.x();
    const int monY = input.monitor.y();
    const int monW = std::max(1, input.monitor.width());
    const int monH = std::max(1, input.monitor.height());
    const int winW = std::max(1, input.window.width());
    const int winH = std::max(1, input.window.height());

    // The margin is given in physical pixels; a scaled desktop measures the monitor in fewer units.
    const qint64 m = std::max(input.margin, 0);
    // Rounded scaling: margin 12 on a 1280-unit, 1920-pixel monitor gives (15360 + 960) / 1920 =
    // 8.
    const int marginX = int((m * monW + physW / 2) / physW);
    const int marginY = int((m * monH + physH / 2) / physH);

    const int leftX = monX + marginX;
    const int rightX = monX + std::max(marginX, monW - marginX - winW);
    const int minY = monY + marginY;
    // The lower bound keeps maxY at or above minY for a window taller than the monitor, as
    // std::clamp below requires; such a window sits at the top margin.
    const int maxY = monY + std::max(marginY, monH - marginY - winH);

    EdgePlacement result;
    const QString edge = input.edge.trimmed();
    if (edge == QLatin1String("left") || edge == QLatin1String("right"))
        result.edge = edge;
    else
        result.edge = input.window.x() + winW / 2 < monX + monW / 2 ? QStringLiteral("left") : QStringLiteral("right");
    result.x = result.edge == QLatin1String("left") ? leftX : rightX;

    if (input.useRatio) {
        const double r = std::clamp(input.ratio, 0.0, 1.0);
        result.y = minY + int((maxY - minY) * r + 0.5);
    } else {
        result.y = std::clamp(input.window.y(), minY, maxY);
    }
    // Without free travel the division would be by zero, so the middle is reported.
    result.yRatio = maxY > minY ? std::clamp(double(result.y - minY) / double(maxY - minY), 0.0, 1.0) : 0.5;
    result.minY = minY;
    result.maxY = maxY;
    return result;
}

QString normalizedEdge(const QString& edge)
{
    return edge == QLatin1String("left") ? QStringLiteral("left") : QStringLiteral("right");
}
