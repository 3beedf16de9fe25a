import QtQuick
import MerloApp

// The caption above a reminder field.
Text {
    // The reminder center; it makes its parts from their files, so this type may name it.
    required property ReminderCenter center

    color: center.secondaryTextColor
    font.pixelSize: 14
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
