import QtQuick
import QtQuick.Controls
import MerloApp

// Button of the close dialog, drawn in the cashier page's palette.
Button {
    id: control

    property bool primaryAction: false
    property bool destructiveAction: false
    property string accessibleName: text
    // The cashier page, whose accent and surface colours the dialog follows.
    property var pagePalette: null

    function paletteColor(name, fallback) {
        return pagePalette && pagePalette[name] !== undefined ? pagePalette[name] : fallback
    }

    function activate() {
        if (enabled && visible)
            clicked()
    }

    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: activeFocus || (enabled && visible)
    font.pixelSize: 15
    font.bold: true
    leftPadding: 18
    rightPadding: 18
    topPadding: 10
    bottomPadding: 10

    Accessible.role: Accessible.Button
    Accessible.name: accessibleName.length > 0 ? accessibleName : text
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: activate()

    Keys.onPressed: function (event) {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            activate()
        }
    }

    background: Rectangle {
        radius: 8
        color: control.destructiveAction ? (control.down ? "#b91c1c" : "#dc2626")
             : control.primaryAction ? (control.down ? control.paletteColor("accentPressedColor", "#e66700")
                                                     : control.paletteColor("accentColor", "#ff7a00"))
             : (control.down ? control.paletteColor("orangePanelColor", "#fff7ed")
                             : control.paletteColor("orangeSoftColor", "#fff1df"))
        border.width: control.primaryAction || control.destructiveAction ? 0 : 1
        border.color: control.paletteColor("accentBorderColor", "#ffad66")
    }

    FocusRing {
        backdrop: control.paletteColor("surfaceColor", "#ffffff")
        ownerRadius: 8
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.primaryAction || control.destructiveAction ? control.paletteColor("accentTextColor", "#ffffff")
                                                                  : control.paletteColor("accentColor", "#ff7a00")
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }
}
