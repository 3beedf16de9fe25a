import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The mobile order list's viewport across model, count and kind changes on the page's clock,
// and its phone-only paths against the scripted Android accessibility layer: the pinned
// header, the queued scroll gestures, the forward-scroll report and the search field that
// stays read-only in touch exploration until the user activates it.
PromptTestCase {
    id: testCase

    // A wait on the fake backend's answer or what follows it: a query takes seconds under the
    // sanitizer on a busy machine, so the bound is one that only a hang reaches.
    readonly property int roundTripMs: 120000

    name: "MobileOrderListBrowsing"
    when: windowShown
    width: 800
    height: 900

    property double now: new Date(2024, 3, 1, 10, 30).getTime()
    readonly property string listPath: "/transaction/list"
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    // Thirty orders, a minute apart, newest first once sorted: far more than one screen.
    function manyOrders(count) {
        const orders = []
        for (let i = 0; i < count; ++i) {
            const minute = 59 - i
            orders.push({ id: "M" + i, payType: "WX", amount: 10 + i, status: 1,
                          createTime: "2024-04-01 09:" + (minute < 10 ? "0" : "") + minute + ":00",
                          payTime: "2024-04-01 09:" + (minute < 10 ? "0" : "") + minute + ":05", cashier: "Lin" })
        }
        return orders
    }

    Component {
        id: pageComponent

        CashierPage {
            // A tab's query waits 10 ms for more changes here, not the page's 120.
            orderLoadingRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            height: 900
            clock: function () { return testCase.now }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        androidAccessibilityInput.reset()
        now = new Date(2024, 3, 1, 10, 30).getTime()
        settingsController.businessDayStartTime = "06:00"
        localNetworkMonitor.online = true
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: manyOrders(30) })
        fakeBackend.setJsonRoute("GET", "/gdpk/history", { code: 0, data: [
            { id: 41, platform: "meituan", amount: 30, code: "1188", createTime: "2024-04-01 09:10:00" },
            { id: 42, platform: "douyin", amount: 20, code: "7000", createTime: "2024-04-01 08:10:00" }
        ] })
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, roundTripMs)
        if (loginController.authenticated)
            loginController.logout()
        settingsController.businessDayStartTime = ""
        androidAccessibilityInput.reset()
        AppPlatform.profile = "windows"
        wait(0)
    }

    function settled(page) {
        return !page.deferredOrdersRefreshTimer.running && !orderController.ordersLoading && !page.orderQueryLoading
                && !page.orderRowsCacheRefreshPending
    }

    // On a phone the screen reader's touch exploration comes from the scripted layer.
    function makePage(android, touchMode) {
        if (android) {
            AppPlatform.profile = "android"
            androidAccessibilityInput.touchModeActive = touchMode === true
            androidAccessibilityInput.touchModeEnabled = touchMode === true
        }
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem, { width: 480 })
        verify(page !== null)
        if (android)
            tryCompare(page, "liveScreenReaderTouchModeEnabled", touchMode === true)
        page.terminals = terminalList
        page.activeTab = 1
        const list = page.narrowShell.ordersTab.ordersListView
        tryVerify(function () { return settled(page) }, roundTripMs, "the first query is over")
        tryCompare(list, "count", 30, roundTripMs)
        waitForFrame(list)
        return page
    }

    function listOf(page) {
        return page.narrowShell.ordersTab.ordersListView
    }

    // The rows again as a new array: a new model from the page's point of view.
    function renewModel(page, count) {
        page.filteredPaymentOrderRows = page.filteredPaymentOrderRows.slice(0, count)
    }

    // --- viewport -------------------------------------------------------------------------------

    function test_modelChangeReturnsToTheTop() {
        const page = makePage(false)
        const list = listOf(page)
        list.contentY = 900
        renewModel(page, 30)
        compare(list.contentY, page.mobileDetailListMinY(list), "back at the top")
        verify(list.contentY < 0, "the top shows the list's own header")
        compare(list.lastAccessibilityFocusIndex, -1)
    }

    function test_dragKeepsTheOffset_data() {
        return [
            { tag: "a drag a second ago", elapsed: 1000, keeps: true },
            { tag: "a drag 1799 ms ago", elapsed: 1799, keeps: true },
            { tag: "a drag 1800 ms ago", elapsed: 1800, keeps: false }
        ]
    }

    function test_dragKeepsTheOffset(data) {
        const page = makePage(false)
        const list = listOf(page)
        list.contentY = 1200
        // A drag only: released without speed, so no flick takes its longer window.
        list.maximumFlickVelocity = 0
        const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"dragStarted\" }", testCase)
        spy.target = list
        mouseDrag(list, list.width / 2, list.height / 2, 0, -120, Qt.LeftButton, Qt.NoModifier, 30)
        compare(spy.count, 1, "the user dragged the list")
        tryVerify(function () { return !list.moving }, roundTripMs)
        const dragged = list.contentY
        verify(dragged > 1200)
        now += data.elapsed
        // Ten rows are left: the old offset is past the new end and is clamped to it.
        renewModel(page, 10)
        if (data.keeps) {
            compare(list.contentY, page.mobileDetailListMaxY(list), "kept, clamped to the shorter list")
            verify(list.contentY > page.mobileDetailListMinY(list))
        } else {
            compare(list.contentY, page.mobileDetailListMinY(list))
        }
    }

    function test_topLockKeepsTheFirstRow() {
        const page = makePage(false)
        const list = listOf(page)
        page.requestOrderListTopLock(10000)
        list.contentY = 900
        list.currentIndex = 6
        renewModel(page, 20)
        compare(list.currentIndex, 0, "the first row is current")
        compare(list.contentY, page.mobileDetailListMinY(list))
        list.currentIndex = 4
        renewModel(page, 20)
        compare(list.currentIndex, 0)
        // Once the lock is over, the current row stays where the user put it.
        now += 10000
        list.currentIndex = 4
        renewModel(page, 20)
        compare(list.currentIndex, 4)
    }

    function test_kindChangeStartsAtTheFirstRow() {
        const page = makePage(false)
        const list = listOf(page)
        list.contentY = 700
        list.currentIndex = 7
        list.lastAccessibilityFocusIndex = 7
        list.lastAccessibilityOrderKind = 0
        page.orderTab = 1
        compare(list.lastAccessibilityFocusIndex, -1)
        compare(list.lastAccessibilityOrderKind, 1)
        tryVerify(function () { return settled(page) && list.count === 2 }, roundTripMs)
        tryCompare(list, "currentIndex", 0)
        compare(list.contentY, page.mobileDetailListMinY(list))
        compare(list.lastAccessibilityFocusIndex, -1)
    }

    // --- Android --------------------------------------------------------------------------------

    function test_headerPlacement_data() {
        return [{ tag: "desktop window", android: false }, { tag: "phone", android: true }]
    }

    function test_headerPlacement(data) {
        const page = makePage(data.android, false)
        const tab = page.narrowShell.ordersTab
        compare(tab.ordersA11yHeader.visible, data.android, "pinned on a phone only")
        compare(tab.ordersColumn.visible, !data.android, "else it scrolls with the rows")
        if (data.android) {
            compare(tab.ordersColumn.height, 0)
            verify(!tab.ordersColumn.enabled && tab.ordersColumn.Accessible.ignored)
            compare(tab.ordersA11yHeader.spacing, 6)
        } else {
            const list = tab.ordersListView
            list.contentY = 600
            verify(tab.ordersColumn.mapToItem(list, 0, 0).y < 0, "the header went up with the rows")
        }
    }

    function test_queuedScrollPagesTheList_data() {
        return [{ tag: "forward", direction: 1 }, { tag: "back", direction: -1 }]
    }

    function test_queuedScrollPagesTheList(data) {
        const page = makePage(true, true)
        const tab = page.narrowShell.ordersTab
        const list = listOf(page)
        verify(tab.pendingScrollTimer.running, "the poll runs on the phone's orders tab")
        compare(tab.pendingScrollTimer.interval, 40)
        if (data.direction < 0)
            list.contentY = 1200
        const before = list.contentY
        androidAccessibilityInput.orderListScrollDirections = [data.direction]
        tryVerify(function () { return data.direction > 0 ? list.contentY > before : list.contentY < before }, 3000,
                  "the list paged")
        compare(androidAccessibilityInput.orderListScrollDirections.length, 0, "the gesture was taken")
        const step = Math.round(Math.max(160, list.height * 0.42))
        compare(Math.abs(list.contentY - before), step)
        page.activeTab = 0
        verify(!tab.pendingScrollTimer.running, "no poll off the orders tab")
    }

    function test_pollIdleOffThePhone() {
        const page = makePage(false)
        verify(!page.narrowShell.ordersTab.pendingScrollTimer.running)
    }

    function test_forwardStateReachesTheLayerOncePerChange() {
        const page = makePage(true, true)
        const list = listOf(page)
        tryVerify(function () { return page.orderListHasForwardScroll }, 3000)
        const states = function () {
            return androidAccessibilityInput.callsNamed("orderListState").map(function (call) { return call.args[0] })
        }
        tryVerify(function () { return states().length > 0 && states()[states().length - 1] === true }, 3000)
        const before = states().length
        for (let y = 100; y <= 600; y += 100)
            list.contentY = y
        compare(states().length, before, "scrolling within the list changes nothing")
        list.contentY = page.mobileDetailListMaxY(list)
        verify(!page.orderListHasForwardScroll)
        list.contentY = page.mobileDetailListMaxY(list) - 1
        compare(states().slice(before), [false], "once at the end")
        list.contentY = 0
        compare(states().slice(before), [false, true], "once on the way back")
    }

    function test_searchFieldInTouchMode_data() {
        return [
            { tag: "reader's activation", touchMode: true, activate: "reader" },
            { tag: "finger press", touchMode: true, activate: "finger" },
            { tag: "no touch exploration", touchMode: false }
        ]
    }

    function test_searchFieldInTouchMode(data) {
        const page = makePage(true, data.touchMode)
        const field = page.narrowShell.ordersTab.ordersA11yHeader.searchField
        verify(field.visible)
        field.forceActiveFocus(Qt.TabFocusReason)
        verify(field.activeFocus)
        compare(field.readOnly, data.touchMode, "swipe focus leaves the field read-only in touch mode")
        if (!data.touchMode)
            return
        keyClick(Qt.Key_7)
        compare(field.text, "", "a read-only field takes no typing")
        compare(page.orderSearchText, "")
        if (data.activate === "reader")
            field.Accessible.pressAction()
        else
            mousePress(field, field.width / 2, field.height / 2)
        verify(field.editingActivated)
        verify(!field.readOnly, "editable once activated")
        if (data.activate === "finger")
            mouseRelease(field, field.width / 2, field.height / 2)
        tryVerify(function () { return field.activeFocus })
        // Leaving the field makes it read-only again for the next swipe.
        listOf(page).forceActiveFocus(Qt.TabFocusReason)
        verify(!field.editingActivated && field.readOnly)
    }

    // The search box of the pinned header is the platform's own text box on a phone.
    function test_nativeSearchInput() {
        const page = makePage(true, false)
        const tab = page.narrowShell.ordersTab
        const binder = tab.mobileA11yOrderSearchNativeInput
        tryVerify(function () { return binder.nativeInputCreated }, 3000, "the platform box exists")
        const field = tab.ordersA11yHeader.searchField
        compare(field.opacity, 0)
        verify(field.Accessible.ignored, "the platform box stands in the field's place")
        verify(!tab.mobileOrderSearchNativeInput.nativeInputCreated, "none for the hidden list header")
        androidAccessibilityInput.setValue(binder.nativeInputKey, "P-77")
        tryCompare(page, "orderSearchText", "P-77", 3000)
        compare(page.orderQueryLoading, false, "typing starts no query")
        androidAccessibilityInput.submit(binder.nativeInputKey)
        tryCompare(page, "orderQueryLoading", true, 3000)
    }

    // --- rows and their owner -------------------------------------------------------------------

    // Focus moving down by swipe near the bottom edge brings the next row into view; focus from
    // the finger (touch exploration) leaves the list where it is.
    function test_rowFocusPrimesTheList_data() {
        return [{ tag: "swipe", touch: false, moves: true }, { tag: "touch exploration", touch: true, moves: false }]
    }

    function test_rowFocusPrimesTheList(data) {
        const page = makePage(true, true)
        const list = listOf(page)
        list.contentY = page.mobileDetailListMinY(list)
        // The last row that is still whole on screen, then the one after it.
        let last = -1
        for (let i = 0; i < list.count; ++i) {
            const item = list.itemAtIndex(i)
            if (item && item.y + item.height <= list.contentY + list.height)
                last = i
        }
        verify(last >= 0)
        // A hover of the test's pointer over a row counts as touch exploration: let it age.
        now += 1000
        list.itemAtIndex(last).forceActiveFocus(Qt.TabFocusReason)
        compare(list.lastAccessibilityFocusIndex, last)
        verify(page.orderListBrowseLockActive(), "row focus starts the browse lock")
        androidAccessibilityInput.recentTouch = data.touch
        const before = list.contentY
        const next = list.itemAtIndex(last + 1)
        verify(next !== null, "the next row exists below the edge")
        next.forceActiveFocus(Qt.TabFocusReason)
        compare(list.currentIndex, last + 1, "the focused row is current either way")
        if (data.moves)
            verify(list.contentY > before, "the list moved on")
        else
            compare(list.contentY, before)
    }

    // A row of another list (the payer history) scrolls that list page by page and leaves the
    // order list's browse lock alone.
    Component {
        id: historyListComponent

        ListView {
            id: history

            property Item page: null
            property int lastAccessibilityFocusIndex: -1
            property int lastAccessibilityOrderKind: -1

            width: 400
            height: 500
            model: 20
            delegate: OrderListItem {
                required property int index

                width: ListView.view.width
                page: history.page
                row: ({ id: "H" + index, payType: "WX", amount: 5, status: 1 })
                listOwner: history
                itemIndex: index
            }
        }
    }

    function test_rowOfAnotherList() {
        const page = makePage(true, true)
        // Made without the test's ownership: it must go before its page.
        const history = historyListComponent.createObject(testCase.Window.window.contentItem, { page: page })
        tryVerify(function () { return history.count === 20 && history.itemAtIndex(0) !== null })
        page.releaseOrderListAccessibilityBrowseLock()
        const row = history.itemAtIndex(0)
        compare(row.height, 124, "a narrow payment row")
        row.forceActiveFocus(Qt.TabFocusReason)
        verify(!page.orderListBrowseLockActive(), "no order-list browse lock")
        row.scrollOwner(1)
        compare(history.contentY, 410, "one detail-list page: 82 % of the height")
        const orderList = listOf(page)
        compare(orderList.contentY, page.mobileDetailListMinY(orderList), "the order list did not move")
        history.destroy()
        wait(0)
    }

    // While the user browses the rows, the pinned header and the kind bar hide from the reader;
    // touch-exploring the kind bar brings them back.
    function test_browseLockHidesThePinnedHeader() {
        const page = makePage(true, true)
        const tab = page.narrowShell.ordersTab
        const head = tab.ordersA11yHeader
        listOf(page).itemAtIndex(0).forceActiveFocus(Qt.TabFocusReason)
        verify(page.orderListBrowseLockActive())
        for (const item of [head.summaryPanel, head.searchField, head.searchButton, head.filterButton, head.exportButton,
                            tab.kindButtons.itemAt(0)])
            verify(item.Accessible.ignored, String(item) + " hidden while browsing")
        verify(!tab.businessCenterButton.Accessible.ignored)
        mouseMove(tab.kindBar, 20, 20)
        tryVerify(function () { return !page.orderListBrowseLockActive() }, 3000)
        verify(!head.filterButton.Accessible.ignored && !tab.kindButtons.itemAt(0).Accessible.ignored)
    }

    function test_shownBelow900_data() {
        return [
            { tag: "899 px, orders tab", width: 899, tab: 1, shown: true },
            { tag: "900 px, orders tab", width: 900, tab: 1, shown: false },
            { tag: "600 px, collect tab", width: 600, tab: 0, shown: false }
        ]
    }

    function test_shownBelow900(data) {
        const page = makePage(false)
        page.width = data.width
        page.activeTab = data.tab
        const tab = page.narrowShell.ordersTab
        compare(tab.visible && page.narrowShell.visible, data.shown)
        // The desktop shell is made the first time it is shown: a page that was never wide has none.
        compare(page.shellContent !== null && page.shellContent.visible, data.width >= 900)
    }
}
