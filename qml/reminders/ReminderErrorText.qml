import QtQuick
import QtQuick.Layouts
import MerloApp

// The controller's error in red, shown while there is one; a Tab stop so that the focus can
// be put on it when an operation fails.
Text {
    id: errorText

    // The reminder center; it makes its parts from their files, so this type may name it.
    required property ReminderCenter center
    property bool tabStop: true

    Layout.fillWidth: true
    visible: text.length > 0
    text: center.errorMessage
    color: "#dc2626"
    font.pixelSize: 14
    wrapMode: Text.Wrap
    activeFocusOnTab: tabStop && visible
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    FocusRing {
        backdrop: errorText.center.surfaceColor
    }
}
