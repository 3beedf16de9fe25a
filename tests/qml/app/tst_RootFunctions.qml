import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

PromptTestCase {
    id: testCase

    name: "RootFunctions"
    when: windowShown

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

    function init() {
        AppPlatform.profile = "windows"
        loginController.reset()
        settingsController.reset()
        privacyConsentController.reset()
        accessibilityAnnouncer.reset()
    }

    function makeApp(loggedIn) {
        loginController.authenticated = loggedIn
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null, "App creates")
        tryCompare(app, "visible", true)
        compare(app.cashierPage !== null && app.cashierPage.visible, loggedIn)
        return app
    }

    // The calls the page has heard; a page not made yet is made by a login and hears then
    // what it was owed.
    function pageCalls(app) {
        if (app.cashierPage === null)
            loginController.authenticated = true
        return app.cashierPage.calls
    }

    function hideToTray(app) {
        app.minimizeToTray()
        tryCompare(app, "visible", false)
    }

    // window: "hidden" (in the tray) or "front" (shown and active) before the call.
    function test_quickFunctions_data() {
        return [
            { tag: "payment from tray", fn: "quickPayment", loggedIn: true, window: "hidden", shown: true,
              calls: ["payment"] },
            { tag: "payment in front hides", fn: "quickPayment", loggedIn: true, window: "front", shown: false,
              calls: [] },
            { tag: "coupon from tray", fn: "quickCouponVerify", loggedIn: true, window: "hidden", shown: true,
              calls: ["coupon"] },
            { tag: "coupon in front hides", fn: "quickCouponVerify", loggedIn: true, window: "front", shown: false,
              calls: [] },
            { tag: "unattended", fn: "quickUnattendedVerify", loggedIn: true, window: "hidden", shown: true,
              calls: ["unattended"] },
            { tag: "background stays in tray", fn: "quickBackgroundCouponVerify", loggedIn: true, window: "hidden",
              shown: false, calls: ["background:hotkey"] },
            { tag: "cross program stays in tray", fn: "quickCrossProgramScan", loggedIn: true, window: "hidden",
              shown: false, calls: ["crossProgram"] },
            { tag: "retail unavailable stays in tray", fn: "quickRetailCheckout", loggedIn: true, window: "hidden",
              shown: false, calls: [] },
            { tag: "retail available", fn: "quickRetailCheckout", loggedIn: true, window: "hidden", retail: true,
              shown: true, calls: ["retail"] },
            { tag: "voice starts", fn: "quickAiVoice", loggedIn: true, window: "hidden", shown: true,
              calls: ["toggleVoice"] },
            { tag: "voice stops without showing", fn: "quickAiVoice", loggedIn: true, window: "hidden",
              listening: true, shown: false, calls: ["stopVoice:true"] },
            { tag: "payment on login screen", fn: "quickPayment", loggedIn: false, window: "hidden", shown: true,
              calls: [] },
            { tag: "unattended on login screen", fn: "quickUnattendedVerify", loggedIn: false, window: "hidden",
              shown: true, calls: [] },
            { tag: "background on login screen", fn: "quickBackgroundCouponVerify", loggedIn: false,
              window: "hidden", shown: false, calls: [] },
            { tag: "voice on login screen", fn: "quickAiVoice", loggedIn: false, window: "hidden", shown: true,
              calls: [] },
            { tag: "startup prompt on login screen", fn: "desktopStartupPromptFinished", loggedIn: false,
              window: "hidden", shown: false, calls: ["startupPrompt"] },
            { tag: "startup prompt", fn: "desktopStartupPromptFinished", loggedIn: true, window: "front",
              shown: true, calls: ["startupPrompt"] }
        ]
    }

    function test_quickFunctions(data) {
        const app = makeApp(data.loggedIn)
        const page = app.cashierPage
        if (page) {
            page.retailActive = data.retail === true
            page.voiceListening = data.listening === true
        }
        if (data.window === "hidden") {
            hideToTray(app)
        } else {
            app.requestActivate()
            tryCompare(app, "active", true)
        }
        if (page)
            page.calls = []
        app[data.fn]()
        // Page calls may be deferred to the next turn of the event loop.
        wait(0)
        wait(0)
        compare(app.visible, data.shown)
        compare(pageCalls(app), data.calls)
    }

    function test_showWindowHotkeyTogglesWhenInFront() {
        const app = makeApp(true)
        app.requestActivate()
        tryCompare(app, "active", true)
        verify(app.mainWindowInForeground())
        app.quickPayment()
        verify(!app.visible, "in front: hidden to the tray")
        verify(!app.mainWindowInForeground())
        app.quickPayment()
        verify(app.visible)
        tryCompare(app.cashierPage, "calls", ["payment"])
        tryCompare(app, "restoreRequestedAt", 0)
    }

    function test_minimizedWindowIsNotInFront() {
        const app = makeApp(true)
        app.showMinimized()
        tryCompare(app, "visibility", Window.Minimized)
        verify(!app.mainWindowInForeground())
        app.quickPayment()
        verify(app.visibility !== Window.Minimized)
        tryCompare(app.cashierPage, "calls", ["payment"])
    }

    function test_afterQuitPageCallsStillRunButWindowStaysHidden() {
        const app = makeApp(true)
        hideToTray(app)
        app.quitApplication("menu")
        verify(app.closeAllowed)
        app.quickUnattendedVerify()
        app.showMainWindow()
        app.minimizeToTray()
        verify(!app.visible)
        compare(app.cashierPage.calls, ["unattended"])
    }

    function test_focusPaymentPage() {
        const app = makeApp(true)
        app.cashierPage.activeTab = 2
        hideToTray(app)
        app.focusPaymentPage()
        verify(app.visible)
        compare(app.cashierPage.activeTab, 0)
    }

    function test_couponFocusSignalOfPage() {
        const app = makeApp(true)
        app.cashierPage.desktopCouponVerifyFocusRequested()
        tryCompare(app.cashierPage, "calls", ["coupon"])
    }

    function test_retailAvailability() {
        const app = makeApp(true)
        verify(!app.retailCheckoutAvailable())
        app.cashierPage.retailActive = true
        verify(app.retailCheckoutAvailable())
        loginController.authenticated = false
        verify(!app.retailCheckoutAvailable(), "not while the login screen shows")
    }
}
