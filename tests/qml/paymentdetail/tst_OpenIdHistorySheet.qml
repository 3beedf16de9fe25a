import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The payer's earlier orders on the real order controller over the fake merchant backend: the
// table of the desktop layout, the list of a narrow window, and the walk between the history, one
// of its orders and the order the history was opened from.
PromptTestCase {
    id: testCase

    name: "OpenIdHistorySheet"
    when: windowShown
    width: 1280
    height: 800

    readonly property string historyPath: "/transaction/list-by-openid"
    readonly property var historyRows: [
        { id: 501, payType: "ALIPAY", amount: 12, status: 1, createTime: "2026-12-10 09:00:00" },
        { id: 502, payType: "ALIPAY", amount: 8.5, status: 1, createTime: "2026-12-11 12:30:00" },
        { id: 503, payType: "ALIPAY", amount: 30, status: 2, refundAmount: 30, createTime: "2026-12-12 18:45:00" }
    ]
    readonly property var originRow: ({ id: 42, payType: "ALIPAY", amount: 18, status: 1 })
    readonly property var originDetail: ({ id: 42, payType: "ALIPAY", amount: 18, status: 1,
                                           buyerId: "2088102146225135" })
    readonly property var historyItem: ({ type: "historyRow", label: "支付宝用户号", value: "2088102146225135",
                                          queryType: 1 })

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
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

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        fakeBackend.setJsonRoute("GET", historyPath, { code: 0, data: { list: historyRows } })
        fakeBackend.setJsonRoute("GET", "/transaction/42", { code: 0, data: originDetail })
        for (const row of historyRows)
            fakeBackend.setJsonRoute("GET", "/transaction/" + row.id, { code: 0, data: row })
        fakeBackend.clearRequests()
    }

    function cleanup() {
        watchTimer.stop()
        watchTimer.watch = null
        if (loginController.authenticated)
            loginController.logout()
    }

    function makePage(width) {
        // Made on the orders tab: the collect tab is never made.
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem,
                                           { width: width || 1280, height: 800, activeTab: 1 })
        verify(page !== null, "the page loads")
        return page
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    function selectOrigin(page) {
        page.selectedPaymentOrderId = "42"
        page.selectedPaymentOrderRow = originRow
        page.selectedPaymentOrderDetail = originDetail
    }

    function openHistory(page, message) {
        selectOrigin(page)
        page.openPaymentIdentifierHistory(historyItem)
        tryCompare(page.openIdHistorySheet, "opened", true)
        tryCompare(page, "openIdHistoryMessage", message || "共查询到3笔历史订单", 5000)
        verify(!page.openIdHistoryLoading)
        return page.openIdHistorySheet.ensure()
    }

    // The payer row of the shown order opens the history; one of its orders opens in the detail;
    // back shows the same list without asking again; Escape returns to the order it came from.
    function test_historyWalk() {
        logIn()
        const page = makePage()
        const detailSheet = page.paymentOrderDetailSheet.ensure()
        const sheet = page.openIdHistorySheet.ensure()
        page.openPaymentOrderDetail(originRow)
        tryCompare(detailSheet, "opened", true)
        tryCompare(page.selectedPaymentOrderDetail, "buyerId", originDetail.buyerId)

        const items = page.desktopPaymentDetailItems()
        let historyIndex = -1
        for (let i = 0; i < items.length && historyIndex < 0; ++i) {
            if (items[i].type === "historyRow")
                historyIndex = i
        }
        verify(historyIndex >= 0, "the payer row is there")
        const detailList = detailSheet.desktopList
        detailList.positionViewAtIndex(historyIndex, ListView.Contain)
        tryVerify(function () { return detailList.itemAtIndex(historyIndex) !== null })
        mouseClick(detailList.itemAtIndex(historyIndex).historyButton)

        tryCompare(sheet, "opened", true)
        verify(!detailSheet.visible)
        tryCompare(page, "openIdHistoryMessage", "共查询到3笔历史订单", 5000)
        verify(page.detailOverlayVisible)
        compare(page.openIdHistoryTitle, "支付宝用户号历史订单")
        compare(fakeBackend.requestsTo(historyPath).length, 1)
        compare(fakeBackend.requestsTo(historyPath)[0].query, "id=42&type=1")
        verify(sheet.desktopTable.visible)
        verify(!sheet.mobileList.visible)
        const table = sheet.desktopTable.listView
        compare(table.count, 3)
        compare(table.Accessible.name, "历史订单列表")
        compare(sheet.messageLine.Accessible.role, Accessible.StaticText)
        compare(sheet.backButton.Accessible.name, "返回原订单详情")
        compare(sheet.refreshButton.Accessible.name, "刷新历史订单")
        compare(sheet.refreshButton.width, 96)
        verify(page.desktopPaymentOrderList !== table, "the history takes over no order-list shortcut")
        const shownList = page.openIdHistoryOrders

        // Return on the second row opens that order; the row menu key offers nothing.
        table.currentIndex = 1
        table.currentItem.forceActiveFocus()
        keyClick(Qt.Key_Menu)
        verify(sheet.desktopTable.paymentMenu === null, "no row menu in the history")
        keyClick(Qt.Key_Return)
        tryCompare(sheet, "opened", false)
        tryCompare(detailSheet, "opened", true)
        tryCompare(page, "selectedPaymentOrderId", "502")
        verify(page.openIdHistoryViewingOrder)
        compare(fakeBackend.requestsTo("/transaction/502").length, 1)

        // Back: the same list, not asked again, the opened row current and focused.
        fakeBackend.clearRequests()
        mouseClick(detailSheet.backButton)
        tryCompare(sheet, "opened", true)
        verify(!detailSheet.visible)
        verify(!page.openIdHistoryViewingOrder)
        verify(page.openIdHistoryOrders === shownList, "the same list")
        compare(page.openIdHistoryMessage, "共查询到3笔历史订单")
        compare(fakeBackend.requestsTo(historyPath).length, 0, "no new history query")
        compare(table.currentIndex, 1)
        tryVerify(function () { return table.currentItem.activeFocus }, 2000, "focus returns to the opened row")
        compare(page.selectedPaymentOrderId, "42", "the origin is selected again")

        // Escape: the origin order's detail, loaded once more.
        fakeBackend.clearRequests()
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "opened", false)
        tryCompare(detailSheet, "opened", true)
        verify(!page.detailOverlayVisible || detailSheet.opened)
        compare(page.selectedPaymentOrderId, "42")
        tryCompare(page.selectedPaymentOrderDetail, "buyerId", originDetail.buyerId)
        compare(fakeBackend.requestsTo("/transaction/42").length, 1, "reloaded once")
        compare(fakeBackend.requestsTo(historyPath).length, 0)
        verify(!sheet.visible)
    }

    function test_refreshIsOffWhileLoading() {
        logIn()
        fakeBackend.holdRoute("GET", historyPath)
        const page = makePage()
        const sheet = page.openIdHistorySheet.ensure()
        // The controller waits for the answer in the query call; the check and the answer run meanwhile.
        let seenWhileLoading = null
        watchTimer.watch = function () {
            if (fakeBackend.heldCount(historyPath) === 0)
                return false
            seenWhileLoading = { message: page.openIdHistoryMessage, busy: sheet.busyIndicator.visible,
                                 refresh: sheet.refreshButton.enabled }
            mouseClick(sheet.refreshButton)
            page.reloadOpenIdHistory()
            fakeBackend.answerHeld(historyPath, { code: 0, data: { list: [historyRows[0]] } })
            return true
        }
        watchTimer.start()
        selectOrigin(page)
        page.openPaymentIdentifierHistory(historyItem)
        tryCompare(page, "openIdHistoryMessage", "共查询到1笔历史订单", 5000)
        verify(seenWhileLoading !== null)
        compare(seenWhileLoading.message, "正在查询历史订单")
        verify(seenWhileLoading.busy)
        verify(!seenWhileLoading.refresh)
        compare(sheet.busyIndicator.Accessible.name, "正在查询历史订单")
        verify(!sheet.busyIndicator.visible)
        verify(sheet.refreshButton.enabled)
        compare(fakeBackend.requestsTo(historyPath).length, 1, "nothing more was asked while loading")
    }

    // A window narrower than 900 shows the list; an empty or failed answer shows its footer.
    function test_narrowList_data() {
        return [
            { tag: "three orders", answer: { code: 0, data: { list: historyRows } }, rows: 3, footer: "",
              message: "共查询到3笔历史订单" },
            { tag: "none", answer: { code: 0, data: { list: [] } }, rows: 0, footer: "暂无历史订单",
              message: "暂无历史订单" },
            { tag: "failed", answer: { code: 7, msg: "订单不属于当前商户" }, rows: 0, footer: "历史订单加载失败",
              message: "订单不属于当前商户", error: true }
        ]
    }

    function test_narrowList(data) {
        logIn()
        fakeBackend.setJsonRoute("GET", historyPath, data.answer)
        const page = makePage(800)
        verify(!page.desktopMode)
        const sheet = openHistory(page, data.message)
        const list = sheet.mobileList
        verify(list.visible)
        verify(!sheet.desktopTable.visible)
        compare(list.count, data.rows)
        compare(list.Accessible.name, "历史订单列表")
        tryVerify(function () { return list.activeFocus }, 2000, "the list takes focus")
        compare(sheet.messageLine.Accessible.role, data.error ? Accessible.AlertMessage : Accessible.StaticText)
        compare(String(sheet.messageLine.color), data.error ? "#e53935" : String(page.secondaryTextColor))
        const footer = list.footerItem
        compare(footer.visible, data.footer.length > 0)
        if (data.footer.length > 0) {
            const texts = findTexts(footer, data.footer)
            compare(texts.length, 1)
            compare(String(texts[0].color), data.error ? "#e53935" : String(page.disabledTextColor))
            // "重新查询" asks again.
            fakeBackend.setJsonRoute("GET", historyPath, { code: 0, data: { list: historyRows } })
            const retry = findTexts(footer, "重新查询")[0]
            mouseClick(retry)
            tryCompare(page, "openIdHistoryMessage", "共查询到3笔历史订单", 5000)
            compare(list.count, 3)
            return
        }
        // Activating a row makes it current and opens its order.
        const row = list.itemAtIndex(2)
        compare(row.Accessible.name, page.paymentOrderAccessibleText(historyRows[2]))
        // The order list's own payment row, owned by this list.
        compare(row.orderKind, 0)
        compare(row.listOwner, list)
        compare(row.itemIndex, 2)
        mouseClick(row)
        compare(list.currentIndex, 2)
        tryCompare(sheet, "opened", false)
        tryCompare(page.paymentOrderDetailSheet, "opened", true)
        tryCompare(page, "selectedPaymentOrderId", "503")
        verify(page.openIdHistoryViewingOrder)
    }

    function findTexts(item, text) {
        let found = []
        if (item.text === text && item.visible)
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            found = found.concat(findTexts(item.children[i], text))
        return found
    }

    // The history table, for the eye.
    function test_screenshot() {
        logIn()
        const page = makePage()
        const sheet = openHistory(page)
        sheet.desktopTable.focusCurrentRow()
        waitForFrame(sheet.contentItem)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-payer-history-table"))
    }
}
