import QtQuick
import QtTest
import MerloApp
import "qrc:/qt/qml/MerloApp/pages/cashier/orders/OrderBrowsing.js" as Browsing
import "../cashier/support"

// Browsing the order lists with a screen reader: paging geometry, the top lock on the page's
// clock and in the desktop table, the viewport window, and the Android browse lock with its
// bottom-tab hold and forward-scroll report. Touch mode comes from the scripted Android layer
// through the page's own poll, as on a device.
PromptTestCase {
    id: testCase

    name: "OrderListBrowsing"
    when: windowShown
    width: 1280
    height: 800

    property double now: new Date(2024, 2, 1, 10, 30).getTime()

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

    // A list the size of a phone's order list: 40 rows of 50 px, margins 8 above and 16 below.
    // Like the mobile order list it tells the page whether it can still scroll forward.
    Component {
        id: orderListComponent

        ListView {
            property Item page: null
            property int lastAccessibilityFocusIndex: -1
            property int scrollStateUpdates: 0

            function updateAccessibilityScrollState() {
                scrollStateUpdates += 1
                page.orderListHasForwardScroll = page.canScrollMobileDetailList(this, 1)
            }

            width: 400
            height: 1000
            topMargin: 8
            bottomMargin: 16
            model: 40
            delegate: Rectangle {
                width: ListView.view.width
                height: 50
                activeFocusOnTab: true
            }
        }
    }

    Component {
        id: detailListComponent

        ListView {
            width: 400
            model: 60
            delegate: Item {
                width: ListView.view.width
                height: 40
            }
        }
    }

    Component {
        id: tableComponent

        DesktopOrderTable {
            width: 1200
            height: 600
        }
    }

    property var tableUnderTest: null

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function init() {
        AppPlatform.profile = "windows"
        androidAccessibilityInput.reset()
        now = new Date(2024, 2, 1, 10, 30).getTime()
    }

    // The table goes before its page, as it does in the window.
    function cleanup() {
        if (tableUnderTest)
            tableUnderTest.destroy()
        tableUnderTest = null
        androidAccessibilityInput.reset()
        wait(0)
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        return page
    }

    // The order tab of a phone whose screen reader explores by touch (or not).
    function makeAndroidPage(touchMode) {
        AppPlatform.profile = "android"
        androidAccessibilityInput.touchModeActive = touchMode
        androidAccessibilityInput.touchModeEnabled = touchMode
        const page = makePage()
        verify(page.androidNativePlatform)
        tryCompare(page, "liveScreenReaderTouchModeEnabled", touchMode)
        compare(page.screenReaderTouchModeActive, touchMode)
        page.activeTab = 1
        // The orders tab is made when first shown; its list measures itself once laid out.
        waitForFrame(page)
        page.orderListHasForwardScroll = true
        return page
    }

    function makeOrderList(page) {
        const list = createTemporaryObject(orderListComponent, testCase.Window.window.contentItem, { page: page })
        verify(list !== null)
        tryCompare(list, "contentHeight", 2000)
        compare(list.contentY, -8, "the list starts above its top margin")
        return list
    }

    function listStateCalls() {
        return androidAccessibilityInput.callsNamed("orderListState").map(function (call) { return call.args[0] })
    }

    // --- paging ---------------------------------------------------------------------------------

    function test_detailListPage_data() {
        return [
            { tag: "600 px, forward", height: 600, from: 0, direction: 1, to: 492 },
            { tag: "300 px, forward", height: 300, from: 0, direction: 1, to: 320 },
            { tag: "600 px, back", height: 600, from: 1000, direction: -1, to: 508 },
            { tag: "600 px, clamped at the end", height: 600, from: 1500, direction: 1, to: 1800 },
            { tag: "600 px, clamped at the top", height: 600, from: 100, direction: -1, to: 0 }
        ]
    }

    function test_detailListPage(data) {
        const page = makePage()
        const list = createTemporaryObject(detailListComponent, testCase.Window.window.contentItem,
                                           { height: data.height })
        tryCompare(list, "contentHeight", 2400)
        list.contentY = data.from
        verify(page.scrollMobileDetailList(list, data.direction), "the list moved")
        compare(list.contentY, data.to)
    }

    function test_detailListLimits() {
        const page = makePage()
        const list = createTemporaryObject(detailListComponent, testCase.Window.window.contentItem, { height: 600 })
        tryCompare(list, "contentHeight", 2400)
        compare(page.mobileDetailListMinY(list), 0)
        compare(page.mobileDetailListMaxY(list), 1800)
        compare(page.mobileDetailListMinY(null), 0)
        compare(page.mobileDetailListMaxY(null), 0)
        verify(!page.scrollMobileDetailList(null, 1), "no list, no move")

        list.contentY = 1799
        verify(!page.canScrollMobileDetailList(list, 1), "within 2 px of the end counts as the end")
        verify(!page.scrollMobileDetailList(list, 1))
        compare(list.contentY, 1799)
        list.contentY = 0
        verify(!page.scrollMobileDetailList(list, -1), "nothing above the top")
        list.visible = false
        verify(!page.canScrollMobileDetailList(list, 1), "a hidden list does not scroll")
        verify(!page.scrollMobileDetailList(list, 1))
        compare(list.contentY, 0)

        // Content shorter than the list: the largest offset is the smallest.
        list.visible = true
        list.model = 3
        tryCompare(list, "contentHeight", 120)
        compare(page.mobileDetailListMaxY(list), 0)
        verify(!page.scrollMobileDetailList(list, 1))
    }

    function test_orderListStepsToTheEnd() {
        const page = makePage()
        const list = makeOrderList(page)
        compare(page.mobileDetailListMinY(list), -8)
        compare(page.mobileDetailListMaxY(list), 1016)
        const offsets = []
        while (page.scrollMobileOrderList(list, 1))
            offsets.push(list.contentY)
        compare(offsets, [412, 832, 1016], "420 px steps, the last one up to the end")
        list.contentY = 1015
        verify(!page.scrollMobileOrderList(list, 1), "within 2 px of the end")
        compare(list.contentY, 1015)
        verify(page.scrollMobileOrderList(list, -1))
        compare(list.contentY, 595)
    }

    // After a page the row under 34 % of the height (18 % going back) becomes current and
    // takes the focus, on the next turn of the event loop.
    function test_focusFollowsTheScroll() {
        const page = makePage()
        const list = makeOrderList(page)
        verify(page.scrollMobileOrderList(list, 1))
        compare(list.contentY, 412)
        tryCompare(list, "currentIndex", 15)
        compare(list.lastAccessibilityFocusIndex, 15)
        tryVerify(function () { return list.currentItem.activeFocus }, 2000, "the row takes the focus")
        tryVerify(function () { return list.scrollStateUpdates >= 2 }, 2000, "the list recounts its scroll state")

        verify(page.scrollMobileOrderList(list, -1))
        compare(list.contentY, -8)
        tryCompare(list, "currentIndex", 3)

        // A hidden list takes no focus.
        list.currentIndex = 7
        list.visible = false
        page.focusOrderListAfterAccessibilityScroll(list, 1)
        wait(0)
        compare(list.currentIndex, 7)
    }

    // --- top lock and viewport ------------------------------------------------------------------

    function test_topLockDuration_data() {
        return [
            { tag: "none asked", duration: 0, held: 1000 },
            { tag: "shorter than the least", duration: 300, held: 1000 },
            { tag: "voice query", duration: 10000, held: 10000 }
        ]
    }

    function test_topLockDuration(data) {
        const page = makePage()
        const start = now
        page.requestOrderListTopLock(data.duration)
        verify(page.orderListTopLockActive())
        now = start + data.held - 1
        verify(page.orderListTopLockActive(), "still held 1 ms before the end")
        now = start + data.held
        verify(!page.orderListTopLockActive(), "over at the end")
    }

    function test_readerScrollEndsTheTopLock() {
        const page = makePage()
        const list = makeOrderList(page)
        page.requestOrderListTopLock(10000)
        verify(page.scrollMobileOrderList(list, 1))
        verify(!page.orderListTopLockActive(), "a reader scroll ends the lock at once")
        const scrolledAt = now
        now = scrolledAt + 549
        verify(page.preserveOrderListViewportActive(), "the scroll keeps the viewport for 550 ms")
        now = scrolledAt + 550
        verify(!page.preserveOrderListViewportActive())

        page.requestOrderListTopLock(0)
        page.clearOrderListTopLock()
        verify(!page.orderListTopLockActive())
    }

    function test_keepListViewAtTop() {
        const page = makePage()
        const list = makeOrderList(page)
        list.contentY = 600
        list.currentIndex = 20
        page.keepListViewAtTop(list)
        compare(list.currentIndex, 0)
        compare(list.contentY, -8)
        list.model = 0
        page.keepListViewAtTop(list)
        compare(list.currentIndex, -1)
        page.keepListViewAtTop(null)
    }

    function test_viewportWindow_data() {
        return [
            { tag: "shorter than the least", duration: 100, open: 300 },
            { tag: "reader scroll", duration: 550, open: 550 },
            { tag: "drag", duration: 1800, open: 1800 }
        ]
    }

    function test_viewportWindow(data) {
        const page = makePage()
        const start = now
        page.markOrderListViewportInteraction(data.duration)
        now = start + data.open - 1
        verify(page.preserveOrderListViewportActive())
        now = start + data.open
        verify(!page.preserveOrderListViewportActive())
    }

    // --- desktop table --------------------------------------------------------------------------

    function paymentRows(prefix, count) {
        const rows = []
        for (let i = 0; i < count; ++i)
            rows.push({ id: prefix + i, payType: "WX", amount: 10 + i, status: 1, createTime: "2024-03-01 09:00:00" })
        return rows
    }

    function groupRows(count) {
        const rows = []
        for (let i = 0; i < count; ++i)
            rows.push({ Id: 900 + i, Code: "1234567890" + i, DealTitle: "套餐", Type: 1, Status: 1 })
        return rows
    }

    function makeTable(page) {
        page.activeTab = 2
        page.filteredPaymentOrderRows = paymentRows("A", 30)
        page.filteredGroupOrderRows = groupRows(30)
        const table = createTemporaryObject(tableComponent, testCase.Window.window.contentItem,
                                            { page: page, orderKind: 0 })
        verify(table !== null)
        tableUnderTest = table
        compare(table.listView.count, 30)
        return table
    }

    function test_tableKeepsRowZeroUnderTheLock_data() {
        return [
            { tag: "new rows under the lock", change: "rows", lock: true, index: 0, atTop: true },
            { tag: "fewer rows under the lock", change: "fewer", lock: true, index: 0, atTop: true },
            { tag: "kind change under the lock", change: "kind", lock: true, index: 0, atTop: true },
            { tag: "new rows, lock over", change: "rows", lock: false, index: 12, atTop: false },
            { tag: "fewer rows, lock over", change: "fewer", lock: false, index: 4, atTop: false }
        ]
    }

    function test_tableKeepsRowZeroUnderTheLock(data) {
        const page = makePage()
        const table = makeTable(page)
        const list = table.listView
        list.currentIndex = 12
        list.positionViewAtIndex(12, ListView.Beginning)
        verify(list.contentY > 0)
        page.requestOrderListTopLock(0)
        if (!data.lock)
            now += 1000
        if (data.change === "rows")
            page.filteredPaymentOrderRows = paymentRows("B", 30)
        else if (data.change === "fewer")
            page.filteredPaymentOrderRows = paymentRows("C", 5)
        else
            table.orderKind = 1
        compare(list.currentIndex, data.index)
        // The top is the content's origin: rows taken away above the view can move it off 0.
        if (data.atTop)
            compare(list.contentY, list.originY)
    }

    // --- Android browse lock --------------------------------------------------------------------

    function test_focusMarkStartsTheBrowse() {
        const page = makeAndroidPage(true)
        const start = now
        page.markOrderListAccessibilityFocus()
        verify(page.orderListAccessibilityBrowseActive)
        compare(page.lastOrderListAccessibilityFocusAt, start)
        verify(page.suppressBottomTabsForOrderScroll)
        verify(page.orderListBottomTabSuppressTimer.running)
        compare(page.orderListBottomTabSuppressTimer.interval, 650)
        verify(page.orderListBrowseLockActive())
        verify(page.ignoreOrderHeaderControlsForListBrowse())
        verify(page.ignoreBottomTabsForOrderScroll())
        verify(page.recentOrderListAccessibilityFocus())
        verify(page.preserveOrderListViewportActive(), "a recent reader focus keeps the viewport")

        // Nothing further to scroll: the tabs are reachable although the hold is on.
        page.orderListHasForwardScroll = false
        verify(!page.ignoreBottomTabsForOrderScroll())
        page.orderListHasForwardScroll = true

        // Leaving the order tab ends the browse.
        page.activeTab = 0
        verify(!page.orderListBrowseLockActive())
        verify(!page.orderListAccessibilityBrowseActive && !page.suppressBottomTabsForOrderScroll)
        page.activeTab = 1
        verify(!page.orderListBrowseLockActive())
    }

    // Marks 600 ms apart: the lock lapses after 550 ms and the header is reachable in between.
    function test_focusMarksApartLapse() {
        const page = makeAndroidPage(true)
        const start = now
        page.markOrderListAccessibilityFocus()
        now = start + 549
        verify(page.ignoreOrderHeaderControlsForListBrowse())
        now = start + 550
        verify(!page.orderListBrowseLockActive(), "lapsed after 550 ms")
        verify(!page.ignoreOrderHeaderControlsForListBrowse())
        verify(!page.recentOrderListAccessibilityFocus())
        verify(page.orderListAccessibilityBrowseActive, "the browse itself goes on")
        now = start + 600
        page.markOrderListAccessibilityFocus()
        verify(page.ignoreOrderHeaderControlsForListBrowse(), "the next mark renews the lock")
    }

    function test_touchModeOffNeverLocks() {
        const page = makeAndroidPage(false)
        page.markOrderListAccessibilityFocus()
        verify(!page.orderListAccessibilityBrowseActive)
        compare(page.lastOrderListAccessibilityFocusAt, 0)
        verify(!page.suppressBottomTabsForOrderScroll)
        page.holdBottomTabsForOrderListBrowse(2000)
        verify(!page.suppressBottomTabsForOrderScroll)
        page.orderListAccessibilityBrowseActive = true
        page.lastOrderListAccessibilityFocusAt = now
        verify(!page.orderListBrowseLockActive(), "no lock without the touch mode")
        page.orderListAccessibilityBrowseActive = false

        const list = makeOrderList(page)
        verify(page.scrollMobileOrderList(list, 1), "paging still works")
        compare(list.contentY, 412)
        verify(!page.orderListAccessibilityBrowseActive)
    }

    function test_bottomTabHold_data() {
        return [
            { tag: "no duration", duration: undefined, interval: 500 },
            { tag: "shorter than the least", duration: 100, interval: 350 },
            { tag: "reader scroll", duration: 550, interval: 550 },
            { tag: "longer", duration: 2000, interval: 2000 }
        ]
    }

    function test_bottomTabHold(data) {
        const page = makeAndroidPage(true)
        page.holdBottomTabsForOrderListBrowse(data.duration)
        verify(page.suppressBottomTabsForOrderScroll)
        compare(page.orderListBottomTabSuppressTimer.interval, data.interval)
        verify(page.orderListBottomTabSuppressTimer.running)
        page.releaseOrderListBottomTabBrowseHold()
        verify(!page.suppressBottomTabsForOrderScroll)
        verify(!page.orderListBottomTabSuppressTimer.running)
    }

    function test_bottomTabHoldNeedsTheOrderTabAndRoomBelow() {
        const page = makeAndroidPage(true)
        page.orderListHasForwardScroll = false
        page.holdBottomTabsForOrderListBrowse(550)
        verify(!page.suppressBottomTabsForOrderScroll, "nothing below to scroll to")
        page.orderListHasForwardScroll = true
        page.activeTab = 0
        page.holdBottomTabsForOrderListBrowse(550)
        verify(!page.suppressBottomTabsForOrderScroll, "not on the order tab")
        page.activeTab = 1
        page.holdBottomTabsForOrderListBrowse(350)
        verify(page.suppressBottomTabsForOrderScroll)
        tryCompare(page, "suppressBottomTabsForOrderScroll", false, 5000, "the hold ends with its timer")
    }

    // A reader scroll that cannot move forward any more gives the bottom tabs back.
    function test_scrollAtTheEndReleasesTheHold() {
        const page = makeAndroidPage(true)
        const list = makeOrderList(page)
        list.contentY = 1015
        verify(!page.scrollMobileOrderList(list, 1))
        compare(list.contentY, 1015)
        verify(!page.orderListHasForwardScroll, "the list reported its end")
        verify(!page.suppressBottomTabsForOrderScroll)
        verify(!page.orderListBottomTabSuppressTimer.running)
        verify(page.orderListAccessibilityBrowseActive, "the scroll still marked the reader's focus")
    }

    function test_readerScrollOnAndroidFocusesTheList() {
        const page = makeAndroidPage(true)
        const list = makeOrderList(page)
        verify(page.scrollMobileOrderList(list, 1))
        verify(page.suppressBottomTabsForOrderScroll)
        tryCompare(list, "currentIndex", 15)
        tryVerify(function () { return list.activeFocus }, 2000, "the list itself takes the focus")
    }

    function test_releaseAndReset() {
        const page = makeAndroidPage(true)
        page.markOrderListAccessibilityFocus()
        const markedAt = page.lastOrderListAccessibilityFocusAt
        page.suppressOrderSummaryForListBrowse = true
        page.releaseOrderListAccessibilityBrowseLock()
        verify(!page.orderListAccessibilityBrowseActive)
        verify(!page.suppressBottomTabsForOrderScroll)
        verify(!page.suppressOrderSummaryForListBrowse)
        verify(!page.orderListBottomTabSuppressTimer.running)
        compare(page.lastOrderListAccessibilityFocusAt, markedAt, "release keeps the last focus time")

        page.setAndroidOrderListAccessibilityState(true)
        page.markOrderListAccessibilityFocus()
        page.resetOrderListAccessibilityBrowseState()
        verify(!page.orderListAccessibilityBrowseActive)
        verify(!page.suppressBottomTabsForOrderScroll)
        compare(page.lastOrderListAccessibilityFocusAt, 0)
        compare(page.androidOrderListForwardScrollSyncState, 0)
        compare(listStateCalls().slice(-1), [false], "reset tells Android nothing is left below")
    }

    function test_touchModeEndingResetsTheBrowse() {
        const page = makeAndroidPage(true)
        page.markOrderListAccessibilityFocus()
        androidAccessibilityInput.touchModeEnabled = false
        androidAccessibilityInput.touchModeActive = false
        tryCompare(page, "orderListAccessibilityBrowseActive", false)
        verify(!page.suppressBottomTabsForOrderScroll)
    }

    // --- forward-scroll report ------------------------------------------------------------------

    function test_forwardScrollSentOncePerChange() {
        const page = makeAndroidPage(true)
        const before = listStateCalls().length
        page.setAndroidOrderListAccessibilityState(true)
        page.setAndroidOrderListAccessibilityState(true)
        page.setAndroidOrderListAccessibilityState(false)
        page.setAndroidOrderListAccessibilityState(false)
        page.setAndroidOrderListAccessibilityState(true)
        compare(listStateCalls().slice(before), [true, false, true])
        compare(page.androidOrderListForwardScrollSyncState, 1)
    }

    function test_forwardScrollOnlyOnAndroid() {
        const page = makePage()
        page.setAndroidOrderListAccessibilityState(true)
        page.resetOrderListAccessibilityBrowseState()
        compare(listStateCalls(), [])
        compare(page.androidOrderListForwardScrollSyncState, -1)
    }

    function test_forwardScrollSkipsALayerWithoutTheCall() {
        const page = makeAndroidPage(true)
        const state = page.androidOrderListForwardScrollSyncState
        verify(state !== 1)
        Browsing.reportForwardScroll(page, {}, true)
        Browsing.reportForwardScroll(page, null, true)
        compare(page.androidOrderListForwardScrollSyncState, state, "nothing counts as sent")
        const sent = []
        const layer = { setOrderListAccessibilityState: function (value) { sent.push(value) } }
        Browsing.reportForwardScroll(page, layer, true)
        Browsing.reportForwardScroll(page, layer, true)
        compare(sent, [true], "the first call goes through, the repeat does not")
    }
}
