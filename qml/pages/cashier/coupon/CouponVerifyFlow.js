.pragma library
.import "../PageValues.js" as Values
.import "GroupBuySpeechDedup.js" as Dedup

// Bodies of the page's coupon verification functions: code rules, lookup, detail rows, count and
// mobile rules, verification, success and clearing. `page` is the cashier page root.

function controllerOf(page) {
    return page.groupBuyControllerObject()
}

function shopId(page) {
    return page.hasPayment ? Number(page.paymentControllerObject().shopId) : 0
}

function zelSignedIn(page) {
    const controller = controllerOf(page)
    return !!controller && controller.zelAuthenticated === true
}

function showError(page, text) {
    page.couponVerifyMessage = text
    page.couponVerifyError = true
}

function showStatus(page, text) {
    page.couponVerifyError = false
    page.couponVerifyMessage = text
}

function queryFailureFallback(type) {
    if (Number(type) === 3)
        return qsTr("Zelmart卡券查询失败")
    if (Number(type) === 2)
        return qsTr("抖音券查询失败，可能未授权抖音团购，请检查抖音团购授权")
    return qsTr("团购券查询失败")
}

function useFailureFallback(type) {
    if (Number(type) === 3)
        return qsTr("Zelmart卡券核销失败")
    if (Number(type) === 2)
        return qsTr("抖音券核销失败，可能未授权抖音团购，请检查抖音团购授权")
    return qsTr("团购券核销失败")
}

function requireMobile(page, type, unattended) {
    return page.settingsValue("groupBuyMobileRequired") === true && unattended !== true && Number(type) !== 3
}

function validateMobile(page, type, unattended) {
    if (!requireMobile(page, type, unattended)
            || Values.couponVerifyMobileDigits(page.couponVerifyMobile).length >= 11)
        return true
    showError(page, qsTr("请输入至少11位数字手机号"))
    return false
}

function refreshGroupBuyInfo(page, reuseLoaded) {
    const controller = controllerOf(page)
    if (!controller || !page.visible || !page.loggedIn() || shopId(page) <= 0)
        return
    if (page.windowsPlatform)
        controller.fetchInfoAsync(shopId(page), reuseLoaded === true)
    else
        controller.fetchInfo(shopId(page))
}

function queryCouponVerify(page, code, type, openMode) {
    const trimmed = Values.textOf(code).trim()
    const mode = Values.textOf(openMode).length > 0 ? String(openMode) : "sheet"
    console.info("Coupon lookup requested: type=" + (Number(type) > 0 ? Number(type) : Values.couponPlatformType(trimmed))
                 + " openMode=" + mode + " length=" + trimmed.length)
    if (!page.requireBusinessLogin("couponVerify"))
        return false
    page.dismissEndedPayment()
    if (trimmed.length === 0) {
        showError(page, qsTr("请输入卡券码"))
        return false
    }
    // A platform chosen by hand is looked up as it is.
    const given = Number(type) > 0 ? Number(type) : 0
    if (given !== 1 && given !== 2 && Values.isPotentialZelTicketPrefix(trimmed)) {
        showError(page, qsTr("请继续扫描完整Zelmart卡券码"))
        return false
    }
    const queryType = given > 0 ? given : Values.couponPlatformType(trimmed)
    if (queryType === 3 && !zelSignedIn(page)) {
        showError(page, qsTr("请先登录Zelmart账号"))
        page.openZelAccountSheet()
        return false
    }
    if (queryType !== 3 && !page.ensurePaymentTerminalSelected()) {
        showError(page, qsTr("请先选择收款终端"))
        return false
    }
    const controller = controllerOf(page)
    if (!controller)
        return false
    page.couponVerifyOpenMode = mode
    page.couponVerifyScannedCode = queryType === 3 ? Values.zelCandidateCodeText(trimmed) : trimmed
    page.couponVerifyLoading = true
    page.lastCouponAutoVerifyKey = ""
    resetForm(page)
    controller.clearCoupon()
    if (page.couponVerifyOpenMode === "sheet") {
        page.groupBuyVerifySheet.open()
        page.groupBuyVerifySheet.forceActiveFocus(Qt.OtherFocusReason)
    }
    if (controller.fetchDetail(page.couponVerifyScannedCode, shopId(page), queryType) === true)
        return true
    page.couponVerifyLoading = false
    showError(page, page.friendlyError(controller.errorMessage, queryFailureFallback(queryType)))
    return false
}

function submitDesktopCouponInput(page, type, amountAccepted) {
    const text = Values.textOf(page.desktopCouponCodeText).trim()
    if (text.length === 0)
        return false
    if (page.windowsPlatform && amountAccepted === true && Values.isUnattendedAmountText(text))
        return page.startCouponAmountPayment(Values.amountCentsFromText(text))
    page.lastDesktopCouponSubmittedText = text
    if (Values.isPotentialZelTicketPrefix(text)) {
        showError(page, qsTr("请继续扫描完整Zelmart卡券码"))
        return false
    }
    if (page.unattendedVerifyActive)
        return page.handleUnattendedVerifyInput(text, "field")
    return page.queryCouponVerify(text, Number(type) > 0 ? Number(type) : Values.couponPlatformType(text), "inline")
}

function autoSubmitDesktopCouponInput(page) {
    const text = Values.textOf(page.desktopCouponCodeText).trim()
    if (!page.desktopMode || text.length === 0 || page.couponVerifyLoading
            || !page.looksLikeScannerText(text, "coupon") || text === page.lastDesktopCouponSubmittedText)
        return false
    page.lastDesktopCouponSubmittedText = text
    page.a11yLog("desktop-coupon-auto-submit length=" + text.length)
    return submitDesktopCouponInput(page, Values.couponPlatformType(text), false)
}

// The loaded coupon's detail.
function detailObject(page) {
    const controller = controllerOf(page)
    return Values.parseObject(controller ? controller.couponJson : "")
}

function detailValue(page, keys, fallback) {
    return Values.firstValue(detailObject(page), keys, fallback)
}

function detailText(page, keys, fallback) {
    return Values.textOf(detailValue(page, keys, fallback))
}

var codeKeys = ["_couponCode", "Code", "code", "CouponCode", "couponCode", "coupon_code"]
var platformKeys = ["_platformText", "TypeStr", "typeStr", "Platform", "platform", "Source", "source"]
var titleKeys = ["_dealTitle", "productDisplayName", "ProductDisplayName", "DealTitle", "dealTitle", "deal_title",
                 "ProductName", "productName", "product_name", "GoodsName", "goodsName", "goods_name", "PackageName",
                 "packageName", "ItemName", "itemName", "Title", "title", "Name", "name"]
var availableKeys = ["_availableCount", "AvailableQuantity", "availableQuantity", "AvailableCount", "availableCount",
                     "CanUseCount", "canUseCount", "UseCount", "useCount", "Count", "count", "Quantity", "quantity",
                     "Num", "num"]

function detailCode(page) {
    const scanned = Values.textOf(page.couponVerifyScannedCode).trim()
    const fallback = scanned.length > 0 ? scanned
                                        : (page.hasPayment ? Values.textOf(page.paymentControllerObject().authCode) : "")
    return detailText(page, codeKeys, fallback).trim()
}

function detailPlatform(page) {
    return detailText(page, platformKeys, Values.couponPlatformType(detailCode(page)) === 2 ? qsTr("抖音")
                                                                                          : qsTr("美团"))
}

function detailTitle(page) {
    return detailText(page, titleKeys, qsTr("团购券"))
}

function detailIsZel(page) {
    return detailText(page, ["_couponProvider"], "") === "zel" || Values.isZelTicketCode(detailCode(page))
}

function verifyUnit(page) {
    return detailIsZel(page) ? qsTr("份") : qsTr("张")
}

function availableCount(page) {
    const controller = controllerOf(page)
    return Values.couponAvailableCount(detailValue(page, availableKeys, undefined),
                                       controller ? controller.couponAvailableCount : 0)
}

function hasCoupon(page) {
    const controller = controllerOf(page)
    return !!controller && Values.textOf(controller.couponJson).length > 0
}

function hasResult(page) {
    const controller = controllerOf(page)
    return !!controller && Values.textOf(controller.useResultJson).length > 0
}

function moneyPlain(page, textKeys, centKeys) {
    const text = detailText(page, textKeys, "").trim()
    if (text.length > 0)
        return text
    const cents = Values.numberValue(detailValue(page, centKeys || [], undefined), 0)
    return cents > 0 ? Values.formatCents(cents) : qsTr("暂无")
}

function detailRows(page) {
    if (!hasCoupon(page))
        return []
    const rows = []
    const add = function (label, value) {
        const text = Values.textOf(value).trim()
        rows.push({ label: label, value: text.length > 0 ? text : qsTr("暂无") })
    }
    const count = String(availableCount(page))
    if (detailIsZel(page)) {
        add(qsTr("卡券来源"), "NorvalyZelmart")
        add(qsTr("商品名称"), detailTitle(page))
        add(qsTr("订单价格"), moneyPlain(page, ["_dealValueText", "orderAmount", "amount"], []))
        add(qsTr("优惠金额"), moneyPlain(page, ["discountAmount"], []))
        add(qsTr("已核销数量"), detailText(page, ["usedQuantity", "verifiedQuantity"], "0"))
        add(qsTr("可使用数量"), count)
        add(qsTr("订单号"), detailText(page, ["orderNo", "OrderNo"], qsTr("暂无")))
        return rows
    }
    add(qsTr("团购平台"), detailPlatform(page))
    add(qsTr("项目名称"), detailTitle(page))
    add(qsTr("券面值"), moneyPlain(page, ["_dealValueText"], ["DealValue", "dealValue"]))
    add(qsTr("券购买价格"), moneyPlain(page, ["_buyAmountText"], ["BuyAmount", "buyAmount"]))
    add(qsTr("券类型"), detailText(page, ["_couponTypeText", "CouponTypeText", "couponTypeText"], qsTr("暂无")))
    add(qsTr("券码有效期"), detailText(page, ["_couponEndTime", "CouponEndTime", "couponEndTime"], qsTr("暂无")))
    add(qsTr("可核销张数"), count)
    return rows
}

function detailAccessibleText(page) {
    return detailRows(page).map(function (row) { return row.label + " " + row.value }).join("，")
}

// Counts, fields and the form.
function clampCount(page, value) {
    return Values.clampCouponCount(value, availableCount(page))
}

function setCount(page, value) {
    page.couponVerifyCountText = String(clampCount(page, value))
}

function adjustCount(page, delta) {
    setCount(page, clampCount(page, page.couponVerifyCountText) + Number(delta))
}

function fieldOnScreen(page, inlineItem, sheetMember) {
    if (page.couponVerifyOpenMode === "inline" && inlineItem)
        return inlineItem
    const sheet = page.groupBuyVerifySheet
    if (sheet.isOpen && sheet.item && sheet.item[sheetMember])
        return sheet.item[sheetMember]
    return null
}

function currentCountText(page) {
    const field = fieldOnScreen(page, page.desktopCouponCountInputItem, "countField")
    return field ? Values.textOf(field.text) : page.couponVerifyCountText
}

function currentMobileText(page) {
    const field = fieldOnScreen(page, page.desktopCouponMobileInputItem, "mobileField")
    return field ? Values.textOf(field.text) : page.couponVerifyMobile
}

function resetForm(page) {
    page.couponVerifyCountText = "1"
    page.couponVerifyMobile = ""
    page.pendingCouponVerifyCount = 0
    page.couponVerifyMessage = ""
    page.couponVerifyError = false
}

function openSheet(page) {
    if (!hasCoupon(page))
        return
    page.couponVerifyLoading = false
    if (!page.groupBuyVerifySheet.isOpen)
        resetForm(page)
    page.groupBuyVerifySheet.open()
    page.groupBuyVerifySheet.forceActiveFocus(Qt.OtherFocusReason)
}

function submitCouponVerify(page) {
    if (!page.requireBusinessLogin("couponUse"))
        return false
    const code = detailCode(page)
    if (code.length === 0) {
        showError(page, qsTr("无法识别卡券码"))
        return false
    }
    const count = clampCount(page, currentCountText(page))
    page.couponVerifyCountText = String(count)
    page.couponVerifyMobile = Values.textOf(currentMobileText(page)).trim()
    showStatus(page, qsTr("正在核销"))
    const useType = Values.couponPlatformType(code)
    if (useType === 3 && !zelSignedIn(page)) {
        showError(page, qsTr("请先登录Zelmart账号"))
        page.openZelAccountSheet()
        return false
    }
    if (!validateMobile(page, useType, false))
        return false
    page.pendingCouponVerifyCount = count
    console.info("Coupon verification submit: mode=" + page.couponVerifyOpenMode + " type=" + useType + " count="
                 + count + " available=" + availableCount(page) + " mobileDigits="
                 + Values.couponVerifyMobileDigits(page.couponVerifyMobile).length)
    const controller = controllerOf(page)
    if (controller.useCoupon(code, count, shopId(page), useType, page.couponVerifyMobile) === true) {
        showStatus(page, useType === 3 ? qsTr("Zelmart卡券核销成功") : qsTr("团购券核销成功"))
        return true
    }
    page.pendingCouponVerifyCount = 0
    showError(page, page.friendlyError(controller.errorMessage, useFailureFallback(useType)))
    return false
}

function cancelCouponVerify(page) {
    if (hasCoupon(page) && !hasResult(page)) {
        page.cancelCouponVerifyDialog.open()
        page.cancelCouponVerifyDialog.forceActiveFocus(Qt.OtherFocusReason)
        return
    }
    confirmCancel(page)
}

function confirmCancel(page) {
    resetForm(page)
    page.couponVerifyScannedCode = ""
    page.desktopCouponCodeText = ""
    page.couponVerifyLoading = false
    page.groupBuyVerifySheet.close()
    const controller = controllerOf(page)
    if (controller)
        controller.clearCoupon()
}

function clearCouponCodeInput(page, source, keepMessage) {
    page.desktopCouponCodeText = ""
    page.couponVerifyScannedCode = ""
    if (page.hasPayment)
        page.paymentControllerObject().authCode = ""
    page.lastDesktopCouponSubmittedText = ""
    page.pendingManualCouponCode = ""
    if (keepMessage !== true) {
        page.couponVerifyMessage = ""
        page.couponVerifyError = false
        page.couponVerifyLoading = false
        const controller = controllerOf(page)
        if (controller)
            controller.clearCoupon()
    }
    page.a11yLog("coupon-code-clear source=" + (Values.textOf(source).length > 0 ? source : "unknown"))
    if (page.desktopMode && !page.backgroundCouponVerifyActive && page.desktopCouponCodeFocusItem)
        Qt.callLater(function () {
            if (page.desktopCouponCodeFocusItem)
                page.desktopCouponCodeFocusItem.forceActiveFocus(Qt.OtherFocusReason)
        })
}

function clearAfterSuccess(page, source) {
    page.couponVerifyMessage = ""
    page.couponVerifyError = false
    page.couponVerifyLoading = false
    page.couponVerifyCountText = "1"
    page.couponVerifyMobile = ""
    page.pendingCouponVerifyCount = 0
    clearCouponCodeInput(page, Values.textOf(source).length > 0 ? source : "use-success", false)
    page.groupBuyVerifySheet.close()
    page.unattendedCouponCountDialog.close()
}

function focusProductRow(page) {
    if (page.unattendedVerifyActive || page.backgroundCouponVerifyActive || page.couponVerifyLoading
            || !hasCoupon(page))
        return
    if (page.couponVerifyOpenMode === "inline") {
        page.deactivateDesktopSmartScan("desktopCoupon")
        page.resetDesktopSmartScanBlock("desktopCoupon")
        if (page.desktopCouponProductFocusItem)
            page.desktopCouponProductFocusItem.forceActiveFocus(Qt.OtherFocusReason)
        return
    }
    if (page.couponProductFocusItem)
        page.couponProductFocusItem.forceActiveFocus(Qt.OtherFocusReason)
}

// Controller answers.
function couponJsonChanged(page) {
    const controller = controllerOf(page)
    if (!controller || Values.textOf(controller.couponJson).length === 0)
        return
    page.couponVerifyLoading = false
    Qt.callLater(function () {
        if (page.couponVerifyOpenMode === "sheet")
            openSheet(page)
        focusProductRow(page)
        page.handleCouponDetailLoaded("coupon-json")
    })
}

function useResultJsonChanged(page) {
    const controller = controllerOf(page)
    if (!controller || Values.textOf(controller.useResultJson).length === 0)
        return
    const records = Values.useResultRecords(controller.useResultJson)
    const count = page.pendingCouponVerifyCount > 0
            ? page.pendingCouponVerifyCount
            : Values.useResultCount(records, clampCount(page, page.couponVerifyCountText))
    showStatus(page, detailIsZel(page) ? qsTr("Zelmart卡券核销成功") : qsTr("团购券核销成功"))
    page.speakGroupBuySuccessNotice(detailTitle(page), count, records, "local", "")
    page.scheduleActiveOrdersRefresh(80)
    if (page.unattendedVerifyActive)
        page.scheduleUnattendedVerifyReady(true)
    page.completeBackgroundCouponVerifyRequest()
    Qt.callLater(function () { clearAfterSuccess(page, "use-success") })
}

// The error line: dropped with the code 3 s after it was shown; the unattended mode keeps its text.
function errorStateChanged(page) {
    const timer = page.couponVerifyErrorClearTimer
    if (page.couponVerifyError)
        timer.restart()
    else
        timer.stop()
}

function errorTimeout(page) {
    if (!page.couponVerifyError)
        return
    clearCouponCodeInput(page, "error-timeout", page.unattendedVerifyActive)
    if (page.unattendedVerifyActive || page.backgroundCouponVerifyActive) {
        page.couponVerifyLoading = false
        const controller = controllerOf(page)
        if (controller)
            controller.clearCoupon()
        page.scheduleUnattendedVerifyReady(true)
        page.scheduleBackgroundCouponVerifyReady(true)
    }
}

// Success speech.
function successSpeechMessage(page, productName, count, isZel, platform) {
    let n = Math.round(Number(count))
    if (isNaN(n) || n < 1)
        n = 1
    const simple = page.settingsValue("groupBuySimpleSpeechEnabled") === true
    const named = Values.textOf(productName).trim()
    if (isZel === true) {
        const title = named.length > 0 ? named : detailTitle(page)
        return simple ? title + "，" + n + "份，核销成功" : "NorvalyZelmart核销成功，" + title + "，核销" + n + "份"
    }
    const title = named.length > 0 ? named : (hasCoupon(page) ? detailTitle(page) : qsTr("团购券"))
    const token = Values.textOf(platform).trim().toLowerCase()
    let phrase = qsTr("团购券核销成功")
    if (token === "1" || token.indexOf("美团") >= 0 || token.indexOf("meituan") >= 0)
        phrase = qsTr("美团券核销成功")
    else if (token === "2" || token.indexOf("抖音") >= 0 || token.indexOf("douyin") >= 0)
        phrase = qsTr("抖音券核销成功")
    return simple ? title + "，" + n + "张，" + phrase : phrase + "，商品" + title + "，核销数量" + n + "张"
}

function speakSuccessNotice(page, productName, count, records, source, platform) {
    const local = source !== "subscription"
    const zel = local && detailIsZel(page)
    let eventPlatform = Values.textOf(platform)
    let shop = ""
    let code = ""
    if (local) {
        const controller = controllerOf(page)
        eventPlatform = zel ? "zel" : detailPlatform(page)
        shop = zel ? (controller ? Values.textOf(controller.zelStoreId) : "") : String(shopId(page))
        code = detailCode(page)
    }
    const event = Dedup.makeEvent(local ? "local" : "subscription", records, productName, count, eventPlatform,
                                  code, shop)
    const sentence = successSpeechMessage(page, productName, count, zel, event.platform)
    const feedback = page.feedback()
    const result = Dedup.announce(page.groupBuySpeechHistory, event, page.nowMs(), function () {
        return !!feedback && feedback.speakGroupBuy(sentence) === true
    })
    console.info("Group-buy success speech: source=" + event.source + " result=" + result + " ids="
                 + event.ids.join(",") + " count=" + event.count)
    return result
}
