import QtQuick
import QtQuick.Controls
import MerloApp

// The outlined second choice beside a primary button on the login page.
Button {
    id: control

    required property string accessibleName
    property bool darkMode: false
    property color surfaceColor: "#ffffff"
    property color fieldBorderColor: "#eadfd6"
    property color secondaryTextColor: "#111111"

    function activate() {
        if (enabled && visible)
            clicked()
    }

    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: activeFocus || (enabled && visible)
    font.pixelSize: 18
    font.bold: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 12
    bottomPadding: 12

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: activate()

    background: Rectangle {
        radius: AppTheme.radius
        border.width: 1
        border.color: control.fieldBorderColor
        color: control.down ? (control.darkMode ? "#374151" : "#f3eee8") : control.surfaceColor
    }

    FocusRing {
        backdrop: control.surfaceColor
        ownerRadius: AppTheme.radius
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.secondaryTextColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
