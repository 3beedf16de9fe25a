import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "ReminderTexts.js" as Texts

// The customer reminder tasks of the cashier page: the editor of a payment order's task, the
// task detail with its notes, the manager of all tasks and the alert window of a returning payer.
// It shows nothing by itself; it reads the reminder controller's texts and flags and changes
// anything only through the controller's invokables.
Item {
    id: center

    // The cashier page that holds the center (untyped: the page instantiates this type directly).
    required property var page
    property var hostWindow: null
    property bool desktopMode: true
    property color accentColor: "#ff7a00"
    property color accentPressedColor: "#e66700"
    property color pageColor: "#fffaf5"
    property color surfaceColor: "#ffffff"
    property color surfaceAltColor: "#fff7ed"
    property color borderColor: "#f0ded0"
    property color textColor: "#171717"
    property color secondaryTextColor: "#525252"
    property color mutedTextColor: "#737373"

    property string preparedOrderId: ""
    property string preparedTerminalId: ""
    property string preparedTerminalName: ""
    property string editorScope: "store"
    property var selectedManagerTask: ({})
    property string managerStoreId: ""
    property string managerStatus: "active"
    property string managerKeyword: ""
    property int managerPage: 1
    property string editorInitialEventAt: ""
    property string noteTaskId: ""
    property real noteTaskVersion: 0
    property string passwordTaskId: ""
    property real passwordTaskVersion: 0

    readonly property var controller: page.reminderControllerObject()
    readonly property var orderTasks: Texts.parseArray(controller ? controller.orderTasksJson : "")
    readonly property var taskList: Texts.parseArray(controller ? controller.taskListJson : "")
    readonly property var alertTasks: Texts.parseArray(controller ? controller.alertTasksJson : "")
    readonly property var currentTask: Texts.parseObject(controller ? controller.currentTaskJson : "")
    readonly property var stores: Texts.parseArray(controller ? controller.storesJson : "")
    readonly property bool hasOrderTasks: orderTasks.length > 0
    readonly property bool hasActiveOrderTask: Texts.idOf(activeOrderTask()).length > 0
    readonly property bool busy: controller !== null && controller.busy === true
    readonly property bool mutationAllowed: controller !== null && controller.mutationAllowed === true
    readonly property string errorMessage: controller ? String(controller.errorMessage) : ""

    readonly property alias editorPopup: editorPopup
    readonly property alias discardPopup: discardPopup
    readonly property alias orderTaskListPopup: orderTaskListPopup
    readonly property alias detailPopup: detailPopup
    readonly property alias notePopup: notePopup
    readonly property alias passwordPopup: passwordPopup
    readonly property alias messagePopup: messagePopup
    readonly property alias managerPopup: managerPopup
    readonly property alias managerMenu: managerPopup.menu
    readonly property alias alertWindow: alertWindow
    readonly property alias editorTitle: editorPopup.titleField
    readonly property alias editorEventAt: editorPopup.eventAtField
    readonly property alias editorContent: editorPopup.contentField
    readonly property alias editorError: editorPopup.errorItem
    readonly property alias noteField: notePopup.field
    readonly property alias noteError: notePopup.errorItem
    readonly property alias passwordField: passwordPopup.field
    readonly property alias passwordError: passwordPopup.errorItem

    anchors.fill: parent
    z: 1000
    visible: true
    Accessible.ignored: true

    function activeOrderTask() { return Texts.activeTask(orderTasks) }

    // Page operations.
    function prepareOrder(orderId, terminalId, terminalName) {
        preparedOrderId = Texts.valueText(orderId).trim()
        preparedTerminalId = Texts.valueText(terminalId).trim()
        preparedTerminalName = Texts.valueText(terminalName).trim()
        if (preparedOrderId.length > 0 && controller && controller.sessionReady === true)
            controller.loadOrderTasks(preparedOrderId)
    }

    function openCreateForPreparedOrder() {
        if (!controller || controller.featureEnabled !== true) {
            showMessage("提醒任务功能未启用", "请先在通用设置中启用提醒任务功能。", true)
            return
        }
        if (controller.sessionReady !== true) {
            controller.initializeSession()
            showMessage("提醒服务正在连接", "连接成功后即可创建提醒，请稍后重试。", true)
            return
        }
        const active = activeOrderTask()
        if (Texts.idOf(active).length > 0) {
            openTask(active.id)
            return
        }
        resetEditor()
        editorPopup.open()
    }

    function openPreparedOrderTasks() {
        if (orderTasks.length === 0)
            showMessage("提醒任务", "当前订单暂无提醒任务。", false)
        else if (orderTasks.length === 1)
            openTask(Texts.idOf(orderTasks[0]))
        else
            orderTaskListPopup.open()
    }

    function openManager() { managerPopup.openFresh() }

    function closeTopOverlay() {
        const closers = [messagePopup, discardPopup, passwordPopup, notePopup, detailPopup, orderTaskListPopup]
        for (let i = 0; i < closers.length; ++i) {
            if (closers[i].opened || closers[i].visible) {
                closers[i].close()
                return true
            }
        }
        if (editorPopup.opened || editorPopup.visible) {
            requestEditorClose()
            return true
        }
        if (managerPopup.opened || managerPopup.visible) {
            managerPopup.close()
            return true
        }
        return false
    }

    // Inside operations.
    function openTask(taskId) {
        const id = Texts.valueText(taskId)
        if (id.length === 0 || !controller)
            return
        controller.loadTask(id)
        detailPopup.open()
    }

    function showMessage(title, message, error) {
        messagePopup.titleText = Texts.valueText(title, "提示")
        messagePopup.messageText = message === undefined || message === null ? "" : String(message)
        messagePopup.error = error === true
        messagePopup.open()
        page.announce(messagePopup.titleText + "，" + messagePopup.messageText)
    }

    function loadManagerTasks(pageNumber) {
        if (pageNumber !== undefined)
            managerPage = Math.max(1, Number(pageNumber))
        else
            managerPage = Math.max(1, managerPage)
        if (controller)
            controller.loadTasks(managerStoreId, managerStatus, managerKeyword, managerPage)
    }

    function resetEditor() {
        editorPopup.titleField.text = ""
        editorPopup.contentField.text = ""
        editorInitialEventAt = Texts.nowEditorText()
        editorPopup.eventAtField.text = editorInitialEventAt
        editorScope = "store"
        if (controller)
            controller.clearMessages()
    }

    function editorDirty() {
        return editorPopup.titleField.text.trim().length > 0 || editorPopup.contentField.text.trim().length > 0
                || editorPopup.eventAtField.text !== editorInitialEventAt || editorScope !== "store"
    }

    function requestEditorClose() {
        if (editorDirty())
            discardPopup.open()
        else
            editorPopup.close()
    }

    function taskDetailRows(task) { return Texts.taskDetailRows(task) }
    function currentAlertTask() { return alertWindow.currentAlertTask() }
    function alertDetailRows(task) { return Texts.alertDetailRows(task) }

    function openNoteFor(task) {
        noteTaskId = Texts.idOf(task)
        noteTaskVersion = Texts.versionOf(task)
        notePopup.field.text = ""
        notePopup.open()
    }

    function openPasswordFor(task) {
        passwordTaskId = Texts.idOf(task)
        passwordTaskVersion = Texts.versionOf(task)
        passwordPopup.field.text = ""
        passwordPopup.open()
    }

    function focusLater(item) {
        Qt.callLater(function () {
            if (item && item.visible)
                item.forceActiveFocus(Qt.ActiveWindowFocusReason)
        })
    }

    function showAlertWindow() { alertWindow.present(true) }

    Connections {
        target: center.controller
        ignoreUnknownSignals: true

        function onSessionChanged() {
            if (center.preparedOrderId.length > 0 && center.controller.sessionReady === true)
                center.controller.loadOrderTasks(center.preparedOrderId)
        }

        function onErrorMessageChanged() {
            const message = String(center.controller.errorMessage)
            if (message.length === 0)
                return
            if (passwordPopup.opened) {
                passwordPopup.field.text = ""
                center.focusLater(passwordPopup.errorItem)
            } else if (alertWindow.completePanelShown) {
                alertWindow.passwordField.text = ""
                center.focusLater(alertWindow.errorItem)
            } else if (editorPopup.opened) {
                center.focusLater(editorPopup.errorItem)
            } else if (notePopup.opened) {
                center.focusLater(notePopup.errorItem)
            }
            center.page.announce(message)
        }

        function onTaskSaved(taskId) {
            editorPopup.close()
            if (center.preparedOrderId.length > 0)
                center.controller.loadOrderTasks(center.preparedOrderId)
            center.showMessage("保存成功", "保存成功，下次该客户到店付款系统会弹出来，请留意。", false)
        }

        function onTaskUpdated(taskId) {
            passwordPopup.close()
            notePopup.close()
            alertWindow.closePanels()
            if (managerPopup.opened)
                center.loadManagerTasks(center.managerPage)
        }

        function onTaskDeleted(taskId) {
            passwordPopup.close()
            detailPopup.close()
            alertWindow.closePanels()
            if (center.preparedOrderId.length > 0)
                center.controller.loadOrderTasks(center.preparedOrderId)
            if (managerPopup.opened)
                center.loadManagerTasks(center.managerPage)
        }

        function onAlertRequested() { center.showAlertWindow() }
    }

    ReminderManagerPopup {
        id: managerPopup

        center: center
    }

    ReminderEditorPopup {
        id: editorPopup

        center: center
    }

    ReminderOrderTasksPopup {
        id: orderTaskListPopup

        center: center
    }

    ReminderDetailPopup {
        id: detailPopup

        center: center
    }

    ReminderNotePopup {
        id: notePopup

        center: center
    }

    ReminderPasswordPopup {
        id: passwordPopup

        center: center
    }

    ReminderDiscardPopup {
        id: discardPopup

        center: center
    }

    ReminderModalPopup {
        id: messagePopup

        property string titleText: "提示"
        property string messageText: ""
        property bool error: false
        readonly property alias messageTextItem: messageTextItem

        center: center
        surfaceWidthCap: 580
        fixedSurfaceHeight: 260
        surfaceMargins: 22
        columnSpacing: 12
        initialFocusItem: messageTextItem
        accessibleName: titleText

        Text {
            Layout.fillWidth: true
            text: messagePopup.titleText
            font.pixelSize: 22
            font.bold: true
            color: center.textColor
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            id: messageTextItem

            Layout.fillWidth: true
            Layout.fillHeight: true
            text: messagePopup.messageText
            font.pixelSize: 17
            wrapMode: Text.Wrap
            color: messagePopup.error ? "#dc2626" : center.textColor
            activeFocusOnTab: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            Keys.onReturnPressed: messagePopup.close()
            Keys.onEnterPressed: messagePopup.close()

            FocusRing {
                backdrop: center.surfaceColor
            }
        }

        ReminderButton {
            Layout.fillWidth: true
            center: center
            text: "确定"
            onClicked: messagePopup.close()
        }
    }

    ReminderAlertWindow {
        id: alertWindow

        center: center
    }
}
