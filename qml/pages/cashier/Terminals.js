.pragma library
.import "PageValues.js" as Values

// Bodies of the page's payment-terminal functions: the list read from the
// payment controller, its display order and search, and the choice of the
// terminal a payment uses. `page` is the cashier page root; the sort keys are
// cached on page.terminalSortState per list and store order.

function refreshTerminals(page) {
    const json = page.hasPayment ? String(page.paymentControllerObject().terminalsJson || "") : ""
    if (json.length === 0) {
        page.terminals = []
        page.orderShopFilter = "all"
        return
    }
    let parsed
    try {
        parsed = JSON.parse(json)
    } catch (e) {
        page.terminals = []
        page.orderShopFilter = "all"
        return
    }
    page.terminals = Array.isArray(parsed) ? parsed : []
    page.resetInvalidOrderShopFilter()
}

function terminalSelectorText(page) {
    const name = page.hasPayment ? String(page.paymentControllerObject().terminalName || "") : ""
    if (name.length > 0)
        return name
    return page.terminals.length > 0 ? qsTr("请选择收款终端") : qsTr("加载收款终端")
}

function terminalDisplayName(page, terminal) {
    const value = page.firstValue(terminal, ["displayName", "name", "Name"], "")
    return Values.textOf(value)
}

function terminalSortEntries(page) {
    const storeOrder = page.hasSettings ? String(page.settingsObject().storeOrderKeys || "") : ""
    const cache = page.terminalSortState.cache
    if (cache && cache.revision === page.terminalsRevision && cache.storeOrder === storeOrder)
        return cache
    const storeIndexes = ({})
    const entries = { revision: page.terminalsRevision, storeOrder: storeOrder, terminals: [], blobs: [], stores: [],
                      shops: [], names: [], ids: [] }
    const terminals = page.terminals
    for (let i = 0; i < terminals.length; ++i) {
        const terminal = terminals[i]
        const shopKey = page.terminalShopKey(terminal)
        if (!storeIndexes.hasOwnProperty(shopKey))
            storeIndexes[shopKey] = page.storeOrderIndexForKey(shopKey)
        entries.terminals.push(terminal)
        entries.blobs.push(page.terminalSearchBlob(terminal))
        entries.stores.push(storeIndexes[shopKey])
        entries.shops.push(page.terminalShopName(terminal))
        entries.names.push(page.terminalDisplayName(terminal))
        entries.ids.push(String(page.terminalIdValue(terminal)))
    }
    page.terminalSortState.cache = entries
    return entries
}

function terminalSortOrder(page, entries) {
    if (page.hasTextCollation)
        return page.textCollator().sortedOrder(entries.stores, entries.shops, entries.names, entries.ids)
    return page.localeTerminalSortOrder(entries)
}

function localeTerminalSortOrder(page, entries) {
    function compareTexts(texts, a, b) {
        return texts[a] === texts[b] ? 0 : texts[a].localeCompare(texts[b])
    }
    const rows = entries.terminals.map(function (terminal, row) { return row })
    rows.sort(function (a, b) {
        if (entries.stores[a] !== entries.stores[b])
            return entries.stores[a] - entries.stores[b]
        return compareTexts(entries.shops, a, b) || compareTexts(entries.names, a, b)
                || compareTexts(entries.ids, a, b) || a - b
    })
    return rows
}

function orderedTerminals(page) {
    const entries = page.terminalSortEntries()
    const order = page.terminalSortOrder(entries)
    const ordered = []
    for (let i = 0; i < order.length; ++i)
        ordered.push(entries.terminals[order[i]])
    return ordered
}

function terminalSearchBlob(page, terminal) {
    const keys = ["id", "Id", "terminalId", "TerminalId", "name", "Name", "displayName", "storeName", "StoreName",
                  "shopName", "ShopName", "merchantName", "MerchantName"]
    let blob = ""
    for (let i = 0; i < keys.length; ++i) {
        const value = terminal ? terminal[keys[i]] : undefined
        if (value !== undefined && value !== null)
            blob += " " + String(value)
    }
    return blob.toLowerCase()
}

function filteredTerminals(page) {
    const entries = page.terminalSortEntries()
    const order = page.terminalSortOrder(entries)
    const keyword = String(page.terminalSearchText || "").trim().toLowerCase()
    const result = []
    for (let i = 0; i < order.length; ++i) {
        const row = order[i]
        if (keyword.length === 0 || entries.blobs[row].indexOf(keyword) >= 0)
            result.push(entries.terminals[row])
    }
    return result
}

function selectedFilteredTerminalIndex(page) {
    const list = page.filteredTerminals()
    if (list.length === 0)
        return -1
    const selected = page.hasPayment ? String(page.paymentControllerObject().terminalIdText || "") : ""
    for (let i = 0; i < list.length; ++i) {
        if (String(page.terminalIdValue(list[i])) === selected)
            return i
    }
    return 0
}

function loadPaymentTerminals(page) {
    if (!page.visible || !page.loggedIn() || !page.hasPayment)
        return
    page.pendingTerminalAutoPrompt = true
    if (page.windowsPlatform)
        page.paymentControllerObject().loadTerminalsAsync()
    else
        page.paymentControllerObject().loadTerminals()
    page.refreshTerminals()
    if (!page.windowsPlatform)
        Qt.callLater(page.maybePromptTerminalSelection)
}

function maybePromptTerminalSelection(page) {
    if (!page.pendingTerminalAutoPrompt || !page.visible || !page.loggedIn() || !page.hasPayment
            || String(page.paymentControllerObject().qrCode || "").length > 0 || page.terminalSheet.isOpen)
        return
    page.pendingTerminalAutoPrompt = false
    if (Number(page.paymentControllerObject().terminalId) > 0)
        return
    if (page.terminals.length > 0 || page.paymentControllerObject().terminalSelectionRequired)
        page.terminalSheet.open()
}

// The controller's terminal list or current terminal changed: the page's list follows, the
// picker may prompt, and the order lists that show the current terminal refresh.
function terminalsChanged(page) {
    page.refreshTerminals()
    Qt.callLater(page.maybePromptTerminalSelection)
    if (page.ordersRefreshOnTerminalChange)
        page.scheduleActiveOrdersRefresh(page.orderSettleRefreshDelayMs)
}

function terminalChanged(page) {
    page.refreshGroupBuyInfo(true)
    Qt.callLater(page.maybePromptTerminalSelection)
    if (page.ordersRefreshOnTerminalChange)
        page.scheduleActiveOrdersRefresh(page.orderSettleRefreshDelayMs)
}

// The terminal is the one payments use now.
function isCurrentTerminal(page, terminal) {
    return page.hasPayment && String(page.terminalIdValue(terminal)) === String(page.paymentControllerObject().terminalIdText)
}

function ensurePaymentTerminalSelected(page) {
    if (!page.hasPayment)
        return false
    if (Number(page.paymentControllerObject().terminalId) > 0)
        return true
    if (page.terminals.length === 0) {
        page.paymentControllerObject().loadTerminals()
        page.refreshTerminals()
    }
    if (page.terminals.length > 0 || page.paymentControllerObject().terminalSelectionRequired)
        page.terminalSheet.open()
    return false
}

function confirmTerminal(page, terminal) {
    if (!terminal || !page.hasPayment)
        return false
    if (page.paymentControllerObject().selectTerminalText(String(page.terminalIdValue(terminal)))) {
        page.terminalSheet.close()
        return true
    }
    return false
}
