.pragma library
.import "../PageValues.js" as Values
.import "RetailFlow.js" as Flow

// The checkout half of product checkout: member code, rights card, the store platform's quote
// and amounts, and the payment with its polling. Every function takes the cashier page.

const mobilePattern = /^1\d{10}$/

function isMobile(text) {
    return mobilePattern.test(Values.textOf(text).trim())
}

function looksLikeMemberCode(code) {
    return Values.textOf(code).trim().toUpperCase().startsWith("ZELMC_")
}

function firstText(object, keys) {
    return Values.textOf(Values.firstValue(object, keys, "")).trim()
}

function objectOr(value) {
    return value !== null && typeof value === "object" && !Array.isArray(value) ? value : null
}

function handleMemberOrPaymentCode(page, code) {
    const text = Values.textOf(code).trim()
    if (text.length === 0)
        return false
    if (Flow.refuseWhileUnknown(page))
        return false
    const feedback = page.feedback()
    if (feedback)
        feedback.playScanSuccessCue()
    return looksLikeMemberCode(text) ? page.retailResolveMember(text) : page.retailSubmitPay(text)
}

// --- member ---

function resolveMember(page, code) {
    const text = Values.textOf(code).trim()
    if (text.length === 0 || Flow.paymentLocked(page))
        return false
    const zel = Flow.controller(page)
    if (!zel.resolveZelRetailMemberCode(page.zelRetailStoreId(), text)) {
        Flow.setMessage(page, Flow.failureText(page, qsTr("会员码识别失败")), true)
        return false
    }
    page.retailRightsMode = false
    page.retailRightsIdentity = ""
    page.retailRightsScannedCode = false
    page.retailRights = ({})
    page.retailMemberCode = text
    page.retailMember = page.parseJsonObjectText(zel.zelRetailMemberJson, {})
    page.retailPaymentInputText = ""
    Flow.resetPaymentAttempt(page)
    Flow.setMessage(page, qsTr("已识别会员"), false)
    refreshQuote(page)
    return true
}

function removeMember(page) {
    if (Flow.paymentLocked(page) || page.retailMemberCode.length === 0)
        return
    page.retailMemberCode = ""
    page.retailMember = ({})
    page.retailPaymentInputText = ""
    Flow.resetPaymentAttempt(page)
    refreshQuote(page)
    Flow.setMessage(page, qsTr("已移除会员"), false)
}

function customerOf(record) {
    return objectOr(record.customer) || objectOr(record.member) || record
}

function memberDisplayText(page) {
    if (page.retailMemberCode.length === 0)
        return qsTr("未识别会员")
    const customer = customerOf(page.retailMember)
    const name = firstText(customer, ["nickname", "name", "customerName"])
    let text = name.length > 0 ? name : qsTr("会员")
    const phone = firstText(customer, ["phoneMasked", "customerPhoneMasked", "phone"])
    if (phone.length > 0)
        text += " " + phone
    const balance = balanceText(customer)
    if (balance.length > 0)
        text += qsTr("，余额") + balance + qsTr("元")
    return text
}

function balanceText(customer) {
    const fallback = firstText(customer, ["balanceAmount", "balanceText"])
    const balance = objectOr(customer.balance)
    if (balance === null)
        return fallback
    const cents = balance.balanceCents
    if (typeof cents === "number" && cents >= 0)
        return Values.formatCents(cents)
    const amount = firstText(balance, ["balanceAmount", "amount"])
    return amount.length > 0 ? amount : fallback
}

function memberTypeId(page) {
    return firstText(customerOf(page.retailMember), ["memberTypeId", "member_type_id"])
}

// --- rights card ---

function resolveRights(page, identity, scannedCode) {
    const text = Values.textOf(identity).trim()
    if (text.length === 0 || Flow.paymentLocked(page))
        return false
    const mobile = isMobile(text)
    if (!mobile && scannedCode !== true) {
        Flow.setMessage(page, qsTr("请输入11位手机号，或直接扫描权益卡码"), true)
        return false
    }
    const zel = Flow.controller(page)
    if (!zel.resolveZelRetailRights(page.zelRetailStoreId(), text, !mobile)) {
        Flow.setMessage(page, Flow.failureText(page, qsTr("权益卡识别失败")), true)
        return false
    }
    page.retailMemberCode = ""
    page.retailMember = ({})
    page.retailRightsMode = true
    page.retailRightsIdentity = text
    page.retailRightsScannedCode = !mobile
    page.retailRights = page.parseJsonObjectText(zel.zelRetailRightsJson, {})
    page.retailPaymentInputText = ""
    Flow.resetPaymentAttempt(page)
    Flow.setMessage(page, qsTr("已识别权益卡"), false)
    refreshQuote(page)
    return true
}

function removeRights(page) {
    if (Flow.paymentLocked(page))
        return
    page.retailRightsMode = false
    page.retailRightsIdentity = ""
    page.retailRightsScannedCode = false
    page.retailRights = ({})
    Flow.resetPaymentAttempt(page)
    refreshQuote(page)
    Flow.setMessage(page, qsTr("已移除权益卡"), false)
}

function rightsCards(record) {
    const cards = Values.firstValue(record, ["rightsCards", "cards", "items"], undefined)
    return Array.isArray(cards) ? cards : []
}

function rightsDisplayText(page) {
    if (page.retailRightsIdentity.length === 0)
        return qsTr("未识别权益卡")
    const customer = objectOr(page.retailRights.customer) || objectOr(page.retailRights.member) || {}
    const name = firstText(customer, ["nickname", "name", "customerName"])
    let text = name.length > 0 ? name : qsTr("权益卡客户")
    const phone = firstText(customer, ["phoneMasked", "customerPhoneMasked", "phone"])
    if (phone.length > 0)
        text += " " + phone
    const cards = rightsCards(page.retailRights)
    const cardName = cards.length > 0 ? firstText(cards[0], ["name", "cardName", "rightsCardName"]) : ""
    text += qsTr("，") + (cardName.length > 0 ? cardName : qsTr("权益卡"))
    if (cards.length > 1)
        text += qsTr("等%1张").arg(cards.length)
    return text
}

// --- quote and amounts ---

function refreshQuote(page) {
    if (!Flow.modeActive(page) || page.retailCartItems.length === 0) {
        page.retailQuote = ({})
        return
    }
    const zel = Flow.controller(page)
    const member = page.retailMemberCode
    const ok = zel.quoteZelRetailOrder(page.zelRetailStoreId(), Flow.itemsPayloadJson(page), member,
                                       member.length > 0, true, memberTypeId(page), page.retailRightsIdentity,
                                       page.retailRightsScannedCode, "")
    if (!ok) {
        page.retailQuote = ({})
        Flow.setMessage(page, Flow.failureText(page, qsTr("线下收银报价失败")), true)
        return
    }
    page.retailQuote = page.parseJsonObjectText(zel.zelRetailQuoteJson, {})
    if (member.length === 0) {
        Flow.setMessage(page, "", false)
        return
    }
    Flow.setMessage(page, page.retailQuote.needPaymentCode === true
                    ? qsTr("会员余额不足，请继续扫付款码补差价") : qsTr("会员余额可支付，点击余额/付款完成收款"), false)
}

function centsOf(value) {
    return typeof value === "number" && isFinite(value) && value >= 0 ? Math.round(value) : -1
}

// A pay kept unknown through a restart has no cart left: its amount is the one quoted when it went
// out. -1 when the cart is there, or no sale is kept, or none was quoted.
function keptAmountCents(page) {
    if (page.retailCartItems.length > 0 || !Flow.paymentUnknown(page))
        return -1
    const kept = Number(Flow.controller(page).zelRetailUnknownAmountCents)
    return isFinite(kept) && kept >= 0 ? kept : -1
}

function quoteAmountCents(page) {
    if (page.retailCartItems.length === 0)
        return Math.max(0, keptAmountCents(page))
    const quoted = centsOf(Values.firstValue(page.retailQuote, ["amountCents", "totalAmountCents"], undefined))
    return quoted >= 0 ? quoted : Flow.fallbackTotalCents(page)
}

function quoteDiscountCents(page) {
    return Math.max(0, Flow.fallbackTotalCents(page) - quoteAmountCents(page))
}

function balanceAmountCents(page) {
    const plan = objectOr(page.retailQuote.balancePlan)
    if (plan === null)
        return 0
    return Math.max(0, centsOf(plan.balanceAmountCents))
}

function payableAmountCents(page) {
    if (page.retailCartItems.length === 0)
        return Math.max(0, keptAmountCents(page))
    const payable = centsOf(page.retailQuote.payableCents)
    return payable >= 0 ? payable : quoteAmountCents(page)
}

// --- payment ---

function newIdempotencyKey() {
    return "retail-" + Date.now() + "-" + Math.floor(Math.random() * 1000000)
}

function submitPay(page, paymentCode) {
    if (!Flow.modeSelected(page)) {
        Flow.setMessage(page, qsTr("请先开启线下零售模式并登录Zelmart账号"), true)
        return false
    }
    if (page.retailCartItems.length === 0) {
        Flow.setMessage(page, qsTr("请先添加商品"), true)
        return false
    }
    if (page.retailPaymentBusy) {
        Flow.setMessage(page, qsTr("付款请求正在处理中，请勿重复操作"), false)
        return false
    }
    if (Flow.refuseWhileUnknown(page))
        return false
    if (page.retailPaymentOrderId.length > 0) {
        Flow.setMessage(page, qsTr("当前订单正在确认支付结果"), false)
        pollPayment(page)
        return false
    }
    const code = Values.textOf(paymentCode).trim()
    const need = page.retailQuote.needPaymentCode
    if (code.length === 0 && (need === true || need === undefined || need === null || need === "")) {
        Flow.setMessage(page, qsTr("请扫描付款码"), true)
        return false
    }
    if (page.retailIdempotencyKey.length === 0)
        page.retailIdempotencyKey = newIdempotencyKey()
    const zel = Flow.controller(page)
    const member = page.retailMemberCode
    page.retailPaymentBusy = true
    const ok = zel.payZelRetailOrder(page.zelRetailStoreId(), Flow.itemsPayloadJson(page), member, member.length > 0,
                                     true, code, page.retailIdempotencyKey, page.retailRightsIdentity,
                                     page.retailRightsScannedCode, "")
    page.retailPaymentBusy = false
    return takePayAnswer(page, ok)
}

// The answer to a pay, or to the same pay sent again by the lookup: still unknown, refused, or an
// order that is settled, failed or awaited under its id.
function takePayAnswer(page, ok) {
    const zel = Flow.controller(page)
    if (Flow.paymentUnknown(page)) {
        // A payment code is good for one charge, and this one may have been used.
        page.retailPaymentInputText = ""
        // Its own words: a transport text would be turned into a plain failure.
        Flow.setMessage(page, Values.textOf(zel.errorMessage), true)
        return false
    }
    if (!ok) {
        Flow.setMessage(page, Flow.failureText(page, qsTr("线下收银付款失败")), true)
        return false
    }
    page.retailPaymentInputText = ""
    return takePaymentResult(page, page.parseJsonObjectText(zel.zelRetailPaymentJson, {}))
}

function takePaymentResult(page, result) {
    if (paymentIsSuccess(result)) {
        paymentSucceeded(page, result)
        return true
    }
    if (paymentIsFailed(result)) {
        paymentFailed(page, result)
        return false
    }
    page.retailPaymentOrderId = paymentOrderId(result)
    page.retailPaymentPollCount = 0
    if (page.retailPaymentOrderId.length > 0) {
        Flow.setMessage(page, qsTr("付款处理中，请稍候"), false)
        page.zelRetailPaymentPollTimer.restart()
    } else {
        Flow.setMessage(page, qsTr("付款已提交，请稍后查看订单"), false)
    }
    return true
}

function orderOf(result) {
    return objectOr(result.order) || objectOr(result.Order) || result
}

function statusOf(result) {
    return firstText(orderOf(result), ["payStatus", "status", "paymentStatus"]).toLowerCase()
}

function paymentIsSuccess(result) {
    if (result.paid === true)
        return true
    const status = statusOf(result)
    return status === "paid" || status === "success" || status === "succeeded"
}

function paymentIsFailed(result) {
    if (result.failed === true)
        return true
    const status = statusOf(result)
    return status === "failed" || status === "cancelled" || status === "closed"
}

function paymentOrderId(result) {
    return firstText(orderOf(result), ["id", "orderId", "orderNo", "OrderNo"])
}

function pollPayment(page) {
    if (page.retailPaymentBusy)
        return
    if (page.retailPaymentOrderId.length === 0) {
        page.zelRetailPaymentPollTimer.stop()
        return
    }
    page.retailPaymentPollCount += 1
    const zel = Flow.controller(page)
    page.retailPaymentBusy = true
    const ok = zel.pollZelRetailPayment(page.retailPaymentOrderId)
    page.retailPaymentBusy = false
    const last = page.retailPaymentPollCount >= page.retailPaymentPollLimit
    if (!ok) {
        if (last) {
            page.zelRetailPaymentPollTimer.stop()
            Flow.setMessage(page, Flow.failureText(page, qsTr("付款状态查询失败")), true)
        }
        return
    }
    const result = page.parseJsonObjectText(zel.zelRetailPaymentJson, {})
    if (paymentIsSuccess(result)) {
        paymentSucceeded(page, result)
    } else if (paymentIsFailed(result)) {
        paymentFailed(page, result)
    } else if (last) {
        page.zelRetailPaymentPollTimer.stop()
        Flow.setMessage(page, qsTr("付款仍在处理中，请稍后到订单列表查看"), false)
    }
}

function detailLine(label, result, centsKey, amountKey) {
    const cents = result[centsKey]
    if (typeof cents === "number" && cents > 0)
        return label + " ¥" + Values.formatCents(cents)
    const amount = Values.textOf(result[amountKey]).trim()
    if (amount.length > 0 && Number(amount) > 0)
        return label + " ¥" + amount
    return ""
}

function successDetailText(result) {
    const details = objectOr(result.result) || {}
    const rows = details.mode === "member"
            ? [[qsTr("消费"), "consumptionAmountCents", "consumptionAmount"],
               [qsTr("剩余余额"), "balanceCents", "balanceAmount"],
               [qsTr("本次优惠"), "savingsCents", "savingsAmount"]]
            : details.mode === "rights"
              ? [[qsTr("实付"), "paidAmountCents", "paidAmount"],
                 [qsTr("本次优惠"), "savingsCents", "savingsAmount"],
                 [qsTr("累计优惠"), "cumulativeSavingsCents", "cumulativeSavingsAmount"]]
              : []
    const lines = []
    for (let i = 0; i < rows.length; ++i) {
        const line = detailLine(rows[i][0], details, rows[i][1], rows[i][2])
        if (line.length > 0)
            lines.push(line)
    }
    const points = Number(details.points)
    if (isFinite(points) && points > 0)
        lines.push(qsTr("获得积分 %1").arg(points))
    return lines.join("\n")
}

// "支付成功" with the amount and "元"; alone when no amount is known, never a sum of nothing.
function successText(page) {
    const amount = page.retailPaymentSuccessAmountText
    return amount.length > 0 ? qsTr("支付成功") + amount + qsTr("元") : qsTr("支付成功")
}

function paymentSucceeded(page, result) {
    page.zelRetailPaymentPollTimer.stop()
    // The controller knows the amount of the order it heard of, also after a restart that left no
    // cart to price it by; the cart's own amount counts only when it knows none.
    const paid = Number(Flow.controller(page).zelRetailPaidAmountCents)
    const cents = paid > 0 ? paid : quoteAmountCents(page)
    page.retailPaymentSuccessAmountText = cents > 0 ? Values.formatCents(cents) : ""
    page.retailPaymentSuccessDetailText = successDetailText(result)
    const text = successText(page)
    page.retailClearCart()
    page.retailPaymentSuccessCountdown = 2
    page.retailPaymentSuccessPopup.open()
    Flow.setMessage(page, text, false)
    const feedback = page.feedback()
    if (page.settingsValue("zelRetailSpeechEnabled") === true && feedback)
        feedback.speakGroupBuy(text)
    if (page.orderTab === 3)
        page.refreshActiveOrdersWithLoading(page.orderQueryLoadingMessage(), 120)
}

function paymentFailed(page, result) {
    page.zelRetailPaymentPollTimer.stop()
    page.retailPaymentBusy = false
    page.retailPaymentOrderId = ""
    page.retailIdempotencyKey = ""
    const message = firstText(result, ["message", "errMsg", "errorMessage"])
    Flow.setMessage(page, message.length > 0 ? message : qsTr("线下零售付款失败"), true)
}

// The pay whose answer was lost is sent again, the same body under the same key: the platform
// answers a key it knows with that key's order and charges nothing again, and one it never received
// with a pay made now. Its answer is taken as a pay's; a lost one leaves the outcome unknown.
function lookUpPayment(page) {
    if (page.retailPaymentBusy || !Flow.paymentUnknown(page))
        return
    const zel = Flow.controller(page)
    page.retailPaymentBusy = true
    const ok = zel.lookUpZelRetailPayment()
    page.retailPaymentBusy = false
    takePayAnswer(page, ok)
}

// The cashier has checked that the customer was not charged; the checkout and its key stay.
function dismissUnknown(page) {
    if (!Flow.paymentUnknown(page))
        return false
    Flow.controller(page).dismissZelRetailPaymentUnknown()
    Flow.setMessage(page, qsTr("已核实顾客未扣款，可重新收款"), false)
    return true
}

// The confirm button: look up a pay whose answer was lost, poll an awaited order, else pay with
// the typed code or from the balance.
function confirm(page) {
    if (Flow.paymentUnknown(page)) {
        lookUpPayment(page)
        return
    }
    if (page.retailPaymentOrderId.length > 0) {
        pollPayment(page)
        return
    }
    const typed = page.retailPaymentInputText.trim()
    if (typed.length > 0 && typed !== page.retailMemberCode) {
        handleMemberOrPaymentCode(page, typed)
        return
    }
    page.retailPaymentInputText = ""
    submitPay(page, "")
}
