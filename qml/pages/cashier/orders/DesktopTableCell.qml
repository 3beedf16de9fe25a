import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// One text cell of the desktop order table; header and rows share the weights so they line up.
// In a narrow window a header's title (and a time) gets smaller rather than cut, and a cut cell
// shows its whole text in a tooltip under the pointer.
Text {
    id: cell

    required property CashierPage page
    property real weight: 1
    property bool header: false
    property bool bold: false
    property int maxLines: 1
    property int cellWrapMode: Text.NoWrap
    readonly property bool toolTipShown: ToolTip.visible
    // A row's cell that gets smaller rather than break onto a second line (a time).
    property bool shrinkToFit: false

    Layout.fillWidth: true
    Layout.preferredWidth: weight * 100
    Layout.minimumWidth: 0
    Layout.fillHeight: true
    font.pixelSize: header ? 13 : 14
    font.bold: header || bold
    fontSizeMode: header || shrinkToFit ? Text.HorizontalFit : Text.FixedSize
    minimumPixelSize: 10
    color: header ? page.mutedTextColor : page.secondaryTextColor
    verticalAlignment: Text.AlignVCenter
    wrapMode: cellWrapMode
    maximumLineCount: maxLines
    elide: Text.ElideRight
    // A row speaks as one text: its cells are left out, and a name bound to their text would still
    // send a name change to screen readers each time the row takes a new record.
    Accessible.ignored: !header
    Accessible.role: Accessible.ColumnHeader
    Accessible.name: header ? text : ""
    ToolTip.visible: cellHover.hovered && truncated
    ToolTip.text: text
    ToolTip.delay: 400

    HoverHandler {
        id: cellHover

        enabled: !cell.header
    }
}
