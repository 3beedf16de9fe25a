import QtQuick
import QtQuick.Layouts
import MerloApp

// A table cell holding a compact brand pill at its left edge.
Item {
    id: cell

    required property CashierPage page
    property real weight: 1
    property string label: ""

    Layout.fillWidth: true
    Layout.preferredWidth: weight * 100
    Layout.minimumWidth: 0
    Layout.fillHeight: true
    clip: true
    Accessible.ignored: true

    BrandPill {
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
