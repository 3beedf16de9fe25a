import QtQuick
import QtQuick.Layouts
import MerloApp

// The message line the two product popups share: red and an alert for an error, else green.
Text {
    id: line

    required property CashierPage page

    Layout.fillWidth: true
    visible: text.length > 0
    text: page.retailInventoryMessage
    font.pixelSize: 14
    wrapMode: Text.Wrap
    color: page.retailInventoryError ? "#e53935" : "#16a34a"
    Accessible.role: page.retailInventoryError ? Accessible.AlertMessage : Accessible.StaticText
    Accessible.name: text
}
