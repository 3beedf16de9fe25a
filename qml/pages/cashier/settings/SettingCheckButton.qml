import QtQuick
import QtQuick.Controls
import MerloApp

// An on/off switch of a settings pane. The pane binds `checked` to its setting and writes it back
// in its click handler, which always sees the new state: Enter and the screen reader's press flip
// `checked` before `clicked`, as a mouse click does. A CheckBox drawn as a button, so that Qt 6.4
// reports the check-box role to AT-SPI.
CheckBox {
    id: control

    required property CashierPage page

    implicitHeight: 44
    padding: 0
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.CheckBox
    Accessible.name: text + (checked ? qsTr("，已开启") : qsTr("，已关闭"))
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: page.triggerAccessibleCheckButton(control)
    Accessible.onToggleAction: page.triggerAccessibleCheckButton(control)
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
        page.triggerDesktopConfirmKey(control, event, true)
    }
    onActiveFocusChanged: {
        if (activeFocus)
            page.keepSettingsControlVisible(control)
    }
    onPressedChanged: page.logAccessiblePointerPress(control, "SettingCheckButton", pressed)
    onClicked: {
        page.playAndroidTapFeedback("setting-check")
        page.logAccessibleButtonClicked(control, "SettingCheckButton")
    }

    indicator: null
    background: Rectangle {
        radius: 10
        color: control.down ? control.page.orangePanelColor : control.page.surfaceAltColor
        border.width: control.checked ? 2 : 1
        border.color: control.checked ? control.page.accentBorderColor : control.page.borderColor
    }

    contentItem: Row {
        leftPadding: 12
        rightPadding: 12
        spacing: 8
        Accessible.ignored: true

        Rectangle {
            id: box

            width: 22
            height: 22
            anchors.verticalCenter: parent.verticalCenter
            radius: 4
            color: control.checked ? control.page.accentColor : "transparent"
            border.width: 1
            border.color: control.checked ? control.page.accentColor : control.page.disabledTextColor
            Accessible.ignored: true

            Text {
                anchors.centerIn: parent
                visible: control.checked
                text: "✓"
                font.pixelSize: 16
                font.bold: true
                color: "#ffffff"
                Accessible.ignored: true
            }
        }

        Text {
            width: parent.width - box.width - parent.spacing - parent.leftPadding - parent.rightPadding
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font.pixelSize: 15
            font.bold: control.checked
            color: control.checked ? control.page.accentColor : control.page.secondaryTextColor
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }

    FocusRing {
        backdrop: control.page ? control.page.surfaceColor : "#ffffff"
        ownerRadius: 10
    }

    A11yTouchGuard {
        page: control.page
        controlName: "SettingCheckButton"
        controlText: control.text
        checkAction: true
    }
}
