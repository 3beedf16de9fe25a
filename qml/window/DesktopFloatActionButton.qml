import QtQuick
import QtQuick.Controls
import MerloApp

// A quick action of the floating window's panel, drawn in the cashier page's palette.
Button {
    id: control

    required property color accentColor
    required property color softColor
    required property color borderColor
    required property color pressedColor

    function activate() {
        if (enabled && visible)
            clicked()
    }

    implicitHeight: 36
    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: activeFocus || (enabled && visible)
    font.pixelSize: 14
    font.bold: true

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: activate()

    Keys.onPressed: function (event) {
        const plain = (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
        if (plain && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
            event.accepted = true
            activate()
        }
    }

    background: Rectangle {
        radius: 8
        color: control.down ? control.pressedColor : control.softColor
        border.width: 1
        border.color: control.borderColor

        Behavior on color {
            ColorAnimation {
                duration: 90
            }
        }
    }

    FocusRing {
        backdrop: control.accentColor
        ownerRadius: 8
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.accentColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
