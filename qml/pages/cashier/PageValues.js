.pragma library

// Pure value helpers of the cashier page. The page's root functions of the same
// names call these, handing in what they read from controllers.

// Short links of Douyin group-buy coupons start with this.
var DOUYIN_SHORT_LINK_PREFIX = "https://v.douyin.com/"

// Largest cents value the int settings can hold.
var MAX_INT_CENTS = 2147483647

var keypadNames = { "+": "加号", "-": "减号", "×": "乘号", "÷": "除号", "=": "等于", ".": "小数点" }

// How far from the page's left or right edge a header row of this height keeps its buttons: past the
// floating window where it lies over that end of the row, with a gap; 0 where it does not.
function headerInset(area, pageWidth, headerHeight, rightEnd) {
    if (!area || area.width <= 0 || area.height <= 0 || area.y >= headerHeight || area.y + area.height <= 0
            || area.x >= pageWidth || area.x + area.width <= 0)
        return 0
    const onRight = area.x + area.width / 2 > pageWidth / 2
    if (onRight !== rightEnd)
        return 0
    const gap = 8
    return Math.max(0, Math.ceil(rightEnd ? pageWidth - area.x : area.x + area.width) + gap)
}

// Where a card spanning left..right on the page begins so that its header lies below the areas
// (the floating window, its bubble) that cover its span above `within`: their lowest bottom and a gap,
// or 0 where none does.
function topClearOf(areas, left, right, within) {
    let top = 0
    for (const area of areas) {
        if (!area || area.width <= 0 || area.height <= 0 || area.y >= within || area.x >= right
                || area.x + area.width <= left)
            continue
        top = Math.max(top, Math.ceil(area.y + area.height) + 8)
    }
    return top
}

function textOf(value) {
    return value === undefined || value === null ? "" : String(value)
}

// Texts spoken as one: the non-empty ones joined by a full stop, none added after a text that
// already ends a sentence.
function sentences(parts) {
    let text = ""
    for (const part of parts || []) {
        const next = textOf(part)
        if (next.length === 0)
            continue
        if (text.length > 0 && !/[。！？.!?]$/.test(text))
            text += "。"
        text += next
    }
    return text
}

// Open, or still visible while it closes.
function isOpen(item) {
    return !!item && (item.opened === true || item.visible === true)
}

function keypadAccessibleName(key) {
    var text = textOf(key)
    return keypadNames.hasOwnProperty(text) ? keypadNames[text] : text
}

// A JSON object text as an object; the fallback ({} when none is given) for an empty text,
// another kind of value or bad JSON.
function parseObject(text, fallback) {
    const otherwise = fallback === undefined ? {} : fallback
    try {
        const parsed = JSON.parse(textOf(text))
        return parsed !== null && typeof parsed === "object" && !Array.isArray(parsed) ? parsed : otherwise
    } catch (e) {
        return otherwise
    }
}

// A JSON array text as a list; anything else, or no text, is an empty list.
function parseArray(value) {
    const text = textOf(value)
    if (text.length === 0)
        return []
    try {
        const parsed = JSON.parse(text)
        return Array.isArray(parsed) ? parsed : []
    } catch (e) {
        return []
    }
}

function parseRecords(json) {
    var text = textOf(json)
    if (text.length === 0)
        return []
    var parsed
    try {
        parsed = JSON.parse(text)
    } catch (e) {
        return []
    }
    if (parsed === null || parsed === undefined)
        return []
    var members = ["records", "list", "items", "rows"]
    if (typeof parsed === "object" && !Array.isArray(parsed)) {
        for (var i = 0; i < members.length; ++i) {
            if (Array.isArray(parsed[members[i]]))
                return parsed[members[i]]
        }
    }
    return Array.isArray(parsed) ? parsed : []
}

function firstValue(object, keys, fallback) {
    if (object === undefined || object === null)
        return fallback
    for (var i = 0; i < keys.length; ++i) {
        var value = object[keys[i]]
        if (value !== undefined && value !== null && value !== "")
            return value
    }
    return fallback
}

function isZeroLike(text) {
    return /^[+-]?(0+|0*\.0+)$/.test(text)
}

function identifierTextValue(value) {
    var text = textOf(value).trim()
    return text.length === 0 || isZeroLike(text) ? "" : text
}

function numberValue(value, fallback) {
    if (value === undefined || value === null || value === "")
        return fallback
    var number = Number(value)
    return isNaN(number) ? fallback : number
}

function formatCents(cents) {
    var number = cents === undefined || cents === null ? 0 : Number(cents)
    return (number / 100).toFixed(2)
}

function formatCompactCents(cents) {
    var text = formatCents(cents)
    if (text.endsWith(".00"))
        return text.substring(0, text.length - 3)
    if (/\.\d0$/.test(text))
        return text.substring(0, text.length - 1)
    return text
}

function formatYuan(value) {
    var number = value === undefined || value === null ? 0 : Number(value)
    return number.toFixed(2)
}

function normalizedAmountText(value) {
    var text = textOf(value).trim()
    text = text.replace(/[￥¥元\s]/g, "")
    text = text.replace(/，/g, ",").replace(/[。．]/g, ".")
    if (text.indexOf(".") < 0 && text.indexOf(",") >= 0) {
        if (/^,\d{1,2}$/.test(text) || /^\d{1,5},\d{0,2}$/.test(text))
            text = text.replace(",", ".")
        else
            text = text.replace(/,/g, "")
    } else if (text.indexOf(".") >= 0) {
        text = text.replace(/,/g, "")
    }
    if (text.startsWith("."))
        text = "0" + text
    return text
}

function amountCentsFromText(value) {
    var text = normalizedAmountText(value)
    var match = /^(\d+)(?:\.(\d{0,2}))?$/.exec(text)
    if (!match)
        return 0
    var yuan = Number(match[1])
    var cents = Number(((match[2] || "") + "00").substring(0, 2))
    return Math.max(0, Math.round(yuan * 100 + cents))
}

function isUnattendedAmountText(value) {
    return /^\d{1,5}(\.\d{0,2})?$/.test(normalizedAmountText(value))
}

function isDouyinCouponCode(code) {
    return textOf(code).trim().toLowerCase().startsWith(DOUYIN_SHORT_LINK_PREFIX)
}

function isMeituanCouponCode(code) {
    return /^\d{11,14}$/.test(textOf(code).trim())
}

function isPaymentAuthCode(code) {
    var text = textOf(code).trim()
    return /^\d{18,20}$/.test(text) && /^(1[345]|62|2[5-9]|30)/.test(text)
}

function unattendedInputKind(value) {
    var text = textOf(value).trim()
    if (text.length === 0)
        return "empty"
    if (isPaymentAuthCode(text))
        return "payment"
    if (isDouyinCouponCode(text) || isMeituanCouponCode(text))
        return "coupon"
    if (isUnattendedAmountText(text))
        return "amount"
    return "coupon"
}

// storeName: the account's store name; terminalName: the selected terminal's display name.
function currentStoreName(storeName, terminalName) {
    var store = textOf(storeName).trim()
    if (store.length > 0)
        return store
    var terminal = textOf(terminalName)
    var separator = terminal.indexOf(" - ")
    if (separator > 0)
        return terminal.substring(0, separator)
    return qsTr("收款")
}

function voiceTerminalIdList(stored) {
    var text = textOf(stored)
    if (text.length === 0)
        return []
    var pieces = text.split(",")
    var list = []
    for (var i = 0; i < pieces.length; ++i) {
        var id = identifierTextValue(pieces[i])
        if (id.length > 0 && list.indexOf(id) < 0)
            list.push(id)
    }
    return list
}

// The stored list after the change, or null when the id is not a terminal id.
function voiceTerminalIdsWith(stored, terminalId, selected) {
    var id = identifierTextValue(terminalId)
    if (id.length === 0)
        return null
    var list = voiceTerminalIdList(stored)
    var index = list.indexOf(id)
    if (selected && index < 0)
        list.push(id)
    else if (!selected && index >= 0)
        list.splice(index, 1)
    return list.join(",")
}

function serialScannerPortNames(configured, available) {
    var names = []
    var first = textOf(configured).trim()
    if (first.length > 0)
        names.push(first)
    var others = available || []
    for (var i = 0; i < others.length; ++i) {
        var name = textOf(others[i]).trim()
        if (name.length > 0 && names.indexOf(name) < 0)
            names.push(name)
    }
    return names
}

function modeIndex(model, value) {
    var list = model || []
    if (list.length === 0)
        return -1
    var wanted = value === undefined || value === null || value === 0 || value === false ? "" : String(value)
    for (var i = 0; i < list.length; ++i) {
        if (textOf(list[i] ? list[i].value : undefined) === wanted)
            return i
    }
    return 0
}

function modeValue(model, index) {
    var list = model || []
    if (index < 0 || index >= list.length)
        return ""
    return textOf(list[index].value)
}

function modeLabel(model, value) {
    var list = model || []
    var index = modeIndex(list, value)
    return index < 0 ? "" : textOf(list[index].label)
}

// Cents for the default-amount setting, or -1 when the text is beyond what the setting holds.
function defaultAmountCentsFromText(value) {
    var cents = amountCentsFromText(value)
    return cents > MAX_INT_CENTS ? -1 : cents
}

// Group-buy codes. Platform types: 1 Meituan, 2 Douyin, 3 a Zelmart ticket ("818" and 12 of A-Z, 0-9).
function compactCouponCodeText(code) {
    return textOf(code).trim().replace(/\s+/g, "")
}

function zelCandidateCodeText(code) {
    return compactCouponCodeText(code).toUpperCase()
}

function isZelTicketCode(code) {
    return /^818[0-9A-Z]{12}$/.test(zelCandidateCodeText(code))
}

// Only what a ticket can still grow into waits for more characters: "8", "81", or "818" and up to
// 11 more. Any other text beginning "81" (a 13-digit Meituan code) is a code of its own.
function isPotentialZelTicketPrefix(code) {
    return /^(8|81|818[0-9A-Z]{0,11})$/.test(zelCandidateCodeText(code))
}

function couponPlatformType(code) {
    if (isZelTicketCode(code))
        return 3
    return /^http/.test(textOf(code).trim().toLowerCase()) ? 2 : 1
}

function couponVerifyMobileDigits(value) {
    return textOf(value).replace(/\D/g, "")
}

// A count of uses: the number floored, 1 when it is not a number or not above 0, at most `available`.
function clampCouponCount(value, available) {
    const text = textOf(value).trim()
    let count = text.length === 0 ? NaN : Number(text)
    count = isNaN(count) || count <= 0 ? 1 : Math.floor(count)
    const most = Math.max(1, Math.floor(numberValue(available, 1)))
    return Math.max(1, Math.min(count, most))
}

// The available uses of a loaded coupon: the detail's number, else the controller's, at least 1.
function couponAvailableCount(detailValue, controllerCount) {
    let count = numberValue(detailValue, NaN)
    if (isNaN(count) || count <= 0)
        count = numberValue(controllerCount, 1)
    count = Math.floor(count)
    return isNaN(count) || count < 1 ? 1 : count
}

// The count an unattended verification uses for the count mode; 0 asks the customer.
function unattendedConfiguredCouponCount(mode, available) {
    let most = Math.floor(numberValue(available, 1))
    if (isNaN(most) || most < 1)
        most = 1
    const wanted = textOf(mode).trim()
    if (wanted === "manual")
        return 0
    if (wanted === "" || wanted === "all")
        return most
    const number = Number(wanted)
    if (isNaN(number))
        return most
    return Math.max(1, Math.min(Math.floor(number), most))
}

// A coupon code as a log line may show it: its last 4 characters.
function maskedCouponCode(code) {
    const text = textOf(code).trim()
    return text.length <= 4 ? "****" : "****" + text.substring(text.length - 4)
}

function couponAutoVerifyKey(shopId, type, code, count) {
    const trimmed = textOf(code).trim()
    if (trimmed.length === 0)
        return ""
    const shop = Number(shopId) > 0 ? String(shopId) : "0"
    const kind = Number(type) > 0 ? Number(type) : couponPlatformType(trimmed)
    return shop + ":" + kind + ":" + trimmed + ":" + count
}

// The records of a verification result: the array itself, its data array, the record or data
// object, or the object itself.
function useResultRecords(json) {
    let parsed
    try {
        parsed = JSON.parse(textOf(json))
    } catch (e) {
        return []
    }
    const isObject = value => value !== null && typeof value === "object" && !Array.isArray(value)
    if (Array.isArray(parsed))
        return parsed
    if (!isObject(parsed))
        return []
    if (Array.isArray(parsed.data))
        return parsed.data
    if (isObject(parsed.data))
        return [isObject(parsed.data.record) ? parsed.data.record : parsed.data]
    if (isObject(parsed.record))
        return [parsed.record]
    return [parsed]
}

var useCountKeys = ["verifiedQuantity", "VerifiedQuantity", "verifiedCount", "VerifiedCount", "verifyCount",
                    "VerifyCount", "useCount", "UseCount", "use_count", "quantity", "Quantity", "count", "Count",
                    "num", "Num"]

// The verified count of the records, else their number, else the fallback.
function useResultCount(records, fallbackCount) {
    let sum = 0
    let found = false
    for (let i = 0; i < records.length; ++i) {
        const record = records[i]
        if (record === null || typeof record !== "object")
            continue
        for (let k = 0; k < useCountKeys.length; ++k) {
            const number = numberValue(record[useCountKeys[k]], NaN)
            if (!isNaN(number) && number > 0) {
                sum += Math.floor(number)
                found = true
                break
            }
        }
    }
    if (found)
        return Math.max(1, sum)
    if (records.length > 1)
        return records.length
    const fallback = Math.floor(numberValue(fallbackCount, 1))
    return isNaN(fallback) || fallback < 1 ? 1 : fallback
}

// What the background mode makes of a scanner code: a payment code, a coupon, or nothing it handles.
function backgroundInputKind(value) {
    const text = textOf(value).trim()
    if (isPaymentAuthCode(text))
        return "payment"
    if (isZelTicketCode(text) || isDouyinCouponCode(text) || isMeituanCouponCode(text))
        return "coupon"
    return "unknown"
}
