import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// Shops of the account's terminals through the page: grouping, the stored store
// order and its moves, the shop filter, the ids the order queries send and the
// one-line filter summary.
PromptTestCase {
    id: testCase

    name: "OrderShops"
    when: windowShown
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
        settingsController.storeOrderKeys = ""
    }

    function cleanup() {
        settingsController.storeOrderKeys = ""
        if (loginController.authenticated)
            loginController.logout()
    }

    function terminal(id, shopId, storeName, extra) {
        return Object.assign({ id: id, shopId: shopId, storeName: storeName }, extra || {})
    }

    function makePage(terminals) {
        const page = createTemporaryObject(pageComponent, testCase)
        page.terminals = terminals
        // The order tab, where the shop filter decides the query.
        page.activeTab = 1
        return page
    }

    function keysOf(groups) {
        return groups.map(function (group) { return group.key })
    }

    function test_groups() {
        const page = makePage([terminal("1", 12, "West", { authCode: "A1" }), terminal("2", "12", "West ",
                               { AuthCode: "A1" }), terminal("3", 0, "East"), terminal("", 9, "No id"),
                               terminal("1", 12, "West")])
        const groups = page.orderShopGroups()
        compare(keysOf(groups), ["shop:12", "name:East"])
        compare(groups[0].name, "West")
        compare(groups[0].terminalIds, ["1", "2"])
        compare(groups[0].shopIds, [12])
        compare(groups[0].paymentAuthCodes, ["A1"])
        compare(groups[1].shopIds, [])
        compare(groups[1].sourceIndex, 1)
        verify(page.storeFilterEnabled())
        const choices = page.availableOrderShops()
        compare(choices.map(function (choice) { return choice.key }), ["all", "shop:12", "name:East"])
        compare(choices[0].name, "全部门店")
        compare(choices[0].shopId, undefined)
        compare(choices[1].shopId, 12)
        compare(choices[2].shopId, 0)
    }

    function test_terminalReaders_data() {
        return [
            { tag: "shop from display name", terminal: { id: 4, displayName: "Central - Till 1" }, shop: "Central",
              key: "name:Central" },
            { tag: "no separator is an unknown shop", terminal: { Id: "5", name: "Till 2" }, shop: "未知门店",
              key: "terminal:5" },
            { tag: "shop id text", terminal: { terminalId: "6", ShopId: "31", ShopName: "S" }, shop: "S", key: "shop:31" },
            { tag: "negative shop id", terminal: { id: 7, shopId: -2, merchantName: " M " }, shop: "M", key: "name:M" },
            { tag: "zero id and no shop", terminal: { id: "0", name: "x" }, shop: "未知门店", key: "" }
        ]
    }

    function test_terminalReaders(data) {
        const page = makePage([])
        compare(page.terminalShopName(data.terminal), data.shop)
        compare(page.terminalShopKey(data.terminal), data.key)
    }

    function test_currentTerminalStandsInWhenNoneLoaded() {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号", shopId: 5, shopName: "演示门店", authCode: "P9" }] })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        paymentController.loadTerminals()
        verify(paymentController.selectTerminalText("9"))
        const page = makePage([])
        const groups = page.orderShopGroups()
        compare(groups.length, 1)
        compare(groups[0].key, "shop:5")
        compare(groups[0].name, page.currentStoreName())
        compare(groups[0].shopIds, [5])
        compare(groups[0].terminalIds, ["9"])
        compare(groups[0].paymentAuthCodes, [])
        // With its record loaded the current terminal's code comes along.
        page.terminals = [{ id: 9, authCode: "P9" }]
        compare(page.currentTerminalObject().authCode, "P9")
    }

    function test_storedOrder_data() {
        return [
            { tag: "json array", setting: '["shop:7","shop:3"]', keys: ["shop:7", "shop:3"],
              order: ["shop:7", "shop:3", "shop:9"] },
            { tag: "bar separated", setting: " shop:9| shop:3 |shop:9|", keys: ["shop:9", "shop:3"],
              order: ["shop:9", "shop:3", "shop:7"] },
            { tag: "empty array", setting: "[ ]", keys: [], order: ["shop:3", "shop:9", "shop:7"] },
            { tag: "json object is no order", setting: '{"a":1}', keys: [], order: ["shop:3", "shop:9", "shop:7"] }
        ]
    }

    function test_storedOrder(data) {
        settingsController.storeOrderKeys = data.setting
        const page = makePage([terminal("1", 3, "Three"), terminal("2", 9, "Nine"), terminal("3", 7, "Seven")])
        compare(page.storeOrderKeyList(), data.keys)
        compare(keysOf(page.orderShopGroups()), data.order)
        compare(page.storeOrderIndexForKey("shop:nowhere"), 1000000)
    }

    function test_moves() {
        const page = makePage([terminal("1", 3, "Three"), terminal("2", 9, "Nine"), terminal("3", 7, "Seven")])
        page.moveStoreOrder("shop:3", "up")
        page.moveStoreOrder("shop:7", "down")
        page.moveStoreOrder("shop:7", "sideways")
        page.moveStoreOrder("shop:1", "top")
        compare(settingsController.storeOrderKeys, "")
        compare(page.selectedStoreOrderKey, "")

        page.moveStoreOrder("shop:7", "top")
        compare(settingsController.storeOrderKeys, '["shop:7","shop:3","shop:9"]')
        compare(page.selectedStoreOrderKey, "shop:7")
        page.moveStoreOrder("shop:3", "down")
        compare(settingsController.storeOrderKeys, '["shop:7","shop:9","shop:3"]')
        page.moveStoreOrder("shop:7", "bottom")
        compare(keysOf(page.orderShopGroups()), ["shop:9", "shop:3", "shop:7"])
        const groups = page.orderShopGroups()
        compare(page.storeOrderPositionText(groups, 0), "第1个，下面是Three")
        compare(page.storeOrderPositionText(groups, 1), "第2个，上面是Nine，下面是Seven")
        compare(page.storeOrderPositionText(groups, 2), "第3个，上面是Three")

        page.saveStoreOrderKeys([" shop:3 ", "", "shop:3", "shop:9"])
        compare(settingsController.storeOrderKeys, '["shop:3","shop:9"]')
        page.resetStoreOrder()
        compare(settingsController.storeOrderKeys, "")
        compare(page.selectedStoreOrderKey, "")
        compare(keysOf(page.orderShopGroups()), ["shop:3", "shop:9", "shop:7"])
    }

    // A new store order asks the backend for the active list again, its terminals in the new order.
    function test_storeOrderChangeQueriesAgain() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        const page = makePage([terminal("1", 3, "Three"), terminal("2", 9, "Nine")])
        fakeBackend.clearRequests()
        function queried(terminals) {
            return fakeBackend.requestsTo("/transaction/list").some(function (request) {
                return String(request.query).indexOf(terminals) >= 0
            })
        }
        page.moveStoreOrder("shop:9", "top")
        tryVerify(function () { return queried("terminalList=2&terminalList=1") }, 5000)
        page.resetStoreOrder()
        tryVerify(function () { return queried("terminalList=1&terminalList=2") }, 5000)
    }

    function test_shopFilter() {
        const page = makePage([terminal("1", 3, "Three"), terminal("2", 9, "Nine"), terminal("3", 7, "Seven"),
                               terminal("4", 0, "East")])
        verify(page.orderShopFilterIsAll())
        verify(page.orderShopSelected("all"))
        page.toggleOrderShopFilter("shop:7")
        page.toggleOrderShopFilter("shop:3")
        // Kept in group order, not in click order.
        compare(page.orderShopFilter, "shop:3|shop:7")
        compare(page.selectedOrderShopName(), "已选2家门店")
        compare(page.orderTerminalIds(), ["1", "3"])
        verify(!page.orderShopSelected("all"))
        page.toggleOrderShopFilter("shop:3")
        compare(page.selectedOrderShopName(), "Seven")
        page.toggleOrderShopFilter("shop:7")
        compare(page.orderShopFilter, "all")
        compare(page.selectedOrderShopName(), "全部门店")
        page.toggleOrderShopFilter("shop:gone")
        compare(page.orderShopFilter, "all")

        page.orderShopFilter = "shop:9|all|shop:7|shop:9"
        compare(page.selectedOrderShopKeys(), ["shop:9", "shop:7"])
        // A reload that drops one selected shop keeps the other; dropping both returns to all.
        page.terminals = [terminal("1", 3, "Three"), terminal("3", 7, "Seven")]
        page.resetInvalidOrderShopFilter()
        compare(page.orderShopFilter, "shop:7")
        page.terminals = [terminal("1", 3, "Three"), terminal("4", 0, "East")]
        page.resetInvalidOrderShopFilter()
        compare(page.orderShopFilter, "all")
        page.orderShopFilter = "name:East"
        page.terminals = [terminal("4", 0, "East")]
        page.resetInvalidOrderShopFilter()
        compare(page.orderShopFilter, "all")
        // One shop names the summary even when the filter is all.
        compare(page.selectedOrderShopName(), "East")
    }

    function test_queryIds() {
        const page = makePage([terminal("1", 3, "Three"), terminal("2", 3, "Three"), terminal("4", 0, "East")])
        compare(page.orderTerminalIds(), ["1", "2", "4"])
        compare(page.orderShopIds(), [3])
        page.orderShopFilter = "name:East"
        compare(page.orderTerminalIds(), ["4"])
        compare(page.orderShopIds(), [])
        // Only the Windows desktop collect tab narrows the query to the current terminal.
        page.activeTab = 0
        AppPlatform.profile = "android"
        compare(page.orderTerminalIds(), ["4"])
    }

    function test_collectTabUsesTheCurrentTerminal() {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号", shopId: 5, shopName: "演示门店" }] })
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        paymentController.loadTerminals()
        verify(paymentController.selectTerminalText("9"))
        const page = makePage([terminal("1", 3, "Three"), terminal("4", 0, "East")])
        page.orderShopFilter = "shop:3"
        page.activeTab = 0
        compare(page.orderTerminalIds(), ["9"])
        compare(page.orderShopIds(), [5])
        page.activeTab = 1
        compare(page.orderTerminalIds(), ["1"])
        compare(page.orderShopIds(), [3])
        page.terminals = []
        page.orderShopFilter = "all"
        compare(page.orderTerminalIds(), ["9"])
        compare(page.orderShopIds(), [5])
    }

    function test_summary_data() {
        return [
            { tag: "payment orders", tab: 0, set: { paymentChannelFilter: "wx", paymentDiscountOnly: true,
                                                    orderMinAmountText: "50", orderMaxAmountText: "10",
                                                    datePreset: "yesterday" },
              text: "shop，微信，有优惠，金额10至50元，昨日" },
            { tag: "payment orders unfiltered", tab: 0, set: { paymentChannelFilter: "other", datePreset: "week" },
              text: "shop，全部通道，全部订单，当日" },
            { tag: "refund only", tab: 0, set: { paymentRefundOnly: true, datePreset: "custom" },
              text: "shop，全部通道，有退款，自定义" },
            { tag: "group-buy", tab: 1, set: { groupPlatformFilter: "dy", groupStatusFilter: "revoked",
                                               orderMaxAmountText: "200", datePreset: "lastMonth" },
              text: "shop，抖音，已撤销，金额不高于200元，上月" },
            { tag: "store platform", tab: 3, set: { zelDeliveryModeFilter: "code", zelVerifyStatusFilter: "partial_verified",
                                                    zelAfterSaleStatusFilter: "x", datePreset: "beforeLastMonth" },
              text: "shop，自动发码，部分核销，全部售后，前月" },
            { tag: "complaints", tab: 2, set: { complaintStatusFilter: 11 }, text: "用户撤诉" }
        ]
    }

    function test_summary(data) {
        const page = makePage([terminal("1", 4, "shop")])
        page.orderTab = data.tab
        for (const name in data.set)
            page[name] = data.set[name]
        compare(page.filterSummaryText(), data.text)
    }

    function test_resetFilters() {
        const page = makePage([terminal("1", 3, "Three"), terminal("2", 9, "Nine")])
        function dirty() {
            page.orderShopFilter = "shop:9"
            page.datePreset = "yesterday"
            page.customStartTime = "202401010000"
            page.orderMinAmountText = "5"
            page.paymentChannelFilter = "wx"
            page.paymentRefundOnly = true
            page.groupPlatformFilter = "mt"
            page.complaintStatusFilter = 2
        }
        dirty()
        page.orderTab = 2
        page.resetCurrentOrderFilterDraft()
        compare(page.complaintStatusFilter, -1)
        compare(page.orderShopFilter, "shop:9")
        compare(page.datePreset, "yesterday")
        compare(page.orderMinAmountText, "5")

        dirty()
        page.orderTab = 1
        page.resetCurrentOrderFilterDraft()
        compare(page.orderShopFilter, "all")
        compare(page.datePreset, "today")
        compare(page.customStartTime, "")
        compare(page.orderMinAmountText, "")
        compare(page.groupPlatformFilter, "all")
        compare(page.paymentChannelFilter, "wx")
        compare(page.complaintStatusFilter, 2)

        page.orderTab = 0
        page.resetCurrentOrderFilterDraft()
        compare(page.paymentChannelFilter, "all")
        verify(!page.paymentRefundOnly)
    }
}
