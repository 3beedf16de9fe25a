pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "ReminderTexts.js" as Texts

// The tasks of the prepared order when it has more than one; a row opens its detail.
ReminderModalPopup {
    id: popup

    readonly property alias list: orderTaskList

    surfaceWidthCap: 760
    surfaceHeightCap: 620
    columnSpacing: 10
    closePolicy: Popup.CloseOnEscape
    initialFocusItem: orderTaskList
    accessibleName: "订单提醒任务"

    function openRow(index) {
        const task = popup.center.orderTasks[index]
        popup.close()
        popup.center.openTask(Texts.idOf(task))
    }

    onAboutToShow: orderTaskList.currentIndex = popup.center.orderTasks.length > 0 ? 0 : -1

    RowLayout {
        Layout.fillWidth: true

        Text {
            Layout.fillWidth: true
            text: "订单提醒任务"
            font.pixelSize: 23
            font.bold: true
            color: popup.center.textColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        ReminderButton {
            center: popup.center
            secondary: true
            text: "关闭"
            onClicked: popup.close()
        }
    }

    ListView {
        id: orderTaskList

        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        activeFocusOnTab: true
        model: popup.center.orderTasks
        keyNavigationWraps: false
        Accessible.role: Accessible.List
        Accessible.name: "订单提醒任务列表，按上下光标浏览，回车查看"
        Keys.onReturnPressed: popup.openRow(currentIndex)
        Keys.onEnterPressed: popup.openRow(currentIndex)

        delegate: Rectangle {
            id: row

            required property var modelData
            required property int index

            width: ListView.view.width
            height: rowText.implicitHeight + 20
            color: ListView.isCurrentItem ? popup.center.surfaceAltColor : popup.center.surfaceColor
            Accessible.role: Accessible.ListItem
            Accessible.name: rowText.text

            Text {
                id: rowText

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 10
                text: Texts.orderTaskRowText(row.modelData)
                font.pixelSize: 16
                wrapMode: Text.Wrap
                color: popup.center.textColor
            }

            MouseArea {
                anchors.fill: parent
                onClicked: {
                    orderTaskList.currentIndex = row.index
                    popup.openRow(row.index)
                }
            }
        }

        FocusRing {
            inside: true
            backdrop: popup.center.surfaceColor
        }
    }
}
