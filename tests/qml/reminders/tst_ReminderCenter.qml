import QtQuick
import QtTest
import MerloApp
import "../cashier/support"
import "../../../qml/reminders/ReminderTexts.js" as Texts
import "qrc:/qt/qml/MerloApp/window/FloatPlacement.js" as FloatPlacement

// The reminder center of the cashier page on the real reminder controller and the fake
// reminder service: its text helpers, the page's operations, the editor with its discard
// question, the order's tasks, the detail and its note and password popups.
PromptTestCase {
    id: testCase

    name: "ReminderCenter"
    when: windowShown
    width: 1280
    height: 800

    property var page: null
    property var center: null
    readonly property string returningPayer: "oWx_returning_payer_abcdefgh"

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function task(id, order, fields) {
        const result = { id: id, title: "常客" + id, content: "记得加吸管", status: "active", scope: "store",
                         createdStore: { id: "s1", name: "一号店" }, creator: { name: "小王" },
                         sourceOrderId: order, version: 1, canAppend: true, canDelete: true, canComplete: true,
                         createdAt: "2024-03-05T01:07:00Z" }
        for (const key in fields)
            result[key] = fields[key]
        return result
    }

    function initTestCase() {
        // A returning payer's task, in the cache from the first sync on.
        reminderService.addTask(task("f1", "7117", {}), [["wechat_openid", returningPayer]])
        reminderService.signIn([{ id: "s1", name: "一号店" }], [])
        tryCompare(reminderController, "sessionReady", true, 10000)
        tryVerify(function () { return !reminderController.syncing && !reminderController.busy }, 10000)
    }

    // The text helpers' rows need no page: making one for each row was most of this file's time.
    readonly property var pagelessTests: ["test_texts", "test_parsing"]

    function init() {
        reminderService.setFeatureEnabled(true)
        if (pagelessTests.indexOf(testCase.qtest_results.functionName) >= 0) {
            page = null
            center = null
            return
        }
        page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        center = page.reminderCenterObject()
        reminderService.clearRequests()
    }

    function cleanup() {
        tryVerify(function () { return !reminderController.busy }, 10000)
    }

    function openEditorFor(order) {
        center.prepareOrder(order, "T1", "前台")
        tryVerify(function () { return !reminderController.busy }, 5000)
        center.openCreateForPreparedOrder()
        tryCompare(center.editorPopup, "opened", true)
    }

    function test_texts_data() {
        return [
            { tag: "blank value", fn: "valueText", args: ["  ", "无"], expected: "无" },
            { tag: "untrimmed value", fn: "valueText", args: [" a ", "无"], expected: " a " },
            { tag: "number value", fn: "valueText", args: [0], expected: "0" },
            { tag: "actor account", fn: "actorText", args: [{ name: " ", account: "c1" }], expected: "c1" },
            { tag: "unknown actor", fn: "actorText", args: [null], expected: "未知员工" },
            { tag: "store id", fn: "storeText", args: [{ id: "s9" }], expected: "s9" },
            { tag: "unknown store", fn: "storeText", args: [{}], expected: "未知门店" },
            { tag: "empty time", fn: "dateTimeText", args: [""], expected: "暂无" },
            { tag: "utc time in local", fn: "dateTimeText", args: ["2024-03-05T01:07:00Z"],
              expected: "2024-03-05 09:07:00" },
            { tag: "bad month", fn: "dateTimeText", args: ["2024-13-05T10:00:00Z"], expected: "2024-13-05 10:00:00" },
            { tag: "active", fn: "statusText", args: ["active"], expected: "待处理" },
            { tag: "completed", fn: "statusText", args: ["completed"], expected: "已完成" },
            { tag: "other status", fn: "statusText", args: ["archived"], expected: "已删除" },
            { tag: "merchant scope", fn: "scopeText", args: ["merchant"], expected: "全部门店" },
            { tag: "missing scope", fn: "scopeText", args: [undefined], expected: "本店" }
        ]
    }

    function test_texts(data) {
        compare(Texts[data.fn].apply(null, data.args), data.expected)
    }

    function test_parsing_data() {
        return [
            { tag: "array", fn: "parseArray", text: "[1,2]", expected: [1, 2] },
            { tag: "object as array", fn: "parseArray", text: "{\"a\":1}", expected: [] },
            { tag: "broken array", fn: "parseArray", text: "[1,", expected: [] },
            { tag: "empty array", fn: "parseArray", text: "", expected: [] },
            { tag: "object", fn: "parseObject", text: "{\"a\":1}", expected: { a: 1 } },
            { tag: "array as object", fn: "parseObject", text: "[1]", expected: {} },
            { tag: "null object", fn: "parseObject", text: "null", expected: {} },
            { tag: "broken object", fn: "parseObject", text: "{", expected: {} }
        ]
    }

    function test_parsing(data) {
        compare(JSON.stringify(Texts[data.fn](data.text)), JSON.stringify(data.expected))
    }

    function test_detailRowsOfAnEmptyTask() {
        const rows = center.taskDetailRows({})
        compare(rows.map(function (row) { return row.label + "=" + row.value }),
                ["任务标题=暂无", "状态=已删除", "发生时间=暂无", "提醒范围=本店", "创建时间=暂无",
                 "创建门店/员工=未知门店 / 未知员工", "终端=暂无", "来源订单号=暂无", "提醒内容=暂无"])
    }

    function test_prepareOrderTrimsAndLoadsWhenReady() {
        center.prepareOrder(" 7101 ", " T1 ", " 前台 ")
        compare([center.preparedOrderId, center.preparedTerminalId, center.preparedTerminalName],
                ["7101", "T1", "前台"])
        tryVerify(function () { return reminderService.requestsTo("orders/7101/tasks").length === 1 })
        tryVerify(function () { return !reminderController.busy }, 5000)
        reminderService.clearRequests()
        center.prepareOrder("  ", "T1", "前台")
        compare(center.preparedOrderId, "")
        compare(reminderService.requestCount(), 0, "an empty order loads nothing")
    }

    function test_featureOffShowsTheMessageOnly() {
        reminderService.setFeatureEnabled(false)
        center.prepareOrder("7102", "T1", "前台")
        tryVerify(function () { return !reminderController.busy }, 5000)
        reminderService.clearRequests()
        center.openCreateForPreparedOrder()
        tryCompare(center.messagePopup, "opened", true)
        compare(center.messagePopup.titleText, "提醒任务功能未启用")
        compare(center.messagePopup.messageTextItem.color, Qt.color("#dc2626"))
        verify(!center.editorPopup.visible)
        compare(reminderService.requestCount(), 0, "the service is not asked")
        // Said by the message as it takes the keyboard, its title first.
        tryVerify(function () { return center.messagePopup.messageTextItem.activeFocus })
        compare(center.messagePopup.messageTextItem.Accessible.name, "提醒任务功能未启用，请先在通用设置中启用提醒任务功能。")
        verify(center.closeTopOverlay())
        tryCompare(center.messagePopup, "visible", false)
        verify(!center.closeTopOverlay(), "nothing is open")
    }

    function test_editorOpensWithTheCurrentMinuteAndClosesClean() {
        openEditorFor("7103")
        compare(center.editorEventAt.text, Texts.nowEditorText())
        compare(center.editorScope, "store")
        tryVerify(function () { return center.editorTitle.activeFocus })
        center.editorTitle.text = "   "
        verify(!center.editorDirty(), "blanks are no change")
        mouseClick(center.editorPopup.cancelButton)
        tryCompare(center.editorPopup, "visible", false)
        verify(!center.discardPopup.visible)
    }

    // On an 800 x 600 screen the floating window docks at the end of the narrow page's header, under
    // the window's title bar, where the editor's card has its top corner: the card starts below it, and
    // the order number beside the title shows whole, with the buttons still in the window.
    function test_editorCardClearsTheFloatingWindow() {
        const titleBar = 24
        page.width = 800
        page.height = 600 - titleBar
        const screen = { x: 0, y: 0, width: 800, height: 600, availableX: 0, availableY: 0, availableWidth: 800,
                         availableHeight: 600 }
        const dock = FloatPlacement.defaultDock(screen, 60, 60, 10, false, titleBar)
        const area = { x: dock.x, y: dock.y - titleBar, width: 60, height: 60 }
        page.floatWindowArea = Qt.rect(area.x, area.y, area.width, area.height)
        openEditorFor("72019386")
        const popup = center.editorPopup
        const findNumber = function (item) {
            if (item instanceof Text && item.text === "72019386")
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findNumber(item.children[i])
                if (found)
                    return found
            }
            return null
        }
        const number = findNumber(popup.contentItem)
        verify(number !== null, "the order number is drawn")
        waitForRendering(popup.contentItem)
        const at = number.mapToItem(page, 0, 0)
        const overlaps = at.x < area.x + area.width && area.x < at.x + number.width && at.y < area.y + area.height
                && area.y < at.y + number.height
        verify(!overlaps, "the number at " + JSON.stringify(at) + " clear of the window at " + JSON.stringify(area))
        verify(!number.truncated, "the number whole")
        for (const button of [popup.saveButton, popup.cancelButton]) {
            const bottom = button.mapToItem(page, 0, button.height).y
            verify(bottom <= page.height, button.text + " inside the window: " + bottom + " of " + page.height)
        }
        mouseClick(popup.cancelButton)
        tryCompare(popup, "visible", false)
        page.floatWindowArea = Qt.rect(0, 0, 0, 0)
    }

    function test_discardQuestion() {
        openEditorFor("7104")
        mouseClick(center.editorPopup.merchantScopeButton)
        compare(center.editorScope, "merchant")
        compare(center.editorPopup.merchantScopeButton.Accessible.name, "全部门店，已选中")
        mouseClick(center.editorPopup.cancelButton)
        tryCompare(center.discardPopup, "opened", true)
        compare(center.discardPopup.discardMessage.text, "当前信息未保存，确认放弃吗？")
        tryVerify(function () { return center.discardPopup.discardMessage.activeFocus })
        mouseClick(center.discardPopup.backButton)
        tryCompare(center.discardPopup, "visible", false)
        verify(center.editorPopup.opened)
        compare(center.editorScope, "merchant")
        // The page's back action asks too.
        verify(center.closeTopOverlay())
        tryCompare(center.discardPopup, "opened", true)
        verify(center.editorPopup.opened)
        mouseClick(center.discardPopup.confirmButton)
        tryCompare(center.discardPopup, "visible", false)
        tryCompare(center.editorPopup, "visible", false)
    }

    function test_titleRefusesAThirtyFirstCharacter() {
        openEditorFor("7105")
        center.editorTitle.forceActiveFocus()
        keyClick(Qt.Key_End)
        for (let i = 0; i < 31; ++i)
            keyClick(Qt.Key_A)
        compare(center.editorTitle.text.length, 30)
        center.editorPopup.close()
    }

    function test_saveClosesShowsAndReloads() {
        openEditorFor("7106")
        center.editorTitle.text = "常客"
        center.editorContent.text = "记得加吸管"
        reminderService.clearRequests()
        reminderService.setEnvelope("POST", "tasks", { code: 0, data: task("x1", "7106", {}) }, 200, 400)
        accessibilityAnnouncer.reset()
        mouseClick(center.editorPopup.saveButton)
        tryCompare(center.editorPopup.saveButton, "text", "正在保存")
        // It keeps the keyboard while the request runs, and a second click sends nothing.
        verify(center.editorPopup.saveButton.waiting)
        mouseClick(center.editorPopup.saveButton)
        center.editorPopup.saveButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        tryCompare(center.messagePopup, "opened", true, 5000)
        compare(center.messagePopup.titleText, "保存成功")
        // Told once, by the message taking the keyboard; no announcement besides.
        tryVerify(function () { return center.messagePopup.messageTextItem.activeFocus })
        compare(center.messagePopup.messageTextItem.Accessible.name, "保存成功，下次该客户到店付款系统会弹出来，请留意。")
        compare(accessibilityAnnouncer.announcements, [])
        verify(!center.editorPopup.visible)
        compare(reminderService.requestsTo("tasks").length, 1, "one save sent")
        const created = JSON.parse(reminderService.requestsTo("tasks")[0].body)
        compare([created.title, created.content, created.scope, created.sourceOrderId],
                ["常客", "记得加吸管", "store", "7106"])
        tryVerify(function () { return reminderService.requestsTo("orders/7106/tasks").length === 1 })
        center.closeTopOverlay()
    }

    function test_errorTakesTheFocus() {
        openEditorFor("7107")
        center.editorTitle.text = "常客"
        center.editorContent.text = "x"
        mouseClick(center.editorPopup.saveButton)
        tryVerify(function () { return center.editorError.visible && center.editorError.activeFocus }, 5000)
        verify(center.editorPopup.opened)
        center.editorPopup.close()
    }

    function test_conflictLeavesTheEditorWithoutError() {
        reminderService.addTask(task("c1", "7108", {}))
        openEditorFor("7199")
        center.prepareOrder("7108", "T1", "前台")
        tryVerify(function () { return !reminderController.busy }, 5000)
        // The service took the first task in the meantime; the editor was open already.
        reminderService.setEnvelope("POST", "tasks",
                                    { code: 409, errorCode: "ACTIVE_TASK_ALREADY_EXISTS", msg: "已有提醒" }, 409)
        center.editorTitle.text = "常客"
        center.editorContent.text = "记得加吸管"
        mouseClick(center.editorPopup.saveButton)
        tryCompare(center, "hasActiveOrderTask", true, 5000)
        tryVerify(function () { return !reminderController.busy }, 5000)
        verify(center.editorPopup.opened)
        compare(center.editorError.visible, false)
        center.editorPopup.close()
    }

    function test_activeTaskOpensItsDetailInsteadOfTheEditor() {
        reminderService.addTask(task("d1", "7109", { status: "completed" }))
        reminderService.addTask(task("d2", "7109", {}))
        center.prepareOrder("7109", "T1", "前台")
        tryVerify(function () { return center.orderTasks.length === 2 }, 5000)
        verify(center.hasActiveOrderTask)
        center.openCreateForPreparedOrder()
        tryCompare(center.detailPopup, "opened", true)
        verify(!center.editorPopup.visible)
        tryVerify(function () { return center.currentTask.id === "d2" }, 5000)
        center.detailPopup.close()
    }

    function test_orderTaskList() {
        reminderService.addTask(task("o1", "7110", { status: "completed" }))
        reminderService.addTask(task("o2", "7110", { status: "completed" }))
        reminderService.addTask(task("o3", "7110", { status: "completed" }))
        center.prepareOrder("7110", "T1", "前台")
        tryVerify(function () { return center.orderTasks.length === 3 }, 5000)
        center.openPreparedOrderTasks()
        tryCompare(center.orderTaskListPopup, "opened", true)
        const list = center.orderTaskListPopup.list
        tryVerify(function () { return list.activeFocus })
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(list.currentIndex, 2)
        keyClick(Qt.Key_Return)
        tryCompare(center.orderTaskListPopup, "visible", false)
        tryCompare(center.detailPopup, "opened", true)
        tryVerify(function () { return center.currentTask.id === "o3" }, 5000)
        center.detailPopup.close()
    }

    function test_detailButtons_data() {
        return [
            { tag: "active", status: "active", mutation: true, shown: true, enabled: true },
            { tag: "completed", status: "completed", mutation: true, shown: false, enabled: true },
            { tag: "feature off", status: "active", mutation: false, shown: true, enabled: false }
        ]
    }

    function test_detailButtons(data) {
        const id = "b-" + data.tag.replace(" ", "-")
        reminderService.addTask(task(id, "7111", { status: data.status }))
        center.openTask(id)
        tryVerify(function () { return center.currentTask.id === id }, 5000)
        if (!data.mutation)
            reminderService.setFeatureEnabled(false)
        const detail = center.detailPopup
        compare(detail.appendButton.visible, data.shown)
        compare(detail.deleteButton.visible, data.shown)
        compare(detail.appendButton.enabled, data.enabled)
        compare(detail.deleteButton.enabled, data.enabled)
        detail.close()
    }

    function test_detailWithoutNotes() {
        reminderService.addTask(task("n0", "7112", { createdTerminal: {} }))
        center.openTask("n0")
        tryVerify(function () { return center.currentTask.id === "n0" }, 5000)
        verify(center.detailPopup.noNotesText.visible)
        verify(!center.detailPopup.detailNotes.activeFocusOnTab)
        compare(center.detailPopup.detailList.model[6].value, "暂无")
        center.detailPopup.close()
    }

    function test_wrongPasswordAndDeletion() {
        reminderService.addTask(task("p1", "7113", {}))
        center.prepareOrder("7113", "T1", "前台")
        center.openTask("p1")
        tryVerify(function () { return center.currentTask.id === "p1" }, 5000)
        mouseClick(center.detailPopup.deleteButton)
        tryCompare(center.passwordPopup, "opened", true)
        compare(center.passwordTaskId, "p1")
        center.passwordField.text = "wrong"
        mouseClick(center.passwordPopup.confirmButton)
        tryVerify(function () { return center.passwordError.activeFocus }, 5000)
        compare(center.passwordField.text, "")
        verify(center.passwordPopup.opened)
        // The back action closes only the top popup.
        verify(center.closeTopOverlay())
        tryCompare(center.passwordPopup, "visible", false)
        verify(center.detailPopup.opened)
        mouseClick(center.detailPopup.deleteButton)
        tryCompare(center.passwordPopup, "opened", true)
        center.passwordField.text = "secret"
        reminderService.clearRequests()
        mouseClick(center.passwordPopup.confirmButton)
        tryCompare(center.passwordPopup, "visible", false, 5000)
        tryCompare(center.detailPopup, "visible", false)
        tryVerify(function () { return reminderService.requestsTo("orders/7113/tasks").length === 1 })
    }

    function test_appendNote() {
        reminderService.addTask(task("a1", "7114", {}))
        center.openTask("a1")
        tryVerify(function () { return center.currentTask.id === "a1" }, 5000)
        mouseClick(center.detailPopup.appendButton)
        tryCompare(center.notePopup, "opened", true)
        tryVerify(function () { return center.noteField.activeFocus })
        center.noteField.text = "x"
        mouseClick(center.notePopup.saveButton)
        tryVerify(function () { return center.noteError.activeFocus }, 5000)
        center.noteField.text = "又来了"
        mouseClick(center.notePopup.saveButton)
        tryCompare(center.notePopup, "visible", false, 5000)
        verify(center.detailPopup.opened)
        tryVerify(function () { return center.detailPopup.notes.length === 1 }, 5000)
        center.detailPopup.close()
    }

    // Escape inside a popup of the center is the page's back step: the message closes first, then
    // the editor asks its discard question. The popups live outside the page's item tree.
    function test_escapeStepsBackThroughTheCentersPopups() {
        openEditorFor("7118")
        center.editorTitle.text = "常客"
        center.showMessage("提示", "只是一条消息", false)
        tryVerify(function () { return center.messagePopup.messageTextItem.activeFocus })
        keyClick(Qt.Key_Escape)
        tryCompare(center.messagePopup, "visible", false)
        verify(center.editorPopup.opened, "one step back at a time")
        tryVerify(function () { return center.editorTitle.activeFocus })
        keyClick(Qt.Key_Escape)
        tryCompare(center.discardPopup, "opened", true)
        center.discardPopup.close()
        center.editorPopup.close()
    }

    function test_paymentDetailCreatesAReminderForItsOrder() {
        const terminals = [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
        const row = { id: 7115, payType: "WX", amount: 88, status: 2, terminalId: 1, createTime: "2024-04-02 09:00:00" }
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminals })
        fakeBackend.setJsonRoute("GET", "/transaction/7115", { code: 0, data: row })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        page.terminals = terminals
        page.openPaymentOrderDetail(row)
        tryCompare(page.paymentOrderDetailSheet, "opened", true)
        const button = page.paymentOrderDetailSheet.ensure().createReminderButton
        tryCompare(center, "preparedOrderId", "7115")
        tryVerify(function () { return !reminderController.busy }, 5000)
        verify(button.visible)
        button.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(center.editorPopup, "opened", true)
        // Saved from the keyboard: the order now has an active task, "创建提醒" hides under the
        // message, and when the message closes the focus lands on "查看提醒任务", not on the
        // hidden button.
        center.editorTitle.text = "常客"
        center.editorContent.text = "记得加吸管"
        reminderService.setEnvelope("POST", "tasks", { code: 0, data: task("d1", "7115", {}) }, 200, 100)
        mouseClick(center.editorPopup.saveButton)
        reminderService.addTask(task("d1", "7115", {}))
        tryCompare(center.messagePopup, "opened", true, 5000)
        tryVerify(function () { return center.messagePopup.messageTextItem.activeFocus })
        tryCompare(button, "visible", false, 5000)
        const tasksButton = page.paymentOrderDetailSheet.ensure().viewReminderTasksButton
        verify(tasksButton.visible)
        keyClick(Qt.Key_Escape)
        tryCompare(center.messagePopup, "visible", false)
        tryVerify(function () { return tasksButton.activeFocus }, 5000)
        page.paymentOrderDetailSheet.close()
        loginController.logout()
    }

    // The page makes its center the first time something needs it, and keeps that one.
    function test_anOrdersDetailMakesTheCenter() {
        const terminals = [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
        const row = { id: 7116, payType: "WX", amount: 88, status: 2, terminalId: 1, createTime: "2024-04-02 09:00:00" }
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminals })
        fakeBackend.setJsonRoute("GET", "/transaction/7116", { code: 0, data: row })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const fresh = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        compare(fresh.reminderCenter, null, "nothing is made with the page")
        verify(!fresh.overlays.stepBack(), "nothing to step back from")
        compare(fresh.reminderCenter, null, "a back step does not make it")
        fresh.terminals = terminals
        fresh.openPaymentOrderDetail(row)
        tryCompare(fresh.paymentOrderDetailSheet, "opened", true)
        verify(fresh.reminderCenter !== null, "the detail prepares the center")
        const made = fresh.reminderCenter
        compare(made.preparedOrderId, "7116")
        // Its popups wait for a reminder action: made hidden with the detail, they would reach a
        // screen reader all at once as the detail opens.
        compare([made.editorPopup, made.managerPopup, made.detailPopup, made.messagePopup, made.passwordPopup],
                [null, null, null, null, null], "no reminder popup is made with the detail")
        compare(made.alertWindow, null, "nor the alert window, which waits for an alert")
        verify(made.hostWindow === testCase.Window.window, "the page's window hosts its alert")
        compare([made.accentColor, made.pageColor, made.textColor],
                [fresh.accentColor, fresh.pageBackgroundColor, fresh.primaryTextColor])
        tryVerify(function () { return !reminderController.busy }, 5000)
        mouseClick(fresh.paymentOrderDetailSheet.ensure().createReminderButton)
        tryCompare(made.editorPopup, "opened", true)
        compare(fresh.reminderCenter, made, "one center, kept")
        verify(fresh.overlays.stepBack(), "its popup is a back step")
        tryCompare(made.editorPopup, "visible", false)
        fresh.paymentOrderDetailSheet.close()
        loginController.logout()
    }

    function test_aReturningPayersAlertMakesTheCenter() {
        const fresh = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        compare(fresh.reminderCenter, null)
        reminderService.paymentReceived("8117", { PayType: "WECHAT", openid: returningPayer, amount: 1200 })
        tryVerify(function () { return fresh.reminderCenter !== null }, 5000)
        const alertWindow = fresh.reminderCenter.alertWindow
        tryCompare(alertWindow, "visible", true, 5000)
        compare(alertWindow.title, "客户提醒任务")
        compare(fresh.reminderCenter.currentAlertTask().id, "f1")
        while (reminderController.alertCount > 0)
            reminderController.dismissCurrentAlert()
        tryCompare(alertWindow, "visible", false)
    }
}
