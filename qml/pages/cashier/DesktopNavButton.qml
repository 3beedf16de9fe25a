import QtQuick
import QtQuick.Controls
import MerloApp

// A button of the desktop navigation rail: a one-character icon and a label.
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

    contentItem: Item {
        Accessible.ignored: true

        Row {
            anchors.fill: parent
            anchors.leftMargin: control.compact ? 6 : 14
            anchors.rightMargin: control.compact ? 6 : 14
            spacing: control.compact ? 4 : 10

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.iconText
                font.pixelSize: control.compact ? 18 : 20
                horizontalAlignment: Text.AlignHCenter
                color: control.checked ? control.page.accentColor : control.page.secondaryTextColor
                Accessible.ignored: true
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x
                text: control.text
                font.pixelSize: control.compact ? 12 : 15
                font.bold: control.checked
                // A long label ("Zelmart后台") takes a second line in the narrow rail rather than being cut.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: control.checked ? control.page.accentColor : control.page.secondaryTextColor
                Accessible.ignored: true
            }
        }
    }

    FocusRing {
        backdrop: control.page ? (control.page.darkMode ? control.page.headerColor : control.page.surfaceColor) : "#ffffff"
        ownerRadius: 8
    }
}
