import QtQuick
import QtQuick.Controls
import MerloApp

// The filled call-to-action button of the screens outside the cashier page.
Button {
    id: control

    required property string accessibleName
    // The surface the button sits on, for the focus ring's colour.
    property color focusBackdrop: AppTheme.background

    function activate() {
        if (control.enabled && control.visible)
            control.clicked()
    }

    focusPolicy: Qt.StrongFocus
    // Held while it has the keyboard: Qt refuses (and warns) to drop the item with the focus from the
    // Tab ring; it drops out as the focus leaves.
    activeFocusOnTab: activeFocus || (enabled && visible)
    font.pixelSize: 20
    font.bold: true
    leftPadding: 24
    rightPadding: 24
    topPadding: 14
    bottomPadding: 14

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: activate()

    Keys.onPressed: function (event) {
        if (AppPlatform.mobile)
            return
        const enter = event.key === Qt.Key_Return || event.key === Qt.Key_Enter
        const blocked = event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)
        if (enter && !blocked) {
            event.accepted = true
            activate()
        }
    }

    background: Rectangle {
        radius: AppTheme.radius
        border.width: 0
        color: control.down ? AppTheme.primaryPressed : AppTheme.primary
    }

    FocusRing {
        backdrop: control.focusBackdrop
        ownerRadius: AppTheme.radius
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
    }
}
