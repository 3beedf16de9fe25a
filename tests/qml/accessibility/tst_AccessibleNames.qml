import QtQuick
import QtTest
import MerloApp

// Walks every screen and dialog of the window and names each item that the
// keyboard can reach but a screen reader cannot name.
TestCase {
    id: testCase

    name: "AccessibleNames"
    when: windowShown

    Component {
        id: appComponent

        App {
            applicationQuitHandler: function () {}
            externalUrlOpener: function (url) {}
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        loginController.reset()
        settingsController.reset()
        privacyConsentController.reset()
        accessibilityAnnouncer.reset()
    }

    function describe(item) {
        const text = item.text !== undefined ? " text=" + item.text : ""
        return String(item) + text
    }

    function reachable(item) {
        return item.visible && item.enabled && item.activeFocusOnTab
    }

    function collectUnnamed(item, found) {
        if (!item || !item.visible)
            return found
        if (reachable(item)) {
            const name = item.Accessible.name
            if (!name || String(name).length === 0 || item.Accessible.role === Accessible.NoRole)
                found.push(describe(item))
        }
        const kids = item.children
        for (let i = 0; i < kids.length; ++i)
            collectUnnamed(kids[i], found)
        return found
    }

    function countReachable(item) {
        if (!item || !item.visible)
            return 0
        let n = reachable(item) ? 1 : 0
        for (let i = 0; i < item.children.length; ++i)
            n += countReachable(item.children[i])
        return n
    }

    function test_everyReachableItemIsNamed_data() {
        return [
            { tag: "login page" },
            { tag: "login page with error bubble", prepare: function (app) {
                loginController.loginFailed("用户名或密码错误") } },
            { tag: "login page dark, busy", prepare: function (app) {
                settingsController.themeMode = "dark"
                loginController.busy = true } },
            { tag: "login consent dialog", prepare: function (app) {
                privacyConsentController.licenseAccepted = false
                app.loginPage.submitLogin() }, popup: function (app) { return app.loginPage.licenseConfirmDialog } },
            { tag: "licence agreement", prepare: function (app) { app.loginPage.openLicenseAgreement() },
              popup: function (app) { return app.loginPage.licenseAgreementPopup } },
            { tag: "close dialog", prepare: function (app) { app.close() },
              popup: function (app) { return app.closeConfirmDialog } },
            { tag: "startup consent", consent: false,
              popup: function (app) { return app.privacyStartupDialog } },
            { tag: "consent required", consent: false, prepare: function (app) { app.refuseStartupPrivacy() },
              popup: function (app) { return app.privacyRequiredDialog } },
            { tag: "cashier page", authenticated: true }
        ]
    }

    function test_everyReachableItemIsNamed(data) {
        privacyConsentController.licenseAccepted = data.consent !== false
        loginController.authenticated = data.authenticated === true
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null)
        tryCompare(app, "visible", true)
        if (data.prepare)
            data.prepare(app)
        if (data.popup)
            tryCompare(data.popup(app), "opened", true)
        wait(0)
        const root = app.contentItem.parent
        const unnamed = collectUnnamed(root, [])
        compare(unnamed, [], "focusable items without an accessible name")
        if (data.authenticated !== true)
            verify(countReachable(root) >= 3, "the walk reached the controls")
    }
}
