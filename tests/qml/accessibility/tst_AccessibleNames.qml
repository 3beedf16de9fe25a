import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// Walks every screen and dialog of the window and names each item that the
// keyboard can reach but a screen reader cannot name, or that shows no focus
// indicator when it has the keyboard focus.
PromptTestCase {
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
        paymentController.reset()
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

    function collectReachable(item, found) {
        if (!item || !item.visible)
            return found
        if (reachable(item))
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            collectReachable(item.children[i], found)
        return found
    }

    function focusRingOf(item) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === "focusRing")
                return item.children[i]
        }
        return null
    }

    // Each Tab stop, focused by Tab, draws a ring of at least 2 pixels that stands out
    // 3:1 from the surface behind it, and only while it has the focus.
    function collectWithoutFocusRing(items) {
        const faults = []
        for (let i = 0; i < items.length; ++i) {
            const item = items[i]
            const ring = focusRingOf(item)
            if (!ring) {
                faults.push(describe(item) + ": no focus ring")
                continue
            }
            if (ring.visible && !item.activeFocus)
                faults.push(describe(item) + ": ring shown without focus")
            item.forceActiveFocus(Qt.TabFocusReason)
            if (!item.activeFocus)
                continue
            if (!ring.visible || ring.width <= 0 || ring.height <= 0)
                faults.push(describe(item) + ": ring hidden while focused")
            if (ring.border.width < 2)
                faults.push(describe(item) + ": ring " + ring.border.width + " px")
            const contrast = AppTheme.contrastRatio(ring.border.color, ring.backdrop)
            if (contrast < 3)
                faults.push(describe(item) + ": ring contrast " + contrast.toFixed(2) + " on " + ring.backdrop)
        }
        return faults
    }

    // Popups are made when they first open; the consent at start opens a turn after the window.
    function openingPopup(data, app) {
        tryVerify(function () { return data.popup(app) !== null })
        return data.popup(app)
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
            { tag: "login page, password flagged by a screen reader", prepare: function (app) {
                // Qt's TextField raises the flag in password echo once a screen reader is active.
                app.loginPage.passwordField.text = "secret"
                app.loginPage.passwordField.Accessible.passwordEdit = true } },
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
            { tag: "close dialog dark", prepare: function (app) {
                settingsController.themeMode = "dark"
                app.close() }, popup: function (app) { return app.closeConfirmDialog } },
            { tag: "startup consent", consent: false,
              popup: function (app) { return app.privacyStartupDialog } },
            { tag: "startup consent dark", consent: false,
              prepare: function (app) { settingsController.themeMode = "dark" },
              popup: function (app) { return app.privacyStartupDialog } },
            { tag: "consent required", consent: false, prepare: function (app) { app.refuseStartupPrivacy() },
              popup: function (app) { return app.privacyRequiredDialog } },
            { tag: "cashier page", authenticated: true },
            { tag: "cashier page, mine tab", authenticated: true,
              prepare: function (app) { app.cashierPage.activeTab = 2 } },
            { tag: "theme sheet", authenticated: true, prepare: function (app) { app.cashierPage.themeSheet.open() },
              popup: function (app) { return app.cashierPage.themeSheet.ensure() } },
            { tag: "theme sheet dark", authenticated: true, prepare: function (app) {
                settingsController.themeMode = "dark"
                app.cashierPage.themeSheet.open() }, popup: function (app) { return app.cashierPage.themeSheet.ensure() } },
            { tag: "login prompt", authenticated: true,
              prepare: function (app) {
                  app.cashierPage.loginPromptMessage = "订单需登陆后查看"
                  app.cashierPage.loginPromptDialog.open() },
              popup: function (app) { return app.cashierPage.loginPromptDialog.ensure() } },
            { tag: "cashier page, dark collect tab with a message", authenticated: true, desktop: true,
              prepare: function (app) {
                  app.width = 1280
                  settingsController.themeMode = "dark"
                  paymentController.errorMessage = "支付创建失败" } },
            { tag: "cashier page, desktop orders tab", authenticated: true, desktop: true,
              prepare: function (app) {
                  app.width = 1280
                  app.cashierPage.activeTab = 1 } },
            { tag: "terminal sheet", authenticated: true, desktop: true,
              prepare: function (app) {
                  app.width = 1280
                  app.cashierPage.refreshTerminals()
                  app.cashierPage.terminalSheet.open() },
              popup: function (app) { return app.cashierPage.terminalSheet.ensure() } },
            { tag: "QR popup", authenticated: true, desktop: true,
              prepare: function (app) {
                  paymentController.orderId = 9001
                  paymentController.amountCents = 1250
                  paymentController.stateText = "等待顾客支付"
                  paymentController.qrCode = "weixin://wxpay/x"
                  app.width = 1280
                  app.cashierPage.desktopQrPaymentPopup.open() } },
            { tag: "cancel payment dialog", authenticated: true,
              prepare: function (app) {
                  paymentController.orderId = 9001
                  paymentController.stateText = "等待顾客支付"
                  paymentController.qrCode = "weixin://wxpay/x"
                  app.cashierPage.requestCancelQrPayment() },
              popup: function (app) { return app.cashierPage.cancelQrPaymentDialog.ensure() }, stops: 2 },
            { tag: "exit dialog", authenticated: true,
              prepare: function (app) { app.cashierPage.exitConfirmDialog.open() },
              popup: function (app) { return app.cashierPage.exitConfirmDialog.ensure() } },
            { tag: "security dialog", authenticated: true,
              prepare: function (app) {
                  app.cashierPage.requestSecurityVerification("进入系统设置", "验证通过后可以修改系统设置。",
                                                              function () {}) },
              popup: function (app) { return app.cashierPage.securityDialog.ensure() } },
            { tag: "security dialog dark", authenticated: true,
              prepare: function (app) {
                  settingsController.themeMode = "dark"
                  app.cashierPage.requestSecurityVerification("进入账号管理", "", function () {}) },
              popup: function (app) { return app.cashierPage.securityDialog.ensure() } },
            { tag: "change password dialog", authenticated: true, desktop: true,
              prepare: function (app) {
                  app.width = 1280
                  app.cashierPage.openChangePasswordDialog() },
              popup: function (app) { return app.cashierPage.changePasswordDialog.ensure() }, stops: 5 }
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
            tryCompare(openingPopup(data, app), "opened", true)
        wait(0)
        if (data.desktop)
            verify(app.cashierPage.desktopMode, "the walk covers the desktop layout")
        const root = app.contentItem.parent
        const unnamed = collectUnnamed(root, [])
        compare(unnamed, [], "focusable items without an accessible name")
        verify(countReachable(root) >= 3, "the walk reached the controls")

        // Behind a modal popup only the popup's own controls can take the focus.
        const scope = data.popup ? data.popup(app).contentItem.parent : root
        const stops = collectReachable(scope, [])
        verify(stops.length >= (data.stops || 3), "the ring check reached the controls")
        compare(collectWithoutFocusRing(stops), [], "Tab stops without a visible focus indicator")
    }

    function test_popupsAreNamedDescribedAndAnnounced_data() {
        return [
            { tag: "startup consent", consent: false, popup: function (app) { return app.privacyStartupDialog },
              name: "隐私声明及软件使用协议", description: "欢迎使用NorvalyTillmoro",
              spoken: "隐私声明及软件使用协议。欢迎使用NorvalyTillmoro" },
            { tag: "consent required", consent: false, prepare: function (app) { app.refuseStartupPrivacy() },
              popup: function (app) { return app.privacyRequiredDialog }, name: "需要同意后使用",
              description: "您如需使用本软件需同意隐私声明及软件使用协议。",
              spoken: "需要同意后使用。您如需使用本软件需同意隐私声明及软件使用协议。" },
            { tag: "login consent", prepare: function (app) {
                privacyConsentController.licenseAccepted = false
                app.loginPage.submitLogin() }, popup: function (app) { return app.loginPage.licenseConfirmDialog },
              name: "使用许可协议确认", description: "您确认同意NorvalyTillmoro使用许可协议吗？",
              spoken: "使用许可协议确认。您确认同意NorvalyTillmoro使用许可协议吗？" },
            { tag: "licence agreement", prepare: function (app) { app.loginPage.openLicenseAgreement() },
              popup: function (app) { return app.loginPage.licenseAgreementPopup },
              name: "NorvalyTillmoro使用许可协议", description: "第一条 测试文本。",
              spoken: "NorvalyTillmoro使用许可协议" },
            { tag: "close dialog", prepare: function (app) { app.close() },
              popup: function (app) { return app.closeConfirmDialog }, name: "关闭Tillmoro",
              description: "关闭Tillmoro会导致订单播报无效，建议最小化到后台。",
              spoken: "关闭Tillmoro。关闭Tillmoro会导致订单播报无效，建议最小化到后台。" },
            { tag: "security dialog", prepare: function (app) {
                loginController.authenticated = true
                app.cashierPage.requestSecurityVerification("进入系统设置", "验证通过后可以修改系统设置。",
                                                            function () {}) },
              popup: function (app) { return app.cashierPage.securityDialog.ensure() }, name: "进入系统设置",
              description: "验证通过后可以修改系统设置。",
              spoken: "进入系统设置。验证通过后可以修改系统设置。客户端未开启系统生物验证，请输入当前登录账号密码验证。" }
        ]
    }

    function test_popupsAreNamedDescribedAndAnnounced(data) {
        privacyConsentController.licenseAccepted = data.consent !== false
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null)
        tryCompare(app, "visible", true)
        if (data.prepare)
            data.prepare(app)
        const popup = openingPopup(data, app)
        tryCompare(popup, "opened", true)
        const shown = popup.contentItem.parent
        compare(shown.Accessible.role, Accessible.Dialog)
        verify(String(shown.Accessible.name).indexOf(data.name) === 0, shown.Accessible.name)
        verify(String(shown.Accessible.description).indexOf(data.description) >= 0, shown.Accessible.description)
        tryVerify(function () { return String(accessibilityAnnouncer.last()).indexOf(data.spoken) === 0 }, 2000,
                  "announced on opening: " + accessibilityAnnouncer.last())
    }
}
