.pragma library
.import "../PageValues.js" as Values

// Which store-platform store serves what, and the choice of the working store.
// Every function takes the cashier page; the page forwards to them by name. The platform's
// texts may carry spaces around them, so they are read trimmed.

function firstText(store, keys) {
    if (!store || typeof store !== "object")
        return ""
    for (let i = 0; i < keys.length; ++i) {
        const text = Values.textOf(store[keys[i]]).trim()
        if (text.length > 0)
            return text
    }
    return ""
}

function retailStoreId(page) {
    return Values.textOf(page.zelController().zelStoreId).trim()
}

function storeIdValue(store) {
    return firstText(store, ["id", "storeId", "StoreId"])
}

function storeNameValue(store) {
    const name = firstText(store, ["name", "storeName", "StoreName"])
    return name.length > 0 ? name : storeIdValue(store)
}

// The second line of a picker entry.
function storeDetailText(store) {
    const detail = firstText(store, ["address", "merchantName", "phone"])
    return detail.length > 0 ? detail : storeIdValue(store)
}

function purposePermission(purpose) {
    return purpose === "retail" ? "offline.cashier" : "order.read"
}

function purposeCapability(purpose) {
    return purpose === "retail" ? "offlineCashier" : "orderRead"
}

function capitalized(key) {
    return key.charAt(0).toUpperCase() + key.slice(1)
}

function flagOn(value) {
    if (value === true || value === 1)
        return true
    if (typeof value === "string" || typeof value === "number") {
        const text = String(value).trim().toLowerCase()
        return text === "true" || text === "1"
    }
    return false
}

function storeSupports(store, purpose) {
    if (!store || typeof store !== "object")
        return false
    const permissions = store.permissions !== undefined ? store.permissions : store.Permissions
    if (Array.isArray(permissions) && permissions.indexOf(purposePermission(purpose)) >= 0)
        return true
    const capabilities = store.capabilities !== undefined ? store.capabilities : store.Capabilities
    if (!capabilities || typeof capabilities !== "object" || Array.isArray(capabilities))
        return false
    const key = purposeCapability(purpose)
    const value = capabilities[key] !== undefined ? capabilities[key] : capabilities[capitalized(key)]
    return flagOn(value)
}

function allStores(page) {
    return page.parseRecords(page.zelController().zelStoresJson)
}

function storesForPurpose(page, purpose) {
    return allStores(page).filter(function (store) {
        return storeIdValue(store).length > 0 && storeSupports(store, purpose)
    })
}

function currentStoreSupports(page, purpose) {
    const current = retailStoreId(page)
    if (current.length === 0)
        return false
    return storesForPurpose(page, purpose).some(function (store) { return storeIdValue(store) === current })
}

function selectedStoreName(page) {
    const name = Values.textOf(page.zelController().zelStoreName).trim()
    return name.length > 0 ? name : qsTr("未选择门店")
}

function purposeName(purpose) {
    return purpose === "retail" ? qsTr("收银门店") : qsTr("订单查询门店")
}

function capabilityName(purpose) {
    return purpose === "retail" ? qsTr("商品收银") : qsTr("订单查询")
}

function unavailableMessage(page, purpose) {
    const count = allStores(page).length
    if (count === 0)
        return qsTr("Zelmart已登录，但服务端未返回可管理门店，请重新登录后重试")
    return qsTr("当前账号可管理%1个门店，但这些门店未开通%2权限").arg(count).arg(capabilityName(purpose))
}

// A store switch clears the cart: while a payment is awaited its order would lose its polling.
function refusedWhilePaying(page) {
    if (!page.retailPaymentLocked())
        return false
    page.showVisibleNotice(qsTr("请先完成当前付款"))
    return true
}

function chooseStore(page, storeId) {
    if (refusedWhilePaying(page))
        return false
    const purpose = page.zelStorePickerPurpose
    const before = retailStoreId(page)
    const controller = page.zelController()
    if (!controller.switchZelStore(storeId)) {
        page.showVisibleNotice(page.friendlyError(controller.errorMessage, qsTr("Zelmart门店切换失败")))
        return false
    }
    page.zelStoreSheet.close()
    if (retailStoreId(page) !== before) {
        page.retailClearCart()
        page.zelOrders = []
        page.retailSetMessage(qsTr("已切换到") + selectedStoreName(page), false)
    }
    if (purpose === "retail") {
        page.desktopPaymentMode = 1
        page.focusRetailProductField()
    } else {
        page.refreshActiveOrdersWithLoading(page.orderQueryLoadingMessage(), 80)
    }
    return true
}

function openPicker(page, purpose, required) {
    if (refusedWhilePaying(page))
        return false
    const stores = storesForPurpose(page, purpose)
    if (stores.length === 0) {
        page.showVisibleNotice(unavailableMessage(page, purpose))
        return false
    }
    if (required === true && stores.length === 1) {
        page.zelStorePickerPurpose = purpose
        chooseStore(page, storeIdValue(stores[0]))
        return false
    }
    page.zelStorePickerPurpose = purpose
    page.zelStoreSheet.open()
    return false
}

function ensureStoreForPurpose(page, purpose) {
    if (currentStoreSupports(page, purpose))
        return true
    return openPicker(page, purpose, true)
}

// The picker closed: product checkout without a retail store goes back to quick payment.
function pickerClosed(page) {
    if (page.zelStorePickerPurpose === "retail" && !currentStoreSupports(page, "retail"))
        page.desktopPaymentMode = 0
    page.zelStorePickerPurpose = ""
}

// The account line of the product checkout setting.
function retailAccountStatusText(page) {
    const controller = page.zelController()
    if (controller.zelAuthenticated !== true)
        return qsTr("商品收银需要先登录Zelmart账号。")
    const count = allStores(page).length
    if (count === 0)
        return qsTr("Zelmart已登录，但服务端未返回可管理门店，请重新登录后重试。")
    const retail = storesForPurpose(page, "retail").length
    if (retail === 0)
        return qsTr("当前账号可管理%1个门店，但这些门店未开通商品收银权限。").arg(count)
    if (currentStoreSupports(page, "retail")) {
        const account = Values.textOf(controller.zelAccount).trim()
        return qsTr("当前Zelmart账号：%1，收银门店：%2").arg(account).arg(selectedStoreName(page))
    }
    return qsTr("已获取到%1个可用收银门店，进入商品收银时请选择门店。").arg(retail)
}

// The store section of the order filter sheet on the store-platform kind: its chips are the
// stores that serve order queries, and a chip switches the platform's current store at once.
function filterStoreSectionVisible(page) {
    return page.zelController().zelAuthenticated === true && storesForPurpose(page, "orders").length > 0
}

function filterStoreOptions(page) {
    return storesForPurpose(page, "orders").map(function (store) {
        return { key: storeIdValue(store), name: storeNameValue(store) }
    })
}

function filterStoreSelected(page, key) {
    const storeId = Values.textOf(key).trim()
    return storeId.length > 0 && storeId === retailStoreId(page)
}

function toggleFilterStore(page, key) {
    const storeId = Values.textOf(key).trim()
    if (storeId.length === 0 || storeId === retailStoreId(page))
        return
    const controller = page.zelController()
    if (!controller.switchZelStore(storeId))
        page.showVisibleNotice(page.friendlyError(controller.errorMessage, qsTr("Zelmart门店切换失败")))
}

// The filter sheet of the store-platform kind needs a session and a store that serves order
// queries; a failed refresh still opens the sheet over the stores fetched before.
function openFilterSheet(page, sheet) {
    const controller = page.zelController()
    if (controller.zelAuthenticated !== true) {
        page.zelAccountSheet.open()
        return
    }
    const refreshed = controller.refreshZelStores()
    const refreshError = refreshed ? "" : Values.textOf(controller.errorMessage).trim()
    const stores = storesForPurpose(page, "orders")
    if (stores.length === 0) {
        page.showVisibleNotice(refreshed ? unavailableMessage(page, "orders")
                                         : page.friendlyError(refreshError, qsTr("Zelmart门店列表获取失败")))
        return
    }
    if (!currentStoreSupports(page, "orders") && stores.length === 1
            && !controller.switchZelStore(storeIdValue(stores[0]))) {
        page.showVisibleNotice(page.friendlyError(controller.errorMessage, qsTr("Zelmart门店切换失败")))
        return
    }
    sheet.open()
    if (!refreshed)
        page.showVisibleNotice(page.friendlyError(refreshError, qsTr("门店刷新失败，已显示上次获取的Zelmart门店")))
}
