import QtQuick
import MerloApp

// The card a reminder popup draws its content on.
Rectangle {
    // The reminder center (untyped: it holds this component itself).
    required property var center

    radius: 8
    color: center.surfaceColor
    border.width: 1
    border.color: center.borderColor
}
