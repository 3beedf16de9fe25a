import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// Copying and printing a payment order: the copy sheet of the detail, the row-menu actions of
// the order table, the customer's form and the receipt reprint, on the real order controller,
// the real clipboard service and a recording print service behind the fake merchant backend.
PromptTestCase {
    id: testCase

    name: "PaymentOrderCopy"
    when: windowShown
    width: 1280
    height: 800

    readonly property real morning: new Date(2024, 3, 2, 10, 30).getTime()
    readonly property var rowA: ({ id: 42, payType: "WX", amount: 88, status: 1 })
    readonly property var rowB: ({ id: 43, payType: "ALIPAY", amount: 12, status: 1 })
    readonly property var detailA: ({ id: 42, payType: "WX", amount: 88, status: 1, ThirdId: "4200001234",
                                      payTime: "2024-04-02 09:00:04",
                                      customerForm: { Name: "张三", Phone: "13800000000", Remark: "靠窗" } })
    readonly property var detailB: ({ id: 43, payType: "ALIPAY", amount: 12, status: 1 })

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

    TextInput {
        id: clipboardReader

        visible: false
    }

    function clipboardText() {
        clipboardReader.text = ""
        clipboardReader.paste()
        return clipboardReader.text
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.setJsonRoute("GET", "/transaction/42", { code: 0, data: detailA })
        fakeBackend.setJsonRoute("GET", "/transaction/43", { code: 0, data: detailB })
        receiptPrinter.setAccept(true)
        receiptPrinter.clear()
        fakeBackend.clearRequests()
        fileActionController.copyText("before")
    }

    function cleanup() {
        if (loginController.authenticated)
            loginController.logout()
    }

    function makePage() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        return page
    }

    function openDetail(page, row) {
        page.openPaymentOrderDetail(row)
        tryCompare(page.paymentOrderDetailSheet, "opened", true)
    }

    function copyFromSheet(page, button) {
        mouseClick(page.paymentOrderDetailSheet.ensure().copyButton)
        const copySheet = page.copyPaymentOrderSheet.ensure()
        tryCompare(copySheet, "opened", true)
        mouseClick(copySheet[button])
        tryCompare(copySheet, "visible", false)
    }

    function test_copySheet_data() {
        return [
            { tag: "order id", row: rowA, button: "copyIdButton", clipboard: "42", message: "订单号已复制",
              danger: false },
            { tag: "institution number", row: rowA, button: "copyInstitutionButton", clipboard: "4200001234",
              message: "支付机构订单号已复制", danger: false },
            { tag: "no institution number", row: rowB, button: "copyInstitutionButton", clipboard: "before",
              message: "支付机构订单号暂无可复制内容", danger: true }
        ]
    }

    function test_copySheet(data) {
        const page = makePage()
        openDetail(page, data.row)
        copyFromSheet(page, data.button)
        compare(clipboardText(), data.clipboard)
        compare(page.orderActionMessage, data.message)
        compare(page.orderActionError, data.danger)
        const list = page.paymentOrderDetailSheet.ensure().desktopList
        tryCompare(list, "count", page.desktopPaymentDetailItems().length)
        compare(page.desktopPaymentDetailItems()[0], { type: "message", value: data.message, danger: data.danger },
                "the detail shows the copy's message")
        verify(page.paymentOrderDetailSheet.opened, "the detail stays open")
        page.paymentOrderDetailSheet.close()
    }

    function test_copyAllAndCancel() {
        const page = makePage()
        openDetail(page, rowA)
        copyFromSheet(page, "copyAllButton")
        compare(clipboardText(), page.paymentDetailPlainText())
        verify(clipboardText().indexOf("【交易信息】\n商家订单号：42\n支付机构订单号：4200001234") === 0)
        compare(page.orderActionMessage, "全部订单信息已复制")

        page.orderActionMessage = "订单状态已更新"
        page.orderActionError = false
        fileActionController.copyText("before")
        mouseClick(page.paymentOrderDetailSheet.ensure().copyButton)
        tryCompare(page.copyPaymentOrderSheet, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(page.copyPaymentOrderSheet, "visible", false)
        verify(page.paymentOrderDetailSheet.opened, "Escape closes only the copy sheet")
        compare(clipboardText(), "before")
        compare(page.orderActionMessage, "订单状态已更新", "cancelling changes no message")
        page.paymentOrderDetailSheet.close()
    }

    function test_copyIdWithoutOrder() {
        const page = makePage()
        page.copyCurrentPaymentOrderId()
        compare(page.orderActionMessage, "订单号无效")
        verify(page.orderActionError)
        compare(clipboardText(), "before")
    }

    // The row menu works on its row without the detail sheet; its copies confirm in a notice.
    function test_rowMenuCopies() {
        const page = makePage()
        page.selectedPaymentOrderId = "7"
        page.copyPaymentOrderId(rowB)
        compare(clipboardText(), "43")
        compare(page.selectedPaymentOrderId, "7", "copying the id selects nothing")
        compare(page.transientNoticeMessage, "订单号已复制")
        verify(page.transientNoticePopup.opened)
        compare(fakeBackend.requestsTo("/transaction/43").length, 0, "nothing is loaded")

        page.copySelectedPaymentOrderDetail(rowA)
        compare(page.selectedPaymentOrderId, "42")
        compare(fakeBackend.requestsTo("/transaction/42").length, 1)
        compare(clipboardText(), page.paymentDetailPlainText())
        verify(clipboardText().indexOf("支付机构订单号：4200001234") > 0, "the loaded detail is copied")
        compare(page.transientNoticeMessage, "完整订单信息已复制")
        verify(!page.paymentOrderDetailSheet.opened)

        fileActionController.copyText("before")
        page.transientNoticeMessage = ""
        page.copySelectedPaymentOrderDetail({ payType: "WX" })
        compare(clipboardText(), "before", "a row without an id copies nothing")
        compare(page.transientNoticeMessage, "")
    }

    function test_customerInformation() {
        const page = makePage()
        page.showSelectedPaymentUserInfo(rowA)
        const dialog = page.orderInfoDialog.ensure()
        tryCompare(dialog, "opened", true)
        compare(page.orderInfoDialogTitle, "客户填写信息")
        compare(page.orderInfoDialogText, "姓名：张三\n电话：13800000000\n备注：靠窗")
        compare(dialog.bodyArea.text, page.orderInfoDialogText)
        mouseClick(dialog.copyButton)
        compare(clipboardText(), "姓名：张三\n电话：13800000000\n备注：靠窗")
        compare(page.orderInfoDialogMessage, "已复制")
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-payment-customer-info"))
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "visible", false)

        page.showSelectedPaymentUserInfo(rowB)
        wait(0)
        verify(!dialog.opened, "an order without a form opens nothing")
        compare(page.selectedPaymentOrderId, "43")
    }

    function test_orderInfoDialogWithoutTitleOrText() {
        const page = makePage()
        page.openOrderInfoDialog("", "")
        const dialog = page.orderInfoDialog.ensure()
        tryCompare(dialog, "opened", true)
        compare(dialog.shownTitle, "订单信息")
        mouseClick(dialog.copyButton)
        compare(clipboardText(), "before", "an empty text copies nothing")
        compare(page.orderInfoDialogMessage, "")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
    }

    function test_printShownOrder() {
        const page = makePage()
        openDetail(page, rowA)
        mouseClick(page.paymentOrderDetailSheet.ensure().printButton)
        compare(receiptPrinter.scripts().length, 1, "one receipt")
        verify(receiptPrinter.scripts()[0].indexOf("42") >= 0, "of the shown order")
        verify(!page.orderInfoDialog.opened, "a successful print shows nothing")
        page.paymentOrderDetailSheet.close()
    }

    function test_refusedPrintOpensTheDialog() {
        const page = makePage()
        openDetail(page, rowA)
        receiptPrinter.setAccept(false)
        mouseClick(page.paymentOrderDetailSheet.ensure().printButton)
        tryCompare(page.orderInfoDialog, "opened", true)
        compare(page.orderInfoDialogTitle, "打印小票")
        compare(page.orderInfoDialogText, "重打小票失败")
        compare(page.orderInfoDialogMessage, "")
        page.orderInfoDialog.close()
        page.paymentOrderDetailSheet.close()
    }

    // After the shown order's detail failed to load, the service still holds the order before it.
    function test_printAfterFailedLoadPrintsNothingOfAnotherOrder_data() {
        return [
            { tag: "refused", answer: { code: 404, msg: "订单不存在" }, status: 200, text: "订单不存在" },
            { tag: "unavailable", answer: { code: 500 }, status: 503, text: "小票打印失败，请检查打印设置和打印机状态" }
        ]
    }

    function test_printAfterFailedLoadPrintsNothingOfAnotherOrder(data) {
        const page = makePage()
        openDetail(page, rowA)
        page.paymentOrderDetailSheet.close()
        tryCompare(page.paymentOrderDetailSheet, "visible", false)
        fakeBackend.setJsonRoute("GET", "/transaction/43", data.answer, data.status)
        openDetail(page, rowB)
        compare(page.selectedPaymentOrderId, "43")
        fakeBackend.clearRequests()

        mouseClick(page.paymentOrderDetailSheet.ensure().printButton)
        compare(fakeBackend.requestsTo("/transaction/43").length, 1, "the shown order is loaded first")
        compare(receiptPrinter.scripts(), [], "nothing of order 42 is printed")
        tryCompare(page.orderInfoDialog, "opened", true)
        compare(page.orderInfoDialogTitle, "打印小票")
        compare(page.orderInfoDialogText, data.text)
        page.orderInfoDialog.close()

        // Once the order loads, it prints after that load.
        fakeBackend.setJsonRoute("GET", "/transaction/43", { code: 0, data: detailB })
        page.printPaymentOrderFromMenu(rowB)
        compare(receiptPrinter.scripts().length, 1)
        verify(receiptPrinter.scripts()[0].indexOf("43") >= 0)
        page.paymentOrderDetailSheet.close()
    }

    function test_rowMenuUpdateAndRefund() {
        const page = makePage()
        fakeBackend.setJsonRoute("POST", "/transaction/42/sync", { code: 0, data: detailA })
        page.updatePaymentOrderFromMenu(rowA)
        compare(page.orderActionMessage, "订单状态已更新")
        compare(fakeBackend.requestsTo("/transaction/42/sync").length, 1)
        verify(!page.paymentOrderDetailSheet.opened, "the detail sheet stays closed")

        fakeBackend.clearRequests()
        page.refundPaymentOrderFromMenu({ payType: "WX" })
        verify(!page.desktopRefundDialog.isOpen, "a row without an id stops")
        compare(fakeBackend.requests().length, 0)
        page.refundPaymentOrderFromMenu(rowB)
        compare(page.selectedPaymentOrderId, "43")
        tryCompare(page.desktopRefundDialog, "opened", true)
        page.desktopRefundDialog.close()
    }
}
