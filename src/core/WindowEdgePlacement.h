#pragma once

#include <QRect>
#include <QString>

#include <optional>

// Where the floating quick window docks on the primary monitor: the arithmetic of one
// placement, apart from the windows and screens it is measured on.
struct EdgePlacementInput {
    QRect monitor; // the primary monitor's rectangle, in the coordinates windows are placed in
    QSize physical; // pixel size of that monitor's display mode
    QRect window; // the window's outer rectangle
    int margin = 0; // in physical pixels
    QString edge; // "left", "right", or anything else for the nearer edge
    bool useRatio = false;
    double ratio = 0.5; // vertical position as a share of the free travel, when useRatio
};

struct EdgePlacement {
    int x = 0;
    int y = 0;
    QString edge;
    double yRatio = 0.5;
    int minY = 0;
    int maxY = 0;
};

// Nothing when the display mode has no positive size.
std::optional<EdgePlacement> placeAtScreenEdge(const EdgePlacementInput& input);

// A saved edge: "left" exactly, everything else "right".
QString normalizedEdge(const QString& edge);
