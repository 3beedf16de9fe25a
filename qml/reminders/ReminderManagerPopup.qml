pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "ReminderTexts.js" as Texts

// All tasks the account may see: store and status filters, a keyword search that waits for
// a pause in typing, the current page, paging, a refresh, and a row menu.
Popup {
    id: popup

    // The reminder center; it makes its parts from their files, so this type may name it.
    required property ReminderCenter center
    readonly property alias menu: managerMenu
    readonly property alias storeBox: managerStoreBox
    readonly property alias statusBox: managerStatusBox
    readonly property alias keywordField: managerKeywordField
    readonly property alias searchTimer: managerSearchTimer
    readonly property alias list: managerList
    readonly property alias pagingRow: pagingRow
    readonly property alias pagingText: pagingText
    readonly property alias previousButton: previousButton
    readonly property alias nextButton: nextButton
    readonly property alias refreshButton: refreshButton
    readonly property alias noticeText: noticeText
    readonly property alias emptyText: emptyText
    readonly property var controller: center.controller
    readonly property var storeRows: Texts.managerStoreRows(center.stores)
    property QtObject accessibility: PopupAccessibility {
        target: popup
        name: "提醒任务管理"
    }
    // Escape closes on its release; the settings sheet below keeps its edits.
    property PopupBackKeys backKeys: PopupBackKeys {
        target: popup
        onReleased: popup.close()
    }

    parent: center
    x: 0
    y: 0
    width: center.width
    height: center.height
    padding: 18
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    function openFresh() {
        const c = center
        c.managerStoreId = ""
        c.managerStatus = "active"
        c.managerKeyword = ""
        c.managerPage = 1
        managerKeywordField.text = ""
        managerSearchTimer.stop()
        managerStatusBox.currentIndex = 0
        managerStoreBox.currentIndex = 0
        open()
        c.loadManagerTasks(1)
    }

    function searchNow() {
        managerSearchTimer.stop()
        center.managerKeyword = managerKeywordField.text.trim()
        center.loadManagerTasks(1)
    }

    function openRow(index) {
        const task = center.taskList[index]
        if (!task)
            return
        center.selectedManagerTask = task
        center.openTask(Texts.idOf(task))
    }

    // A box's new row is spoken once the change has settled, if the user is still on it.
    function announceBox(box) {
        if (!box.activeFocus || !popup.opened || box.currentText.length === 0)
            return
        Qt.callLater(function () {
            if (box.activeFocus && popup.opened)
                center.page.announce(box.Accessible.name)
        })
    }

    onOpened: Qt.callLater(function () {
        if (popup.opened)
            managerKeywordField.forceActiveFocus(Qt.TabFocusReason)
    })

    background: Rectangle {
        color: popup.center.pageColor
    }

    Timer {
        id: managerSearchTimer

        interval: 300
        onTriggered: {
            popup.center.managerKeyword = managerKeywordField.text.trim()
            popup.center.loadManagerTasks(1)
        }
    }

    contentItem: ColumnLayout {
        spacing: 12
        Keys.onPressed: event => popup.backKeys.press(event)
        Keys.onReleased: event => popup.backKeys.release(event)

        RowLayout {
            Layout.fillWidth: true
            spacing: 10

            ReminderButton {
                center: popup.center
                secondary: true
                text: "返回"
                onClicked: popup.close()
            }

            Text {
                Layout.fillWidth: true
                text: "提醒任务管理"
                font.pixelSize: 26
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                color: popup.center.textColor
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            ReminderButton {
                id: refreshButton

                center: popup.center
                secondary: true
                readonly property bool syncing: popup.controller !== null && popup.controller.syncing === true
                text: syncing ? "正在刷新" : "刷新"
                enabled: !syncing
                onClicked: {
                    popup.controller.syncNow(true)
                    popup.center.loadManagerTasks(popup.center.managerPage)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            ChoiceBox {
                id: managerStoreBox

                Layout.preferredWidth: 220
                model: popup.storeRows
                textRole: "name"
                activeFocusOnTab: true
                Accessible.role: Accessible.ComboBox
                Accessible.name: "按门店筛选，" + currentText
                onActivated: function (index) {
                    const row = popup.storeRows[index]
                    popup.center.managerStoreId = row ? Texts.valueText(row.id) : ""
                    popup.center.loadManagerTasks(1)
                }
                onCurrentIndexChanged: popup.announceBox(managerStoreBox)

                FocusRing {
                    backdrop: popup.center.pageColor
                }
            }

            ChoiceBox {
                id: managerStatusBox

                Layout.preferredWidth: 150
                model: [{ name: "待处理", value: "active" }, { name: "已完成", value: "completed" }]
                textRole: "name"
                valueRole: "value"
                activeFocusOnTab: true
                Accessible.role: Accessible.ComboBox
                Accessible.name: "按任务状态筛选，" + currentText
                onActivated: function (index) {
                    popup.center.managerStatus = index === 1 ? "completed" : "active"
                    popup.center.loadManagerTasks(1)
                }
                onCurrentIndexChanged: popup.announceBox(managerStatusBox)

                FocusRing {
                    backdrop: popup.center.pageColor
                }
            }

            StandardTextField {
                id: managerKeywordField

                Layout.fillWidth: true
                maximumLength: 50
                placeholderText: "输入标题、内容、创建门店或员工"
                accessibleLabel: "提醒任务关键词"
                focusBackdrop: popup.center.pageColor
                onTextChanged: managerSearchTimer.restart()
                onAccepted: popup.searchNow()
            }

            ReminderButton {
                center: popup.center
                text: "搜索"
                onClicked: popup.searchNow()
            }
        }

        Text {
            id: noticeText

            Layout.fillWidth: true
            readonly property bool featureOff: popup.controller === null || popup.controller.featureEnabled !== true
            visible: featureOff || (popup.controller !== null && popup.controller.listOffline === true)
            text: featureOff ? "提醒任务功能未启用，当前仅可查看和手动刷新。" : "当前显示本机缓存。"
            font.pixelSize: 14
            color: popup.center.mutedTextColor
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 42
            color: popup.center.surfaceAltColor
            Accessible.ignored: true

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                spacing: 0

                Repeater {
                    model: [{ text: "标题", width: 180 }, { text: "内容", width: -1 },
                        { text: "创建门店/员工", width: 200 }, { text: "创建时间", width: 170 },
                        { text: "有补充", width: 80 }]

                    Text {
                        required property var modelData

                        Layout.preferredWidth: modelData.width > 0 ? modelData.width : -1
                        Layout.fillWidth: modelData.width < 0
                        text: modelData.text
                        font.bold: true
                        color: popup.center.secondaryTextColor
                    }
                }
            }
        }

        ListView {
            id: managerList

            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            activeFocusOnTab: true
            model: popup.center.taskList
            Accessible.role: Accessible.List
            Accessible.name: "提醒任务列表，按上下光标浏览，回车查看详情"
            Keys.onReturnPressed: popup.openRow(currentIndex)
            Keys.onEnterPressed: popup.openRow(currentIndex)
            onCountChanged: {
                if (currentIndex < 0 && count > 0)
                    currentIndex = 0
            }
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
            }

            delegate: ReminderManagerRow {
                id: managerRow

                center: popup.center
                width: ListView.view.width
                onOpenRequested: {
                    managerList.currentIndex = managerRow.index
                    popup.openRow(managerRow.index)
                }
                onMenuRequested: {
                    managerList.currentIndex = managerRow.index
                    popup.center.selectedManagerTask = managerRow.modelData
                    managerMenu.popup()
                }
                onSelected: managerList.currentIndex = managerRow.index
            }

            FocusRing {
                inside: true
                backdrop: popup.center.pageColor
            }

            Text {
                id: emptyText

                anchors.centerIn: parent
                visible: managerList.count === 0
                text: popup.center.busy ? "正在加载" : "暂无提醒任务"
                font.pixelSize: 16
                color: popup.center.mutedTextColor
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        RowLayout {
            id: pagingRow

            readonly property int currentPage: popup.controller ? popup.controller.taskListPage : 1
            readonly property int pageSize: popup.controller ? popup.controller.taskListPageSize : 20
            readonly property int total: popup.controller ? popup.controller.taskListTotal : 0

            Layout.fillWidth: true
            visible: popup.controller !== null && popup.controller.listOffline !== true
                     && (total > pageSize || currentPage > 1)

            ReminderButton {
                id: previousButton

                center: popup.center
                secondary: true
                text: "上一页"
                enabled: !popup.center.busy && pagingRow.currentPage > 1
                onClicked: popup.center.loadManagerTasks(pagingRow.currentPage - 1)
            }

            Text {
                id: pagingText

                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "第%1页，共%2条".arg(pagingRow.currentPage).arg(pagingRow.total)
                font.pixelSize: 15
                color: popup.center.secondaryTextColor
                activeFocusOnTab: true
                Accessible.role: Accessible.StaticText
                Accessible.name: text

                FocusRing {
                    backdrop: popup.center.pageColor
                }
            }

            ReminderButton {
                id: nextButton

                center: popup.center
                secondary: true
                text: "下一页"
                enabled: !popup.center.busy && pagingRow.currentPage * pagingRow.pageSize < pagingRow.total
                onClicked: popup.center.loadManagerTasks(pagingRow.currentPage + 1)
            }
        }
    }

    Menu {
        id: managerMenu

        readonly property var task: popup.center.selectedManagerTask

        MenuItem {
            text: "查看详情"
            Accessible.name: text
            onTriggered: popup.center.openTask(Texts.idOf(managerMenu.task))
        }

        MenuItem {
            text: "删除"
            Accessible.name: text
            visible: Texts.flag(managerMenu.task, "canDelete") && managerMenu.task.status === "active"
            height: visible ? implicitHeight : 0
            enabled: popup.center.mutationAllowed
            onTriggered: popup.center.openPasswordFor(managerMenu.task)
        }
    }
}
