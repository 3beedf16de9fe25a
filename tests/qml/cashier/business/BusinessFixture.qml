import QtQuick
import QtTest
import MerloApp
import "../support"

// The cashier page on the real group-buy controller and the fake store platform, signed in to
// one store with the after-sale, appointment and refund permissions the test names.
PromptTestCase {
    id: fixture

    when: windowShown
    width: 1280
    height: 800

    readonly property string afterSalesPath: "api/open/v1/after-sales"
    readonly property string appointmentsPath: "api/open/v1/appointments"
    readonly property string refundsPath: "api/open/v1/refunds"
    readonly property var allPermissions: ["order.read", "order.refund", "appointment.manage"]

    // The platform's record is shared by the tests of a file: each reads what came after its start.
    property var seenPaths: []

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function cleanup() {
        storePlatform.stopDropping()
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        tryVerify(function () { return !groupBuyController.zelOrdersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
    }

    function signIn(permissions) {
        AppPlatform.profile = "windows"
        storePlatform.setDemoPermissions(permissions === undefined ? allPermissions : permissions)
        storePlatform.setStores([{ id: "b-1", name: "一店", permissions: ["order.read"] }], "b-1")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        tryCompare(groupBuyController, "zelStoreId", "b-1", 5000)
        seenPaths = storePlatform.requestedApiPaths()
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, fixture.Window.window.contentItem)
        verify(page !== null, "the page loads")
        return page
    }

    function answer(method, path, data) {
        storePlatform.setOpenAnswer(method, path, data)
    }

    // The centre open on a tab whose list has loaded.
    function openCenter(page, tab) {
        page.openZelBusinessCenter(tab === undefined ? 0 : tab)
        tryCompare(page.zelBusinessCenterPopup, "opened", true, 5000)
        // The list loads on the next turn of the event loop, after the centre shows.
        tryVerify(function () {
            return page.zelBusinessMessage.length > 0 && page.zelBusinessMessage.indexOf("正在加载") < 0
        }, 5000, "the list loads")
        return page.zelBusinessCenterPopup.item
    }

    function earlier(path) {
        return seenPaths.filter(function (seen) { return seen === path }).length
    }

    function requestCount(path) {
        return storePlatform.requestedApiPaths().filter(function (seen) { return seen === path }).length
               - earlier(path)
    }

    function bodies(path) {
        return storePlatform.requestBodies(path).slice(earlier(path))
    }

    // The JSON bodies sent to a path: a GET of the same path sends none.
    function sentBodies(path) {
        return bodies(path).filter(function (body) { return Object.keys(body).length > 0 })
    }

    function queries(path) {
        return storePlatform.requestQueries(path).slice(earlier(path))
    }

    function announced(text) {
        return accessibilityAnnouncer.announcements.indexOf(text) >= 0
    }
}
