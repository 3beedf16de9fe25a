.pragma library
.import "../PageValues.js" as Values
.import "ZelAccount.js" as ZelAccount

// Refunding one store-platform order: the platform's preview, the WeChat or password
// verification and the refund; an order taken at the retail counter is returned instead, whole
// or one item, without preview or verification. Every function takes the cashier page.

function controller(page) {
    return page.zelController()
}

function text(object, keys) {
    return Values.textOf(Values.firstValue(object, keys, ""))
}

function setMessage(page, message, error) {
    page.zelActionMessage = message
    page.zelActionError = error === true
    if (message.length > 0)
        page.announce(message)
}

function failureText(page, fallback) {
    return page.friendlyError(controller(page).errorMessage, fallback) || fallback
}

function orderIdOf(order) {
    return text(order, ["id", "orderId", "orderNo"])
}

function itemName(item) {
    const name = text(item, ["productDisplayName", "productName", "name"])
    return name.length > 0 ? name : qsTr("商品")
}

function itemQuantity(item) {
    const quantity = Number(Values.firstValue(item, ["refundableQuantity", "quantity"], 1))
    return isNaN(quantity) ? 1 : Math.max(1, Math.floor(quantity))
}

function itemOptions(page) {
    const options = [{ label: qsTr("整单退货"), index: -1 }]
    const items = page.zelRefundItems
    for (let i = 0; i < items.length; ++i) {
        const variant = text(items[i], ["specName", "spec"])
        options.push({ label: itemName(items[i]) + (variant.length > 0 ? " (" + variant + ")" : "")
                              + qsTr("，可退%1件").arg(itemQuantity(items[i])), index: i })
    }
    return options
}

function previewObject(page) {
    return Values.parseObject(controller(page).zelRefundPreviewJson)
}

function previewAmount(preview) {
    return text(preview, ["recommendedRefundAmount", "maxRefundAmount"])
}

function forcesWechatScan(preview) {
    const verification = preview ? preview.verification : undefined
    return !!verification && typeof verification === "object" && verification.forceWechatScan === true
}

function quantityLimit(page) {
    const index = page.zelRefundItemIndex
    if (page.zelRefundOffline && index >= 0 && index < page.zelRefundItems.length)
        return itemQuantity(page.zelRefundItems[index])
    if (page.zelRefundOffline)
        return 1
    const refundable = Number(Values.firstValue(previewObject(page), ["refundableQuantity"], 1))
    return isNaN(refundable) ? 1 : Math.max(1, Math.floor(refundable))
}

// An image only from the platform's own host over https or inline; any other text is drawn
// here, so the challenge never sends the station to another host.
function qrSource(page) {
    return ZelAccount.wechatQrSource(page.zelRefundQrText, true, page.zelStorePlatformHost())
}

function open(page, order) {
    const source = order === undefined || order === null ? page.zelDetailSource() : order
    const orderId = orderIdOf(source)
    if (orderId.length === 0) {
        setMessage(page, qsTr("订单缺少可退款编号"), true)
        return false
    }
    page.zelRefundOrder = source
    page.zelRefundOffline = page.zelOrderIsOffline(source)
    page.zelRefundQuantity = 1
    page.zelRefundAmount = ""
    page.zelRefundReason = ""
    page.zelRefundPassword = ""
    page.zelRefundVerificationMode = "password"
    page.zelRefundChallengeId = ""
    page.zelRefundQrText = ""
    page.zelRefundWechatVerified = false
    page.zelRefundWechatWaiting = false
    page.zelRefundItems = page.zelOrderItems(source)
    page.zelRefundItemIndex = -1
    if (!page.zelRefundOffline) {
        if (controller(page).fetchZelRefundPreview(orderId, 1) !== true) {
            setMessage(page, failureText(page, qsTr("退款预览失败")), true)
            return false
        }
        const preview = previewObject(page)
        const target = Number(Values.firstValue(preview, ["targetQuantity"], 1))
        page.zelRefundQuantity = isNaN(target) ? 1 : Math.max(1, Math.floor(target))
        page.zelRefundAmount = previewAmount(preview)
        if (forcesWechatScan(preview)) {
            page.zelRefundVerificationMode = "wechat_qr"
            setMessage(page, qsTr("该门店退款必须使用微信扫码验证"), false)
        }
    }
    page.zelRefundPopup.open()
    return true
}

function refreshPreview(page) {
    const orderId = orderIdOf(page.zelRefundOrder)
    if (orderId.length === 0 || controller(page).fetchZelRefundPreview(orderId, page.zelRefundQuantity) !== true) {
        setMessage(page, failureText(page, qsTr("退款预览失败")), true)
        return false
    }
    page.zelRefundAmount = previewAmount(previewObject(page))
    setMessage(page, qsTr("已按服务端重新计算退款金额"), false)
    return true
}

function usePassword(page) {
    page.zelRefundVerificationMode = "password"
    page.zelRefundWechatWaiting = false
}

function startWechat(page) {
    const zel = controller(page)
    if (zel.createZelRefundVerificationQr(orderIdOf(page.zelRefundOrder)) !== true) {
        setMessage(page, failureText(page, qsTr("微信验证二维码获取失败")), true)
        return false
    }
    const answer = Values.parseObject(zel.zelRefundVerificationJson)
    page.zelRefundChallengeId = text(answer, ["challengeId", "id"])
    let qr = text(answer, ["qrCode", "qrText", "qrUrl", "url"])
    const base64 = text(answer, ["qrBase64"])
    if (qr.length === 0 && base64.length > 0)
        qr = "data:image/png;base64," + base64
    page.zelRefundQrText = qr
    page.zelRefundWechatVerified = false
    page.zelRefundWechatWaiting = true
    page.zelRefundVerificationMode = "wechat_qr"
    setMessage(page, qsTr("请使用已绑定的微信扫码确认退款"), false)
    return true
}

function pollWechat(page) {
    const zel = controller(page)
    if (zel.pollZelRefundVerification(orderIdOf(page.zelRefundOrder), page.zelRefundChallengeId) !== true)
        return
    const status = text(Values.parseObject(zel.zelRefundVerificationJson), ["status"]).toLowerCase()
    if (status === "confirmed" || status === "verified" || status === "success") {
        page.zelRefundWechatVerified = true
        page.zelRefundWechatWaiting = false
        setMessage(page, qsTr("微信验证成功，可以提交退款"), false)
    } else if (status === "expired" || status === "cancelled") {
        page.zelRefundWechatWaiting = false
        setMessage(page, qsTr("微信验证已失效，请重新获取"), true)
    }
}

// Yuan with at most two decimals; anything else would make the platform refund its own figure.
function returnAmountValid(amount) {
    return /^\d+(\.\d{1,2})?$/.test(amount)
}

function returnItemsJson(page) {
    const index = page.zelRefundItemIndex
    if (index < 0 || index >= page.zelRefundItems.length)
        return "[]"
    const item = page.zelRefundItems[index]
    return JSON.stringify([{ productId: text(item, ["productId", "id"]), specId: text(item, ["specId", "skuId"]),
                             quantity: Math.max(1, page.zelRefundQuantity) }])
}

function submitReturn(page) {
    const amount = page.zelRefundAmount.trim()
    if (amount.length > 0 && !returnAmountValid(amount)) {
        setMessage(page, qsTr("退货金额格式不正确"), true)
        return false
    }
    const cents = amount.length === 0 ? "" : String(page.amountCentsFromText(amount))
    return controller(page).refundZelRetailOrder(orderIdOf(page.zelRefundOrder), returnItemsJson(page), cents,
                                                 page.zelRefundReason) === true
}

function submitRefund(page) {
    const recommended = text(previewObject(page), ["recommendedRefundAmount"])
    const difference = recommended.length > 0
                       && Number(recommended).toFixed(2) !== Number(page.zelRefundAmount.trim()).toFixed(2)
    const qrMode = page.zelRefundVerificationMode === "wechat_qr"
    const value = qrMode ? page.zelRefundChallengeId : page.zelRefundPassword
    if (value.trim().length === 0 || (qrMode && !page.zelRefundWechatVerified)) {
        setMessage(page, qrMode ? qsTr("请先完成微信扫码验证") : qsTr("请输入当前Zelmart账号密码"), true)
        return null
    }
    return controller(page).createZelRefund(orderIdOf(page.zelRefundOrder), page.zelRefundQuantity,
                                            page.zelRefundAmount, page.zelRefundReason, difference,
                                            page.zelRefundVerificationMode, value) === true
}

function submit(page) {
    // The controller waits for the platform in a nested loop: a second click meanwhile is dropped.
    if (page.zelRefundSubmitting)
        return false
    page.zelRefundSubmitting = true
    let done = false
    let refused = false
    const offline = page.zelRefundOffline
    try {
        if (offline) {
            const amount = page.zelRefundAmount.trim()
            refused = amount.length > 0 && !returnAmountValid(amount)
            done = submitReturn(page)
        } else {
            const result = submitRefund(page)
            refused = result === null
            done = result === true
        }
    } finally {
        page.zelRefundSubmitting = false
        page.zelRefundPassword = ""
    }
    if (refused)
        return false
    if (!done) {
        setMessage(page, failureText(page, offline ? qsTr("线下退货失败") : qsTr("退款失败")), true)
        return false
    }
    page.zelActionMessage = offline ? qsTr("线下退货成功") : qsTr("退款已提交")
    page.zelActionError = false
    page.zelRefundPopup.close()
    // A refund asked for by an after-sale request: the result is said in the business centre,
    // over the request's new state.
    if (page.zelBusinessDetailPopup.opened) {
        page.zelAfterSaleRefunded(page.zelActionMessage)
        return true
    }
    page.zelOrderDetailSheet.close()
    // The popup and the detail are gone: the result shows, and is heard, over the list they leave.
    page.showVisibleNotice(page.zelActionMessage, true)
    page.refreshActiveOrdersWithLoading()
    return true
}
