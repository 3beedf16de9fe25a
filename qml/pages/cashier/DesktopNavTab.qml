import QtQuick
import QtQuick.Controls
import MerloApp

// A main tab of the desktop navigation rail: a page tab to screen readers, selected while its tab
// is shown. A TabButton rather than a Button given the tab role: under Qt 6.4 a control reports its
// own role to AT-SPI whatever role it is given. The user binds `checked` to the shown tab.
TabButton {
    id: control

    required property CashierPage page
    property string iconText: ""
    readonly property bool compact: width < 130

    implicitHeight: compact ? 44 : 48
    padding: 0
    // The tab does not check itself: a click would break the user's binding of `checked`.
    checkable: false
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.selectable: true
    Accessible.selected: checked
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
