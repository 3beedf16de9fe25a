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
    // The center's request runs: the button does nothing but keeps the keyboard. Disabled, it would
    // hand the keyboard to its popup and take it back as the request ends, just as the popup hides.
    property bool waiting: false
    readonly property bool usable: enabled && !waiting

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
        if (usable)
            clicked()
    }
    Keys.onReturnPressed: function (event) {
        event.accepted = true
        if (usable)
            clicked()
    }
    Keys.onEnterPressed: function (event) {
        event.accepted = true
        if (usable)
            clicked()
    }
    // Space clicks on its release; a waiting button takes both halves.
    Keys.onPressed: function (event) {
        event.accepted = waiting && event.key === Qt.Key_Space
    }
    Keys.onReleased: function (event) {
        event.accepted = waiting && event.key === Qt.Key_Space
    }

    // Takes the pointer's presses while it waits.
    MouseArea {
        anchors.fill: parent
        enabled: control.waiting
        acceptedButtons: Qt.AllButtons
    }

    background: Rectangle {
        radius: 7
        color: !control.usable ? control.center.surfaceAltColor
                                : control.pressed ? control.center.accentPressedColor
                                                  : control.secondary ? control.center.surfaceAltColor
                                                                      : control.center.accentColor
        border.width: 1
        border.color: control.usable ? control.center.accentColor : control.center.borderColor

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
        color: !control.usable ? control.center.mutedTextColor
                                : control.secondary ? control.center.textColor : "#ffffff"
        Accessible.ignored: true
    }
}
