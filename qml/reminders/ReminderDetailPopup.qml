pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "ReminderTexts.js" as Texts

// One task with its notes, as the controller publishes it: the cached copy at once, the
// service's when it arrives. Appending and deleting open their own popups above it.
ReminderModalPopup {
    id: popup

    readonly property var task: center.currentTask
    readonly property bool active: task.status === "active"
    readonly property var notes: Texts.notesOf(task)
    readonly property alias detailList: detailList
    readonly property alias detailNotes: detailNotes
    readonly property alias noNotesText: noNotesText
    readonly property alias appendButton: appendButton
    readonly property alias deleteButton: deleteButton

    surfaceWidthCap: 820
    surfaceHeightCap: 720
    columnSpacing: 10
    closePolicy: Popup.CloseOnEscape
    initialFocusItem: detailList
    accessibleName: "提醒任务详情"

    onAboutToShow: {
        detailList.currentIndex = 0
        detailNotes.currentIndex = notes.length > 0 ? 0 : -1
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        Text {
            Layout.fillWidth: true
            text: "提醒任务详情"
            font.pixelSize: 23
            font.bold: true
            color: popup.center.textColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            text: Texts.statusText(popup.task.status)
            font.pixelSize: 16
            font.bold: true
            color: popup.active ? popup.center.accentColor : popup.center.mutedTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: "状态，" + text
        }

        ReminderButton {
            center: popup.center
            secondary: true
            text: "关闭"
            onClicked: popup.close()
        }
    }

    ListView {
        id: detailList

        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 310)
        clip: true
        activeFocusOnTab: true
        model: Texts.taskDetailRows(popup.task)
        Accessible.role: Accessible.List
        Accessible.name: "提醒任务详情，按上下光标逐项浏览"

        delegate: Rectangle {
            id: detailRow

            required property var modelData

            width: ListView.view.width
            height: Math.max(labelText.implicitHeight, valueText.implicitHeight) + 18
            color: ListView.isCurrentItem ? popup.center.surfaceAltColor : popup.center.surfaceColor
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.label + "，" + modelData.value

            Text {
                id: labelText

                x: 10
                width: 150
                anchors.verticalCenter: parent.verticalCenter
                text: detailRow.modelData.label
                font.pixelSize: 14
                color: popup.center.mutedTextColor
            }

            Text {
                id: valueText

                x: 160
                width: parent.width - 170
                anchors.verticalCenter: parent.verticalCenter
                text: detailRow.modelData.value
                font.pixelSize: 16
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: popup.center.textColor
            }
        }

        FocusRing {
            inside: true
            backdrop: popup.center.surfaceColor
        }
    }

    Text {
        text: "补充信息"
        font.pixelSize: 18
        font.bold: true
        color: popup.center.textColor
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    ListView {
        id: detailNotes

        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: popup.notes.length > 0
        clip: true
        spacing: 4
        activeFocusOnTab: count > 0
        model: popup.notes
        Accessible.role: Accessible.List
        Accessible.name: "补充信息列表，按上下光标浏览"

        delegate: Rectangle {
            id: noteRow

            required property var modelData

            width: ListView.view.width
            height: noteColumn.implicitHeight + 16
            color: popup.center.surfaceAltColor
            Accessible.role: Accessible.ListItem
            Accessible.name: Texts.valueText(modelData.content) + "，" + Texts.storeText(modelData.store) + "，"
                             + Texts.actorText(modelData.operator) + "，" + Texts.dateTimeText(modelData.createdAt)

            Column {
                id: noteColumn

                x: 10
                width: parent.width - 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4

                Text {
                    width: parent.width
                    text: Texts.valueText(noteRow.modelData.content)
                    font.pixelSize: 16
                    font.bold: true
                    wrapMode: Text.Wrap
                    color: popup.center.textColor
                }

                Text {
                    width: parent.width
                    text: Texts.noteDetailText(noteRow.modelData)
                    font.pixelSize: 13
                    color: popup.center.mutedTextColor
                }
            }
        }

        FocusRing {
            inside: true
            backdrop: popup.center.surfaceColor
        }
    }

    Text {
        id: noNotesText

        Layout.fillHeight: true
        visible: popup.notes.length === 0
        text: "暂无补充信息"
        font.pixelSize: 15
        color: popup.center.mutedTextColor
        activeFocusOnTab: activeFocus || visible
        Accessible.role: Accessible.StaticText
        Accessible.name: text

        FocusRing {
            backdrop: popup.center.surfaceColor
        }
    }

    ReminderErrorText {
        center: popup.center
        tabStop: false
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10

        ReminderButton {
            id: appendButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            secondary: true
            text: "追加内容"
            visible: Texts.flag(popup.task, "canAppend") && popup.active
            enabled: popup.center.mutationAllowed
            onClicked: popup.center.openNoteFor(popup.task)
        }

        ReminderButton {
            id: deleteButton

            Layout.fillWidth: true
            Layout.preferredWidth: 1
            center: popup.center
            secondary: true
            text: "删除提醒任务"
            visible: Texts.flag(popup.task, "canDelete") && popup.active
            enabled: popup.center.mutationAllowed
            onClicked: popup.center.openPasswordFor(popup.task)
        }
    }
}
