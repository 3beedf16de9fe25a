import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

PromptTestCase {
    id: testCase

    name: "App"
    when: windowShown

    property int quitCalls: 0
    property var openedUrls: []

    Component {
        id: recordingPageComponent

        RecordingCashierPage {}
    }

    Component {
        id: appComponent

        App {
            cashierPageComponent: recordingPageComponent
            applicationQuitHandler: function () { testCase.quitCalls += 1 }
            externalUrlOpener: function (url) { testCase.openedUrls = testCase.openedUrls.concat([url]) }
            userInfoSyncDelayMs: 50
            startupAutoMinimizeDelayMs: 50
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        loginController.reset()
        settingsController.reset()
        privacyConsentController.reset()
        accessibilityAnnouncer.reset()
        paymentController.unknownPaymentText = ""
        quitCalls = 0
        openedUrls = []
    }

    function makeApp() {
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null, "App creates")
        tryCompare(app, "visible", true)
        // Keys go to the focus window.
        app.requestActivate()
        tryCompare(app, "active", true)
        return app
    }

    // The page is made the first time it shows.
    function pageVisible(app) {
        return app.cashierPage !== null && app.cashierPage.visible
    }

    // The page behind a login screen that has not yet been left: one login and logout makes it.
    function madePage(app) {
        if (app.cashierPage === null) {
            loginController.authenticated = true
            loginController.authenticated = false
        }
        return app.cashierPage
    }

    // The tray icon comes with the window's first frame.
    function trayIconOf(app) {
        tryVerify(function () { return app.trayIcon !== null })
        return app.trayIcon
    }

    // Dialog buttons are laid out on the frame after the dialog opens.
    function clickButton(button) {
        tryVerify(function () { return button.width > 0 && button.height > 0 })
        tryVerify(function () { return !isPolishScheduled(button) && !isPolishScheduled(button.parent) })
        wait(0)
        mouseClick(button)
    }

    function test_titleAndSize() {
        const app = makeApp()
        compare(app.title, "NorvalyTillmoroPro")
        verify(app.width <= 1280)
        verify(app.height <= 720)
        AppPlatform.profile = "android"
        compare(app.title, "NorvalyTillmoro")
    }

    function test_pageShown_data() {
        return [
            { tag: "desktop logged out", profile: "windows", authenticated: false, login: true },
            { tag: "desktop logged in", profile: "windows", authenticated: true, login: false },
            { tag: "android guest preview", profile: "android", authenticated: false, login: false },
            { tag: "android login asked", profile: "android", authenticated: false, asked: true, login: true },
            { tag: "desktop ignores login request", profile: "windows", authenticated: false, asked: true,
              login: true }
        ]
    }

    function test_pageShown(data) {
        AppPlatform.profile = data.profile
        loginController.authenticated = data.authenticated
        const app = makeApp()
        if (data.asked)
            madePage(app).loginRequired("payment")
        compare(app.loginPage !== null && app.loginPage.visible, data.login)
        compare(pageVisible(app), !data.login)
        // A start with the login kept makes no login screen behind the page.
        if (!data.login)
            compare(app.loginPage, null)
        if (data.asked && data.profile === "android") {
            loginController.authenticated = true
            verify(!app.androidLoginRequested, "a login ends the request")
            verify(app.cashierPage.visible)
        }
    }

    function test_loginAndLogoutSwitchPages() {
        const app = makeApp()
        verify(app.loginPage.visible)
        loginController.authenticated = true
        verify(app.cashierPage.visible)
        verify(!app.loginPage.visible)
        loginController.authenticated = false
        verify(app.loginPage.visible)
    }

    // With the login kept the page is made with the window: its first requests and the month's
    // receipt notice, which the frame does not show, wait for the window's first frame.
    function test_keptSessionPageWaitsForTheFirstFrame() {
        loginController.authenticated = true
        const loadsBefore = paymentController.terminalLoads
        const app = createTemporaryObject(appComponent, testCase)
        const page = app.cashierPage
        verify(page !== null && page.visible)
        verify(!app.firstFrameShown)
        compare(paymentController.terminalLoads, loadsBefore, "no terminal load before the frame")
        compare(page.monthlyReceiptReminder.item, null)
        tryCompare(app, "firstFrameShown", true)
        tryVerify(function () { return paymentController.terminalLoads > loadsBefore }, 5000,
                  "terminals loaded after it")
        verify(page.monthlyReceiptReminder.item !== null, "the notice made, to run its checks")
    }

    // A page made after the window's first frame (at a login) runs them at once.
    function test_pageMadeAtALoginLoadsAtOnce() {
        const app = makeApp()
        tryCompare(app, "firstFrameShown", true)
        const loadsBefore = paymentController.terminalLoads
        loginController.authenticated = true
        verify(paymentController.terminalLoads > loadsBefore)
        verify(app.cashierPage.monthlyReceiptReminder.item !== null)
    }

    // Nothing but the login screen is made with the window; what is made is kept.
    function test_pageAndDialogsMadeOnFirstUse() {
        const app = makeApp()
        compare(app.cashierPage, null, "no page behind the login screen")
        compare(app.closeConfirmDialog, null)
        compare(app.privacyStartupDialog, null)
        loginController.authenticated = true
        const page = app.cashierPage
        verify(page !== null && page.visible)
        page.retailActive = true
        loginController.authenticated = false
        verify(!page.visible)
        compare(app.cashierPage, page, "a logout keeps the page")
        loginController.authenticated = true
        compare(app.cashierPage, page)
        verify(page.retailActive, "and what it held")
        app.close()
        const dialog = app.closeConfirmDialog
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        app.close()
        compare(app.closeConfirmDialog, dialog, "the dialog is made once")
    }

    function test_closeIsIntercepted_data() {
        return [
            { tag: "logged out", authenticated: false, pageHandles: false, dialog: true, pageAsked: false },
            { tag: "page has nothing open", authenticated: true, pageHandles: false, dialog: true, pageAsked: true },
            { tag: "page closes its overlay", authenticated: true, pageHandles: true, dialog: false, pageAsked: true }
        ]
    }

    function test_closeIsIntercepted(data) {
        loginController.authenticated = data.authenticated
        const app = makeApp()
        if (app.cashierPage)
            app.cashierPage.closeHandled = data.pageHandles
        app.close()
        verify(app.visible, "closing never ends the program by itself")
        compare(app.cashierPage !== null && app.cashierPage.calls.indexOf("close") >= 0, data.pageAsked)
        if (data.dialog)
            tryCompare(app.closeConfirmDialog, "opened", true)
        else
            verify(!app.closeConfirmDialog || !app.closeConfirmDialog.visible)
        compare(quitCalls, 0)
    }

    function test_closeDialogChoices_data() {
        return [
            { tag: "minimize", button: "minimize", visible: false, quits: 0 },
            { tag: "cancel", button: "cancel", visible: true, quits: 0 },
            { tag: "escape", button: "", visible: true, quits: 0 },
            { tag: "quit", button: "quit", visible: true, quits: 1 }
        ]
    }

    function test_closeDialogChoices(data) {
        const app = makeApp()
        app.close()
        tryCompare(app.closeConfirmDialog, "opened", true)
        const buttons = { minimize: app.closeConfirmDialog.minimizeButton, cancel: app.closeConfirmDialog.cancelButton,
                          quit: app.closeConfirmDialog.quitButton }
        if (data.button.length > 0) {
            // The standard button key of the focused button.
            buttons[data.button].forceActiveFocus()
            keyClick(Qt.Key_Space)
        } else {
            keyClick(Qt.Key_Escape)
        }
        tryCompare(app.closeConfirmDialog, "visible", false)
        compare(app.visible, data.visible)
        compare(quitCalls, data.quits)
        compare(app.closeAllowed, data.quits > 0)
        compare(trayIconOf(app).visible, data.quits === 0)
    }

    function test_closeDialogMinimizeByPointer() {
        const app = makeApp()
        app.close()
        tryCompare(app.closeConfirmDialog, "opened", true)
        clickButton(app.closeConfirmDialog.minimizeButton)
        tryCompare(app, "visible", false)
        compare(quitCalls, 0)
    }

    function test_closeDialogButtonsByKeyboard() {
        const app = makeApp()
        app.close()
        tryCompare(app.closeConfirmDialog, "opened", true)
        app.closeConfirmDialog.minimizeButton.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(app, "visible", false)
    }

    // Focus left on another button must not carry over: the same keys always do the same thing.
    function test_closeDialogStartsOnDefaultButtonEachTime() {
        const app = makeApp()
        const dialog = app.ensureCloseConfirmDialog()
        for (let round = 0; round < 2; ++round) {
            app.close()
            tryCompare(dialog, "opened", true)
            tryVerify(function () { return dialog.minimizeButton.activeFocus }, 2000, "round " + round)
            compare(accessibilityAnnouncer.last(), "关闭Tillmoro。关闭Tillmoro会导致订单播报无效，建议最小化到后台。")
            keyClick(Qt.Key_Tab)
            verify(dialog.quitButton.activeFocus)
            keyClick(Qt.Key_Tab)
            verify(dialog.cancelButton.activeFocus)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
        }
        compare(accessibilityAnnouncer.announcements.length, 2)
        app.close()
        tryVerify(function () { return dialog.minimizeButton.activeFocus })
        keyClick(Qt.Key_Space)
        tryCompare(app, "visible", false)
        compare(quitCalls, 0)
    }

    // The tray's quit goes at once, unless a payment's outcome is unknown: then the window comes up
    // with the close question, which names that payment, and the cashier may still quit.
    function test_trayQuitAsksWhileAPaymentIsUnknown() {
        const app = makeApp()
        const quitItem = trayIconOf(app).menu.items[1]
        compare(quitItem.text, "退出系统")
        paymentController.unknownPaymentText = "有一笔 12.34 元的收款结果未知"
        app.minimizeToTray()
        verify(!app.visible)
        quitItem.triggered()
        compare(quitCalls, 0)
        tryCompare(app, "visible", true)
        tryCompare(app.closeConfirmDialog, "opened", true)
        compare(app.closeConfirmDialog.message,
                "有一笔 12.34 元的收款结果未知，请先核实顾客是否已扣款；关闭Tillmoro后收不到它的到账播报，建议最小化到后台。")
        tryVerify(function () { return accessibilityAnnouncer.last().indexOf("有一笔 12.34 元的收款结果未知") >= 0 })
        clickButton(app.closeConfirmDialog.quitButton)
        compare(quitCalls, 1)

        paymentController.unknownPaymentText = ""
        const again = makeApp()
        trayIconOf(again).menu.items[1].triggered()
        compare(quitCalls, 2, "nothing in doubt: the tray quits at once")
    }

    function test_closeAfterQuitPasses() {
        const app = makeApp()
        const trayIcon = trayIconOf(app)
        app.quitApplication("close-confirm")
        verify(!trayIcon.visible)
        app.close()
        tryCompare(app, "visible", false)
        verify(!app.closeConfirmDialog || !app.closeConfirmDialog.visible)
        app.showMainWindow()
        verify(!app.visible, "showMainWindow does nothing after quitting")
    }

    function test_trayRestoresWindow() {
        const app = makeApp()
        verify(trayIconOf(app).visible)
        compare(String(app.trayIcon.icon.source), "qrc:/brand/app-icon.png")
        compare(app.trayIcon.tooltip, "NorvalyTillmoro")
        app.minimizeToTray()
        verify(!app.visible)
        verify(app.restoreRequestedAt === 0)
        app.trayIcon.activated(2) // a single click
        verify(app.visible)
        tryCompare(app, "active", true)
        tryCompare(app, "restoreRequestedAt", 0)
        app.minimizeToTray()
        app.trayIcon.activated(4) // a middle click shows nothing
        verify(!app.visible)
    }

    function test_startupConsent() {
        privacyConsentController.licenseAccepted = false
        const app = makeApp()
        tryCompare(app.privacyStartupDialog, "opened", true)
        tryVerify(function () { return app.privacyStartupDialog.titleItem.activeFocus })
        compare(accessibilityAnnouncer.last(), app.privacyStartupDialog.title + "。" + app.privacyStartupDialog.message)

        keyClick(Qt.Key_Escape)
        wait(50)
        verify(app.privacyStartupDialog.visible, "Escape does not close the consent")

        clickButton(app.privacyStartupDialog.refuseButton)
        tryCompare(app.privacyRequiredDialog, "opened", true)
        verify(!app.privacyStartupDialog.visible)
        tryVerify(function () { return app.privacyRequiredDialog.titleItem.activeFocus })
        compare(accessibilityAnnouncer.last(), "需要同意后使用。您如需使用本软件需同意隐私声明及软件使用协议。")

        clickButton(app.privacyRequiredDialog.acceptButton)
        compare(privacyConsentController.acceptCalls, 1)
        tryCompare(app.privacyRequiredDialog, "visible", false)
        verify(app.loginPage.visible)
        compare(quitCalls, 0)
    }

    // Return on "不同意": the second popup's title is the first thing to take the keyboard; the login
    // form behind never has it on the way, so a screen reader speaks the popup first.
    function test_refusalFocusesTheSecondPopupFirst() {
        privacyConsentController.licenseAccepted = false
        const app = makeApp()
        tryVerify(function () { return app.privacyStartupDialog !== null && app.privacyStartupDialog.opened })
        tryVerify(function () { return app.privacyStartupDialog.titleItem.activeFocus })
        app.privacyStartupDialog.refuseButton.forceActiveFocus()
        const focusLog = []
        const watch = function () { focusLog.push(app.activeFocusItem) }
        app.activeFocusItemChanged.connect(watch)
        keyClick(Qt.Key_Return)
        tryVerify(function () { return app.privacyRequiredDialog !== null && app.privacyRequiredDialog.opened })
        tryVerify(function () { return app.privacyRequiredDialog.titleItem.activeFocus })
        app.activeFocusItemChanged.disconnect(watch)
        verify(!app.privacyStartupDialog.visible)
        compare(focusLog[0], app.privacyRequiredDialog.titleItem, "the first focus: " + focusLog[0])
        for (const item of focusLog) {
            for (let up = item; up; up = up.parent)
                verify(up !== app.loginPage, "the login form had the focus on the way: " + item)
        }
    }

    function test_secondRefusalQuits() {
        privacyConsentController.licenseAccepted = false
        const app = makeApp()
        tryCompare(app.privacyStartupDialog, "opened", true)
        app.refuseStartupPrivacy()
        tryCompare(app.privacyRequiredDialog, "opened", true)
        clickButton(app.privacyRequiredDialog.refuseButton)
        compare(quitCalls, 1)
        verify(app.closeAllowed)
        compare(privacyConsentController.licenseAccepted, false)
    }

    function test_noConsentPopupWhenGiven() {
        const app = makeApp()
        wait(0)
        wait(0)
        verify(!app.privacyStartupDialog || !app.privacyStartupDialog.visible)
    }

    function test_legalLinks_data() {
        return [
            { tag: "license", link: "license", path: "/jglszzq-neijdbx-license-privacy.html" },
            { tag: "privacy", link: "privacy", path: "/jglszzq-neijdbx-privacy-policy.html" },
            { tag: "other", link: "https://example.invalid/x", url: "https://example.invalid/x" }
        ]
    }

    function test_legalLinks(data) {
        const app = makeApp()
        app.openLegalUrl(data.link)
        compare(openedUrls.length, 1)
        if (data.path) {
            verify(openedUrls[0].startsWith("https://"), openedUrls[0])
            verify(openedUrls[0].endsWith(data.path), openedUrls[0])
        } else {
            compare(openedUrls[0], data.url)
        }
    }

    // Each link of a consent popup is its own Tab stop, between the title and the buttons, and
    // its key opens its own page.
    function test_consentLinksAreTabStops_data() {
        const rows = []
        const keys = [{ name: "return", key: Qt.Key_Return }, { name: "enter", key: Qt.Key_Enter },
                      { name: "space", key: Qt.Key_Space }]
        for (const popup of ["startup", "required"]) {
            for (const entry of keys)
                rows.push({ tag: popup + " " + entry.name, popup: popup, key: entry.key })
        }
        return rows
    }

    function test_consentLinksAreTabStops(data) {
        privacyConsentController.licenseAccepted = false
        const app = makeApp()
        tryCompare(app.privacyStartupDialog, "opened", true)
        if (data.popup === "required") {
            app.refuseStartupPrivacy()
            tryCompare(app.privacyRequiredDialog, "opened", true)
        }
        const dialog = data.popup === "required" ? app.privacyRequiredDialog : app.privacyStartupDialog
        tryVerify(function () { return dialog.titleItem.activeFocus })
        const links = dialog.linkLine.linkItems()
        compare(links.length, 2)
        compare(links.map(function (link) { return link.accessibleName }),
                data.popup === "required" ? ["查看使用许可协议", "查看隐私声明"]
                                          : ["查看NorvalyTillmoro使用许可协议", "查看NorvalyTillmoro隐私声明"])
        const paths = ["/jglszzq-neijdbx-license-privacy.html", "/jglszzq-neijdbx-privacy-policy.html"]
        for (let i = 0; i < links.length; ++i) {
            keyClick(Qt.Key_Tab)
            verify(links[i].activeFocus, "Tab reaches link " + i)
            keyClick(data.key)
            compare(openedUrls.length, i + 1, "the key opens link " + i)
            verify(openedUrls[i].endsWith(paths[i]), openedUrls[i])
            verify(dialog.visible, "the popup stays")
        }
        keyClick(Qt.Key_Tab)
        verify(dialog.refuseButton.activeFocus, "after the links come the buttons")
    }

    // The first keys typed after the consent reach the account field: the login form has the focus.
    function test_typingAfterConsentReachesAccount_data() {
        return [
            { tag: "consent given before", consent: true, answer: "" },
            { tag: "accepted in the first popup", consent: false, answer: "startup" },
            { tag: "accepted in the second popup", consent: false, answer: "required" },
            { tag: "after a logout", consent: true, answer: "", logout: true }
        ]
    }

    function test_typingAfterConsentReachesAccount(data) {
        privacyConsentController.licenseAccepted = data.consent
        const app = makeApp()
        if (data.answer === "startup") {
            tryCompare(app.privacyStartupDialog, "opened", true)
            tryVerify(function () { return app.privacyStartupDialog.titleItem.activeFocus })
            clickButton(app.privacyStartupDialog.acceptButton)
            tryCompare(app.privacyStartupDialog, "visible", false)
        } else if (data.answer === "required") {
            tryCompare(app.privacyStartupDialog, "opened", true)
            app.refuseStartupPrivacy()
            tryCompare(app.privacyRequiredDialog, "opened", true)
            tryVerify(function () { return app.privacyRequiredDialog.titleItem.activeFocus })
            app.privacyRequiredDialog.acceptButton.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(app.privacyRequiredDialog, "visible", false)
        }
        if (data.logout) {
            loginController.authenticated = true
            tryVerify(function () { return pageVisible(app) })
            loginController.authenticated = false
            tryCompare(app.loginPage, "visible", true)
        }
        tryVerify(function () { return app.loginPage.accountField.activeFocus }, 3000, "the account field has the focus")
        keyClick(Qt.Key_D)
        keyClick(Qt.Key_E)
        compare(loginController.account, "de")
    }

    function test_autoMinimize_data() {
        return [
            { tag: "logged in at start", enabled: true, atStart: true, error: "", hides: true },
            { tag: "setting off", enabled: false, atStart: true, error: "", hides: false },
            { tag: "error text present", enabled: true, atStart: true, error: "登录已过期，请重新登录",
              hides: false },
            { tag: "manual login arms it", enabled: true, atStart: false, error: "", hides: true }
        ]
    }

    function test_autoMinimize(data) {
        settingsController.desktopAutoMinimizeEnabled = data.enabled
        loginController.authenticated = data.atStart
        const app = makeApp()
        if (!data.atStart) {
            wait(app.startupAutoMinimizeDelayMs * 2)
            verify(app.visible, "not before a login")
            loginController.authenticated = true
        }
        loginController.errorMessage = data.error
        if (data.hides) {
            tryCompare(app, "visible", false, 2000)
            verify(app.startupAutoMinimizeHandled)
            app.showMainWindow()
            loginController.authenticated = false
            loginController.authenticated = true
            wait(app.startupAutoMinimizeDelayMs * 3)
            verify(app.visible, "only once per run")
        } else {
            wait(app.startupAutoMinimizeDelayMs * 3)
            verify(app.visible)
            verify(!app.startupAutoMinimizeHandled)
        }
    }

    function test_logoutStopsAutoMinimize() {
        settingsController.desktopAutoMinimizeEnabled = true
        loginController.authenticated = true
        const app = makeApp()
        loginController.authenticated = false
        wait(app.startupAutoMinimizeDelayMs * 3)
        verify(app.visible)
    }

    function test_userInfoSync() {
        loginController.authenticated = true
        const app = makeApp()
        tryCompare(loginController, "loadUserInfoCalls", 1)
        loginController.authenticated = false
        loginController.authenticated = true
        loginController.authenticated = false
        loginController.authenticated = true
        tryCompare(loginController, "loadUserInfoCalls", 2)
        wait(150)
        compare(loginController.loadUserInfoCalls, 2, "changes close together lead to one load")
    }

    function test_noUserInfoWhileLoggedOut() {
        makeApp()
        wait(150)
        compare(loginController.loadUserInfoCalls, 0)
    }

    function test_theme_data() {
        return [
            { tag: "light", mode: "light", color: "#f6f8fb" },
            { tag: "system", mode: "system", color: "#f6f8fb" },
            { tag: "dark", mode: "dark", color: "#111827" }
        ]
    }

    function test_theme(data) {
        settingsController.systemDarkMode = true
        const app = makeApp()
        settingsController.themeMode = data.mode
        compare(String(app.color), data.color)
        compare(String(app.loginPage.backgroundColor), data.color)
    }

    function test_kioskFollowsSetting() {
        const app = makeApp()
        verify(app.visibility !== Window.FullScreen)
        settingsController.kioskModeEnabled = true
        tryCompare(app, "visibility", Window.FullScreen)
        app.minimizeToTray()
        app.showMainWindow()
        tryCompare(app, "visibility", Window.FullScreen)
        settingsController.kioskModeEnabled = false
        tryVerify(function () { return app.visibility !== Window.FullScreen })
    }
}
