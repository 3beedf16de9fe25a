import QtQuick
import QtQuick.Controls
import MerloApp

// An action drawn as a segment of a segmented row in the desktop layout; the row's own choices
// are DesktopSegmentTabs.
Button {
    id: control

    required property CashierPage page

    implicitHeight: 36
    leftPadding: 12
    rightPadding: 12
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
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
