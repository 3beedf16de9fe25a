import QtQuick
import QtTest
import MerloApp
import "../support"

// The desktop keyboard on the cashier page: function keys, main-tab cycling,
// Escape over the page's overlays in their fixed order, and keys forwarded to
// the wedge scan buffer while the scan sheet is open. Real payment, keypad and
// scan controllers on the fake merchant backend.
PromptTestCase {
    id: testCase

    name: "KeyRouting"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    // The Latin input switches a page asks its hotkey service for.
    property var latinCalls: []

    QtObject {
        id: latinRecorder

        function setLatinInputMode(enabled) {
            testCase.latinCalls = testCase.latinCalls.concat([enabled])
            return true
        }
    }

    Component {
        id: latinPageComponent

        CashierPage {
            width: 1280
            height: 800
            function hotkeyService() { return latinRecorder }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        cashierController.clear()
        scanController.clear()
        accessibilityAnnouncer.reset()
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    function makePage() {
        logIn()
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function amountField(page) {
        return page.shellContent.paymentTab.paymentPanel.amountField
    }

    function test_f1FocusesTheAmount() {
        const page = makePage()
        page.activeTab = 2
        page.shellContent.desktopMineNavButton.forceActiveFocus()
        wait(0)
        accessibilityAnnouncer.reset()
        keyClick(Qt.Key_F1)
        compare(page.activeTab, 0)
        tryCompare(amountField(page), "activeFocus", true)
        compare(accessibilityAnnouncer.last(), "收款金额 0.00 元")
    }

    function test_modifiedF1DoesNothing_data() {
        return [
            { tag: "Shift+F1", modifiers: Qt.ShiftModifier },
            { tag: "Ctrl+F1", modifiers: Qt.ControlModifier }
        ]
    }

    function test_modifiedF1DoesNothing(data) {
        const page = makePage()
        page.activeTab = 2
        page.forceActiveFocus()
        wait(0)
        accessibilityAnnouncer.reset()
        keyClick(Qt.Key_F1, data.modifiers)
        wait(0)
        compare(page.activeTab, 2)
        verify(!amountField(page).activeFocus)
        compare(accessibilityAnnouncer.announcements, [])
    }

    // The keyboard lands where the new tab's page starts: the first control of the orders and mine
    // tabs, the amount on the collect tab; the tab's title is announced.
    function test_ctrlTabCycles() {
        const page = makePage()
        const shell = page.shellContent
        const expected = [[1, "订单管理", function () { return shell.ordersPanel.paymentKindTab }],
                          [2, "我的", function () { return shell.mineTab.accountInfoCard }],
                          [0, "收款", function () { return amountField(page) }]]
        for (let i = 0; i < expected.length; ++i) {
            keyClick(Qt.Key_Tab, Qt.ControlModifier)
            compare(page.activeTab, expected[i][0])
            tryCompare(expected[i][2](), "activeFocus", true)
            tryCompare(accessibilityAnnouncer, "announcements", [expected[i][1]])
            accessibilityAnnouncer.reset()
        }
        keyClick(Qt.Key_Backtab, Qt.ControlModifier | Qt.ShiftModifier)
        compare(page.activeTab, 2)
        tryCompare(accessibilityAnnouncer, "announcements", ["我的"])
    }

    function test_ctrlTabBlockedByTheTerminalSheet() {
        const page = makePage()
        page.terminalSheet.open()
        tryCompare(page.terminalSheet, "opened", true)
        verify(page.desktopMainTabSwitchBlocked())
        keyClick(Qt.Key_Tab, Qt.ControlModifier)
        compare(page.activeTab, 0)
        verify(!page.switchDesktopMainTab(1))
        verify(page.terminalSheet.opened)
        page.terminalSheet.close()
        tryCompare(page.terminalSheet, "visible", false)
        verify(page.switchDesktopMainTab(-1))
        compare(page.activeTab, 2)
    }

    function test_functionKeyMap_data() {
        return [
            { tag: "F2 opens the coupon field inline", key: Qt.Key_F2, handled: true, tab: 0, couponMode: "inline" },
            { tag: "F9 goes to the settings behind the check", key: Qt.Key_F9, handled: true, tab: 2,
              check: "进入系统设置" },
            { tag: "F6 without retail checkout is not taken", key: Qt.Key_F6, handled: false, tab: 1 },
            { tag: "F7 has no function", key: Qt.Key_F7, handled: false, tab: 1 },
            { tag: "F2 with Alt is not taken", key: Qt.Key_F2, modifiers: Qt.AltModifier, handled: false, tab: 1 },
            { tag: "F2 under the settings sheet is not taken", key: Qt.Key_F2, settingsOpen: true, handled: false,
              tab: 1 }
        ]
    }

    function test_functionKeyMap(data) {
        const page = makePage()
        page.activeTab = 1
        page.couponVerifyOpenMode = "sheet"
        if (data.settingsOpen) {
            page.settingsSheet.open()
            tryCompare(page.settingsSheet, "opened", true)
        }
        const event = { key: data.key, modifiers: data.modifiers || Qt.NoModifier, text: "", accepted: false }
        compare(page.handleDesktopFunctionShortcut(event), data.handled)
        compare(event.accepted, data.handled)
        if (data.check) {
            // Nothing opens before the identity check passes; the login password passes it here.
            tryCompare(page.securityDialog, "opened", true)
            compare(page.securityDialog.ensure().reasonText.text, data.check)
            compare(page.activeTab, 1)
            verify(!page.settingsSheet.isOpen)
            tryCompare(page.securityPasswordField, "activeFocus", true)
            for (const c of "demo1234")
                keyClick(c)
            keyClick(Qt.Key_Return)
            tryCompare(page.settingsSheet, "opened", true)
            compare(page.settingsCategory, "menu")
        }
        compare(page.activeTab, data.tab)
        if (data.couponMode)
            compare(page.couponVerifyOpenMode, data.couponMode)
    }

    // F2 from another tab puts the keyboard on the coupon field once the collect tab shows it where it
    // stands, never while its screen is still the one left behind: the window was resized while
    // the collect tab was away, and its layouts follow only when it shows again.
    function test_f2FromAnotherTabFocusesTheShownField_data() {
        return [
            { tag: "from the orders tab", tab: 1 },
            { tag: "from the mine tab", tab: 2 }
        ]
    }

    function test_f2FromAnotherTabFocusesTheShownField(data) {
        const page = makePage()
        const field = page.desktopCouponCodeFocusItem
        verify(field !== null, "the collect tab was built")
        page.activeTab = data.tab
        page.width = 1100
        page.height = 720
        waitForRendering(page)
        let seen = null
        const record = function () {
            if (field.activeFocus && seen === null) {
                const at = field.mapToItem(page, 0, 0)
                seen = { visible: field.visible, x: at.x, y: at.y, width: field.width, height: field.height }
            }
        }
        field.activeFocusChanged.connect(record)
        keyPress(Qt.Key_F2)
        keyRelease(Qt.Key_F2)
        tryVerify(function () { return field.activeFocus }, 3000, "the coupon field takes the keyboard")
        field.activeFocusChanged.disconnect(record)
        compare(page.activeTab, 0)
        for (let item = field; item; item = item.parent)
            waitForItemPolished(item)
        const at = field.mapToItem(page, 0, 0)
        verify(seen.visible, "shown when it took the focus")
        compare([seen.x, seen.y, seen.width, seen.height], [at.x, at.y, field.width, field.height],
                "the focus came when the field stood where it is drawn")
        verify(at.x >= 0 && at.y >= 0 && at.x + field.width <= page.width && at.y + field.height <= page.height,
               "inside the window")
    }

    function test_shortcutsIgnoredUnderTheCodePlateDialog() {
        const page = makePage()
        page.activeTab = 2
        page.fixedQrBindDialog.open()
        tryCompare(page.fixedQrBindDialog, "opened", true)
        page.focusDesktopPaymentShortcut()
        page.focusDesktopCouponShortcut()
        verify(!page.toggleDesktopRetailShortcut())
        wait(0)
        compare(page.activeTab, 2)
        verify(page.fixedQrBindDialog.opened)
    }

    // Every overlay open at once: each back step closes the top-most one of the fixed order.
    function test_backStepsFollowTheOrder() {
        const page = makePage()
        const order = ["monthlyReceiptReminder", "fixedQrBindDialog", "wechatCouponSelectPopup",
                       "unattendedCouponCountDialog", "cancelQrPaymentDialog", "exitConfirmDialog",
                       "loginPromptDialog", "groupBuyVerifySheet", "scanSheet", "settingsSheet", "themeSheet",
                       "terminalSheet", "groupOrderDetailSheet"]
        function overlay(name) {
            return page[name]
        }
        for (let i = order.length - 1; i >= 0; --i) {
            overlay(order[i]).open()
            tryCompare(overlay(order[i]), "opened", true)
        }
        // The month's notice steps back only once it was ticked as read.
        page.monthlyReceiptReminder.item.acknowledgeBox.checked = true
        page.pendingManualCouponCode = "NV-COUPON-1"
        const closed = []
        for (let step = 0; step < order.length; ++step) {
            verify(page.closeTopOverlayForBack(), "step " + step + " handled something")
            for (let j = 0; j < order.length; ++j) {
                const name = order[j]
                if (closed.indexOf(name) < 0 && !overlay(name).opened && !overlay(name).visible)
                    closed.push(name)
            }
            if (step === 3)
                compare(page.pendingManualCouponCode, "", "the count dialog's pending code goes with it")
        }
        compare(closed, order)
        verify(!page.closeTopOverlayForBack(), "nothing left to close")
        verify(!page.handleDesktopCloseRequest(), "the window may close")
    }

    // The page loads the terminals when it is made: the list is served first, and that load awaited.
    function makePaymentPage() {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号收银台", shopId: 1, shopName: "演示门店" }] })
        const page = makePage()
        tryCompare(paymentController, "terminalId", 9, 5000)
        return page
    }

    function startQrPayment(page) {
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode",
                                 { code: 0, data: { id: 9001, codeUrl: "weixin://wxpay/bizpayurl?pr=Norvaly1250" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9001/sync", { code: 0, data: { status: "WAITING" } })
        page.forceActiveFocus()
        keyClick("1")
        keyClick("2")
        keyClick(".")
        keyClick("5")
        page.createQrPayment(false)
        tryCompare(page.desktopQrPaymentPopup, "opened", true)
        verify(page.paymentCanBeCancelled())
    }

    function test_escapeWithAPendingQrPaymentAsksToCancel() {
        const page = makePaymentPage()
        startQrPayment(page)
        page.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(page.cancelQrPaymentDialog, "opened", true)
        compare(paymentController.orderId, 9001)
        compare(cashierController.amountText, "12.5")
        // The dialog is listed: the next back step closes it and the payment goes on.
        verify(page.closeTopOverlayForBack())
        tryCompare(page.cancelQrPaymentDialog, "visible", false)
        compare(paymentController.orderId, 9001)
    }

    function test_escapeWithNothingPendingClearsTheAmount() {
        const page = makePage()
        page.forceActiveFocus()
        keyClick("7")
        compare(cashierController.amountText, "7")
        keyClick(Qt.Key_Escape)
        compare(cashierController.amountText, "0.00")
        verify(!page.cancelQrPaymentDialog.visible)
    }

    function test_closeRequestStepsBack() {
        const page = makePage()
        page.exitConfirmDialog.open()
        tryCompare(page.exitConfirmDialog, "opened", true)
        verify(page.handleDesktopCloseRequest())
        tryCompare(page.exitConfirmDialog, "visible", false)
        verify(!page.handleDesktopCloseRequest())
    }

    function test_latinInputFollowsTheApplicationState_data() {
        return [
            { tag: "active with a code field focused", state: Qt.ApplicationActive, focused: true, calls: [true] },
            { tag: "active without a code field", state: Qt.ApplicationActive, focused: false, calls: [false] },
            { tag: "inactive with a code field focused", state: Qt.ApplicationInactive, focused: true, calls: [false] },
            { tag: "field left before the deferred step", state: Qt.ApplicationActive, focused: true, leave: true,
              calls: [] }
        ]
    }

    function test_latinInputFollowsTheApplicationState(data) {
        const page = latinPageComponent.createObject(testCase)
        verify(page !== null)
        wait(0)
        latinCalls = []
        page.latinInputFieldFocused = data.focused
        page.applyLatinInputMode(data.state)
        if (data.leave)
            page.latinInputFieldFocused = false
        wait(0)
        compare(latinCalls, data.calls)
        // A page that goes away gives the window its input method back.
        page.destroy()
        tryCompare(testCase, "latinCalls", data.calls.concat([false]))
    }

    function test_androidBackRequest() {
        const page = makePage()
        verify(!page.handleAndroidBackRequest(), "the desktop window closes as it likes")
        AppPlatform.profile = "android"
        page.exitConfirmDialog.open()
        tryCompare(page.exitConfirmDialog, "opened", true)
        verify(page.handleAndroidBackRequest())
        tryCompare(page.exitConfirmDialog, "visible", false)
        // Nothing open: the station goes to the background instead of closing.
        verify(page.handleAndroidBackRequest())
        const event = { key: Qt.Key_Back, modifiers: Qt.NoModifier, text: "", accepted: false }
        verify(page.handleBackNavigation(event))
        verify(event.accepted)
    }

    // Each key between a "1" and a "2" typed at the page under the scan sheet: a wedge
    // scanner's Shift and keypad keys are part of the code, command keys are not.
    function test_wedgeKeysUnderTheScanSheet_data() {
        return [
            { tag: "plain digit", key: "6", modifiers: Qt.NoModifier, code: "162" },
            { tag: "Shift upper-case letter", key: "A", modifiers: Qt.ShiftModifier, code: "1A2" },
            { tag: "keypad digit", key: Qt.Key_5, modifiers: Qt.KeypadModifier, code: "152" },
            { tag: "Ctrl", key: "v", modifiers: Qt.ControlModifier, code: "12" },
            { tag: "Alt", key: "x", modifiers: Qt.AltModifier, code: "12" },
            { tag: "Meta", key: "x", modifiers: Qt.MetaModifier, code: "12" },
        ]
    }

    function test_wedgeKeysUnderTheScanSheet(data) {
        const page = makePage()
        page.scanSheet.open()
        tryCompare(page.scanSheet, "opened", true)
        page.forceActiveFocus()
        verify(page.activeFocus)
        keyClick("1")
        keyClick(data.key, data.modifiers)
        keyClick("2")
        keyClick(Qt.Key_Return)
        compare(scanController.completedCode, data.code)
        compare(cashierController.amountText, "0.00", "the keypad took none of them")
    }
}
