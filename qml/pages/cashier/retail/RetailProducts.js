.pragma library
.import "../PageValues.js" as Values
.import "RetailFlow.js" as Flow

// The quick-product and restock popups of product checkout. Each store-platform call waits
// inside itself, where a second activation of the same button could reach the page: the popup's
// busy flag keeps that second request out, since each call makes a new request id. The flag
// belongs to the call, not to the popup: closing and reopening a popup while a call waits leaves
// it set until the call answers.

function setMessage(page, text, error) {
    page.retailInventoryMessage = Values.textOf(text)
    page.retailInventoryError = error === true
}

function itemLabel(page, item) {
    let label = Flow.productName(item)
    const variant = Flow.productSpecName(item)
    if (variant.length > 0)
        label += "（" + variant + "）"
    const barcode = Values.textOf(item.barcode).trim()
    if (barcode.length > 0)
        label += "  " + barcode
    return label + "  ¥" + page.formatCents(Flow.priceCents(item))
}

function opening(page) {
    return Flow.modeActive(page) && page.ensureZelStoreForPurpose("retail")
}

function openQuickProduct(page) {
    if (!opening(page))
        return
    const source = page.retailProductInputText.trim()
    const barcodeLike = /^[0-9A-Za-z_-]{6,128}$/.test(source)
    page.retailQuickBarcode = barcodeLike ? source : ""
    page.retailQuickName = barcodeLike ? "" : source
    page.retailQuickPrice = ""
    page.retailQuickPurchasePrice = ""
    page.retailQuickExpiryDate = ""
    page.retailQuickStock = "-1"
    setMessage(page, "", false)
    const popup = page.retailQuickProductPopup.open()
    Qt.callLater(function () {
        if (popup && popup.opened)
            popup.barcodeField.forceActiveFocus(Qt.OtherFocusReason)
    })
}

function submitQuickProduct(page) {
    if (page.retailInventoryBusy)
        return
    if (page.retailQuickBarcode.trim().length === 0 && page.retailQuickName.trim().length === 0) {
        setMessage(page, qsTr("商品条码和商品名称至少填写一项"), true)
        return
    }
    const zel = Flow.controller(page)
    page.retailInventoryBusy = true
    const ok = zel.createZelRetailProduct(page.zelRetailStoreId(), page.retailQuickBarcode, page.retailQuickName,
                                          page.retailQuickPrice, page.retailQuickPurchasePrice,
                                          page.retailQuickStock, page.retailQuickExpiryDate)
    page.retailInventoryBusy = false
    if (!ok) {
        setMessage(page, Flow.failureText(page, qsTr("新增商品失败")), true)
        return
    }
    const answer = page.parseJsonObjectText(zel.zelInventoryActionJson, {})
    const product = answer.product !== null && typeof answer.product === "object" ? answer.product : ({})
    page.retailQuickProductPopup.close()
    const hasId = Flow.productId(product).length > 0
    const added = hasId && Flow.stockValue(product) !== 0
    if (added)
        page.retailAddProduct(product)
    page.retailProductInputText = ""
    Flow.setMessage(page, added ? qsTr("商品已新增并加入本单")
                                : hasId ? qsTr("商品已新增，当前库存为零，请先补货") : qsTr("商品已新增"), false)
}

function openInventoryPurchase(page) {
    if (!opening(page))
        return
    page.retailInventoryKeyword = page.retailProductInputText.trim()
    page.retailInventoryItems = []
    page.retailInventorySelectedItem = ({})
    page.retailInventoryQuantity = ""
    page.retailInventoryPrice = ""
    page.retailInventoryPurchasePrice = ""
    page.retailInventoryExpiryDate = ""
    setMessage(page, "", false)
    const popup = page.retailInventoryPopup.open()
    Qt.callLater(function () {
        if (popup && popup.opened)
            popup.searchField.forceActiveFocus(Qt.OtherFocusReason)
        page.loadRetailInventoryProducts()
    })
}

function loadInventoryProducts(page) {
    if (page.retailInventoryBusy)
        return false
    const zel = Flow.controller(page)
    page.retailInventoryBusy = true
    const ok = zel.fetchZelInventoryProducts(page.zelRetailStoreId(), page.retailInventoryKeyword)
    page.retailInventoryBusy = false
    if (!ok) {
        page.retailInventoryItems = []
        setMessage(page, Flow.failureText(page, qsTr("可补货商品查询失败")), true)
        return false
    }
    const items = page.parseRecords(zel.zelInventoryProductsJson)
    page.retailInventoryItems = items
    if (items.length > 0)
        setMessage(page, qsTr("请选择需要补货的商品"), false)
    else
        setMessage(page, qsTr("没有找到可补货商品"), true)
    if (items.length === 1)
        selectInventoryItem(page, items[0])
    return true
}

function selectInventoryItem(page, item) {
    const chosen = item !== null && typeof item === "object" ? item : ({})
    page.retailInventorySelectedItem = chosen
    page.retailInventoryQuantity = ""
    page.retailInventoryPrice = Values.textOf(Values.firstValue(chosen, ["retailPrice", "price"], ""))
    page.retailInventoryPurchasePrice = Values.textOf(Values.firstValue(chosen, ["purchasePrice"], ""))
    setMessage(page, qsTr("已选择") + itemLabel(page, chosen), false)
}

function submitInventoryPurchase(page) {
    if (page.retailInventoryBusy)
        return
    const chosen = page.retailInventorySelectedItem
    const id = Flow.productId(chosen)
    if (id.length === 0) {
        setMessage(page, qsTr("请选择需要补货的商品"), true)
        return
    }
    const zel = Flow.controller(page)
    page.retailInventoryBusy = true
    const ok = zel.purchaseZelInventory(page.zelRetailStoreId(), id, Flow.specId(chosen), page.retailInventoryQuantity,
                                        page.retailInventoryPrice, page.retailInventoryPurchasePrice,
                                        page.retailInventoryExpiryDate)
    page.retailInventoryBusy = false
    if (!ok) {
        setMessage(page, Flow.failureText(page, qsTr("库存补货失败")), true)
        return
    }
    page.retailInventoryPopup.close()
    Flow.setMessage(page, qsTr("库存补货成功"), false)
    page.retailRefreshQuote()
}

function inventoryItemSelected(page, item) {
    const chosen = page.retailInventorySelectedItem
    return Flow.productId(chosen).length > 0 && Flow.cartKey(chosen) === Flow.cartKey(item)
}
