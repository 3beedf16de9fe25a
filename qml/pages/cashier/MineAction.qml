import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// One row of the mine tab: its name, a short detail and the arrow; keeps itself in view when
// the keyboard or the screen reader reaches it.
Button {
    id: mineAction

    required property CashierPage page
    property string detail: ""
    property bool danger: false
    // The pane the screen reader's scroll actions scroll.
    required property Flickable scrollOwner

    function onAccessibleFocusEntered() {
        const owner = scrollOwner
        if (!owner)
            return
        const touch = page.recentTouchExploreFocus()
        page.a11yLog("mine-focus text=" + text + " touch=" + touch + " contentY=" + Number(owner.contentY).toFixed(1)
                     + " " + page.a11yTouchAgeText())
        page.keepItemVisibleInFlickable(owner, mineAction, 80)
        if (!touch)
            page.primeFlickableForAccessibilityFocus(owner, mineAction, 0)
    }

    Layout.fillWidth: true
    implicitHeight: 54
    leftPadding: 14
    rightPadding: 14
    topPadding: 0
    bottomPadding: 0
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    hoverEnabled: page.screenReaderTouchModeActive

    Accessible.role: Accessible.Button
    Accessible.name: detail.length > 0 ? text + "，" + detail : text
    Accessible.onPressAction: page.triggerAccessibleButton(mineAction)
    Accessible.onScrollDownAction: page.scrollMobileDetailList(scrollOwner, 1)
    Accessible.onScrollRightAction: page.scrollMobileDetailList(scrollOwner, 1)
    Accessible.onNextPageAction: page.scrollMobileDetailList(scrollOwner, 1)
    Accessible.onScrollUpAction: page.scrollMobileDetailList(scrollOwner, -1)
    Accessible.onScrollLeftAction: page.scrollMobileDetailList(scrollOwner, -1)
    Accessible.onPreviousPageAction: page.scrollMobileDetailList(scrollOwner, -1)
    Accessible.onFocusedChanged: {
        if (Accessible.focused)
            onAccessibleFocusEntered()
    }
    Keys.onPressed: function (event) { page.triggerDesktopConfirmKey(mineAction, event) }
    onActiveFocusChanged: {
        if (activeFocus)
            onAccessibleFocusEntered()
    }
    onHoveredChanged: {
        if (hovered && page.screenReaderTouchModeActive)
            page.markTouchExploreFocus()
    }
    onPressedChanged: page.logAccessiblePointerPress(mineAction, "MineAction", pressed)
    onClicked: page.logAccessibleButtonClicked(mineAction, "MineAction")

    background: Rectangle {
        radius: 12
        color: mineAction.down ? mineAction.page.pressedColor : mineAction.page.surfaceColor
        border.width: 1
        border.color: mineAction.page.softBorderColor
    }

    contentItem: RowLayout {
        spacing: 8
        Accessible.ignored: true

        Text {
            Layout.fillWidth: true
            text: mineAction.text
            font.pixelSize: 17
            font.bold: true
            color: mineAction.danger ? "#e53935" : mineAction.page.primaryTextColor
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        Text {
            Layout.maximumWidth: Math.max(96, mineAction.width * 0.52)
            visible: mineAction.detail.length > 0
            text: mineAction.detail
            font.pixelSize: 13
            color: mineAction.page.disabledTextColor
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        Text {
            text: ">"
            font.pixelSize: 18
            color: mineAction.page.disabledTextColor
            Accessible.ignored: true
        }
    }

    A11yTouchGuard {
        page: mineAction.page
        controlName: "MineAction"
        controlText: mineAction.text
    }

    FocusRing {
        backdrop: mineAction.page.pageBackgroundColor
        ownerRadius: 12
    }
}
