import QtQuick
import QtTest
import MerloApp

// The background mode in its "system" setting with the scanner box on a pseudo-terminal: the
// start-up switch-on, the box coming and going, the hotkey's override and what it ignores.
CouponFixture {
    id: testCase

    name: "BackgroundVerify"

    function init() {
        hotkeyRoot.page = null
        duringLookup.reset()
        resetStation()
        scannerBox.unplug()
        settingsController.smartScanEnabled = true
        settingsController.unattendedCouponAutoVerifyEnabled = true
        settingsController.unattendedVerifyCountMode = "all"
        settingsController.backgroundCouponVerifyMode = "system"
    }

    // A test that failed half-way leaves neither a held lookup nor a running capture to the next one.
    function cleanup() {
        releaseLookup.stop()
        duringLookup.armed = false
        logCapture.stop()
        serveCoupon(1)
    }

    function cleanupTestCase() {
        scannerBox.unplug()
        resetStation()
        verify(settingsController.save())
    }

    function startUp(page) {
        compare(page.backgroundCouponVerifyStartupTimer.interval, 3200)
        page.backgroundCouponVerifyStartupTimer.interval = 20
        page.backgroundCouponVerifyStartupTimer.start()
        tryVerify(function () { return page.backgroundCouponVerifyStartupAnnounced }, 5000)
    }

    function backgroundPage() {
        verify(scannerBox.plugIn(true))
        const page = readyPage()
        startUp(page)
        tryVerify(function () { return page.backgroundCouponVerifyActive }, 5000)
        tryCompare(page, "activeSmartScanPurpose", "backgroundCouponVerify", 5000)
        return page
    }

    function test_missing_box_then_plugged_in_then_hotkey_override() {
        scannerBox.plugIn(false)
        verify(!serialScannerService.smartScannerReady, "the box does not answer")
        const page = readyPage()
        spokenLog.start()
        startUp(page)
        tryVerify(function () { return spoken().indexOf("后台卡券核销已关闭") >= 0 }, 5000)
        verify(!page.backgroundCouponVerifyActive)

        verify(scannerBox.plugIn(true))
        tryVerify(function () { return page.backgroundCouponVerifyActive }, 5000, "the box brings the mode")
        compare(spoken().filter(function (m) { return m === "后台卡券核销已开启" }).length, 1)

        verify(page.toggleBackgroundCouponVerify("hotkey"))
        verify(!page.backgroundCouponVerifyActive)
        verify(page.backgroundCouponVerifySystemHotkeyOverride)
        // Neither the box coming back nor a new sign-in switches it on again.
        scannerBox.unplug()
        verify(scannerBox.plugIn(true))
        // A login re-reads the stored settings: the test's own are stored first.
        verify(settingsController.save())
        loginController.logout()
        logIn()
        wait(100)
        verify(!page.backgroundCouponVerifyActive)
        verify(page.toggleBackgroundCouponVerify("hotkey"))
        verify(page.backgroundCouponVerifyActive, "the hotkey does")
    }

    // The window's root as the hotkey wiring reaches it: its quick action toggles the page's mode.
    QtObject {
        id: hotkeyRoot

        property var page: null

        function quickBackgroundCouponVerify() {
            if (page)
                page.toggleBackgroundCouponVerify("hotkey")
        }
    }

    // The same override through the desktop's hotkey: the shortcut registered from the settings,
    // its press delivered as a native event, the action dispatched to the root.
    function test_pressed_hotkey_overrides_the_system_setting() {
        settingsController.desktopBackgroundCouponVerifyShortcut = "Alt+Shift+B"
        verify(globalHotkeys.dispatchTo(hotkeyRoot), windowsHotkeyService.errorMessage)
        const page = backgroundPage()
        hotkeyRoot.page = page
        spokenLog.start()

        verify(globalHotkeys.press("backgroundCouponVerify"), "the shortcut is registered")
        tryVerify(function () { return !page.backgroundCouponVerifyActive }, 5000, "the hotkey switches it off")
        verify(page.backgroundCouponVerifySystemHotkeyOverride)
        compare(spoken().filter(function (m) { return m === "后台卡券核销已关闭" }).length, 1)
        scannerBox.unplug()
        verify(scannerBox.plugIn(true))
        // A login re-reads the stored settings: the test's own are stored first.
        verify(settingsController.save())
        loginController.logout()
        logIn()
        wait(100)
        verify(!page.backgroundCouponVerifyActive, "neither the box nor a sign-in brings it back")

        verify(globalHotkeys.press("backgroundCouponVerify"))
        tryVerify(function () { return page.backgroundCouponVerifyActive }, 5000, "the hotkey does")
        hotkeyRoot.page = null
    }

    function test_hotkey_with_the_mode_off_only_explains() {
        settingsController.backgroundCouponVerifyMode = "off"
        verify(scannerBox.plugIn(true))
        const page = readyPage()
        spokenLog.start()
        verify(!page.toggleBackgroundCouponVerify("hotkey"))
        compare(spoken(), ["请先在通用设置中启用卡券后台核销"])
    }

    function test_coupon_from_the_box_is_verified() {
        serveCoupon(2)
        const page = backgroundPage()
        spokenLog.start()
        fakeBackend.clearRequests()
        scannerBox.send(meituanCode + "\r")
        tryVerify(function () { return requestsTo("/gdpk/use").length === 1 }, 5000)
        compare(JSON.parse(requestsTo("/gdpk/use")[0].body).count, 2)
        tryVerify(function () { return !page.backgroundCouponVerifyRequestPending }, 5000)
        tryVerify(function () { return spoken().indexOf("美团券核销成功，商品双人套餐，核销数量2张") >= 0 }, 5000)
    }

    function test_ten_digits_are_ignored() {
        const page = backgroundPage()
        fakeBackend.clearRequests()
        logCapture.start()
        scannerBox.send("1234567890\r")
        tryVerify(function () {
            return logCapture.lines().some(function (l) { return l.indexOf("kind=unknown") >= 0 })
        }, 5000)
        logCapture.stop()
        compare(requestsTo("/gdpk/info").length, 0)
        verify(!page.backgroundCouponVerifyRequestPending)
    }

    readonly property string paymentCode: "134567890123456789"

    // The lookup waits in its own event loop and the station reads its port again only after it;
    // these run inside that loop, as the box and the backend would. When the lookup reaches the
    // backend the box sends a payment code; once the code waits at the station's port (or the
    // station has read it) the test answers the lookup.
    QtObject {
        id: duringLookup

        property bool armed: false
        property int unreadBefore: 0
        property bool answeredAfterDelivery: false
        property bool paymentCodeRead: false

        function reset() {
            armed = false
            unreadBefore = 0
            answeredAfterDelivery = false
            paymentCodeRead = false
        }
    }

    Connections {
        target: fakeBackend

        function onRequestHeld(path) {
            if (!duringLookup.armed || path !== "/gdpk/info")
                return
            duringLookup.armed = false
            duringLookup.unreadBefore = Math.max(0, scannerBox.unreadAtStation())
            scannerBox.send(testCase.paymentCode + "\r")
            releaseLookup.turns = 0
            releaseLookup.start()
        }
    }

    Connections {
        target: serialScannerService

        function onRawTextReceived(text) {
            if (text.indexOf(testCase.paymentCode) >= 0)
                duringLookup.paymentCodeRead = true
        }
    }

    // A terminal gives no signal when bytes arrive: its input queue is looked at every few
    // milliseconds, up to a bound, after which the lookup is answered anyway and the test fails.
    Timer {
        id: releaseLookup

        property int turns: 0

        interval: 5
        repeat: true
        onTriggered: {
            const delivered = duringLookup.paymentCodeRead
                    || scannerBox.unreadAtStation() >= duringLookup.unreadBefore + testCase.paymentCode.length + 1
            if (!delivered && ++turns < 1000)
                return
            stop()
            duringLookup.answeredAfterDelivery = delivered
            fakeBackend.answerHeld("/gdpk/info", { code: 0, data: { Title: "双人套餐", AvailableQuantity: 1 } })
        }
    }

    function test_payment_code_during_a_lookup_is_dropped() {
        settingsController.unattendedDefaultAmountCents = 500
        serveCoupon(1)
        const page = backgroundPage()
        fakeBackend.clearRequests()
        fakeBackend.holdRoute("GET", "/gdpk/info")
        logCapture.start()
        duringLookup.reset()
        duringLookup.armed = true
        scannerBox.send(meituanCode + "\r")
        tryVerify(function () { return requestsTo("/gdpk/use").length === 1 }, 5000)
        verify(duringLookup.answeredAfterDelivery, "the payment code reached the station while the lookup waited")
        tryVerify(function () { return duringLookup.paymentCodeRead }, 5000, "the station read the payment code")
        wait(100)
        const inputs = logCapture.lines().filter(function (l) { return l.indexOf("Background coupon verify serial input") >= 0 })
        logCapture.stop()
        compare(inputs.length, 1, "the payment code was dropped before it was looked at: " + JSON.stringify(inputs))
        compare(requestsTo("/transaction/barcode").length, 0)
    }
}
