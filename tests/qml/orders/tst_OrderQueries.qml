import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The order tab's queries on the real order controller and the fake merchant backend:
// what a page query sends, the deferred refresh, the loading indicator of two quick
// searches, the retry of transient failures and the network monitor, logout and the
// login prompt. Intervals are shortened through the page's properties and the series'
// age comes from the page's clock, so nothing waits real seconds.
PromptTestCase {
    id: testCase

    name: "OrderQueries"
    when: windowShown
    width: 1280
    height: 800

    // 1 March 2024 05:30 local; with the business day starting 06:00, "today" began on 29 February.
    readonly property real morning: new Date(2024, 2, 1, 5, 30).getTime()
    property real clockMs: morning
    readonly property string listPath: "/transaction/list"
    readonly property var terminalList: [
        { id: 1, name: "Till 1", shopId: 12, storeName: "West" },
        { id: 2, name: "Till 2", shopId: 12, storeName: "West" },
        { id: 3, name: "Till 3", shopId: 7, storeName: "East" }
    ]

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.clockMs }
        }
    }

    // The page's first query waits 10 ms for its container here, not the page's 500.
    Component {
        id: quickSettlePageComponent

        CashierPage {
            orderSettleRefreshDelayMs: 10
            width: 1280
            height: 800
            clock: function () { return testCase.clockMs }
        }
    }

    SignalSpy {
        id: finished

        target: orderController
        signalName: "ordersLoadFinished"
    }

    function init() {
        AppPlatform.profile = "windows"
        clockMs = morning
        settingsController.businessDayStartTime = "06:00"
        localNetworkMonitor.online = true
        complaintRoutes.reset()
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [] })
    }

    function cleanup() {
        // Whatever a test left unanswered is answered, so the controller is idle for the next one.
        while (fakeBackend.answerHeld(listPath, { code: 0, data: [] })) {}
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [] })
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        settingsController.businessDayStartTime = ""
        localNetworkMonitor.online = true
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    // The order tab on screen, with the start-up refresh over and no request recorded yet.
    function makePage(component) {
        const page = createTemporaryObject(component || quickSettlePageComponent, testCase)
        verify(page !== null, "the page loads")
        page.terminals = terminalList
        page.activeTab = 1
        // The start-up refresh is asked for on the next turn.
        wait(0)
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !orderController.ordersLoading && !page.orderQueryLoading
        }, 5000, "the page's first refresh is over")
        fakeBackend.clearRequests()
        finished.clear()
        return page
    }

    function listRequests() {
        return fakeBackend.requestsTo(listPath)
    }

    // Query items by name; a repeated name keeps every value in order.
    function queryItems(query) {
        const items = {}
        const parts = String(query).split("&")
        for (let i = 0; i < parts.length; ++i) {
            if (parts[i].length === 0)
                continue
            const separator = parts[i].indexOf("=")
            const name = decodeURIComponent(parts[i].substring(0, separator))
            const value = decodeURIComponent(parts[i].substring(separator + 1))
            items[name] = (items[name] || []).concat([value])
        }
        return items
    }

    function test_pageQueryReachesTheBackend_data() {
        return [
            { tag: "windows, asynchronous load", profile: "windows" },
            { tag: "android, blocking load", profile: "android" }
        ]
    }

    function test_pageQueryReachesTheBackend(data) {
        AppPlatform.profile = data.profile
        logIn()
        const page = makePage()
        compare(page.desktopMode, data.profile === "windows")
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [
            { id: 501, terminalId: 1, payType: "WX", amount: 10, status: 1, createTime: "2024-03-01 05:00:00" },
            { id: 502, terminalId: 2, payType: "ALIPAY", amount: 20, status: 1, createTime: "2024-03-01 05:10:00" }
        ] })
        page.orderShopFilter = "shop:12"
        page.paymentChannelFilter = "wx"
        page.orderSearchText = ""
        page.refreshActiveOrdersWithLoading()
        verify(page.orderQueryLoading)
        compare(page.orderBusyText(), "数据查询中")
        tryCompare(page, "orderQueryLoading", false, 5000)

        const requests = listRequests()
        compare(requests.length, 1)
        compare(requests[0].method, "GET")
        const items = queryItems(requests[0].query)
        compare(items.timeType, ["0"])
        compare(items.stime, ["202402290600"])
        compare(items.etime, ["202403010559"])
        compare(items.terminalList, ["1", "2"], "the terminals of the selected shop, not shop 7's")
        compare(items.id, undefined, "no order number without a search text")
        tryVerify(function () { return page.paymentOrders.length === 1 }, 5000)
        compare(page.paymentOrders.at(0).id, 501, "the channel filter keeps the WeChat order only")
        compare(page.orderRefreshRetryAttempt, 0)
    }

    function test_silentRefreshesFold_data() {
        return [
            { tag: "five silent requests", visible: false },
            { tag: "silent requests during a visible refresh take its indicator", visible: true }
        ]
    }

    function test_silentRefreshesFold(data) {
        logIn()
        const page = makePage()
        let generation = 0
        if (data.visible) {
            page.refreshActiveOrdersWithLoading()
            generation = page.orderQueryGeneration
        }
        // A payment push, a group-buy push, a settings save, a terminal change and another push.
        page.scheduleActiveOrdersRefresh(80)
        page.scheduleActiveOrdersRefresh(80)
        page.scheduleActiveOrdersRefresh()
        page.scheduleActiveOrdersRefresh(80)
        page.scheduleActiveOrdersRefresh()
        compare(page.scheduledOrderQueryGeneration, generation)
        compare(page.deferredOrdersRefreshTimer.interval, 80)
        tryCompare(finished, "count", 1, 5000)
        tryVerify(function () { return !page.deferredOrdersRefreshTimer.running && !orderController.ordersLoading })
        compare(listRequests().length, 1, "one controller call")
        compare(finished.count, 1)
        verify(!page.orderQueryLoading, "the answer ends the adopted indicator")
    }

    function test_twoQuickUserRefreshes_data() {
        return [
            { tag: "the second is answered", answerSecond: true },
            { tag: "the second never comes: the cap ends it", answerSecond: false }
        ]
    }

    function test_twoQuickUserRefreshes(data) {
        logIn()
        const page = makePage()
        fakeBackend.holdRoute("GET", listPath)
        page.refreshActiveOrdersWithLoading("查询中")
        const first = page.orderQueryGeneration
        tryVerify(function () { return fakeBackend.heldCount(listPath) === 1 }, 5000)

        // The second search comes before the first answer; its query is still in its deferral.
        page.orderLoadingRefreshDelayMs = 600000
        page.refreshActiveOrdersWithLoading()
        const second = page.orderQueryGeneration
        verify(second > first)
        compare(page.orderBusyText(), "数据查询中")

        verify(fakeBackend.answerHeld(listPath, { code: 1, msg: "请求超时" }))
        tryCompare(finished, "count", 1, 5000)
        verify(page.orderQueryLoading, "the first answer leaves the second search's indicator on")
        verify(!page.orderRefreshRetryTimer.running, "and arms no retry")
        compare(page.orderRefreshRetryAttempt, 0)

        page.scheduleActiveOrdersRefresh(1, second)
        tryVerify(function () { return fakeBackend.heldCount(listPath) === 1 }, 5000)
        compare(listRequests().length, 2)
        if (data.answerSecond) {
            verify(fakeBackend.answerHeld(listPath, { code: 0, data: [] }))
            tryCompare(page, "orderQueryLoading", false, 5000)
        } else {
            page.orderQueryLoadingTimeoutMs = 200
            tryCompare(page, "orderQueryLoading", false, 5000)
            compare(page.orderQueryGeneration, second, "the cap takes no new generation")
            compare(fakeBackend.heldCount(listPath), 1, "the second answer is still missing")
        }
        compare(page.orderQueryLoadingText, "")
    }

    function test_groupBuyHistoryQuery() {
        logIn()
        const page = makePage()
        fakeBackend.setJsonRoute("GET", "/gdpk/history", { code: 0, data: [
            { id: 31, platform: "meituan", amount: 30, createTime: "2024-03-01 05:00:00" }
        ] })
        page.orderShopFilter = "shop:7"
        page.orderTab = 1
        tryVerify(function () { return !page.deferredOrdersRefreshTimer.running }, 5000)
        tryVerify(function () { return page.groupOrders.length === 1 }, 5000)
        fakeBackend.clearRequests()
        fakeBackend.setJsonRoute("GET", "/gdpk/history", { code: 0, data: [
            { id: 31, platform: "meituan", amount: 30, createTime: "2024-03-01 05:00:00" },
            { id: 32, platform: "douyin", amount: 40, createTime: "2024-03-01 05:10:00" }
        ] })
        page.refreshActiveOrdersWithLoading()
        tryCompare(page, "orderQueryLoading", false, 5000)
        const requests = fakeBackend.requestsTo("/gdpk/history")
        compare(requests.length, 1)
        const items = queryItems(requests[0].query)
        compare(items.shopId, ["7"], "the selected shop only")
        compare(items.stime, ["202402290600"])
        compare(items.etime, ["202403010559"])
        compare(page.groupOrders.map(function (order) { return order.id }), [31, 32])
    }

    function test_intervalDefaults() {
        const page = createTemporaryObject(pageComponent, testCase)
        compare([page.orderRefreshDeferralMs, page.orderLoadingRefreshDelayMs, page.orderRefreshRetryShortMs,
                 page.orderRefreshRetryLongMs, page.orderRefreshRetrySeriesMs, page.orderRefreshNetworkResumeMs,
                 page.orderQueryLoadingTimeoutMs], [80, 120, 5000, 30000, 60000, 100, 65000])
    }

    function test_retryBacksOffAfterASeriesMinute() {
        logIn()
        const page = makePage()
        page.orderRefreshRetryShortMs = 30
        page.orderRefreshRetryLongMs = 70
        fakeBackend.setJsonRoute("GET", listPath, { code: 1, msg: "请求超时" })
        const armed = []
        page.orderRefreshRetryTimer.runningChanged.connect(function () {
            if (!page.orderRefreshRetryTimer.running)
                return
            armed.push(page.orderRefreshRetryTimer.interval)
            // The third failure comes when the series is a minute old.
            if (armed.length === 2)
                testCase.clockMs = testCase.morning + 60000
        })
        page.refreshActiveOrdersWithLoading()
        tryVerify(function () { return armed.length === 3 }, 5000)
        compare(armed, [30, 30, 70])
        compare(page.orderRefreshRetryAttempt, 3)
        compare(page.orderRefreshRetryStartedAt, morning, "the series began with the first failure")
        verify(page.orderQueryLoading, "the indicator stays on while retries run")
        compare(listRequests().length, 3)

        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [] })
        tryCompare(page, "orderQueryLoading", false, 5000)
        compare(listRequests().length, 4)
        compare(page.orderRefreshRetryAttempt, 0, "a success ends the series")
        compare(page.orderRefreshRetryStartedAt, 0)
    }

    function test_whichFailuresRetry_data() {
        return [
            { tag: "request timed out", message: "请求超时", retried: true },
            { tag: "network failure", message: "网络请求失败，请稍后重试", retried: true },
            { tag: "connection refused", message: "Connection refused", retried: true },
            { tag: "bad gateway", message: "Bad Gateway", retried: true },
            { tag: "rejected query", message: "参数错误", retried: false },
            { tag: "signature error", message: "签名校验失败", retried: false }
        ]
    }

    function test_whichFailuresRetry(data) {
        logIn()
        const page = makePage()
        fakeBackend.setJsonRoute("GET", listPath, { code: 1, msg: data.message })
        page.refreshActiveOrdersWithLoading()
        tryCompare(finished, "count", 1, 5000)
        compare(page.activeOrderRefreshErrorMessage(), data.message)
        compare(page.orderRefreshRetryTimer.running, data.retried)
        compare(page.orderRefreshRetryTimer.interval, 5000)
        compare(page.orderQueryLoading, data.retried, "a failure that is not transient ends the indicator")
    }

    function test_networkPausesTheRetry_data() {
        return [
            { tag: "an armed retry stops offline", offlineFirst: false },
            { tag: "a refresh while offline sends nothing", offlineFirst: true }
        ]
    }

    function test_networkPausesTheRetry(data) {
        logIn()
        const page = makePage()
        if (data.offlineFirst) {
            localNetworkMonitor.online = false
            page.refreshActiveOrdersWithLoading()
            tryVerify(function () { return page.orderRefreshWaitingForNetwork }, 5000)
            compare(page.orderRefreshRetryStartedAt, morning)
        } else {
            fakeBackend.setJsonRoute("GET", listPath, { code: 1, msg: "请求超时" })
            page.refreshActiveOrdersWithLoading()
            tryVerify(function () { return page.orderRefreshRetryTimer.running }, 5000)
            localNetworkMonitor.online = false
            verify(page.orderRefreshWaitingForNetwork)
        }
        verify(!page.orderRefreshRetryTimer.running, "no timer runs while offline")
        verify(page.orderQueryLoading)
        const sent = listRequests().length
        compare(sent, data.offlineFirst ? 0 : 1)

        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [] })
        localNetworkMonitor.online = true
        verify(page.orderRefreshRetryTimer.running)
        compare(page.orderRefreshRetryTimer.interval, 100)
        verify(!page.orderRefreshWaitingForNetwork)
        tryCompare(page, "orderQueryLoading", false, 5000)
        compare(listRequests().length, sent + 1)
        compare(page.orderRefreshRetryAttempt, 0)
    }

    function test_logoutEmptiesEveryList() {
        logIn()
        const page = makePage()
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [
            { id: 601, terminalId: 1, payType: "WX", amount: 10, status: 1, createTime: "2024-03-01 05:00:00" }
        ] })
        page.refreshActiveOrdersWithLoading()
        tryCompare(page, "orderQueryLoading", false, 5000)
        page.groupOrders = [{ id: 1, platform: "meituan", amount: 30, createTime: "2024-03-01 05:00:00" }]
        page.zelOrders = [{ orderNo: "Z1" }]
        page.complaintOrders = [{ id: 9 }]
        tryVerify(function () { return !page.orderRowsCacheRefreshPending }, 5000)
        compare(page.filteredPaymentOrderRows.length, 1)
        compare(page.paymentSummaryCache.count, 1)
        compare(page.filteredGroupOrderRows.length, 1)

        // A load in flight when the session ends.
        fakeBackend.holdRoute("GET", listPath)
        page.refreshActiveOrdersWithLoading()
        tryVerify(function () { return fakeBackend.heldCount(listPath) === 1 }, 5000)
        loginController.logout()
        for (const name of ["paymentOrders", "groupOrders", "zelOrders", "complaintOrders", "filteredPaymentOrderRows",
                            "unfilteredPaymentOrderRows", "filteredGroupOrderRows", "unfilteredGroupOrderRows"])
            compare(page[name].length, 0, name)
        compare(page.paymentSummaryCache.count, 0)
        compare(page.paymentSummaryCache.total, 0)
        compare(page.groupSummaryCache.count, 0)
        verify(!page.orderQueryLoading)
        verify(!page.orderRowsCacheRefreshPending)

        verify(fakeBackend.answerHeld(listPath, { code: 1, msg: "请求超时" }))
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        wait(0)
        verify(!page.orderRefreshRetryTimer.running, "the late answer arms nothing")
        verify(!page.orderQueryLoading)
        compare(page.paymentOrders.length, 0)
    }

    // A long list's records live in C++, out of the script collector's sight: once a newer answer
    // has replaced them, the page's lists over them go, and with them a month of orders' memory;
    // the lists shown in their place stay whole.
    function test_replacedLongListIsFreed() {
        logIn()
        const page = makePage()
        const records = []
        for (let i = 0; i < 2500; ++i)
            records.push({ id: 700000 + i, terminalId: 1, payType: "WX", amount: 10, status: 1,
                           createTime: "2024-03-01 05:00:00" })
        const load = function (answer) {
            fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: answer })
            page.refreshActiveOrdersWithLoading()
            tryCompare(page, "orderQueryLoading", false, 5000)
            tryVerify(function () { return !page.orderRowsCacheRefreshPending }, 5000)
        }
        load(records)
        compare(page.paymentOrders.length, 2500)
        compare(page.filteredPaymentOrderRows.length, 2500)
        // Watched through guards, which keep nothing alive and turn null as their object goes.
        const watch = function (rows) {
            const guard = createTemporaryQmlObject("import QtQml; Connections { ignoreUnknownSignals: true }",
                                                   testCase)
            guard.target = rows
            return guard
        }
        const answerList = watch(page.paymentOrders)
        const shownList = watch(page.filteredPaymentOrderRows)

        load(records.slice(0, 3))
        tryVerify(function () { return answerList.target === null && shownList.target === null }, 5000,
                  "the replaced lists were freed")
        compare(page.paymentOrders.length, 3)
        compare(page.filteredPaymentOrderRows.length, 3)
        compare(String(page.filteredPaymentOrderRows.at(0).id), "700000")
    }

    function test_desktopCollectTabQueriesTheCurrentTerminal() {
        logIn()
        const page = makePage()
        // The account's terminals, loaded here unless a load of the page's own is on its way.
        tryVerify(function () {
            if (paymentController.terminalsJson.length === 0)
                paymentController.loadTerminals()
            return paymentController.selectTerminal(2)
        }, 5000, "terminal 2 is the current one")
        page.activeTab = 0
        page.orderTab = 2
        page.desktopHomeDatePreset = "yesterday"
        page.paymentChannelFilter = "wx"
        tryVerify(function () { return !page.deferredOrdersRefreshTimer.running && !orderController.ordersLoading })
        fakeBackend.clearRequests()
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: [
            { id: 701, terminalId: 2, payType: "WX", amount: 10, status: 1, createTime: "2024-02-29 09:00:00" },
            { id: 702, terminalId: 2, payType: "ALIPAY", amount: 20, status: 1, createTime: "2024-02-29 10:00:00" }
        ] })

        // The home panel has no complaint list: the query switches it to payment orders.
        page.refreshActiveOrdersWithLoading()
        tryCompare(page, "orderTab", 0, 5000)
        tryVerify(function () { return listRequests().length === 1 && !orderController.ordersLoading }, 5000)
        verify(complaintRoutes.listCalls().length === 0, "no complaint query from the home panel")
        const items = queryItems(listRequests()[0].query)
        compare(items.terminalList, ["2"], "the collect tab shows the current terminal's orders")
        compare(items.stime, ["202402280600"])
        compare(items.etime, ["202402290559"])
        tryVerify(function () { return page.paymentOrders.length === 2 }, 5000)
        tryCompare(page, "orderQueryLoading", false, 5000)
    }

    function test_answerForAnotherKindIsIgnored() {
        logIn()
        const page = makePage()
        fakeBackend.holdRoute("GET", listPath)
        page.refreshActiveOrdersWithLoading()
        tryVerify(function () { return fakeBackend.heldCount(listPath) === 1 }, 5000)
        page.orderListAccessibilityBrowseActive = true
        page.suppressBottomTabsForOrderScroll = true
        page.orderTab = 2
        verify(!page.orderListAccessibilityBrowseActive && !page.suppressBottomTabsForOrderScroll,
               "a change of kind ends the list browse")
        // The complaint query takes the running indicator and ends it when answered.
        tryCompare(page, "orderQueryLoading", false, 5000)
        compare(complaintRoutes.listCalls(), [{ status: -1 }])

        verify(fakeBackend.answerHeld(listPath, { code: 1, msg: "请求超时" }))
        tryCompare(finished, "count", 1, 5000)
        verify(!page.orderRefreshRetryTimer.running, "the payment answer arms no retry on the complaint list")
        verify(!page.orderQueryLoading)
    }

    function test_sessionIdentityChange_data() {
        return [
            { tag: "windows empties the lists", profile: "windows", cleared: true },
            { tag: "android keeps them", profile: "android", cleared: false }
        ]
    }

    function test_sessionIdentityChange(data) {
        AppPlatform.profile = data.profile
        logIn()
        const page = makePage()
        page.complaintOrders = [{ id: 9 }]
        page.zelOrders = [{ orderNo: "Z1" }]
        // Another account logs in on the running station.
        logIn()
        verify(loginController.authenticated)
        compare(page.complaintOrders.length, data.cleared ? 0 : 1)
        compare(page.zelOrders.length, data.cleared ? 0 : 1)
    }

    function test_storePlatformOrdersNeedTheirLogin() {
        logIn()
        const page = makePage()
        verify(!groupBuyController.zelAuthenticated)
        page.orderTab = 3
        tryVerify(function () { return !page.deferredOrdersRefreshTimer.running }, 5000)
        page.zelAccountSheet.close()
        fakeBackend.clearRequests()
        page.refreshActiveOrdersWithLoading()
        tryCompare(page.zelAccountSheet, "opened", true, 5000)
        tryCompare(page, "orderQueryLoading", false, 5000)
        verify(!page.orderRefreshRetryTimer.running)
        compare(fakeBackend.requests().length, 0, "no request without the store-platform login")
        page.zelAccountSheet.close()
    }

    function test_rowCachesRebuildOncePerTurn() {
        const page = makePage()
        tryVerify(function () { return !page.orderRowsCacheRefreshPending })
        let rebuilds = 0
        page.paymentSummaryCacheChanged.connect(function () { rebuilds += 1 })
        page.paymentOrders = [
            { id: 1, payType: "WX", amount: 10, status: 1, createTime: "2024-03-01 05:00:00" },
            { id: 2, payType: "WX", amount: 60, status: 1, createTime: "2024-03-01 05:10:00" }
        ]
        page.paymentDiscountOnly = false
        page.orderMinAmountText = "50"
        page.groupOrders = [{ id: 31, platform: "meituan", amount: 30, createTime: "2024-03-01 05:00:00" }]
        verify(page.orderRowsCacheRefreshPending)
        verify(page.paymentOrderRowsCacheDirty)
        verify(page.groupOrderRowsCacheDirty)
        compare(page.orderBusyText(), "正在整理订单数据...")
        tryCompare(page, "orderRowsCacheRefreshPending", false)
        compare(rebuilds, 1, "one rebuild for every change of the turn")
        compare(page.filteredPaymentOrderRows.map(function (row) { return row.id }), [2])
        compare(page.unfilteredPaymentOrderRows.length, 2)
        verify(!page.groupOrderRowsCacheDirty)
        compare(page.orderBusyText(), "")
    }

    function test_selectedOrderDetail() {
        logIn()
        const page = makePage()
        fakeBackend.setJsonRoute("GET", "/transaction/77", { code: 0, data: { id: 77, payType: "WX", amount: 12.5 } })
        page.orderActionMessage = "正在更新订单状态"
        page.orderActionError = true
        verify(orderController.loadOrderDetail("77"))
        compare(page.selectedPaymentOrderDetail.amount, 12.5)
        compare(page.selectedPaymentOrderId, "77")
        compare(page.orderActionMessage, "")
        verify(!page.orderActionError)
    }

    function test_applyOrderFilterSheet() {
        logIn()
        const page = makePage()
        page.orderMinAmountText = "50"
        page.orderMaxAmountText = "10"
        page.filterSheet.open()
        tryCompare(page.filterSheet, "opened", true)
        page.applyOrderFilterSheet()
        compare([page.orderMinAmountText, page.orderMaxAmountText], ["10", "50"])
        tryCompare(page.filterSheet, "visible", false)
        verify(page.orderQueryLoading)
        compare(page.deferredOrdersRefreshTimer.interval, 120)
        tryCompare(page, "orderQueryLoading", false, 5000)
        compare(listRequests().length, 1)
    }

    // An applied filter is answered by how many orders the list now holds, told once its rows are
    // in; a query that failed tells no count. The button that keeps the keyboard says only its name.
    function test_appliedFilterTellsTheCount_data() {
        const paid = function (id, amount) {
            return { id: id, terminalId: 1, payType: "WX", amount: amount, status: 1, createTime: "2024-03-01 05:00:00" }
        }
        return [
            { tag: "two orders", reply: { code: 0, data: [paid(501, 10), paid(502, 20)] }, said: "筛选结果：共2笔订单" },
            { tag: "no order", reply: { code: 0, data: [] }, said: "筛选结果：暂无订单数据" },
            { tag: "refused", reply: { code: 500, message: "查询失败" }, said: "" }
        ]
    }

    function test_appliedFilterTellsTheCount(data) {
        logIn()
        const page = makePage()
        fakeBackend.setJsonRoute("GET", listPath, data.reply)
        accessibilityAnnouncer.reset()
        page.filterSheet.open()
        tryCompare(page.filterSheet, "opened", true)
        page.applyOrderFilterSheet()
        tryCompare(page, "orderQueryLoading", false, 5000)
        compare(listRequests().length, 1)
        const counts = function () {
            return accessibilityAnnouncer.announcements.filter(function (text) { return text.indexOf("筛选结果") === 0 })
        }
        if (data.said.length > 0) {
            tryVerify(function () { return counts().length > 0 }, 5000, "the count is told")
            compare(counts(), [data.said])
            return
        }
        tryVerify(function () { return !page.orderRowsCacheRefreshPending }, 5000)
        wait(0)
        compare(counts(), [])
    }

    function test_cancelOrderQueryLoading_data() {
        return [
            { tag: "nothing pending", pending: "none", cancelled: false },
            { tag: "the indicator is on", pending: "loading", cancelled: true },
            { tag: "a retry is armed", pending: "retry", cancelled: true },
            { tag: "waiting for the network", pending: "offline", cancelled: true }
        ]
    }

    function test_cancelOrderQueryLoading(data) {
        logIn()
        const page = makePage()
        page.orderRefreshRetryShortMs = 600000
        if (data.pending === "loading") {
            fakeBackend.holdRoute("GET", listPath)
            page.refreshActiveOrdersWithLoading()
            tryVerify(function () { return fakeBackend.heldCount(listPath) === 1 }, 5000)
        } else if (data.pending === "retry") {
            fakeBackend.setJsonRoute("GET", listPath, { code: 1, msg: "请求超时" })
            page.refreshActiveOrdersWithLoading()
            tryVerify(function () { return page.orderRefreshRetryTimer.running }, 5000)
        } else if (data.pending === "offline") {
            localNetworkMonitor.online = false
            page.scheduleActiveOrdersRefresh(1)
            tryVerify(function () { return page.orderRefreshWaitingForNetwork }, 5000)
        }
        const generation = page.orderQueryGeneration
        compare(page.cancelOrderQueryLoading(), data.cancelled)
        compare(page.orderQueryGeneration, generation + (data.cancelled ? 1 : 0))
        verify(!page.orderQueryLoading)
        verify(!page.orderRefreshRetryTimer.running)
        verify(!page.orderRefreshWaitingForNetwork)
        if (data.pending === "loading") {
            verify(fakeBackend.answerHeld(listPath, { code: 1, msg: "请求超时" }))
            tryCompare(finished, "count", 1, 5000)
            verify(!page.orderRefreshRetryTimer.running, "the cancelled query's answer arms nothing")
        }
        if (data.pending === "offline") {
            localNetworkMonitor.online = true
            verify(!page.orderRefreshRetryTimer.running, "the network's return runs nothing")
        }
    }

    function test_loginInDesktopMode() {
        const page = makePage(pageComponent)
        page.datePreset = "lastMonth"
        page.orderTab = 1
        logIn()
        compare(page.datePreset, "today")
        compare(page.orderTab, 0)
        verify(page.deferredOrdersRefreshTimer.running)
        compare(page.deferredOrdersRefreshTimer.interval, 500)
        tryVerify(function () { return listRequests().length === 1 && !orderController.ordersLoading }, 5000)
    }

    function test_searchInputBlocked() {
        const page = makePage()
        verify(!page.orderSearchNativeInputBlocked())
        page.filterSheet.open()
        tryCompare(page.filterSheet, "opened", true)
        verify(page.orderSearchNativeInputBlocked())
        page.filterSheet.close()
        tryCompare(page.filterSheet, "visible", false)
        page.detailOverlayVisible = true
        verify(page.orderSearchNativeInputBlocked())
        page.detailOverlayVisible = false
        page.terminalSheet.open()
        tryCompare(page.terminalSheet, "opened", true)
        verify(page.orderSearchNativeInputBlocked())
        page.terminalSheet.close()
    }

    function test_withoutLoginNothingIsSent() {
        const page = makePage()
        page.refreshActiveOrdersWithLoading()
        tryCompare(page.loginPromptDialog, "opened", true)
        compare(page.loginPromptMessage, "订单需登陆后查看")
        compare(page.loginPromptAction, "orders")
        verify(!page.orderQueryLoading)
        page.scheduleActiveOrdersRefresh()
        verify(!page.deferredOrdersRefreshTimer.running, "silent refreshes do nothing")
        verify(!page.refreshActiveOrders(0))
        compare(listRequests().length, 0)
        compare(fakeBackend.requests().length, 0, "nothing at all was sent")
    }
}
