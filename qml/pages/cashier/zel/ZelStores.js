.pragma library

// Which store-platform store serves what, and the choice of the working store.
// Every function takes the cashier page; the page forwards to them by name.

function textOf(value) {
    return value === undefined || value === null ? "" : String(value).trim()
}

function firstText(store, keys) {
    if (!store || typeof store !== "object")
        return ""
    for (let i = 0; i < keys.length; ++i) {
        const text = textOf(store[keys[i]])
        if (text.length > 0)
            return text
    }
    return ""
}

function retailStoreId(page) {
    return textOf(page.zelController().zelStoreId)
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
    const name = textOf(page.zelController().zelStoreName)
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

function chooseStore(page, storeId) {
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
