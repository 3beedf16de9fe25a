import QtQuick
import QtQuick.Controls
import MerloApp

// One choice of a segmented row in the desktop layout (an order kind, a collect mode): a page tab
// to screen readers, selected while its page is shown. A TabButton rather than a Button given the
// tab role: under Qt 6.4 a control reports its own role to AT-SPI whatever role it is given. The
// user binds `checked` to the shown page.
TabButton {
    id: control

    required property CashierPage page

    implicitHeight: 36
    leftPadding: 12
    rightPadding: 12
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
    onPressedChanged: page.logAccessiblePointerPress(control, "DesktopSegmentButton", pressed)
    onClicked: page.logAccessibleButtonClicked(control, "DesktopSegmentButton")

    background: Rectangle {
        radius: 8
        color: control.checked ? control.page.orangeSoftColor
                               : control.pressed ? control.page.pressedColor : control.page.surfaceAltColor
        border.width: 1
        border.color: control.checked ? control.page.accentBorderColor : control.page.softBorderColor
    }

    contentItem: Text {
        text: control.text
        font.pixelSize: 14
        font.bold: control.checked
        color: control.checked ? control.page.accentColor : control.page.secondaryTextColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    FocusRing {
        backdrop: control.page ? control.page.pageBackgroundColor : "#ffffff"
        ownerRadius: 8
    }
}
