import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// Creates a task for the prepared payment order. It closes only through 取消 and the page's back
// action (both ask before dropping input), the discard question, and a saved task.
ReminderModalPopup {
    id: popup

    readonly property alias titleField: editorTitle
    readonly property alias eventAtField: editorEventAt
    readonly property alias contentField: editorContent
    readonly property alias errorItem: editorError
    readonly property alias storeScopeButton: storeScopeButton
    readonly property alias merchantScopeButton: merchantScopeButton
    readonly property alias cancelButton: cancelButton
    readonly property alias saveButton: saveButton

    surfaceWidthCap: 720
    surfaceHeightCap: 680
    surfaceMargins: 22
    columnSpacing: 10
    initialFocusItem: editorTitle
    accessibleName: "创建提醒"

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Text {
            Layout.fillWidth: true
            text: "创建提醒"
            font.pixelSize: 24
            font.bold: true
            color: popup.center.textColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            Layout.maximumWidth: 260
            text: popup.center.preparedOrderId
            font.pixelSize: 13
            color: popup.center.mutedTextColor
            elide: Text.ElideMiddle
            Accessible.role: Accessible.StaticText
            Accessible.name: "订单号" + text
        }
    }

    FieldLabel {
        center: popup.center
        text: "标题，最多30字"
    }

    StandardTextField {
        id: editorTitle

        Layout.fillWidth: true
        maximumLength: 30
        placeholderText: "输入标题信息"
        accessibleLabel: "任务标题"
        focusBackdrop: popup.center.surfaceColor
    }

    FieldLabel {
        center: popup.center
        text: "日期/时间"
    }

    StandardTextField {
        id: editorEventAt

        Layout.fillWidth: true
        placeholderText: "年-月-日 时:分"
        accessibleLabel: "日期时间，格式年减月减日空格时冒号分"
        focusBackdrop: popup.center.surfaceColor
    }

    FieldLabel {
        center: popup.center
        text: "提醒内容，2至500字"
    }

    ScrollView {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 80

        ReminderTextArea {
            id: editorContent

            placeholderText: "填写提醒内容"
            Accessible.name: "提醒内容"
        }
    }

    FieldLabel {
        center: popup.center
        text: "提醒范围"
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        ReminderButton {
            id: storeScopeButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            text: "本店"
            secondary: popup.center.editorScope !== "store"
            Accessible.name: text + (popup.center.editorScope === "store" ? "，已选中" : "，未选中")
            onClicked: popup.center.editorScope = "store"
        }

        ReminderButton {
            id: merchantScopeButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            text: "全部门店"
            secondary: popup.center.editorScope !== "merchant"
            Accessible.name: text + (popup.center.editorScope === "merchant" ? "，已选中" : "，未选中")
            onClicked: popup.center.editorScope = "merchant"
        }
    }

    ReminderErrorText {
        id: editorError

        center: popup.center
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        ReminderButton {
            id: cancelButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            secondary: true
            text: "取消"
            onClicked: popup.center.requestEditorClose()
        }

        ReminderButton {
            id: saveButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            text: popup.center.busy ? "正在保存" : "保存"
            waiting: popup.center.busy
            onClicked: {
                const c = popup.center
                // The controller trims and validates; the texts go as typed.
                c.controller.createTask(c.preparedOrderId, editorTitle.text, editorEventAt.text, editorContent.text,
                                        c.editorScope, c.preparedTerminalId, c.preparedTerminalName)
            }
        }
    }
}
