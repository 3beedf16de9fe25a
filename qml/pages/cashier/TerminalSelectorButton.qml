import QtQuick
import QtQuick.Controls
import MerloApp

// Shows the current payment terminal; its user decides what a click does.
Button {
    id: control

    required property CashierPage page

    font.pixelSize: 17
    font.bold: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 10
    bottomPadding: 10
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: page.triggerAccessibleButton(control)
    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onPressedChanged: page.logAccessiblePointerPress(control, "TerminalSelectorButton", pressed)
    onClicked: page.logAccessibleButtonClicked(control, "TerminalSelectorButton")

    A11yTouchGuard {
        anchors.fill: parent
        page: control.page
        controlName: "TerminalSelectorButton"
        controlText: control.text
    }

    background: Rectangle {
        radius: 8
        color: control.pressed ? control.page.pressedColor : control.page.surfaceColor
        border.width: 1
        border.color: control.page.borderColor
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.page.primaryTextColor
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    FocusRing {
        backdrop: control.page ? control.page.surfaceColor : "#ffffff"
        ownerRadius: 8
    }
}
