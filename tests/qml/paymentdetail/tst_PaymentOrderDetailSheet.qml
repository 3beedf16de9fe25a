import QtQuick
import QtQuick.Window
import QtTest
import MerloApp
import "../cashier/support"

// The payment order detail sheet on the real order controller and the fake merchant backend:
// opening a row, keyboard browsing of the desktop list, updating the order, the phone layout
// and grabs of both.
PromptTestCase {
    id: testCase

    name: "PaymentOrderDetailSheet"
    when: windowShown
    width: 1280
    height: 800

    readonly property real morning: new Date(2024, 3, 2, 10, 30).getTime()
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
    readonly property var listRow: ({ id: 42, payType: "WX", amount: 88, status: 2, terminalId: 1,
                                      createTime: "2024-04-02 09:00:00" })
    readonly property var detail: ({
        id: 42, payType: "WX", amount: 88, status: 2, terminalId: 1, ThirdId: "4200001234", NativeId: "WX778899",
        openid: "oUpF8uMuAJO_M2pxb1Q9zNjWeS6o", sub_openid: "oSub_2Lw5", ShopName: "West", MerchantName: "演示商户",
        cashier: "Lin", Mdiscount: 2, payTime: "2024-04-02 09:00:04", createTime: "2024-04-02 09:00:00",
        userForm: { name: "张三", phone: "13800000000", fieldList: [{ name: "桌号", value: "8" }] },
        RefundList: refundList(24)
    })

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function refundList(count) {
        const list = []
        for (let i = 0; i < count; ++i)
            list.push({ Amount: 1, Status: 1, RefundNo: "R" + (1000 + i), Remark: i % 2 ? "顾客取消" : "" })
        return list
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
            clock: function () { return testCase.morning }
        }
    }

    Component {
        id: phoneWindowComponent

        Window {
            property alias page: phonePage

            width: 400
            height: 800
            visible: true

            CashierPage {
                id: phonePage

                // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
                orderSettleRefreshDelayMs: 10
                // Any other refresh waits 10 ms for more changes, not the page's 80.
                orderRefreshDeferralMs: 10
                anchors.fill: parent
                clock: function () { return testCase.morning }
            }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("GET", "/transaction/list", { code: 0, data: [listRow] })
        fakeBackend.setJsonRoute("GET", "/transaction/42", { code: 0, data: detail })
        fakeBackend.setJsonRoute("POST", "/transaction/42/sync", { code: 0, data: detail })
        fakeBackend.clearRequests()
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        AppPlatform.profile = "windows"
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    function makePage() {
        logIn()
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        page.terminals = terminalList
        return page
    }

    function openDetail(page) {
        page.openPaymentOrderDetail(listRow)
        const list = page.paymentOrderDetailSheet.ensure().desktopList
        tryCompare(page.paymentOrderDetailSheet, "opened", true)
        tryVerify(function () { return list.currentItem && list.currentItem.rowButton.activeFocus }, 3000,
                  "a row has the focus")
        return list
    }

    function tabStops(list) {
        const stops = []
        const children = list.contentItem.children
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (child.rowButton && child.rowButton.activeFocusOnTab)
                stops.push(child.itemIndex)
            if (child.historyButton && child.historyButton.visible && child.historyButton.activeFocusOnTab)
                stops.push("history " + child.itemIndex)
        }
        return stops
    }

    function test_openingFocusesRowZeroAndBrowses() {
        const page = makePage()
        const list = openDetail(page)
        compare(fakeBackend.requestsTo("/transaction/42").length, 1, "one detail query")
        compare(fakeBackend.requestsTo("/transaction/42")[0].method, "GET")
        compare(list.currentIndex, 0)
        compare(list.currentItem.rowButton.Accessible.name, "交易信息", "row 0 is the first section")
        verify(page.detailOverlayVisible)
        compare(page.selectedPaymentOrderDetail.cashier, "Lin", "the loaded detail is shown")
        compare(tabStops(list), [0], "the list is one Tab stop")
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-payment-detail-sheet"))

        keyClick(Qt.Key_Up)
        compare(list.currentIndex, 0, "Up on row 0 keeps the row")
        verify(list.currentItem.rowButton.activeFocus)
        keyClick(Qt.Key_Down)
        tryVerify(function () { return list.currentIndex === 1 && list.currentItem.rowButton.activeFocus })
        compare(list.currentItem.rowButton.Accessible.name, "商家订单号，42", "a row speaks label and value")
        compare(tabStops(list), [1], "the current row is the Tab stop")

        // Down on a history row goes to its button first, then on to the next row.
        const items = page.paymentDetailItems()
        let history = -1
        for (let i = 0; i < items.length && history < 0; ++i)
            history = items[i].type === "historyRow" ? i : -1
        verify(history > 1, "the sub-openid is a history row")
        list.currentIndex = history - 1
        list.focusCurrentItem()
        keyClick(Qt.Key_Down)
        tryVerify(function () { return list.currentIndex === history && list.currentItem.rowButton.activeFocus })
        compare(list.currentItem.rowButton.Accessible.name, "子商户用户标识，oSub_2Lw5")
        keyClick(Qt.Key_Down)
        verify(list.currentItem.historyButton.activeFocus, "Down reaches the history button")
        keyClick(Qt.Key_Up)
        verify(list.currentItem.rowButton.activeFocus, "Up returns to the row")

        const last = list.count - 1
        list.currentIndex = last - 1
        list.focusCurrentItem()
        keyClick(Qt.Key_Down)
        tryVerify(function () { return list.currentIndex === last && list.currentItem.rowButton.activeFocus })
        keyClick(Qt.Key_Down)
        wait(0)
        compare(list.currentIndex, last, "Down on the last row keeps the row")
        verify(list.currentItem.rowButton.activeFocus)
        compare(list.currentItem.rowButton.Accessible.name, "退款记录，¥ 1.00，退款成功，退款单号 R1023，备注 顾客取消")

        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-payment-detail-sheet-refunds"))
        keyClick(Qt.Key_Escape)
        tryCompare(page.paymentOrderDetailSheet, "visible", false)
        verify(!page.detailOverlayVisible)
    }

    function test_failedLoadShowsTheRowAndTheError() {
        const page = makePage()
        fakeBackend.setJsonRoute("GET", "/transaction/42", { code: 404, msg: "订单不存在" })
        const list = openDetail(page)
        compare(list.currentIndex, 0)
        const first = page.desktopPaymentDetailItems()[0]
        compare(first, { type: "message", value: "订单不存在", danger: true })
        compare(list.currentItem.rowButton.Accessible.name, "订单不存在", "row 0 is the message")
        compare(page.orderDetailSource().amount, 88, "the row's fields are shown")
        page.paymentOrderDetailSheet.close()
    }

    // The page's back steps close the copy sheet before the detail; the function-key shortcuts
    // close both, and a historical order's detail then does not return to the payer's history.
    function test_backAndShortcuts() {
        const page = makePage()
        const sheet = page.paymentOrderDetailSheet.ensure()
        openDetail(page)
        verify(page.desktopMainTabSwitchBlocked(), "no tab switch while the detail is open")
        page.openCopyPaymentOrderSheet()
        tryCompare(page.copyPaymentOrderSheet, "opened", true)
        verify(page.closeTopOverlayForBack())
        tryCompare(page.copyPaymentOrderSheet, "visible", false)
        verify(sheet.opened, "the detail stays under the copy sheet")
        verify(page.closeTopOverlayForBack())
        tryCompare(sheet, "visible", false)
        verify(!page.desktopMainTabSwitchBlocked())

        openDetail(page)
        page.openIdHistoryViewingOrder = true
        page.openCopyPaymentOrderSheet()
        tryCompare(page.copyPaymentOrderSheet, "opened", true)
        page.closeDesktopShortcutOverlays()
        tryCompare(sheet, "visible", false)
        verify(!page.copyPaymentOrderSheet.visible)
        verify(!page.openIdHistoryViewingOrder)
        wait(0)
        verify(!page.openIdHistorySheet.visible, "the history does not reopen")
        verify(!page.detailOverlayVisible)
    }

    function test_refundButton_data() {
        return [
            { tag: "paid", status: 1, enabled: true },
            { tag: "refunded", status: 2, enabled: true },
            { tag: "refund text", status: "部分退款", enabled: true },
            { tag: "pending", status: 0, enabled: false },
            { tag: "unreadable", status: "unknown", enabled: false },
            { tag: "no status", status: undefined, enabled: false }
        ]
    }

    // Rows without an id: the sheet shows the row as it is, without a detail query.
    function test_refundButton(data) {
        const page = makePage()
        const row = { payType: "WX", amount: 3 }
        if (data.status !== undefined)
            row.status = data.status
        page.openPaymentOrderDetail(row)
        tryCompare(page.paymentOrderDetailSheet, "opened", true)
        compare(page.paymentOrderDetailSheet.ensure().refundButton.enabled, data.enabled)
        page.paymentOrderDetailSheet.close()
    }

    function test_rowWithoutIdMakesNoQuery() {
        const page = makePage()
        page.openPaymentOrderDetail({ payType: "WX", amount: 3, status: 1 })
        tryCompare(page.paymentOrderDetailSheet, "opened", true)
        compare(fakeBackend.requests().filter(function (r) { return r.path.indexOf("/transaction/") === 0 }).length, 0)
        compare(page.paymentDetailItems()[1], { type: "row", label: "商家订单号", value: "" })
        verify(!page.refreshSelectedPaymentOrderStatus(), "nothing to update")
        compare(page.orderActionMessage, "")
        page.paymentOrderDetailSheet.close()
    }

    function test_update_data() {
        return [
            { tag: "sync unavailable, reload fine", syncStatus: 503, sync: { code: 500, msg: "Service Unavailable" },
              load: true, message: "订单状态暂未更新，请稍后再试", error: true, result: true },
            { tag: "sync refused, reload fine", syncStatus: 200, sync: { code: 9, msg: "渠道查询失败" },
              load: true, message: "渠道查询失败", error: true, result: true },
            { tag: "sync fine", syncStatus: 200, sync: { code: 0, data: null }, load: true,
              message: "订单状态已更新", error: false, result: true },
            { tag: "sync fine, reload failing", syncStatus: 200, sync: { code: 0, data: null }, load: false,
              message: "订单状态已更新", error: false, result: true },
            { tag: "both failing", syncStatus: 503, sync: { code: 500 }, load: false,
              message: "订单详情暂时无法刷新，请稍后再试", error: true, result: false }
        ]
    }

    function test_update(data) {
        const page = makePage()
        page.activeTab = 1
        const list = openDetail(page)
        const sheet = page.paymentOrderDetailSheet.ensure()
        const synced = JSON.parse(JSON.stringify(detail))
        synced.status = 1
        data.sync.data = data.sync.code === 0 ? synced : undefined
        fakeBackend.setJsonRoute("POST", "/transaction/42/sync", data.sync, data.syncStatus)
        if (!data.load)
            fakeBackend.setJsonRoute("GET", "/transaction/42", { code: 500, msg: "接口不可用" }, 503)
        list.contentY = 400
        fakeBackend.clearRequests()

        mouseClick(sheet.updateButton)
        tryCompare(page, "orderActionMessage", data.message, 5000)
        compare(page.orderActionError, data.error)
        compare(fakeBackend.requestsTo("/transaction/42/sync").length, 1)
        compare(fakeBackend.requestsTo("/transaction/42").length, 1, "the detail is reloaded")
        const first = page.desktopPaymentDetailItems()[0]
        compare(first.type, "message")
        compare(first.danger, data.error)
        wait(0)
        wait(0)
        compare(list.contentY, 400, "the scroll offset is kept")
        verify(sheet.opened)
        sheet.close()
    }

    function test_phoneLayout() {
        AppPlatform.profile = "android"
        logIn()
        const window = createTemporaryObject(phoneWindowComponent, testCase)
        const page = window.page
        page.terminals = terminalList
        waitForFrame(page)
        page.openPaymentOrderDetail(listRow)
        const sheet = page.paymentOrderDetailSheet.ensure()
        tryCompare(sheet, "opened", true)
        verify(sheet.mobileList.visible)
        verify(!sheet.desktopList.visible)
        verify(!sheet.refundButton.visible, "the actions are in the bottom bar")
        tryVerify(function () { return sheet.mobileList.count === page.paymentDetailItems().length })
        verify(!sheet.messageLine.visible, "no message yet")
        page.orderActionMessage = "订单号已复制"
        verify(sheet.messageLine.visible)
        compare(String(sheet.messageLine.color), "#16a34a")
        waitForFrame(sheet.contentItem)
        grabImage(window.contentItem).save(qrReader.screenshotPath("cashier-payment-detail-phone"))
        page.orderActionError = true
        compare(String(sheet.messageLine.color), "#e53935")
        sheet.close()
    }
}
