import QtQuick
import QtQuick.Layouts
import MerloApp

// A table cell holding a compact brand pill at its left edge.
Item {
    id: cell

    required property CashierPage page
    property real weight: 1
    property string label: ""
    // The column's narrowest, shared with its header: narrower, the pill of its longest label would
    // shrink that label to an unreadable size.
    property real minimumWidth: 0
    // The narrowest this cell's pill keeps its label at full size.
    readonly property alias fullSizeWidth: pill.fullSizeWidth

    Layout.fillWidth: true
    Layout.preferredWidth: weight * 100
    Layout.minimumWidth: minimumWidth
    Layout.fillHeight: true
    clip: true
    Accessible.ignored: true

    BrandPill {
        id: pill

        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, cell.width)
        height: implicitHeight
        page: cell.page
        label: cell.label
        compact: true
        fontSize: 13
    }
}
