import QtQuick
import QtTest
import MerloApp
import "../support"

// The page's side of the store-platform session on the real group-buy controller and the demo
// store platform: the administration site, the checkout account line, the reactions to the
// session, the store and push events, and where the WeChat popup takes its picture from.
PromptTestCase {
    id: testCase

    name: "ZelSession"
    when: windowShown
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

    // A page whose browser cannot be started.
    Component {
        id: noBrowserPageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
            function fileActions() { return { openUrl: function (url) { return false } } }
        }
    }

    SignalSpy {
        id: pushEvents

        target: groupBuyController
        signalName: "zelPushEventReceived"
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function store(id, name, permissions) {
        return { id: id, name: name, address: name + "路1号", permissions: permissions }
    }

    function signIn(stores, current) {
        storePlatform.setStores(stores, current || "")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
    }

    function makePage(component, properties) {
        const page = createTemporaryObject(component || pageComponent, testCase.Window.window.contentItem,
                                           properties || {})
        verify(page)
        return page
    }


    function cleanup() {
        logCapture.stop()
        openedUrls.clear()
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        if (loginController.authenticated)
            loginController.logout()
        storePlatform.setStores([store("a", "甲店", ["order.read", "offline.cashier"])])
    }

    // The address carries the live token in its fragment: it reaches the browser and nothing else.
    function test_admin_backend_opens_the_browser_only() {
        signIn([store("adm-a", "甲店", ["order.read"])])
        const page = makePage()
        const button = page.shellContent.zelNavButton
        verify(button.visible, "shown while signed in")
        logCapture.start()
        mouseClick(button)
        const lines = logCapture.lines()
        logCapture.stop()

        const urls = openedUrls.urls()
        compare(urls.length, 1, JSON.stringify(urls))
        const url = urls[0]
        const prefix = storePlatform.origin() + "/zel-admin/open-login#token="
        verify(url.startsWith(prefix), url)
        verify(url.endsWith("&redirect=%2Fproducts"), url)
        const token = url.slice(prefix.length, url.indexOf("&redirect="))
        verify(token.length > 8, token)

        compare(lines.filter(function (line) { return line.indexOf(token) >= 0 }), [], "no log line holds the token")
        verify(lines.some(function (line) { return line.indexOf("/zel-admin/open-login") >= 0 }),
               "where it points is logged: " + JSON.stringify(lines))
        for (const key in page) {
            const value = page[key]
            if (typeof value === "string")
                verify(value.indexOf(token) < 0, "page." + key + " keeps the token")
        }
        for (const key in groupBuyController) {
            const value = groupBuyController[key]
            if (typeof value === "string")
                verify(value.indexOf(token) < 0, "groupBuyController." + key + " keeps the token")
        }
        compare(page.transientNoticeMessage, "")
    }

    function test_admin_backend_signed_out_opens_the_sheet() {
        const page = makePage()
        page.openZelAdminBackend()
        tryCompare(page.zelAccountSheet, "opened", true, 5000)
        compare(openedUrls.urls(), [])
    }

    function test_admin_backend_failures_data() {
        return [
            { tag: "platform refuses the address", reject: "门店服务暂不可用", notice: "门店服务暂不可用" },
            { tag: "browser cannot be started", browserRefuses: true, notice: "无法打开Zelmart后台" }
        ]
    }

    function test_admin_backend_failures(data) {
        signIn([store("fail-a", "甲店", ["order.read"])])
        const page = makePage(data.browserRefuses ? noBrowserPageComponent : pageComponent)
        if (data.reject)
            storePlatform.scriptRejection("api/open/v1/stores", data.reject)
        page.transientNoticeMessage = ""
        page.openZelAdminBackend()
        compare(page.transientNoticeMessage, data.notice)
        compare(openedUrls.urls(), [])
    }

    // Each row has stores of its own: the controller re-selects the account's last store.
    function test_retail_account_status_text_data() {
        function retail(id) { return store(id, id === "sx-a" || id === "sy-a" ? "甲店" : "乙店", ["offline.cashier"]) }
        function orders(id) { return store(id, "丙店", ["order.read"]) }
        return [
            { tag: "signed out", text: "商品收银需要先登录Zelmart账号。" },
            { tag: "no store left", stores: [retail("sn-a")], later: [],
              text: "Zelmart已登录，但服务端未返回可管理门店，请重新登录后重试。" },
            { tag: "no retail store", stores: [orders("so-c"), orders("so-d")],
              text: "当前账号可管理2个门店，但这些门店未开通商品收银权限。" },
            { tag: "current store serves checkout", stores: [retail("sx-a"), orders("sx-c")], current: "sx-a",
              text: "当前Zelmart账号：demo，收银门店：甲店" },
            { tag: "current store does not", stores: [retail("sy-a"), retail("sy-b"), orders("sy-c")], current: "sy-c",
              text: "已获取到2个可用收银门店，进入商品收银时请选择门店。" },
            { tag: "none chosen yet", stores: [retail("sz-a"), retail("sz-b")],
              text: "已获取到2个可用收银门店，进入商品收银时请选择门店。" }
        ]
    }

    function test_retail_account_status_text(data) {
        if (data.stores)
            signIn(data.stores, data.current)
        if (data.later) {
            storePlatform.setStores(data.later)
            verify(!groupBuyController.refreshZelStores())
            verify(groupBuyController.zelAuthenticated, "the session outlives an empty store list")
        }
        const page = makePage()
        compare(page.zelRetailAccountStatusText(), data.text)
    }

    function test_store_change_empties_cart_and_orders() {
        signIn([store("chg-a", "甲店", ["order.read"]), store("chg-b", "乙店", ["order.read"])], "chg-a")
        const page = makePage()
        page.zelOrders = [{ id: "Z1" }]
        page.retailCartItems = [{ productId: "P1", productName: "矿泉水", priceCents: 200, stock: -1, quantity: 1 }]
        verify(groupBuyController.switchZelStore("chg-b"))
        compare(page.retailCartItems.length, 0)
        compare(page.zelOrders.length, 0)

        // The same store again is no change.
        page.zelOrders = [{ id: "Z2" }]
        verify(groupBuyController.switchZelStore("chg-b"))
        compare(page.zelOrders.length, 1)
    }

    function test_sign_out_leaves_product_checkout() {
        signIn([store("out-a", "甲店", ["offline.cashier"])])
        const page = makePage()
        page.desktopPaymentMode = 1
        page.retailCartItems = [{ productId: "P1", productName: "矿泉水", priceCents: 200, stock: -1, quantity: 1 }]
        page.retailMemberCode = "ZELMC_1"
        groupBuyController.logoutZel()
        compare(page.desktopPaymentMode, 0)
        compare(page.retailCartItems.length, 0)
        compare(page.retailMemberCode, "")

        // Signing in again leaves the collect tab where it is.
        page.desktopPaymentMode = 1
        signIn([store("out-a", "甲店", ["offline.cashier"])])
        compare(page.desktopPaymentMode, 1)
    }

    // A push event refreshes the store-platform order list 200 ms later, only while it is on screen.
    function test_push_event_refreshes_the_shown_list_data() {
        return [
            { tag: "orders tab", width: 1280, activeTab: 1, orderTab: 3, refresh: true },
            { tag: "desktop collect tab's panel", width: 1280, activeTab: 0, orderTab: 3, refresh: true },
            { tag: "another kind", width: 1280, activeTab: 1, orderTab: 0, refresh: false },
            { tag: "mobile payment tab", width: 600, activeTab: 0, orderTab: 3, refresh: false }
        ]
    }

    function test_push_event_refreshes_the_shown_list(data) {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        signIn([store("push-a", "甲店", ["order.read"])])
        const page = makePage(pageComponent, { width: data.width })
        compare(page.desktopMode, data.width >= 900)
        page.orderTab = data.orderTab
        page.activeTab = data.activeTab
        const timer = page.deferredOrdersRefreshTimer
        tryVerify(function () { return !timer.running }, 5000, "the tab's own refresh is over")

        pushEvents.clear()
        const eventId = "ev-" + data.tag
        storePlatform.queuePushEvent({ id: eventId, type: "order.paid", payload: { orderId: "Z9" } })
        verify(groupBuyController.pollZelPushEventsAsync("qml-client"))
        pushEvents.wait(5000)
        compare(pushEvents.count, 1)
        compare(pushEvents.signalArguments[0][0], eventId)
        compare(timer.running, data.refresh)
        if (data.refresh)
            compare(timer.interval, 200)
        verify(groupBuyController.ackZelPushEvent(eventId, "qml-client"))
    }

    function test_wechat_qr_source_data() {
        const png = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="
        const own = storePlatform.origin().replace("http://", "https://") + "/qr/c1.png"
        return [
            { tag: "plain challenge text", answer: { qrCode: "zelmart-login:c1" }, drawn: "zelmart-login:c1" },
            { tag: "https on the platform's host", answer: { qrUrl: own }, shown: own },
            { tag: "https on another host", answer: { qrUrl: "https://images.example.com/qr.png" },
              drawn: "https://images.example.com/qr.png" },
            { tag: "http on the platform's host", answer: { qrUrl: own.replace("https://", "http://") },
              drawn: own.replace("https://", "http://") },
            { tag: "user info before another host", answer: { url: "https://127.0.0.1@images.example.com/qr.png" },
              drawn: "https://127.0.0.1@images.example.com/qr.png" },
            { tag: "picture as text", answer: { qrCode: "data:image/png;base64," + png },
              drawn: "data:image/png;base64," + png },
            { tag: "Base64 picture", answer: { qrBase64: png }, shown: "data:image/png;base64," + png, ready: true }
        ]
    }

    function test_wechat_qr_source(data) {
        const page = makePage()
        const answer = Object.assign({ challengeId: "c1" }, data.answer)
        storePlatform.scriptSuccess("api/open/v1/auth/wechat/qr", answer)
        page.startZelWechatLogin()
        tryCompare(page.zelWechatLoginPopup, "opened", true, 5000)
        page.zelWechatLoginPopup.close()
        const image = page.zelWechatLoginPopup.ensure().qrImage
        const expected = data.shown !== undefined ? data.shown : "image://qr/" + encodeURIComponent(data.drawn)
        compare(String(image.source), expected)
        if (data.ready)
            tryCompare(image, "status", Image.Ready, 5000)
    }

    function chipNamed(item, name) {
        if (!item)
            return null
        if (item.text === name && item.selected !== undefined)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = chipNamed(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    function switchRequests() {
        return storePlatform.requestedApiPaths().filter(function (path) { return path === "api/open/v1/auth/switch-store" }).length
    }

    function test_filter_sheet_signed_out_asks_for_the_account() {
        const page = makePage()
        page.orderTab = 3
        page.openOrderFilterSheet()
        tryCompare(page.zelAccountSheet, "opened", true, 5000)
        compare(page.filterSheet.opened, false)
        compare(page.orderFilterStoreSectionVisible(), false)
    }

    // The store chips are the stores that serve order queries; a chip switches at once.
    function test_filter_sheet_store_chips() {
        signIn([store("flt-a", "甲店", ["order.read"]), store("flt-b", "乙店", ["order.read", "offline.cashier"]),
                store("flt-c", "丙店", ["offline.cashier"])], "flt-a")
        const page = makePage()
        page.orderTab = 3
        verify(page.orderFilterStoreSectionVisible())
        compare(page.orderFilterStoreOptions(), [{ key: "flt-a", name: "甲店" }, { key: "flt-b", name: "乙店" }])
        verify(page.orderFilterStoreSelected("flt-a"))
        verify(!page.orderFilterStoreSelected("flt-b"))

        page.openOrderFilterSheet()
        const sheet = page.filterSheet.ensure()
        tryCompare(sheet, "opened", true, 5000)
        const chipB = chipNamed(sheet.contentItem, "乙店")
        verify(chipB, "a chip for each order store")
        verify(!chipNamed(sheet.contentItem, "丙店"), "no chip for a checkout-only store")
        verify(!chipB.selected)
        waitForFrame(sheet.contentItem)
        tryVerify(function () { return chipB.visible && chipB.width > 0 }, 5000)
        const switches = switchRequests()
        mouseClick(chipB)
        compare(groupBuyController.zelStoreId, "flt-b")
        compare(switchRequests(), switches + 1)
        tryVerify(function () { return chipB.selected }, 5000)
        verify(!chipNamed(sheet.contentItem, "甲店").selected)

        // The current store and an empty key ask nothing.
        page.toggleOrderFilterStore("flt-b")
        page.toggleOrderFilterStore("  ")
        compare(switchRequests(), switches + 1)
        verify(sheet.opened, "the sheet stays open")
    }

    function test_filter_sheet_opening_data() {
        const ordersA = store("op-a", "甲店", ["order.read"])
        const ordersB = store("op-b", "乙店", ["order.read"])
        const retailC = store("op-c", "丙店", ["offline.cashier"])
        const retailD = store("op-d", "丁店", ["offline.cashier"])
        return [
            { tag: "the only order store is switched to", stores: [ordersA, retailC], opens: true, current: "op-a" },
            { tag: "no order store", stores: [retailC, retailD], opens: false, current: "",
              notice: "当前账号可管理2个门店，但这些门店未开通订单查询权限" },
            { tag: "refresh fails over an older list", stores: [store("old-a", "甲店", ["order.read"]),
                store("old-b", "乙店", ["order.read"])], first: "old-b", opens: true, current: "old-b",
              rejectStores: "门店服务繁忙", notice: "门店服务繁忙" },
            { tag: "the switch fails", stores: [ordersA, retailC], opens: false, current: "",
              rejectSwitch: "门店已停用", notice: "门店已停用" }
        ]
    }

    function test_filter_sheet_opening(data) {
        signIn(data.stores, data.first)
        const page = makePage()
        page.orderTab = 3
        page.transientNoticeMessage = ""
        if (data.rejectStores)
            storePlatform.scriptRejection("api/open/v1/stores", data.rejectStores)
        if (data.rejectSwitch)
            storePlatform.scriptRejection("api/open/v1/auth/switch-store", data.rejectSwitch)
        page.openOrderFilterSheet()
        if (data.opens)
            tryCompare(page.filterSheet, "opened", true, 5000)
        else
            compare(page.filterSheet.opened, false)
        compare(groupBuyController.zelStoreId, data.current)
        compare(page.transientNoticeMessage, data.notice || "")
    }
}
