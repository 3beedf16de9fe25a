import QtQuick
import MerloApp

// What a button of the desktop navigation rail shows: a one-character icon and its label, in the
// accent colour while the button is checked. Hidden from screen readers: the button speaks for it.
Item {
    id: face

    required property CashierPage page
    required property string text
    required property bool checked
    required property string iconText
    required property bool compact

    Accessible.ignored: true

    Row {
        anchors.fill: parent
        anchors.leftMargin: face.compact ? 6 : 14
        anchors.rightMargin: face.compact ? 6 : 14
        spacing: face.compact ? 4 : 10

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: face.iconText
            font.pixelSize: face.compact ? 18 : 20
            horizontalAlignment: Text.AlignHCenter
            color: face.checked ? face.page.accentColor : face.page.secondaryTextColor
            Accessible.ignored: true
        }

        Text {
            objectName: "navLabelText"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x
            text: face.text
            font.pixelSize: face.compact ? 12 : 15
            font.bold: face.checked
            // A long label ("Zelmart后台") gets a little smaller in the narrow rail rather than
            // breaking inside its word or being cut.
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            elide: Text.ElideRight
            color: face.checked ? face.page.accentColor : face.page.secondaryTextColor
            Accessible.ignored: true
        }
    }
}
