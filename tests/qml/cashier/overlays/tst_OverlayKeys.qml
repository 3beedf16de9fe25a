import QtQuick
import QtQuick.Controls
import QtTest
import MerloApp
import "../support"

// Every sheet, dialog and popup of the cashier page against the desktop key rules: with it
// open, a digit, Ctrl+Tab, Escape and the window's close request while the page holds the
// keyboard, and F1, F3, F4 and F9 while the overlay itself holds it. Real payment, keypad,
// order and group-buy controllers on the fake merchant backend.
PromptTestCase {
    id: testCase

    name: "OverlayKeys"
    when: windowShown
    visible: true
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

    // back: place in the back order (Escape, the back key, the window's close request), 0 when
    // back passes it by; tab: Ctrl+Tab is refused while it is open; amount: digits typed on the
    // collect tab do not reach the amount; keys: the function keys that still act while it holds
    // the keyboard ("all": F1-F4, F6, F9, and they close it; "F1": the application-wide F1 only;
    // "none": not even F1); keyboard: false for the overlays that never take the keyboard, by name.
    readonly property var rules: [
        { tag: "monthlyReceiptReminder", back: 1, tab: false, amount: false, keys: "F1" },
        // Every shortcut is ignored while the code-plate dialog is open.
        { tag: "fixedQrBindDialog", back: 2, tab: false, amount: false, keys: "none" },
        { tag: "groupRefundDialog", back: 3, tab: false, amount: true, keys: "all" },
        { tag: "orderInfoDialog", back: 4, tab: true, amount: true, keys: "all" },
        { tag: "copyPaymentOrderSheet", back: 5, tab: true, amount: true, keys: "all" },
        { tag: "wechatCouponSelectPopup", back: 6, tab: true, amount: true, keys: "F1" },
        { tag: "zelWechatLoginPopup", back: 7, tab: false, amount: false, keys: "F1" },
        { tag: "unattendedCouponCountDialog", back: 8, tab: true, amount: false, keys: "all" },
        { tag: "zelRevokeDialog", back: 9, tab: false, amount: true, keys: "all" },
        { tag: "zelOrderDetailSheet", back: 10, tab: true, amount: true, keys: "all" },
        { tag: "cancelQrPaymentDialog", back: 11, tab: true, amount: true, keys: "F1" },
        { tag: "exitConfirmDialog", back: 12, tab: true, amount: false, keys: "F1" },
        { tag: "loginPromptDialog", back: 13, tab: true, amount: false, keys: "F1" },
        { tag: "groupBuyVerifySheet", back: 14, tab: true, amount: true, keys: "all" },
        { tag: "scanSheet", back: 15, tab: true, amount: true, keys: "all" },
        { tag: "permissionRationaleDialog", back: 16, tab: true, amount: false, keys: "F1" },
        { tag: "permissionNotice", back: 17, tab: true, amount: false, keys: "F1" },
        { tag: "settingsSheet", back: 18, tab: true, amount: true, keys: "none" },
        { tag: "themeSheet", back: 19, tab: false, amount: false, keys: "F1" },
        { tag: "terminalSheet", back: 20, tab: true, amount: true, keys: "all" },
        { tag: "filterSheet", back: 21, tab: true, amount: true, keys: "all" },
        { tag: "dateTimeSheet", back: 22, tab: true, amount: true, keys: "all" },
        { tag: "openIdHistorySheet", back: 23, tab: true, amount: true, keys: "all" },
        { tag: "paymentOrderDetailSheet", back: 24, tab: true, amount: true, keys: "all" },
        { tag: "groupOrderDetailSheet", back: 25, tab: true, amount: true, keys: "all" },
        { tag: "complaintDetailSheet", back: 26, tab: true, amount: true, keys: "all" },
        { tag: "startupNoticeDialog", back: 27, tab: true, amount: true, keys: "F1" },
        // A passing notice over the work: the keyboard stays where the cashier is.
        { tag: "transientNoticePopup", back: 0, tab: false, amount: false, keys: "F1", keyboard: false },
        { tag: "desktopSmartScannerMissingPopup", back: 0, tab: false, amount: false, keys: "F1" },
        { tag: "desktopQrPaymentPopup", back: 0, tab: false, amount: false, keys: "F1" },
        { tag: "updateDialog", back: 0, tab: false, amount: false, keys: "F1" },
        { tag: "securityDialog", back: 0, tab: false, amount: false, keys: "F1" },
        { tag: "changePasswordDialog", back: 0, tab: false, amount: false, keys: "F1" },
        { tag: "desktopRefundDialog", back: 0, tab: false, amount: false, keys: "F1" },
        { tag: "zelAccountSheet", back: 0, tab: false, amount: false, keys: "F1" },
        { tag: "zelStoreSheet", back: 0, tab: false, amount: false, keys: "F1" },
        { tag: "exportActionsDialog", back: 0, tab: false, amount: false, keys: "F1" },
        { tag: "accountSheet", back: 0, tab: false, amount: true, keys: "F1" }
    ]

    // Every row ends with the page back on the collect tab, nothing open and nothing typed, so the
    // rows share one page: making and dropping it for each of them cost most of the set's time.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase.Window.window ? testCase.Window.window.contentItem : null
        resets: ["activeTab", "orderTab"]
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        paymentController.clearPaymentResult()
        cashierController.clear()
        scanController.clear()
    }

    function cleanup() {
        // A page of its own goes before its window does.
        if (windowPage !== null) {
            windowPage.destroy()
            windowPage = null
            wait(0)
        }
        // The test's own window takes the keys again: the page's window shortcuts act in the active one.
        if (pageWindow !== null) {
            pageWindow.destroy()
            pageWindow = null
            testCase.Window.window.requestActivate()
            tryVerify(function () { return testCase.Window.window.active }, 3000, "the test's window is active")
        }
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
    }

    function makePage() {
        makePageLogin()
        const page = sharedPage.take()
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function makePageLogin() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        // F9 opens the settings behind the identity check: the system verification passes it at once.
        userVerifier.script("accept")
        if (!securityController.biometricEnabledForAccount("demo")) {
            verify(securityController.startEnableBiometricWithVerification("demo"))
            tryVerify(function () { return securityController.biometricEnabledForAccount("demo") }, 5000)
        }
    }

    function shown(overlay) {
        return overlay.opened === true || overlay.visible === true
    }

    // Waits, within a bound, for a state the step may or may not reach.
    function settles(condition) {
        for (let i = 0; i < 100 && !condition(); ++i)
            wait(20)
        return condition()
    }

    function openOverlay(page, name) {
        page[name].open()
        tryVerify(function () { return shown(page[name]) }, 3000, name + " opens")
        // The month's notice steps back only once it was ticked as read.
        if (name === "monthlyReceiptReminder")
            page[name].item.acknowledgeBox.checked = true
        // Its deferred steps (the first focus) run before the test gives the keyboard away.
        wait(0)
    }

    // Back to the collect tab with nothing open, nothing typed and the page holding the keyboard.
    function reset(page, name) {
        page[name].close()
        tryVerify(function () { return !shown(page[name]) }, 3000, name + " closes")
        page.settingsSheet.close()
        tryVerify(function () { return !shown(page.settingsSheet) }, 3000, "the settings close")
        page.activeTab = 0
        page.orderTab = 0
        cashierController.clear()
        page.forceActiveFocus()
    }

    function rule(name) {
        return rules.find(function (row) { return row.tag === name })
    }

    function nextInBackOrder(row) {
        const below = rules.filter(function (other) { return other.back > row.back })
        below.sort(function (a, b) { return a.back - b.back })
        return below.length > 0 ? below[0].tag : ""
    }

    function test_pageKeys_data() {
        return rules
    }

    // Keys typed while the page holds the keyboard with the overlay open.
    function test_pageKeys(data) {
        const page = makePage()
        const name = data.tag

        // A digit on the collect tab while the page holds the keyboard.
        openOverlay(page, name)
        page.forceActiveFocus()
        keyClick("7")
        compare(cashierController.amountText, data.amount ? "0.00" : "7", "digit under " + name)
        verify(shown(page[name]), "a digit leaves " + name + " open")
        reset(page, name)

        // Ctrl+Tab, and the tab switch the window's hotkeys use.
        openOverlay(page, name)
        page.forceActiveFocus()
        keyClick(Qt.Key_Tab, Qt.ControlModifier)
        if (data.tab) {
            compare(page.activeTab, 0, "Ctrl+Tab under " + name)
            verify(!page.switchDesktopMainTab(1), "tab switch under " + name)
            compare(page.activeTab, 0)
            verify(shown(page[name]))
        } else {
            const before = page.activeTab
            verify(page.switchDesktopMainTab(1), "tab switch under " + name)
            compare(page.activeTab, (before + 1) % 3)
        }
        reset(page, name)

        // Escape while the page holds the keyboard steps back over the overlay above the one below
        // it in the back order; outside that order it reaches the collect tab and clears the amount.
        const below = data.back > 0 ? nextInBackOrder(data) : ""
        if (below.length > 0)
            openOverlay(page, below)
        openOverlay(page, name)
        page.forceActiveFocus()
        const typed = !data.amount && !(below.length > 0 && rule(below).amount)
        if (typed)
            keyClick("7")
        keyClick(Qt.Key_Escape)
        if (data.back > 0) {
            tryVerify(function () { return !shown(page[name]) }, 3000, "Escape closes " + name)
            if (below.length > 0) {
                verify(shown(page[below]), below + " stays under " + name)
                page.forceActiveFocus()
                keyClick(Qt.Key_Escape)
                tryVerify(function () { return !shown(page[below]) }, 3000, "the next Escape closes " + below)
            }
            compare(cashierController.amountText, typed ? "7" : "0.00", "Escape stays with the back step")
        } else {
            verify(shown(page[name]), "Escape passes " + name + " by")
            compare(cashierController.amountText, "0.00", "Escape clears the amount")
        }
        // The window's close request takes the same step.
        openOverlay(page, name)
        compare(page.handleDesktopCloseRequest(), data.back > 0, "close request under " + name)
        if (data.back > 0)
            tryVerify(function () { return !shown(page[name]) }, 3000, "the close request closes " + name)
        reset(page, name)
    }

    function test_functionKeys_data() {
        return rules
    }

    // Function keys while the overlay holds the keyboard; every key is tried and the outcomes
    // are compared at once, so a row names each key that went wrong.
    function test_functionKeys(data) {
        const page = makePage()
        const name = data.tag
        const amountField = page.shellContent.paymentTab.paymentPanel.amountField
        const steps = [
            { label: "F1", key: Qt.Key_F1, from: 2, acts: data.keys !== "none", tab: 0 },
            { label: "F3", key: Qt.Key_F3, from: 2, acts: data.keys === "all", tab: 0, orderTab: 0 },
            { label: "F4", key: Qt.Key_F4, from: 2, acts: data.keys === "all", tab: 0, orderTab: 1 },
            { label: "F9", key: Qt.Key_F9, from: 0, acts: data.keys === "all", tab: 2 }
        ]
        function outcome(label, tab, orderTab, open, amountFocused) {
            return label + ": tab " + tab + ", order kind " + orderTab + (open ? ", open" : ", closed")
                    + (amountFocused ? ", amount focused" : "")
        }
        const expected = []
        const actual = []
        for (const step of steps) {
            const startOrderTab = step.orderTab === 0 ? 1 : 0
            const closes = step.acts && data.keys === "all"
            const focusesAmount = step.acts && step.key === Qt.Key_F1
            page.activeTab = step.from
            page.orderTab = startOrderTab
            openOverlay(page, name)
            page[name].forceActiveFocus()
            keyClick(step.key)
            settles(function () {
                return shown(page[name]) !== closes && (!focusesAmount || amountField.activeFocus)
                        && (!step.acts || step.key !== Qt.Key_F9 || page.settingsSheet.opened)
            })
            expected.push(outcome(step.label, step.acts ? step.tab : step.from,
                                  step.acts && step.orderTab !== undefined ? step.orderTab : startOrderTab, !closes,
                                  focusesAmount))
            actual.push(outcome(step.label, page.activeTab, page.orderTab, shown(page[name]),
                                step.key === Qt.Key_F1 && amountField.activeFocus))
            reset(page, name)
        }
        compare(actual, expected, "function keys under " + name)
    }

    // Every item the keyboard went to, with whether it was shown then.
    property var keyboardStops: []

    // The window gives the keyboard back to its content when the last popup closes, as the program's
    // window does: only an application window has content apart from its popups.
    Component {
        id: windowComponent

        ApplicationWindow {
            width: 1280
            height: 800
            visible: true
        }
    }

    property Window pageWindow: null

    Connections {
        target: testCase.pageWindow

        function onActiveFocusItemChanged() {
            const item = testCase.pageWindow.activeFocusItem
            testCase.keyboardStops.push({ item: item, shown: testCase.itemShown(item) })
        }
    }

    // A page of its own in an application window, logged in, the settings behind a check that passes.
    function makeWindowPage() {
        sharedPage.release()
        wait(0)
        pageWindow = windowComponent.createObject(testCase)
        verify(pageWindow !== null)
        pageWindow.requestActivate()
        makePageLogin()
        windowPage = pageComponent.createObject(pageWindow.contentItem)
        verify(windowPage !== null, "the page loads")
        wait(0)
        return windowPage
    }

    property Item windowPage: null

    function itemShown(item) {
        for (let node = item; node; node = node.parent) {
            if (node.visible !== true)
                return false
        }
        return true
    }

    function describe(item) {
        return String(item) + " \"" + String(item.Accessible.name || "") + "\""
    }

    function insidePage(page, item) {
        for (let node = item ? item.parent : null; node; node = node.parent) {
            if (node === page)
                return true
        }
        return false
    }

    // The page's items the keyboard went to that were hidden then, or are now: a reader told of the
    // focus finds them hidden either way.
    function hiddenStops(page) {
        return keyboardStops.filter(function (stop) {
            return insidePage(page, stop.item) && (!stop.shown || !itemShown(stop.item))
        }).map(function (stop) { return describe(stop.item) })
    }

    // Waits, within a bound, for the deferred landing steps: a shown, named control (of the page, or
    // of a sheet the closing opens, as the payer's history gives way to the order's detail).
    function settleOnAControl() {
        settles(function () {
            const item = pageWindow.activeFocusItem
            return !!item && itemShown(item) && String(item.Accessible.name || "").length > 0
        })
        // A deferred step of the closing (Qt.callLater) runs too.
        wait(0)
    }

    function test_closingHandsTheKeyboardToAShownControl_data() {
        return rules
    }

    // The amount keeps the page's last focus while the mine tab shows (as after F9); an overlay that
    // holds the keyboard closes: at no moment does the keyboard go back to the hidden amount. An
    // overlay that no longer takes the keyboard fails here, unless the rules name it as one that never does.
    function test_closingHandsTheKeyboardToAShownControl(data) {
        const page = makeWindowPage()
        const name = data.tag
        page.shellContent.paymentTab.paymentPanel.amountField.forceActiveFocus(Qt.OtherFocusReason)
        page.activeTab = 2
        openOverlay(page, name)
        const takes = page[name].item.focus === true
        if (data.keyboard === false) {
            verify(!takes, name + " is listed as never taking the keyboard, but takes it")
            reset(page, name)
            return
        }
        verify(takes, name + " takes the keyboard as it opens")
        page[name].forceActiveFocus()
        verify(!insidePage(page, pageWindow.activeFocusItem), "the keyboard is in " + name)
        keyboardStops = []
        page[name].close()
        tryVerify(function () { return !shown(page[name]) }, 3000, name + " closes")
        settleOnAControl()
        compare(hiddenStops(page), [], "hidden controls that had the keyboard after " + name + " closed")
        verify(itemShown(pageWindow.activeFocusItem),
               "a shown control has the keyboard: " + describe(pageWindow.activeFocusItem))
        reset(page, name)
    }

    function test_settingsHandTheKeyboardToAShownControl_data() {
        return [
            { tag: "取消", close: function (page, sheet) { sheet.cancelButton.clicked() } },
            { tag: "保存", close: function (page, sheet) { sheet.saveButton.clicked() } },
            { tag: "the window's close request", close: function (page, sheet) {
                verify(page.handleDesktopCloseRequest())
            } }
        ]
    }

    // F9 on the collect tab: the identity check passes, the settings open over the mine tab and
    // close back to the collect tab. No control hidden on the way (the amount while the mine tab
    // shows, the mine tab's once the collect tab is back) has the keyboard; the amount has it again.
    function test_settingsHandTheKeyboardToAShownControl(data) {
        const page = makeWindowPage()
        const amountField = page.shellContent.paymentTab.paymentPanel.amountField
        amountField.forceActiveFocus(Qt.OtherFocusReason)
        keyboardStops = []
        // What F9 runs.
        page.openSettingsWithSecurity("menu")
        tryVerify(function () { return page.settingsSheet.opened }, 5000, "the settings open after the check")
        const sheet = page.settingsSheet.item
        tryCompare(sheet.settingsSheetContent, "activeFocus", true)
        compare(page.activeTab, 2)
        compare(hiddenStops(page), [], "hidden controls that had the keyboard before the settings opened")
        data.close(page, sheet)
        tryVerify(function () { return !shown(page.settingsSheet) }, 3000, "the settings close")
        settleOnAControl()
        compare(hiddenStops(page), [], "hidden controls that had the keyboard after the settings closed")
        verify(insidePage(page, pageWindow.activeFocusItem), "the page has the keyboard")
        compare(page.activeTab, 0)
        tryVerify(function () { return amountField.activeFocus }, 3000, "the amount has the keyboard again")
        reset(page, "settingsSheet")
    }

    // A screen a key opens at the counter is compiled once the page has shown, and still made only at
    // its first opening.
    function test_keyScreensCompiledAhead_data() {
        return [
            { tag: "securityDialog" },
            { tag: "settingsSheet" },
            { tag: "paymentOrderDetailSheet" },
            { tag: "zelBusinessDetailPopup" },
            { tag: "retailPaymentSuccessPopup" },
            { tag: "reminderCenterOverlay" }
        ]
    }

    function test_keyScreensCompiledAhead(data) {
        // A page of its own: the shared one has made its overlays in earlier tests.
        makePageLogin()
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        const overlay = page[data.tag]
        tryVerify(function () {
            return overlay.sourceComponent !== null && overlay.sourceComponent.status === Component.Ready
        }, 30000, "compiled once the page has shown")
        compare(overlay.item, null, "made at its first opening, not before")
        // The parts a key brings up besides the overlays: the settings' tab, product checkout, the reminder manager.
        tryVerify(function () {
            return page.overlays.aheadComponents.length === 3 && page.overlays.aheadComponents.every(function (made) {
                return made.status === Component.Ready
            })
        }, 30000, "the parts' files compiled")
        verify(overlay.ensure() !== null, "made from what was compiled")
    }
}
