import QtQuick
import QtQuick.Window
import QtTest
import MerloApp

// The reminder alert window on a real X server: a returning payer's payment brings it in front
// of another window with the focus on its title, stepping through the queue, postponing by the
// close button, closing while the program quits, and the completion panel; a walk of its Tab stops
// in each of its states; then pictures of the reminder screens (build/screenshots).
TestCase {
    id: testCase

    name: "ReminderScreens"
    when: windowShown
    width: 1280
    height: 800

    property var page: null
    property var center: null
    property var alertWindow: null
    property int nextPayment: 8001

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    // Another window that holds the focus before the alert comes.
    Window {
        id: otherWindow

        title: "other"
        width: 300
        height: 200
        x: 900
        y: 500
    }

    // A main window as the program's, which may let the alert close only while quitting.
    Window {
        id: hostStub

        property bool closeAllowed: false

        width: 1280
        height: 800
    }

    function payer(n) {
        return "oWx_alert_payer_" + n + "_abcdefgh"
    }

    function alertTask(id, n, fields) {
        const task = { id: id, title: "常客" + n, content: "记得加吸管" + n, status: "active", scope: "store",
                       createdStore: { id: "s1", name: "一号店" }, creator: { name: "小王" }, sourceOrderId: "900" + n,
                       version: 1, canAppend: true, canDelete: true, canComplete: true,
                       createdAt: "2024-03-05T01:07:00Z" }
        for (const key in fields)
            task[key] = fields[key]
        return task
    }

    function pay(n) {
        reminderService.paymentReceived(String(nextPayment++), { PayType: "WECHAT", openid: payer(n), amount: 1200 })
    }

    function initTestCase() {
        reminderService.addTask(alertTask("w1", 1, {}), [["wechat_openid", payer(1)]])
        reminderService.addTask(alertTask("w2", 2, { notes: [{ content: "上次多要了糖", store: { name: "一号店" },
                                                               operator: { name: "小李" },
                                                               createdAt: "2024-03-06T02:00:00Z" }] }),
                                [["wechat_openid", payer(2)]])
        reminderService.signIn([{ id: "s1", name: "一号店" }], [])
        tryCompare(reminderController, "sessionReady", true, 10000)
        tryVerify(function () { return !reminderController.syncing && !reminderController.busy }, 10000)
    }

    function init() {
        page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        center = page.reminderCenterObject()
        alertWindow = center.alertWindow
    }

    function cleanup() {
        while (reminderController.alertCount > 0)
            reminderController.dismissCurrentAlert()
        tryCompare(alertWindow, "visible", false)
        otherWindow.hide()
        hostStub.closeAllowed = false
    }

    function test_aPaymentBringsTheAlertForward() {
        otherWindow.show()
        otherWindow.requestActivate()
        const otherId = desktopFixture.windowId(otherWindow)
        tryVerify(function () { return desktopFixture.focusedWindowId() === otherId }, 5000)
        pay(1)
        tryCompare(alertWindow, "visible", true, 5000)
        compare(alertWindow.title, "客户提醒任务")
        const alertId = desktopFixture.windowId(alertWindow)
        tryVerify(function () { return desktopFixture.focusedWindowId() === alertId }, 5000)
        tryVerify(function () { return alertWindow.titleItem.activeFocus }, 5000)
        compare(alertWindow.titleItem.Accessible.name, "任务标题，常客1")
        verify(!alertWindow.previousButton.visible && !alertWindow.nextButton.visible)
    }

    function test_twoAlertsStepAndPostpone() {
        pay(1)
        pay(2)
        tryCompare(reminderController, "alertCount", 2, 5000)
        tryCompare(alertWindow, "visible", true)
        compare(alertWindow.positionItem.text, "1/2")
        verify(!alertWindow.previousButton.enabled)
        verify(alertWindow.nextButton.enabled)
        waitForRendering(alertWindow.contentItem)
        // Side by side, however the window was made: a first window with two alerts once stacked them.
        const buttons = [alertWindow.previousButton, alertWindow.nextButton, alertWindow.appendButton,
                         alertWindow.laterButton, alertWindow.completeButton]
        for (let i = 1; i < buttons.length; ++i)
            verify(buttons[i].x >= buttons[i - 1].x + buttons[i - 1].width, "button " + i + " overlaps the one before")
        mouseClick(alertWindow.nextButton)
        tryCompare(alertWindow.positionItem, "text", "2/2")
        verify(!alertWindow.nextButton.enabled)
        compare(alertWindow.detailList.count, 2, "the content and its note")
        // The close button postpones the shown alert and stays on the other.
        alertWindow.close()
        compare(reminderController.alertCount, 1)
        verify(alertWindow.visible)
        compare(alertWindow.positionItem.text, "1/1")
        alertWindow.close()
        compare(reminderController.alertCount, 0)
        tryCompare(alertWindow, "visible", false)
    }

    function test_closingWhileQuitting() {
        center.hostWindow = hostStub
        pay(1)
        tryCompare(alertWindow, "visible", true, 5000)
        hostStub.closeAllowed = true
        logCapture.start()
        alertWindow.close()
        const lines = logCapture.lines()
        logCapture.stop()
        verify(lines.some(function (line) { return line.indexOf("Reminder window allowing application exit") >= 0 }),
               lines.join("\n"))
        tryCompare(alertWindow, "visible", false)
        compare(reminderController.alertCount, 1, "the alert was not postponed")
    }

    // A note saved in the window is heard, and the focus goes back to "追加内容" rather than staying
    // on the hidden panel; "返回" does the same. Putting off the last alert hands the keyboard back
    // to the page's window: without a window manager nobody else would.
    function test_noteIsHeardAndTheFocusComesBack() {
        pay(1)
        tryCompare(alertWindow, "visible", true, 5000)
        const alertId = desktopFixture.windowId(alertWindow)
        tryVerify(function () { return desktopFixture.focusedWindowId() === alertId }, 5000)
        mouseClick(alertWindow.appendButton)
        tryVerify(function () { return alertWindow.noteField.activeFocus }, 5000)
        alertWindow.closeNotePanel()
        tryVerify(function () { return alertWindow.appendButton.activeFocus }, 5000)
        mouseClick(alertWindow.appendButton)
        tryVerify(function () { return alertWindow.noteField.activeFocus }, 5000)
        alertWindow.noteField.text = "已电话确认"
        accessibilityAnnouncer.reset()
        alertWindow.saveNoteButton.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(alertWindow, "notePanelShown", false, 5000)
        tryVerify(function () { return alertWindow.appendButton.activeFocus }, 5000)
        verify(accessibilityAnnouncer.announcements.indexOf("补充内容已保存") >= 0,
               "heard: " + accessibilityAnnouncer.announcements)
        mouseClick(alertWindow.laterButton)
        tryCompare(alertWindow, "visible", false)
        const hostId = desktopFixture.windowId(center.hostWindow)
        tryVerify(function () { return desktopFixture.focusedWindowId() === hostId }, 5000)
    }

    // Putting off the last alert by its key leaves the page's window with the amount field holding
    // the keyboard, wherever it was on the page before the alert came.
    function test_puttingOffFocusesTheAmount() {
        const amount = page.desktopAmountFocusItem
        page.shellContent.desktopMineNavButton.forceActiveFocus(Qt.TabFocusReason)
        pay(1)
        tryCompare(alertWindow, "visible", true, 5000)
        tryCompare(alertWindow, "active", true, 5000)
        tryVerify(function () { return alertWindow.titleItem.activeFocus }, 5000)
        alertWindow.laterButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(alertWindow, "visible", false)
        const hostId = desktopFixture.windowId(center.hostWindow)
        tryVerify(function () { return desktopFixture.focusedWindowId() === hostId }, 5000)
        tryVerify(function () { return amount.activeFocus }, 5000,
                  "the keyboard is on " + page.Window.window.activeFocusItem)
        verify(amount.visible)
        compare(page.activeTab, 0)
    }

    // Return in the password field confirms, as the button does: a wrong password puts the focus
    // on the error and empties the field.
    function test_returnInThePasswordConfirms_data() {
        return [{ tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter }]
    }

    function test_returnInThePasswordConfirms(data) {
        pay(1)
        tryCompare(alertWindow, "visible", true, 5000)
        tryCompare(alertWindow, "active", true, 5000)
        mouseClick(alertWindow.completeButton)
        tryVerify(function () { return alertWindow.passwordField.activeFocus }, 5000)
        keyClick(Qt.Key_W)
        keyClick(Qt.Key_X)
        compare(alertWindow.passwordField.text, "wx")
        keyClick(data.key)
        tryVerify(function () { return alertWindow.errorItem.activeFocus }, 5000)
        compare(alertWindow.passwordField.text, "")
        verify(alertWindow.completePanel.visible)
        alertWindow.closePanels()
    }

    function test_completionPanelOpensEmpty() {
        pay(1)
        tryCompare(alertWindow, "visible", true, 5000)
        mouseClick(alertWindow.completeButton)
        verify(alertWindow.completePanel.visible)
        alertWindow.passwordField.text = "x"
        alertWindow.deleteCheck.checked = true
        alertWindow.closePanels()
        mouseClick(alertWindow.completeButton)
        compare(alertWindow.passwordField.text, "")
        verify(!alertWindow.deleteCheck.checked)
        compare(alertWindow.deleteCheck.Accessible.name, "同时删除提醒任务，未勾选")
        tryVerify(function () { return alertWindow.passwordField.activeFocus }, 5000)
        // A wrong password empties the field and puts the focus on the error.
        alertWindow.passwordField.text = "wrong"
        mouseClick(alertWindow.confirmCompleteButton)
        tryVerify(function () { return alertWindow.errorItem.activeFocus }, 5000)
        compare(alertWindow.passwordField.text, "")
        verify(alertWindow.completePanel.visible)
        alertWindow.closePanels()
    }

    function reachable(item) {
        return item.visible && item.enabled && item.activeFocusOnTab
    }

    function collectReachable(item, found) {
        if (!item || !item.visible)
            return found
        if (reachable(item))
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            collectReachable(item.children[i], found)
        return found
    }

    function spoken(item) {
        return item.Accessible.role === Accessible.NoRole || String(item.Accessible.name).length === 0
                ? "<unnamed> " + String(item) : String(item.Accessible.name)
    }

    // Every Tab stop of the alert window has a role and a spoken name, and Tab and Shift+Tab go
    // round the window in each of its states.
    function test_alertWindowWalk_data() {
        const one = ["任务标题，常客1", "提醒内容，记得加吸管1"]
        return [
            { tag: "one alert", payers: [1], names: one.concat(["追加内容", "下次再说", "处理完成"]) },
            { tag: "two alerts", payers: [1, 2], names: one.concat(["下一个", "追加内容", "下次再说", "处理完成"]) },
            { tag: "the second of two", payers: [1, 2], open: function (window) { reminderController.selectAlert(1) },
              names: ["任务标题，常客2", "提醒内容，记得加吸管2", "追加信息，上次多要了糖，一号店 / 小李  2024-03-06 10:00:00", "上一个", "追加内容", "下次再说",
                      "处理完成"] },
            { tag: "note panel", payers: [1], open: function (window) { window.openNotePanel() },
              names: one.concat(["补充内容", "返回", "保存补充"]) },
            { tag: "completion panel", payers: [1], open: function (window) { window.openCompletePanel() },
              names: one.concat(["当前登录账号密码", "同时删除提醒任务，未勾选", "返回", "验证并处理完成"]) }
        ]
    }

    function test_alertWindowWalk(data) {
        for (let i = 0; i < data.payers.length; ++i)
            pay(data.payers[i])
        tryCompare(reminderController, "alertCount", data.payers.length, 5000)
        tryCompare(alertWindow, "visible", true, 5000)
        tryCompare(alertWindow, "active", true, 5000)
        // The window can read as active before its focus-in has reached it; until then a key goes
        // to no item of it.
        tryVerify(function () { return alertWindow.activeFocusItem !== null }, 5000, "the alert has the keyboard")
        if (data.open)
            data.open(alertWindow)
        alertWindow.contentItem.update()
        waitForRendering(alertWindow.contentItem)

        const stops = collectReachable(alertWindow.contentItem, [])
        compare(stops.map(spoken), data.names)

        stops[0].forceActiveFocus(Qt.TabFocusReason)
        compare(alertWindow.activeFocusItem, stops[0])
        const visited = []
        for (let i = 0; i < stops.length; ++i) {
            visited.push(spoken(alertWindow.activeFocusItem))
            keyClick(Qt.Key_Tab)
        }
        compare(visited, data.names)
        compare(alertWindow.activeFocusItem, stops[0], "Tab goes round")
        const back = []
        for (let i = 0; i < stops.length; ++i) {
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            back.push(spoken(alertWindow.activeFocusItem))
        }
        compare(back, data.names.slice().reverse())
        alertWindow.closePanels()
    }

    function shoot(item, name) {
        item.Window.window.update()
        waitForRendering(item)
        const path = qrReader.screenshotPath(name)
        grabImage(item).save(path)
        verify(fileManager.fileExists(path), path)
    }

    function test_screenshots() {
        center.prepareOrder("9001", "T1", "前台")
        tryVerify(function () { return !reminderController.busy }, 5000)
        center.resetEditor()
        center.editorPopup.open()
        tryCompare(center.editorPopup, "opened", true)
        center.editorTitle.text = "常客"
        center.editorContent.text = "记得加吸管，少冰。"
        shoot(page.Window.window.contentItem, "reminder-editor")
        center.editorPopup.close()
        tryCompare(center.editorPopup, "visible", false)

        center.openTask("w2")
        tryVerify(function () { return center.detailPopup.notes.length === 1 }, 5000)
        tryCompare(center.detailPopup, "opened", true)
        shoot(page.Window.window.contentItem, "reminder-detail")
        center.detailPopup.close()
        tryCompare(center.detailPopup, "visible", false)

        reminderService.setEnvelope("GET", "tasks", { code: 0, data: {
            items: [alertTask("w1", 1, { hasNotes: false }), alertTask("w2", 2, { hasNotes: true })],
            total: 2, page: 1, pageSize: 20 } })
        center.openManager()
        tryCompare(center.managerPopup.list, "count", 2, 5000)
        shoot(page.Window.window.contentItem, "reminder-manager")
        center.managerPopup.close()
        tryCompare(center.managerPopup, "visible", false)

        pay(1)
        pay(2)
        tryCompare(reminderController, "alertCount", 2, 5000)
        tryCompare(alertWindow, "visible", true)
        shoot(alertWindow.contentItem, "reminder-alert-window")
    }
}
