import QtQuick
import QtTest
import MerloApp
import "../support"

// After a login through the real login controller the keyboard focus is inside
// the cashier page, on its first Tab stop, not on the hidden login page.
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

    function init() {
        AppPlatform.profile = "windows"
        privacyConsentController.acceptLicense()
        if (loginController.authenticated)
            loginController.logout()
    }

    function isInside(item, ancestor) {
        for (let it = item; it; it = it.parent) {
            if (it === ancestor)
                return true
        }
        return false
    }

    function test_focusMovesIntoThePageAfterLogin() {
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null)
        tryCompare(app, "visible", true)
        app.loginPage.passwordField.forceActiveFocus()
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        tryCompare(app.cashierPage, "visible", true)
        tryVerify(function () { return isInside(app.activeFocusItem, app.cashierPage) }, 3000,
                  "focus inside the page, not on " + app.activeFocusItem)
        compare(app.activeFocusItem, app.cashierPage.narrowShell.collectTabButton)
        compare(app.activeFocusItem.Accessible.name, "收款")
        // Tab walks the page's main tabs in order.
        keyClick(Qt.Key_Tab)
        compare(app.activeFocusItem, app.cashierPage.narrowShell.orderTabButton)
        keyClick(Qt.Key_Tab)
        compare(app.activeFocusItem, app.cashierPage.narrowShell.mineTabButton)
    }

    function test_restoredSessionStartsInThePage() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        const app = createTemporaryObject(appComponent, testCase)
        tryCompare(app, "visible", true)
        tryCompare(app, "activeFocusItem", app.cashierPage.narrowShell.collectTabButton)
    }
}
