import QtQuick
import QtQuick.Controls
import MerloApp

// One entry of the business centre's list: the record's title over its summary line.
ActionButton {
    id: entry

    required property var record
    readonly property string title: page.zelBusinessRecordTitle(record)
    readonly property string summary: page.zelBusinessRecordSummary(record)

    height: 76
    leftPadding: 16
    rightPadding: 16
    secondary: true
    text: title
    Accessible.name: title + "，" + summary
    onClicked: page.openZelBusinessRecord(record)

    contentItem: Column {
        spacing: 4
        Accessible.ignored: true

        Text {
            width: parent.width
            text: entry.title
            font.pixelSize: 18
            font.bold: true
            elide: Text.ElideRight
            color: entry.page.primaryTextColor
        }
        Text {
            width: parent.width
            text: entry.summary
            font.pixelSize: 14
            elide: Text.ElideRight
            color: entry.page.mutedTextColor
        }
    }
}
