import QtQuick
import QtQuick.Layouts
import MerloApp

// One text cell of the desktop order table; header and rows share the weights so they line up.
Text {
    id: cell

    required property CashierPage page
    property real weight: 1
    property bool header: false
    property bool bold: false
    property int maxLines: 1
    property int cellWrapMode: Text.NoWrap

    Layout.fillWidth: true
    Layout.preferredWidth: weight * 100
    Layout.minimumWidth: 0
    Layout.fillHeight: true
    font.pixelSize: header ? 13 : 14
    font.bold: header || bold
    color: header ? page.mutedTextColor : page.secondaryTextColor
    verticalAlignment: Text.AlignVCenter
    wrapMode: cellWrapMode
    maximumLineCount: maxLines
    elide: Text.ElideRight
    Accessible.ignored: !header
    Accessible.role: Accessible.ColumnHeader
    Accessible.name: text
}
