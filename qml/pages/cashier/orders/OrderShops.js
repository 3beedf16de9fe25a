.pragma library
.import "../PageValues.js" as Values

// Shops of the account's terminals: terminal field readers, shop groups in the
// merchant's store order, the shop filter, the query ids it gives and the
// one-line summary of the order filters. Everything read comes in as arguments;
// `current` describes the payment's current terminal:
// { terminalId (number), terminalIdText, shopId (number), storeName }.

var ALL = "all"
var NOT_STORED = 1000000

function trimmedOver(object, keys) {
    return Values.textOf(Values.firstValue(object, keys, "")).trim()
}

// Terminal records.

function terminalIdValue(terminal) {
    return Values.identifierTextValue(Values.firstValue(terminal, ["id", "Id", "ID", "terminalId", "TerminalId",
                                                                   "terminal_id", "termId", "TermId", "deviceId",
                                                                   "DeviceId", "value", "Value"], ""))
}

function terminalShopIdValue(terminal) {
    var number = Values.numberValue(Values.firstValue(terminal, ["shopId", "ShopId", "shop_id", "storeId", "StoreId",
                                                                 "merchantId", "MerchantId"], undefined), 0)
    return number > 0 ? number : 0
}

// Display names read shop, separator, terminal.
function terminalShopName(terminal) {
    var name = trimmedOver(terminal, ["storeName", "StoreName", "shopName", "ShopName", "merchantName", "MerchantName"])
    if (name.length > 0)
        return name
    var display = trimmedOver(terminal, ["displayName", "name", "Name"])
    var separator = display.indexOf(" - ")
    return separator >= 0 ? display.substring(0, separator) : qsTr("未知门店")
}

function terminalShopKey(terminal) {
    var shopId = terminalShopIdValue(terminal)
    if (shopId > 0)
        return "shop:" + String(shopId)
    var name = terminalShopName(terminal)
    if (name.length > 0 && name !== qsTr("未知门店"))
        return "name:" + name
    var id = terminalIdValue(terminal)
    return id.length > 0 ? "terminal:" + id : ""
}

function terminalPaymentAuthCodeValue(terminal) {
    return trimmedOver(terminal, ["paymentAuthCode", "PaymentAuthCode", "payAuthCode", "PayAuthCode", "authCode",
                                  "AuthCode", "authorizationCode", "AuthorizationCode", "authorizeCode",
                                  "AuthorizeCode", "terminalCode", "TerminalCode"])
}

function currentTerminalObject(terminals, terminalIdText) {
    var id = Values.textOf(terminalIdText)
    for (var i = 0; id.length > 0 && terminals && i < terminals.length; ++i) {
        if (terminalIdValue(terminals[i]) === id)
            return terminals[i]
    }
    return {}
}

// Store order.

function storeOrderKeyList(setting) {
    var text = Values.textOf(setting).trim()
    if (text.length === 0)
        return []
    var raw
    try {
        var parsed = JSON.parse(text)
        raw = Array.isArray(parsed) ? parsed : []
    } catch (e) {
        raw = text.split("|")
    }
    return distinctKeys(raw)
}

function distinctKeys(list) {
    var keys = []
    for (var i = 0; list && i < list.length; ++i) {
        var key = Values.textOf(list[i]).trim()
        if (key.length > 0 && keys.indexOf(key) < 0)
            keys.push(key)
    }
    return keys
}

function storeOrderIndexForKey(storedKeys, key) {
    var index = storedKeys.indexOf(Values.textOf(key))
    return index < 0 ? NOT_STORED : index
}

function storeOrderSettingText(keys) {
    return JSON.stringify(distinctKeys(keys))
}

function addOnce(list, value) {
    if (list.indexOf(value) < 0)
        list.push(value)
}

// Groups in store order: stored position, then first appearance, then name.
function orderShopGroups(terminals, storeSetting, current) {
    var groups = []
    var byKey = {}
    for (var i = 0; terminals && i < terminals.length; ++i) {
        var terminal = terminals[i]
        var id = terminalIdValue(terminal)
        if (id.length === 0)
            continue
        var key = terminalShopKey(terminal)
        var group = byKey[key]
        if (!group) {
            group = { key: key, name: terminalShopName(terminal), shopIds: [], terminalIds: [], paymentAuthCodes: [],
                      sourceIndex: groups.length }
            byKey[key] = group
            groups.push(group)
        }
        addOnce(group.terminalIds, id)
        var shopId = terminalShopIdValue(terminal)
        if (shopId > 0)
            addOnce(group.shopIds, shopId)
        var code = terminalPaymentAuthCodeValue(terminal)
        if (code.length > 0)
            addOnce(group.paymentAuthCodes, code)
    }
    if (groups.length === 0 && current && Number(current.terminalId) > 0) {
        var currentShopId = Number(current.shopId) > 0 ? Number(current.shopId) : 0
        var currentCode = terminalPaymentAuthCodeValue(currentTerminalObject(terminals, current.terminalIdText))
        groups.push({ key: currentShopId > 0 ? "shop:" + String(currentShopId)
                                             : "terminal:" + Values.textOf(current.terminalIdText),
                      name: Values.textOf(current.storeName), shopIds: currentShopId > 0 ? [currentShopId] : [],
                      terminalIds: [Values.textOf(current.terminalIdText)],
                      paymentAuthCodes: currentCode.length > 0 ? [currentCode] : [] })
    }
    var stored = storeOrderKeyList(storeSetting)
    var positions = {}
    for (var g = 0; g < groups.length; ++g)
        positions[groups[g].key] = storeOrderIndexForKey(stored, groups[g].key)
    groups.sort(function (a, b) {
        return positions[a.key] - positions[b.key] || (a.sourceIndex || 0) - (b.sourceIndex || 0)
                || a.name.localeCompare(b.name)
    })
    return groups
}

function availableOrderShops(groups) {
    var choices = [{ key: ALL, name: qsTr("全部门店"), shopIds: [], terminalIds: [] }]
    for (var i = 0; i < groups.length; ++i) {
        choices.push({ key: groups[i].key, name: groups[i].name, shopIds: groups[i].shopIds,
                       terminalIds: groups[i].terminalIds,
                       shopId: groups[i].shopIds.length > 0 ? groups[i].shopIds[0] : 0 })
    }
    return choices
}

function orderedStoreKeysFromGroups(groups) {
    var keys = []
    for (var i = 0; groups && i < groups.length; ++i)
        keys.push(groups[i].key)
    return distinctKeys(keys)
}

// The new key list after a move, or null when the move changes nothing.
function movedStoreKeys(groups, key, action) {
    var keys = orderedStoreKeysFromGroups(groups)
    var from = keys.indexOf(Values.textOf(key))
    if (from < 0)
        return null
    var to
    switch (action) {
    case "up":
        to = from - 1
        break
    case "down":
        to = from + 1
        break
    case "top":
        to = 0
        break
    case "bottom":
        to = keys.length - 1
        break
    default:
        return null
    }
    to = Math.max(0, Math.min(keys.length - 1, to))
    if (to === from)
        return null
    var moved = keys.splice(from, 1)[0]
    keys.splice(to, 0, moved)
    return keys
}

function storeOrderPositionText(groups, index) {
    var parts = [qsTr("第") + String(index + 1) + qsTr("个")]
    if (index > 0 && index - 1 < groups.length)
        parts.push(qsTr("上面是") + groups[index - 1].name)
    if (index + 1 < groups.length)
        parts.push(qsTr("下面是") + groups[index + 1].name)
    return parts.join(qsTr("，"))
}

// Shop filter: "all", or the selected shop keys joined with "|".

function selectedOrderShopKeys(filter) {
    var text = Values.textOf(filter)
    if (text.length === 0 || text === ALL)
        return []
    var keys = distinctKeys(text.split("|"))
    var all = keys.indexOf(ALL)
    if (all >= 0)
        keys.splice(all, 1)
    return keys
}

function orderShopSelected(filter, key) {
    var selected = selectedOrderShopKeys(filter)
    return key === ALL ? selected.length === 0 : selected.indexOf(Values.textOf(key)) >= 0
}

function selectedOrderShopGroups(groups, filter) {
    var selected = selectedOrderShopKeys(filter)
    if (selected.length === 0)
        return groups
    return groups.filter(function (group) { return selected.indexOf(group.key) >= 0 })
}

function filterOfKnownKeys(groups, keys) {
    var known = []
    for (var i = 0; i < groups.length; ++i) {
        if (keys.indexOf(groups[i].key) >= 0)
            known.push(groups[i].key)
    }
    return known.length > 0 ? known.join("|") : ALL
}

function toggledOrderShopFilter(groups, filter, key) {
    var text = Values.textOf(key).trim()
    if (text === ALL)
        return ALL
    var selected = selectedOrderShopKeys(filter)
    var index = selected.indexOf(text)
    if (index >= 0)
        selected.splice(index, 1)
    else
        selected.push(text)
    return selected.length === 0 ? ALL : filterOfKnownKeys(groups, selected)
}

function validOrderShopFilter(groups, filter) {
    if (groups.length <= 1)
        return ALL
    var selected = selectedOrderShopKeys(filter)
    return selected.length === 0 ? ALL : filterOfKnownKeys(groups, selected)
}

function selectedOrderShopName(groups, filter) {
    if (groups.length === 1)
        return groups[0].name
    if (selectedOrderShopKeys(filter).length === 0)
        return qsTr("全部门店")
    var selected = groups.filter(function (group) { return orderShopSelected(filter, group.key) })
    if (selected.length === 1)
        return selected[0].name
    if (selected.length > 1)
        return qsTr("已选") + String(selected.length) + qsTr("家门店")
    return qsTr("全部门店")
}

// Query ids. currentTerminalOnly: the Windows desktop collect tab's embedded panel,
// which shows the current terminal's orders whatever the shop filter says.

function orderTerminalIds(groups, filter, current, currentTerminalOnly) {
    var hasCurrent = current && Number(current.terminalId) > 0
    if (currentTerminalOnly)
        return hasCurrent ? [Values.textOf(current.terminalIdText)] : []
    var ids = []
    var chosen = selectedOrderShopGroups(groups, filter)
    for (var i = 0; i < chosen.length; ++i) {
        for (var t = 0; t < chosen[i].terminalIds.length; ++t)
            addOnce(ids, chosen[i].terminalIds[t])
    }
    if (ids.length === 0 && hasCurrent)
        ids.push(Values.textOf(current.terminalIdText))
    return ids
}

function orderShopIds(groups, filter, current, currentTerminalOnly) {
    var currentShop = current && Number(current.shopId) > 0 ? Number(current.shopId) : 0
    if (currentTerminalOnly)
        return currentShop > 0 ? [currentShop] : []
    var ids = []
    var chosen = selectedOrderShopGroups(groups, filter)
    for (var i = 0; i < chosen.length; ++i) {
        for (var s = 0; s < chosen[i].shopIds.length; ++s)
            addOnce(ids, chosen[i].shopIds[s])
    }
    if (ids.length === 0 && selectedOrderShopKeys(filter).length === 0 && currentShop > 0)
        ids.push(currentShop)
    return ids
}

// Filter summary.

function choiceText(choices, value, fallback) {
    return choices.hasOwnProperty(value) ? choices[value] : fallback
}

var dateTexts = { "today": qsTr("当日"), "yesterday": qsTr("昨日"), "beforeYesterday": qsTr("前日"),
                  "currentMonth": qsTr("当月"), "lastMonth": qsTr("上月"), "beforeLastMonth": qsTr("前月"),
                  "custom": qsTr("自定义") }
var channelTexts = { "all": qsTr("全部通道"), "wx": qsTr("微信"), "alipay": qsTr("支付宝"), "unionpay": qsTr("银联"),
                     "dc": qsTr("数字人民币"), "lakala": qsTr("拉卡拉POS") }
var platformTexts = { "all": qsTr("全部平台"), "mt": qsTr("美团"), "dy": qsTr("抖音") }
var groupStatusTexts = { "all": qsTr("全部状态"), "revoked": qsTr("已撤销") }
var deliveryTexts = { "all": qsTr("全部履约"), "ticket": qsTr("到店或自提"), "none": qsTr("无需核销"),
                      "shipping": qsTr("配送"), "code": qsTr("自动发码") }
var verifyTexts = { "all": qsTr("全部核销状态"), "unverified": qsTr("未核销"), "partial_verified": qsTr("部分核销"),
                    "verified": qsTr("已核销"), "revoked": qsTr("含撤销流水") }
var afterSaleTexts = { "all": qsTr("全部售后"), "pending": qsTr("售后待处理"), "processing": qsTr("售后处理中"),
                       "completed": qsTr("售后已完成"), "cancelled": qsTr("售后已取消") }

// filters: the page's filter properties plus shopName, amountText (the amount part)
// and complaintText (the complaint status part).
function filterSummaryText(filters) {
    var date = choiceText(dateTexts, filters.datePreset, qsTr("当日"))
    var parts = [filters.shopName]
    switch (filters.orderTab) {
    case 0:
        parts.push(choiceText(channelTexts, filters.paymentChannelFilter, qsTr("全部通道")))
        var features = []
        if (filters.paymentDiscountOnly)
            features.push(qsTr("有优惠"))
        if (filters.paymentRefundOnly)
            features.push(qsTr("有退款"))
        if (filters.amountText.length > 0)
            features.push(filters.amountText)
        parts.push(features.length > 0 ? features.join(qsTr("，")) : qsTr("全部订单"))
        break
    case 1:
        parts.push(choiceText(platformTexts, filters.groupPlatformFilter, qsTr("全部平台")))
        parts.push(choiceText(groupStatusTexts, filters.groupStatusFilter, qsTr("全部状态")))
        if (filters.amountText.length > 0)
            parts.push(filters.amountText)
        break
    case 3:
        parts.push(choiceText(deliveryTexts, filters.zelDeliveryModeFilter, qsTr("全部履约")))
        parts.push(choiceText(verifyTexts, filters.zelVerifyStatusFilter, qsTr("全部核销状态")))
        parts.push(choiceText(afterSaleTexts, filters.zelAfterSaleStatusFilter, qsTr("全部售后")))
        if (filters.amountText.length > 0)
            parts.push(filters.amountText)
        break
    default:
        return filters.complaintText
    }
    parts.push(date)
    return parts.join(qsTr("，"))
}
