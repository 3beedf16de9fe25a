import QtQuick
import QtQuick.Controls

// The consent box of the login form: the box alone, its meaning is in its name.
CheckBox {
    id: control

    property color surfaceColor: "#ffffff"
    property color fieldBorderColor: "#eadfd6"

    signal userActivated

    checkable: false
    implicitWidth: 30
    implicitHeight: 30
    padding: 0
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: enabled && visible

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

    indicator: LoginCheckMark {
        anchors.centerIn: parent
        ticked: control.checked
        surfaceColor: control.surfaceColor
        fieldBorderColor: control.fieldBorderColor
    }
    contentItem: Item {}
}
