import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The group-buy detail on the real group-buy and login controllers and the fake merchant
// backend: the detail rows, the action rules and permissions, the revoke and outside-platform
// mark behind the identity check (the real password check), their re-check after it, the
// refund entry, the row matching and the refresh reports.
PromptTestCase {
    id: testCase

    name: "GroupOrderDetail"
    when: windowShown
    width: 1280
    height: 800

    // Whole seconds, so that a time text minutes before it is exactly that many minutes old.
    property real now: Math.floor(Date.now() / 1000) * 1000
    readonly property string historyPath: "/gdpk/history"
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]
    readonly property string notFoundText: "没有在当前列表中找到这笔团购订单，请调整筛选条件后再刷新。"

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

    // The rows that only call the page's pure readers share one page; a test that loads a list on
    // a page of its own drops it first, so that no second page answers the controllers beside it.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase.Window.window ? testCase.Window.window.contentItem : null
        resets: ["selectedGroupOrderRow"]
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function readerPage() {
        const page = sharedPage.take()
        verify(page !== null, "the shared page loads")
        return page
    }

    function pad(value) {
        return (value < 10 ? "0" : "") + value
    }

    function timeText(ms) {
        const d = new Date(ms)
        return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()) + " " + pad(d.getHours()) + ":"
                + pad(d.getMinutes()) + ":" + pad(d.getSeconds())
    }

    // One normal Meituan verification five minutes old, with every field the detail shows.
    function record(changes) {
        const row = { Id: 501, OrderId: "GB-501", Code: "123456789012", Type: 1, DealTitle: "双人套餐", OrderAmount: 50,
                      PayAmount: 45, Mdiscount: 3, Pdiscount: 2, CashierName: "Lin", ShopName: "West", ShopId: 12,
                      Mobile: "138****0000", UseTime: timeText(now - 5 * 60000), Status: 0, Count: 2 }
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

    function setPermissions(codes) {
        fakeBackend.setJsonRoute("GET", "/user/info/client",
                                 { code: 0, data: { username: "demo", nickname: "演示商户", permissions: codes } })
        verify(loginController.loadUserInfo(), "user information loaded: " + loginController.errorMessage)
    }

    function init() {
        AppPlatform.profile = "windows"
        now = Math.floor(Date.now() / 1000) * 1000
        localNetworkMonitor.online = true
        fakeBackend.restoreDemoRoutes()
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("POST", "/gdpk/revoke", { code: 0, data: {} })
        fakeBackend.setJsonRoute("POST", "/gdpk/revoke-ext", { code: 0, data: {} })
        setHistory([record({})])
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    function cleanup() {
        tryVerify(function () { return !groupBuyController.historyLoading }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        fakeBackend.restoreDemoRoutes()
    }

    // The desktop orders tab on the group-buy list, loaded from the fake backend.
    function makePage(permissions, rows) {
        sharedPage.release()
        wait(0)
        setPermissions(permissions)
        if (rows)
            setHistory(rows)
        fakeBackend.clearRequests()
        // Made on the group-buy list: the collect tab is never made.
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem,
                                           { terminals: terminalList, orderTab: 1, activeTab: 1 })
        verify(page !== null, "the page loads")
        // The page's own first load waits half a second for its container; this test's page has its size.
        wait(0)
        page.scheduleActiveOrdersRefresh(1)
        // The page starts with what the controller held before; wait for this test's own load.
        tryVerify(function () {
            return fakeBackend.requestsTo(historyPath).length > 0 && !page.deferredOrdersRefreshTimer.running
                    && !groupBuyController.historyLoading
        }, 5000, "the fixture's records are loaded")
        compare(page.groupOrders.length, rows ? rows.length : 1)
        fakeBackend.clearRequests()
        return page
    }

    function openDetail(page, row) {
        page.openGroupOrderDetail(row ? row : page.groupOrders[0])
        tryCompare(page.groupOrderDetailSheet, "opened", true)
    }

    function rowValues(items) {
        const values = {}
        for (const item of items) {
            if (item.type === "row")
                values[item.label] = item.value
        }
        return values
    }

    function actionNames(items) {
        return items.filter(function (item) { return item.type === "button" }).map(function (item) { return item.action })
    }

    function revokeRequests(external) {
        return fakeBackend.requestsTo(external ? "/gdpk/revoke-ext" : "/gdpk/revoke")
    }

    function passVerification(page) {
        tryCompare(page.securityDialog, "opened", true)
        verify(page.securityPasswordRequired)
        page.securityPasswordText = "demo1234"
        page.verifySecurityPassword()
    }

    // --- detail rows --------------------------------------------------------------------------

    function test_detailRowsOfAFullRecord() {
        const page = makePage([])
        openDetail(page)
        const items = page.groupDetailItems()
        compare(items.length, 16, "a section and fifteen rows, no actions without a permission")
        compare(items[0].type, "section")
        compare(items[0].title, "核销信息")
        const labels = items.slice(1).map(function (item) { return item.label })
        compare(labels, ["订单号", "平台", "券码", "核销记录号", "项目名称", "核销张数", "券码金额", "实付金额", "商家优惠",
                         "平台优惠", "收银员", "门店", "手机号", "核销时间", "状态"])
        const values = items.slice(1).map(function (item) { return item.value })
        compare(values, ["501", "美团", "123456789012", "501", "双人套餐", "2", "¥ 50.00", "¥ 45.00", "¥ 3.00", "¥ 2.00",
                         "Lin", "West", "138****0000", timeText(now - 5 * 60000), "正常"])
    }

    function test_detailRowEdges_data() {
        return [
            { tag: "count 0 reads 暂无", changes: { Count: 0 }, label: "核销张数", value: "暂无" },
            { tag: "a missing count reads 1", changes: { Count: null }, label: "核销张数", value: "1" },
            { tag: "the use count key", changes: { Count: null, useCount: 3 }, label: "核销张数", value: "3" },
            { tag: "no shop name while it is fetched again", changes: { ShopName: null }, label: "门店",
              value: "正在重新获取门店信息" },
            { tag: "a blank shop name is no name", changes: { ShopName: "  " }, label: "门店", value: "正在重新获取门店信息" },
            { tag: "an empty cashier", changes: { CashierName: "" }, label: "收银员", value: "暂无" },
            { tag: "no mobile number", changes: { Mobile: null }, label: "手机号", value: "暂无" },
            { tag: "no time at all", changes: { UseTime: null }, label: "核销时间", value: "暂无" },
            { tag: "created time", changes: { UseTime: null, createdAt: "2024-03-01 09:00:00" }, label: "核销时间",
              value: "2024-03-01 09:00:00" },
            { tag: "a zero platform discount", changes: { Pdiscount: 0 }, label: "平台优惠", value: "¥ 0.00" },
            { tag: "no coupon code", changes: { Code: null }, label: "券码", value: "暂无" },
            { tag: "record id 0", changes: { Id: 0, useRecordId: null }, label: "核销记录号", value: "暂无" }
        ]
    }

    function test_detailRowEdges(data) {
        const page = makePage([], [record(data.changes)])
        openDetail(page)
        compare(rowValues(page.groupDetailItems())[data.label], data.value)
    }

    // --- permissions: detail rows and the table's row menu --------------------------------------

    function test_actionsFollowThePermissions_data() {
        return [
            { tag: "none", permissions: [], actions: [], menuRevoke: false, menuRefund: false },
            { tag: "another permission", permissions: ["ORDER_QUERY"], actions: [], menuRevoke: false,
              menuRefund: false },
            { tag: "revoke", permissions: ["GDPK_REVOKE"], actions: ["groupRevoke", "groupRefund"], menuRevoke: true,
              menuRefund: true },
            { tag: "outside mark", permissions: ["GDPK_EXT_REVOKE"], actions: ["groupExternalRefund"],
              menuRevoke: false, menuRefund: false },
            { tag: "manager", permissions: ["MANAGER"], actions: ["groupRevoke", "groupRefund", "groupExternalRefund"],
              menuRevoke: true, menuRefund: true }
        ]
    }

    function test_actionsFollowThePermissions(data) {
        const page = makePage(data.permissions)
        const table = page.shellContent.ordersPanel.orderTable
        tryCompare(table.listView, "count", 1, 5000)
        table.listView.currentIndex = 0
        table.listView.currentItem.openContextMenu()
        const menu = table.groupMenu
        tryCompare(menu, "opened", true)
        compare(menu.itemAt(2).text, "撤销核销券")
        compare(menu.itemAt(2).visible, data.menuRevoke)
        compare(menu.itemAt(2).enabled, data.menuRevoke)
        compare(menu.itemAt(3).text, "团购券退款")
        compare(menu.itemAt(3).visible, data.menuRefund)
        compare(menu.itemAt(3).enabled, data.menuRefund)
        menu.close()
        tryCompare(menu, "visible", false)

        openDetail(page)
        const items = page.groupDetailItems()
        compare(actionNames(items), data.actions)
        compare(items.some(function (item) { return item.type === "section" && item.title === "订单操作" }),
                data.actions.length > 0, "the action section only with an action")
        for (const item of items) {
            if (item.type === "button")
                verify(item.enabled)
        }
    }

    // Permissions are read again when the session's permissions change, not only at opening.
    function test_actionRowsFollowAPermissionChange() {
        const page = makePage([])
        openDetail(page)
        compare(page.canRevokeGroupOrder(), false)
        setPermissions(["GDPK_REVOKE"])
        compare(page.canRevokeGroupOrder(), true)
        setPermissions([])
        compare(actionNames(page.groupDetailItems()), [])
    }

    // --- the rules ------------------------------------------------------------------------------

    // Ages in milliseconds are turned into time texts when the test runs, against its own "now".
    function test_revokeAndMarkRules_data() {
        const minute = 60000
        return [
            { tag: "9 minutes", ago: 9 * minute, revoke: true, mark: true },
            { tag: "one second short of 10 minutes", ago: 10 * minute - 1000, revoke: true, mark: true },
            { tag: "exactly 10 minutes", ago: 10 * minute, revoke: false, mark: true },
            { tag: "an hour", ago: 60 * minute, revoke: false, mark: true },
            { tag: "no time", changes: { UseTime: null }, revoke: false, mark: true },
            { tag: "a time that does not parse", changes: { UseTime: "昨天下午" }, revoke: false, mark: true },
            { tag: "revoked", changes: { Status: 1 }, revoke: false, mark: false },
            { tag: "status 2", changes: { Status: 2 }, revoke: false, mark: false },
            { tag: "no status", changes: { Status: null }, revoke: false, mark: false },
            { tag: "status text names a refund", changes: { StatusStr: "已退款" }, revoke: false, mark: false },
            { tag: "no record id", changes: { Id: null }, revoke: false, mark: false },
            { tag: "record id 0", changes: { Id: 0 }, revoke: false, mark: false }
        ]
    }

    function changesAt(data) {
        const changes = data.changes ? Object.assign({}, data.changes) : {}
        if (data.ago !== undefined)
            changes.UseTime = timeText(now - data.ago)
        return changes
    }

    function test_revokeAndMarkRules(data) {
        const page = makePage(["MANAGER"], [record(changesAt(data))])
        openDetail(page)
        compare(page.canRevokeGroupOrderForRow(page.selectedGroupOrderRow), data.revoke)
        compare(page.canRevokeGroupOrderRow(page.selectedGroupOrderRow), data.revoke, "the row menu's rule")
        compare(page.canRevokeGroupOrder(), data.revoke)
        compare(page.canMarkGroupOrderExternalRefund(), data.mark)
    }

    function test_minutesSinceTheVerification_data() {
        return [
            { tag: "ten and a half minutes", ago: 630000, minutes: 10.5 },
            { tag: "ahead of now", ago: -120000, minutes: -2 },
            { tag: "no time", changes: { UseTime: null }, minutes: Infinity },
            { tag: "garbage", changes: { UseTime: "not a time" }, minutes: Infinity }
        ]
    }

    function test_minutesSinceTheVerification(data) {
        const page = readerPage()
        compare(page.minutesSinceGroupOrderTime(record(changesAt(data))), data.minutes)
    }

    // --- revoke and mark behind the identity check -----------------------------------------------

    function test_actionRunsOnlyAfterTheVerification_data() {
        return [
            { tag: "revoke, cancelled", external: false, pass: false },
            { tag: "revoke, verified", external: false, pass: true, reason: "确认撤销团购券核销",
              busy: "正在撤销团购券核销", done: "团购券撤销成功" },
            { tag: "outside mark, cancelled", external: true, pass: false },
            { tag: "outside mark, verified", external: true, pass: true, reason: "确认标记外部平台退款",
              busy: "正在标记外部平台退款", done: "外部平台退款已标记" }
        ]
    }

    function test_actionRunsOnlyAfterTheVerification(data) {
        const page = makePage(["MANAGER"])
        openDetail(page)
        page.revokeSelectedGroupOrder(data.external)
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityDetail, "核销记录号 501。验证通过后才会提交服务器。")
        compare(revokeRequests(data.external).length, 0, "nothing is sent before the check")
        if (!data.pass) {
            page.cancelSecurityVerification()
            tryCompare(page.securityDialog, "opened", false)
            wait(0)
            compare(revokeRequests(false).length + revokeRequests(true).length, 0, "a cancelled check sends nothing")
            compare(page.groupActionMessage, "")
            compare(page.groupOrderStatusText(page.selectedGroupOrderRow), "正常")
            return
        }
        compare(page.securityReason, data.reason)
        // The server now lists the record as revoked.
        setHistory([record({ Status: 1 })])
        page.securityPasswordText = "demo1234"
        page.verifySecurityPassword()
        const sent = revokeRequests(data.external)
        compare(sent.length, 1, "one request after the check")
        compare(JSON.parse(sent[0].body).id, 501)
        compare(revokeRequests(!data.external).length, 0)
        // At once, before the reloaded list arrives.
        compare(page.groupActionMessage, data.done)
        verify(!page.groupActionError)
        compare(rowValues(page.groupDetailItems())["状态"], "已撤销")
        compare(actionNames(page.groupDetailItems()), [], "a revoked record offers no action")
        verify(page.groupOrderDetailRefreshPending)
        tryCompare(page, "groupOrderDetailRefreshPending", false, 5000)
        compare(page.groupActionMessage, "团购订单已刷新")
        compare(rowValues(page.groupDetailItems())["状态"], "已撤销")
    }

    // The list reload after a revoke may bring exactly the history already loaded: its
    // outcome is still reported and nothing stays pending.
    function test_revokeReloadWithUnchangedHistoryIsReported() {
        const page = makePage(["GDPK_REVOKE"])
        openDetail(page)
        page.revokeSelectedGroupOrder(false)
        passVerification(page)
        compare(revokeRequests(false).length, 1)
        verify(page.groupOrderDetailRefreshPending)
        tryCompare(page, "groupOrderDetailRefreshPending", false, 5000)
        compare(page.groupActionMessage, "团购订单已刷新")
        verify(!page.groupActionError)
    }

    function test_revokeFailure_data() {
        return [
            { tag: "server message", external: false, answer: { code: 1, msg: "核销已超过撤销时限" }, status: 200,
              message: "核销已超过撤销时限" },
            { tag: "server unavailable", external: false, answer: { code: 1, msg: "接口不可用" }, status: 200,
              message: "团购券撤销失败" },
            { tag: "outside mark, server message", external: true, answer: { code: 1, msg: "平台未同步" }, status: 200,
              message: "平台未同步" },
            // Asked to try later, the backend may have marked it all the same.
            { tag: "outside mark, server unavailable", external: true, answer: { code: 1, msg: "服务稍后再试" },
              status: 200, message: "网络中断或超时，外部退款标记结果未知：请先刷新核销记录核实，再决定是否重新标记" }
        ]
    }

    function test_revokeFailure(data) {
        const page = makePage(["MANAGER"])
        fakeBackend.setJsonRoute("POST", data.external ? "/gdpk/revoke-ext" : "/gdpk/revoke", data.answer, data.status)
        openDetail(page)
        page.revokeSelectedGroupOrder(data.external)
        passVerification(page)
        compare(revokeRequests(data.external).length, 1)
        compare(page.groupActionMessage, data.message)
        verify(page.groupActionError)
        verify(!page.groupOrderDetailRefreshPending)
        compare(rowValues(page.groupDetailItems())["状态"], "正常", "a failed revoke leaves the record as it was")
    }

    function test_noRecordIdAsksForNothing() {
        const page = makePage(["MANAGER"], [record({ Id: null, OrderId: "GB-9" })])
        openDetail(page)
        page.revokeSelectedGroupOrder(false)
        compare(page.groupActionMessage, "无法识别团购核销记录号")
        verify(page.groupActionError)
        wait(0)
        verify(!page.securityDialog.opened, "no identity check for a record that cannot be sent")
    }

    // The controls were enabled for the state at the click; the state at the confirmation decides.
    function test_recheckAfterTheVerification_data() {
        return [
            { tag: "revoke permission dropped", external: false, permissions: ["GDPK_REVOKE"], later: ["GDPK_EXT_REVOKE"],
              message: "团购券撤销失败" },
            { tag: "mark permission dropped", external: true, permissions: ["GDPK_EXT_REVOKE"], later: ["GDPK_REVOKE"],
              message: "外部平台退款标记失败" },
            { tag: "revoked meanwhile", external: false, permissions: ["MANAGER"], status: 1,
              message: "团购券撤销失败" },
            { tag: "marked meanwhile", external: true, permissions: ["MANAGER"], status: 2,
              message: "外部平台退款标记失败" },
            { tag: "status text now names a refund", external: false, permissions: ["MANAGER"],
              statusText: "已退款", message: "团购券撤销失败" }
        ]
    }

    function test_recheckAfterTheVerification(data) {
        const page = makePage(data.permissions)
        openDetail(page)
        page.revokeSelectedGroupOrder(data.external)
        tryCompare(page.securityDialog, "opened", true)
        if (data.later)
            setPermissions(data.later)
        if (data.status !== undefined || data.statusText !== undefined) {
            // A reload while the check is open brings the record's new state into the open detail.
            const changes = data.status !== undefined ? { Status: data.status } : { StatusStr: data.statusText }
            setHistory([record(changes)])
            verify(groupBuyController.fetchHistoryForShops(page.orderShopIds(), 0, "", "", ""))
            verify(page.groupOrderMatchesSelectedDetail(page.groupOrders[0]))
        }
        fakeBackend.clearRequests()
        page.securityPasswordText = "demo1234"
        page.verifySecurityPassword()
        compare(fakeBackend.requestsTo("/user/login/client").length, 1, "the password was checked")
        compare(revokeRequests(false).length + revokeRequests(true).length, 0, "nothing is sent")
        compare(page.groupActionMessage, data.message)
        verify(page.groupActionError)
    }

    // The revoke window is the server's to judge once the user confirmed.
    function test_confirmationAfterTheWindowIsStillSent() {
        const page = makePage(["GDPK_REVOKE"], [record({ UseTime: timeText(now - 9 * 60000) })])
        openDetail(page)
        verify(page.canRevokeGroupOrder())
        page.revokeSelectedGroupOrder(false)
        tryCompare(page.securityDialog, "opened", true)
        now += 2 * 60000
        page.securityPasswordText = "demo1234"
        page.verifySecurityPassword()
        compare(revokeRequests(false).length, 1)
        compare(page.groupActionMessage, "团购券撤销成功")
    }

    function test_rowMenuRevokeRunsAfterTheVerification() {
        const page = makePage(["GDPK_REVOKE"])
        const table = page.shellContent.ordersPanel.orderTable
        tryCompare(table.listView, "count", 1, 5000)
        table.listView.currentIndex = 0
        table.listView.currentItem.openContextMenu()
        const menu = table.groupMenu
        tryCompare(menu, "opened", true)
        menu.itemAt(2).triggered()
        tryCompare(page.groupOrderDetailSheet, "opened", true)
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityReason, "确认撤销团购券核销")
        compare(revokeRequests(false).length, 0)
        page.securityPasswordText = "demo1234"
        page.verifySecurityPassword()
        compare(revokeRequests(false).length, 1)
        compare(rowValues(page.groupDetailItems())["状态"], "已撤销")
    }

    // --- refund ---------------------------------------------------------------------------------

    // The texts the refund dialog shows for the order it was opened for.
    function dialogTexts(item) {
        let texts = item.text !== undefined && typeof item.text === "string" ? [item.text] : []
        const children = item.contentItem ? [item.contentItem] : item.children
        for (let i = 0; i < children.length; ++i)
            texts = texts.concat(dialogTexts(children[i]))
        return texts
    }

    function test_refundEntry_data() {
        return [
            { tag: "without the permission nothing happens", permissions: ["GDPK_EXT_REVOKE"], opens: false,
              message: "" },
            { tag: "refundable", permissions: ["GDPK_REVOKE"], opens: true, message: "" },
            { tag: "revoked record", permissions: ["MANAGER"], changes: { Status: 1 }, opens: false,
              message: "仅正常核销的团购订单可以退款，请刷新订单状态" },
            { tag: "older than 30 days", permissions: ["MANAGER"], ago: 31 * 24 * 3600000, opens: false,
              message: "仅核销后30天内的团购订单可以退款" }
        ]
    }

    function test_refundEntry(data) {
        const page = makePage(data.permissions, [record(changesAt(data))])
        openDetail(page)
        page.openGroupRefund(page.selectedGroupOrderRow)
        const dialog = page.groupRefundDialog.ensure()
        compare(dialog.opened || dialog.visible, data.opens)
        if (data.opens) {
            tryCompare(dialog, "opened", true)
            const texts = dialogTexts(dialog)
            verify(texts.indexOf("双人套餐") >= 0, "the title: " + texts)
            verify(texts.indexOf("核销记录号：501") >= 0, "the record number: " + texts)
            dialog.close()
        }
        compare(page.groupActionMessage, data.message)
        compare(page.groupActionError, data.message.length > 0)
        compare(page.transientNoticeMessage, data.message, "a reason is also shown as a notice")
        compare(page.canRefundGroupOrder(page.selectedGroupOrderRow), data.opens)
    }

    // --- matching and re-syncing ------------------------------------------------------------------

    function test_matching_data() {
        return [
            { tag: "same record id", selected: { Id: 7, Code: "A" }, row: { id: "7", Code: "B" }, match: true },
            { tag: "different record ids, same code", selected: { Id: 7, Code: "A" }, row: { Id: 8, Code: "A" },
              match: false },
            { tag: "different record ids, same order id", selected: { UseRecordId: 7, OrderId: "O1" },
              row: { recordId: 8, OrderId: "O1" }, match: false },
            { tag: "one record id, same order id", selected: { OrderId: "O1" }, row: { Id: 8, OrderId: "O1", Code: "X" },
              match: false },
            { tag: "no record ids, same order id", selected: { OrderId: "O1", Code: "A" },
              row: { OrderId: "O1", Code: "B" }, match: true },
            { tag: "no record ids, other order id, same code", selected: { OrderId: "O1", Code: "A" },
              row: { OrderId: "O2", Code: "A" }, match: true },
            { tag: "no record ids, nothing in common", selected: { OrderId: "O1", Code: "A" },
              row: { OrderId: "O2", Code: "B" }, match: false },
            { tag: "empty codes do not match", selected: { Code: "" }, row: { Code: "" }, match: false },
            { tag: "no row", selected: { Id: 7 }, row: null, match: false },
            { tag: "no selection", selected: {}, row: { Id: 7 }, match: false }
        ]
    }

    function test_matching(data) {
        const page = readerPage()
        page.selectedGroupOrderRow = data.selected
        compare(page.groupOrderMatchesSelectedDetail(data.row), data.match)
    }

    function test_historyChangeResyncsTheOpenDetail() {
        const page = makePage([])
        openDetail(page)
        setHistory([record({ Id: 9, Code: "999" }), record({ CashierName: "Wu" })])
        page.refreshActiveOrders()
        tryVerify(function () { return page.groupOrders.length === 2 }, 5000)
        compare(rowValues(page.groupDetailItems())["收银员"], "Wu", "the matching record, not the first one")
        compare(page.groupActionMessage, "", "a silent re-sync reports nothing")
    }

    function test_refreshReports_data() {
        return [
            { tag: "unchanged history", rows: "same", message: "团购订单已刷新", error: false },
            { tag: "changed history", rows: [record({ CashierName: "Wu" })], message: "团购订单已刷新", error: false,
              cashier: "Wu" },
            { tag: "record gone", rows: [record({ Id: 9, Code: "999" })], message: notFoundText, error: true },
            { tag: "server message", answer: { code: 1, msg: "门店不存在" }, message: "门店不存在", error: true },
            { tag: "server unavailable", answer: { code: 1, msg: "接口不可用" }, message: "团购订单刷新失败", error: true }
        ]
    }

    function test_refreshReports(data) {
        const page = makePage([])
        openDetail(page)
        if (data.answer)
            fakeBackend.setJsonRoute("GET", historyPath, data.answer)
        else if (data.rows !== "same")
            setHistory(data.rows)
        page.refreshSelectedGroupOrderDetail()
        compare(fakeBackend.requestsTo(historyPath).length, 1, "one blocking history query")
        compare(page.groupActionMessage, data.message)
        compare(page.groupActionError, data.error)
        verify(!page.groupOrderDetailRefreshPending, "nothing waits for a later history change")
        if (data.cashier)
            compare(rowValues(page.groupDetailItems())["收银员"], data.cashier)
        const items = page.groupDetailItems()
        const message = items.filter(function (item) { return item.type === "message" })
        compare(message.length, 1, "the message row shows the report")
        compare(message[0].value, data.message)
        compare(message[0].danger, data.error)
    }

    function test_refreshWithTheDetailClosedOnlyReloadsTheList() {
        const page = makePage([])
        page.refreshSelectedGroupOrderDetail()
        tryVerify(function () { return fakeBackend.requestsTo(historyPath).length === 1 }, 5000)
        tryVerify(function () { return !groupBuyController.historyLoading }, 5000)
        compare(page.groupActionMessage, "")
        verify(!page.groupOrderDetailRefreshPending)
    }
}
