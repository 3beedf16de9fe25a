.pragma library
.import "../pages/cashier/PageValues.js" as Values

// The desktop notices beside the floating window: their texts and colours, the tolerant readers of
// pushed payloads, and the steps that turn a payment, a coupon or a failure into one bubble. The
// window (`shell`, App.qml) keeps the notice state and forwards its root functions here.

// Pushed payloads may nest their record deeper than any backend does; past this the readers stop.
const maxNesting = 16

function missing(value) {
    return value === undefined || value === null
}

// A pushed value as text; a nested record or list reads as its JSON rather than "[object Object]".
function payloadText(value) {
    return !missing(value) && typeof value === "object" ? JSON.stringify(value) : Values.textOf(value)
}

function isRecord(value) {
    return !missing(value) && typeof value === "object" && !Array.isArray(value)
}

// --- texts and colours -------------------------------------------------------

function formatFloatAmount(cents) {
    const value = missing(cents) || cents === "" ? 0 : Number(cents)
    if (!isFinite(value))
        return "0.00"
    // Whole cents are written digit by digit; a double's own rounding never decides the text.
    if (Number.isInteger(value) && Math.abs(value) <= Number.MAX_SAFE_INTEGER) {
        const whole = Math.abs(value)
        const fraction = whole % 100
        return (value < 0 ? "-" : "") + Math.floor(whole / 100) + "." + (fraction < 10 ? "0" : "") + fraction
    }
    return (value / 100).toFixed(2)
}

function htmlEscape(value) {
    const text = payloadText(value)
    // An amount or a channel's name holds nothing to escape: no copies are made for it.
    if (!/[&<>"']/.test(text))
        return text
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
        .replace(/'/g, "&#39;")
}

function colorText(color) {
    return String(color)
}

function normalizePaymentMethod(method) {
    const text = payloadText(method).trim()
    const lower = text.toLowerCase()
    if (text.length === 0)
        return ""
    if (lower === "wx" || lower === "wechat" || lower === "wxpay" || text.indexOf("微信") >= 0)
        return "微信"
    if (lower === "alipay" || text.indexOf("支付宝") >= 0)
        return "支付宝"
    if (lower === "unionpay" || lower === "unpay" || lower === "union" || text.indexOf("银联") >= 0
            || text.indexOf("云闪付") >= 0)
        return "银联"
    return text
}

// A channel's colour, for a name normalizePaymentMethod gave.
function channelAccentColor(channel, pageAccentColor) {
    switch (channel) {
    case "微信":
        return "#16a34a"
    case "支付宝":
        return "#1677ff"
    case "银联":
        return "#e53935"
    default:
        return colorText(pageAccentColor)
    }
}

function paymentMethodAccentColor(method, pageAccentColor) {
    return channelAccentColor(normalizePaymentMethod(method), pageAccentColor)
}

// The platform a text names, by the platform table's rows; empty when it names none.
function namedGroupBuyPlatform(text) {
    const lower = payloadText(text).trim().toLowerCase()
    if (lower.indexOf("zelmart") >= 0 || lower.indexOf("zel") >= 0)
        return "NorvalyZelmart"
    if (lower.indexOf("抖音") >= 0 || lower.indexOf("douyin") >= 0)
        return "抖音"
    if (lower.indexOf("美团") >= 0 || lower.indexOf("meituan") >= 0)
        return "美团"
    return ""
}

function normalizeGroupBuyPlatform(platform) {
    const named = namedGroupBuyPlatform(platform)
    return named.length > 0 ? named : payloadText(platform).trim()
}

function groupBuyPlatformAccentColor(platform, pageAccentColor) {
    switch (normalizeGroupBuyPlatform(platform)) {
    case "抖音":
        return "#111827"
    case "美团":
        return "#f59e0b"
    default:
        return colorText(pageAccentColor)
    }
}

function boldSpan(color, text) {
    return "<span style=\"color:" + color + "; font-weight:700;\">" + htmlEscape(text) + "</span>"
}

// The text before a payment's amount, kept for the last channel and colour: a stream of notices on
// one channel builds it once, not its pieces again for every notice.
let paymentHtmlChannel = null
let paymentHtmlColor = null
let paymentHtmlPrefix = ""

// The payment's text for a channel normalized once and its colour; an amount's digits need no escaping.
function channelPaymentHtml(channel, color, amountText) {
    if (channel !== paymentHtmlChannel || color !== paymentHtmlColor) {
        const amountStart = "<span style=\"color:" + color + "; font-size:17px; font-weight:700;\">"
        paymentHtmlPrefix = (channel.length === 0 ? "" : boldSpan(color, channel)) + "收款 " + amountStart
        paymentHtmlChannel = channel
        paymentHtmlColor = color
    }
    return paymentHtmlPrefix + amountText + "</span> 元"
}

function paymentNoticeHtml(method, cents, pageAccentColor) {
    const channel = normalizePaymentMethod(method)
    return channelPaymentHtml(channel, channelAccentColor(channel, pageAccentColor), formatFloatAmount(cents))
}

function groupBuyNoticeHtml(platform, productName, count, pageAccentColor) {
    let name = normalizeGroupBuyPlatform(platform)
    if (name.length === 0)
        name = "团购券"
    const color = colorText(groupBuyPlatformAccentColor(name, pageAccentColor))
    const rounded = Math.round(Number(missing(count) ? 1 : count))
    const quantity = rounded >= 1 ? rounded : 1
    const product = payloadText(productName).trim()
    const detail = product.length > 0 ? htmlEscape(product) + " × " + quantity : quantity + " 份"
    return boldSpan(color, name) + "核销 " + detail
}

function desktopFloatNoticeColor(kind, accentColor, pageAccentColor) {
    const accent = payloadText(accentColor)
    if (accent.length > 0)
        return accent
    return kind === "error" ? "#dc2626" : colorText(pageAccentColor)
}

function groupBuyNoticeKeyFromParts(code, useRecordId) {
    const id = payloadText(useRecordId).trim()
    if (id.length > 0 && id !== "0")
        return "id:" + id
    const trimmedCode = payloadText(code).trim()
    return trimmedCode.length > 0 ? "code:" + trimmedCode : ""
}

// --- tolerant payload readers ------------------------------------------------

function jsonTextValue(object, keys, fallback) {
    const otherwise = missing(fallback) ? "" : fallback
    if (!isRecord(object))
        return otherwise
    for (let i = 0; i < keys.length; ++i) {
        const value = object[keys[i]]
        if (missing(value))
            continue
        const text = payloadText(value).trim()
        if (text.length > 0)
            return text
    }
    return otherwise
}

// The first value under the keys that reads as a number, even 0 or a negative one; NaN when none does.
function firstNumber(object, keys) {
    if (!isRecord(object))
        return NaN
    for (let i = 0; i < keys.length; ++i) {
        const value = object[keys[i]]
        if (missing(value) || (typeof value === "string" && value.trim().length === 0))
            continue
        if (typeof value !== "number" && typeof value !== "string" && typeof value !== "boolean")
            continue
        const number = Number(value)
        if (!isNaN(number))
            return number
    }
    return NaN
}

function jsonNumberValue(object, keys, fallback) {
    const number = firstNumber(object, keys)
    if (!isNaN(number))
        return number
    return missing(fallback) ? 0 : fallback
}

const nestedKeys = ["payInfo", "PayInfo", "payment", "Payment", "transaction", "Transaction", "order", "Order", "record",
                    "Record", "detail", "Detail", "result", "Result", "data", "Data", "payload", "Payload"]

function nestedObjectValue(object) {
    if (!isRecord(object))
        return null
    for (let i = 0; i < nestedKeys.length; ++i) {
        const value = object[nestedKeys[i]]
        if (isRecord(value))
            return value
    }
    return null
}

// Runs `read` on the object and then down its nested objects until it finds its value.
function readNested(object, read, empty) {
    let current = object
    for (let depth = 0; depth < maxNesting && isRecord(current); ++depth) {
        const found = read(current)
        if (found !== undefined)
            return found
        current = nestedObjectValue(current)
    }
    return empty
}

const orderIdKeys = ["Id", "id", "OrderId", "orderId", "order_id", "PayOrderId", "payOrderId", "pay_order_id",
                     "PaymentId", "paymentId", "payment_id", "TransactionId", "transactionId", "transaction_id"]
const statusKeys = ["Status", "status", "payStatus", "PayStatus"]
const statusTextKeys = ["Status", "status", "payStatus", "PayStatus", "state", "State"]
const paidTexts = ["SUCCESS", "PAY_SUCCESS", "PAID", "TRADE_SUCCESS"]
const refundAmountKeys = ["RefundAmount", "refundAmount", "refund_amount", "RefundFee", "refundFee"]
const centsKeys = ["amountCents", "AmountCents", "totalFee", "TotalFee"]
const yuanKeys = ["Amount", "amount", "actualAmount", "ActualAmount", "paidAmount", "PaidAmount", "money", "Money"]
const methodKeys = ["PaymentStr", "paymentStr", "PaymentMethodStr", "paymentMethodStr", "PayTypeStr", "payTypeStr",
                    "ChannelStr", "channelStr", "paymentMethod", "PaymentMethod", "payMethod", "PayMethod", "channel",
                    "Channel", "payChannel", "PayChannel"]

function notifyOrderId(order) {
    return readNested(order, function (object) {
        const id = firstNumber(object, orderIdKeys)
        return id > 0 ? Math.round(id) : undefined
    }, 0)
}

function notifyOrderPaid(order) {
    return readNested(order, function (object) {
        if (firstNumber(object, statusKeys) === 1)
            return true
        return paidTexts.indexOf(jsonTextValue(object, statusTextKeys, "").toUpperCase()) >= 0 ? true : undefined
    }, false)
}

function notifyOrderRefund(order) {
    return readNested(order, function (object) {
        return firstNumber(object, statusKeys) === 2 || firstNumber(object, refundAmountKeys) > 0 ? true : undefined
    }, false)
}

function notifyAmountCents(order) {
    return readNested(order, function (object) {
        const cents = Math.round(firstNumber(object, centsKeys))
        if (cents > 0)
            return cents
        const fromYuan = Math.round(firstNumber(object, yuanKeys) * 100)
        return fromYuan > 0 ? fromYuan : undefined
    }, 0)
}

function notifyPaymentMethod(order) {
    return readNested(order, function (object) {
        const method = normalizePaymentMethod(jsonTextValue(object, methodKeys, ""))
        return method.length > 0 ? method : undefined
    }, "")
}

const recordIdKeys = ["verifyNo", "VerifyNo", "actionNo", "ActionNo", "Id", "id", "ID", "OrderId", "orderId", "order_id",
                      "OrderNo", "orderNo", "order_no", "UseRecordId", "useRecordId", "use_record_id", "RecordId",
                      "recordId", "record_id", "VerifyId", "verifyId", "verify_id"]
const recordCodeKeys = ["Code", "code", "CouponCode", "couponCode", "coupon_code", "TicketCode", "ticketCode",
                        "ticket_code"]
const productKeys = ["productDisplayName", "ProductDisplayName", "ProductName", "productName", "GoodsName", "goodsName",
                     "DealTitle", "dealTitle", "deal_title", "PackageName", "packageName", "package_name", "ItemName",
                     "itemName", "item_name", "Title", "title", "Name", "name", "VoucherName", "voucherName"]
const countKeys = ["_verifiedCount", "verifiedQuantity", "VerifiedQuantity", "verifiedCount", "VerifiedCount",
                   "verifyCount", "VerifyCount", "UseCount", "useCount", "use_count", "Count", "count", "Num", "num",
                   "Quantity", "quantity"]
const platformKeys = ["_couponProvider", "Platform", "platform", "Source", "source", "TypeStr", "typeStr", "Channel",
                      "channel", "Origin", "origin"]
const platformTypeKeys = ["Type", "type", "CouponType", "couponType", "PlatformType", "platformType"]
const platformCodeKeys = ["Code", "code", "CouponCode", "couponCode", "TicketCode", "ticketCode"]

function groupBuyNotifyRecordId(record) {
    return readNested(record, function (object) {
        const id = jsonTextValue(object, recordIdKeys, "")
        return id.length > 0 && id !== "0" ? id : undefined
    }, "")
}

function groupBuyNotifyRecordCode(record) {
    return readNested(record, function (object) {
        const code = jsonTextValue(object, recordCodeKeys, "")
        return code.length > 0 ? code : undefined
    }, "")
}

function groupBuyNotifyArray(list) {
    if (missing(list))
        return []
    if (Array.isArray(list))
        return list
    const length = Number(list.length)
    const records = []
    for (let i = 0; i < length && i < 100000; ++i)
        records.push(list[i])
    return records
}

function addUniqueGroupBuyNoticeText(values, text) {
    const trimmed = payloadText(text).trim()
    if (trimmed.length > 0 && trimmed !== "0" && values.indexOf(trimmed) < 0)
        values.push(trimmed)
}

function groupBuyNotifyKey(list) {
    const records = groupBuyNotifyArray(list)
    if (records.length === 0)
        return ""
    const ids = []
    const codes = []
    for (let i = 0; i < records.length; ++i) {
        addUniqueGroupBuyNoticeText(ids, groupBuyNotifyRecordId(records[i]))
        addUniqueGroupBuyNoticeText(codes, groupBuyNotifyRecordCode(records[i]))
    }
    if (ids.length > 0)
        return "ids:" + ids.sort().join(",")
    if (codes.length > 0)
        return "codes:" + codes.sort().join(",")
    return payloadText(records[0]).slice(0, 120)
}

function groupBuyNotifyProductName(list) {
    const records = groupBuyNotifyArray(list)
    return records.length > 0 ? jsonTextValue(records[0], productKeys, "") : ""
}

function groupBuyNotifyCount(list) {
    const records = groupBuyNotifyArray(list)
    if (records.length === 0)
        return 1
    const count = Math.round(firstNumber(records[0], countKeys))
    return count > 0 ? count : records.length
}

function groupBuyNotifyPlatform(list) {
    const records = groupBuyNotifyArray(list)
    if (records.length === 0)
        return ""
    const first = records[0]
    const named = jsonTextValue(first, platformKeys, "")
    if (named.length > 0)
        return normalizeGroupBuyPlatform(named)
    const type = firstNumber(first, platformTypeKeys)
    if (type === 1)
        return "美团"
    if (type > 1)
        return "抖音"
    const code = jsonTextValue(first, platformCodeKeys, "")
    const byCode = namedGroupBuyPlatform(code)
    if (byCode.length > 0)
        return byCode
    return /^[0-9]{11,14}$/.test(code) ? "美团" : ""
}

// --- notices -----------------------------------------------------------------

function playMascot(shell, success) {
    // The cat follows the animation setting itself.
    const cat = shell.desktopFloatWindow ? shell.desktopFloatWindow.desktopLuckyCat : null
    if (!cat)
        return
    if (success)
        cat.playSuccessAction()
    else
        cat.playErrorAction()
}

function showDesktopFloatNotice(shell, title, text, kind, accentColor, richText) {
    showNotice(shell, title, text, kind, accentColor, richText, "", "")
}

// A payment also hands its channel and amount apart (amountText empty for any other notice): the
// bubble then draws a stream of payments by their amount alone.
function showNotice(shell, title, text, kind, accentColor, richText, channel, amountText) {
    if (!shell.desktopFloatWanted)
        return
    const titleText = payloadText(title)
    const bodyText = payloadText(text)
    const kindText = missing(kind) ? "success" : payloadText(kind)
    const accentText = payloadText(accentColor)
    const rich = richText === true
    // A stream of payments on one channel changes the text and the amount only: the rest is not
    // written again.
    if (shell.desktopFloatNoticeTitle !== titleText)
        shell.desktopFloatNoticeTitle = titleText
    shell.desktopFloatNoticeText = bodyText
    if (shell.desktopFloatNoticeKind !== kindText)
        shell.desktopFloatNoticeKind = kindText
    if (shell.desktopFloatNoticeAccentColor !== accentText)
        shell.desktopFloatNoticeAccentColor = accentText
    if (shell.desktopFloatNoticeRichText !== rich)
        shell.desktopFloatNoticeRichText = rich
    if (shell.desktopFloatNoticeChannel !== channel)
        shell.desktopFloatNoticeChannel = channel
    shell.desktopFloatNoticeAmountText = amountText
    // Once made, the window is read, not asked for: each call of a window's function from a script
    // makes a function object for the script heap to collect.
    const notice = shell.desktopFloatNoticeWindow || shell.ensureDesktopFloatNoticeWindow()
    if (!notice)
        return
    notice.showLatest()
    // The texts as written above: reading them back from the window would copy them again.
    shell.desktopFloatNoticeShown(titleText, bodyText)
}

// orderId is best the order's id as text: a number above 2^53 has lost its last digits, and two
// orders would share one key.
function showDesktopPaymentNotice(shell, amountCents, orderId, paymentMethod) {
    const id = missing(orderId) || Number(orderId) === 0 ? "" : payloadText(orderId).trim()
    if (id.length > 0) {
        if (id === shell.lastDesktopFloatPaymentSuccessKey)
            return
        shell.lastDesktopFloatPaymentSuccessKey = id
    }
    // One reading of the channel and its colour serves the text and the bubble's accent.
    const channel = normalizePaymentMethod(paymentMethod)
    const color = channelAccentColor(channel, shell.desktopFloatPageAccentColor)
    const amountText = formatFloatAmount(amountCents)
    showNotice(shell, "收款到账", channelPaymentHtml(channel, color, amountText), "success", color, true, channel,
               amountText)
    playMascot(shell, true)
}

function showDesktopGroupBuyNotice(shell, productName, count, noticeKey, platform) {
    const key = payloadText(noticeKey)
    if (key.length > 0) {
        if (key === shell.lastDesktopFloatGroupBuySuccessKey)
            return
        shell.lastDesktopFloatGroupBuySuccessKey = key
    }
    const name = normalizeGroupBuyPlatform(platform)
    showDesktopFloatNotice(shell, "团购核销成功",
                           groupBuyNoticeHtml(name, productName, count, shell.desktopFloatPageAccentColor), "success",
                           groupBuyPlatformAccentColor(name, shell.desktopFloatPageAccentColor), true)
    playMascot(shell, true)
}

// A reason from a backend may echo the customer's payment code; the payment controller masks it by
// the receipts' rule. Without that controller no reason is shown at all.
function maskedReason(shell, text) {
    const reason = payloadText(text)
    const payment = shell.payment
    if (payment && typeof payment.maskPaymentCodes === "function")
        return payment.maskPaymentCodes(reason)
    return ""
}

function showDesktopErrorNotice(shell, title, text) {
    showDesktopFloatNotice(shell, title, maskedReason(shell, text), "error", "", false)
    playMascot(shell, false)
}

// The payment controller's state changed: a failed or unknown payment is told once per order,
// state and reason.
function paymentStateNotice(shell) {
    const payment = shell.payment
    if (!payment)
        return
    const state = payloadText(payment.stateText)
    if (state !== "支付失败" && state !== "状态未知")
        return
    const message = payloadText(payment.errorMessage)
    const key = payloadText(payment.orderId) + ":" + state + ":" + message
    if (key === shell.lastDesktopFloatPaymentFailureKey)
        return
    shell.lastDesktopFloatPaymentFailureKey = key
    showDesktopErrorNotice(shell, "收款异常", message.length > 0 ? message : state)
}

function couponUsedNotice(shell, code, count, useRecordId) {
    const page = shell.cashierPage
    const productName = page ? page.couponDetailTitle() : ""
    const platform = page ? page.couponDetailPlatform() : ""
    showDesktopGroupBuyNotice(shell, productName, count, groupBuyNoticeKeyFromParts(code, useRecordId), platform)
}

function couponUseFailedNotice(shell, message) {
    const reason = payloadText(message).trim()
    showDesktopErrorNotice(shell, "核销异常", reason.length > 0 ? reason : "团购券核销失败")
}

// The payment controller's order id as text when it names the order a signal carries as a number.
function exactOrderId(payment, orderId) {
    const text = payment && typeof payment.orderIdText === "string" ? payment.orderIdText : ""
    return text.length > 0 && Number(text) === Number(orderId) ? text : orderId
}

// A pushed verification is announced by the page (which skips one it already announced for a
// verification made here) and shown as a notice.
function groupBuyPushed(shell, list) {
    const productName = groupBuyNotifyProductName(list)
    const count = groupBuyNotifyCount(list)
    const platform = groupBuyNotifyPlatform(list)
    const key = groupBuyNotifyKey(list)
    if (shell.cashierPage)
        shell.cashierPage.speakGroupBuySuccessNotice(productName, count, groupBuyNotifyArray(list), "subscription",
                                                     platform)
    showDesktopGroupBuyNotice(shell, productName, count, key, platform)
}
