import QtQuick
import QtQuick.Controls
import MerloApp

// Rich text with links that acts as one button for the keyboard and for screen
// readers. Qt 6.4 reports every Label as a label whatever role it is given, so
// the role sits on this wrapper and the text inside is hidden from them.
Item {
    id: control

    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    property alias linkColor: label.linkColor
    readonly property alias hoveredLink: label.hoveredLink
    readonly property alias label: label
    property string accessibleName
    // The surface around the text, for the focus ring's colour.
    property color focusBackdrop: AppTheme.background

    // A link was clicked with the pointer.
    signal linkActivated(string link)
    // Return, Enter, Space or the screen reader's press action.
    signal triggered

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    activeFocusOnTab: activeFocus || (enabled && visible)

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: triggered()

    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            control.triggered()
        }
    }

    Label {
        id: label

        width: control.width
        textFormat: Text.StyledText
        wrapMode: Text.WordWrap
        Accessible.ignored: true
        onLinkActivated: function (link) { control.linkActivated(link) }
    }

    HoverHandler {
        cursorShape: label.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    FocusRing {
        backdrop: control.focusBackdrop
        ownerRadius: 4
    }
}
