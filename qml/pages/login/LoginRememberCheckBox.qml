import QtQuick
import QtQuick.Controls
import MerloApp

// A remember option of the login form. It shows the controller's value and only
// reports the user's wish; the controller decides and the box follows.
CheckBox {
    id: control

    property color surfaceColor: "#ffffff"
    property color fieldBorderColor: "#eadfd6"
    property color secondaryTextColor: "#111111"

    signal userActivated

    // Checkable, so screen readers hear a check box with its state; the box
    // still never changes itself: it shows the controller's value.
    checkable: true
    nextCheckState: function () { return checkState }
    implicitHeight: 30
    padding: 0
    spacing: 8
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: activeFocus || (enabled && visible)

    Accessible.role: Accessible.CheckBox
    Accessible.name: text + (checked ? qsTr("，已勾选") : qsTr("，未勾选"))
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: userActivated()
    Accessible.onToggleAction: userActivated()

    onClicked: userActivated()
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            control.userActivated()
        }
    }

    FocusRing {
        backdrop: control.surfaceColor
        ownerRadius: 6
    }

    indicator: LoginCheckMark {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        ticked: control.checked
        surfaceColor: control.surfaceColor
        fieldBorderColor: control.fieldBorderColor
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        font.pixelSize: 15
        font.weight: control.checked ? Font.DemiBold : Font.Normal
        color: control.checked ? AppTheme.primary : control.secondaryTextColor
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
