.pragma library

// One spoken announcement per group-buy verification, whether this station's own result or the
// payment push reports it first, or both. The history is the caller's list, changed in place.

var historyLimit = 1024
var historyAgeMs = 86400000
var pairWindowMs = 10000

var idKeys = ["verifyNo", "VerifyNo", "actionNo", "ActionNo", "UseRecordId", "useRecordId", "use_record_id",
              "RecordId", "recordId", "record_id", "VerifyId", "verifyId", "verify_id", "Id", "id", "ID",
              "OrderId", "orderId", "order_id", "OrderNo", "orderNo", "order_no"]
var codeKeys = ["Code", "code", "CouponCode", "couponCode", "coupon_code", "TicketCode", "ticketCode", "ticket_code"]
var shopKeys = ["ShopId", "shopId", "shop_id"]
var containerKeys = ["data", "record", "records", "result", "list", "useRecords"]

function text(value) {
    return value === undefined || value === null ? "" : String(value).trim()
}

function unique(values, value) {
    const item = text(value)
    if (item.length > 0 && item !== "0" && values.indexOf(item) < 0)
        values.push(item)
}

function overlaps(left, right) {
    return left.some(function (value) { return right.indexOf(value) >= 0 })
}

// The station's own result names the store platform "zel", its push the platform's brand name:
// both are one platform.
function platformToken(value) {
    const platform = text(value)
    return /^zel$|zelmart/i.test(platform) ? "zel" : platform
}

function isObject(value) {
    return value !== null && typeof value === "object"
}

function readRecords(event, value) {
    if (!isObject(value))
        return
    if (Array.isArray(value)) {
        value.forEach(function (item) { readRecords(event, item) })
        return
    }
    const containers = containerKeys.filter(function (key) { return isObject(value[key]) })
    if (containers.length > 0) {
        containers.forEach(function (key) { readRecords(event, value[key]) })
        return
    }
    for (let i = 0; i < idKeys.length; ++i) {
        const id = text(value[idKeys[i]])
        if (id.length > 0 && id !== "0") {
            unique(event.ids, id)
            break
        }
    }
    codeKeys.forEach(function (key) { unique(event.codes, value[key]) })
    if (event.shop.length === 0 || event.shop === "0") {
        for (let k = 0; k < shopKeys.length; ++k) {
            const shop = text(value[shopKeys[k]])
            if (shop.length > 0) {
                event.shop = shop
                break
            }
        }
    }
}

function makeEvent(source, records, product, count, platform, code, shopId) {
    let rounded = Math.round(Number(count))
    if (count === undefined || count === null || count === "" || isNaN(rounded))
        rounded = 1
    const event = {
        source: text(source),
        ids: [],
        codes: [],
        shop: text(shopId),
        platform: platformToken(platform),
        product: text(product).replace(/\s+/g, ""),
        count: Math.max(1, rounded)
    }
    readRecords(event, records)
    unique(event.codes, code)
    if (event.shop === "0")
        event.shop = ""
    return event
}

function sameScope(left, right) {
    if (left.platform.length > 0 && right.platform.length > 0 && left.platform !== right.platform)
        return false
    return !(left.shop.length > 0 && right.shop.length > 0 && left.shop !== right.shop)
}

function isLinkCode(code) {
    return /^https?:\/\//i.test(code)
}

function canPair(previous, event, now) {
    if (previous.sources && previous.sources[event.source] === true)
        return false
    const age = now - previous.at
    if (age < 0 || age > pairWindowMs || !sameScope(previous, event) || previous.count !== event.count)
        return false
    // Two results with their own ids are two verifications, even of one ticket.
    if (previous.ids.length > 0 && event.ids.length > 0)
        return false
    if (overlaps(previous.codes, event.codes))
        return true
    if (previous.product.length === 0 || previous.product !== event.product)
        return false
    if (previous.platform.length === 0 || previous.platform !== event.platform)
        return false
    // A Douyin scan may be a short link while its push names the numeric voucher.
    if (previous.codes.length > 0 && event.codes.length > 0)
        return previous.codes.some(isLinkCode) !== event.codes.some(isLinkCode)
    return true
}

// "duplicate-id", "paired-local-subscription", "speech-rejected" or "spoken".
function announce(history, event, now, speak) {
    while (history.length > 0 && (history.length >= historyLimit || now - history[0].at > historyAgeMs))
        history.shift()

    const matches = history.filter(function (entry) {
        return sameScope(entry, event) && overlaps(entry.ids, event.ids)
    })
    const known = []
    matches.forEach(function (entry) { entry.ids.forEach(function (id) { unique(known, id) }) })
    if (event.ids.length > 0 && event.ids.every(function (id) { return known.indexOf(id) >= 0 })) {
        matches.forEach(function (entry) { entry.sources[event.source] = true })
        return "duplicate-id"
    }

    for (let i = 0; i < history.length; ++i) {
        const entry = history[i]
        if (canPair(entry, event, now)) {
            entry.sources[event.source] = true
            event.ids.forEach(function (id) { unique(entry.ids, id) })
            event.codes.forEach(function (code) { unique(entry.codes, code) })
            return "paired-local-subscription"
        }
    }

    if (speak() !== true)
        return "speech-rejected"
    event.at = now
    event.sources = {}
    event.sources[event.source] = true
    history.push(event)
    return "spoken"
}
