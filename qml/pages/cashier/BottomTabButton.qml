import QtQuick
import QtQuick.Controls
import MerloApp

// One main tab of the narrow layout's bottom bar: its icon over its name, in the accent colour
// while it is the current tab.
Button {
    id: tabButton

    required property CashierPage page
    property string iconText: ""

    implicitHeight: 64
    padding: 0
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    hoverEnabled: page.liveScreenReaderTouchModeEnabled

    Accessible.role: Accessible.Button
    Accessible.name: text
    // While the order list is browsed with a screen reader the bar leaves the tree, unless touched.
    Accessible.ignored: page.ignoreBottomTabsForOrderScroll() && !hovered && !pressed
    Accessible.onPressAction: page.triggerAccessibleButton(tabButton)
    // The tabs of the narrow layout of a desktop window, too.
    Keys.onPressed: function (event) { page.triggerWindowConfirmKey(tabButton, event) }
    onHoveredChanged: {
        if (hovered && page.liveScreenReaderTouchModeEnabled)
            page.releaseOrderListAccessibilityBrowseLock()
    }
    onPressedChanged: page.logAccessiblePointerPress(tabButton, "BottomTabButton", pressed)
    onClicked: {
        page.resetOrderListAccessibilityBrowseState()
        page.playAndroidTapFeedback("bottom-tab")
        page.logAccessibleButtonClicked(tabButton, "BottomTabButton")
    }

    background: Rectangle {
        color: tabButton.down ? tabButton.page.pressedColor : "transparent"
    }

    contentItem: Column {
        spacing: 2
        Accessible.ignored: true

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tabButton.iconText
            font.pixelSize: 24
            color: tabButton.checked ? tabButton.page.accentColor : tabButton.page.primaryTextColor
            Accessible.ignored: true
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: tabButton.text
            font.pixelSize: 13
            font.bold: tabButton.checked
            color: tabButton.checked ? tabButton.page.accentColor : tabButton.page.mutedTextColor
            Accessible.ignored: true
        }
    }

    A11yTouchGuard {
        page: tabButton.page
        controlName: "BottomTabButton"
        controlText: tabButton.text
    }

    FocusRing {
        backdrop: tabButton.page.surfaceColor
        inside: true
    }
}
