import QtQuick
import QtQuick.Controls
import MerloApp

// A tile of the settings menu: the category's title, a line of what it holds, and a ">".
Button {
    id: control

    required property CashierPage page
    property string detail: ""

    implicitHeight: 72
    leftPadding: 16
    rightPadding: 14
    topPadding: 0
    bottomPadding: 0
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: detail.length > 0 ? text + "，" + detail : text
    Accessible.onPressAction: page.triggerAccessibleButton(control)
    Accessible.onScrollDownAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onScrollRightAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onNextPageAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onScrollUpAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onScrollLeftAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onPreviousPageAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onFocusedChanged: {
        if (Accessible.focused)
            page.keepSettingsControlVisible(control)
    }

    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onActiveFocusChanged: {
        if (activeFocus)
            page.keepSettingsControlVisible(control)
    }
    onPressedChanged: page.logAccessiblePointerPress(control, "SettingCategoryButton", pressed)
    onClicked: page.logAccessibleButtonClicked(control, "SettingCategoryButton")

    background: Rectangle {
        radius: 12
        color: control.down ? control.page.pressedColor : control.page.surfaceAltColor
        border.width: 1
        border.color: control.page.borderColor
    }

    contentItem: Row {
        spacing: 10
        Accessible.ignored: true

        Column {
            width: parent.width - arrow.width - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                width: parent.width
                text: control.text
                font.pixelSize: 18
                font.bold: true
                color: control.page.primaryTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }

            Text {
                width: parent.width
                visible: control.detail.length > 0
                text: control.detail
                font.pixelSize: 13
                color: control.page.mutedTextColor
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }

        Text {
            id: arrow

            anchors.verticalCenter: parent.verticalCenter
            text: ">"
            font.pixelSize: 18
            color: control.page.disabledTextColor
            Accessible.ignored: true
        }
    }

    FocusRing {
        backdrop: control.page.surfaceColor
        ownerRadius: 12
    }
}
