import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The store-platform orders of the demo day as the cashier meets them on the order tab, on the
// real group-buy controller and the demo's store platform: a ticket use given back from the order's
// detail, and the counter sale returned, each result seen where the keyboard is and heard.
PromptTestCase {
    id: testCase

    name: "ZelDemoOrders"
    when: windowShown
    width: 1280
    height: 800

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

    function initTestCase() {
        storePlatform.installDemoOrders()
    }

    function init() {
        AppPlatform.profile = "windows"
    }

    function cleanup() {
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

    // The orders tab on the store-platform kind, the day's orders loaded.
    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.activeTab = 1
        page.orderTab = 3
        wait(0)
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !groupBuyController.zelOrdersLoading
                    && !page.orderQueryLoading && page.zelOrders.length === 4
        }, 10000, "the day's orders are listed")
        return page
    }

    // The list's rows of an order, as the table shows them.
    function rowsOf(page, orderNo) {
        return page.zelDisplayOrders().filter(function (row) { return page.zelOrderId(row) === orderNo })
    }

    function revokePaths() {
        return storePlatform.requestedApiPaths().filter(function (p) { return /^api\/open\/v1\/verify-records\/.*\/revoke$/.test(p) })
    }

    function test_revokeAUse_data() {
        return [
            { tag: "the use verified this morning", order: "ZO-DEMO-0802", ticket: "", record: "ZV-DEMO-1" },
            { tag: "a use verified at this station", order: "ZO-DEMO-0801", ticket: "818DEMO00000801", record: "" }
        ]
    }

    // The row of the order's verification opens the detail with its verify record listed; "撤销核销券"
    // gives the use back with one revocation, and the sheet's message row says so with the keyboard on it.
    function test_revokeAUse(data) {
        signIn()
        if (data.ticket.length > 0) {
            verify(groupBuyController.fetchDetail(data.ticket, 0, 3), groupBuyController.errorMessage)
            verify(groupBuyController.useCoupon(data.ticket, 1, 0, 3), groupBuyController.errorMessage)
        }
        const page = makePage()
        const rows = rowsOf(page, data.order)
        compare(rows.length, 1, "one row for the order's one verification")
        page.openZelOrderDetail(rows[0])
        const sheet = page.zelOrderDetailSheet.ensure()
        tryCompare(sheet, "opened", true)
        const records = page.zelVerifyRecords().filter(function (r) { return r.status === "valid" })
        compare(records.length, 1, "the detail lists the verify record")
        const record = data.record.length > 0 ? data.record : records[0].id
        verify(sheet.revokeButton.visible)
        const sent = revokePaths().length
        mouseClick(sheet.revokeButton)
        tryCompare(page.zelRevokeDialog, "opened", true)
        const dialog = page.zelRevokeDialog.ensure()
        compare(page.zelRevokeRecordId, record)
        compare(dialog.quantityInput.text, "1")
        accessibilityAnnouncer.reset()

        mouseClick(dialog.confirmButton)
        compare(revokePaths().slice(sent), ["api/open/v1/verify-records/" + record + "/revoke"])
        tryCompare(dialog, "visible", false)
        compare(page.zelActionMessage, "Zelmart撤销核销成功")
        verify(!page.zelActionError)
        const list = sheet.listView
        tryVerify(function () {
            const row = list.currentItem
            return row !== null && row.itemType === "message" && row.mainControl.activeFocus
        }, 5000, "the message row has the keyboard")
        compare(list.currentItem.rowValue, "Zelmart撤销核销成功")
        tryCompare(accessibilityAnnouncer, "announcements", ["Zelmart撤销核销成功"])
        // The reloaded detail has the use back and nothing left to revoke.
        compare(page.zelDetailValue(["verifiedQuantity"], -1), 0)
        verify(!sheet.revokeButton.visible)
        tryVerify(function () { return !groupBuyController.zelOrdersLoading && !page.orderQueryLoading }, 10000)
        sheet.close()
    }

    // The counter sale's detail shows each line's total; "确认退货" returns it, the page says
    // "线下退货成功" over the list it goes back to, and the sale's row shows the return.
    function test_returnTheCounterSale() {
        signIn()
        const page = makePage()
        const table = page.shellContent.ordersPanel.orderTable
        const before = rowsOf(page, "ZC-DEMO-0001")
        compare(before.length, 1)
        compare(page.zelVerifyStatusText(before[0]), "无需核销")
        page.openZelOrderDetail(before[0])
        const sheet = page.zelOrderDetailSheet.ensure()
        tryCompare(sheet, "opened", true)
        const lines = page.zelDetailItems().filter(function (item) { return item.type === "productRow" })
        compare(lines.map(function (line) { return [line.name, line.quantity, line.unitPrice, line.subtotal] }),
                [["矿泉水550ml", "2", "2.00", "4.00"], ["可乐330ml", "1", "3.50", "3.50"]])
        compare(sheet.refundButton.text, "退货")
        mouseClick(sheet.refundButton)
        tryCompare(page.zelRefundPopup, "opened", true, 5000)
        const popup = page.zelRefundPopup.item
        accessibilityAnnouncer.reset()

        mouseClick(popup.submitButton)
        tryCompare(page.zelRefundPopup, "visible", false, 5000)
        tryCompare(sheet, "visible", false)
        verify(page.transientNoticePopup.isOpen)
        compare(page.transientNoticeMessage, "线下退货成功")
        tryCompare(accessibilityAnnouncer, "announcements", ["线下退货成功"])
        tryVerify(function () {
            const rows = rowsOf(page, "ZC-DEMO-0001")
            return rows.length === 1 && page.zelVerifyStatusText(rows[0]) === "已退货"
        }, 10000, "the sale's row shows the return")
        tryVerify(function () {
            for (let i = 0; i < table.listView.count; ++i) {
                const shown = table.listView.itemAtIndex(i)
                if (shown && String(shown.Accessible.name).indexOf("ZC-DEMO-0001") >= 0)
                    return String(shown.Accessible.name).indexOf("核销状态 已退货") >= 0
            }
            return false
        }, 10000, "the table's row reads the return")
    }
}
