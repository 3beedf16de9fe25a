import QtQuick
import QtQuick.Window
import QtTest
import MerloApp
import "../cashier/support"

// The group-buy order detail sheet on the real group-buy, login and security controllers, the
// fake merchant backend and the recording print service: the actions it offers by the page's
// clock and the login's permissions, the revoke behind the password, printing, the row menus'
// prints and copies, the refund dialog's bindings, closing, keyboard browsing and grabs.
PromptTestCase {
    id: testCase

    name: "GroupOrderDetailSheet"
    when: windowShown
    width: 1280
    height: 800

    // The page's clock runs a day behind the wall clock, so a rule that read the wall clock
    // would see every record as a day old; whole seconds keep the minutes exact.
    property real now: 0
    readonly property string historyPath: "/gdpk/history"
    readonly property var terminalList: [{ id: 1, name: "Till 1", shopId: 12, storeName: "West" }]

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

    Component {
        id: phoneWindowComponent

        Window {
            property alias page: phonePage

            width: 400
            height: 800
            visible: true

            CashierPage {
                id: phonePage

                // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
                orderSettleRefreshDelayMs: 10
                // Any other refresh waits 10 ms for more changes, not the page's 80.
                orderRefreshDeferralMs: 10
                anchors.fill: parent
                clock: function () { return testCase.now }
            }
        }
    }

    TextInput {
        id: clipboardReader

        visible: false
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function clipboardText() {
        clipboardReader.text = ""
        clipboardReader.paste()
        return clipboardReader.text
    }

    function pad(value) {
        return (value < 10 ? "0" : "") + value
    }

    function timeText(ms) {
        const d = new Date(ms)
        return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()) + " " + pad(d.getHours()) + ":"
                + pad(d.getMinutes()) + ":" + pad(d.getSeconds())
    }

    // One normal Meituan verification, used `minutes` before the page's now.
    function record(changes, minutes) {
        const row = { Id: 501, OrderId: "GB-501", Code: "123456789012", Type: 1, DealTitle: "双人套餐", OrderAmount: 50,
                      PayAmount: 45, Mdiscount: 3, Pdiscount: 2, CashierName: "Lin", ShopName: "West", ShopId: 12,
                      Mobile: "138****0000", UseTime: timeText(now - (minutes === undefined ? 5 : minutes) * 60000),
                      Status: 0, Count: 2 }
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
        now = Math.floor(Date.now() / 1000) * 1000 - 24 * 3600000
        localNetworkMonitor.online = true
        fakeBackend.restoreDemoRoutes()
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminalList })
        fakeBackend.setJsonRoute("POST", "/gdpk/revoke", { code: 0, data: {} })
        setHistory([record({})])
        receiptPrinter.setGroupBuyAttached(true)
        receiptPrinter.setAccept(true)
        receiptPrinter.clear()
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    function cleanup() {
        // A reload a test left waiting is answered, also one that starts only now.
        tryVerify(function () {
            while (fakeBackend.answerHeld(historyPath, { code: 0, data: [] })) {}
            return !groupBuyController.historyLoading
        }, 5000)
        if (loginController.authenticated)
            loginController.logout()
        fakeBackend.restoreDemoRoutes()
        receiptPrinter.setGroupBuyAttached(true)
        receiptPrinter.setAccept(true)
        AppPlatform.profile = "windows"
    }

    // The desktop orders tab on the group-buy list, loaded from the fake backend.
    function makePage(permissions, rows) {
        setPermissions(permissions)
        if (rows)
            setHistory(rows)
        // Made on the group-buy list: the collect tab is never made.
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem,
                                           { terminals: terminalList, orderTab: 1, activeTab: 1 })
        verify(page !== null, "the page loads")
        wait(0)
        page.scheduleActiveOrdersRefresh(1)
        tryVerify(function () {
            return fakeBackend.requestsTo(historyPath).length > 0 && !page.deferredOrdersRefreshTimer.running
                    && !groupBuyController.historyLoading && page.groupOrders.length === (rows ? rows.length : 1)
        }, 5000, "the fixture's records are loaded")
        fakeBackend.clearRequests()
        return page
    }

    function openSheet(page, row) {
        page.openGroupOrderDetail(row ? row : page.groupOrders[0])
        const sheet = page.groupOrderDetailSheet.ensure()
        tryCompare(sheet, "opened", true)
        // The cards are laid out before a click aims at their buttons.
        waitForFrame(sheet.contentItem)
        return sheet
    }

    function focusedRow(sheet) {
        const rows = sheet.groupDetailFlickable.desktopDetailRows
        for (let i = 0; i < rows.length; ++i) {
            if (rows[i].activeFocus)
                return rows[i]
        }
        return null
    }

    function passVerification(page) {
        tryCompare(page.securityDialog, "opened", true)
        verify(page.securityPasswordRequired)
        page.securityPasswordText = "demo1234"
        page.verifySecurityPassword()
    }

    function dialogTexts(item) {
        let texts = item.text !== undefined && typeof item.text === "string" ? [item.text] : []
        const children = item.contentItem ? [item.contentItem] : item.children
        for (let i = 0; i < children.length; ++i)
            texts = texts.concat(dialogTexts(children[i]))
        return texts
    }

    // --- what the sheet offers -------------------------------------------------------------------

    function test_actionsOffered_data() {
        return [
            { tag: "revoke 9 minutes after use", permissions: ["GDPK_REVOKE"], minutes: 9, revoke: true, refund: true,
              mark: false },
            { tag: "no revoke at 10 minutes", permissions: ["GDPK_REVOKE"], minutes: 10, revoke: false, refund: true,
              mark: false },
            { tag: "no revoke without a use time", permissions: ["GDPK_REVOKE"], changes: { UseTime: null },
              revoke: false, refund: false, mark: false },
            { tag: "the outside mark with its own permission alone", permissions: ["GDPK_EXT_REVOKE"], minutes: 9,
              revoke: false, refund: false, mark: true },
            { tag: "the outside mark has no time limit", permissions: ["GDPK_EXT_REVOKE"], minutes: 600,
              revoke: false, refund: false, mark: true },
            { tag: "a manager gets all three", permissions: ["MANAGER"], minutes: 9, revoke: true, refund: true,
              mark: true },
            { tag: "nothing without a permission", permissions: [], minutes: 1, revoke: false, refund: false,
              mark: false }
        ]
    }

    function test_actionsOffered(data) {
        const page = makePage(data.permissions, [record(data.changes || {}, data.minutes)])
        const sheet = openSheet(page)
        compare(sheet.revokeButton.visible, data.revoke, "the header's revoke")
        compare(sheet.cardRevokeButton.visible, data.revoke, "the card's revoke")
        compare(sheet.refundButton.visible, data.refund)
        compare(sheet.externalRefundButton.visible, data.mark)
        compare(sheet.actionCard.visible, data.revoke || data.refund || data.mark, "the action card")
        verify(!sheet.messageLine.visible, "no message yet")
        compare(sheet.revokeButton.Accessible.name, "撤销核销券")
        compare(sheet.refundButton.Accessible.name, "团购券退款")
        compare(sheet.externalRefundButton.Accessible.name, "标记外部平台退款")
    }

    // The password first, then one revoke with the record's id; the record reads revoked at
    // once, while the list's reload still waits, and that reload reports.
    function test_revokeAfterThePassword() {
        const page = makePage(["GDPK_REVOKE"])
        const sheet = openSheet(page)
        verify(sheet.revokeButton.visible)
        fakeBackend.holdRoute("GET", historyPath)
        mouseClick(sheet.revokeButton)
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityReason, "确认撤销团购券核销")
        compare(page.securityDetail, "核销记录号 501。验证通过后才会提交服务器。")
        compare(fakeBackend.requestsTo("/gdpk/revoke").length, 0, "nothing before the password")

        passVerification(page)
        const revokes = fakeBackend.requestsTo("/gdpk/revoke")
        compare(revokes.length, 1)
        compare(revokes[0].method, "POST")
        compare(JSON.parse(revokes[0].body).id, 501)
        verify(!sheet.revokeButton.visible, "the header's revoke is gone")
        verify(!sheet.cardRevokeButton.visible)
        verify(!sheet.refundButton.visible)
        verify(!sheet.externalRefundButton.visible)
        compare(sheet.messageLine.text, "团购券撤销成功")
        compare(String(sheet.messageLine.color), "#16a34a")
        const status = sheet.detailRows.itemAt(14)
        compare(status.label, "状态")
        compare(status.value, "已撤销")
        tryVerify(function () { return fakeBackend.heldCount(historyPath) === 1 }, 5000,
                  "the list's reload is sent and waits")
        compare(page.groupActionMessage, "团购券撤销成功", "no report before the reload returns")

        verify(fakeBackend.answerHeld(historyPath, { code: 0, data: [record({ Status: 1, StatusStr: "已撤销" })] }))
        tryCompare(page, "groupActionMessage", "团购订单已刷新", 5000)
        compare(sheet.messageLine.text, "团购订单已刷新")
        verify(!page.groupOrderDetailRefreshPending)
        compare(fakeBackend.requestsTo("/gdpk/revoke").length, 1, "one revoke in all")
        verify(!sheet.revokeButton.visible, "the reloaded record is revoked as well")
    }

    // A failing revoke keeps the record and its actions and says why in red.
    function test_revokeRefused() {
        const page = makePage(["GDPK_REVOKE"])
        fakeBackend.setJsonRoute("POST", "/gdpk/revoke", { code: 1, msg: "核销已超过可撤销时间" })
        const sheet = openSheet(page)
        mouseClick(sheet.cardRevokeButton)
        passVerification(page)
        compare(fakeBackend.requestsTo("/gdpk/revoke").length, 1)
        compare(sheet.messageLine.text, "核销已超过可撤销时间")
        compare(String(sheet.messageLine.color), "#e53935")
        verify(sheet.revokeButton.visible, "the record stays as it was")
    }

    // --- printing --------------------------------------------------------------------------------

    function test_printFromTheSheet_data() {
        return [
            { tag: "printed", attached: true, accept: true, scripts: 1, message: "打印指令已发送", dialog: "" },
            { tag: "the printer refuses", attached: true, accept: false, scripts: 1, message: "",
              dialog: "团购小票打印失败" },
            { tag: "no print service", attached: false, accept: true, scripts: 0, message: "", dialog: "打印服务不可用" }
        ]
    }

    function test_printFromTheSheet(data) {
        const page = makePage([])
        const sheet = openSheet(page)
        page.groupActionMessage = "团购订单已刷新"
        receiptPrinter.setGroupBuyAttached(data.attached)
        receiptPrinter.setAccept(data.accept)
        compare(sheet.printButton.Accessible.name, "打印团购小票")
        mouseClick(sheet.printButton)
        const scripts = receiptPrinter.scripts()
        compare(scripts.length, data.scripts)
        if (data.scripts > 0)
            verify(scripts[0].indexOf("订单号：GB-501") >= 0 && scripts[0].indexOf("核销数量：2") >= 0,
                   "the shown record's receipt: " + scripts[0])
        compare(page.groupActionMessage, data.message, "the old message is cleared")
        compare(page.orderInfoDialog.visible, data.dialog.length > 0)
        if (data.dialog.length > 0) {
            compare(page.orderInfoDialogTitle, "打印小票")
            compare(page.orderInfoDialogText, data.dialog)
            compare(page.orderInfoDialogMessage, "")
            page.orderInfoDialog.close()
        }
        verify(sheet.opened, "the sheet stays open")
    }

    // From the list menu with the sheet closed a print shows nothing on success.
    function test_printFromTheMenu_data() {
        return [
            { tag: "printed", accept: true, dialog: "" },
            { tag: "refused", accept: false, dialog: "团购小票打印失败" },
            { tag: "no record", row: {}, accept: true, scripts: 0, dialog: "请选择团购订单" }
        ]
    }

    function test_printFromTheMenu(data) {
        const page = makePage([])
        receiptPrinter.setAccept(data.accept)
        page.printGroupOrderFromMenu(data.row ? data.row : page.groupOrders[0])
        compare(receiptPrinter.scripts().length, data.scripts === undefined ? 1 : data.scripts)
        compare(page.groupActionMessage, "")
        compare(page.orderInfoDialog.visible, data.dialog.length > 0)
        compare(page.orderInfoDialogText, data.dialog)
        verify(!page.groupOrderDetailSheet.visible)
        page.orderInfoDialog.close()
    }

    function test_printStorePlatformOrder_data() {
        return [
            { tag: "printed", row: { orderNo: "Z20240402001", productName: "咖啡", quantity: 1, paidAmount: 12 },
              accept: true, scripts: 1, dialog: "" },
            { tag: "the printer refuses", row: { orderNo: "Z20240402001" }, accept: false, scripts: 1,
              dialog: "Zelmart小票打印失败" },
            { tag: "no order number", row: { productName: "咖啡" }, accept: true, scripts: 0,
              dialog: "无法识别Zelmart订单号" },
            { tag: "no row", row: null, accept: true, scripts: 0, dialog: "Zelmart订单数据无效" }
        ]
    }

    function test_printStorePlatformOrder(data) {
        const page = makePage([])
        receiptPrinter.setAccept(data.accept)
        page.printZelOrderFromMenu(data.row)
        const scripts = receiptPrinter.scripts()
        compare(scripts.length, data.scripts)
        if (data.scripts > 0)
            verify(scripts[0].indexOf("Z20240402001") >= 0, "the order's number is printed")
        compare(page.orderInfoDialog.visible, data.dialog.length > 0)
        compare(page.orderInfoDialogText, data.dialog)
        if (data.dialog.length > 0)
            compare(page.orderInfoDialogTitle, "打印小票")
        page.orderInfoDialog.close()
    }

    // --- the row menu's copies and revoke --------------------------------------------------------

    function test_menuCopies_data() {
        return [
            { tag: "order number", action: "copyGroupOrderId", changes: {}, copied: "501", notice: "团购订单号已复制" },
            { tag: "order number without a record id", action: "copyGroupOrderId", changes: { Id: null },
              copied: "GB-501", notice: "团购订单号已复制" },
            { tag: "coupon code", action: "copyGroupCouponCode", changes: {}, copied: "123456789012",
              notice: "团购券码已复制" },
            { tag: "no coupon code", action: "copyGroupCouponCode", changes: { Code: null }, copied: "", notice: "" }
        ]
    }

    function test_menuCopies(data) {
        const page = makePage([])
        verify(fileActionController.copyText("earlier"))
        page.transientNoticeMessage = ""
        page[data.action](record(data.changes))
        compare(clipboardText(), data.copied.length > 0 ? data.copied : "earlier", "an empty text copies nothing")
        compare(page.transientNoticeMessage, data.notice)
        compare(page.transientNoticePopup.visible, data.notice.length > 0)
        if (data.notice.length > 0)
            compare(accessibilityAnnouncer.last(), data.notice)
    }

    // The sheet opened by the menu's revoke looks up a missing shop name while the password is asked.
    function test_menuRevokeLooksUpTheShopName() {
        const page = makePage(["GDPK_REVOKE"])
        const row = record({ ShopName: null })
        page.openGroupOrderDetail(page.groupOrders[0])
        tryCompare(page.groupOrderDetailSheet, "opened", true)
        page.groupOrderDetailSheet.close()
        tryCompare(page.groupOrderDetailSheet, "visible", false)

        page.revokeGroupOrderFromMenu(row)
        const sheet = page.groupOrderDetailSheet.ensure()
        tryCompare(sheet, "opened", true)
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityReason, "确认撤销团购券核销")
        compare(sheet.detailRows.itemAt(11).value, "正在重新获取门店信息")
        tryCompare(sheet.detailRows.itemAt(11), "value", "West", 5000)
        compare(fakeBackend.requestsTo("/gdpk/revoke").length, 0, "still waiting for the password")
        page.cancelSecurityVerification()
        tryCompare(page.securityDialog, "visible", false)
        compare(fakeBackend.requestsTo("/gdpk/revoke").length, 0)
    }

    // --- the refund dialog -----------------------------------------------------------------------

    function test_refundDialogBindings() {
        const page = makePage(["GDPK_REVOKE"])
        const dialog = page.groupRefundDialog.ensure()
        const sheet = openSheet(page)
        verify(dialog.permitted)
        compare(dialog.account, "demo")
        verify(!dialog.verificationBusy)
        compare(dialog.controller, groupBuyController)

        mouseClick(sheet.refundButton)
        tryCompare(dialog, "opened", true)
        const texts = dialogTexts(dialog)
        verify(texts.indexOf("双人套餐") >= 0, "the order's title: " + texts)
        verify(texts.indexOf("核销记录号：501") >= 0, "the record number: " + texts)

        // The dialog's verification goes through the page's identity check; the callback runs once.
        let calls = 0
        dialog.verificationRequested("确认团购券退款", "退款金额 45.00 元。验证通过后才会提交服务器。",
                                     function () { calls += 1 })
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityReason, "确认团购券退款")
        compare(page.securityDetail, "退款金额 45.00 元。验证通过后才会提交服务器。")
        verify(dialog.verificationBusy, "busy while the identity check is open")
        verify(!dialog.openForOrder(page.selectedGroupOrderRow, "双人套餐", "501"), "a busy dialog refuses")
        passVerification(page)
        compare(calls, 1)
        tryCompare(dialog, "verificationBusy", false)

        dialog.resultReady(false, "退款请求失败，请刷新订单确认状态后再操作。")
        compare(page.groupActionMessage, "退款请求失败，请刷新订单确认状态后再操作。")
        verify(page.groupActionError)
        compare(String(sheet.messageLine.color), "#e53935")
        dialog.resultReady(true, "团购券退款请求已提交，请以刷新后的订单状态为准。")
        verify(!page.groupActionError)

        // With the sheet open the dialog's refresh re-reads the sheet's record and reports.
        dialog.refreshRequested()
        compare(page.groupActionMessage, "团购订单已刷新")
        compare(fakeBackend.requestsTo(historyPath).length, 1)

        // Losing the permission hides the refund and takes the dialog's permission away at once.
        setPermissions([])
        verify(!dialog.permitted)
        verify(!sheet.refundButton.visible)
        verify(!sheet.revokeButton.visible)
        dialog.close()
    }

    function test_refundRefreshWithTheSheetClosed() {
        const page = makePage(["GDPK_REVOKE"])
        page.groupActionMessage = ""
        page.groupRefundDialog.ensure().refreshRequested()
        tryVerify(function () { return fakeBackend.requestsTo(historyPath).length === 1 }, 5000,
                  "the active list is reloaded")
        compare(page.groupActionMessage, "", "no report without the sheet")
    }

    // --- closing, browsing and grabs -------------------------------------------------------------

    function test_closing_data() {
        return [
            { tag: "Escape", how: "escape" },
            { tag: "F1", how: "f1" },
            { tag: "the back button", how: "back" },
            { tag: "the page's back step", how: "backStep" },
            { tag: "Escape over the refund dialog", how: "escape", refund: true },
            { tag: "F1 over the refund dialog", how: "f1", refund: true }
        ]
    }

    function test_closing(data) {
        const page = makePage(data.refund ? ["GDPK_REVOKE"] : [])
        const sheet = openSheet(page)
        tryVerify(function () { return focusedRow(sheet) !== null }, 3000, "a row has the focus")
        verify(page.detailOverlayVisible)
        verify(page.desktopMainTabSwitchBlocked())
        const dialog = page.groupRefundDialog.ensure()
        if (data.refund) {
            mouseClick(sheet.refundButton)
            tryCompare(dialog, "opened", true)
            if (data.how === "escape") {
                keyClick(Qt.Key_Escape)
                tryCompare(dialog, "visible", false)
                verify(sheet.opened, "Escape closes the dialog first")
                tryVerify(function () { return sheet.activeFocus || focusedRow(sheet) !== null || sheet.contentItem.activeFocus },
                          3000, "the focus is back in the sheet")
            }
        }
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.how === "f1")
            keyClick(Qt.Key_F1)
        else if (data.how === "back")
            mouseClick(sheet.backButton)
        else
            verify(page.closeTopOverlayForBack())
        tryCompare(sheet, "visible", false)
        verify(!dialog.visible)
        verify(!page.detailOverlayVisible)
        if (data.how === "f1")
            compare(page.activeTab, 0, "F1 goes on to the payment")
    }

    function test_keyboardBrowsingAndGrab() {
        const page = makePage(["MANAGER"], [record({ Count: 0 }, 3)])
        const sheet = openSheet(page)
        tryVerify(function () { return focusedRow(sheet) !== null }, 3000, "a row has the focus")
        compare(focusedRow(sheet).Accessible.name, "订单号，501", "the first row has the focus")
        keyClick(Qt.Key_Down)
        compare(focusedRow(sheet).Accessible.name, "平台，美团")
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        compare(focusedRow(sheet).Accessible.name, "订单号，501", "Up on the first row stays")
        for (let i = 0; i < 20; ++i)
            keyClick(Qt.Key_Down)
        compare(focusedRow(sheet).Accessible.name, "状态，正常", "Down on the last row stays")
        const count = sheet.detailRows.itemAt(5)
        compare(count.label, "核销张数")
        compare(count.value, "0", "the desktop shows a zero")
        const items = page.groupDetailItems()
        compare(items[6].label, "核销张数")
        compare(items[6].value, "暂无", "the detail items read it as missing")
        compare(sheet.groupDetailFlickable.Accessible.name, "团购订单详情数据，按上下光标逐行浏览")
        verify(!sheet.groupDetailFlickable.activeFocusOnTab)
        verify(!sheet.groupDetailListView.visible)

        page.groupActionMessage = "打印指令已发送"
        waitForFrame(sheet.contentItem)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-group-order-detail-sheet"))
        sheet.close()
    }

    function test_phoneLayout() {
        AppPlatform.profile = "android"
        setPermissions(["MANAGER"])
        const window = createTemporaryObject(phoneWindowComponent, testCase)
        const page = window.page
        page.terminals = terminalList
        waitForFrame(page)
        page.openGroupOrderDetail(record({}, 3))
        const sheet = page.groupOrderDetailSheet.ensure()
        tryCompare(sheet, "opened", true)
        const list = sheet.groupDetailListView
        verify(list.visible)
        verify(!sheet.groupDetailFlickable.visible)
        compare(list.Accessible.name, "团购订单详情")
        tryVerify(function () { return list.count === page.groupDetailItems().length })
        compare(list.count, 20, "a section, fifteen rows, a section and three buttons")
        waitForFrame(sheet.contentItem)
        grabImage(window.contentItem).save(qrReader.screenshotPath("cashier-group-order-detail-phone"))

        // A button row runs its action through the page's dispatcher.
        list.positionViewAtIndex(17, ListView.Contain)
        let revoke = null
        tryVerify(function () {
            const children = list.contentItem.children
            for (let i = 0; i < children.length; ++i) {
                if (children[i].itemData && children[i].itemData.action === "groupRevoke")
                    revoke = children[i].mainControl
            }
            return revoke !== null && revoke.visible
        }, 3000, "the revoke button row is in view")
        compare(revoke.Accessible.name, "撤销核销券")
        mouseClick(revoke)
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityReason, "确认撤销团购券核销")
        page.cancelSecurityVerification()
        tryCompare(page.securityDialog, "visible", false)
        compare(fakeBackend.requestsTo("/gdpk/revoke").length, 0, "nothing is sent after a cancel")
        sheet.close()
    }
}
