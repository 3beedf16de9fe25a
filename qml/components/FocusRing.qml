import QtQuick
import MerloApp

// The keyboard focus indicator of a Tab stop: a 2-pixel outline just outside
// its owner (inside, when the owner clips), shown while the owner has the
// keyboard focus. Its colour follows the surface it is drawn on.
Rectangle {
    id: ring

    // The surface around the owner; the ring picks a colour that stands out from it.
    property color backdrop: AppTheme.background
    property real ownerRadius: 0
    property bool inside: false
    readonly property Item owner: parent
    readonly property real gap: inside ? 0 : -(AppTheme.focusRingWidth + 1)

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: gap
    z: 100
    visible: owner !== null && owner.activeFocus
    color: "transparent"
    radius: ownerRadius > 0 ? ownerRadius - gap : 0
    border.width: AppTheme.focusRingWidth
    border.color: AppTheme.focusRingColor(backdrop)
    Accessible.ignored: true
}
