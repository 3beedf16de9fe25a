import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The shop-name retry of the group-buy detail on the desktop: the real missing-history lookup of
// the group-buy controller against the fake merchant backend, stepped by the page's retry timer.
// A step's expiry is run by the test (the timer's own signal), so no test waits for its delay.
PromptTestCase {
    id: testCase

    name: "GroupOrderStoreRetry"
    when: windowShown
    width: 1280
    height: 800

    property real now: Math.floor(Date.now() / 1000) * 1000
    readonly property string historyPath: "/gdpk/history"
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" },
                                         { id: 2, name: "Till 2", shopId: 13, storeName: "East" }]

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
            clock: function () { return testCase.now }
        }
    }

    SignalSpy {
        id: finishedSpy

        target: groupBuyController
        signalName: "missingHistoryStoreFinished"
    }

    function pad(value) {
        return (value < 10 ? "0" : "") + value
    }

    function timeText(ms) {
        const d = new Date(ms)
        return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()) + " " + pad(d.getHours()) + ":"
                + pad(d.getMinutes()) + ":" + pad(d.getSeconds())
    }

    // A verification that arrived without its shop name.
    function record(changes) {
        const row = { Id: 601, OrderId: "GB-601", Code: "600600600600", Type: 2, DealTitle: "单人餐", OrderAmount: 30,
                      UseTime: timeText(now - 60000), Status: 0, ShopId: 13 }
        for (const key in changes) {
            if (changes[key] === undefined || changes[key] === null)
                delete row[key]
            else
                row[key] = changes[key]
        }
        return row
    }

    function setHistory(rows) {
        fakeBackend.setJsonRoute("GET", historyPath, { code: 0, data: rows })
    }

    function init() {
        AppPlatform.profile = "windows"
        now = Math.floor(Date.now() / 1000) * 1000
        localNetworkMonitor.online = true
        fakeBackend.restoreDemoRoutes()
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        setHistory([record({})])
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        finishedSpy.clear()
    }

    function cleanup() {
        groupBuyController.cancelMissingHistoryStoreLookup()
        tryVerify(function () { return !groupBuyController.historyLoading }, 5000)
        localNetworkMonitor.online = true
        if (loginController.authenticated)
            loginController.logout()
    }

    function makePage() {
        fakeBackend.clearRequests()
        // Made on the group-buy list: the collect tab is never made.
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem,
                                           { terminals: terminalList, orderTab: 1, activeTab: 1 })
        verify(page !== null, "the page loads")
        // The page's own first load waits half a second for its container; this test's page has its size.
        wait(0)
        page.scheduleActiveOrdersRefresh(1)
        tryVerify(function () {
            return fakeBackend.requestsTo(historyPath).length > 0 && !page.deferredOrdersRefreshTimer.running
                    && !groupBuyController.historyLoading
        }, 5000, "the list is loaded")
        compare(page.groupOrders.length, 2, "each shop's answer holds the record")
        fakeBackend.clearRequests()
        return page
    }

    function storeRow(page) {
        const items = page.groupDetailItems()
        for (const item of items) {
            if (item.type === "row" && item.label === "门店")
                return item.value
        }
        return ""
    }

    // Opens the detail; the first step is scheduled on the next event-loop turn.
    function openDetail(page) {
        page.openGroupOrderDetail(page.groupOrders[0])
        tryCompare(page.groupOrderDetailSheet, "opened", true)
        wait(0)
    }

    // Whether the controller runs a missing-shop lookup: with one running, another request starts
    // nothing and is accepted; with none, a request without shops is refused.
    function lookupRunning() {
        return groupBuyController.fetchMissingHistoryStoreAsync([], 0, "", "", "", 1000) === true
    }

    // Runs the waiting step now, as its expiry would; `asked` tells whether it started a lookup.
    function expireStep(page) {
        const timer = page.groupOrderStoreRetryTimer
        verify(timer.running, "a step is waiting")
        timer.stop()
        const finished = finishedSpy.count
        timer.triggered()
        return { asked: lookupRunning() || finishedSpy.count > finished, finished: finished }
    }

    function waitForLookupEnd(page, before) {
        tryVerify(function () { return finishedSpy.count > before }, 5000, "the lookup ends")
    }

    function test_stepsStopAfterSix() {
        const page = makePage()
        openDetail(page)
        const timer = page.groupOrderStoreRetryTimer
        const delays = []
        for (let step = 0; step < 6; ++step) {
            verify(timer.running, "step " + (step + 1) + " is scheduled")
            delays.push(timer.interval)
            compare(page.groupOrderStoreRetryAttempt, step + 1)
            const run = expireStep(page)
            waitForLookupEnd(page, run.finished)
        }
        compare(delays, [200, 800, 1600, 3200, 6400, 12000])
        verify(!timer.running, "no seventh step")
        compare(page.groupOrderStoreRetryAttempt, 6)
        const lookups = fakeBackend.requestsTo(historyPath)
        compare(lookups.length, 6, "one lookup a step")
        for (const request of lookups) {
            verify(request.query.indexOf("shopId=13") >= 0, "the record's own shop: " + request.query)
            verify(request.query.indexOf("id=601") >= 0, "the record's order id: " + request.query)
        }
        compare(storeRow(page), "正在重新获取门店信息", "the row keeps saying so after the retry gave up")
        // Opening the detail again starts a new series.
        openDetail(page)
        verify(timer.running)
        compare(timer.interval, 200)
        compare(page.groupOrderStoreRetryAttempt, 1)
    }

    function test_recordWithoutShopIdAsksEveryShop() {
        setHistory([record({ ShopId: null })])
        const page = makePage()
        openDetail(page)
        const run = expireStep(page)
        waitForLookupEnd(page, run.finished)
        const queries = fakeBackend.requestsTo(historyPath).map(function (request) { return request.query })
        compare(queries.length, 2, "one query a shop")
        verify(queries[0].indexOf("shopId=12") >= 0 && queries[1].indexOf("shopId=13") >= 0, JSON.stringify(queries))
    }

    function test_budgetOfSixtySeconds_data() {
        return [
            { tag: "inside the minute", elapsed: 59000, asked: true },
            { tag: "exactly 60 s", elapsed: 60000, asked: false },
            { tag: "past it", elapsed: 75000, asked: false }
        ]
    }

    function test_budgetOfSixtySeconds(data) {
        const page = makePage()
        openDetail(page)
        const timer = page.groupOrderStoreRetryTimer
        const start = page.groupOrderStoreRetryStartedAt
        compare(start, now, "the first step starts the minute")
        now += data.elapsed
        const run = expireStep(page)
        compare(run.asked, data.asked)
        if (data.asked) {
            waitForLookupEnd(page, run.finished)
            verify(timer.running, "the next step inside the minute")
            now = start + 60000
            verify(!expireStep(page).asked, "no lookup once the minute is over")
        }
        verify(!timer.running, "the retry gave up")
        // The end of a lookup schedules nothing more either.
        page.scheduleGroupOrderStoreRetry()
        verify(!timer.running)
        compare(storeRow(page), "正在重新获取门店信息")
    }

    function test_offlineOpeningWaitsForTheNetwork() {
        const page = makePage()
        localNetworkMonitor.online = false
        openDetail(page)
        const timer = page.groupOrderStoreRetryTimer
        verify(!timer.running, "nothing scheduled while offline")
        compare(page.groupOrderStoreRetryAttempt, 0)
        localNetworkMonitor.online = true
        verify(timer.running, "the network's return starts the retry")
        compare(timer.interval, 200)
        compare(page.groupOrderStoreRetryAttempt, 1)
    }

    function test_offlineStepSendsNothingAndResumesOnline() {
        const page = makePage()
        openDetail(page)
        localNetworkMonitor.online = false
        const run = expireStep(page)
        verify(!run.asked, "no lookup while offline")
        verify(!page.groupOrderStoreRetryTimer.running)
        localNetworkMonitor.online = true
        verify(page.groupOrderStoreRetryTimer.running)
        compare(page.groupOrderStoreRetryTimer.interval, 800, "the series goes on where it stopped")
        compare(page.groupOrderStoreRetryAttempt, 2)
    }

    function test_networkReturnWithTheDetailClosedStartsNothing() {
        const page = makePage()
        openDetail(page)
        page.groupOrderDetailSheet.close()
        tryCompare(page.groupOrderDetailSheet, "opened", false)
        page.groupOrderStoreRetryTimer.stop()
        localNetworkMonitor.online = false
        localNetworkMonitor.online = true
        verify(!page.groupOrderStoreRetryTimer.running)
        // The step of a closed detail resets the series.
        page.groupOrderStoreRetryTimer.triggered()
        compare(page.groupOrderStoreRetryAttempt, 0)
        compare(page.groupOrderStoreRetryStartedAt, 0)
        compare(fakeBackend.requestsTo(historyPath).length, 0)
    }

    function test_nameArrivingEndsTheRetry() {
        const page = makePage()
        openDetail(page)
        setHistory([record({ Id: 999, Code: "1" }), record({ ShopName: "东门店", Count: 1 })])
        const run = expireStep(page)
        tryVerify(function () { return page.groupOrderStoreName() === "东门店" }, 5000)
        compare(storeRow(page), "东门店")
        verify(!page.groupOrderStoreRetryTimer.running)
        compare(page.groupOrderStoreRetryAttempt, 0)
        compare(page.groupOrderStoreRetryStartedAt, 0)
        // The cancelled lookup sends no finish notice and so schedules nothing more.
        wait(50)
        compare(finishedSpy.count, run.finished)
        verify(!page.groupOrderStoreRetryTimer.running)
    }

    // While the list's own history load runs, the step waits for it without counting.
    function test_runningListLoadDelaysTheStep() {
        const page = makePage()
        openDetail(page)
        fakeBackend.holdRoute("GET", historyPath)
        page.refreshActiveOrders()
        tryVerify(function () { return fakeBackend.heldCount(historyPath) === 1 }, 5000, "the list's query waits")
        verify(groupBuyController.historyLoading)
        now += 59500
        const run = expireStep(page)
        verify(!run.asked, "no lookup beside the list's load")
        verify(page.groupOrderStoreRetryTimer.running)
        compare(page.groupOrderStoreRetryTimer.interval, 500, "at most the time left")
        compare(page.groupOrderStoreRetryAttempt, 1, "the wait is no step")
        // The list asks its two shops one after the other.
        verify(fakeBackend.answerHeld(historyPath, { code: 0, data: [record({})] }))
        tryVerify(function () { return fakeBackend.heldCount(historyPath) === 1 }, 5000)
        verify(fakeBackend.answerHeld(historyPath, { code: 0, data: [record({})] }))
        tryVerify(function () { return !groupBuyController.historyLoading }, 5000)
        compare(fakeBackend.heldCount(historyPath), 0)
    }

    // Elsewhere than on the desktop the retry reloads the whole history and never gives up.
    function test_otherPlatformsKeepRetrying() {
        AppPlatform.profile = "macos"
        const page = makePage()
        openDetail(page)
        const timer = page.groupOrderStoreRetryTimer
        page.groupOrderStoreRetryAttempt = 6
        now += 120000
        page.scheduleGroupOrderStoreRetry()
        verify(timer.running)
        compare(timer.interval, 12000)
        setHistory([record({ ShopName: "东门店" })])
        timer.stop()
        timer.triggered()
        compare(fakeBackend.requestsTo(historyPath).length, 2, "one blocking history query a shop")
        compare(page.groupOrderStoreName(), "东门店")
        verify(!timer.running)
        compare(page.groupOrderStoreRetryAttempt, 0)
    }
}
