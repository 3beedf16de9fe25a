import QtQuick
import QtQuick.Layouts
import MerloApp
import "ReminderTexts.js" as Texts

// One task of the manager's table: title, content, creator, time and whether it has notes.
Rectangle {
    id: row

    // The reminder center; it makes its parts from their files, so this type may name it.
    required property ReminderCenter center
    required property var modelData
    required property int index
    readonly property string storeText: Texts.storeText(modelData.createdStore)
    readonly property string actorText: Texts.actorText(modelData.creator)
    readonly property string timeText: Texts.dateTimeText(modelData.createdAt)
    readonly property string notesText: Texts.flag(modelData, "hasNotes") ? "是" : "否"

    signal openRequested
    signal menuRequested
    signal selected

    height: 58
    border.width: 1
    border.color: center.borderColor
    color: ListView.isCurrentItem ? center.surfaceAltColor : index % 2 === 0 ? center.surfaceColor : center.pageColor
    Accessible.role: Accessible.ListItem
    Accessible.name: Texts.valueText(modelData.title, "未命名任务") + "，" + Texts.valueText(modelData.content, "暂无内容")
                     + "，" + storeText + "，" + actorText + "，创建时间 " + timeText + "，补充信息 " + notesText

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 0

        Text {
            Layout.preferredWidth: 180
            text: Texts.valueText(row.modelData.title)
            elide: Text.ElideRight
            color: row.center.textColor
        }

        Text {
            Layout.fillWidth: true
            text: Texts.valueText(row.modelData.content)
            elide: Text.ElideRight
            color: row.center.secondaryTextColor
        }

        Text {
            Layout.preferredWidth: 200
            text: row.storeText + " / " + row.actorText
            elide: Text.ElideRight
            color: row.center.secondaryTextColor
        }

        Text {
            Layout.preferredWidth: 170
            text: row.timeText
            color: row.center.secondaryTextColor
        }

        Text {
            Layout.preferredWidth: 80
            text: row.notesText
            color: row.center.secondaryTextColor
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: function (mouse) {
            if (mouse.button === Qt.RightButton)
                row.menuRequested()
            else
                row.selected()
        }
        onDoubleClicked: function (mouse) {
            if (mouse.button === Qt.LeftButton)
                row.openRequested()
        }
    }
}
