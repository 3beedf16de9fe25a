import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Button of the two consent popups, drawn in the shell palette.
Button {
    id: control

    property bool primaryAction: false
    property bool destructiveAction: false
    property string accessibleName: text
    property bool darkMode: false

    function activate() {
        if (enabled && visible)
            clicked()
    }

    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: activeFocus || (enabled && visible)
    font.pixelSize: 15
    font.bold: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    Layout.preferredHeight: 44

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName.length > 0 ? accessibleName : text
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: activate()

    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            activate()
        }
    }

    background: Rectangle {
        radius: 8
        color: control.destructiveAction ? (control.down ? "#b91c1c" : "#dc2626")
             : control.primaryAction ? (control.down ? "#ea580c" : AppTheme.primary)
             : (control.down ? "#f3f4f6" : "#ffffff")
        border.width: control.primaryAction || control.destructiveAction ? 0 : 1
        border.color: control.darkMode ? "#4b5563" : "#eadfd6"
    }

    FocusRing {
        backdrop: control.darkMode ? "#1f2937" : "#ffffff"
        ownerRadius: 8
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.primaryAction || control.destructiveAction ? "#ffffff" : AppTheme.primary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
