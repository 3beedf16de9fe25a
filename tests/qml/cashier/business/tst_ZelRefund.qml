import QtQuick
import QtTest
import MerloApp

// Refunding a store-platform order from the refund popup: the preview, the password and WeChat
// verification, the refund body, one submission at a time, and returns of counter orders.
BusinessFixture {
    id: testCase

    name: "ZelRefund"

    readonly property var onlineOrder: ({ id: "ZO-5", orderNo: "ZO-5", deliveryMode: "ticket", serviceModeText: "到店核销" })
    readonly property var counterOrder: ({ id: "ZC-7", orderNo: "ZC-7", entryType: "offline",
                                           items: [{ productId: "P1", specId: "S1", productName: "可乐", specName: "330ml",
                                                     quantity: 3 }, { productId: "P2", productName: "矿泉水", quantity: 1 }] })
    readonly property string previewPath: "api/open/v1/orders/ZO-5/refund-preview"
    readonly property string qrPath: "api/open/v1/orders/ZO-5/refund-verification/qr"
    readonly property string statusPath: "api/open/v1/orders/ZO-5/refund-verification/ch-1/status"
    readonly property string refundPath: "api/open/v1/orders/ZO-5/refunds"
    readonly property string returnPath: "api/open/v1/cashier/orders/ZC-7/refunds"

    function preview(extra) {
        return Object.assign({ targetQuantity: 1, refundableQuantity: 3, recommendedRefundAmount: "12.50" }, extra || {})
    }

    function openRefund(page, order) {
        verify(page.openZelRefund(order), page.zelActionMessage)
        tryCompare(page.zelRefundPopup, "opened", true, 5000)
        return page.zelRefundPopup.item
    }

    function test_previewOnOpeningAndOnQuantity() {
        signIn()
        answer("GET", previewPath, preview())
        const page = makePage()
        const popup = openRefund(page, onlineOrder)
        compare(queries(previewPath), [{ quantity: "1" }])
        compare(page.zelRefundAmount, "12.50")
        compare(page.zelRefundVerificationMode, "password")
        verify(popup.passwordButton.enabled)
        verify(popup.passwordField.visible)
        compare(popup.quantityBox.to, 3)

        popup.amountField.forceActiveFocus()
        keyClick(Qt.Key_1)
        answer("GET", previewPath, preview({ recommendedRefundAmount: "25.00" }))
        popup.quantityBox.forceActiveFocus()
        keyClick(Qt.Key_Up)

        compare(queries(previewPath).pop(), { quantity: "2" })
        compare(page.zelRefundQuantity, 2)
        compare(page.zelRefundAmount, "25.00", "the typed amount is replaced")
        compare(page.zelActionMessage, "已按服务端重新计算退款金额")
        verify(!page.zelActionError)
    }

    function test_controllerPreviewWithoutQuantity() {
        signIn()
        answer("GET", previewPath, preview())
        verify(groupBuyController.fetchZelRefundPreview("ZO-5"))
        compare(queries(previewPath), [{}])
    }

    function test_failedFirstPreviewStaysClosed() {
        signIn()
        storePlatform.scriptRejection(previewPath, "订单不可退款")
        const page = makePage()
        verify(!page.openZelRefund(onlineOrder))
        compare(page.zelActionMessage, "订单不可退款")
        verify(page.zelActionError)
        verify(!page.zelRefundPopup.isOpen)
    }

    function test_refundBody_data() {
        return [
            { tag: "amount lower than the platform's", amount: "12", difference: true },
            { tag: "same amount written shorter", amount: "12.5", difference: false },
            { tag: "no recommendation", amount: "12", difference: false, withoutRecommendation: true }
        ]
    }

    function test_refundBody(data) {
        signIn()
        answer("GET", previewPath, data.withoutRecommendation ? { targetQuantity: 1, maxRefundAmount: "30" } : preview())
        answer("POST", refundPath, { refundNo: "RF-1" })
        const page = makePage()
        const popup = openRefund(page, onlineOrder)
        page.zelRefundAmount = data.amount
        popup.passwordField.forceActiveFocus()
        keyClick(Qt.Key_P)
        keyClick(Qt.Key_W)
        keyClick(Qt.Key_Space)

        mouseClick(popup.submitButton)

        compare(bodies(refundPath), [{ operatorAccount: "demo", quantity: 1, amount: data.amount, reason: "客户协商退款",
                                       confirmedDifference: data.difference,
                                       verification: { type: "password", password: "pw " } }])
        compare(page.zelActionMessage, "退款已提交")
        tryCompare(page.zelRefundPopup, "visible", false, 5000)
        compare(page.zelRefundPassword, "")
    }

    function test_submitRefusals_data() {
        return [
            { tag: "no password", mode: "password", text: "请输入当前Zelmart账号密码" },
            { tag: "scan not confirmed", mode: "wechat_qr", text: "请先完成微信扫码验证" }
        ]
    }

    function test_submitRefusals(data) {
        signIn()
        answer("GET", previewPath, preview())
        const page = makePage()
        const popup = openRefund(page, onlineOrder)
        page.zelRefundVerificationMode = data.mode
        page.zelRefundChallengeId = "ch-1"
        mouseClick(popup.submitButton)
        compare(page.zelActionMessage, data.text)
        verify(page.zelActionError)
        compare(requestCount(refundPath), 0)
        verify(popup.opened)
    }

    // The store takes only the scan: QR mode from the start, a poll every 2000 ms until the scan is
    // confirmed, then the refund carries the challenge; success closes the popup and the detail.
    function test_forcedWechatScan() {
        signIn()
        answer("GET", previewPath, preview({ verification: { forceWechatScan: true } }))
        answer("POST", qrPath, { challengeId: "ch-1", qrCode: "zelmart-refund:ch-1" })
        answer("GET", statusPath, { status: "waiting" })
        answer("POST", refundPath, { refundNo: "RF-2" })
        storePlatform.setOrderDetail("ZO-5", onlineOrder)
        // On the store-platform order list, which the refund reloads.
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "merchant login: " + loginController.errorMessage)
        const page = makePage()
        page.activeTab = 1
        page.orderTab = 3
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !groupBuyController.zelOrdersLoading
                    && !page.orderQueryLoading
        }, 10000, "the list's own refresh is over")
        const listLoads = requestCount("api/open/v1/orders")
        page.openZelOrderDetail(onlineOrder)
        tryCompare(page.zelOrderDetailSheet, "opened", true, 5000)
        const popup = openRefund(page)
        compare(page.zelRefundVerificationMode, "wechat_qr")
        verify(!popup.passwordButton.enabled)
        verify(!popup.passwordField.visible)
        compare(page.zelActionMessage, "该门店退款必须使用微信扫码验证")
        compare(requestCount(qrPath), 0, "no code before the cashier asks")

        mouseClick(popup.wechatButton)
        compare(bodies(qrPath), [{ operatorAccount: "demo" }])
        compare(page.zelRefundQrText, "zelmart-refund:ch-1")
        compare(popup.qrImage.source.toString(), "image://qr/" + encodeURIComponent("zelmart-refund:ch-1"))
        compare(page.zelRefundVerificationTimer.interval, 2000)
        verify(page.zelRefundVerificationTimer.running)

        page.zelRefundVerificationIntervalMs = 20
        tryVerify(function () { return requestCount(statusPath) >= 2 }, 5000, "it keeps polling while waiting")
        answer("GET", statusPath, { status: "CONFIRMED" })
        tryCompare(page, "zelRefundWechatVerified", true, 5000)
        verify(!page.zelRefundVerificationTimer.running)
        compare(page.zelActionMessage, "微信验证成功，可以提交退款")

        mouseClick(popup.submitButton)
        compare(bodies(refundPath).length, 1)
        compare(bodies(refundPath)[0].verification, { type: "wechat_qr", challengeId: "ch-1" })
        tryCompare(page.zelRefundPopup, "visible", false, 5000)
        tryCompare(page.zelOrderDetailSheet, "visible", false, 5000)
        compare(page.zelActionMessage, "退款已提交")
        tryVerify(function () { return requestCount("api/open/v1/orders") > listLoads }, 10000, "the list reloads")
    }

    function test_expiredChallengeStopsPolling() {
        signIn()
        answer("GET", previewPath, preview())
        answer("POST", qrPath, { id: "ch-1", qrBase64: "iVBORw0KGgo=" })
        answer("GET", statusPath, { status: "expired" })
        const page = makePage()
        page.zelRefundVerificationIntervalMs = 20
        const popup = openRefund(page, onlineOrder)
        verify(page.startZelRefundWechatVerification())
        compare(page.zelRefundQrText, "data:image/png;base64,iVBORw0KGgo=")
        compare(popup.qrImage.source.toString(), "data:image/png;base64,iVBORw0KGgo=")
        tryCompare(page, "zelActionMessage", "微信验证已失效，请重新获取", 5000)
        verify(page.zelActionError)
        verify(!page.zelRefundVerificationTimer.running)
    }

    function test_qrSource_data() {
        return [
            { tag: "platform host over https", text: "https://HOST/qr/1.png", shown: "https://HOST/qr/1.png" },
            { tag: "another host", text: "https://elsewhere.example/qr.png", drawn: true },
            { tag: "plain http on the platform host", text: "http://HOST/qr.png", drawn: true },
            { tag: "user info before the host", text: "https://HOST@elsewhere.example/qr.png", drawn: true },
            { tag: "inline picture", text: "data:image/png;base64,AAAA", shown: "data:image/png;base64,AAAA" },
            { tag: "plain challenge text", text: "zelmart-refund:9", drawn: true }
        ]
    }

    function test_qrSource(data) {
        signIn()
        answer("GET", previewPath, preview())
        const page = makePage()
        const host = page.zelStorePlatformHost()
        verify(host.length > 0)
        const text = data.text.replace("HOST", host)
        const popup = openRefund(page, onlineOrder)
        page.zelRefundVerificationMode = "wechat_qr"
        page.zelRefundQrText = text
        verify(popup.qrImage.visible)
        compare(popup.qrImage.source.toString(), data.drawn ? "image://qr/" + encodeURIComponent(text)
                                                           : data.shown.replace("HOST", host))
    }

    function test_counterReturn_data() {
        return [
            { tag: "whole order, platform's amount", amount: "", body: { operatorAccount: "demo", reason: "Zelmart线下退货" } },
            { tag: "whole order, 12.5", amount: "12.5", reason: "过期",
              body: { operatorAccount: "demo", reason: "过期", amountCents: 1250 } },
            { tag: "whole order, 1.005 is refused", amount: "1.005", refused: true },
            { tag: "whole order, 12.345 is refused", amount: "12.345", refused: true },
            { tag: "whole order, letters are refused", amount: "abc", refused: true },
            { tag: "one item", amount: "3", item: 0, quantity: 2,
              body: { operatorAccount: "demo", reason: "Zelmart线下退货", amountCents: 300,
                      items: [{ productId: "P1", specId: "S1", quantity: 2 }] } }
        ]
    }

    function test_counterReturn(data) {
        signIn()
        answer("POST", returnPath, { status: "refunded" })
        const page = makePage()
        const popup = openRefund(page, counterOrder)
        verify(popup.itemBox.visible)
        verify(!popup.passwordButton.visible)
        compare(popup.itemBox.textAt(0), "整单退货")
        compare(popup.itemBox.textAt(1), "可乐 (330ml)，可退3件")
        compare(requestCount(previewPath), 0, "a counter order has no preview")
        if (data.item !== undefined) {
            popup.itemBox.activated(data.item + 1)
            compare(popup.quantityBox.to, 3)
            page.zelRefundQuantity = data.quantity
        }
        page.zelRefundAmount = data.amount
        page.zelRefundReason = data.reason || ""

        mouseClick(popup.submitButton)

        if (data.refused) {
            compare(page.zelActionMessage, "退货金额格式不正确")
            verify(page.zelActionError)
            compare(requestCount(returnPath), 0)
            verify(popup.opened)
            return
        }
        compare(bodies(returnPath), [data.body])
        compare(page.zelActionMessage, "线下退货成功")
        tryCompare(page.zelRefundPopup, "visible", false, 5000)
    }

    // The closed popup still follows the window's size: after it showed a counter order's items and
    // was closed, the window takes the counters' sizes, and the return opens again with its items.
    function test_resizeAfterClosing() {
        signIn()
        const page = makePage()
        const popup = openRefund(page, counterOrder)
        compare(popup.itemBox.count, 3)
        popup.itemBox.activated(1)
        compare(popup.itemBox.displayText, "可乐 (330ml)，可退3件")
        keyClick(Qt.Key_Escape)
        tryCompare(page.zelRefundPopup, "visible", false, 5000)
        const restore = Qt.size(page.Window.window.width, page.Window.window.height)
        try {
            for (const size of counterSizes) {
                resizePageAndWindow(page, size)
                compare(popup.width, page.desktopMode ? 620 : size.width)
            }
            openRefund(page, counterOrder)
            compare(popup.itemBox.count, 3)
            compare(popup.itemBox.displayText, "整单退货")
            tryCompare(popup.itemBox, "width", popup.itemBox.parent.width)
            keyClick(Qt.Key_Escape)
            tryCompare(page.zelRefundPopup, "visible", false, 5000)
        } finally {
            // The window is the file's: the later tests find it as it was.
            resizePageAndWindow(page, restore)
        }
    }

    // The first "确认退货" waits for the platform; a second click and a second controller call
    // meanwhile send nothing, and the platform sees one return.
    function test_doubleClickSendsOnce() {
        signIn()
        answer("POST", returnPath, { status: "refunded" })
        storePlatform.holdApiPath(returnPath)
        const page = makePage()
        const popup = openRefund(page, counterOrder)
        let secondCall = true
        let secondError = ""
        let clickedWhileWaiting = false
        const watcher = Qt.createQmlObject("import QtQuick; Timer { interval: 10; repeat: true }", testCase)
        watcher.triggered.connect(function () {
            if (storePlatform.heldCount() < 1)
                return
            watcher.stop()
            clickedWhileWaiting = page.zelRefundSubmitting
            mouseClick(popup.submitButton)
            secondCall = groupBuyController.refundZelRetailOrder("ZC-7", "[]", "", "")
            secondError = groupBuyController.errorMessage
            storePlatform.releaseHeldWrite()
        })
        watcher.start()

        mouseClick(popup.submitButton)

        verify(clickedWhileWaiting, "the second click came while the first waited")
        verify(!secondCall)
        compare(secondError, "Zelmart退款正在提交，请勿重复操作")
        compare(requestCount(returnPath), 1)
        compare(page.zelActionMessage, "线下退货成功")
        watcher.destroy()
    }

    function test_passwordEmptiedOnClose() {
        signIn()
        answer("GET", previewPath, preview())
        const page = makePage()
        const popup = openRefund(page, onlineOrder)
        popup.passwordField.forceActiveFocus()
        keyClick(Qt.Key_S)
        compare(page.zelRefundPassword, "s")
        keyClick(Qt.Key_Escape)
        tryCompare(page.zelRefundPopup, "visible", false, 5000)
        compare(page.zelRefundPassword, "")
        compare(popup.passwordField.text, "")
    }
}
