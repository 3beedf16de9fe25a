.pragma library
.import "OrderValues.js" as Orders
.import "OrderShops.js" as Shops
.import "GroupOrderRows.js" as GroupRows
.import "OrderFields.js" as Fields

// Bodies of the page's order-tab functions that read or write its state: the
// custom date range, the filter drafts, the cached payment and group-buy rows
// and the store order. `page` is the cashier page root; the pure readers they
// use are in the other files of this folder.

function ensureCustomDateTimes(page) {
    const today = page.businessRangeForDay(0)
    if (page.customStartTime.length === 0)
        page.customStartTime = today.start
    if (page.customEndTime.length === 0)
        page.customEndTime = today.end
}

function customRangeForPreset(page, preset) {
    const chosen = preset === undefined || preset === null || preset === "" ? page.datePreset : String(preset)
    if (chosen !== "custom")
        return Orders.presetRange(page.nowMs(), page.businessDayStartSetting(), chosen)
    page.ensureCustomDateTimes()
    return { start: page.customStartTime, end: page.customEndTime }
}

function normalizeOrderAmountFilterDraft(page) {
    const bounds = page.orderAmountFilterBounds()
    page.orderMinAmountText = page.amountFilterTextFromCents(bounds.minCents)
    page.orderMaxAmountText = page.amountFilterTextFromCents(bounds.maxCents)
}

function paymentOrderMatchesFeature(page, row, amountBounds) {
    const features = page.paymentFeatureFilter()
    if (amountBounds)
        features.bounds = amountBounds
    return Orders.paymentOrderMatchesFeature(row, features)
}

// The order controller's reading of the list the page's records came from: newest-first indexes,
// the filter's rows, summary and column facts (OrderController.paymentOrderRows); null when the
// records are not the controller's or it leaves them to the page's readers.
function controllerPaymentOrderRows(page, features) {
    const known = page.paymentOrdersNewestFirst
    if (!known || known.rows !== page.paymentOrders || !known.source
            || typeof known.source.paymentOrderRows !== "function")
        return null
    const rows = known.source.paymentOrderRows(features.discountOnly, features.refundOnly, features.bounds.minCents,
                                               features.bounds.maxCents, page.averageTicketExcludeCents())
    return rows ? rows : null
}

function rowsAt(records, indexes) {
    const rows = new Array(indexes.length)
    for (let i = 0; i < indexes.length; ++i)
        rows[i] = records[indexes[i]]
    return rows
}

// The controller's newest-first order, which holds only for the records read from its own list.
function knownNewestFirst(page) {
    const known = page.paymentOrdersNewestFirst
    if (!known || known.rows !== page.paymentOrders)
        return null
    if (known.order === undefined)
        known.order = known.source && known.source.ordersNewestFirst !== undefined ? known.source.ordersNewestFirst : null
    return known.order
}

function rebuildPaymentOrderRowsCache(page) {
    const features = page.paymentFeatureFilter()
    const published = controllerPaymentOrderRows(page, features)
    if (published) {
        const records = page.paymentOrders
        const unfiltered = rowsAt(records, published.unfiltered)
        const filtered = published.filtered ? rowsAt(records, published.filtered) : unfiltered.slice()
        knownColumns = [{ rows: filtered, columns: published.filteredColumns },
                        { rows: unfiltered, columns: published.unfilteredColumns }]
        page.filteredPaymentOrderRows = filtered
        page.unfilteredPaymentOrderRows = unfiltered
        page.paymentSummaryCache = published.summary
        page.paymentOrderRowsCacheDirty = false
        return
    }
    knownColumns = []
    const rows = Orders.buildPaymentOrderRows(page.paymentOrders, features, knownNewestFirst(page))
    page.filteredPaymentOrderRows = rows.filtered
    page.unfilteredPaymentOrderRows = rows.unfiltered
    page.paymentSummaryCache = page.buildPaymentSummary(rows.filtered)
    page.paymentOrderRowsCacheDirty = false
}

// The column facts the controller read with the latest cached payment row lists, found by the list
// itself: a table asks for the rows it shows, and a page property here would make every table scan
// its old rows again when the facts of new ones arrive. (A WeakMap would do, but crashes this engine.)
var knownColumns = []

function knownPaymentColumns(rows) {
    for (let i = 0; rows && i < knownColumns.length; ++i) {
        if (knownColumns[i].rows === rows)
            return knownColumns[i].columns
    }
    return null
}

function ordersHaveCustomerName(rows) {
    const known = knownPaymentColumns(rows)
    return known ? known.customerName === true : Fields.ordersHaveCustomerName(rows)
}

function desktopPaymentMethodColumnWeight(rows) {
    const known = knownPaymentColumns(rows)
    return known ? Fields.paymentMethodColumnWeightForLength(Number(known.methodTextLength))
                 : Fields.desktopPaymentMethodColumnWeight(rows)
}

function filteredPaymentOrders(page, applyFeatureFilter) {
    if (page.paymentOrderRowsCacheDirty)
        page.rebuildPaymentOrderRowsCache()
    return applyFeatureFilter === false ? page.unfilteredPaymentOrderRows : page.filteredPaymentOrderRows
}

function ensurePaymentOrderRowsCurrent(page) {
    if (page.paymentOrderRowsCacheDirty)
        page.rebuildPaymentOrderRowsCache()
    if (!page.paymentOrderRowsCacheDirty && !page.groupOrderRowsCacheDirty)
        page.orderRowsCacheRefreshPending = false
}

function currentTerminalState(page) {
    return { terminalId: page.hasPayment ? Number(page.paymentControllerObject().terminalId) : 0,
             terminalIdText: page.hasPayment ? String(page.paymentControllerObject().terminalIdText || "") : "",
             shopId: page.hasPayment ? Number(page.paymentControllerObject().shopId) : 0,
             storeName: page.currentStoreName() }
}

function saveStoreOrderKeys(page, keys) {
    if (page.hasSettings)
        page.settingsObject().storeOrderKeys = Shops.storeOrderSettingText(keys)
    page.afterStoreOrderChange()
}

function moveStoreOrder(page, key, action) {
    const keys = Shops.movedStoreKeys(page.orderShopGroups(), key, action)
    if (keys === null)
        return
    page.selectedStoreOrderKey = String(key).trim()
    page.saveStoreOrderKeys(keys)
}

function resetStoreOrder(page) {
    if (page.hasSettings)
        page.settingsObject().storeOrderKeys = ""
    page.selectedStoreOrderKey = ""
    page.afterStoreOrderChange()
}

function afterStoreOrderChange(page) {
    page.resetInvalidOrderShopFilter()
    Qt.callLater(function () { page.refreshActiveOrders() })
}

function filterSummaryText(page) {
    return Shops.filterSummaryText({ orderTab: page.orderTab, shopName: page.selectedOrderShopName(),
                                     datePreset: page.datePreset, paymentChannelFilter: page.paymentChannelFilter,
                                     paymentDiscountOnly: page.paymentDiscountOnly,
                                     paymentRefundOnly: page.paymentRefundOnly,
                                     amountText: page.orderAmountFilterSummaryText(),
                                     groupPlatformFilter: page.groupPlatformFilter,
                                     groupStatusFilter: page.groupStatusFilter,
                                     zelDeliveryModeFilter: page.zelDeliveryModeFilter,
                                     zelVerifyStatusFilter: page.zelVerifyStatusFilter,
                                     zelAfterSaleStatusFilter: page.zelAfterSaleStatusFilter,
                                     complaintText: page.complaintStatusFilterText() })
}

function resetCurrentOrderFilterDraft(page) {
    if (page.orderTab === 2) {
        page.complaintStatusFilter = -1
        return
    }
    page.orderShopFilter = "all"
    page.datePreset = "today"
    page.customStartTime = ""
    page.customEndTime = ""
    page.orderMinAmountText = ""
    page.orderMaxAmountText = ""
    page.resetInvalidOrderShopFilter()
    if (page.orderTab === 0) {
        page.paymentChannelFilter = "all"
        page.paymentDiscountOnly = false
        page.paymentRefundOnly = false
    } else if (page.orderTab === 1) {
        page.groupPlatformFilter = "all"
        page.groupStatusFilter = "all"
    } else if (page.orderTab === 3) {
        page.zelDeliveryModeFilter = "all"
        page.zelVerifyStatusFilter = "all"
        page.zelAfterSaleStatusFilter = "all"
    }
}

function rebuildGroupOrderRowsCache(page) {
    const rows = GroupRows.buildGroupOrderRows(page.groupOrders, page.groupOrderFilters(), page.groupOrderStatusText)
    page.filteredGroupOrderRows = rows.filtered
    page.unfilteredGroupOrderRows = rows.unfiltered
    page.groupSummaryCache = page.buildGroupSummary(rows.filtered)
    page.groupOrderRowsCacheDirty = false
}

function ensureGroupOrderRowsCurrent(page) {
    if (page.groupOrderRowsCacheDirty)
        page.rebuildGroupOrderRowsCache()
    if (!page.paymentOrderRowsCacheDirty && !page.groupOrderRowsCacheDirty)
        page.orderRowsCacheRefreshPending = false
}

function filteredGroupOrders(page, applyOrderFilters) {
    page.ensureGroupOrderRowsCurrent()
    return applyOrderFilters === false ? page.unfilteredGroupOrderRows : page.filteredGroupOrderRows
}

function buildFilteredGroupOrders(page, applyOrderFilters) {
    const filters = applyOrderFilters === false ? null : page.groupOrderFilters()
    return GroupRows.buildFilteredGroupOrders(page.groupOrders, filters, page.groupOrderStatusText)
}
