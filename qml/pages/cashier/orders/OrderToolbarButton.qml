import QtQuick
import QtQuick.Controls
import MerloApp

// A small filled button of the order header's search row. Its spoken name is its text
// unless the user names it otherwise.
Button {
    id: control

    required property CashierPage page

    implicitHeight: 38
    padding: 6
    horizontalPadding: 6
    verticalPadding: 6
    font.pixelSize: 14
    font.bold: true
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: page.triggerAccessibleButton(control)
    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onPressedChanged: page.logAccessiblePointerPress(control, "OrderToolbarButton", pressed)
    onClicked: page.logAccessibleButtonClicked(control, "OrderToolbarButton")

    background: Rectangle {
        radius: 7
        color: control.pressed ? control.page.accentPressedColor : control.page.accentColor
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.page.accentTextColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    FocusRing {
        backdrop: control.page ? control.page.surfaceColor : "#ffffff"
        ownerRadius: 7
    }

    A11yTouchGuard {
        page: control.page
        controlName: "OrderToolbarButton"
        controlText: control.text
    }
}
