import QtQuick
import MerloApp

// A label and value placed directly in a column of a desktop detail sheet, one stop of the
// sheet's browse (DetailBrowseRow): the arrow keys step from row to row, and the owner's
// current row is the sheet's one Tab stop.
DetailBrowseRow {
    id: detailRow

    property string label: ""
    property string value: ""
    // A sheet drawn in fixed colours sets its own; otherwise the page's palette.
    property color labelColor: page.disabledTextColor
    property color valueColor: page.primaryTextColor

    implicitHeight: labelText.implicitHeight + 3 + valueText.implicitHeight
    width: parent ? parent.width : implicitWidth

    Accessible.name: label + "，" + value

    FocusRing {
        backdrop: detailRow.page.surfaceColor
    }

    Text {
        id: labelText

        width: parent.width
        text: detailRow.label
        font.pixelSize: 13
        color: detailRow.labelColor
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }

    Text {
        id: valueText

        anchors.top: labelText.bottom
        anchors.topMargin: 3
        width: parent.width
        text: detailRow.value.length > 0 ? detailRow.value : qsTr("暂无")
        font.pixelSize: 16
        color: detailRow.valueColor
        wrapMode: Text.WordWrap
        Accessible.ignored: true
    }
}
