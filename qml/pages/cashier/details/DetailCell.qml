import QtQuick
import QtQuick.Layouts
import MerloApp

// A compact label and value of an order card. It has no spoken name: the card speaks for the order.
ColumnLayout {
    id: cell

    required property CashierPage page
    property string label: ""
    property string value: ""

    Layout.fillWidth: true
    spacing: 2
    Accessible.ignored: true

    Text {
        Layout.fillWidth: true
        text: cell.label
        font.pixelSize: 12
        color: cell.page.disabledTextColor
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }

    Text {
        Layout.fillWidth: true
        text: cell.value.length > 0 ? cell.value : qsTr("暂无")
        font.pixelSize: 14
        color: cell.page.secondaryTextColor
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }
}
