import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// What the rows of the mobile detail lists reach on the page: the form texts, the detail
// actions, and the payer's order history loaded from the real order controller over the fake
// merchant backend.
PromptTestCase {
    id: testCase

    name: "OrderDetailBridge"
    when: windowShown
    width: 1280
    height: 800

    readonly property string historyPath: "/transaction/list-by-openid"
    readonly property var historyRows: [
        { id: 501, payType: "ALIPAY", amount: 12, status: 1, createTime: "2024-02-20 09:00:00" },
        { id: 502, payType: "ALIPAY", amount: 8, status: 1, createTime: "2024-02-21 09:00:00" },
        { id: 503, payType: "ALIPAY", amount: 30, status: 2, createTime: "2024-02-22 09:00:00" }
    ]
    readonly property var originRow: ({ id: 42, payType: "ALIPAY", amount: 18, status: 1 })
    readonly property var originDetail: ({ id: 42, payType: "ALIPAY", amount: 18, status: 1, buyerId: "2088" })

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

    function init() {
        AppPlatform.profile = "windows"
        complaintRoutes.reset()
    }

    function cleanup() {
        if (loginController.authenticated)
            loginController.logout()
        complaintRoutes.reset()
    }

    function makePage() {
        // Made on the mine tab: the collect tab is never made.
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem, { activeTab: 2 })
        verify(page !== null, "the page loads")
        return page
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    // --- form texts -----------------------------------------------------------------------------

    function test_fieldTexts_data() {
        return [
            { tag: "refund amount", field: "refundAmount", type: 0, property: "refundAmountText" },
            { tag: "refund remark", field: "refundRemark", type: 0, property: "refundRemarkText" },
            { tag: "complaint reply", field: "complaintText", type: 1, property: "complaintReplyText" },
            { tag: "complaint process", field: "complaintText", type: 2, property: "complaintProcessText" },
            { tag: "complaint without a type", field: "complaintText", type: undefined,
              property: "complaintProcessText" }
        ]
    }

    function test_fieldTexts(data) {
        const page = makePage()
        page.selectedComplaintRow = data.type === undefined ? { id: "C1" } : { id: "C1", type: data.type }
        page.setMobileDetailFieldText(data.field, "12.5")
        compare(page[data.property], "12.5")
        compare(page.mobileDetailFieldText(data.field), "12.5")
        page[data.property] = "changed"
        compare(page.mobileDetailFieldText(data.field), "changed", "the row reads the page's text")
        const others = ["refundAmountText", "refundRemarkText", "complaintReplyText", "complaintProcessText"]
        for (const name of others) {
            if (name !== data.property)
                compare(page[name], "", name + " untouched")
        }
    }

    function test_unknownFieldReadsEmptyAndIgnoresWrites() {
        const page = makePage()
        page.refundAmountText = "3"
        compare(page.mobileDetailFieldText("couponCode"), "")
        page.setMobileDetailFieldText("couponCode", "9")
        compare(page.refundAmountText, "3")
        compare(page.mobileDetailFieldText("couponCode"), "")
    }

    // --- actions --------------------------------------------------------------------------------

    function test_actionsReachThePage_data() {
        const zelRow = { orderId: "Z9" }
        return [
            { tag: "refund dialog", action: "openRefundDialog", opens: "desktopRefundDialog" },
            { tag: "refund toggle", action: "toggleRefund", opens: "desktopRefundDialog" },
            // The open order's row stays; without a verify record the revocation shows the sheet's message.
            { tag: "store-platform revoke", action: "zelRevoke", opens: "zelOrderDetailSheet", zelRow: zelRow }
        ]
    }

    function test_actionsReachThePage(data) {
        const page = makePage()
        if (data.zelRow)
            page.selectedZelOrderRow = data.zelRow
        page.selectedPaymentOrderId = "42"
        page.triggerMobileDetailAction(data.action, { type: "action", action: data.action })
        tryCompare(page[data.opens], "opened", true)
        if (data.zelRow) {
            compare(page.selectedZelOrderRow, data.zelRow)
            compare(page.zelActionMessage, "未找到可撤销的Zelmart核销记录")
            page[data.opens].close()
        }
    }

    // The update action re-queries the selected order and reloads its detail.
    function test_updateActionRunsTheUpdate() {
        logIn()
        fakeBackend.setJsonRoute("POST", "/transaction/42/sync", { code: 0, data: originDetail })
        fakeBackend.setJsonRoute("GET", "/transaction/42", { code: 0, data: originDetail })
        const page = makePage()
        selectOrigin(page)
        page.triggerMobileDetailAction("paymentUpdate", { type: "button", action: "paymentUpdate" })
        compare(page.orderActionMessage, "订单状态已更新")
        compare(fakeBackend.requestsTo("/transaction/42/sync").length, 1)
    }

    // The group-buy actions run the detail's own functions: on a record without a usable record id
    // both revoke and mark stop at their first step, and the refund asks the controller for its reason.
    function test_groupActionsReachTheDetail_data() {
        return [
            { tag: "group revoke", action: "groupRevoke", message: "无法识别团购核销记录号" },
            { tag: "outside-platform mark", action: "groupExternalRefund", message: "无法识别团购核销记录号" },
            { tag: "group refund", action: "groupRefund", permissions: ["GDPK_REVOKE"],
              message: "核销记录号无效，请刷新团购订单" }
        ]
    }

    function test_groupActionsReachTheDetail(data) {
        logIn()
        if (data.permissions) {
            fakeBackend.setJsonRoute("GET", "/user/info/client",
                                     { code: 0, data: { username: "demo", nickname: "演示商户", permissions: data.permissions } })
            verify(loginController.loadUserInfo(), "user information loaded: " + loginController.errorMessage)
        }
        const page = makePage()
        page.selectedGroupOrderRow = { Code: "123456789012", Status: 1, StatusStr: "已撤销" }
        fakeBackend.clearRequests()
        page.triggerMobileDetailAction(data.action, { type: "action", action: data.action })
        compare(page.groupActionMessage, data.message)
        compare(page.groupActionError, true)
        verify(!page.groupRefundDialog.isOpen, "the detail's own check stops it")
        fakeBackend.restoreDemoRoutes()
    }

    function test_unknownActionDoesNothing() {
        const page = makePage()
        fakeBackend.clearRequests()
        page.triggerMobileDetailAction("printReceipt", {})
        compare(fakeBackend.requests().length, 0, "nothing is sent")
        verify(!page.desktopRefundDialog.isOpen && !page.groupRefundDialog.isOpen)
        compare(complaintRoutes.actions(), [])
    }

    function test_complaintActions_data() {
        return [
            { tag: "reply", action: "complaintReply", type: 1,
              sent: [{ name: "reply", args: ["C7", "已联系顾客"] }] },
            { tag: "complete a reply", action: "complaintComplete", type: 1,
              sent: [{ name: "complete", args: ["C7"] }] },
            { tag: "complete with process", action: "complaintComplete", type: 2,
              sent: [{ name: "completeWithProcess", args: ["C7", "已退款处理", "REFUND"] }] }
        ]
    }

    function test_complaintActions(data) {
        const page = makePage()
        page.selectedComplaintId = "C7"
        page.selectedComplaintRow = { id: "C7", type: data.type }
        page.complaintReplyText = "已联系顾客"
        page.complaintProcessText = "已退款处理"
        page.complaintProcessCode = "REFUND"
        page.triggerMobileDetailAction(data.action, {})
        compare(complaintRoutes.actions(), data.sent)
    }

    function test_complaintChoiceAndToggle() {
        const page = makePage()
        page.triggerMobileDetailAction("complaintChoice", { type: "choice", value: 3 })
        compare(page.complaintProcessCode, "3")
        page.triggerMobileDetailAction("complaintChoice", { type: "choice" })
        compare(page.complaintProcessCode, "", "no value clears the choice")
        page.triggerMobileDetailAction("complaintToggleUnknown", {})
        verify(!page.complaintActionExpanded)
        page.triggerMobileDetailAction("toggleComplaintAction", {})
        verify(page.complaintActionExpanded)
        page.triggerMobileDetailAction("toggleComplaintAction", {})
        verify(!page.complaintActionExpanded)
    }

    // --- payer history --------------------------------------------------------------------------

    function selectOrigin(page) {
        page.selectedPaymentOrderId = "42"
        page.selectedPaymentOrderRow = originRow
        page.selectedPaymentOrderDetail = originDetail
    }

    function test_invalidHistoryRequest_data() {
        return [
            { tag: "unknown query type", selected: true, item: { label: "支付宝用户", value: "2088", queryType: 3 } },
            { tag: "blank identifier", selected: true, item: { label: "微信用户", value: "  ", queryType: 2 } },
            { tag: "no identifier", selected: true, item: { label: "微信用户", queryType: 2 } },
            { tag: "no order selected", selected: false, item: { label: "支付宝用户", value: "2088", queryType: 1 } }
        ]
    }

    function test_invalidHistoryRequest(data) {
        const page = makePage()
        if (data.selected)
            selectOrigin(page)
        page.paymentOrderDetailSheet.open()
        page.openIdHistoryTitle = "earlier"
        page.openPaymentIdentifierHistory(data.item)
        compare(page.orderActionMessage, "历史订单查询信息无效")
        verify(page.orderActionError)
        compare(page.openIdHistoryTitle, "earlier", "nothing else changes")
        compare(page.openIdHistorySourceOrderId, "")
        wait(0)
        wait(0)
        verify(page.paymentOrderDetailSheet.opened, "the detail stays open")
        verify(!page.openIdHistorySheet.opened)
        verify(!page.openIdHistoryLoading)
        compare(fakeBackend.requestsTo(historyPath).length, 0)
        page.paymentOrderDetailSheet.close()
    }

    function test_historyOpensAndLoads_data() {
        return [
            { tag: "three orders", answer: { code: 0, data: { list: historyRows } }, rows: 3,
              message: "共查询到3笔历史订单", error: false },
            { tag: "none", answer: { code: 0, data: { list: [] } }, rows: 0, message: "暂无历史订单", error: false },
            { tag: "service down", answer: { code: 500, msg: "接口不可用" }, rows: 0,
              message: "历史订单查询失败，请稍后重试", error: true },
            { tag: "refused", answer: { code: 7, msg: "订单不属于当前商户" }, rows: 0,
              message: "订单不属于当前商户", error: true }
        ]
    }

    function test_historyOpensAndLoads(data) {
        logIn()
        fakeBackend.setJsonRoute("GET", historyPath, data.answer)
        const page = makePage()
        selectOrigin(page)
        page.paymentOrderDetailSheet.open()
        page.orderActionMessage = "历史订单查询信息无效"
        page.orderActionError = true
        page.openPaymentIdentifierHistory({ type: "historyRow", label: "支付宝用户", value: " 2088 ", queryType: 1 })

        compare(page.openIdHistoryTitle, "支付宝用户历史订单")
        compare(page.openIdHistorySourceOrderId, "42")
        compare(page.openIdHistoryType, 1)
        compare(page.openIdHistoryOriginOrderId, "42")
        compare(page.openIdHistoryOriginRow, originRow)
        compare(page.openIdHistoryOriginDetail, originDetail)
        tryCompare(page.paymentOrderDetailSheet, "visible", false)
        tryCompare(page.openIdHistorySheet, "opened", true)
        tryCompare(page, "openIdHistoryMessage", data.message, 5000)
        verify(!page.openIdHistoryLoading)
        compare(page.openIdHistoryError, data.error)
        compare(page.openIdHistoryOrders.length, data.rows)
        const sent = fakeBackend.requestsTo(historyPath)
        compare(sent.length, 1, "one query")
        compare(sent[0].query, "id=42&type=1", "the backend finds the payer from the order")
    }

    function test_historyTitleWithoutLabel() {
        logIn()
        fakeBackend.setJsonRoute("GET", historyPath, { code: 0, data: { list: historyRows } })
        const page = makePage()
        selectOrigin(page)
        page.openPaymentIdentifierHistory({ type: "historyRow", value: "oX1", queryType: 2 })
        compare(page.openIdHistoryTitle, "用户历史订单")
        tryCompare(page, "openIdHistoryMessage", "共查询到3笔历史订单", 5000)
        compare(fakeBackend.requestsTo(historyPath)[0].query, "id=42&type=2")
    }

    function test_reloadIsIgnoredWhileLoadingOrWithoutSource() {
        logIn()
        fakeBackend.setJsonRoute("GET", historyPath, { code: 0, data: { list: historyRows } })
        const page = makePage()
        page.reloadOpenIdHistory()
        verify(!page.openIdHistoryLoading, "no source order")
        page.openIdHistorySourceOrderId = "42"
        page.reloadOpenIdHistory()
        page.reloadOpenIdHistory()
        verify(page.openIdHistoryLoading)
        compare(page.openIdHistoryMessage, "正在查询历史订单")
        tryCompare(page, "openIdHistoryLoading", false, 5000)
        compare(fakeBackend.requestsTo(historyPath).length, 1, "the second request was dropped")
        compare(page.openIdHistoryOrders.length, 3)
    }

    // Origin detail → history → a historical order's detail → history → origin detail.
    function test_historyNavigation() {
        logIn()
        fakeBackend.setJsonRoute("GET", historyPath, { code: 0, data: { list: historyRows } })
        fakeBackend.setJsonRoute("GET", "/transaction/42", { code: 0, data: originDetail })
        const page = makePage()
        const detailSheet = page.paymentOrderDetailSheet.ensure()
        const historySheet = page.openIdHistorySheet.ensure()
        selectOrigin(page)
        detailSheet.open()
        tryCompare(detailSheet, "opened", true)
        page.openPaymentIdentifierHistory({ type: "historyRow", label: "支付宝用户", value: "2088", queryType: 1 })
        tryCompare(historySheet, "opened", true)
        verify(!detailSheet.visible)
        tryCompare(page, "openIdHistoryMessage", "共查询到3笔历史订单", 5000)

        page.openHistoricalPaymentOrderDetail(page.openIdHistoryOrders[1])
        verify(page.openIdHistoryViewingOrder)
        tryCompare(historySheet, "visible", false)
        verify(!page.openIdHistoryTransitionToDetail, "closing for the order only clears the flag")
        verify(page.selectedPaymentOrderId !== "502", "the history did not open the order yet")
        // The detail screen shows the historical order.
        tryCompare(detailSheet, "opened", true)
        compare(page.selectedPaymentOrderId, "502")
        compare(page.selectedPaymentOrderRow, historyRows[1])
        fakeBackend.clearRequests()
        detailSheet.close()
        tryCompare(historySheet, "opened", true)
        verify(!page.openIdHistoryViewingOrder)
        compare(page.selectedPaymentOrderRow, originRow, "the origin is selected again")
        compare(fakeBackend.requestsTo("/transaction/42").length, 1, "the origin's detail loads again")
        tryCompare(page, "selectedPaymentOrderId", "42")
        compare(page.selectedPaymentOrderDetail.buyerId, "2088")
        // The reminder center is prepared for the origin again.
        const prepared = page.reminderCenter
        compare([prepared.preparedOrderId, prepared.preparedTerminalId, prepared.preparedTerminalName],
                ["42", String(paymentController.terminalIdText).trim(), String(paymentController.terminalName).trim()])
        compare(page.openIdHistoryOrders.length, 3, "the history keeps its rows")

        historySheet.close()
        tryCompare(detailSheet, "opened", true)
        compare(page.selectedPaymentOrderId, "42")
        compare(fakeBackend.requestsTo("/transaction/42").length, 2)
        detailSheet.close()
        tryCompare(detailSheet, "visible", false)
        verify(!historySheet.visible, "closing the origin detail ends the walk")
    }

    function test_restoreWithoutOriginLoadsNothing() {
        logIn()
        const page = makePage()
        page.selectedPaymentOrderId = "502"
        page.restoreOpenIdHistoryOrigin()
        compare(page.selectedPaymentOrderId, "")
        compare(page.selectedPaymentOrderRow, {})
        compare(fakeBackend.requests().filter(function (request) {
            return String(request.path).indexOf("/transaction/") === 0
        }).length, 0)
    }
}
