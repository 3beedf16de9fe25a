import QtQuick
import QtQuick.Layouts
import MerloApp
import "SettingsFlow.js" as Settings

// The phone's permissions and background settings the station needs; each button hands over to
// the page's permission rationale flow. Shown on mobile platforms only.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property alias buttons: buttons

    spacing: 8

    Text {
        id: title

        Layout.fillWidth: true
        text: qsTr("权限设置")
        color: "#777777"
        font.pixelSize: 14
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        onActiveFocusChanged: {
            if (activeFocus)
                pane.page.keepSettingsControlVisible(title)
        }

        FocusRing {
            backdrop: pane.page.surfaceColor
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        rowSpacing: 8
        columnSpacing: 8

        Repeater {
            id: buttons

            // The rows carry the page: a delegate cannot reach the pane's ids.
            model: Settings.rowsOf(Settings.permissionButtons(pane.page.androidNativePlatform), { page: pane.page })

            ActionButton {
                id: permissionButton

                required property var modelData

                page: permissionButton.modelData.page
                secondary: true
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                font.pixelSize: 15
                text: permissionButton.modelData.text
                onClicked: Settings.requestPermission(permissionButton.modelData.page, permissionButton.modelData.key)
            }
        }
    }
}
