import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The group-buy refund dialog on the real group-buy controller and the refund route of the
// fake merchant backend: the amount it proposes, verification callbacks that come too late,
// an account that changed meanwhile, and the one request with the values frozen at submission.
PromptTestCase {
    id: testCase

    name: "GroupBuyRefundDialog"
    when: windowShown
    width: 1280
    height: 800

    readonly property string refundPath: "/gdpk/refund"
    property string account: "demo"
    property var callbacks: []
    property var dialog: null

    Component {
        id: dialogComponent

        GroupBuyRefundDialog {
            controller: groupBuyController
            permitted: true
            account: testCase.account
            onVerificationRequested: function (reason, detail, callback) {
                testCase.callbacks = testCase.callbacks.concat([{ reason: reason, detail: detail, run: callback }])
            }
        }
    }

    function pad(n) {
        return n < 10 ? "0" + n : String(n)
    }

    function record(payAmount) {
        const d = new Date(Date.now() - 5 * 60000)
        const used = d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()) + " " + pad(d.getHours())
                   + ":" + pad(d.getMinutes()) + ":" + pad(d.getSeconds())
        return { Id: 501, OrderId: "GB-501", Code: "123456789012", Type: 1, DealTitle: "双人套餐", OrderAmount: 50,
                 PayAmount: payAmount, CashierName: "Lin", ShopName: "West", ShopId: 12, UseTime: used, Status: 0,
                 Count: 1 }
    }

    function init() {
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), loginController.errorMessage)
        }
        fakeBackend.setJsonRoute("POST", refundPath, { code: 0, data: {} })
        fakeBackend.clearRequests()
        account = "demo"
        callbacks = []
        dialog = createTemporaryObject(dialogComponent, testCase.Window.window.contentItem)
    }

    // Opens on an 8-yuan order, passes the warning and submits with a remark.
    function submitWithRemark(remark) {
        verify(dialog.openForOrder(record(8), "双人套餐", "501"))
        tryCompare(dialog, "opened", true)
        dialog.confirmWarning()
        verify(!dialog.warningStep)
        dialog.remarkText = remark
        dialog.submitRefund()
        compare(callbacks.length, 1)
        verify(dialog.verificationPending)
        verify(!dialog.amountField.enabled && !dialog.remarkField.enabled)
    }

    function test_proposesTheRefundableAmount() {
        verify(dialog.openForOrder(record(8), "双人套餐", "501"))
        compare(dialog.amountText, "8.00")
        verify(dialog.warningStep)
        compare(dialog.confirmButton.text, "确认")
    }

    function test_lateCallbacksSendNothing_data() {
        return [
            { tag: "after closing", abandon: function () { dialog.close() } },
            { tag: "after cancelVerification", abandon: function () { dialog.cancelVerification() } },
            { tag: "of an older attempt",
              abandon: function () {
                  dialog.cancelVerification()
                  dialog.submitRefund()
                  compare(callbacks.length, 2, "a newer attempt")
              } }
        ]
    }

    function test_lateCallbacksSendNothing(data) {
        submitWithRemark("顾客要求")
        compare(callbacks[0].reason, "确认团购券退款")
        compare(callbacks[0].detail, "退款金额 8.00 元。验证通过后才会提交服务器。")
        data.abandon()
        callbacks[0].run()
        wait(50)
        compare(fakeBackend.requestsTo(refundPath).length, 0)
        verify(!dialog.attempted)
    }

    function test_anAccountChangeStopsTheRefund() {
        submitWithRemark("顾客要求")
        account = "other"
        callbacks[0].run()
        compare(dialog.message, "登录账号或权限已变化，请重新打开退款窗口")
        verify(dialog.messageError)
        tryVerify(function () { return dialog.messageText.activeFocus })
        compare(fakeBackend.requestsTo(refundPath).length, 0)
    }

    function test_onePostWithTheFrozenValues() {
        submitWithRemark("  顾客要求  ")
        // Edits after the submission do not reach the request.
        dialog.amountText = "1.00"
        dialog.remarkText = "改了"
        callbacks[0].run()
        const posts = fakeBackend.requestsTo(refundPath)
        compare(posts.length, 1)
        const body = JSON.parse(posts[0].body)
        compare([Number(body.amount), body.desc], [8, "顾客要求"])
        compare(dialog.message, "团购券退款请求已提交，请以刷新后的订单状态为准。")
        compare(dialog.cancelButton.text, "关闭")
        verify(!dialog.confirmButton.visible)
        // Nothing more goes out in this opening.
        dialog.submitRefund()
        callbacks[0].run()
        compare(fakeBackend.requestsTo(refundPath).length, 1)
    }
}
