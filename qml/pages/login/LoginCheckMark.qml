import QtQuick
import MerloApp

// The 22-pixel box of the login page's check boxes.
Rectangle {
    property bool ticked: false
    property color surfaceColor: "#ffffff"
    property color fieldBorderColor: "#eadfd6"

    implicitWidth: 22
    implicitHeight: 22
    radius: 5
    border.width: 2
    border.color: ticked ? AppTheme.primary : fieldBorderColor
    color: ticked ? AppTheme.primary : surfaceColor
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        visible: parent.ticked
        text: "✓"
        color: "white"
        font.pixelSize: 15
        font.bold: true
        Accessible.ignored: true
    }
}
