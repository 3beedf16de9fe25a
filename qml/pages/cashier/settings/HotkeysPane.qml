import QtQuick
import QtQuick.Layouts
import MerloApp
import "SettingsFlow.js" as Settings
import "Hotkeys.js" as Hotkeys

// The seven system-wide shortcuts. A capture is registered with the system at once and written
// into the working copy only when the system accepts the whole set.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    readonly property alias fields: fields
    readonly property alias messageText: message

    spacing: 10

    Text {
        id: heading

        Layout.fillWidth: true
        text: qsTr("电脑快捷键")
        color: pane.page.mutedTextColor
        font.pixelSize: 14
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        onActiveFocusChanged: {
            if (activeFocus)
                pane.page.keepSettingsControlVisible(heading)
        }

        FocusRing {
            backdrop: pane.page.surfaceColor
        }
    }

    Repeater {
        id: fields

        // The rows carry the page: a delegate cannot reach the pane's ids.
        model: Settings.rowsOf(Hotkeys.actions, { page: pane.page, settings: pane.settings })

        HotkeyCaptureField {
            id: captureField

            required property var modelData

            page: captureField.modelData.page
            Layout.fillWidth: true
            label: captureField.modelData.label
            detail: captureField.modelData.detail
            action: captureField.modelData.id
            shortcutText: captureField.modelData.settings ? String(captureField.modelData.settings[captureField.modelData.setting])
                                                          : ""
        }
    }

    Text {
        id: message

        Layout.fillWidth: true
        visible: pane.page.hotkeyCaptureMessage.length > 0
        text: pane.page.hotkeyCaptureMessage
        color: pane.page.hotkeyCaptureError ? "#e53935" : pane.page.mutedTextColor
        font.pixelSize: 13
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
