.pragma library
.import "../PageValues.js" as Values
.import "OrderValues.js" as Orders
.import "OrderShops.js" as Shops

// Field readers of one payment order for the lists, the desktop table and the
// detail sheet: order numbers and payer identities, names, detail texts,
// discount sources, the screen-reader row text, column weights and brand pills.
// Each field is read over a fixed alias list; the first present key decides.
// `values` is the order as the payment list's rules read it (Orders.orderValues):
// its status, amounts, method and customer name come from there.

function textOver(order, keys) {
    return Values.textOf(Values.firstValue(order, keys, ""))
}

function trimmedOver(order, keys) {
    return textOver(order, keys).trim()
}

function identifierOver(order, keys) {
    return Values.identifierTextValue(Values.firstValue(order, keys, ""))
}

function hasAnyKey(order, keys) {
    return Values.firstValue(order, keys, undefined) !== undefined
}

// Order numbers and payer identities.

var institutionOrderKeys = ["ThirdId", "thirdId", "transactionNo", "TransactionNo", "transaction_no", "tradeNo",
                            "TradeNo", "trade_no", "channelOrderNo", "ChannelOrderNo", "channel_order_no",
                            "payOrderNo", "PayOrderNo", "pay_order_no", "bankOrderNo", "BankOrderNo", "bank_order_no",
                            "platformOrderNo", "PlatformOrderNo", "platform_order_no"]
var channelOrderKeys = ["NativeId", "nativeId", "native_id", "thirdOrderNo", "ThirdOrderNo", "third_order_no",
                        "wechatOrderNo", "WechatOrderNo", "wechat_order_no", "wxOrderNo", "WxOrderNo", "wx_order_no",
                        "alipayTradeNo", "AlipayTradeNo", "alipay_trade_no", "unionPayOrderNo", "UnionPayOrderNo",
                        "union_pay_order_no"]
var externalOrderKeys = ["outTradeNo", "OutTradeNo", "out_trade_no", "externalOrderNo", "ExternalOrderNo",
                         "external_order_no", "merchantOrderNo", "MerchantOrderNo", "merchant_order_no",
                         "merchantTradeNo", "MerchantTradeNo", "merchant_trade_no", "outOrderNo", "OutOrderNo",
                         "out_order_no", "orderNo", "OrderNo", "order_no"]
var orderIdKeys = ["id", "Id", "ID", "orderId", "OrderId", "transactionId", "TransactionId", "transaction_id"]
var openIdKeys = ["openid", "openId", "OpenId", "OpenID", "Openid", "userOpenId", "UserOpenId", "user_openid"]
var subOpenIdKeys = ["sub_openid", "subOpenId", "SubOpenId", "subOpenID", "SubOpenID", "subOpenid", "SubOpenid"]
var alipayAccountKeys = ["buyer_account", "buyerAccount", "BuyerAccount", "buyerLogonId", "BuyerLogonId",
                         "buyer_logon_id", "alipayAccount", "AlipayAccount", "alipay_account"]
var alipayUserIdKeys = ["buyer_id", "buyerId", "BuyerId", "buyer_user_id", "buyerUserId", "BuyerUserId",
                        "alipayUserId", "AlipayUserId", "alipay_user_id", "alipayUid", "AlipayUid", "alipay_uid",
                        "openid", "openId", "OpenId", "OpenID", "Openid"]

function paymentInstitutionOrderLabel(order) {
    return qsTr("支付机构订单号")
}

function paymentInstitutionOrderValue(order) {
    return textOver(order, institutionOrderKeys)
}

function paymentChannelOrderLabel(values) {
    var method = values.methodText
    if (method === qsTr("微信"))
        return qsTr("微信订单号")
    if (method === qsTr("支付宝"))
        return qsTr("支付宝订单号")
    if (method === qsTr("银联"))
        return qsTr("银联订单号")
    return qsTr("三方支付订单号")
}

// The channel number only when it says something the institution number does not.
function paymentChannelOrderValue(order) {
    var value = textOver(order, channelOrderKeys)
    return value.length === 0 || value === paymentInstitutionOrderValue(order) ? "" : value
}

function externalOrderValue(order) {
    var value = textOver(order, externalOrderKeys)
    if (value.length === 0 || value === paymentInstitutionOrderValue(order) || value === paymentChannelOrderValue(order))
        return ""
    return value
}

function orderIdFromRow(row) {
    return textOver(row, orderIdKeys)
}

function isAlipayOrder(values) {
    return values.methodText === qsTr("支付宝")
}

function openIdValue(order, values) {
    return isAlipayOrder(values) ? "" : identifierOver(order, openIdKeys)
}

// The payer identifiers are named in words; the wallets' own field names stay in the data.
function openIdLabel(values) {
    var method = values.methodText
    if (method === qsTr("微信"))
        return qsTr("微信用户标识")
    if (method === qsTr("银联"))
        return qsTr("银联卡标识")
    return qsTr("用户标识")
}

function subOpenIdValue(order) {
    return identifierOver(order, subOpenIdKeys)
}

function subOpenIdLabel(values) {
    return qsTr("子商户用户标识")
}

function shouldShowSubOpenId(order, values) {
    var method = values.methodText
    return subOpenIdValue(order).length > 0 || method === qsTr("微信") || method === qsTr("银联")
}

// Alipay user ids begin with 2088; such a value is never shown as the account.
function alipayAccountValue(order, values) {
    if (!isAlipayOrder(values))
        return ""
    var value = identifierOver(order, alipayAccountKeys)
    return value.indexOf("2088") === 0 ? "" : value
}

function alipayUserIdValue(order, values) {
    if (!isAlipayOrder(values) || !order)
        return ""
    for (var i = 0; i < alipayUserIdKeys.length; ++i) {
        var value = Values.identifierTextValue(order[alipayUserIdKeys[i]])
        if (value.indexOf("2088") === 0)
            return value
    }
    return ""
}

// Names and other texts.

function serviceProviderNameValue(order) {
    return textOver(order, ["AgentName", "agentName", "serviceProviderName", "ServiceProviderName"])
}

function merchantNameValue(order) {
    return textOver(order, ["MerchantName", "merchantName", "merchant"])
}

function storeNameValue(order) {
    var name = trimmedOver(order, ["ShopName", "shopName", "storeName", "StoreName"])
    return name.length > 0 ? name : qsTr("暂无")
}

function terminalForOrder(order, terminals) {
    var id = identifierOver(order, ["TerminalId", "terminalId", "terminal_id", "TermId", "termId"])
    if (id.length === 0 || !terminals)
        return {}
    for (var i = 0; i < terminals.length; ++i) {
        if (Shops.terminalIdValue(terminals[i]) === id)
            return terminals[i]
    }
    return {}
}

// Terminal names read shop, separator, terminal; the order shows the terminal part.
function terminalNameValue(order, terminals) {
    var name = trimmedOver(order, ["TerminalName", "terminalName", "terminal_name"])
    if (name.length === 0) {
        name = trimmedOver(terminalForOrder(order, terminals), ["terminalName", "TerminalName", "name", "Name",
                                                                "displayName"])
        var separator = name.lastIndexOf(" - ")
        if (separator >= 0)
            name = name.substring(separator + 3)
    }
    return name.length > 0 ? name : qsTr("暂无")
}

function paymentChannelMerchantValue(order) {
    return textOver(order, ["PaymentNum", "paymentNum", "paymentMerchantNo", "PaymentMerchantNo", "channelMerchantNo",
                            "ChannelMerchantNo", "subMchId", "SubMchId", "sub_mch_id", "mchId", "MchId", "mch_id"])
}

function terminalCodeValue(order) {
    return textOver(order, ["TerminalCode", "terminalCode", "AuthCode", "authCode", "AuthorizeCode", "authorizeCode",
                            "AuthorizationCode", "authorizationCode"])
}

function cashierValue(detail) {
    return textOver(detail, ["Cashier", "cashier", "cashierName", "CashierName"])
}

function customerRemarkValue(order) {
    return textOver(order, ["Remarks", "remarks", "Remark", "remark"])
}

// A present but non-numeric rate is shown as sent.
function feeRateText(order) {
    var value = Values.firstValue(order, ["FeeRate", "feeRate", "merchantFeeRate", "MerchantFeeRate"], undefined)
    if (value === undefined)
        return ""
    var number = Number(value)
    return isNaN(number) ? Values.textOf(value).trim() : number.toFixed(2)
}

function objectValue(object, keys) {
    if (object === undefined || object === null)
        return null
    for (var i = 0; i < keys.length; ++i) {
        var value = object[keys[i]]
        if (value === undefined || value === null)
            continue
        if (typeof value === "string") {
            if (value.trim().length === 0)
                continue
            try {
                value = JSON.parse(value)
            } catch (e) {
                continue
            }
        }
        if (value === null || typeof value !== "object")
            continue
        if (Array.isArray(value) ? value.length > 0 : Object.keys(value).length > 0)
            return value
    }
    return null
}

function orderDisplayTime(row) {
    var text = textOver(row, ["PayTime", "payTime", "paidAtText", "CreateTime", "createTime", "createdAt", "time"])
    return text.length > 0 ? text : qsTr("暂无时间")
}

// Detail texts.

function orderAmountDetailText(values) {
    return Values.formatYuan(values.amount)
}

function orderCouponDetailText(values) {
    return values.coupon > 0 ? Values.formatYuan(values.coupon) : ""
}

function orderDiscountSourceDetailText(order, values) {
    var text = orderDiscountSourceText(order, values)
    return text === qsTr("暂无") ? "" : text
}

function orderRefundDetailText(values) {
    return values.refund > 0 ? Values.formatYuan(values.refund) : ""
}

function orderReceivableDetailText(values) {
    return Values.formatYuan(values.receivable)
}

function orderFeeDetailText(values) {
    return Values.formatYuan(values.fee)
}

function shareStatusDetailText(order) {
    var text = Orders.shareStatusText(order)
    return text === qsTr("暂无") ? "" : text
}

// Discount sources.

var discountNameKeys = ["CouponName", "couponName", "coupon_name", "CouponTitle", "couponTitle", "coupon_title",
                        "CouponSource", "couponSource", "coupon_source", "DiscountSource", "discountSource",
                        "discount_source", "PromotionSource", "promotionSource", "promotion_source", "ActivitySource",
                        "activitySource", "activity_source", "DiscountTypeStr", "discountTypeStr",
                        "discount_type_str", "CouponTypeStr", "couponTypeStr", "coupon_type_str", "DiscountName",
                        "discountName", "discount_name", "ActivityName", "activityName", "activity_name",
                        "PromotionName", "promotionName", "promotion_name", "MarketingName", "marketingName",
                        "marketing_name", "PreferentialName", "preferentialName", "preferential_name",
                        "PreferentialTitle", "preferentialTitle", "preferential_title", "FullReductionName",
                        "fullReductionName", "full_reduction_name", "RuleName", "ruleName", "rule_name"]
var discountNameKeysWithGeneric = discountNameKeys.concat(["Name", "name", "Title", "title"])
var discountContainerKeys = ["Coupon", "coupon", "Coupons", "coupons", "CouponInfo", "couponInfo", "coupon_info",
                             "CouponList", "couponList", "coupon_list", "Discount", "discount", "DiscountInfo",
                             "discountInfo", "discount_info", "DiscountList", "discountList", "discount_list",
                             "Promotion", "promotion", "PromotionInfo", "promotionInfo", "PromotionList",
                             "promotionList", "promotion_list", "Activity", "activity", "ActivityInfo", "activityInfo",
                             "ActivityList", "activityList", "activity_list", "Marketing", "marketing",
                             "MarketingInfo", "marketingInfo", "MarketingList", "marketingList", "marketing_list",
                             "Preferential", "preferential", "PreferentialInfo", "preferentialInfo",
                             "PreferentialList", "preferentialList", "preferential_list", "PayInfo", "payInfo",
                             "pay_info"]

function discountSourceFieldNames(includeGenericNames) {
    return (includeGenericNames ? discountNameKeysWithGeneric : discountNameKeys).slice()
}

function addUniqueText(list, value) {
    var text = Values.textOf(value).trim()
    if (text.length > 0 && text !== qsTr("暂无") && list.indexOf(text) < 0)
        list.push(text)
}

// Generic keys such as "name" count only below the order itself.
function collectDiscountSourceTexts(value, result, depth) {
    if (value === undefined || value === null || depth > 4)
        return
    if (typeof value === "string") {
        addUniqueText(result, value)
        return
    }
    if (Array.isArray(value)) {
        for (var i = 0; i < value.length; ++i)
            collectDiscountSourceTexts(value[i], result, depth + 1)
        return
    }
    if (typeof value !== "object")
        return
    var names = depth > 0 ? discountNameKeysWithGeneric : discountNameKeys
    for (var n = 0; n < names.length; ++n) {
        if (value[names[n]] !== undefined)
            collectDiscountSourceTexts(value[names[n]], result, depth + 1)
    }
    for (var c = 0; c < discountContainerKeys.length; ++c) {
        if (value[discountContainerKeys[c]] !== undefined)
            collectDiscountSourceTexts(value[discountContainerKeys[c]], result, depth + 1)
    }
}

function orderDiscountSourceText(order, values) {
    var sources = []
    collectDiscountSourceTexts(order, sources, 0)
    var merchant = Values.numberValue(Values.firstValue(order, ["Mdiscount", "mDiscount", "mdiscount",
                                                                "MerchantDiscount", "merchantDiscount"], undefined), 0)
    if (merchant > 0)
        addUniqueText(sources, qsTr("商家优惠"))
    var platform = Values.numberValue(Values.firstValue(order, ["Pdiscount", "pDiscount", "pdiscount",
                                                                "PlatformDiscount", "platformDiscount"], undefined), 0)
    if (platform > 0)
        addUniqueText(sources, qsTr("平台优惠"))
    if (sources.length > 0)
        return sources.join("、")
    return values.coupon > 0 ? qsTr("优惠") : qsTr("暂无")
}

// Screen-reader text of a list row.

var amountPresenceKeys = ["amountCents", "AmountCents", "totalAmountCents", "Amount", "amount", "money", "totalAmount"]
var couponPresenceKeys = ["CouponAmount", "couponAmount", "coupon_amount", "coupon_fee", "CouponFee", "DiscountAmount",
                          "discountAmount", "discount_amount", "Discount", "discount", "Mdiscount", "mdiscount",
                          "Pdiscount", "pdiscount"]

function paymentOrderAccessibleText(row, values) {
    var parts = []
    if (values.methodToken.length > 0)
        parts.push(values.methodText + qsTr("支付"))
    var hasAmount = hasAnyKey(row, amountPresenceKeys)
    if (hasAmount)
        parts.push(Values.formatCompactCents(values.amountCents) + qsTr("元"))
    var payTime = trimmedOver(row, ["PayTime", "payTime", "paidAtText"])
    if (payTime.length > 0)
        parts.push(qsTr("支付时间 ") + payTime)
    var id = orderIdFromRow(row).trim()
    if (id.length > 0)
        parts.push(qsTr("订单号 ") + id)
    if (hasAnyKey(row, couponPresenceKeys))
        parts.push(qsTr("优惠金额 ") + Values.formatCompactCents(values.couponCents) + qsTr("元"))
    if (hasAmount)
        parts.push(qsTr("实付金额 ") + Values.formatCompactCents(values.netCents) + qsTr("元"))
    var created = trimmedOver(row, ["CreateTime", "createTime", "createdAt", "time"])
    if (created.length > 0)
        parts.push(qsTr("下单时间 ") + created)
    if (values.customerName.length > 0)
        parts.push(qsTr("客户姓名 ") + values.customerName)
    var cashier = trimmedOver(row, ["Cashier", "cashier", "cashierName"])
    if (cashier.length > 0)
        parts.push(qsTr("收银员 ") + cashier)
    return parts.join(qsTr("，"))
}

// Desktop table headers and column weights.

function desktopPaymentOrderHeaders(showCustomerName) {
    var headers = [qsTr("订单号"), qsTr("支付金额"), qsTr("优惠金额"), qsTr("实付金额"), qsTr("支付状态"), qsTr("支付方式"),
                   qsTr("下单时间"), qsTr("支付时间")]
    if (showCustomerName)
        headers.push(qsTr("客户姓名"))
    headers.push(qsTr("收银员"))
    return headers
}

// The method column's weight by the longest method text of its rows.
function paymentMethodColumnWeightForLength(longest) {
    if (longest > 6)
        return 1.1
    if (longest > 4)
        return 0.95
    if (longest > 3)
        return 0.82
    return 0.65
}

function desktopOrderColumnWeight(orderKind, index, showCustomerName, paymentMethodWeight) {
    var method = Number(paymentMethodWeight) || 0.65
    var weights
    if (orderKind === 0) {
        // The times take a larger share: each stays on one line at the wide layout's smallest width.
        weights = showCustomerName ? [2.05, 0.95, 0.95, 0.95, 1.0, method, 1.9, 1.9, 0.68, 0.68]
                                   : [2.1, 0.95, 0.95, 0.95, 1.05, method, 1.9, 1.9, 0.7]
    } else if (orderKind === 1) {
        weights = [2.2, 1.8, 0.65, 1.55, 0.85, 0.85, 0.65, 1.65]
    } else if (orderKind === 3) {
        weights = [2.0, 2.0, 0.8, 0.8, 0.95, 0.85, 0.7, 1.45, 1.05]
    } else {
        weights = [2.6, 1.0, 1.4, 2.2]
    }
    return index >= 0 && index < weights.length ? weights[index] : 1.0
}

// Brand pills; the first word found decides, so a label naming both 抖音 and 美团 is 美团's.
var brandStyles = [
    { words: ["美团"], background: "#FFD100", foreground: "#111111", border: "#E5B800", kind: "normal" },
    { words: ["抖音"], background: "#000000", foreground: "#FFFFFF", border: "#1F1F1F", kind: "douyin",
      accentCyan: "#25F4EE", accentRed: "#FE2C55" },
    { words: ["支付宝"], background: "#1677FF", foreground: "#FFFFFF", border: "#0F5FD8", kind: "normal" },
    { words: ["微信"], background: "#07C160", foreground: "#FFFFFF", border: "#05A854", kind: "normal" },
    { words: ["银联", "云闪付"], background: "#E60012", foreground: "#005BAC", border: "#B9000E", kind: "union" },
    { words: ["数字人民币"], background: "#D7000F", foreground: "#FFFFFF", border: "#B5000D", kind: "normal" },
    { words: ["拉卡拉"], background: "#005BAC", foreground: "#FFFFFF", border: "#004A91", kind: "normal" }
]

// palette: { surfaceAltColor, secondaryTextColor, softBorderColor } of the page's theme.
function brandPillStyle(label, palette) {
    var text = Values.textOf(label)
    for (var i = 0; i < brandStyles.length; ++i) {
        var style = brandStyles[i]
        for (var w = 0; w < style.words.length; ++w) {
            if (text.indexOf(style.words[w]) < 0)
                continue
            var result = { background: style.background, foreground: style.foreground, border: style.border,
                           kind: style.kind }
            if (style.kind === "douyin") {
                result.accentCyan = style.accentCyan
                result.accentRed = style.accentRed
            }
            return result
        }
    }
    return { background: palette.surfaceAltColor, foreground: palette.secondaryTextColor,
             border: palette.softBorderColor, kind: "normal" }
}
