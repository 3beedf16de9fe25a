import QtQuick

// An outlined label tinted in a brand's colour, such as a payment brand over its QR code.
Rectangle {
    id: badge

    property string label: ""
    property color brandColor: "#1677ff"

    implicitWidth: labelText.implicitWidth + 22
    implicitHeight: 30
    radius: 14
    color: Qt.rgba(brandColor.r, brandColor.g, brandColor.b, 0.1)
    border.width: 1
    border.color: brandColor
    Accessible.role: Accessible.StaticText
    Accessible.name: label

    Text {
        id: labelText

        anchors.centerIn: parent
        text: badge.label
        color: badge.brandColor
        font.pixelSize: 14
        font.bold: true
        Accessible.ignored: true
    }
}
