import QtQuick
import MerloApp

// The card a reminder popup draws its content on.
Rectangle {
    // The reminder center; it makes its parts from their files, so this type may name it.
    required property ReminderCenter center

    radius: 8
    color: center.surfaceColor
    border.width: 1
    border.color: center.borderColor
}
