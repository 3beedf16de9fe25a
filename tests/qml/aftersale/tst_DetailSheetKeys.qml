import QtQuick
import QtTest
import MerloApp
import "../cashier/support"
import "qrc:/qt/qml/MerloApp/pages/cashier/KeyPaging.js" as Paging

// The scrolling sheets worked from the keyboard alone, in a wide and a narrow desktop window: Tab
// reaches every control and every block of text of a detail sheet and stops only where something
// shown and named has the keyboard; Page Down and Page Up move the view to the end and back, and the
// arrows read on. The complaint detail on the complaint routes, the store-platform order detail on
// the fake platform, and the settings panes.
PromptTestCase {
    id: testCase

    name: "DetailSheetKeys"
    when: windowShown
    width: 1280
    height: 800

    readonly property var complaintRow: ({ id: "C2", type: 2, transactionId: "T200", amount: 35.5, shopName: "East",
                                           complaintTime: "2024-04-03 12:00:00", status: 1, content: "少送一份" })
    readonly property var history: [
        { operate_type: "USER_CREATE_COMPLAINT", operate_details: "少送一份", operator: "顾客",
          operate_time: "2024-04-03 12:00:00" },
        { operate_type: "MERCHANT_RESPONSE", operate_details: "马上补送", operator: "店长",
          operate_time: "2024-04-03 12:10:00" },
        { operate_type: "PLATFORM_NOTE", operate_time: "2024-04-03 12:20:00" }
    ]
    readonly property var verifyRecord: ({ id: "VR-1", verifyNo: "VER-1", status: "valid", revokableQuantity: 3,
                                           verifiedQuantity: 3, verifiedAtText: "2024-05-02 12:00",
                                           operatorAccount: "demo", storeName: "一店" })
    readonly property var zelRow: ({ id: "ZO-1", orderNo: "ZO-1", productName: "双人餐", orderAmount: 99,
                                     deliveryMode: "ticket", verifiedQuantity: 3 })
    readonly property var zelDetail: ({
        orderNo: "ZO-1", tillmoroOrderNo: "T-900", quantity: 5, verifiedQuantity: 3, orderAmount: 99,
        items: [{ productName: "双人餐", specName: "周末", quantity: 2, price: 49.5, totalAmount: 99 }],
        deliveryMode: "ticket", verifyStatus: "partial_verified", verifyRecords: [verifyRecord],
        revokeRecords: [{ revokeNo: "REV-1", revokedAtText: "2024-05-02 13:00", reason: "顾客取消", quantity: 1,
                          operatorAccount: "demo" }]
    })

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        complaintRoutes.reset()
        complaintRoutes.setDetails({ C2: { complaint_state: "PROCESSING", history: history } })
    }

    function cleanup() {
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        tryVerify(function () { return !groupBuyController.zelOrdersLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        complaintRoutes.reset()
        testCase.Window.window.width = 1280
        testCase.Window.window.height = 800
    }

    function makePage(width, height) {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "merchant login: " + loginController.errorMessage)
        testCase.Window.window.width = width
        testCase.Window.window.height = height
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem,
                                           { width: width, height: height })
        verify(page !== null, "the page loads")
        return page
    }

    // Each sheet: how it opens, its scrolling body, and what Tab must reach in it.
    readonly property var sheets: ({
        complaint: {
            open: function (page) {
                page.openComplaintDetail(complaintRow)
                const sheet = page.complaintDetailSheet.ensure()
                tryCompare(sheet, "opened", true)
                page.complaintActionExpanded = true
                return sheet
            },
            body: sheet => sheet.desktopColumn,
            // The facts, the content, the form's controls and the handling history.
            reached: ["客诉编号，C2", "内容，少送一份", "收起处理操作", "处理内容", "其他", "处理完成", "操作人 "]
        },
        zel: {
            open: function (page) {
                storePlatform.setStores([{ id: "s-1", name: "一店", permissions: ["order.read"] }], "s-1")
                verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
                storePlatform.setOrderDetail("ZO-1", zelDetail)
                page.openZelOrderDetail(zelRow)
                tryCompare(page.zelOrderDetailSheet, "opened", true)
                return page.zelOrderDetailSheet.ensure()
            },
            body: sheet => sheet.listView,
            // Each section, the verify records among them, and the revoke button of the header and of the body.
            reached: ["订单信息", "核销流水", "订单操作", "撤销核销券", "撤销核销券", "退款"]
        }
    })

    function keyboardItem() {
        return testCase.Window.window.activeFocusItem
    }

    function nameOf(item) {
        return item ? String(item.Accessible.name || "") : ""
    }

    // A walk's stops for a failure message: QtTest of Qt 6.4 aborts on a long one.
    function brief(stops) {
        const text = JSON.stringify(stops)
        return text.length > 120 ? text.slice(0, 120) + "…" : text
    }

    function shownInside(item, body) {
        for (let node = item; node; node = node.parent) {
            if (node.visible !== true)
                return false
        }
        let inBody = false
        for (let node = item.parent; node && !inBody; node = node.parent)
            inBody = node === body.contentItem
        if (!inBody)
            return true
        const top = item.mapToItem(body.contentItem, 0, 0).y
        return top + item.height > body.contentY && top < body.contentY + body.height
    }

    // The item holding the keyboard, once the sheet's deferred focus steps ran.
    function settledItem() {
        wait(0)
        waitForRendering(testCase.Window.window.contentItem)
        return keyboardItem()
    }

    function opened(data) {
        const page = makePage(data.width, data.height)
        const sheet = sheets[data.sheet].open(page)
        const body = sheets[data.sheet].body(sheet)
        tryVerify(function () {
            const item = keyboardItem()
            return Paging.inside(item, body.contentItem) && nameOf(item).length > 0 && shownInside(item, body)
        }, 5000, "the sheet gives its first row the keyboard")
        return { page: page, sheet: sheet, body: body }
    }

    function test_tabReachesEveryPart_data() {
        return [
            { tag: "complaint, 1280", sheet: "complaint", width: 1280, height: 800 },
            { tag: "complaint, 860", sheet: "complaint", width: 860, height: 700 },
            { tag: "store-platform order, 1280", sheet: "zel", width: 1280, height: 800 },
            { tag: "store-platform order, 860", sheet: "zel", width: 860, height: 700 }
        ]
    }

    // Tab goes round the sheet once and comes back to where it began; every stop on the way is a
    // shown, named item, and the stops hold every control and block of text the sheet has (a name
    // listed twice is reached twice).
    function test_tabReachesEveryPart(data) {
        const open = opened(data)
        const first = settledItem()
        const stops = []
        const invisible = []
        let item = first
        // A late answer can make the rows again on the way round: the row Tab began on is then
        // known by its name in the list.
        const firstName = nameOf(first)
        const back = it => it === first || (nameOf(it) === firstName && Paging.inside(it, open.body.contentItem))
        for (let i = 0; i < 60; ++i) {
            keyClick(Qt.Key_Tab)
            item = settledItem()
            stops.push(nameOf(item))
            if (nameOf(item).length === 0 || !shownInside(item, open.body))
                invisible.push(String(item) + " \"" + nameOf(item) + "\"")
            if (back(item))
                break
        }
        verify(back(item), "Tab comes round to where it began: " + brief(stops))
        compare(invisible, [], "stops not shown or not named")
        const reached = sheets[data.sheet].reached
        const missed = reached.filter(function (name, at) {
            const needed = reached.filter(other => other === name).length
            return reached.indexOf(name) === at && stops.filter(stop => stop.indexOf(name) >= 0).length < needed
        })
        compare(missed, [], "parts Tab never reached: " + brief(stops))
        open.sheet.close()
    }

    function test_tabFromTheHeaderAfterARefresh_data() {
        return [
            { tag: "1280", sheet: "zel", width: 1280, height: 800 },
            { tag: "860", sheet: "zel", width: 860, height: 700 }
        ]
    }

    // 刷新 pressed with the view at the end makes the rows again from the ones in view: Tab past the
    // header's last control still goes to the list's first row, and Shift+Tab before the header's
    // first control to the list's last stop.
    function test_tabFromTheHeaderAfterARefresh(data) {
        const open = opened(data)
        open.body.positionViewAtEnd()
        open.sheet.refreshButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(function () { return nameOf(keyboardItem()).indexOf("Zelmart订单已刷新") >= 0 }, 3000,
                  "the refresh's message has the keyboard")
        const header = open.sheet.headerStops()
        header[header.length - 1].forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        const firstRow = settledItem()
        verify(Paging.inside(firstRow, open.body.contentItem) && nameOf(firstRow).indexOf("订单信息") === 0,
               "Tab from the header's last control: " + nameOf(firstRow).slice(0, 40))
        header[0].forceActiveFocus(Qt.BacktabFocusReason)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        const lastRow = settledItem()
        const stops = open.body.tabStopIndexes()
        const last = open.body.itemAtIndex(stops[stops.length - 1])
        verify(lastRow === last || Paging.inside(lastRow, last),
               "Shift+Tab from the header's first control: " + nameOf(lastRow).slice(0, 40))
        open.sheet.close()
    }

    function test_pageKeysMoveTheView_data() {
        return test_tabReachesEveryPart_data()
    }

    // Page Down from the top walks the view to its end, a shown row keeping the keyboard; Page Up
    // walks it back to the top; Down and Up read on from there.
    function test_pageKeysMoveTheView(data) {
        const open = opened(data)
        const body = open.body
        const top = body.contentY
        verify(body.contentHeight > body.height + 100, "the body is longer than its view")
        let last = body.contentY
        let moves = 0
        for (let i = 0; i < 20; ++i) {
            keyClick(Qt.Key_PageDown)
            const item = settledItem()
            verify(shownInside(item, body) && nameOf(item).length > 0,
                   "Page Down leaves the keyboard on a shown row: " + nameOf(item))
            if (body.contentY <= last)
                break
            verify(body.contentY - last <= body.height, "a page at a time")
            last = body.contentY
            ++moves
        }
        verify(moves >= 1, "Page Down moved the view")
        verify(body.contentY + body.height >= body.contentHeight - 40, "Page Down reaches the end")
        keyClick(Qt.Key_Up)
        const above = settledItem()
        verify(shownInside(above, body), "Up reads the row above")
        for (let i = 0; i < 20 && body.contentY > top; ++i)
            keyClick(Qt.Key_PageUp)
        verify(body.contentY <= top, "Page Up comes back to the top: " + body.contentY)
        keyClick(Qt.Key_PageUp)
        const firstRow = settledItem()
        verify(shownInside(firstRow, body), "the first row has the keyboard")
        keyClick(Qt.Key_Down)
        const next = settledItem()
        verify(next !== firstRow && shownInside(next, body), "Down reads the next row")
        open.sheet.close()
    }

    function test_settingsPaneByPages_data() {
        return [
            { tag: "printing, 1280", category: "printing", width: 1280, height: 800 },
            { tag: "voice, 860", category: "voice", width: 860, height: 700 }
        ]
    }

    // A settings pane longer than its view: Page Down walks it to its end and Page Up back, the
    // keyboard each time on a control shown in the new view.
    function test_settingsPaneByPages(data) {
        const page = makePage(data.width, data.height)
        page.settingsCategory = "menu"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        page.settingsCategory = data.category
        const body = page.settingsSheet.item.settingsScroll
        waitForRendering(testCase.Window.window.contentItem)
        verify(body.contentHeight > body.height + 100, "the pane is longer than its view")
        keyClick(Qt.Key_Tab)
        tryVerify(function () { return shownInside(keyboardItem(), body) && Paging.inside(keyboardItem(), body) },
                  3000, "a control of the pane has the keyboard")
        let last = body.contentY
        for (let i = 0; i < 20; ++i) {
            keyClick(Qt.Key_PageDown)
            const item = settledItem()
            verify(Paging.inside(item, body) && shownInside(item, body), "Page Down leaves the keyboard on a shown control")
            if (body.contentY <= last)
                break
            last = body.contentY
        }
        verify(body.contentY + body.height >= body.contentHeight - 60, "Page Down reaches the end: " + body.contentY)
        for (let i = 0; i < 20 && body.contentY > 0; ++i)
            keyClick(Qt.Key_PageUp)
        compare(body.contentY, 0, "Page Up comes back to the top")
        verify(shownInside(keyboardItem(), body))
        page.settingsSheet.close()
        tryCompare(page.settingsSheet, "opened", false)
    }
}
