import QtQuick
import QtQuick.Controls
import MerloApp

// A service button of the desktop navigation rail: a one-character icon and a label. The main
// tabs above them are DesktopNavTabs.
Button {
    id: control

    required property CashierPage page
    property string iconText: ""
    readonly property bool compact: width < 130

    implicitHeight: compact ? 44 : 48
    padding: 0
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: page.triggerAccessibleButton(control)
    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onPressedChanged: page.logAccessiblePointerPress(control, "DesktopNavButton", pressed)
    onClicked: page.logAccessibleButtonClicked(control, "DesktopNavButton")

    background: Rectangle {
        radius: 8
        color: control.checked ? control.page.orangeSoftColor : control.pressed ? control.page.pressedColor : "transparent"
        border.width: 1
        border.color: control.checked ? control.page.accentBorderColor : "transparent"
    }

    contentItem: DesktopNavLabel {
        page: control.page
        text: control.text
        checked: control.checked
        iconText: control.iconText
        compact: control.compact
    }

    FocusRing {
        backdrop: control.page ? (control.page.darkMode ? control.page.headerColor : control.page.surfaceColor) : "#ffffff"
        ownerRadius: 8
    }
}
