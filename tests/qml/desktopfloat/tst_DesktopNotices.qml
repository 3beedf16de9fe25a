import QtQuick
import QtTest
import MerloApp
import "../app"
import "../cashier/support"

// The notice bubble on the real payment, group-buy and subscription services and the fake merchant
// backend: pushes over its WebSocket, payments made and refused there, coupons verified there.
PromptTestCase {
    id: testCase

    name: "DesktopNotices"
    when: windowShown

    readonly property string wechatHtml: "<span style=\"color:#16a34a; font-weight:700;\">微信</span>收款 "
                                         + "<span style=\"color:#16a34a; font-size:17px; font-weight:700;\">12.50</span> 元"

    Component {
        id: recordingPageComponent

        RecordingCashierPage {}
    }

    Component {
        id: appComponent

        App {
            cashierPageComponent: recordingPageComponent
            applicationQuitHandler: function () {}
        }
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    function init() {
        AppPlatform.profile = "windows"
        privacyConsentController.acceptLicense()
        settingsController.themeMode = "light"
        settingsController.pageTheme = "orange"
        settingsController.desktopAutoMinimizeEnabled = false
        settingsController.desktopFloatingWindowEnabled = true
        settingsController.desktopFloatAnimationMode = "standard"
        if (loginController.authenticated)
            loginController.logout()
        fakeBackend.restoreDemoRoutes()
        paymentController.clearPaymentResult()
        desktopFixture.clearFloatPlacement()
    }

    // A logged-in window with its floating window up and the push link connected.
    function readyApp() {
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null, "App creates")
        tryCompare(app, "firstFrameShown", true, 5000)
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        tryVerify(function () { return app.desktopFloatWindow !== null && app.desktopFloatWindow.visible }, 5000)
        tryVerify(function () { return app.desktopFloatWindow.desktopLuckyCat.windowShownCollapsed }, 5000)
        pushLink.restart([1001])
        tryVerify(function () { return pushLink.connected() }, 5000)
        return app
    }

    function noticeSpy(app) {
        return createTemporaryObject(spyComponent, testCase, { target: app, signalName: "desktopFloatNoticeShown" })
    }

    function push(frame) {
        compare(fakeBackend.pushText(JSON.stringify(frame)), 1)
    }

    function test_pushedOrderShowsOnceAndNotAgainForItsLocalPayment() {
        const app = readyApp()
        const shown = noticeSpy(app)
        push({ _type: "orderNotify", _requestId: "p77",
               data: { order: { status: "PAID", totalFee: 1250, channel: "wxpay", id: 77 } } })
        shown.wait(5000)
        compare(app.desktopFloatNoticeTitle, "收款到账")
        compare(app.desktopFloatNoticeText, wechatHtml)
        compare(app.desktopFloatNoticeAccentColor, "#16a34a")
        compare(app.desktopFloatNoticeKind, "success")
        verify(app.desktopFloatNoticeRichText)
        compare(app.lastDesktopFloatPaymentSuccessKey, "77")
        const notice = app.desktopFloatNoticeWindow
        verify(notice.visible)
        verify(notice.bubble.parent.Accessible.ignored, "the bubble is visual only")
        compare(String(notice.titleText.color), "#16a34a")
        // The payment is drawn as its own line: channel and amount in the channel's colour.
        verify(notice.paymentLine.visible)
        verify(!notice.bodyText.visible)
        compare(notice.channelText.text, "微信")
        compare(notice.amountText.text, "12.50")
        compare(String(notice.channelText.color), "#16a34a")
        compare(String(notice.amountText.color), "#16a34a")
        verify(notice.amountText.font.bold)

        // The station's own success for the same order, as the page reports it.
        app.cashierPage.desktopPaymentNoticeRequested(77, 1250, "微信")
        wait(0)
        compare(shown.count, 1)
    }

    // A pushed order names its method by a code; the notice shows the channel's name.
    function test_pushedMethodCodeShowsTheChannelName_data() {
        return [
            { tag: "card on the POS", id: 81, method: "lakala_mis_card", name: "拉卡拉POS" },
            { tag: "scan on the POS", id: 82, method: "LAKALA_MIS_SCAN", name: "拉卡拉POS" },
            { tag: "digital yuan", id: 83, method: "dc", name: "数字人民币" },
            { tag: "wechat", id: 84, method: "wxpay", name: "微信" }
        ]
    }

    function test_pushedMethodCodeShowsTheChannelName(data) {
        const app = readyApp()
        const shown = noticeSpy(app)
        push({ _type: "orderNotify", _requestId: "m" + data.id,
               order: { id: data.id, status: 1, amount: 8, paymentStr: data.method } })
        shown.wait(5000)
        verify(app.desktopFloatNoticeText.indexOf(">" + data.name + "</span>收款") > 0, app.desktopFloatNoticeText)
        verify(app.desktopFloatNoticeText.toLowerCase().indexOf(data.method.toLowerCase()) < 0)
    }

    // A push that settles the payment at hand: the push and the local success name one order.
    function test_pushSettlingTheCurrentPaymentShowsOneNotice() {
        const app = readyApp()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 78, status: "WAITING" } })
        verify(paymentController.createBarcodePayment(880, "134567890123456789"), paymentController.errorMessage)
        compare(paymentController.stateText, "等待顾客支付")
        const shown = noticeSpy(app)
        const succeeded = createTemporaryObject(spyComponent, testCase,
                                                { target: paymentController, signalName: "paymentSucceeded" })
        push({ _type: "orderNotify", _requestId: "p78",
               order: { id: 78, terminalId: 1001, status: 1, amount: 8.8, paymentMethod: "wechat" } })
        succeeded.wait(5000)
        tryCompare(shown, "count", 1)
        wait(50)
        compare(shown.count, 1)
        compare(app.lastDesktopFloatPaymentSuccessKey, "78")
        verify(app.desktopFloatNoticeText.indexOf(">8.80<") > 0, app.desktopFloatNoticeText)
    }

    // Ids above 2^53, which a JavaScript number cannot tell apart, are keyed by their exact text: the
    // push settling the payment at hand and the counter's success share one key, and the order one id
    // below is another notice.
    function test_idsBeyondDoublePrecisionKeepTheirOwnKeys() {
        const app = readyApp()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode",
                                 { code: 0, data: { id: "9007199254740993", status: "WAITING" } })
        verify(paymentController.createBarcodePayment(880, "134567890123456789"), paymentController.errorMessage)
        compare(paymentController.orderIdText, "9007199254740993")
        const shown = noticeSpy(app)
        const succeeded = createTemporaryObject(spyComponent, testCase,
                                                { target: paymentController, signalName: "paymentSucceeded" })
        // Written as text: the ids would round in a JavaScript object.
        compare(fakeBackend.pushText('{"_type":"orderNotify","_requestId":"b1","order":{"id":9007199254740993,'
                                     + '"terminalId":1001,"status":1,"amount":8.8,"paymentMethod":"wechat"}}'), 1)
        succeeded.wait(5000)
        compare(shown.count, 1)
        compare(app.lastDesktopFloatPaymentSuccessKey, "9007199254740993")
        compare(fakeBackend.pushText('{"_type":"orderNotify","_requestId":"b2","order":{"id":9007199254740992,'
                                     + '"status":1,"amount":3,"paymentMethod":"alipay"}}'), 1)
        tryCompare(shown, "count", 2, 5000)
        compare(app.lastDesktopFloatPaymentSuccessKey, "9007199254740992")
        verify(app.desktopFloatNoticeText.indexOf(">3.00<") > 0, app.desktopFloatNoticeText)
    }

    function test_alternatingOrdersShowEach() {
        const app = readyApp()
        const shown = noticeSpy(app)
        app.cashierPage.desktopPaymentNoticeRequested(501, 100, "wechat")
        app.cashierPage.desktopPaymentNoticeRequested(502, 200, "alipay")
        app.cashierPage.desktopPaymentNoticeRequested(501, 100, "wechat")
        compare(shown.count, 3)
        compare(app.desktopFloatNoticeAccentColor, "#16a34a")
    }

    // Notices while the bubble is up are each told at once; the bubble draws the latest of them.
    function test_bubbleDrawsTheLatestOfABurst() {
        const app = readyApp()
        const shown = noticeSpy(app)
        app.showDesktopPaymentNotice(100, 1101, "wechat")
        const notice = app.desktopFloatNoticeWindow
        compare(String(notice.titleText.color), "#16a34a")
        app.showDesktopPaymentNotice(200, 1102, "wechat")
        app.showDesktopPaymentNotice(300, 1103, "alipay")
        compare(shown.count, 3)
        tryCompare(notice.amountText, "text", "3.00")
        compare(notice.channelText.text, "支付宝")
        compare(String(notice.titleText.color), "#1677ff")
        verify(notice.visible)
    }

    // A stream is drawn at most once in the spacing, each notice still told at once; the latest is
    // drawn at the end of the spacing, and a notice after a pause is drawn on the next turn.
    function test_bubbleDrawsAStreamOncePerSpacing() {
        const app = readyApp()
        const shown = noticeSpy(app)
        app.showDesktopPaymentNotice(100, 1201, "wechat")
        const notice = app.desktopFloatNoticeWindow
        notice.redrawSpacingMs = 60000
        compare(notice.amountText.text, "1.00")
        app.showDesktopPaymentNotice(200, 1202, "wechat")
        app.showDesktopPaymentNotice(300, 1203, "alipay")
        compare(shown.count, 3)
        verify(notice.latestTimer.running)
        wait(0)
        compare(notice.amountText.text, "1.00", "held within the spacing")
        notice.redrawSpacingMs = 50
        notice.latestTimer.interval = 50
        notice.latestTimer.restart()
        tryCompare(notice.amountText, "text", "3.00", 3000)
        compare(String(notice.titleText.color), "#1677ff")
        tryVerify(function () { return Date.now() - notice.lastTakenAt > 50 }, 3000)
        app.showDesktopPaymentNotice(400, 1204, "wechat")
        verify(!notice.latestTimer.running, "after a pause")
        tryCompare(notice.amountText, "text", "4.00", 3000)
        compare(shown.count, 4)
    }

    function test_pushedRefundOrUnpaidOrderShowsNothing_data() {
        return [
            { tag: "refund amount", order: { id: 91, status: 1, refundAmount: 5, amount: 5 } },
            { tag: "refund status", order: { id: 92, status: 2, amount: 5 } },
            { tag: "not paid", order: { id: 93, status: 0, amount: 5 } }
        ]
    }

    function test_pushedRefundOrUnpaidOrderShowsNothing(data) {
        const app = readyApp()
        const shown = noticeSpy(app)
        const pushed = createTemporaryObject(spyComponent, testCase,
                                             { target: transactionSubscriptionService,
                                               signalName: "paymentOrderNotified" })
        push({ _type: "orderNotify", _requestId: "r" + data.order.id, order: data.order })
        pushed.wait(5000)
        compare(shown.count, 0)
    }

    function test_groupBuyPushIsSpokenOnceAndShown() {
        const app = readyApp()
        const shown = noticeSpy(app)
        push({ _type: "gdpkNotify", _requestId: "g1", data: [{ code: "12345678901" }] })
        shown.wait(5000)
        compare(app.desktopFloatNoticeTitle, "团购核销成功")
        compare(app.desktopFloatNoticeText, "<span style=\"color:#f59e0b; font-weight:700;\">美团</span>核销 1 份")
        compare(app.desktopFloatNoticeAccentColor, "#f59e0b")
        compare(app.lastDesktopFloatGroupBuySuccessKey, "codes:12345678901")
        const speeches = app.cashierPage.groupBuySpeeches
        compare(speeches.length, 1)
        compare(speeches[0].source, "subscription")
        compare(speeches[0].platform, "美团")
        compare(speeches[0].count, 1)
        compare(speeches[0].records.length, 1)
        compare(speeches[0].records[0].code, "12345678901")
    }

    // Switched off, the bubble stays away; the page still announces the verification.
    function test_groupBuyPushWithTheWindowOffIsOnlySpoken() {
        const app = readyApp()
        settingsController.desktopFloatingWindowEnabled = false
        const shown = noticeSpy(app)
        const pushed = createTemporaryObject(spyComponent, testCase,
                                             { target: transactionSubscriptionService, signalName: "groupBuyNotified" })
        push({ _type: "gdpkNotify", _requestId: "g2", data: [{ id: 7, code: "98765432109" }] })
        pushed.wait(5000)
        compare(shown.count, 0)
        compare(app.cashierPage.groupBuySpeeches.length, 1)
    }

    function test_couponVerifiedHereShowsTheVerifiedCoupon() {
        const app = readyApp()
        fakeBackend.setJsonRoute("POST", "/gdpk/use", { code: 0, data: { useRecordId: 55 } })
        const shown = noticeSpy(app)
        verify(groupBuyController.useCoupon("123456789012", 2, 1, 1), groupBuyController.errorMessage)
        compare(shown.count, 1)
        compare(app.desktopFloatNoticeTitle, "团购核销成功")
        // The page's verified coupon names product and platform.
        compare(app.desktopFloatNoticeText,
                "<span style=\"color:#f59e0b; font-weight:700;\">美团</span>核销 " + app.cashierPage.couponDetailTitle()
                + " × 2")
        compare(app.lastDesktopFloatGroupBuySuccessKey, "id:55")
        // The same verification reported by its push has a key of its own: a second notice.
        push({ _type: "gdpkNotify", _requestId: "g55", data: [{ useRecordId: 55, code: "123456789012", count: 2 }] })
        tryCompare(shown, "count", 2, 5000)
        compare(app.lastDesktopFloatGroupBuySuccessKey, "ids:55")
    }

    function test_paymentFailureShownOncePerOrderStateAndReason() {
        const app = readyApp()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 40001, message: "余额不足" })
        const shown = noticeSpy(app)
        verify(!paymentController.createBarcodePayment(300, "130000000000000000"))
        compare(shown.count, 1)
        compare(app.desktopFloatNoticeTitle, "收款异常")
        compare(app.desktopFloatNoticeText, "余额不足")
        compare(app.desktopFloatNoticeKind, "error")
        verify(!app.desktopFloatNoticeRichText)
        compare(String(app.desktopFloatNoticeWindow.titleText.color), "#dc2626")
        compare(String(app.desktopFloatNoticeWindow.bubble.border.color), "#fecaca")
        verify(!paymentController.createBarcodePayment(300, "130000000000000000"))
        compare(paymentController.stateText, "支付失败")
        compare(shown.count, 1)
        // Another refusal of a fresh payment is a notice of its own.
        paymentController.clearPaymentResult()
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 40001, message: "付款码已失效" })
        verify(!paymentController.createBarcodePayment(300, "130000000000000000"))
        compare(shown.count, 2)
        compare(app.desktopFloatNoticeText, "付款码已失效")
    }

    // A reason that echoes the customer's code is masked the way receipts mask codes.
    function test_errorNoticesMaskCodes_data() {
        return [
            { tag: "payment refusal", route: "/transaction/barcode", message: "付款码134567890123456789已失效",
              code: "134567890123456789", title: "收款异常", shown: "付款码13**************89已失效" },
            { tag: "payment refusal naming the code at hand", route: "/transaction/barcode",
              message: "付款码 2845678901 无效", code: "2845678901", title: "收款异常", shown: "付款码 28******01 无效" },
            { tag: "coupon refusal", route: "/gdpk/use", message: "券码1234567890123456789已核销", coupon: true,
              title: "核销异常", shown: "券码12***************89已核销" }
        ]
    }

    function test_errorNoticesMaskCodes(data) {
        const app = readyApp()
        fakeBackend.setJsonRoute("POST", data.route, { code: 40001, message: data.message })
        const shown = noticeSpy(app)
        if (data.coupon)
            verify(!groupBuyController.useCoupon("123456789012", 1, 1, 1))
        else
            verify(!paymentController.createBarcodePayment(300, data.code))
        compare(shown.count, 1)
        compare(app.desktopFloatNoticeTitle, data.title)
        compare(app.desktopFloatNoticeText, data.shown)
        compare(app.desktopFloatNoticeWindow.bodyText.text, data.shown)
    }

    // A failure after a payment draws its reason in the body and the payment's line goes; the
    // next payment draws its line again and leaves the body empty.
    function test_bubbleSwitchesBetweenPaymentAndText() {
        const app = readyApp()
        app.showDesktopPaymentNotice(100, 1301, "wechat")
        const notice = app.desktopFloatNoticeWindow
        compare(notice.amountText.text, "1.00")
        app.showDesktopErrorNotice("收款异常", "余额不足")
        tryCompare(notice.bodyText, "text", "余额不足")
        verify(notice.bodyText.visible)
        verify(!notice.paymentLine.visible)
        app.showDesktopPaymentNotice(250, 1302, "alipay")
        tryCompare(notice.amountText, "text", "2.50")
        verify(notice.paymentLine.visible)
        verify(!notice.bodyText.visible)
        compare(notice.bodyText.text, "")
    }

    function test_couponFailureWithoutAReason() {
        const app = readyApp()
        const shown = noticeSpy(app)
        groupBuyController.couponUseFailed("123456789012", "  ")
        compare(shown.count, 1)
        compare(app.desktopFloatNoticeTitle, "核销异常")
        compare(app.desktopFloatNoticeText, "团购券核销失败")
        compare(app.desktopFloatNoticeKind, "error")
    }

    function test_darkThemeBubble() {
        const app = readyApp()
        settingsController.themeMode = "dark"
        app.showDesktopPaymentNotice(1250, 601, "wxpay")
        const notice = app.desktopFloatNoticeWindow
        compare(String(notice.bubble.color), "#f9fafb")
        compare(String(notice.bodyText.color), "#111827")
        settingsController.themeMode = "light"
        compare(String(notice.bubble.color), "#ffffff")
    }

    // The bubble hides its time after the latest notice; a new one starts the time again.
    function test_bubbleHidesAfterTheLatestNotice() {
        const app = readyApp()
        app.desktopFloatNoticeDurationMs = 400
        const shownAt = Date.now()
        app.showDesktopPaymentNotice(100, 701, "wechat")
        const notice = app.desktopFloatNoticeWindow
        compare(notice.desktopFloatNoticeTimer.interval, 400)
        verify(notice.visible)
        wait(250)
        app.showDesktopPaymentNotice(200, 702, "alipay")
        wait(250)
        verify(notice.visible, "the second notice restarted the time")
        tryCompare(notice, "visible", false, 2000)
        verify(Date.now() - shownAt >= 650, "hidden the whole time after the second notice")
        // The next bubble has the whole time again, not what was left of the last one.
        app.showDesktopPaymentNotice(300, 703, "wechat")
        verify(notice.visible)
        compare(notice.desktopFloatNoticeTimer.interval, 400)
        tryCompare(notice, "visible", false, 2000)
    }

    function test_bubbleSitsBesideTheFloatingWindow() {
        const app = readyApp()
        const floatWindow = app.desktopFloatWindow
        tryCompare(floatWindow, "x", 1850, 5000)
        // Docked half way down, where the bubble has room above and below.
        floatWindow.placementService = null
        floatWindow.y = 400
        floatWindow.snapToEdge(false)
        app.showDesktopPaymentNotice(100, 801, "wechat")
        const notice = app.desktopFloatNoticeWindow
        compare(notice.x, floatWindow.x - 250 - 10)
        compare(notice.y, 400 + Math.round((60 - 86) / 2))
        // Docked left, it moves to the right of the window.
        floatWindow.x = 300
        floatWindow.snapToEdge(false)
        compare(floatWindow.x, 10)
        compare(notice.x, 10 + 60 + 10)
        // The floating window going away takes the bubble with it.
        loginController.logout()
        verify(!floatWindow.visible)
        tryCompare(notice, "visible", false)
    }

    function test_noBubbleWhileLoggedOut() {
        const app = readyApp()
        loginController.logout()
        const shown = noticeSpy(app)
        app.showDesktopPaymentNotice(100, 901, "wechat")
        app.showDesktopErrorNotice("收款异常", "x")
        compare(shown.count, 0)
    }
}
