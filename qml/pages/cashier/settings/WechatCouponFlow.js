.pragma library
.import "../PageValues.js" as Values
.import "WechatCoupons.js" as Rules

// Bodies of the page functions of the WeChat coupon rules: the pane's list, its editor, and the
// coupon step that decides a payment's goods tags before the payment tab creates it.

function later(page, action) {
    Qt.callLater(function () {
        if (page && page.settingsSheet)
            action()
    })
}

function loadConfigs(page) {
    const settings = page.settingsObject()
    page.wechatCouponConfigs = Values.parseArray(settings ? settings.wechatCouponsJson : "")
}

function syncConfigs(page) {
    const settings = page.settingsObject()
    if (settings)
        settings.wechatCouponsJson = JSON.stringify(page.wechatCouponConfigs)
}

// Editor: days and the schedule type.

function selectedDays(page) {
    return Rules.selectedDays(page.wechatCouponEditDaysText, page.wechatCouponEditScheduleType)
}

function daySelected(page, day) {
    return Rules.daySelected(page.wechatCouponEditDaysText, day)
}

function toggleDay(page, day) {
    page.wechatCouponEditDaysText = Rules.toggledDaysText(page.wechatCouponEditDaysText,
                                                          page.wechatCouponEditScheduleType, day)
}

function setScheduleType(page, value) {
    const type = Rules.scheduleTypeOf(value)
    page.wechatCouponEditScheduleType = type
    page.wechatCouponEditDaysText = ""
    if (type !== "none")
        return
    page.wechatCouponEditStartTime = ""
    page.wechatCouponEditEndTime = ""
    if (page.wechatCouponEditTimeError) {
        page.wechatCouponEditMessage = ""
        page.wechatCouponEditTimeError = false
    }
}

// Editor: checks and their messages.

function timeError(page, requireComplete) {
    return Rules.timeError(page.wechatCouponEditStartTime, page.wechatCouponEditEndTime, requireComplete)
}

function activityPeriodError(page) {
    return Rules.activityPeriodError(page.wechatCouponEditActivityPeriodEnabled, page.wechatCouponEditActivityStartAt,
                                     page.wechatCouponEditActivityEndAt)
}

function showEditError(page, message) {
    page.wechatCouponEditMessage = message
    page.showPermissionNotice(message)
}

// Run after every edit of a time: a message is shown once, not again on each keystroke.
function refreshTimeError(page) {
    const message = timeError(page, false)
    if (message.length > 0) {
        if (!page.wechatCouponEditTimeError || message !== page.wechatCouponEditMessage) {
            page.wechatCouponEditTimeError = true
            showEditError(page, message)
        }
    } else if (page.wechatCouponEditTimeError) {
        page.wechatCouponEditMessage = ""
        page.wechatCouponEditTimeError = false
    }
}

// Editor: opening, saving, and removing a rule.

function openEditor(page, index) {
    const list = page.wechatCouponConfigs
    const inside = index >= 0 && index < list.length
    page.wechatCouponEditIndex = index
    const fields = Rules.editorFields(inside ? list[index] : null, function (cents) { return page.formatCents(cents) })
    page.wechatCouponEditName = fields.name
    page.wechatCouponEditTag = fields.tag
    page.wechatCouponEditThresholdText = fields.thresholdText
    page.wechatCouponEditMode = fields.mode
    page.wechatCouponEditStartTime = fields.startTime
    page.wechatCouponEditEndTime = fields.endTime
    page.wechatCouponEditActivityPeriodEnabled = fields.activityPeriodEnabled
    page.wechatCouponEditActivityStartAt = fields.activityStartAt
    page.wechatCouponEditActivityEndAt = fields.activityEndAt
    page.wechatCouponEditScheduleType = fields.scheduleType
    page.wechatCouponEditDaysText = fields.daysText
    page.wechatCouponEditMessage = ""
    page.wechatCouponEditTimeError = false
    page.wechatCouponEditPopup.open()
}

function saveEdit(page) {
    const outcome = Rules.ruleFromFields({
        name: page.wechatCouponEditName,
        tag: page.wechatCouponEditTag,
        thresholdText: page.wechatCouponEditThresholdText,
        mode: page.wechatCouponEditMode,
        scheduleType: page.wechatCouponEditScheduleType,
        daysText: page.wechatCouponEditDaysText,
        startTime: page.wechatCouponEditStartTime,
        endTime: page.wechatCouponEditEndTime,
        activityPeriodEnabled: page.wechatCouponEditActivityPeriodEnabled,
        activityStartAt: page.wechatCouponEditActivityStartAt,
        activityEndAt: page.wechatCouponEditActivityEndAt
    })
    if (outcome.rule === undefined) {
        if (outcome.timeError === true)
            page.wechatCouponEditTimeError = true
        showEditError(page, outcome.message)
        return false
    }
    const list = page.wechatCouponConfigs.slice()
    const index = page.wechatCouponEditIndex
    if (index >= 0 && index < list.length)
        list[index] = outcome.rule
    else
        list.push(outcome.rule)
    page.wechatCouponConfigs = list
    syncConfigs(page)
    page.wechatCouponEditPopup.close()
    later(page, function () { page.settleSettingsScrollPosition() })
    return true
}

function remove(page, index) {
    const list = page.wechatCouponConfigs.slice()
    if (index < 0 || index >= list.length)
        return
    list.splice(index, 1)
    page.wechatCouponConfigs = list
    syncConfigs(page)
    later(page, function () { page.settleSettingsScrollPosition() })
}

// Payment: the rules the settings controller finds for an amount at its clock's time.

function matchingCoupons(page, amountCents, manual) {
    const settings = page.settingsObject()
    return settings ? Values.parseArray(settings.matchingWechatCouponsJson(amountCents, manual === true)) : []
}

// False when the payment stopped, or waits for the cashier's choice in the popup.
function begin(page, kind, suppressManual) {
    const cashier = page.cashierObject()
    if (!cashier || cashier.collect() !== true)
        return false
    const amount = Number(cashier.amountCents)
    const automatic = matchingCoupons(page, amount, false)
    const manual = matchingCoupons(page, amount, true)
    if (manual.length > 0 && suppressManual !== true && page.unattendedVerifyActive !== true) {
        page.pendingWechatPaymentKind = kind
        page.pendingWechatAutomaticCoupons = automatic
        page.pendingWechatManualCoupons = manual
        page.wechatCouponSelectPopup.open()
        return false
    }
    return continuePayment(page, kind, automatic, null)
}

function continuePayment(page, kind, automaticCoupons, manualCoupon) {
    const chosen = Array.isArray(automaticCoupons) ? automaticCoupons.slice() : []
    if (manualCoupon)
        chosen.push(manualCoupon)
    page.activeWechatPaymentTags = Rules.uniqueWechatCouponTags(chosen)
    page.pendingWechatPaymentKind = ""
    page.pendingWechatAutomaticCoupons = []
    page.pendingWechatManualCoupons = []
    if (kind === "qr")
        page.createQrPayment(true)
    else
        page.startScan("payment", true)
    return true
}

// A manual rule, or null for the automatic rules only. The pending kind is emptied before the
// popup closes, so that the close is not taken for a cancel.
function chooseManualCoupon(page, manualCoupon) {
    const kind = page.pendingWechatPaymentKind
    const automatic = page.pendingWechatAutomaticCoupons
    page.pendingWechatPaymentKind = ""
    page.wechatCouponSelectPopup.close()
    continuePayment(page, kind, automatic, manualCoupon)
}

// Every close: still pending means cancelled, and no payment starts.
function selectPopupClosed(page) {
    if (page.pendingWechatPaymentKind.length > 0) {
        page.pendingWechatPaymentKind = ""
        page.pendingWechatAutomaticCoupons = []
        page.pendingWechatManualCoupons = []
    }
    if (page.windowsPlatform)
        page.scheduleBackgroundCouponVerifyReady(true)
}

function clearPaymentCoupons(page) {
    page.activeWechatPaymentTags = []
    page.pendingWechatPaymentKind = ""
    page.pendingWechatAutomaticCoupons = []
    page.pendingWechatManualCoupons = []
}
