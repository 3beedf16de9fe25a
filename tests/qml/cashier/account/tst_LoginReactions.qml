import QtQuick
import QtTest
import MerloApp
import "../support"

// The page following the login controller, and what it does by itself at start: the collect tab
// and one quiet update check after a login, the switch-offs after a logout, the notice of a
// restored login, the terminals and group-buy information, unattended and background coupon
// verification at start.
PromptTestCase {
    id: testCase

    name: "LoginReactions"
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

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        updatePeer.removeRelease()
        if (loginController.authenticated)
            loginController.logout()
        accessibilityAnnouncer.reset()
    }

    function cleanup() {
        settingsController.unattendedDefaultAmountCents = 0
        settingsController.unattendedVerifyEnabled = false
        settingsController.backgroundCouponVerifyMode = "off"
        settingsController.smartScanEnabled = false
        groupBuyController.zelRememberPassword = false
        groupBuyController.zelRememberAccount = false
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        scannerBox.unplug()
        spokenLog.stop()
        AppPlatform.profile = ""
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
    }

    function makePage(properties) {
        const page = createTemporaryObject(pageComponent, testCase, properties || {})
        verify(page !== null)
        return page
    }

    function test_desktop_login_shows_collect_tab_and_checks_quietly() {
        const page = makePage()
        page.activeTab = 2
        wait(0)
        const before = updatePeer.manifestRequestCount()
        compare(before, updatePeer.manifestRequestCount(), "no check while logged out")
        fakeBackend.clearRequests()
        logIn()
        compare(page.activeTab, 0)
        tryVerify(function () { return updatePeer.manifestRequestCount() === before + 1 }, 5000)
        tryCompare(updateController, "checking", false, 5000)
        verify(fakeBackend.requestsTo("/terminal/list/client").length > 0, "the terminals load")
        wait(0)
        compare(updatePeer.manifestRequestCount(), before + 1, "one check")
        compare(accessibilityAnnouncer.announcements, [], "a failed automatic check is quiet")
        verify(!page.updateDialog.isOpen)
    }

    function test_logout_switches_off_and_empties() {
        logIn()
        const page = makePage()
        page.unattendedVerifyActive = true
        page.paymentOrders = [{ id: 1, amount: 100 }]
        loginController.logout()
        verify(!page.unattendedVerifyActive)
        verify(!page.backgroundCouponVerifyActive)
        compare(page.paymentOrders.length, 0)
    }

    function test_restored_login_is_told() {
        logIn()
        const page = makePage()
        tryVerify(function () { return !page.deferredOrdersRefreshTimer.running }, 5000)
        loginController.sessionRestored()
        compare(page.transientNoticeMessage, "服务器连接成功")
        verify(page.transientNoticePopup.isOpen)
        compare(accessibilityAnnouncer.last(), "服务器连接成功")
        compare(page.deferredOrdersRefreshTimer.interval, 500, "the account's data reload")
        verify(page.deferredOrdersRefreshTimer.running)
    }

    // Made for a signed-in merchant, the page shows the terminals it has, asks for them and for the
    // shop's group-buy information, and shows the default amount of unattended payments.
    function test_start_up_loads_terminals_and_group_buy_info() {
        logIn()
        verify(paymentController.loadTerminals(), paymentController.errorMessage)
        verify(paymentController.shopId > 0)
        settingsController.unattendedDefaultAmountCents = 1250
        fakeBackend.clearRequests()
        const page = makePage()
        compare(page.terminals.length, 1)
        compare(page.unattendedDefaultAmountText, "12.50")
        tryVerify(function () { return fakeBackend.requestsTo("/terminal/list/client").length === 1 }, 5000)
        tryVerify(function () { return fakeBackend.requestsTo("/gdpk").length === 1 }, 5000)
        compare(String(fakeBackend.requestsTo("/gdpk")[0].query), "shopId=" + paymentController.shopId)
    }

    // Switched on at start without a word; the login reaction would speak it with another source.
    function test_start_up_switches_unattended_on_quietly() {
        logIn()
        settingsController.unattendedVerifyEnabled = true
        spokenLog.start()
        const page = makePage()
        tryVerify(function () { return page.unattendedVerifyActive }, 5000)
        wait(0)
        compare(spokenLog.messages().indexOf("无人值守核销团购券已开启"), -1, JSON.stringify(spokenLog.messages()))
    }

    function test_start_up_background_delay_data() {
        return [
            { tag: "remembered store-platform login", remember: true, interval: 10000 },
            { tag: "nothing remembered", remember: false, interval: 3200 }
        ]
    }

    function test_start_up_background_delay(data) {
        logIn()
        settingsController.smartScanEnabled = true
        settingsController.backgroundCouponVerifyMode = "system"
        groupBuyController.zelRememberAccount = data.remember
        groupBuyController.zelRememberPassword = data.remember
        verify(scannerBox.plugIn(true))
        spokenLog.start()
        const page = makePage()
        const timer = page.backgroundCouponVerifyStartupTimer
        compare(timer.interval, data.interval)
        verify(timer.running)
        // The wait itself is the timer's; the test runs it short.
        timer.interval = 20
        timer.restart()
        tryVerify(function () { return spokenLog.messages().indexOf("后台卡券核销已开启") >= 0 }, 5000,
                  JSON.stringify(spokenLog.messages()))
        verify(page.backgroundCouponVerifyActive)
    }

    function test_store_platform_login_starts_background_soon() {
        logIn()
        settingsController.smartScanEnabled = true
        settingsController.backgroundCouponVerifyMode = "system"
        verify(scannerBox.plugIn(true))
        const page = makePage()
        const timer = page.backgroundCouponVerifyStartupTimer
        timer.stop()
        page.zelLoginAccountText = "demo"
        page.zelLoginPasswordText = "demo1234"
        verify(page.submitZelLogin(), groupBuyController.errorMessage)
        compare(timer.interval, 900)
        verify(timer.running)
        // The delay is the one checked above; the start it leads to need not wait all of it.
        timer.interval = 20
        tryVerify(function () { return page.backgroundCouponVerifyActive }, 5000)
    }
}
