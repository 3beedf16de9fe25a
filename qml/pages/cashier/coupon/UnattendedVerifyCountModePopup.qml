import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Picks how many uses an unattended verification takes (the setting's count modes).
Popup {
    id: popup

    required property CashierPage page
    readonly property string currentMode: {
        const mode = page.hasSettings ? String(page.settingsObject().unattendedVerifyCountMode || "") : ""
        return mode.length > 0 ? mode : "all"
    }
    readonly property alias choices: choices
    readonly property alias cancelButton: cancelButton
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: qsTr("团购券核销数量")
    }
    // Escape closes on its release, in the page's back order; the settings sheet below keeps its edits.
    property PopupBackKeys backKeys: PopupBackKeys {
        target: popup
        onReleased: popup.page.closeTopOverlayForBack()
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside
    padding: 18
    width: page.desktopMode ? Math.min(page.width - 260, 520) : page.width
    height: page.desktopMode ? Math.min(page.height - 180, 440) : Math.min(page.height - 34, 520)
    x: page.desktopMode ? Math.round((page.width - width) / 2) : 0
    y: page.desktopMode ? Math.round((page.height - height) / 2) : page.height - height

    function choose(value) {
        if (page.hasSettings)
            page.settingsObject().unattendedVerifyCountMode = value
        close()
    }

    onOpened: {
        page.modalNativeTextInputBlocked = true
        Qt.callLater(function () {
            const first = choices.itemAt(0)
            if (first)
                first.forceActiveFocus(Qt.OtherFocusReason)
        })
    }
    onClosed: {
        page.modalNativeTextInputBlocked = false
        if (page.settingsSheet.isOpen && page.settingsSheet.item && page.settingsSheet.item.unattendedVerifyCountModeButton)
            Qt.callLater(function () {
                page.settingsSheet.item.unattendedVerifyCountModeButton.forceActiveFocus(Qt.OtherFocusReason)
            })
    }

    background: Rectangle {
        radius: 22
        color: popup.page.surfaceColor
        border.width: 1
        border.color: popup.page.softBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 12
        Keys.onPressed: event => popup.backKeys.press(event)
        Keys.onReleased: event => popup.backKeys.release(event)

        Text {
            Layout.fillWidth: true
            text: qsTr("团购券核销数量")
            font.pixelSize: 22
            font.bold: true
            color: popup.page.primaryTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: availableWidth

            Column {
                width: parent.width
                spacing: 8

                Repeater {
                    id: choices

                    // The entries carry the popup: a delegate cannot reach its ids.
                    model: popup.page.unattendedVerifyCountModes.map(function (mode) {
                        return { label: mode.label, value: mode.value, popup: popup }
                    })

                    SettingChoiceButton {
                        required property var modelData

                        width: modelData.popup.width - 36
                        page: modelData.popup.page
                        text: String(modelData.label)
                        checked: String(modelData.value) === modelData.popup.currentMode
                        Accessible.name: text + (checked ? qsTr("，已选择") : "")
                        onClicked: modelData.popup.choose(String(modelData.value))
                    }
                }
            }
        }

        ActionButton {
            id: cancelButton

            Layout.fillWidth: true
            page: popup.page
            secondary: true
            text: qsTr("取消")
            Accessible.name: qsTr("取消选择团购券核销数量")
            onClicked: popup.close()
        }
    }
}
