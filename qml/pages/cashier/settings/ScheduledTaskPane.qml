import QtQuick
import QtQuick.Layouts
import MerloApp
import "SettingsFlow.js" as Settings

// One daily task: shut the computer down or restart it at a time of day. The time is written
// as typed; the save reads it as HHmm, H:mm or HH:mm and stores HHmm.
ColumnLayout {
    id: pane

    required property CashierPage page
    readonly property var settings: page.settingsObject()
    readonly property alias enabledButton: enabledButton
    readonly property alias timeField: timeField
    readonly property alias typeButtons: typeButtons

    spacing: 8

    component TabText: Text {
        id: tabText

        required property CashierPage page

        Layout.fillWidth: true
        color: page.mutedTextColor
        font.pixelSize: 14
        wrapMode: Text.Wrap
        activeFocusOnTab: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.focusable: true
        onActiveFocusChanged: {
            if (activeFocus)
                tabText.page.keepSettingsControlVisible(tabText)
        }

        FocusRing {
            backdrop: tabText.page.surfaceColor
        }
    }

    TabText {
        page: pane.page
        text: qsTr("定时任务")
    }

    SettingCheckButton {
        id: enabledButton

        page: pane.page
        Layout.fillWidth: true
        text: qsTr("启动定时任务")
        checked: pane.settings.scheduledTaskEnabled
        onClicked: pane.settings.scheduledTaskEnabled = checked
    }

    TabText {
        page: pane.page
        text: qsTr("类型")
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Repeater {
            id: typeButtons

            // The rows carry the page: a delegate cannot reach the pane's ids.
            model: Settings.rowsOf([{ label: qsTr("定时关机"), value: 0 }, { label: qsTr("定时重启"), value: 1 }],
                                   { page: pane.page, settings: pane.settings })

            SettingChoiceButton {
                id: typeChoice

                required property var modelData

                page: typeChoice.modelData.page
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: typeChoice.modelData.label
                checked: Number(typeChoice.modelData.settings.scheduledTaskType) === typeChoice.modelData.value
                onClicked: {
                    const row = typeChoice.modelData
                    row.settings.scheduledTaskType = row.value
                    checked = Qt.binding(() => Number(row.settings.scheduledTaskType) === row.value)
                }
            }
        }
    }

    LabeledField {
        id: timeField

        page: pane.page
        Layout.fillWidth: true
        label: qsTr("时间")
        placeholderText: qsTr("例如 2330")
        text: pane.settings.scheduledTaskTime
        onEdited: value => pane.settings.scheduledTaskTime = value
    }

    TabText {
        page: pane.page
        font.pixelSize: 13
        text: qsTr("时间格式为 HHmm，例如 2330 表示 23:30。当前时间已过时会自动安排到明天执行。")
    }
}
