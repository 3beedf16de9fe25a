import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// One action's system-wide shortcut: focus the capture button and press the combination.
// Every key but Tab and Backtab is taken for the capture, so Space and Enter do not press it.
RowLayout {
    id: field

    required property CashierPage page
    property string label: ""
    property string detail: ""
    property string action: ""
    property string shortcutText: ""
    readonly property alias captureButton: captureButton
    readonly property alias clearButton: clearButton

    spacing: 10

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Accessible.ignored: true

        Text {
            Layout.fillWidth: true
            text: field.label
            color: field.page.primaryTextColor
            font.pixelSize: 15
            font.bold: true
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        Text {
            Layout.fillWidth: true
            visible: field.detail.length > 0
            text: field.detail
            color: field.page.mutedTextColor
            font.pixelSize: 12
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }

    Button {
        id: captureButton

        Layout.preferredWidth: field.page.desktopMode ? 220 : 180
        Layout.preferredHeight: 44
        text: field.page.hotkeyDisplay(field.shortcutText)
        activeFocusOnTab: true
        focusPolicy: Qt.StrongFocus
        Accessible.role: Accessible.EditableText
        Accessible.name: field.label + "，" + field.page.hotkeyDisplay(field.shortcutText)
        Accessible.onScrollDownAction: field.page.scrollSettingsControlOwner(field, 1)
        Accessible.onScrollRightAction: field.page.scrollSettingsControlOwner(field, 1)
        Accessible.onNextPageAction: field.page.scrollSettingsControlOwner(field, 1)
        Accessible.onScrollUpAction: field.page.scrollSettingsControlOwner(field, -1)
        Accessible.onScrollLeftAction: field.page.scrollSettingsControlOwner(field, -1)
        Accessible.onPreviousPageAction: field.page.scrollSettingsControlOwner(field, -1)
        Accessible.onFocusedChanged: {
            if (Accessible.focused)
                field.page.keepSettingsControlVisible(field)
        }
        onActiveFocusChanged: {
            if (activeFocus)
                field.page.keepSettingsControlVisible(field)
        }
        onClicked: forceActiveFocus(Qt.MouseFocusReason)

        Keys.onPressed: function (event) {
            if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)
                return
            event.accepted = true
            const shortcut = field.page.shortcutFromKeyEvent(event)
            if (shortcut.length > 0)
                field.page.applyDesktopHotkey(field.action, shortcut)
        }

        background: Rectangle {
            radius: 8
            color: captureButton.activeFocus ? field.page.orangeSoftColor : field.page.surfaceAltColor
            border.width: captureButton.activeFocus ? 2 : 1
            border.color: captureButton.activeFocus ? "#ff9f43" : field.page.borderColor
        }

        contentItem: Text {
            text: captureButton.text
            font.pixelSize: 15
            font.bold: captureButton.activeFocus
            color: captureButton.activeFocus ? field.page.accentColor : field.page.secondaryTextColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.ignored: true
        }

        FocusRing {
            backdrop: field.page.surfaceColor
            ownerRadius: 8
        }
    }

    ActionButton {
        id: clearButton

        page: field.page
        secondary: true
        Layout.preferredWidth: 72
        Layout.preferredHeight: 44
        topPadding: 0
        bottomPadding: 0
        leftPadding: 6
        rightPadding: 6
        font.pixelSize: 15
        text: qsTr("清除")
        enabled: field.shortcutText.trim().length > 0
        Accessible.name: qsTr("清除") + field.label
        onClicked: field.page.applyDesktopHotkey(field.action, "")
    }
}
