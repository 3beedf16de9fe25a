import QtQuick
import QtQuick.Controls
import MerloApp

// The consent box of the login form: the box alone, its meaning is in its name.
CheckBox {
    id: control

    property color surfaceColor: "#ffffff"
    property color fieldBorderColor: "#eadfd6"

    signal userActivated

    // Checkable, so screen readers hear a check box with its state; the box
    // still never changes itself: it shows the controller's value.
    checkable: true
    nextCheckState: function () { return checkState }
    implicitWidth: 30
    implicitHeight: 30
    padding: 0
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: activeFocus || (enabled && visible)

    Accessible.role: Accessible.CheckBox
    Accessible.name: qsTr("同意NorvalyTillmoro使用许可协议") + (checked ? qsTr("，已勾选") : qsTr("，未勾选"))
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
        anchors.centerIn: parent
        ticked: control.checked
        surfaceColor: control.surfaceColor
        fieldBorderColor: control.fieldBorderColor
    }
    contentItem: Item {}
}
