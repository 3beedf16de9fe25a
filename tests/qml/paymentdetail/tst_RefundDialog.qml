import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The payment refund dialog on the real order, login and security controllers over the fake
// merchant backend: the amount checks in whole cents, the identity check before anything is sent,
// one refund per request however often "确认退款" is pressed, and the request frozen at the check.
PromptTestCase {
    id: testCase

    name: "RefundDialog"
    when: windowShown
    width: 1280
    height: 800

    readonly property string refundPath: "/transaction/refund"
    readonly property var paidOrder: ({ id: 77, payType: "WECHAT", amount: 100, refundAmount: 30, status: 1,
                                        RefundList: [{ amount: 30, status: 1, refundNo: "R-OLD-1" }] })

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
        }
    }

    // Runs one step from the event loop, so the step may block in the refund call's nested wait
    // while the watch below, another timer, acts during that wait.
    Timer {
        id: stepTimer

        property var step: null

        interval: 0
        onTriggered: {
            const run = step
            step = null
            if (run)
                run()
        }
    }

    Timer {
        id: watchTimer

        property var watch: null

        interval: 10
        repeat: true
        onTriggered: {
            if (watch && watch())
                stop()
        }
    }

    SignalSpy {
        id: securityOpened

        signalName: "opened"
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        fakeBackend.setJsonRoute("GET", "/transaction/list", { code: 0, data: { list: [] } })
        fakeBackend.setJsonRoute("POST", refundPath, { code: 0, data: { refundNo: "R-NEW" } })
        fakeBackend.clearRequests()
        userVerifier.script("accept")
    }

    function cleanup() {
        watchTimer.stop()
        watchTimer.watch = null
        stepTimer.step = null
        if (loginController.authenticated)
            loginController.logout()
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        page.activeTab = 1
        securityOpened.target = page.securityDialog.ensure()
        securityOpened.clear()
        return page
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    // The order the detail shows, served by the backend as the refund's own check reads it.
    function selectOrder(page, order) {
        fakeBackend.setJsonRoute("GET", "/transaction/" + order.id, { code: 0, data: order })
        page.selectedPaymentOrderId = String(order.id)
        page.selectedPaymentOrderRow = order
        page.selectedPaymentOrderDetail = order
    }

    // The order as the detail sheet shows it: opened from its row, its detail loaded.
    function openDetail(page, order) {
        fakeBackend.setJsonRoute("GET", "/transaction/" + order.id, { code: 0, data: order })
        page.openPaymentOrderDetail(order)
        tryCompare(page.paymentOrderDetailSheet, "opened", true)
        compare(page.selectedPaymentOrderId, String(order.id))
        // The detail moves its focus to row 0 over the next turns of the event loop; let it settle.
        tryVerify(function () { return page.paymentOrderDetailSheet.ensure().desktopList.activeFocus }, 2000,
                  "the detail is on its first row")
        waitForFrame(page.paymentOrderDetailSheet.ensure().contentItem)
    }

    // After an accepted refund: the detail list sits on its refund section with the keyboard there.
    function verifyOnRefundSection(page) {
        const list = page.paymentOrderDetailSheet.ensure().desktopList
        const items = page.desktopPaymentDetailItems()
        let section = -1
        for (let i = 0; i < items.length && section < 0; ++i) {
            if (items[i].type === "section" && items[i].title === "退款信息")
                section = i
        }
        verify(section > 0, "the detail has a refund section")
        tryCompare(list, "currentIndex", section)
        tryVerify(function () { return list.currentItem && list.currentItem.rowButton.activeFocus }, 2000,
                  "the refund section has the keyboard")
    }

    function openDialog(page, order) {
        if (page.paymentOrderDetailSheet.opened) {
            // As the cashier does: the detail's own "退款".
            mouseClick(page.paymentOrderDetailSheet.ensure().refundButton)
        } else {
            selectOrder(page, order)
            page.openDesktopRefundDialog()
        }
        const dialog = page.desktopRefundDialog.ensure()
        tryCompare(dialog, "opened", true)
        tryVerify(function () { return dialog.amountInput.activeFocus }, 2000, "the amount takes focus")
        return dialog
    }

    function typeText(text) {
        for (const character of text)
            keyClick(character)
    }

    function typeAmount(dialog, text) {
        dialog.amountInput.forceActiveFocus()
        typeText(text)
    }

    function refunds() {
        return fakeBackend.requestsTo(refundPath)
    }

    function bodyOf(request) {
        return JSON.parse(request.body)
    }

    // Types the password into the open check and presses "验证" from the event loop.
    function verifyPasswordLater(page) {
        const security = page.securityDialog.ensure()
        tryVerify(function () { return security.passwordField.activeFocus }, 2000, "the password takes focus")
        typeText("demo1234")
        stepTimer.step = function () { mouseClick(security.confirmButton) }
        stepTimer.start()
    }

    // --- amount checks ----------------------------------------------------------------------------

    function test_refusedAmounts_data() {
        const limited = "退款金额不能超过可退金额 70.00 元"
        return [
            { tag: "zero", text: "0", message: "请输入正确的退款金额" },
            { tag: "negative", text: "-5", message: "请输入正确的退款金额" },
            { tag: "letters", text: "abc", message: "请输入正确的退款金额" },
            { tag: "nothing typed", text: "", message: "请输入正确的退款金额" },
            { tag: "below one cent", text: "0.004", message: "请输入正确的退款金额" },
            { tag: "one cent too much", text: "70.01", message: limited },
            { tag: "nothing left", text: "1", order: { id: 78, amount: 5, refundAmount: 5, status: 2 },
              message: "当前订单暂无可退金额，请刷新订单详情后重试" }
        ]
    }

    function test_refusedAmounts(data) {
        logIn()
        const page = makePage()
        const dialog = openDialog(page, data.order || paidOrder)
        typeAmount(dialog, data.text)
        compare(page.refundAmountText, data.text)
        mouseClick(dialog.confirmButton)
        compare(page.orderActionMessage, data.message)
        verify(page.orderActionError)
        compare(dialog.messageLine.text, data.message)
        compare(String(dialog.messageLine.color), "#e53935")
        tryVerify(function () { return dialog.messageLine.activeFocus }, 2000, "the message takes focus")
        compare(accessibilityAnnouncer.last(), data.message)
        compare(securityOpened.count, 0, "no identity check")
        verify(!page.desktopRefundSubmitting)
        verify(dialog.confirmButton.enabled, "another try is allowed")
        compare(page.refundAmountText, data.text, "the field keeps its text")
        compare(refunds().length, 0)
    }

    // A new amount answers the error about the refused one: the error goes, and with it its Tab stop.
    function test_correctedAmountDropsTheError() {
        logIn()
        const page = makePage()
        // From the loaded detail, as the cashier does: no earlier order's load error is left to show.
        openDetail(page, paidOrder)
        const dialog = openDialog(page, paidOrder)
        typeAmount(dialog, "0")
        mouseClick(dialog.confirmButton)
        tryVerify(function () { return dialog.messageLine.activeFocus }, 2000, "the message takes focus")
        verify(dialog.messageLine.activeFocusOnTab)

        keyClick(Qt.Key_Tab)
        verify(dialog.amountInput.activeFocus)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        typeText("5")
        compare(page.refundAmountText, "5")
        compare(page.orderActionMessage, "")
        verify(!page.orderActionError)
        verify(!dialog.messageLine.visible)
        verify(!dialog.messageLine.activeFocusOnTab)
        // Once round the dialog: the error is no stop of it.
        for (let i = 0; i < 6 && !dialog.closeButton.activeFocus; ++i) {
            keyClick(Qt.Key_Tab)
            verify(!dialog.messageLine.activeFocus)
        }
        verify(dialog.closeButton.activeFocus, "Tab went round to the close button")
        compare(refunds().length, 0)
    }

    // The exact remainder goes on: subtracting yuan as doubles leaves 0.0199… of 0.03 − 0.01.
    function test_amountsThatGoOnToTheCheck_data() {
        return [
            { tag: "the rest of 100 less 30", order: paidOrder, text: "70", shown: "70.00" },
            { tag: "exact remainder in cents", text: "0.02", shown: "0.02",
              order: { id: 79, amount: 0.03, status: 1, refundList: [{ amount: 0.01, status: 1 }] } },
            { tag: "remainder after two refunds", text: "0.1", shown: "0.10",
              order: { id: 80, amount: 0.3, status: 1, refundList: [{ amount: 0.1, status: 1 }, { amount: 0.1 }] } },
            { tag: "blanks around", order: paidOrder, text: " 12.5 ", shown: "12.50" }
        ]
    }

    function test_amountsThatGoOnToTheCheck(data) {
        logIn()
        const page = makePage()
        const dialog = openDialog(page, data.order)
        page.refundAmountText = data.text
        mouseClick(dialog.confirmButton)
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityReason, "确认订单退款")
        compare(page.securityDetail, "退款金额 " + data.shown + " 元。验证通过后才会提交服务器。")
        compare(page.orderActionMessage, "")
        verify(!dialog.confirmButton.enabled, "off while the check is open")

        // Cancelling the check sends nothing and leaves the form as it was.
        mouseClick(page.securityDialog.ensure().cancelButton)
        tryCompare(page.securityDialog, "opened", false)
        verify(dialog.opened)
        verify(!page.desktopRefundSubmitting)
        verify(dialog.confirmButton.enabled, "on again after the cancel")
        compare(page.refundAmountText, data.text)
        compare(refunds().length, 0, "nothing was sent")
    }

    // Every node the dialog shows a screen reader says what it is: no unnamed panel or group around
    // its controls (scroll bars, which a reader does not stop on, aside). Qt's containers report
    // themselves as panels only to a reader, so they are known here by their type.
    function test_noUnnamedNodes() {
        logIn()
        const page = makePage()
        const dialog = openDialog(page, paidOrder)
        waitForFrame(dialog.contentItem)
        const unnamed = []
        const walk = function (item) {
            if (!item || !item.visible)
                return
            const role = item.Accessible.role
            const panel = /^(KeyScrollView|ScrollView|Pane|Frame|GroupBox)_/.test(String(item))
            if (!item.Accessible.ignored && (panel || (role !== Accessible.NoRole && role !== Accessible.ScrollBar))
                    && String(item.Accessible.name || "").length === 0)
                unnamed.push(String(item) + " role " + role)
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(dialog.contentItem.parent)
        compare(unnamed, [], "unnamed nodes of the refund dialog")
        dialog.close()
    }

    // The identity check speaks its reason and the refund's detail, which ends a sentence of its own,
    // with one full stop between them.
    function test_identityCheckSpeaksNoDoubledStop() {
        logIn()
        const page = makePage()
        const dialog = openDialog(page, paidOrder)
        page.refundAmountText = "70"
        accessibilityAnnouncer.reset()
        mouseClick(dialog.confirmButton)
        tryCompare(page.securityDialog, "opened", true)
        tryVerify(function () {
            return accessibilityAnnouncer.announcements.some(function (text) { return text.indexOf("确认订单退款") === 0 })
        }, 3000, "the check's opening is announced")
        const spoken = accessibilityAnnouncer.announcements.filter(function (text) {
            return text.indexOf("确认订单退款") === 0
        })[0]
        compare(spoken.indexOf("确认订单退款。退款金额 70.00 元。验证通过后才会提交服务器。"), 0, spoken)
        verify(spoken.indexOf("。。") < 0, "no doubled full stop: " + spoken)
        mouseClick(page.securityDialog.ensure().cancelButton)
        tryCompare(page.securityDialog, "opened", false)
    }

    // --- the refund ---------------------------------------------------------------------------------

    // "确认退款" pressed twice while the server holds the refund's answer: one identity check, one POST.
    function test_oneRefundThoughConfirmedTwice() {
        logIn()
        const refunded = { id: 77, payType: "WECHAT", amount: 100, refundAmount: 100, status: 2,
                           RefundList: [{ amount: 30, status: 1, refundNo: "R-OLD-1" },
                                        { amount: 70, status: 1, refundNo: "R-77" }] }
        fakeBackend.setJsonRoute("POST", "/transaction/77/sync", { code: 0, data: refunded })
        const page = makePage()
        openDetail(page, paidOrder)
        const dialog = openDialog(page, paidOrder)
        compare(dialog.refunds.length, 1, "the earlier refund is listed")
        typeAmount(dialog, "70")
        page.refundRemarkText = "damaged"
        fakeBackend.holdRoute("POST", refundPath)
        mouseClick(dialog.confirmButton)
        tryCompare(page.securityDialog, "opened", true)

        let seenWhileHeld = null
        watchTimer.watch = function () {
            if (fakeBackend.heldCount(refundPath) === 0)
                return false
            seenWhileHeld = { message: page.orderActionMessage, enabled: dialog.confirmButton.enabled }
            mouseClick(dialog.confirmButton)
            mouseClick(dialog.confirmButton)
            page.submitRefund()
            seenWhileHeld.checks = securityOpened.count
            fakeBackend.answerHeld(refundPath, { code: 0, data: { refundNo: "R-77" } })
            return true
        }
        watchTimer.start()
        verifyPasswordLater(page)

        tryCompare(page, "orderActionMessage", "退款成功", 10000)
        fakeBackend.setJsonRoute("GET", "/transaction/77", { code: 0, data: refunded })
        verify(seenWhileHeld !== null, "the refund waited for the server")
        compare(seenWhileHeld.message, "正在提交退款")
        verify(!seenWhileHeld.enabled, "off while the refund waits")
        compare(seenWhileHeld.checks, 1, "no second identity check")
        compare(securityOpened.count, 1)
        const sent = refunds()
        compare(sent.length, 1, "one refund")
        compare(bodyOf(sent[0]), { transactionId: 77, amount: 70, remark: "damaged" })
        verify(!page.orderActionError)
        compare(String(dialog.messageLine.color), "#16a34a")
        verify(page.desktopRefundPendingClose)
        verify(!dialog.confirmButton.enabled, "off until the dialog closes")

        compare(page.refundSuccessCloseTimer.interval, 1800)
        verify(page.refundSuccessCloseTimer.running)
        verify(dialog.opened, "the result shows first")
        // The refund's own result handler ran before the refund call returned and started the close.
        fakeBackend.clearRequests()
        // The close's own delay is checked above; the wait for it need not last it.
        page.refundSuccessCloseTimer.interval = 20
        tryCompare(dialog, "opened", false, 5000)
        verify(!page.desktopRefundPendingClose)
        verify(!page.focusRefundDetailsAfterDialogClose)
        compare(fakeBackend.requestsTo("/transaction/77/sync").length, 1, "the order is brought up to date")
        compare(page.selectedPaymentOrderDetail.refundAmount, 100)
        compare(page.orderActionMessage, "退款成功", "over the refresh's own message")
        verify(!page.orderActionError)
        verifyOnRefundSection(page)
    }

    // A detail that reloads or another order selected during the check changes nothing of the request.
    function test_requestIsFrozenAtTheCheck() {
        logIn()
        const page = makePage()
        openDetail(page, paidOrder)
        const dialog = openDialog(page, paidOrder)
        typeAmount(dialog, "12.5")
        page.refundRemarkText = "damaged"
        mouseClick(dialog.confirmButton)
        tryCompare(page.securityDialog, "opened", true)

        // A detail load during the check (another order's) moves the page's selection.
        fakeBackend.setJsonRoute("GET", "/transaction/88", { code: 0, data: { id: 88, amount: 500, status: 1 } })
        verify(orderController.loadOrderDetail("88"))
        compare(page.selectedPaymentOrderId, "88")
        page.refundRemarkText = "another note"
        page.refundAmountText = "400"
        verifyPasswordLater(page)
        tryCompare(page, "orderActionMessage", "退款成功", 10000)
        const sent = refunds()
        compare(sent.length, 1)
        compare(bodyOf(sent[0]), { transactionId: 77, amount: 12.5, remark: "damaged" })
        compare(fakeBackend.requestsTo("/transaction/77").length, 2, "opened, then checked by the refund")
        compare(fakeBackend.requestsTo("/transaction/88").length, 1, "only the detail load")
    }

    function test_failedRefundKeepsTheDialog_data() {
        return [
            { tag: "refused", answer: { code: 9, msg: "订单已关闭，无法退款" }, status: 200,
              message: "订单已关闭，无法退款" },
            // A server error without words: the backend may have refunded all the same.
            { tag: "service down", answer: { code: 500 }, status: 503,
              message: "网络中断或超时，退款结果未知：请先刷新订单核实是否已退款，再决定是否重新退款" }
        ]
    }

    function test_failedRefundKeepsTheDialog(data) {
        logIn()
        fakeBackend.setJsonRoute("POST", refundPath, data.answer, data.status)
        const page = makePage()
        const dialog = openDialog(page, paidOrder)
        typeAmount(dialog, "5")
        mouseClick(dialog.confirmButton)
        tryCompare(page.securityDialog, "opened", true)
        verifyPasswordLater(page)
        tryCompare(page, "orderActionMessage", data.message, 10000)
        verify(page.orderActionError)
        compare(String(dialog.messageLine.color), "#e53935")
        tryVerify(function () { return dialog.messageLine.activeFocus }, 2000, "the message takes focus")
        verify(dialog.opened)
        verify(!page.desktopRefundPendingClose)
        verify(!page.desktopRefundSubmitting)
        verify(dialog.confirmButton.enabled, "another attempt is allowed")
        verify(!page.refundSuccessCloseTimer.running)
        compare(refunds().length, 1)
    }

    // Closing by hand during the wait still brings the order up to date.
    function test_closedByHandAfterTheResult() {
        logIn()
        fakeBackend.setJsonRoute("POST", "/transaction/77/sync", { code: 0, data: paidOrder })
        const page = makePage()
        openDetail(page, paidOrder)
        const dialog = openDialog(page, paidOrder)
        typeAmount(dialog, "1")
        mouseClick(dialog.confirmButton)
        tryCompare(page.securityDialog, "opened", true)
        verifyPasswordLater(page)
        tryCompare(page, "orderActionMessage", "退款成功", 10000)
        verify(page.refundSuccessCloseTimer.running)
        mouseClick(dialog.closeButton)
        tryCompare(dialog, "opened", false)
        verify(!page.refundSuccessCloseTimer.running)
        compare(fakeBackend.requestsTo("/transaction/77/sync").length, 1)
        compare(page.orderActionMessage, "退款成功")
        verifyOnRefundSection(page)
    }

    // --- opening ------------------------------------------------------------------------------------

    function test_openingWithoutAnOrderDoesNothing() {
        const page = makePage()
        page.refundAmountText = "3"
        page.openDesktopRefundDialog()
        wait(0)
        verify(!page.desktopRefundDialog.opened)
        compare(page.refundAmountText, "3")
    }

    function test_openingClearsTheForm() {
        logIn()
        const page = makePage()
        selectOrder(page, paidOrder)
        page.refundAmountText = "3"
        page.refundRemarkText = "old"
        page.orderActionMessage = "earlier"
        page.orderActionError = true
        page.desktopRefundPendingClose = true
        page.desktopRefundDialog.ensure()
        page.refundSuccessCloseTimer.start()
        const dialog = openDialog(page, paidOrder)
        compare(page.refundAmountText, "")
        compare(page.refundRemarkText, "")
        compare(dialog.amountInput.text, "")
        compare(page.orderActionMessage, "")
        verify(!page.desktopRefundPendingClose)
        verify(!page.refundSuccessCloseTimer.running)
        verify(!dialog.messageLine.visible)
    }

    // One dialog for both layouts; only its size differs. A desktop system's window of any width
    // focuses the amount; a phone waits for a tap, which brings up its on-screen keyboard.
    function test_sizeAndFocusByLayout_data() {
        return [
            { tag: "desktop", profile: "windows", width: 1280, size: [560, 520], focused: true },
            { tag: "narrow desktop window", profile: "windows", width: 640, size: [560, 620], focused: true },
            { tag: "phone", profile: "android", width: 400, size: [368, 620], focused: false }
        ]
    }

    function test_sizeAndFocusByLayout(data) {
        AppPlatform.profile = data.profile
        const page = makePage()
        page.width = data.width
        selectOrder(page, paidOrder)
        page.openDesktopRefundDialog()
        const dialog = page.desktopRefundDialog.ensure()
        tryCompare(dialog, "opened", true)
        compare([dialog.width, dialog.height], data.size)
        compare(dialog.x, Math.round((page.width - dialog.width) / 2))
        waitForFrame(dialog.contentItem)
        compare(dialog.amountInput.activeFocus, data.focused)
    }

    // A small counter window shows the narrow layout: the dialog opens with the amount taking the
    // keys, so the digits typed are the refund's amount and "确认退款" goes on to the identity check.
    function test_narrowWindowTakesTheTypedAmount_data() {
        return [{ tag: "800x600", size: Qt.size(800, 600) }, { tag: "860x700", size: Qt.size(860, 700) }]
    }

    function test_narrowWindowTakesTheTypedAmount(data) {
        logIn()
        const page = makePage()
        const window = page.Window.window
        const restore = Qt.size(window.width, window.height)
        try {
            resizePageAndWindow(page, data.size)
            verify(!page.desktopMode, "the narrow layout")
            selectOrder(page, paidOrder)
            page.openDesktopRefundDialog()
            const dialog = page.desktopRefundDialog.ensure()
            tryCompare(dialog, "opened", true)
            tryVerify(function () { return dialog.amountInput.activeFocus }, 2000,
                      "the amount has the keyboard, not " + page.Window.activeFocusItem)
            typeText("12.5")
            compare(page.refundAmountText, "12.5")
            dialog.confirmButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(securityOpened, "count", 1, 5000)
            compare(page.orderActionMessage, "")
            page.securityDialog.ensure().close()
        } finally {
            resizePageAndWindow(page, restore)
        }
    }

    // A failed detail load leaves the controller's message; the dialog shows it in red.
    function test_controllerErrorShowsOnOpening() {
        logIn()
        const page = makePage()
        fakeBackend.setJsonRoute("GET", "/transaction/404", { code: 4, msg: "订单不存在" })
        verify(!orderController.loadOrderDetail("404"))
        compare(orderController.errorMessage, "订单不存在")
        const dialog = openDialog(page, paidOrder)
        verify(dialog.messageLine.visible)
        compare(dialog.messageLine.text, "订单不存在")
        compare(String(dialog.messageLine.color), "#e53935")
    }

    function test_confirmFollowsThePaymentStatus_data() {
        return [
            { tag: "pending", status: 0, enabled: false },
            { tag: "paid", status: 1, enabled: true },
            { tag: "refunded", status: 2, enabled: true },
            { tag: "refund text", status: "部分退款", enabled: true },
            { tag: "unreadable", status: "?", enabled: false },
            { tag: "none", enabled: false }
        ]
    }

    function test_confirmFollowsThePaymentStatus(data) {
        const page = makePage()
        const order = { id: 90, amount: 10 }
        if (data.status !== undefined)
            order.status = data.status
        const dialog = openDialog(page, order)
        compare(dialog.confirmButton.enabled, data.enabled)
    }

    // The dialog with earlier refunds, for the eye.
    function test_screenshot() {
        logIn()
        const page = makePage()
        const order = { id: 2026121300077, payType: "WECHAT", amount: 100, refundAmount: 30, status: 1,
                        RefundList: [{ amount: 20, status: 1, refundNo: "RF20261213001" },
                                     { amount: 10, status: 0, refundNo: "RF20261213002" }] }
        openDetail(page, order)
        const dialog = openDialog(page, order)
        typeAmount(dialog, "70.01")
        page.refundRemarkText = "顾客退货"
        mouseClick(dialog.confirmButton)
        compare(page.orderActionMessage, "退款金额不能超过可退金额 70.00 元")
        waitForFrame(dialog.contentItem)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-payment-refund-dialog"))
    }
}
