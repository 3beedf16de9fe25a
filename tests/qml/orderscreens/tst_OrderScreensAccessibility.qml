import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// Walks the desktop order screens with the fixture's orders on screen: every item the keyboard
// can reach has a role and a name and draws a focus ring while focused, and Tab reaches every
// control of the orders panel.
PromptTestCase {
    id: testCase

    name: "OrderScreensAccessibility"
    when: windowShown
    width: 1280
    height: 800

    readonly property real morning: new Date(2024, 2, 1, 10, 30).getTime()
    readonly property string listPath: "/transaction/list"
    readonly property var terminalList: [
        { id: 1, name: "Till 1", shopId: 12, storeName: "West" },
        { id: 3, name: "Till 3", shopId: 7, storeName: "East" }
    ]
    readonly property var fixtureOrders: [
        { id: "P1", terminalId: 1, payType: "WX", amount: 20, status: 2, refundAmount: 5,
          createTime: "2024-03-01 08:00:00", payTime: "2024-03-01 08:00:05", cashier: "Lin" },
        { id: "P2", terminalId: 1, payType: "ALIPAY", amount: 35.5, status: 1, createTime: "2024-03-01 09:00:00",
          payTime: "2024-03-01 09:00:03", cashier: "Lin" }
    ]

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
            clock: function () { return testCase.morning }
        }
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.businessDayStartTime = "06:00"
        localNetworkMonitor.online = true
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("GET", listPath, { code: 0, data: fixtureOrders })
    }

    function cleanup() {
        tryVerify(function () { return !orderController.ordersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        settingsController.businessDayStartTime = ""
        complaintRoutes.reset()
        AppPlatform.profile = "windows"
    }

    function makePage(tab) {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        page.terminals = terminalList
        page.activeTab = tab
        tryVerify(function () {
            return !page.deferredOrdersRefreshTimer.running && !orderController.ordersLoading && !page.orderQueryLoading
                    && !page.orderRowsCacheRefreshPending
        }, 5000, "the first query is over")
        tryCompare(page.paymentOrders, "length", 2, 5000)
        return page
    }

    function describe(item) {
        const text = item.text !== undefined ? " text=" + item.text : ""
        return String(item) + text
    }

    function reachable(item) {
        return item.visible && item.enabled && item.activeFocusOnTab
    }

    function collectReachable(item, found) {
        if (!item || !item.visible)
            return found
        if (reachable(item))
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            collectReachable(item.children[i], found)
        return found
    }

    function unnamed(items) {
        return items.filter(function (item) {
            return !item.Accessible.name || String(item.Accessible.name).length === 0
                    || item.Accessible.role === Accessible.NoRole
        }).map(describe)
    }

    function focusRingOf(item) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === "focusRing")
                return item.children[i]
        }
        return null
    }

    function ringOf(item) {
        const own = focusRingOf(item)
        if (own)
            return own
        for (let i = 0; item.parent && i < item.parent.children.length; ++i) {
            const sibling = item.parent.children[i]
            if (sibling.objectName === "focusRing" && sibling.owner === item)
                return sibling
        }
        return null
    }

    function withoutRing(items) {
        const faults = []
        for (const item of items) {
            const ring = ringOf(item)
            if (!ring) {
                faults.push(describe(item) + ": no focus ring")
                continue
            }
            item.forceActiveFocus(Qt.TabFocusReason)
            if (!item.activeFocus)
                continue
            if (!ring.visible || ring.width <= 0 || ring.height <= 0)
                faults.push(describe(item) + ": ring hidden while focused")
            const contrast = AppTheme.contrastRatio(ring.border.color, ring.backdrop)
            if (contrast < 3)
                faults.push(describe(item) + ": ring contrast " + contrast.toFixed(2))
        }
        return faults
    }

    function test_everyStopIsNamedAndRinged_data() {
        return [
            { tag: "full panel, payment orders", tab: 1, kind: 0 },
            { tag: "full panel, payment orders, dark", tab: 1, kind: 0, dark: true },
            { tag: "full panel, group-buy records", tab: 1, kind: 1 },
            { tag: "full panel, complaints", tab: 1, kind: 2 },
            { tag: "home panel", tab: 0, kind: 0 },
            { tag: "filter sheet, payment orders", tab: 1, kind: 0,
              popup: function (page) { page.openOrderFilterSheet(); return page.filterSheet.ensure() } },
            { tag: "filter sheet, group-buy records", tab: 1, kind: 1,
              popup: function (page) { page.openOrderFilterSheet(); return page.filterSheet.ensure() } },
            { tag: "filter sheet, complaints", tab: 1, kind: 2,
              popup: function (page) { page.openOrderFilterSheet(); return page.filterSheet.ensure() } },
            { tag: "filter sheet, custom range", tab: 1, kind: 0,
              popup: function (page) {
                  page.datePreset = "custom"
                  page.openOrderFilterSheet()
                  return page.filterSheet.ensure()
              } },
            { tag: "date-time sheet", tab: 1, kind: 0,
              popup: function (page) { page.openDateTimePicker("start"); return page.dateTimeSheet.ensure() } },
            { tag: "row menu", tab: 1, kind: 0,
              popup: function (page) {
                  const table = page.shellContent.ordersPanel.orderTable
                  table.listView.currentItem.openContextMenu()
                  return table.paymentMenu
              } }
        ]
    }

    function test_everyStopIsNamedAndRinged(data) {
        if (data.dark)
            settingsController.themeMode = "dark"
        const page = makePage(data.tab)
        page.orderTab = data.kind
        wait(0)
        tryVerify(function () { return !page.orderQueryLoading && !page.orderRowsCacheRefreshPending }, 5000)
        let scope = data.tab === 1 ? page.shellContent.ordersPanel : page.shellContent.paymentTab.homeOrdersPanel
        if (data.popup) {
            const popup = data.popup(page)
            tryCompare(popup, "opened", true, 3000)
            waitForFrame(popup.contentItem)
            scope = popup.contentItem.parent
        }
        const stops = collectReachable(scope, [])
        verify(stops.length >= 3, "the walk reached the controls: " + stops.length)
        compare(unnamed(stops), [], "Tab stops without a role and a name")
        compare(withoutRing(stops), [], "Tab stops without a visible focus ring")
        settingsController.themeMode = "light"
    }

    // Tab from the first kind tab visits every control of the full panel and ends in the table.
    function test_tabReachesEveryControlOfThePanel() {
        const page = makePage(1)
        const panel = page.shellContent.ordersPanel
        const expected = collectReachable(panel, [])
        const first = expected[0]
        compare(first.Accessible.name, "收款订单")
        first.forceActiveFocus(Qt.TabFocusReason)
        const seen = [first]
        for (let i = 0; i < expected.length + 10; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = page.Window.window.activeFocusItem
            if (seen.indexOf(focused) < 0)
                seen.push(focused)
        }
        // The list hands the focus it takes on to its current row.
        const inside = function (item, owner) {
            for (let at = item; at; at = at.parent) {
                if (at === owner)
                    return true
            }
            return false
        }
        const missed = expected.filter(function (item) {
            return !seen.some(function (focused) { return inside(focused, item) })
        }).map(describe)
        compare(missed, [], "controls Tab never reached")
        verify(seen.indexOf(panel.orderTable.listView.itemAtIndex(0)) >= 0, "the table's current row is in the Tab chain")
    }
}
