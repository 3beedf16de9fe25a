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
    const rows = Orders.paymentOrderRows(page.orderControllerObject(), [row], features,
                                         page.averageTicketExcludeCents())
    return rows.filtered.length > 0
}

function rebuildPaymentOrderRowsCache(page) {
    const replaced = [page.unfilteredPaymentOrderRows, page.filteredPaymentOrderRows]
    const rows = Orders.paymentOrderRows(page.orderControllerObject(), page.paymentOrders, page.paymentFeatureFilter(),
                                         page.averageTicketExcludeCents())
    knownColumns = [{ rows: rows.filtered, columns: rows.filteredColumns },
                    { rows: rows.unfiltered, columns: rows.unfilteredColumns }]
    page.filteredPaymentOrderRows = rows.filtered
    page.unfilteredPaymentOrderRows = rows.unfiltered
    page.paymentSummaryCache = rows.summary
    page.paymentOrderRowsCacheDirty = false
    Orders.collectReplacedRows(replaced)
}

// The column facts the rules read with the latest cached payment row lists, found by the list
// itself: a table asks for the rows it shows, and a page property here would make every table scan
// its old rows again when the facts of new ones arrive. (A WeakMap would do, but crashes this engine.)
var knownColumns = []

// The column facts of other rows are read for them.
function paymentColumns(page, rows) {
    for (let i = 0; rows && i < knownColumns.length; ++i) {
        if (knownColumns[i].rows === rows)
            return knownColumns[i].columns
    }
    if (Orders.isRowList(rows))
        return rows.columns()
    const rules = page.orderControllerObject()
    return rules && Array.isArray(rows) ? rules.paymentOrderColumns(rows) : { customerName: false, methodTextLength: 0 }
}

function ordersHaveCustomerName(page, rows) {
    return paymentColumns(page, rows).customerName === true
}

function desktopPaymentMethodColumnWeight(page, rows) {
    return Fields.paymentMethodColumnWeightForLength(desktopPaymentMethodTextLength(page, rows))
}

// The most characters a method text of these rows has.
function desktopPaymentMethodTextLength(page, rows) {
    return Number(paymentColumns(page, rows).methodTextLength) || 0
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
    const rows = GroupRows.buildGroupOrderRows(page.groupOrders, page.groupOrderFilters(), page.groupOrderStatusText,
                                               page.orderControllerObject())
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
    return GroupRows.buildFilteredGroupOrders(page.groupOrders, filters, page.groupOrderStatusText,
                                              page.orderControllerObject())
}
