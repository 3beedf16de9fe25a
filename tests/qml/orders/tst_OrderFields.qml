import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// One payment order as the lists, the desktop table and the detail sheet read it
// through the page: order numbers and payer identities, names, discount sources,
// the screen-reader row text, column weights, brand pills, profit-sharing and
// refund texts, the merged detail record and the detail rows' keyboard focus.
PromptTestCase {
    id: testCase

    name: "OrderFields"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    // The readers' page, made once for the file.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase
        resets: ["terminals", "selectedPaymentOrderRow", "selectedPaymentOrderDetail"]
    }

    // A detail view with three rows, the middle one hidden until a case shows it.
    Component {
        id: detailViewComponent

        Flickable {
            property var desktopDetailRows: []
            property var desktopDetailCurrentRow: null
            property alias first: first
            property alias middle: middle
            property alias last: last

            width: 200
            height: 100
            contentHeight: column.height

            Column {
                id: column

                width: 200

                Rectangle { id: first; width: 200; height: 80; activeFocusOnTab: true }
                Rectangle { id: middle; width: 200; height: 80; visible: false; activeFocusOnTab: true }
                Rectangle { id: last; width: 200; height: 80; activeFocusOnTab: true }
            }
        }
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function readerPage() {
        const page = sharedPage.take()
        verify(page, "the shared page loads")
        return page
    }

    function init() {
        AppPlatform.profile = "windows"
    }

    function test_fields_data() {
        const wechat = { PaymentStr: "微信", Status: 1 }
        const alipay = { PaymentStr: "支付宝", Status: 1 }
        function merged(base, extra) { return Object.assign({}, base, extra) }
        return [
            { tag: "channel number equal to the institution number is hidden", fn: "paymentChannelOrderValue",
              order: { ThirdId: "T1", NativeId: "T1" }, result: "" },
            { tag: "external number equal to the institution number is hidden", fn: "externalOrderValue",
              order: { ThirdId: "T1", NativeId: "T1", orderNo: "T1" }, result: "" },
            { tag: "external number equal to the channel number is hidden", fn: "externalOrderValue",
              order: { ThirdId: "T1", wxOrderNo: "W2", out_trade_no: "W2" }, result: "" },
            { tag: "distinct external number", fn: "externalOrderValue",
              order: { ThirdId: "T1", NativeId: "N1", OrderNo: "M9" }, result: "M9" },
            { tag: "first present institution key decides", fn: "paymentInstitutionOrderValue",
              order: { tradeNo: "later", thirdId: "first" }, result: "first" },
            { tag: "channel label wechat", fn: "paymentChannelOrderLabel", order: wechat, result: "微信订单号" },
            { tag: "channel label other", fn: "paymentChannelOrderLabel", order: { PaymentStr: "dc" },
              result: "三方支付订单号" },
            { tag: "order id", fn: "orderIdFromRow", order: { transactionId: 88, orderId: 77 }, result: "77" },
            // The first present key decides, even when its value is zero-like.
            { tag: "openid 0 hides a later one", fn: "openIdValue", order: merged(wechat, { openid: "0", userOpenId: "o-1" }),
              result: "" },
            { tag: "openid of wechat", fn: "openIdValue", order: merged(wechat, { OpenId: " o-2 " }), result: "o-2" },
            { tag: "no openid for alipay", fn: "openIdValue", order: merged(alipay, { openid: "2088123" }), result: "" },
            { tag: "openid label unionpay", fn: "openIdLabel", order: { PaymentStr: "云闪付" }, result: "银联卡标识" },
            { tag: "alipay user id skips a non-2088 key", fn: "alipayUserIdValue",
              order: merged(alipay, { buyer_id: "77", openid: "2088001" }), result: "2088001" },
            { tag: "no alipay user id for wechat", fn: "alipayUserIdValue", order: merged(wechat, { buyer_id: "2088001" }),
              result: "" },
            { tag: "2088 account is not an account", fn: "alipayAccountValue",
              order: merged(alipay, { buyer_account: "2088001" }), result: "" },
            { tag: "alipay account", fn: "alipayAccountValue", order: merged(alipay, { buyerLogonId: "a***@x.cn" }),
              result: "a***@x.cn" },
            { tag: "wechat shows an empty sub openid", fn: "shouldShowSubOpenId", order: wechat, result: true },
            { tag: "wechat sub openid label", fn: "subOpenIdLabel", order: wechat, result: "子商户用户标识" },
            { tag: "alipay hides an empty sub openid", fn: "shouldShowSubOpenId", order: alipay, result: false },
            { tag: "sub openid label other", fn: "subOpenIdLabel", order: alipay, result: "子商户用户标识" },
            { tag: "store name fallback", fn: "storeNameValue", order: { ShopName: "  " }, result: "暂无" },
            { tag: "store name trimmed", fn: "storeNameValue", order: { storeName: " Main " }, result: "Main" },
            { tag: "fee rate two decimals", fn: "feeRateText", order: { feeRate: "0.6" }, result: "0.60" },
            { tag: "fee rate absent", fn: "feeRateText", order: {}, result: "" },
            { tag: "display time fallback", fn: "orderDisplayTime", order: {}, result: "暂无时间" },
            { tag: "display time pay first", fn: "orderDisplayTime",
              order: { createTime: "2024-05-01 09:00:00", payTime: "2024-05-01 09:01:00" }, result: "2024-05-01 09:01:00" },
            { tag: "customer name from form text", fn: "customerNameText",
              order: { UserForm: "{\"name\":\" 李雷 \"}", CustomerName: "韩梅梅" }, result: "李雷" },
            { tag: "customer name from row when form is blank", fn: "customerNameText",
              order: { UserForm: "not json", userForm: {}, name: "韩梅梅" }, result: "韩梅梅" },
            // Generic name keys count only below the order itself.
            { tag: "discount sources", fn: "orderDiscountSourceText",
              order: { name: "订单名", Coupons: [{ name: "满减" }, { CouponName: "新客券" }], Mdiscount: 1 },
              result: "满减、新客券、商家优惠" },
            { tag: "discount without names", fn: "orderDiscountSourceText", order: { couponAmount: 2 }, result: "优惠" },
            { tag: "no discount", fn: "orderDiscountSourceText", order: { name: "订单名" }, result: "暂无" },
            { tag: "discount detail hides 暂无", fn: "orderDiscountSourceDetailText", order: {}, result: "" },
            { tag: "discount walk stops below depth 4", fn: "orderDiscountSourceText",
              order: { coupon: { coupon: { coupon: { coupon: { coupon: "深" } } } }, discount: [[["浅"]]] },
              result: "浅" },
            { tag: "coupon detail", fn: "orderCouponDetailText", order: { Discount: 2.5 }, result: "2.50" },
            { tag: "coupon detail empty", fn: "orderCouponDetailText", order: { Discount: 0 }, result: "" },
            { tag: "refund detail", fn: "orderRefundDetailText", order: { refunds: [{ amount: 1 }] }, result: "1.00" },
            { tag: "receivable detail", fn: "orderReceivableDetailText",
              order: { Status: 1, Amount: 10, Discount: 1, Fee: 0.06 }, result: "8.94" },
            { tag: "share status detail", fn: "shareStatusDetailText", order: { shareStatus: "2" }, result: "已分账" },
            { tag: "share status detail empty", fn: "shareStatusDetailText", order: {}, result: "" },
            { tag: "method column lakala", fn: "desktopPaymentMethodColumnWeight",
              order: [{ PaymentStr: "微信" }, { payType: "lakala" }], result: 0.95 },
            { tag: "method column short", fn: "desktopPaymentMethodColumnWeight", order: [{ PaymentStr: "微信" }],
              result: 0.65 },
            { tag: "method column long token", fn: "desktopPaymentMethodColumnWeight", order: [{ payType: "applepay" }],
              result: 1.1 },
            { tag: "method column no rows", fn: "desktopPaymentMethodColumnWeight", order: null, result: 0.65 }
        ]
    }

    function test_fields(data) {
        const page = readerPage()
        compare(page[data.fn](data.order), data.result)
    }

    function test_rowText_data() {
        return [
            { tag: "full row", row: { PaymentStr: "微信", Amount: 12.5, Discount: 2.5, PayTime: "2024-05-01 10:00:00",
                                       id: 77, Status: 1 },
              text: "微信支付，12.5元，支付时间 2024-05-01 10:00:00，订单号 77，优惠金额 2.5元，实付金额 10元" },
            { tag: "pending row has no net amount", row: { amountCents: 1205, Status: 0, createTime: " 2024-05-01 09:00 ",
                                                            cashier: "王五", customerName: "赵六" },
              text: "12.05元，实付金额 0元，下单时间 2024-05-01 09:00，客户姓名 赵六，收银员 王五" },
            { tag: "empty row", row: {}, text: "" }
        ]
    }

    function test_rowText(data) {
        const page = readerPage()
        compare(page.paymentOrderAccessibleText(data.row), data.text)
    }

    function test_terminalOfOrder() {
        const page = readerPage()
        page.terminals = [{ id: "5", name: "Central - Till 1" }, { id: "6", name: "North - Bar - Till 2" }]
        compare(page.terminalNameValue({ TerminalId: "6" }), "Till 2")
        compare(page.terminalNameValue({ terminalId: 5 }), "Till 1")
        compare(page.terminalNameValue({ TerminalId: "6", terminalName: " Front " }), "Front")
        compare(page.terminalNameValue({ TerminalId: "7" }), "暂无")
        compare(page.terminalForOrder({ TerminalId: "0" }), {})
        compare(page.terminalForOrder({ termId: "5" }).name, "Central - Till 1")
    }

    function test_columns() {
        const page = readerPage()
        compare(page.desktopPaymentOrderHeaders(false),
                ["订单号", "支付金额", "优惠金额", "实付金额", "支付状态", "支付方式", "下单时间", "支付时间", "收银员"])
        compare(page.desktopPaymentOrderHeaders(true).length, 10)
        compare(page.desktopPaymentOrderHeaders(true)[8], "客户姓名")
        compare(page.desktopOrderColumnWeight(0, 5, false, 0), 0.65)
        compare(page.desktopOrderColumnWeight(0, 5, true, 0.95), 0.95)
        compare(page.desktopOrderColumnWeight(0, 9, true, 1), 0.68)
        compare(page.desktopOrderColumnWeight(0, 9, false, 1), 1.0)
        compare(page.desktopOrderColumnWeight(1, 0, false, 1), 2.2)
        compare(page.desktopOrderColumnWeight(3, 8, false, 1), 1.05)
        compare(page.desktopOrderColumnWeight(2, 3, false, 1), 2.2)
        compare(page.desktopOrderColumnWeight(2, -1, false, 1), 1.0)
    }

    function test_brandPill_data() {
        return [
            { tag: "meituan wins over douyin", label: "抖音美团券", background: "#FFD100", kind: "normal" },
            { tag: "douyin", label: "抖音", background: "#000000", kind: "douyin" },
            { tag: "云闪付 is union", label: "云闪付", background: "#E60012", kind: "union" },
            { tag: "lakala", label: "拉卡拉POS", background: "#005BAC", kind: "normal" },
            { tag: "other uses the palette", label: "", background: "", kind: "normal" }
        ]
    }

    function test_brandPill(data) {
        const page = readerPage()
        const style = page.brandPillStyle(data.label)
        compare(style.kind, data.kind)
        compare(String(style.background), data.background.length > 0 ? data.background : String(page.surfaceAltColor))
        compare(style.accentCyan, data.kind === "douyin" ? "#25F4EE" : undefined)
        if (data.background.length === 0)
            compare(String(style.foreground), String(page.secondaryTextColor))
    }

    function test_shareAndRefundTexts_data() {
        return [
            { tag: "share -2", fn: "shareStatusText", value: { ShareStatus: -2 }, result: "无需分账" },
            { tag: "share unknown number uses text", fn: "shareStatusText", value: { ShareStatus: 7, shareStatusText: "冻结" },
              result: "冻结" },
            { tag: "share nothing", fn: "shareStatusText", value: {}, result: "暂无" },
            { tag: "refund 1", fn: "refundStatusText", value: { status: "1" }, result: "退款成功" },
            { tag: "refund -1", fn: "refundStatusText", value: { Status: -1 }, result: "退款失败" },
            { tag: "refund text", fn: "refundStatusText", value: { StatusStr: "已关闭" }, result: "已关闭" },
            { tag: "refund nothing", fn: "refundStatusText", value: {}, result: "暂无状态" },
            { tag: "refund number", fn: "refundOrderNo", value: { id: 3, OutRefundNo: "R-1" }, result: "R-1" },
            { tag: "refund number none", fn: "refundOrderNo", value: {}, result: "" }
        ]
    }

    function test_shareAndRefundTexts(data) {
        const page = readerPage()
        compare(page[data.fn](data.value), data.result)
    }

    function test_mergedDetail() {
        const page = readerPage()
        page.selectedPaymentOrderRow = { id: 7, ShopName: "Main Street", Remark: "row", Cashier: null }
        page.selectedPaymentOrderDetail = { ShopName: "  ", Remark: "detail", Cashier: "王五", Fee: 0.1 }
        let merged = page.orderDetailSource()
        compare(merged.ShopName, "Main Street")
        compare(merged.Remark, "detail")
        compare(merged.Cashier, "王五")
        compare(merged.id, 7)
        compare(page.cashierValue(), "王五")
        page.selectedPaymentOrderDetail = { ShopName: null, Blank: " " }
        merged = page.orderDetailSource()
        compare(merged.ShopName, "Main Street")
        // A blank text the row does not have is still copied.
        compare(merged.Blank, " ")
        compare(page.orderDetailValue(["Remark"], "none"), "row")
        page.selectedPaymentOrderDetail = { remark: "d" }
        compare(page.orderDetailValue(["Remark", "remark"], "none"), "d")
        compare(page.orderDetailValue(["Missing"], "none"), "none")
    }

    function test_detailFocus() {
        const page = readerPage()
        const view = createTemporaryObject(detailViewComponent, testCase)
        page.registerDesktopDetailRow(view, view.first)
        page.registerDesktopDetailRow(view, view.middle)
        page.registerDesktopDetailRow(view, view.last)
        page.registerDesktopDetailRow(view, view.last)
        compare(view.desktopDetailRows.length, 3)
        compare(view.desktopDetailCurrentRow, view.first)
        compare(page.visibleDesktopDetailRows(view), [view.first, view.last])

        page.focusDesktopDetailRow(view, view.first, 1)
        compare(view.desktopDetailCurrentRow, view.last)
        verify(view.last.activeFocus)
        // The last row (80..160 when the middle is hidden) scrolls into the 100-high view.
        compare(view.contentY, 60)
        page.focusDesktopDetailRow(view, view.last, 1)
        compare(view.desktopDetailCurrentRow, view.last)
        page.focusDesktopDetailRow(view, view.middle, -1)
        compare(view.desktopDetailCurrentRow, view.first)
        compare(view.contentY, 0)

        page.unregisterDesktopDetailRow(view, view.first)
        compare(view.desktopDetailRows, [view.middle, view.last])
        compare(view.desktopDetailCurrentRow, view.middle)
        page.registerDesktopDetailRow(null, view.first)
        page.focusDesktopDetailRow({ desktopDetailRows: [] }, null, 1)
    }
}
