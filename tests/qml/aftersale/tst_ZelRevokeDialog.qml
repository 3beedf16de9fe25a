import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The store-platform revoke dialog on the real group-buy controller and the fake store
// platform: the record and quantity it proposes, what a submit sends, one revocation per
// wait, refusals, and where the revocation is offered at all.
PromptTestCase {
    id: testCase

    name: "ZelRevokeDialog"
    when: windowShown
    width: 1280
    height: 800

    readonly property string revokePath: "api/open/v1/verify-records/VR-1/revoke"
    readonly property var verifyRecord: ({ id: "VR-1", verifyNo: "VER-1", status: "valid", revokableQuantity: 3.7,
                                           verifiedQuantity: 4, verifiedAtText: "2024-05-02 12:00" })

    function order(records) {
        return { id: "ZO-1", orderNo: "ZO-1", productName: "双人餐", orderAmount: 99, deliveryMode: "ticket",
                 verifiedQuantity: 4, verifyRecords: records }
    }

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

    Component {
        id: menuComponent

        ZelOrderContextMenu {}
    }

    // Clicks on the confirm button while the first revocation is held at the platform.
    Timer {
        id: secondClick

        property var page: null
        property var clickedWhileWaiting: null
        property var submitWhileWaiting: null

        interval: 5
        repeat: true
        onTriggered: {
            if (storePlatform.heldCount() === 0)
                return
            stop()
            const button = page.zelRevokeDialog.ensure().confirmButton
            clickedWhileWaiting = button.enabled
            mouseClick(button)
            submitWhileWaiting = page.submitZelRevoke()
            storePlatform.releaseHeldWrite()
        }
    }

    function init() {
        AppPlatform.profile = "windows"
    }

    function cleanup() {
        secondClick.stop()
        storePlatform.setDemoPermissions(["order.read", "verify.revoke", "order.refund", "product.manage"])
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        tryVerify(function () { return !groupBuyController.zelOrdersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
    }

    function signIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "merchant login: " + loginController.errorMessage)
        storePlatform.setStores([{ id: "s-1", name: "一店", permissions: ["order.read"] }], "s-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.activeTab = 1
        page.orderTab = 3
        wait(0)
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !groupBuyController.zelOrdersLoading
                    && !page.orderQueryLoading
        }, 10000, "the tab's own refresh is over")
        return page
    }

    // The row menu's revoke, as the order list offers it.
    function revokeFromMenu(page, row) {
        const menu = createTemporaryObject(menuComponent, page, { page: page, row: row })
        const entry = menu.itemAt(2)
        compare(entry.text, "撤销核销券")
        verify(entry.enabled, "the menu offers the revocation")
        entry.triggered()
        tryCompare(page.zelRevokeDialog, "opened", true)
        return page.zelRevokeDialog.ensure()
    }

    function countOf(path) {
        return storePlatform.requestedApiPaths().filter(function (p) { return p === path }).length
    }

    // The platform records for the whole file: the bodies a test sent are those after its start.
    function bodiesSince(count) {
        return storePlatform.requestBodies(revokePath).slice(count)
    }

    function test_proposal_data() {
        return [
            { tag: "fraction", record: { revokableQuantity: 3.7 }, quantity: "3" },
            // Not revocable itself: the order names it as its latest record.
            { tag: "no quantities", record: {}, quantity: "1", latest: "VR-1" },
            { tag: "plain quantity", record: { quantity: 2 }, quantity: "2" },
            { tag: "below one", record: { revokableQuantity: 0.4 }, quantity: "1" }
        ]
    }

    function test_proposal(data) {
        signIn()
        const record = { id: "VR-1", status: "valid" }
        for (const key in data.record)
            record[key] = data.record[key]
        // The first record is used up; the second is the one a revocation revokes.
        const row = order([{ id: "VR-0", revokableQuantity: 0, quantity: 2 }, record])
        if (data.latest)
            row.latestVerifyRecordId = data.latest
        storePlatform.setOrderDetail("ZO-1", row)
        const page = makePage()
        page.zelActionMessage = "上次的消息"
        const dialog = revokeFromMenu(page, row)
        compare(page.zelRevokeRecordId, "VR-1")
        compare(dialog.quantityInput.text, data.quantity)
        compare(dialog.reasonInput.text, "")
        compare(dialog.messageLine.text, "上次的消息", "opening keeps the last message")
        verify(dialog.quantityInput.activeFocus)
        compare(dialog.quantityInput.Accessible.name, "撤销数量")
        compare(dialog.reasonInput.Accessible.name, "撤销原因")
        verify(!page.zelOrderDetailSheet.visible)
        verify(page.orderSearchNativeInputBlocked(), "the dialog over the list keeps the search inputs hidden")
        dialog.close()
    }

    function test_submittedQuantity_data() {
        return [
            { tag: "empty", text: "", quantity: 1 },
            { tag: "zero", text: "0", quantity: 1 },
            { tag: "negative", text: "-2", quantity: 1 },
            { tag: "fraction", text: "2.9", quantity: 2 }
        ]
    }

    function test_submittedQuantity(data) {
        signIn()
        const row = order([verifyRecord])
        storePlatform.setOrderDetail("ZO-1", row)
        storePlatform.setOpenAnswer("POST", revokePath, { revokeNo: "REV-9" })
        const page = makePage()
        const dialog = revokeFromMenu(page, row)
        const sent = countOf(revokePath)
        page.zelRevokeQuantityText = data.text
        page.zelRevokeReasonText = "  顾客取消 "
        verify(page.submitZelRevoke())
        const bodies = bodiesSince(sent)
        compare(bodies.length, 1)
        compare(bodies[0], { operatorAccount: "demo", reason: "顾客取消", quantity: data.quantity })
        tryCompare(dialog, "visible", false)
    }

    // The first click's revocation waits at the platform while a second click and a second
    // submit arrive: only one reaches the platform, and the sheet reports its success.
    function test_doubleClickSendsOneRevoke() {
        signIn()
        const row = order([verifyRecord])
        const revoked = order([{ id: "VR-1", status: "revoked", statusText: "已撤销", revokableQuantity: 0 }])
        storePlatform.setOrderDetail("ZO-1", row)
        storePlatform.setOpenAnswer("POST", revokePath, { revokeNo: "REV-9", order: revoked })
        const page = makePage()
        page.openZelOrderDetail(row)
        const sheet = page.zelOrderDetailSheet.ensure()
        tryCompare(sheet, "opened", true)
        mouseClick(sheet.revokeButton)
        const dialog = page.zelRevokeDialog.ensure()
        tryCompare(dialog, "opened", true)
        compare(dialog.quantityInput.text, "3")
        verify(dialog.confirmButton.enabled)
        const detailLoads = countOf("api/open/v1/orders/ZO-1")
        const listLoads = countOf("api/open/v1/orders")
        const sent = countOf(revokePath)

        storePlatform.holdApiPath(revokePath)
        secondClick.page = page
        secondClick.start()
        mouseClick(dialog.confirmButton)

        compare(secondClick.clickedWhileWaiting, false, "确认撤销 is off while the revocation waits")
        compare(secondClick.submitWhileWaiting, false, "a second submit is refused")
        const bodies = bodiesSince(sent)
        compare(bodies.length, 1, "one revocation")
        compare(bodies[0], { operatorAccount: "demo", reason: "Tillmoro撤销核销", quantity: 3 })
        tryCompare(dialog, "visible", false)
        verify(dialog.confirmButton.enabled)
        compare(countOf("api/open/v1/orders/ZO-1"), detailLoads + 1, "the detail reloads")
        tryVerify(function () { return countOf("api/open/v1/orders") > listLoads }, 5000, "the list reloads")
        verify(sheet.opened)
        compare(page.zelActionMessage, "Zelmart撤销核销成功")
        compare(page.zelActionError, false)
        const items = page.zelDetailItems()
        const message = items.filter(function (item) { return item.type === "message" })
        compare(message, [{ type: "message", value: "Zelmart撤销核销成功", danger: false }])
        tryVerify(function () { return !groupBuyController.zelOrdersLoading && !page.orderQueryLoading }, 10000)
        sheet.close()
    }

    // The list's row carries no verify record, as a platform's order list may send it; the detail the
    // sheet shows holds it, and the revocation takes it from there. Its result is seen where the
    // keyboard is and heard.
    function test_recordFromTheDetail_data() {
        return [
            { tag: "from the sheet", menu: false },
            { tag: "from the list menu", menu: true }
        ]
    }

    function test_recordFromTheDetail(data) {
        signIn()
        const row = { id: "ZO-1", orderNo: "ZO-1", productName: "双人餐", orderAmount: 99, deliveryMode: "ticket",
                      verifiedQuantity: 4 }
        storePlatform.setOrderDetail("ZO-1", order([verifyRecord]))
        storePlatform.setOpenAnswer("POST", revokePath, { revokeNo: "REV-9" })
        const page = makePage()
        const sent = countOf(revokePath)
        const sheet = page.zelOrderDetailSheet.ensure()
        let dialog = null
        if (data.menu) {
            dialog = revokeFromMenu(page, row)
        } else {
            page.openZelOrderDetail(row)
            tryCompare(sheet, "opened", true)
            verify(sheet.revokeButton.visible)
            mouseClick(sheet.revokeButton)
            tryCompare(page.zelRevokeDialog, "opened", true)
            dialog = page.zelRevokeDialog.ensure()
        }
        compare(page.zelRevokeRecordId, "VR-1")
        compare(dialog.quantityInput.text, "3")
        accessibilityAnnouncer.reset()

        mouseClick(dialog.confirmButton)
        compare(bodiesSince(sent), [{ operatorAccount: "demo", reason: "Tillmoro撤销核销", quantity: 3 }])
        tryCompare(dialog, "visible", false)
        compare(page.zelActionMessage, "Zelmart撤销核销成功")
        if (data.menu) {
            // No sheet is open: the page's notice shows it over the list.
            verify(page.transientNoticePopup.isOpen)
            compare(page.transientNoticeMessage, "Zelmart撤销核销成功")
        } else {
            const list = sheet.listView
            tryVerify(function () {
                const current = list.currentItem
                return current !== null && current.itemType === "message" && current.mainControl.activeFocus
            }, 5000, "the message row has the keyboard")
            compare(list.currentItem.rowValue, "Zelmart撤销核销成功")
        }
        tryCompare(accessibilityAnnouncer, "announcements", ["Zelmart撤销核销成功"])
        tryVerify(function () { return !groupBuyController.zelOrdersLoading && !page.orderQueryLoading }, 10000)
        sheet.close()
    }

    function test_refusal_data() {
        return [
            { tag: "platform refuses", rejection: "核销记录已撤销", quantity: "2", message: "核销记录已撤销" },
            // Busy, the platform may have revoked all the same: the outcome is unknown.
            { tag: "platform unavailable", rejection: "服务繁忙，请稍后再试", quantity: "2",
              message: "网络中断或超时，Zelmart撤销结果未知：请先在订单详情中核实，再决定是否重新撤销" },
            { tag: "quantity not a number", rejection: "", quantity: "两个", message: "撤销数量有误" }
        ]
    }

    // A refused revocation keeps the dialog open with its fields and says why in red.
    function test_refusal(data) {
        signIn()
        const row = order([verifyRecord])
        storePlatform.setOrderDetail("ZO-1", row)
        storePlatform.setOpenAnswer("POST", revokePath, { revokeNo: "REV-9" })
        if (data.rejection.length > 0)
            storePlatform.scriptRejection(revokePath, data.rejection)
        const page = makePage()
        const dialog = revokeFromMenu(page, row)
        page.zelRevokeQuantityText = data.quantity
        page.zelRevokeReasonText = "录错了"
        const sent = countOf(revokePath)
        accessibilityAnnouncer.reset()

        mouseClick(dialog.confirmButton)
        compare(countOf(revokePath), sent + (data.rejection.length > 0 ? 1 : 0))
        verify(dialog.opened)
        compare(dialog.messageLine.text, data.message)
        tryCompare(accessibilityAnnouncer, "announcements", [data.message])
        compare(String(dialog.messageLine.color), "#e53935")
        compare(dialog.quantityInput.text, data.quantity)
        compare(dialog.reasonInput.text, "录错了")
        verify(dialog.confirmButton.enabled)
        dialog.close()
    }

    function test_noRevocableRecord_data() {
        return [
            { tag: "from the list menu", sheetOpen: false },
            { tag: "from the open sheet", sheetOpen: true }
        ]
    }

    // A verified order without any record id offers the revocation, then finds nothing to revoke.
    function test_noRevocableRecord(data) {
        signIn()
        const row = { id: "ZO-2", orderNo: "ZO-2", deliveryMode: "ticket", verifiedQuantity: 2 }
        storePlatform.setOrderDetail("ZO-2", row)
        const page = makePage()
        const revokes = function () {
            return storePlatform.requestedApiPaths().filter(function (p) { return /\/revoke$/.test(p) }).length
        }
        const sent = revokes()
        const sheet = page.zelOrderDetailSheet.ensure()
        if (data.sheetOpen) {
            page.openZelOrderDetail(row)
            tryCompare(sheet, "opened", true)
            verify(sheet.revokeButton.visible)
            mouseClick(sheet.revokeButton)
        } else {
            const menu = createTemporaryObject(menuComponent, page, { page: page, row: row })
            verify(menu.itemAt(2).enabled)
            menu.itemAt(2).triggered()
        }
        tryCompare(sheet, "opened", true)
        tryCompare(page, "zelActionMessage", "未找到可撤销的Zelmart核销记录")
        verify(page.zelActionError)
        // Seen where the keyboard is, below the order's rows, and heard.
        tryVerify(function () {
            const current = sheet.listView.currentItem
            return current !== null && current.itemType === "message" && current.mainControl.activeFocus
        }, 5000, "the message row has the keyboard")
        verify(accessibilityAnnouncer.announcements.indexOf("未找到可撤销的Zelmart核销记录") >= 0)
        verify(!page.zelRevokeDialog.visible)
        const items = page.zelDetailItems()
        compare(items.filter(function (item) { return item.type === "message" }),
                [{ type: "message", value: "未找到可撤销的Zelmart核销记录", danger: true }])
        compare(revokes(), sent, "nothing is revoked")
        sheet.close()
    }

    function test_offered_data() {
        return [
            { tag: "revocable record", signedIn: true, permissions: null, action: false, offered: true },
            { tag: "signed out", signedIn: false, permissions: null, action: false, offered: false },
            { tag: "without verify.revoke", signedIn: true, permissions: ["order.read", "order.refund"], action: false,
              offered: false },
            { tag: "a revocation's row", signedIn: true, permissions: null, action: true, offered: false }
        ]
    }

    // The header button, the action section and the row menu offer the revocation together.
    function test_offered(data) {
        if (data.permissions)
            storePlatform.setDemoPermissions(data.permissions)
        if (data.signedIn)
            signIn()
        let row = order([verifyRecord])
        storePlatform.setOrderDetail("ZO-1", row)
        if (data.action) {
            const copy = {}
            for (const key in row)
                copy[key] = row[key]
            copy._zelVerifyAction = { actionType: "revoke", revokeNo: "REV-1", status: "revoked" }
            row = copy
        }
        const page = data.signedIn ? makePage() : createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        compare(page.canRevokeZelOrder(row), data.offered)
        const menu = createTemporaryObject(menuComponent, page, { page: page, row: row })
        compare(menu.itemAt(2).enabled, data.offered)
        page.openZelOrderDetail(row)
        const sheet = page.zelOrderDetailSheet.ensure()
        tryCompare(sheet, "opened", true)
        compare(sheet.revokeButton.visible, data.offered)
        const items = page.zelDetailItems()
        compare(items.some(function (item) { return item.type === "section" && item.title === "订单操作" }), data.offered)
        compare(items.some(function (item) { return item.action === "zelRevoke" }), data.offered)
        sheet.close()
    }
}
