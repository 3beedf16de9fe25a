import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The detail items of a payment order, the desktop message item and the copy text, built on
// the cashier page from the selected order's list row and detail.
PromptTestCase {
    id: testCase

    name: "PaymentDetailItems"
    when: windowShown
    width: 1280
    height: 800

    readonly property real morning: new Date(2024, 2, 1, 10, 30).getTime()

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

    function init() {
        AppPlatform.profile = "windows"
    }

    // The readers' page, made once for the file.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase.Window.window ? testCase.Window.window.contentItem : null
        resets: ["orderActionMessage", "orderActionError"]
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function makeOwnPage(row, detail) {
        return showOrder(createTemporaryObject(pageComponent, testCase.Window.window.contentItem), row, detail)
    }

    function makePage(row, detail) {
        return showOrder(sharedPage.take(), row, detail)
    }

    function showOrder(page, row, detail) {
        verify(page !== null, "the page loads")
        page.selectedPaymentOrderId = page.orderIdFromRow(row)
        page.selectedPaymentOrderRow = row
        page.selectedPaymentOrderDetail = detail
        return page
    }

    function itemLabelled(items, label) {
        for (const item of items) {
            if (item.label === label)
                return item
        }
        return null
    }

    function labels(items) {
        return items.map(function (item) { return item.type === "section" ? "【" + item.title + "】" : item.label })
    }

    // Each case: the detail of order 42 (its list row only carries the id and status), the
    // items expected with their type, value and query type, and labels that must be absent.
    function test_items_data() {
        return [
            { tag: "Alipay payer", detail: { id: 42, payType: "ALIPAY", status: 1, amount: 10,
                                             openid: "2088102146225135", buyerLogonId: "pay***@mail.com" },
              present: [{ label: "支付宝用户号", type: "historyRow", value: "2088102146225135", queryType: 1 },
                        { label: "支付宝账号", type: "row", value: "pay***@mail.com" }],
              absent: ["用户标识", "微信用户标识", "子商户用户标识"] },
            { tag: "Alipay account that is a user id", detail: { id: 42, payType: "ALIPAY", status: 1,
                                                                 buyerAccount: "2088000000000001", buyer_id: "0",
                                                                 buyerId: "2088000000000002" },
              present: [{ label: "支付宝用户号", type: "historyRow", value: "2088000000000002", queryType: 1 }],
              absent: ["支付宝账号", "用户标识"] },
            { tag: "Alipay order with a sub-openid", detail: { id: 42, payType: "ALIPAY", status: 1, subOpenId: "s1" },
              present: [{ label: "子商户用户标识", type: "row", value: "s1" }], absent: ["支付宝用户号"] },
            { tag: "WeChat without sub-openid", detail: { id: 42, payType: "WX", status: 1, openid: "oA1" },
              present: [{ label: "微信用户标识", type: "row", value: "oA1" },
                        { label: "子商户用户标识", type: "row", value: "" }],
              absent: ["支付宝用户号", "支付宝账号"] },
            { tag: "WeChat with sub-openid", detail: { id: 42, payType: "WX", status: 1, sub_openid: "oSub9" },
              present: [{ label: "子商户用户标识", type: "historyRow", value: "oSub9", queryType: 2 }] },
            { tag: "UnionPay with sub-openid", detail: { id: 42, payType: "UNIONPAY", status: 1, subOpenid: "u7" },
              present: [{ label: "子商户用户标识", type: "historyRow", value: "u7", queryType: 2 }] },
            { tag: "channel number equals institution number",
              detail: { id: 42, payType: "WX", status: 1, ThirdId: "T100", NativeId: "T100", outTradeNo: "T100" },
              present: [{ label: "支付机构订单号", type: "row", value: "T100" },
                        { label: "外部订单号", type: "row", value: "" }],
              absent: ["微信订单号"] },
            { tag: "own channel number", detail: { id: 42, payType: "WX", status: 1, ThirdId: "T100", NativeId: "N5" },
              present: [{ label: "微信订单号", type: "row", value: "N5" }] },
            { tag: "refund without number or remark",
              detail: { id: 42, payType: "WX", status: 2, amount: 20, RefundList: [{ Amount: 5, Status: 1 }] },
              present: [{ label: "退款记录", type: "row", value: "¥ 5.00，退款成功，备注 暂无" },
                        { label: "已退款金额", type: "row", value: "5.00" }],
              absent: [] },
            { tag: "refund with number and remark",
              detail: { id: 42, payType: "WX", status: 2, refundList: [{ amount: "1.5", status: 0, refundNo: "R9",
                                                                         remark: "顾客退货" }] },
              present: [{ label: "退款记录", type: "row", value: "¥ 1.50，退款处理中，退款单号 R9，备注 顾客退货" }] },
            { tag: "form read from the order itself",
              detail: { id: 42, payType: "WX", status: 1, remark: "少辣", name: "张三",
                        fieldList: [{ value: "3 号桌" }, { name: "人数", value: " " }] },
              present: [{ label: "客户备注", type: "row", value: "少辣" }, { label: "备注", type: "row", value: "少辣" },
                        { label: "姓名", type: "row", value: "张三" }, { label: "字段", type: "row", value: "3 号桌" }],
              absent: ["人数"] },
            { tag: "form object as text", detail: { id: 42, payType: "WX", status: 1, remark: "少辣",
                                                    userForm: JSON.stringify({ Phone: "13800000000",
                                                                               FieldList: "not a list" }) },
              present: [{ label: "电话", type: "row", value: "13800000000" },
                        { label: "客户备注", type: "row", value: "少辣" }],
              absent: ["备注", "字段", "姓名"] },
            { tag: "cashier only from the detail", detail: { id: 42, payType: "WX", status: 1, cashier: "Lin" },
              present: [{ label: "收银员", type: "row", value: "Lin" }] }
        ]
    }

    function test_items(data) {
        const page = makePage({ id: 42, status: 1 }, data.detail)
        const items = page.paymentDetailItems()
        for (const expected of data.present) {
            const item = itemLabelled(items, expected.label)
            verify(item !== null, expected.label + " is listed in " + JSON.stringify(labels(items)))
            compare(item.type, expected.type, expected.label)
            compare(item.value, expected.value, expected.label)
            if (expected.queryType !== undefined)
                compare(item.queryType, expected.queryType, expected.label)
        }
        for (const label of data.absent || [])
            compare(itemLabelled(items, label), null, label + " is not listed")
        compare(page.paymentDetailPlainText().split("\n").length, items.length, "one copy line per item")
        for (const item of items)
            verify(!/[A-Za-z_]/.test(String(item.label || "")), "a label in words: " + item.label)
    }

    function test_layoutAndPlainText() {
        const page = makePage({ id: 42, status: 1, cashier: "Wu", createTime: "2024-03-01 09:00:00" },
                              { payType: "WX", status: 1, amount: 18, ShopName: "West" })
        const items = page.paymentDetailItems()
        compare(items[0], { type: "section", title: "交易信息" })
        compare(items[1], { type: "row", label: "商家订单号", value: "42" })
        compare(itemLabelled(items, "收银员"), null, "the row's cashier is not the detail's")
        compare(itemLabelled(items, "下单时间").value, "2024-03-01 09:00:00", "the time falls back to the row")
        compare(itemLabelled(items, "支付时间").value, "暂无")
        compare(itemLabelled(items, "门店名称").value, "West")
        const sections = items.filter(function (item) { return item.type === "section" })
                              .map(function (item) { return item.title })
        compare(sections, ["交易信息", "金额与状态", "退款信息"], "no form section without a form")

        const lines = page.paymentDetailPlainText().split("\n")
        compare(lines[0], "【交易信息】")
        compare(lines[1], "商家订单号：42")
        compare(lines.slice(-2), ["【退款信息】", "暂无退款记录"])
        verify(lines.indexOf("外部订单号：") > 0, "an empty value leaves nothing after the colon")
    }

    // The service's error is the order controller's own ("订单号无效" after a refused load).
    function test_desktopMessageItem_data() {
        return [
            { tag: "none", action: "", error: false, service: false, first: null },
            { tag: "confirmation", action: "订单号已复制", error: false, service: false,
              first: { type: "message", value: "订单号已复制", danger: false } },
            { tag: "action error", action: "订单号无效", error: true, service: false,
              first: { type: "message", value: "订单号无效", danger: true } },
            { tag: "service error alone", action: "", error: false, service: true,
              first: { type: "message", value: "订单号无效", danger: true } },
            { tag: "action wins over the service", action: "订单状态已更新", error: false, service: true,
              first: { type: "message", value: "订单状态已更新", danger: false } }
        ]
    }

    function test_desktopMessageItem(data) {
        // A page of its own, made after the login: no shared page answers the login.
        sharedPage.release()
        wait(0)
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        fakeBackend.setJsonRoute("GET", "/transaction/42", { code: 0, data: { id: 42, payType: "WX", status: 1 } })
        verify(orderController.loadOrderDetail("42"), "a good load clears the service's error")
        if (data.service)
            verify(!orderController.loadOrderDetail("0"), "the service refuses a bad id")
        loginController.logout()
        const page = makeOwnPage({ id: 42, status: 1 }, { payType: "WX", status: 1 })
        page.orderActionMessage = data.action
        page.orderActionError = data.error
        const rows = page.paymentDetailItems()
        const items = page.desktopPaymentDetailItems()
        if (data.first === null) {
            compare(items, rows, "the detail rows alone")
            return
        }
        compare(items[0], data.first)
        compare(items.slice(1), rows)
        verify(page.paymentDetailPlainText().indexOf(data.first.value) < 0, "the message is never copied")
    }
}
