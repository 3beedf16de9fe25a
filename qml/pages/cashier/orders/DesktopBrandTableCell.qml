import QtQuick
import QtQuick.Layouts
import MerloApp

// A table cell holding a compact brand pill at its left edge.
Item {
    id: cell

    required property CashierPage page
    property real weight: 1
    property string label: ""
    // The column's narrowest, shared with its header: below the width its longest label wants the
    // pill would shrink that label to an unreadable size.
    property real minimumWidth: 0
    // The width this cell's pill wants for its label at full size.
    readonly property alias naturalWidth: pill.naturalWidth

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
