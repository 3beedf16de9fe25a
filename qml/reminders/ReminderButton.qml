import QtQuick
import QtQuick.Controls
import MerloApp

// The push button of the reminder center: filled accent, or a lighter secondary style,
// in the center's colours. Enter and Space press it as a click does.
Button {
    id: control

    // The reminder center; it makes its parts from their files, so this type may name it.
    required property ReminderCenter center
    property bool secondary: false

    implicitHeight: 46
    leftPadding: 16
    rightPadding: 16
    font.pixelSize: 16
    font.bold: !secondary
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: {
        if (enabled)
            clicked()
    }
    Keys.onReturnPressed: function (event) {
        event.accepted = true
        if (enabled)
            clicked()
    }
    Keys.onEnterPressed: function (event) {
        event.accepted = true
        if (enabled)
            clicked()
    }

    background: Rectangle {
        radius: 7
        color: !control.enabled ? control.center.surfaceAltColor
                                : control.pressed ? control.center.accentPressedColor
                                                  : control.secondary ? control.center.surfaceAltColor
                                                                      : control.center.accentColor
        border.width: 1
        border.color: control.enabled ? control.center.accentColor : control.center.borderColor

        FocusRing {
            backdrop: control.center.surfaceColor
            ownerRadius: 7
            visible: control.activeFocus
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: !control.enabled ? control.center.mutedTextColor
                                : control.secondary ? control.center.textColor : "#ffffff"
        Accessible.ignored: true
    }
}
