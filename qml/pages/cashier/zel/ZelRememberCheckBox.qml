import QtQuick
import QtQuick.Controls
import MerloApp

// A remember option of the account sheet. It shows the controller's value and only reports
// the user's wish; the controller keeps the two options consistent and notifies back.
CheckBox {
    id: control

    required property CashierPage page

    signal userActivated

    spacing: 8
    padding: 0
    implicitHeight: 32
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    // The box never toggles itself: the bound value changes when the controller does.
    checkable: false
    Accessible.role: Accessible.CheckBox
    Accessible.focusable: true
    Accessible.name: text + (checked ? qsTr("，已勾选") : qsTr("，未勾选"))
    Accessible.onPressAction: control.userActivated()
    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            control.userActivated()
        }
    }
    Keys.onReleased: function (event) {
        if (event.key === Qt.Key_Space)
            event.accepted = true
    }
    onClicked: control.userActivated()

    indicator: Rectangle {
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        radius: 5
        color: control.checked ? control.page.accentColor : control.page.surfaceColor
        border.width: control.checked ? 2 : 1
        border.color: control.checked ? control.page.accentColor : control.page.softBorderColor

        Text {
            anchors.centerIn: parent
            visible: control.checked
            text: "✓"
            color: "white"
            font.pixelSize: 15
            font.bold: true
            Accessible.ignored: true
        }
    }

    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        verticalAlignment: Text.AlignVCenter
        text: control.text
        font.pixelSize: 15
        font.weight: control.checked ? Font.DemiBold : Font.Normal
        color: control.checked ? control.page.accentColor : control.page.mutedTextColor
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    FocusRing {
        backdrop: control.page.surfaceColor
        ownerRadius: 5
    }
}
