pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import ".."

// A choice of the order filter sheet (and the complaint detail): fills its grid cell and
// says "已选择" to screen readers while it is the current value, which is also its checked state.
Button {
    id: chip

    required property CashierPage page
    property bool selected: false
    property string brandLabel: ""
    // The brand pill, made only for a chip that shows one; null on a plain chip.
    readonly property Item brandPill: brandPills.count > 0 ? brandPills.itemAt(0) : null

    Layout.fillWidth: true
    Layout.preferredHeight: 44
    implicitHeight: 44
    padding: 0
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    // A checked state that screen readers report and announce when it changes. It follows
    // `selected` only: a toggle of the button's own is undone, and the user's click handler sets
    // the value.
    checkable: true
    checked: selected
    onCheckedChanged: {
        if (checked !== selected)
            checked = Qt.binding(function () { return chip.selected })
    }

    Accessible.role: Accessible.Button
    Accessible.name: text + (selected ? qsTr("，已选择") : "")
    Accessible.onPressAction: page.triggerAccessibleButton(chip)
    Keys.onPressed: function (event) {
        if (page.triggerDesktopConfirmKey(chip, event, false)) {
            event.accepted = true
        } else if (event.key === Qt.Key_Space && !event.isAutoRepeat
                   && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))) {
            // Space clicks without the button's own toggle, whose undoing a screen reader would hear.
            event.accepted = true
            page.triggerAccessibleButton(chip)
        }
    }
    onPressedChanged: page.logAccessiblePointerPress(chip, "FilterChip", pressed)
    onClicked: {
        page.playAndroidTapFeedback("filter-chip")
        page.logAccessibleButtonClicked(chip, "FilterChip")
    }

    background: Rectangle {
        radius: 18
        color: chip.pressed ? chip.page.orangePanelColor
                            : chip.selected ? chip.page.orangeSoftColor : chip.page.surfaceAltColor
        border.width: chip.selected ? 1 : 0
        border.color: chip.page.accentBorderColor
    }

    contentItem: Item {
        Text {
            anchors.fill: parent
            visible: chip.brandLabel.length === 0
            text: chip.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            font.pixelSize: 16
            font.bold: chip.selected
            color: chip.selected ? chip.page.accentColor : chip.page.secondaryTextColor
            Accessible.ignored: true
        }
        // The channel and platform chips show their label in the brand's own pill. Most chips
        // have none, and a sheet opens with dozens of them: a pill is built only where shown.
        Repeater {
            id: brandPills

            model: chip.brandLabel.length > 0 ? 1 : 0

            BrandPill {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width)
                page: chip.page
                label: chip.brandLabel
                fontSize: 15
            }
        }
    }

    // Inside the chip: the sheet's scroll area clips at the chips' outer edges.
    FocusRing {
        inside: true
        backdrop: chip.page ? chip.page.surfaceColor : "#ffffff"
        ownerRadius: 18
    }

    A11yTouchGuard {
        page: chip.page
        controlName: "FilterChip"
        controlText: chip.text
    }
}
