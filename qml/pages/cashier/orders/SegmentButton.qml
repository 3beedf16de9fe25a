import QtQuick
import QtQuick.Controls
import MerloApp

// A tab-like choice with an underline under the selected one. Its user sets `checked`:
// a tap only reports `clicked`.
Button {
    id: control

    required property CashierPage page

    implicitHeight: 42
    padding: 0
    horizontalPadding: 0
    verticalPadding: 0
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: page.triggerAccessibleButton(control)
    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onPressedChanged: page.logAccessiblePointerPress(control, "SegmentButton", pressed)
    onClicked: page.logAccessibleButtonClicked(control, "SegmentButton")

    background: Rectangle {
        color: control.pressed ? control.page.pressedColor : "transparent"
    }

    contentItem: Item {
        Accessible.ignored: true

        Text {
            anchors.fill: parent
            text: control.text
            font.pixelSize: 15
            font.bold: control.checked
            color: control.checked ? control.page.accentColor : control.page.disabledTextColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        Rectangle {
            objectName: "segmentUnderline"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            width: Math.round(control.width * 0.52)
            height: 2
            radius: 2
            color: control.checked ? control.page.accentColor : "transparent"
            Accessible.ignored: true
        }
    }

    FocusRing {
        backdrop: control.page ? control.page.surfaceColor : "#ffffff"
        inside: true
    }

    A11yTouchGuard {
        page: control.page
        controlName: "SegmentButton"
        controlText: control.text
    }
}
