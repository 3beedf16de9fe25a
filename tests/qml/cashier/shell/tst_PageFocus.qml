import QtQuick
import QtTest
import MerloApp
import "../support"

// After a login through the real login controller, and at a start with the login kept, the keyboard
// is inside the cashier page, not on the hidden login page: in a window narrower than the desktop
// layout, on the collect tab's amount, so that an amount and Return open the scan sheet.
PromptTestCase {
    id: testCase

    name: "PageFocus"
    when: windowShown
    visible: true

    Component {
        id: appComponent

        App {
            applicationQuitHandler: function () {}
            externalUrlOpener: function (url) {}
        }
    }

    property bool floatingWindowWas: false

    // The floating window, shown with the page, takes the window's activation for a moment on the
    // offscreen platform (which gives focus to a window that takes none), and the amount taking the
    // keyboard back selects it between two keys.
    function initTestCase() {
        floatingWindowWas = settingsController.desktopFloatingWindowEnabled
        settingsController.desktopFloatingWindowEnabled = false
    }

    function cleanupTestCase() {
        settingsController.desktopFloatingWindowEnabled = floatingWindowWas
    }

    function init() {
        AppPlatform.profile = "windows"
        privacyConsentController.acceptLicense()
        if (loginController.authenticated)
            loginController.logout()
        cashierController.clear()
    }

    function cleanup() {
        paymentController.clearPaymentResult()
        cashierController.clear()
    }

    function isInside(item, ancestor) {
        for (let it = item; it; it = it.parent) {
            if (it === ancestor)
                return true
        }
        return false
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
    }

    function makeApp(data) {
        const app = createTemporaryObject(appComponent, testCase, { width: data.width, height: data.height })
        verify(app !== null)
        tryCompare(app, "visible", true)
        tryCompare(app, "width", data.width)
        return app
    }

    // The keyboard on the narrow collect tab's amount; "12.5" and Return (pressed and released) open
    // the scan sheet for 12.50.
    function landsOnTheAmount(app) {
        tryCompare(app.cashierPage, "visible", true)
        verify(!app.cashierPage.desktopMode, "the narrow layout at " + app.width + " px")
        tryVerify(function () { return isInside(app.activeFocusItem, app.cashierPage) }, 3000,
                  "focus inside the page, not on " + app.activeFocusItem)
        const amount = app.cashierPage.narrowShell.paymentTab.amountDisplay
        tryCompare(app, "activeFocusItem", amount)
        tryCompare(app, "active", true)
        for (const key of "12.5")
            keyClick(key)
        compare(cashierController.amountText, "12.5")
        keyClick(Qt.Key_Return)
        tryCompare(app.cashierPage.scanSheet, "opened", true)
        compare(app.cashierPage.scanPurpose, "payment")
        compare(app.cashierPage.scanSheetAmountCents(), 1250)
        compare(app.cashierPage.scanSheet.item.amountText, "收款金额：12.50 元")
        keyClick(Qt.Key_Escape)
        tryCompare(app.cashierPage.scanSheet, "opened", false)
    }

    function narrowSizes() {
        return [{ tag: "860 x 700", width: 860, height: 700 }, { tag: "800 x 600", width: 800, height: 600 }]
    }

    function test_loginLandsOnTheAmount_data() { return narrowSizes() }
    function test_loginLandsOnTheAmount(data) {
        const app = makeApp(data)
        app.loginPage.passwordField.forceActiveFocus()
        logIn()
        landsOnTheAmount(app)
    }

    function test_restoredSessionLandsOnTheAmount_data() { return narrowSizes() }
    function test_restoredSessionLandsOnTheAmount(data) {
        logIn()
        landsOnTheAmount(makeApp(data))
    }

    // Tab walks the narrow page's main tabs in order.
    function test_tabWalksTheMainTabs() {
        const app = makeApp({ width: 800, height: 600 })
        logIn()
        tryCompare(app.cashierPage, "visible", true)
        const shell = app.cashierPage.narrowShell
        tryCompare(app, "activeFocusItem", shell.paymentTab.amountDisplay)
        shell.collectTabButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        compare(app.activeFocusItem, shell.orderTabButton)
        keyClick(Qt.Key_Tab)
        compare(app.activeFocusItem, shell.mineTabButton)
    }
}
