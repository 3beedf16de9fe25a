import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// Walks the page's group-buy refund and code-plate dialogs in each of their states: every control
// the keyboard reaches has a role and the name a screen reader speaks, the dialog itself is named,
// and Tab goes round the open dialog without leaving it.
PromptTestCase {
    id: testCase

    name: "PageDialogAccessibility"
    when: windowShown
    width: 1280
    height: 800

    readonly property string plateLink: "https://pay.example.com/plate?id=P1"
    property var refundCallbacks: []

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    // The refund dialog on its own, so that a test can answer its verification request.
    Component {
        id: refundDialogComponent

        GroupBuyRefundDialog {
            controller: groupBuyController
            permitted: true
            account: "demo"
            onVerificationRequested: function (reason, detail, callback) {
                testCase.refundCallbacks = testCase.refundCallbacks.concat([callback])
            }
        }
    }

    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function pad(n) {
        return n < 10 ? "0" + n : String(n)
    }

    function refundRecord() {
        const d = new Date(Date.now() - 5 * 60000)
        const used = d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()) + " " + pad(d.getHours())
                   + ":" + pad(d.getMinutes()) + ":" + pad(d.getSeconds())
        return { Id: 501, OrderId: "GB-501", Code: "123456789012", Type: 1, DealTitle: "双人套餐", OrderAmount: 50,
                 PayAmount: 8, ShopId: 12, UseTime: used, Status: 0, Count: 1 }
    }

    function init() {
        AppPlatform.profile = "windows"
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), loginController.errorMessage)
        }
        fakeBackend.setJsonRoute("GET", "/user/info/client",
                                 { code: 0, data: { username: "demo", nickname: "演示商户", permissions: ["GDPK_REVOKE"] } })
        verify(loginController.loadUserInfo())
        fakeBackend.setJsonRoute("POST", "/gdpk/refund", { code: 0, data: {} })
        fakeBackend.setJsonRoute("GET", "/fixed-qr/P1/manage-info",
                                 { code: 0, data: { id: 9001, code: "P1", name: "收银台码牌", status: 1 } })
        refundCallbacks = []
    }

    function cleanup() {
        tryVerify(function () { return !fixedQrController.busy }, 5000)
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

    function spoken(item) {
        return item.Accessible.role === Accessible.NoRole || String(item.Accessible.name).length === 0
                ? "<unnamed> " + String(item) : String(item.Accessible.name)
    }

    function insidePopup(item, popup) {
        for (let p = item; p; p = p.parent) {
            if (p === popup.contentItem)
                return true
        }
        return false
    }

    function openRefund(page) {
        const dialog = page.groupRefundDialog.ensure()
        verify(dialog.openForOrder(refundRecord(), "双人套餐", "501"))
        return dialog
    }

    function openCodePlate(page, terminals) {
        const dialog = page.fixedQrBindDialog.ensure()
        dialog.open()
        if (terminals !== undefined) {
            fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: terminals })
            dialog.acceptScan(plateLink)
            tryVerify(function () { return fixedQrController.ready }, 5000)
        }
        return dialog
    }

    function test_walk_data() {
        return [
            { tag: "refund warning", dialogName: "团购退款确认", open: openRefund,
              names: ["团购退款操作后会直接退款到客户原支付账户，无法再次核销，请仔细确认后操作。", "取消", "确认"] },
            { tag: "refund form", dialogName: "团购券退款",
              open: function (page) {
                  const dialog = openRefund(page)
                  dialog.confirmWarning()
                  dialog.remarkText = "顾客要求"
                  return dialog
              },
              names: ["退款金额，单位元，8.00", "退款备注，必填，顾客要求", "取消", "确认退款"] },
            { tag: "refund submitted", dialogName: "团购券退款",
              open: function () {
                  const dialog = createTemporaryObject(refundDialogComponent, testCase.Window.window.contentItem)
                  verify(dialog.openForOrder(refundRecord(), "双人套餐", "501"))
                  dialog.confirmWarning()
                  dialog.remarkText = "顾客要求"
                  dialog.submitRefund()
                  testCase.refundCallbacks[0]()
                  verify(dialog.attempted)
                  return dialog
              },
              names: ["团购券退款请求已提交，请以刷新后的订单状态为准。", "关闭"] },
            { tag: "code plate before a scan", dialogName: "绑定码牌", open: function (page) { return openCodePlate(page) },
              names: ["码牌链接", "查询", "取消"] },
            { tag: "code plate, a failed lookup", dialogName: "绑定码牌",
              open: function (page) {
                  fakeBackend.setJsonRoute("GET", "/fixed-qr/P1/manage-info", { code: 404, msg: "码牌不存在" })
                  const dialog = openCodePlate(page)
                  dialog.acceptScan(plateLink)
                  tryVerify(function () { return dialog.messageText.visible }, 5000)
                  return dialog
              },
              names: ["码牌链接", "查询", "码牌不存在", "取消"] },
            { tag: "code plate after a lookup", dialogName: "绑定码牌",
              open: function (page) {
                  return openCodePlate(page, [{ id: 1, name: "前台", shopId: 12, shopName: "西店" }])
              },
              names: ["码牌链接", "查询", "码牌名称", "门店", "收款终端", "确认绑定", "取消"] },
            { tag: "code plate, a store without terminals", dialogName: "绑定码牌",
              open: function (page) {
                  // A terminal id ending in 00 is the store's own and cannot be bound.
                  const dialog = openCodePlate(page, [{ id: 1, name: "前台", shopId: 12, shopName: "西店" },
                                                      { id: 1300, name: "总台", shopId: 13, shopName: "东店" }])
                  dialog.shopBox.currentIndex = 1
                  dialog.shopBox.activated(1)
                  return dialog
              },
              names: ["码牌链接", "查询", "码牌名称", "门店", "该门店没有可绑定的收款终端", "确认绑定", "取消"] }
        ]
    }

    function test_walk(data) {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        const popup = data.open(page)
        tryCompare(popup, "opened", true, 5000)
        waitForFrame(popup.contentItem)
        const frame = popup.contentItem.parent
        compare([frame.Accessible.role, String(frame.Accessible.name)], [Accessible.Dialog, data.dialogName])

        const stops = collectReachable(popup.contentItem, [])
        compare(stops.map(spoken), data.names)

        // Tab from the first stop visits each stop once and comes back, all inside the dialog.
        stops[0].forceActiveFocus(Qt.TabFocusReason)
        const visited = []
        for (let i = 0; i < stops.length; ++i) {
            const focused = testCase.Window.window.activeFocusItem
            verify(insidePopup(focused, popup), "Tab left the dialog at " + String(focused))
            visited.push(spoken(focused))
            keyClick(Qt.Key_Tab)
        }
        compare(visited.slice().sort(), data.names.slice().sort())
        compare(testCase.Window.window.activeFocusItem, stops[0], "Tab goes round")
        // And Shift+Tab the other way.
        const back = []
        for (let i = 0; i < stops.length; ++i) {
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            back.push(spoken(testCase.Window.window.activeFocusItem))
        }
        compare(back, data.names.slice().reverse())
        popup.close()
        tryCompare(popup, "visible", false)
    }
}
