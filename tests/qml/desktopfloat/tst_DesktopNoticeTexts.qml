import QtQuick
import QtTest
import MerloApp
import "../app"
import "../cashier/support"

// The notices' texts, colours and tolerant payload readers, called as the window's root functions.
PromptTestCase {
    id: testCase

    name: "DesktopNoticeTexts"
    when: windowShown

    property var shell: null

    Component {
        id: appComponent

        App {
            applicationQuitHandler: function () {}
        }
    }

    function initTestCase() {
        AppPlatform.profile = "windows"
        privacyConsentController.acceptLicense()
        shell = appComponent.createObject(testCase)
        verify(shell !== null)
    }

    function cleanupTestCase() {
        shell.destroy()
    }

    function wechatHtml(color, amount) {
        return "<span style=\"color:" + color + "; font-weight:700;\">微信</span>收款 <span style=\"color:" + color
                + "; font-size:17px; font-weight:700;\">" + amount + "</span> 元"
    }

    function test_paymentTexts_data() {
        return [
            { tag: "wechat 12.50", method: "wxpay", cents: 1250, channel: "微信", color: "#16a34a",
              html: wechatHtml("#16a34a", "12.50") },
            { tag: "chinese name inside", method: " 微信支付 ", cents: 5, channel: "微信", color: "#16a34a",
              html: wechatHtml("#16a34a", "0.05") },
            { tag: "alipay", method: "ALIPAY", cents: 100000, channel: "支付宝", color: "#1677ff" },
            { tag: "cloud quick pass", method: "云闪付", cents: 1, channel: "银联", color: "#e53935" },
            { tag: "union", method: "union", cents: 1, channel: "银联", color: "#e53935" },
            { tag: "other text kept", method: " 现金 ", cents: 1, channel: "现金", color: "#ff7a00" },
            { tag: "no method: short form", method: null, cents: 1250, channel: "", color: "#ff7a00",
              html: "收款 <span style=\"color:#ff7a00; font-size:17px; font-weight:700;\">12.50</span> 元" },
            { tag: "missing amount", method: "", cents: undefined, channel: "", color: "#ff7a00",
              html: "收款 <span style=\"color:#ff7a00; font-size:17px; font-weight:700;\">0.00</span> 元" },
            { tag: "channel escaped", method: "<i>", cents: 1, channel: "<i>", color: "#ff7a00",
              htmlContains: "&lt;i&gt;</span>收款" }
        ]
    }

    function test_paymentTexts(data) {
        compare(shell.normalizePaymentMethod(data.method), data.channel)
        compare(shell.paymentMethodAccentColor(data.method), data.color)
        const html = shell.paymentNoticeHtml(data.method, data.cents)
        if (data.html !== undefined)
            compare(html, data.html)
        if (data.htmlContains !== undefined)
            verify(html.indexOf(data.htmlContains) >= 0, html)
    }

    function test_amounts_data() {
        return [
            { tag: "whole", cents: 1250, text: "12.50" },
            { tag: "odd cents", cents: 1005, text: "10.05" },
            { tag: "numeric text", cents: "299", text: "2.99" },
            { tag: "negative", cents: -1205, text: "-12.05" },
            { tag: "not a number", cents: "abc", text: "0.00" },
            { tag: "null", cents: null, text: "0.00" }
        ]
    }

    function test_amounts(data) {
        compare(shell.formatFloatAmount(data.cents), data.text)
    }

    function test_htmlEscape() {
        compare(shell.htmlEscape("<b>&\"'>"), "&lt;b&gt;&amp;&quot;&#39;&gt;")
        compare(shell.htmlEscape(undefined), "")
        compare(shell.htmlEscape("&lt;"), "&amp;lt;")
    }

    function test_groupBuyTexts_data() {
        return [
            { tag: "meituan code only", list: [{ code: "12345678901" }], platform: "美团", color: "#f59e0b",
              html: "<span style=\"color:#f59e0b; font-weight:700;\">美团</span>核销 1 份" },
            { tag: "douyin in the code", list: [{ couponCode: "https://v.douyin.com/demo01/" }], platform: "抖音",
              color: "#111827", html: "<span style=\"color:#111827; font-weight:700;\">抖音</span>核销 1 份" },
            { tag: "nothing names a platform", list: [{ id: 5 }], platform: "", color: "#ff7a00",
              html: "<span style=\"color:#ff7a00; font-weight:700;\">团购券</span>核销 1 份" },
            { tag: "15 digits name none", list: [{ code: "123456789012345" }], platform: "", color: "#ff7a00" },
            { tag: "type 1", list: [{ type: 1, code: "x" }], platform: "美团", color: "#f59e0b" },
            { tag: "type 2", list: [{ CouponType: "2" }], platform: "抖音", color: "#111827" },
            { tag: "provider beats type", list: [{ _couponProvider: "zel", type: 1 }], platform: "NorvalyZelmart",
              color: "#ff7a00" },
            { tag: "three records without a count", list: [{ code: "a1" }, { code: "a2" }, { code: "a3" }],
              platform: "", color: "#ff7a00", count: 3 },
            { tag: "count of the first record", list: [{ verifiedCount: 2.6, title: " 双人套餐 " }, { code: "x" }],
              platform: "", color: "#ff7a00", count: 3, product: "双人套餐",
              html: "<span style=\"color:#ff7a00; font-weight:700;\">团购券</span>核销 双人套餐 × 3" },
            { tag: "product escaped", list: [{ productName: "<b>&", platform: "美团" }], platform: "美团",
              color: "#f59e0b", html: "<span style=\"color:#f59e0b; font-weight:700;\">美团</span>核销 &lt;b&gt;&amp; × 1" }
        ]
    }

    function test_groupBuyTexts(data) {
        const platform = shell.groupBuyNotifyPlatform(data.list)
        compare(platform, data.platform)
        compare(shell.groupBuyPlatformAccentColor(platform), data.color)
        compare(shell.groupBuyNotifyCount(data.list), data.count !== undefined ? data.count : 1)
        if (data.product !== undefined)
            compare(shell.groupBuyNotifyProductName(data.list), data.product)
        if (data.html !== undefined)
            compare(shell.groupBuyNoticeHtml(platform, shell.groupBuyNotifyProductName(data.list),
                                             shell.groupBuyNotifyCount(data.list)), data.html)
    }

    function test_orderReaders_data() {
        return [
            { tag: "nested paid order", order: { data: { order: { status: "PAID", totalFee: 1250, channel: "wxpay",
                                                                 id: 77 } } },
              id: 77, paid: true, refund: false, cents: 1250, method: "微信" },
            { tag: "first numeric id wins, even 0", order: { Id: 0, orderId: 5 }, id: 0, paid: false, refund: false,
              cents: 0, method: "" },
            { tag: "zero id reads the nested record", order: { Id: 0, orderId: 5, payment: { id: "9" } }, id: 9,
              paid: false, refund: false, cents: 0, method: "" },
            { tag: "yuan amount, status 1", order: { orderId: "31", status: 1, amount: "0.29", payType: "x",
                                                     paymentMethod: "alipay" },
              id: 31, paid: true, refund: false, cents: 29, method: "支付宝" },
            { tag: "refund amount", order: { id: 4, status: "SUCCESS", refundFee: 100, amountCents: 100 }, id: 4,
              paid: true, refund: true, cents: 100, method: "" },
            { tag: "status 2", order: { id: 4, status: 2 }, id: 4, paid: false, refund: true, cents: 0, method: "" },
            { tag: "text status lower case", order: { id: 8, payStatus: "trade_success", money: 3 }, id: 8,
              paid: true, refund: false, cents: 300, method: "" },
            { tag: "not an object", order: "77", id: 0, paid: false, refund: false, cents: 0, method: "" }
        ]
    }

    function test_orderReaders(data) {
        compare(shell.notifyOrderId(data.order), data.id)
        compare(shell.notifyOrderPaid(data.order), data.paid)
        compare(shell.notifyOrderRefund(data.order), data.refund)
        compare(shell.notifyAmountCents(data.order), data.cents)
        compare(shell.notifyPaymentMethod(data.order), data.method)
    }

    function test_valueReaders() {
        compare(shell.jsonTextValue({ a: null, b: "  ", c: 7 }, ["a", "b", "c"], "x"), "7")
        compare(shell.jsonTextValue(null, ["a"]), "")
        compare(shell.jsonNumberValue({ a: "", b: "x", c: "-3" }, ["a", "b", "c"], 9), -3)
        compare(shell.jsonNumberValue({ a: "x" }, ["a"]), 0)
        compare(shell.nestedObjectValue({ order: [1], Payment: { id: 1 }, data: { id: 2 } }).id, 1)
        compare(shell.nestedObjectValue({ data: "x" }), null)
    }

    function test_groupBuyKeys_data() {
        return [
            { tag: "ids sorted", list: [{ id: "b2", code: "c1" }, { verifyNo: "a1" }, { id: "b2" }], key: "ids:a1,b2" },
            { tag: "zero ids leave the codes", list: [{ id: "0", code: " c2 " }, { Id: 0, ticketCode: "c1" }],
              key: "codes:c1,c2" },
            { tag: "nested record id", list: [{ record: { useRecordId: 41 } }], key: "ids:41" },
            { tag: "nothing known: the JSON", list: [{ name: "x" }], key: "{\"name\":\"x\"}" },
            { tag: "empty", list: [], key: "" },
            { tag: "array-like object", list: { length: 1, 0: { code: "z" } }, key: "codes:z" }
        ]
    }

    function test_groupBuyKeys(data) {
        compare(shell.groupBuyNotifyKey(data.list), data.key)
    }

    function test_localGroupBuyKeys() {
        compare(shell.groupBuyNoticeKeyFromParts(" 123 ", " 55 "), "id:55")
        compare(shell.groupBuyNoticeKeyFromParts(" 123 ", 0), "code:123")
        compare(shell.groupBuyNoticeKeyFromParts("", "0"), "")
        const values = ["a"]
        shell.addUniqueGroupBuyNoticeText(values, " a ")
        shell.addUniqueGroupBuyNoticeText(values, "0")
        shell.addUniqueGroupBuyNoticeText(values, " b")
        compare(values, ["a", "b"])
    }

    function test_noticeColour() {
        shell.desktopFloatNoticeAccentColor = ""
        compare(shell.desktopFloatNoticeColor("error"), "#dc2626")
        compare(shell.desktopFloatNoticeColor("success"), "#ff7a00")
        shell.desktopFloatNoticeAccentColor = "#16a34a"
        compare(shell.desktopFloatNoticeColor("error"), "#16a34a")
        shell.desktopFloatNoticeAccentColor = ""
    }
}
