import QtQuick
import MerloApp

// The caption above a reminder field.
Text {
    // The reminder center (untyped: it holds this component itself).
    required property var center

    color: center.secondaryTextColor
    font.pixelSize: 14
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
