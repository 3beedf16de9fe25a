.pragma library
.import "../PageValues.js" as Values

// Product checkout on the desktop collect tab: the mode and its gates, the product lookup and the
// cart. Every function takes the cashier page; the page forwards to them by name. The store
// platform prices the cart; the page keeps the cart and the checkout state itself.

function controller(page) {
    return page.zelController()
}

function settingEnabled(page) {
    return page.settingsValue("offlineRetailModeEnabled") === true
}

function modeActive(page) {
    return page.desktopMode === true && settingEnabled(page) && controller(page).zelAuthenticated === true
            && page.zelRetailStoreId().length > 0
}

function modeSelected(page) {
    return page.activeTab === 0 && page.desktopPaymentMode === 1 && modeActive(page)
}

// The counter sale kept unknown as the cashier reads it: "有一笔 X 元的商品收款结果未知（when 发起）";
// empty while none is.
function keptSaleText(page) {
    const zel = controller(page)
    if (!zel || zel.zelRetailPaymentUnknown !== true)
        return ""
    const named = Values.textOf(zel.zelRetailUnknownPaymentText)
    // On the backend's clock face, as a code payment in doubt tells its start.
    const at = Values.textOf(zel.zelRetailUnknownStartedText)
    return at === "" ? named : named + qsTr("（%1 发起）").arg(at)
}

// What the counter sale lacks before its checkout opens, first missing first: [what the kept sale's
// lookup needs, what the checkout says without one]; null when nothing is missing but the store.
function missingForCheckout(page) {
    const signedIn = controller(page).zelAuthenticated === true
    // A kept sale's lookup goes to the store platform: its sign-in is named first.
    if (!signedIn && paymentUnknown(page))
        return [qsTr("登录Zelmart后查询结果"), qsTr("商品收银需要先登录Zelmart账号")]
    if (!settingEnabled(page))
        return [qsTr("在通用设置中启用商品收银后查询结果"), qsTr("请先在通用设置中启用商品收银")]
    if (!signedIn)
        return [qsTr("登录Zelmart后查询结果"), qsTr("商品收银需要先登录Zelmart账号")]
    if (page.desktopMode !== true)
        return [qsTr("窗口放宽到 900 像素后在商品收银查询结果"), qsTr("商品收银需要窗口宽度至少 900 像素")]
    return null
}

// The collect tab's notice of a kept sale while its checkout is not on screen: the sale, that the
// customer may have been charged, and what the lookup needs.
function keptSaleNoticeText(page) {
    const kept = keptSaleText(page)
    if (kept.length === 0 || modeSelected(page))
        return ""
    const missing = missingForCheckout(page)
    const need = missing ? missing[0]
                         : page.zelRetailStoreId().length === 0 ? qsTr("选择Zelmart门店后在商品收银查询结果")
                                                                : qsTr("按F6到商品收银查询结果")
    return kept + qsTr("，顾客可能已被扣款：") + need
}

// The checkout's line of a sale whose answer was lost: named by its amount and time when kept, as
// after a restart it is all the screen has of the sale.
function unknownLineText(page) {
    const kept = keptSaleText(page)
    return (kept.length > 0 ? kept : qsTr("付款结果未知"))
            + qsTr("，顾客可能已被扣款：请先查询付款结果，或核实顾客未扣款后重新收款")
}

// A start on a kept sale says it once, in the words the screen shows of it: the checkout's line when
// the checkout shows it, else the collect tab's notice. Called once the store platform's start-up
// sign-in has had its first answer, so the words are those of the screen the cashier stays on.
function announceKeptSaleAtStart(page) {
    if (page.retailKeptSaleStartSaid || !paymentUnknown(page))
        return
    page.retailKeptSaleStartSaid = true
    page.announce(modeSelected(page) ? unknownLineText(page) : keptSaleNoticeText(page))
}

// Says what the checkout needs before it opens, naming a kept sale with it, and takes the cashier
// to the sign-in or the store picker; false when it can open.
function refusedOpening(page) {
    const missing = missingForCheckout(page)
    if (missing === null)
        return !page.ensureZelStoreForPurpose("retail")
    const kept = keptSaleText(page)
    page.showVisibleNotice(kept.length > 0 ? kept + "，" + missing[0] : missing[1])
    if (controller(page).zelAuthenticated !== true && (settingEnabled(page) || kept.length > 0))
        page.openZelAccountSheet()
    return true
}

// F6 (or the global key) where the checkout cannot open: it says why rather than nothing. False
// when the counter sale is off and no sale is kept: the key is then not the counter sale's.
function explainUnavailable(page, source) {
    const kept = paymentUnknown(page)
    if (!kept && !settingEnabled(page))
        return false
    console.info("Counter sale not opened source=" + source + " storePlatform="
                 + (controller(page).zelAuthenticated === true ? "signed-in" : "signed-out")
                 + " wide=" + (page.desktopMode === true) + " keptUnknown=" + kept)
    if (!refusedOpening(page))
        selectMode(page, 1)
    return true
}

function selectMode(page, mode) {
    const target = Number(mode) === 1 ? 1 : 0
    if (target === 1 && refusedOpening(page))
        return
    page.desktopPaymentMode = target
    if (target === 1) {
        page.focusRetailProductField()
        return
    }
    Qt.callLater(function () {
        if (page.desktopAmountFocusItem)
            page.desktopAmountFocusItem.forceActiveFocus(Qt.OtherFocusReason)
    })
}

// The settings sheet's switch. Turning it off drops the cart, so an awaited payment keeps it on.
function setModeEnabled(page, checked) {
    const settings = page.settingsObject()
    if (!settings)
        return
    if (checked === true && controller(page).zelAuthenticated !== true) {
        settings.offlineRetailModeEnabled = false
        page.showVisibleNotice(qsTr("商品收银需要先登录Zelmart账号"))
        page.openZelAccountSheet()
        return
    }
    if (checked === true && page.zelStoresForPurpose("retail").length === 0) {
        settings.offlineRetailModeEnabled = false
        page.showVisibleNotice(page.zelStoreUnavailableMessage("retail"))
        return
    }
    if (checked !== true && paymentLocked(page)) {
        settings.offlineRetailModeEnabled = true
        page.showVisibleNotice(qsTr("请先完成当前付款"))
        return
    }
    settings.offlineRetailModeEnabled = checked === true
    if (checked !== true) {
        page.desktopPaymentMode = 0
        page.retailClearCart()
    }
}

function setMessage(page, message, error) {
    const text = Values.textOf(message)
    // The error flag first: the page announces a changed message unless it is an error, which the
    // notice below announces; set after, an error replacing a status is announced twice.
    page.retailError = error === true
    page.retailMessage = text
    if (error === true && text.length > 0)
        page.showVisibleNotice(text)
}

function paymentLocked(page) {
    return page.retailPaymentBusy === true || page.retailPaymentOrderId.length > 0 || paymentUnknown(page)
}

// A pay whose answer was lost may have charged the customer: the checkout stays as it was sent,
// under its key, until the order is looked up or the cashier sets the outcome aside.
function paymentUnknown(page) {
    return controller(page).zelRetailPaymentUnknown === true
}

// Says why nothing new starts while the outcome is unknown; false when it is known.
function refuseWhileUnknown(page) {
    if (!paymentUnknown(page))
        return false
    setMessage(page, qsTr("上一笔付款结果未知，未发起新的收款：请先查询付款结果，或核实顾客未扣款后重新收款"), true)
    return true
}

function resetPaymentAttempt(page) {
    if (paymentLocked(page))
        return
    page.retailIdempotencyKey = ""
    page.retailPaymentPollCount = 0
}

function failureText(page, fallback) {
    return page.friendlyError(Values.textOf(controller(page).errorMessage), fallback)
}

// --- product readers ---

function textValue(item, keys) {
    return Values.textOf(Values.firstValue(item, keys, "")).trim()
}

function productId(item) { return textValue(item, ["productId", "id", "product_id"]) }
function specId(item) { return textValue(item, ["specId", "skuId", "spec_id"]) }

function productName(item) {
    const name = Values.textOf(Values.firstValue(item, ["productDisplayName", "productName", "name", "title"], ""))
    return name.length > 0 ? name : qsTr("未命名商品")
}

function productSpecName(item) {
    return Values.textOf(Values.firstValue(item, ["specName", "skuName", "spec"], ""))
}

function priceCents(item) {
    const cents = Values.firstValue(item, ["priceCents", "retailPriceCents", "amountCents"], undefined)
    if (typeof cents === "number" && isFinite(cents) && cents >= 0)
        return Math.round(cents)
    return Values.amountCentsFromText(Values.firstValue(item, ["price", "retailPrice", "amount", "unitAmount"], "0"))
}

function stockValue(item) {
    const stock = Values.firstValue(item, ["stock", "availableStock"], undefined)
    if (stock === undefined || typeof stock === "boolean" || typeof stock === "object")
        return -1
    const number = Number(stock)
    return String(stock).trim().length === 0 || !isFinite(number) ? -1 : number
}

function specList(item) {
    return Values.firstValue(item, ["specs", "skuList", "skus"], undefined)
}

function cartKey(item) {
    return productId(item) + "|" + specId(item)
}

function canAutoAdd(item) {
    const specs = specList(item)
    if (Array.isArray(specs) && specs.length > 1 && specId(item).length === 0)
        return false
    return stockValue(item) !== 0
}

function quantityOf(entry) {
    const quantity = Number(entry.quantity)
    return isFinite(quantity) && quantity >= 1 ? Math.floor(quantity) : 1
}

function itemsPayloadJson(page) {
    const items = []
    for (let i = 0; i < page.retailCartItems.length; ++i) {
        const entry = page.retailCartItems[i]
        const id = productId(entry)
        if (id.length === 0)
            continue
        const item = { productId: id, quantity: quantityOf(entry) }
        const variant = specId(entry)
        if (variant.length > 0)
            item.specId = variant
        items.push(item)
    }
    return JSON.stringify(items)
}

function fallbackTotalCents(page) {
    let total = 0
    for (let i = 0; i < page.retailCartItems.length; ++i) {
        const entry = page.retailCartItems[i]
        total += Math.max(0, Number(entry.priceCents) || 0) * Math.max(1, Number(entry.quantity) || 1)
    }
    return total
}

function subtotalCents(entry) {
    return Math.max(0, Number(entry.priceCents) || 0) * quantityOf(entry)
}

// --- lookup and cart ---

function lookupProduct(page, text, source) {
    const query = Values.textOf(text).trim()
    if (query.length === 0 || !modeSelected(page))
        return
    if (refuseWhileUnknown(page))
        return
    if (paymentLocked(page)) {
        setMessage(page, qsTr("请先完成当前付款"), true)
        return
    }
    setMessage(page, qsTr("正在查询商品"), false)
    const zel = controller(page)
    if (!zel.lookupZelRetailProducts(page.zelRetailStoreId(), query)) {
        setMessage(page, failureText(page, qsTr("Zelmart商品查询失败")), true)
        return
    }
    const products = page.parseRecords(zel.zelRetailProductsJson)
    if (products.length === 0) {
        page.retailProductCandidates = []
        setMessage(page, qsTr("未找到商品"), true)
        return
    }
    if (products.length === 1 && canAutoAdd(products[0])) {
        addProduct(page, products[0])
        return
    }
    page.retailProductCandidates = products
    setMessage(page, qsTr("请选择具体商品或规格"), false)
}

function addProduct(page, item) {
    if (paymentLocked(page))
        return
    if (productId(item).length === 0) {
        setMessage(page, qsTr("商品数据缺少编号"), true)
        return
    }
    if (stockValue(item) === 0) {
        setMessage(page, qsTr("该商品库存不足"), true)
        return
    }
    const key = cartKey(item)
    let added = null
    const others = []
    for (let i = 0; i < page.retailCartItems.length; ++i) {
        const entry = Object.assign({}, page.retailCartItems[i])
        if (added === null && cartKey(entry) === key) {
            const next = Math.max(1, (Number(entry.quantity) || 1) + 1)
            // The stock stored at the first add is the limit, not the stock of this lookup.
            const stock = Number(entry.stock)
            if (isFinite(stock) && stock >= 0 && next > stock) {
                setMessage(page, qsTr("该商品库存不足"), true)
                return
            }
            entry.quantity = next
            added = entry
            continue
        }
        others.push(entry)
    }
    if (added === null) {
        added = { productId: productId(item), specId: specId(item), productName: productName(item),
                  specName: productSpecName(item), priceCents: priceCents(item), stock: stockValue(item),
                  quantity: 1 }
    }
    page.retailCartItems = [added].concat(others)
    page.retailProductCandidates = []
    page.retailProductInputText = ""
    resetPaymentAttempt(page)
    setMessage(page, qsTr("已添加") + " " + added.productName, false)
    page.retailRefreshQuote()
    page.focusRetailProductField()
}

function adjustItem(page, index, delta) {
    if (paymentLocked(page) || index < 0 || index >= page.retailCartItems.length)
        return
    const entry = Object.assign({}, page.retailCartItems[index])
    const current = Math.max(1, Number(entry.quantity) || 1)
    const next = Math.max(1, current + Number(delta))
    if (next === current)
        return
    const stock = Number(entry.stock)
    if (isFinite(stock) && stock >= 0 && next > stock) {
        setMessage(page, qsTr("该商品库存不足"), true)
        return
    }
    entry.quantity = next
    const cart = page.retailCartItems.slice()
    cart[index] = entry
    page.retailCartItems = cart
    resetPaymentAttempt(page)
    page.retailRefreshQuote()
}

function removeItem(page, index) {
    if (paymentLocked(page) || index < 0 || index >= page.retailCartItems.length)
        return
    const cart = page.retailCartItems.slice()
    cart.splice(index, 1)
    page.retailCartItems = cart
    resetPaymentAttempt(page)
    page.retailRefreshQuote()
}

function clearCart(page) {
    page.retailCartItems = []
    page.retailProductCandidates = []
    page.retailProductInputText = ""
    page.retailPaymentInputText = ""
    page.retailMemberCode = ""
    page.retailMember = ({})
    page.retailRightsMode = false
    page.retailRightsIdentity = ""
    page.retailRightsScannedCode = false
    page.retailRights = ({})
    page.retailQuote = ({})
    page.retailPaymentOrderId = ""
    page.retailPaymentPollCount = 0
    page.retailPaymentBusy = false
    page.retailIdempotencyKey = ""
    page.retailCartFocusedIndex = -1
    page.retailCartQuantityOnly = false
    page.retailMessage = ""
    page.retailError = false
    page.zelRetailPaymentPollTimer.stop()
    if (page.hasGroupBuy)
        page.groupBuyControllerObject().clearZelRetailState()
}

function cartBrowseText(page, item) {
    let text = productName(item)
    const variant = productSpecName(item)
    if (variant.length > 0)
        text += qsTr("，规格") + variant
    return text + qsTr("，数量") + quantityOf(item) + qsTr("，金额") + page.formatCents(subtotalCents(item)) + qsTr("元")
}

function cartQuantityText(page, item) {
    return qsTr("数量") + quantityOf(item) + qsTr("，金额") + page.formatCents(subtotalCents(item)) + qsTr("元")
}

function cartCount(page) {
    let count = 0
    for (let i = 0; i < page.retailCartItems.length; ++i)
        count += quantityOf(page.retailCartItems[i])
    return count
}
