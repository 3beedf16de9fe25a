import QtQuick
import MerloApp

// Place of a panel of a page area that is not built yet.
Rectangle {
    required property CashierPage page
    property string title: ""

    radius: 12
    color: page.surfaceColor
    border.width: 1
    border.color: page.softBorderColor
    Accessible.ignored: true

    Text {
        anchors.centerIn: parent
        text: parent.title
        font.pixelSize: 15
        color: parent.page.mutedTextColor
        Accessible.ignored: true
    }
}
