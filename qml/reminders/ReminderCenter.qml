import QtQuick
import MerloApp
import "ReminderTexts.js" as Texts

// The customer reminder tasks of the cashier page: the editor of a payment order's task, the
// task detail with its notes, the manager of all tasks and the alert window of a returning payer.
// It shows nothing by itself; it reads the reminder controller's texts and flags and changes
// anything only through the controller's invokables.
Item {
    id: center

    // The cashier page; it makes the center by file on first use, so this type may name it.
    required property CashierPage page
    // The page's window unless the host names another.
    property var hostWindow: page.Window.window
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

    // The popups, made from their files at the first use of the center beyond an order's task flags
    // (see makeParts()), and the alert window, made with the center: popups made hidden as an order's
    // detail first opens would reach a screen reader all at once with it.
    property var editorPopup: null
    property var discardPopup: null
    property var orderTaskListPopup: null
    property var detailPopup: null
    property var notePopup: null
    property var passwordPopup: null
    property var messagePopup: null
    property var managerPopup: null
    property var alertWindow: null
    readonly property var managerMenu: managerPopup ? managerPopup.menu : null
    readonly property Item editorTitle: editorPopup ? editorPopup.titleField : null
    readonly property Item editorEventAt: editorPopup ? editorPopup.eventAtField : null
    readonly property Item editorContent: editorPopup ? editorPopup.contentField : null
    readonly property Item editorError: editorPopup ? editorPopup.errorItem : null
    readonly property Item noteField: notePopup ? notePopup.field : null
    readonly property Item noteError: notePopup ? notePopup.errorItem : null
    readonly property Item passwordField: passwordPopup ? passwordPopup.field : null
    readonly property Item passwordError: passwordPopup ? passwordPopup.errorItem : null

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
        part("editorPopup").open()
    }

    function openPreparedOrderTasks() {
        if (orderTasks.length === 0)
            showMessage("提醒任务", "当前订单暂无提醒任务。", false)
        else if (orderTasks.length === 1)
            openTask(Texts.idOf(orderTasks[0]))
        else
            part("orderTaskListPopup").open()
    }

    function openManager() { part("managerPopup").openFresh() }

    // A note saved, a task completed or deleted: the panel or popup closes, and nothing else would
    // tell a screen reader that it worked.
    function announceStatus() {
        const text = controller ? String(controller.statusMessage || "") : ""
        if (text.length > 0)
            page.announce(text)
    }

    function closeTopOverlay() {
        const closers = [messagePopup, discardPopup, passwordPopup, notePopup, detailPopup, orderTaskListPopup]
        for (let i = 0; i < closers.length; ++i) {
            if (closers[i] && (closers[i].opened || closers[i].visible)) {
                closers[i].close()
                return true
            }
        }
        if (editorPopup && (editorPopup.opened || editorPopup.visible)) {
            requestEditorClose()
            return true
        }
        if (managerPopup && (managerPopup.opened || managerPopup.visible)) {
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
        part("detailPopup").open()
    }

    function showMessage(title, message, error) {
        const messagePopup = part("messagePopup")
        messagePopup.titleText = Texts.valueText(title, "提示")
        messagePopup.messageText = message === undefined || message === null ? "" : String(message)
        messagePopup.error = error === true
        // The message takes the keyboard as it opens, and its focus says it (a reader keeps focus events
        // amid a flood): an announcement as well would have it told twice.
        messagePopup.open()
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
        const editorPopup = part("editorPopup")
        editorPopup.titleField.text = ""
        editorPopup.contentField.text = ""
        editorInitialEventAt = Texts.nowEditorText()
        editorPopup.eventAtField.text = editorInitialEventAt
        editorScope = "store"
        if (controller)
            controller.clearMessages()
    }

    function editorDirty() {
        if (!editorPopup)
            return false
        return editorPopup.titleField.text.trim().length > 0 || editorPopup.contentField.text.trim().length > 0
                || editorPopup.eventAtField.text !== editorInitialEventAt || editorScope !== "store"
    }

    function requestEditorClose() {
        if (editorDirty())
            part("discardPopup").open()
        else if (editorPopup)
            editorPopup.close()
    }

    function taskDetailRows(task) { return Texts.taskDetailRows(task) }
    function currentAlertTask() { return alertWindowPart().currentAlertTask() }
    function alertDetailRows(task) { return Texts.alertDetailRows(task) }

    function openNoteFor(task) {
        noteTaskId = Texts.idOf(task)
        noteTaskVersion = Texts.versionOf(task)
        part("notePopup").field.text = ""
        notePopup.open()
    }

    function openPasswordFor(task) {
        passwordTaskId = Texts.idOf(task)
        passwordTaskVersion = Texts.versionOf(task)
        part("passwordPopup").field.text = ""
        passwordPopup.open()
    }

    function focusLater(item) {
        Qt.callLater(function () {
            if (item && item.visible)
                item.forceActiveFocus(Qt.ActiveWindowFocusReason)
        })
    }

    function showAlertWindow() { alertWindowPart().present(true) }

    // The alert window is made when the first alert comes: a detail that makes the center to read an
    // order's tasks does not pay for a window it may never show.
    function alertWindowPart() {
        if (!alertWindow)
            alertWindow = makePart("ReminderAlertWindow.qml")
        return alertWindow
    }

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
            if (center.passwordPopup && center.passwordPopup.opened) {
                center.passwordPopup.field.text = ""
                center.focusLater(center.passwordPopup.errorItem)
            } else if (center.alertWindow && center.alertWindow.completePanelShown) {
                center.alertWindow.passwordField.text = ""
                center.focusLater(center.alertWindow.errorItem)
            } else if (center.editorPopup && center.editorPopup.opened) {
                center.focusLater(center.editorPopup.errorItem)
            } else if (center.notePopup && center.notePopup.opened) {
                center.focusLater(center.notePopup.errorItem)
            }
            center.page.announce(message)
        }

        function onTaskSaved(taskId) {
            // The message first: it takes the keyboard from the editor itself. Closed first, the editor
            // would hand it to the detail's "创建提醒", which the reload below hides.
            center.showMessage("保存成功", "保存成功，下次该客户到店付款系统会弹出来，请留意。", false)
            center.closePart("editorPopup")
            if (center.preparedOrderId.length > 0)
                center.controller.loadOrderTasks(center.preparedOrderId)
        }

        function onTaskUpdated(taskId) {
            center.announceStatus()
            center.closePart("passwordPopup")
            center.closePart("notePopup")
            if (center.alertWindow)
                center.alertWindow.closePanels()
            if (center.managerPopup && center.managerPopup.opened)
                center.loadManagerTasks(center.managerPage)
        }

        function onTaskDeleted(taskId) {
            center.announceStatus()
            center.closePart("passwordPopup")
            center.closePart("detailPopup")
            if (center.alertWindow)
                center.alertWindow.closePanels()
            if (center.preparedOrderId.length > 0)
                center.controller.loadOrderTasks(center.preparedOrderId)
            if (center.managerPopup && center.managerPopup.opened)
                center.loadManagerTasks(center.managerPage)
        }

        function onAlertRequested() { center.showAlertWindow() }

        // Before its window is made, an alert queue that fills brings it forward as the window itself would.
        function onAlertTasksChanged() {
            if (!center.alertWindow && center.controller.alertCount > 0)
                center.alertWindowPart().bringForward()
        }
    }

    // The parts name this type for a typed `center`; a type the center named could not name it back,
    // so the center makes them from their files.
    function makePart(file) {
        const component = Qt.createComponent(Qt.resolvedUrl(file))
        const made = component.createObject(center, { center: center })
        if (made === null)
            console.warn("Reminder center part could not be created: " + component.errorString())
        return made
    }

    readonly property var partFiles: ({
        managerPopup: "ReminderManagerPopup.qml",
        editorPopup: "ReminderEditorPopup.qml",
        orderTaskListPopup: "ReminderOrderTasksPopup.qml",
        detailPopup: "ReminderDetailPopup.qml",
        notePopup: "ReminderNotePopup.qml",
        passwordPopup: "ReminderPasswordPopup.qml",
        discardPopup: "ReminderDiscardPopup.qml",
        messagePopup: "ReminderMessagePopup.qml"
    })

    // The popup of that name, made now when it was not yet.
    function part(name) {
        if (!center[name])
            center[name] = makePart(partFiles[name])
        return center[name]
    }

    function makeParts() {
        for (const name in partFiles)
            part(name)
        alertWindowPart()
    }

    function closePart(name) {
        if (center[name])
            center[name].close()
    }

}
