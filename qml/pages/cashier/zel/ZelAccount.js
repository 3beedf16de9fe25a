.pragma library
.import "../PageValues.js" as Values

// The store-platform account: password and WeChat sign-in, sign-out and the start announcement.
// Every function takes the cashier page; the page forwards to them by name. The platform's
// texts may carry spaces around them, so they are read trimmed.

function controller(page) {
    return page.zelController()
}

function openSheet(page) {
    const zel = controller(page)
    if (zel.zelAuthenticated)
        page.zelLoginAccountText = Values.textOf(zel.zelAccount).trim()
    else if (Values.textOf(zel.zelRememberedAccount).trim().length > 0)
        page.zelLoginAccountText = Values.textOf(zel.zelRememberedAccount).trim()
    page.zelLoginPasswordText = ""
    page.zelLoginMessage = ""
    page.zelLoginError = false
    page.zelAccountSheet.open()
}

// A failure changes nothing a screen reader follows (the sheet stays, the focus stays), so it
// is announced; a success closes the sheet and speaks for itself.
function setMessage(page, message, error) {
    page.zelLoginMessage = message
    page.zelLoginError = error === true
    if (page.zelLoginError)
        page.announce(message)
}

function announceSucceeded(page) {
    const text = qsTr("Zelmart服务启动成功")
    const feedback = page.feedback()
    if (feedback && !feedback.speakGroupBuy(text))
        feedback.speakSystem(text)
    // Background coupon verification in "system" mode starts shortly after the platform's start.
    if (!page.backgroundCouponVerifyStartupAnnounced && page.settingsValue("backgroundCouponVerifyMode") === "system") {
        const timer = page.backgroundCouponVerifyStartupTimer
        timer.interval = page.backgroundCouponVerifyAfterZelAnnouncementDelayMs
        timer.restart()
    }
}

// After a sign-in: the sheets close on the next turn so the success handling finishes first.
function finishSignIn(page, closeWechat) {
    if (controller(page).zelPasswordChangeRequired)
        page.showVisibleNotice(qsTr("当前Zelmart账号仍使用初始密码，请尽快进入后台修改"))
    Qt.callLater(function () {
        if (closeWechat)
            page.zelWechatLoginPopup.close()
        page.zelAccountSheet.close()
        if (orderListShown(page))
            page.refreshActiveOrdersWithLoading(page.orderQueryLoadingMessage(), 120)
    })
}

function submitLogin(page) {
    setMessage(page, qsTr("正在登录Zelmart"), false)
    const zel = controller(page)
    if (!zel.loginZel(page.zelLoginAccountText, page.zelLoginPasswordText)) {
        setMessage(page, page.friendlyError(zel.errorMessage, qsTr("Zelmart登录失败")), true)
        return false
    }
    page.zelLoginAccountText = Values.textOf(zel.zelAccount).trim()
    page.zelLoginPasswordText = ""
    setMessage(page, qsTr("Zelmart已登录"), false)
    announceSucceeded(page)
    finishSignIn(page, false)
    return true
}

function logout(page) {
    // Signing out clears the cart, and an awaited payment would lose its polling with it.
    if (page.retailPaymentLocked()) {
        page.showVisibleNotice(qsTr("请先完成当前付款"))
        setMessage(page, qsTr("请先完成当前付款"), true)
        return
    }
    const zel = controller(page)
    zel.logoutZel()
    if (zel.zelAuthenticated) {
        setMessage(page, Values.textOf(zel.errorMessage).trim(), true)
        return
    }
    page.zelLoginPasswordText = ""
    setMessage(page, qsTr("Zelmart已退出登录"), false)
}


function firstText(object, keys) {
    for (let i = 0; i < keys.length; ++i) {
        const text = Values.textOf(object[keys[i]]).trim()
        if (text.length > 0)
            return text
    }
    return ""
}

function startWechat(page) {
    page.zelWechatChallengeId = ""
    page.zelWechatQrText = ""
    page.zelWechatQrIsPicture = false
    page.zelWechatWaiting = false
    page.zelWechatLoginMessage = qsTr("正在获取微信登录二维码")
    const zel = controller(page)
    if (!zel.startZelWechatLogin()) {
        page.zelWechatLoginMessage = page.friendlyError(zel.errorMessage, qsTr("微信登录二维码获取失败"))
        return
    }
    const data = Values.parseObject(zel.zelWechatLoginJson)
    const challengeId = firstText(data, ["challengeId", "id"])
    let qrText = firstText(data, ["qrCode", "qrText", "qrUrl", "url"])
    const base64 = Values.textOf(data.qrBase64).trim()
    if (qrText.length === 0 && base64.length > 0)
        qrText = "data:image/png;base64," + base64
    if (challengeId.length === 0 || qrText.length === 0) {
        page.zelWechatLoginMessage = qsTr("微信登录二维码数据不完整，请重试")
        return
    }
    page.zelWechatChallengeId = challengeId
    page.zelWechatQrText = qrText
    page.zelWechatQrIsPicture = firstText(data, ["qrCode", "qrText", "qrUrl", "url"]).length === 0
    page.zelWechatLoginMessage = qsTr("请使用已绑定的平台微信扫码登录")
    page.zelWechatWaiting = true
    page.zelWechatLoginPopup.open()
}

// Only a live session counts as signed in: the platform's "success" or "logged_in" without
// one leaves the station signed out, so the popup keeps polling.
function pollWechat(page) {
    if (page.zelWechatChallengeId.length === 0)
        return
    const zel = controller(page)
    if (!zel.pollZelWechatLogin(page.zelWechatChallengeId)) {
        page.zelWechatLoginMessage = page.friendlyError(zel.errorMessage, qsTr("微信登录状态查询失败"))
        return
    }
    const data = Values.parseObject(zel.zelWechatLoginJson)
    const status = Values.textOf(data.status).trim().toLowerCase()
    if (zel.zelAuthenticated) {
        page.zelWechatLoginMessage = qsTr("Zelmart微信登录成功")
        page.zelWechatWaiting = false
        announceSucceeded(page)
        finishSignIn(page, true)
        return
    }
    if (status === "expired" || status === "cancelled" || status === "failed") {
        const message = Values.textOf(data.message).trim()
        page.zelWechatLoginMessage = message.length > 0 ? message : qsTr("二维码已失效，请重新获取")
        page.zelWechatWaiting = false
    }
}

// The host part of an "https://" address, lower-cased; empty for any other address and for one
// that carries user info, which could make a different host look like ours.
function httpsHost(text) {
    const match = /^https:\/\/([^\/?#]*)/i.exec(text)
    if (!match || match[1].indexOf("@") >= 0)
        return ""
    const authority = match[1].toLowerCase()
    if (authority.startsWith("["))
        return authority.slice(0, authority.indexOf("]") + 1)
    const colon = authority.indexOf(":")
    return colon >= 0 ? authority.slice(0, colon) : authority
}

// What the WeChat popup shows. An image is loaded only from the store platform's own host over
// https, or decoded from the Base64 picture the platform sent; any other text (a plain challenge,
// an address elsewhere) is drawn here as a QR code, so no other host sees the station.
function wechatQrSource(text, isPicture, platformHost) {
    if (text.length === 0)
        return ""
    if (isPicture && text.startsWith("data:image/"))
        return text
    const host = Values.textOf(platformHost).trim().toLowerCase()
    if (host.length > 0 && httpsHost(text) === host)
        return text
    return "image://qr/" + encodeURIComponent(text)
}

// The store-platform order list is on screen: kind 3 on the orders tab, or on the desktop
// collect tab's order panel.
function orderListShown(page) {
    return page.orderTab === 3 && (page.activeTab === 1 || (page.desktopMode && page.activeTab === 0))
}

// The platform's session ended: a product sale in progress is dropped and the collect tab goes
// back to quick payment.
function signedOut(page) {
    page.retailClearCart()
    page.desktopPaymentMode = 0
}

// Another store's cart and orders are not this one's.
function storeChanged(page) {
    page.retailClearCart()
    page.zelOrders = []
}

function pushReceived(page, refreshDelayMs) {
    if (orderListShown(page))
        page.scheduleActiveOrdersRefresh(refreshDelayMs)
}

// Start-up: one automatic sign-in per page life when both remember options are on.
// A counter sale kept in doubt is said once the first attempt has answered, or at once without one.
function scheduleAutoLogin(page) {
    const zel = controller(page)
    if (page.zelAutoLoginAttempted || zel.zelRememberAccount !== true || zel.zelRememberPassword !== true) {
        Qt.callLater(page.announceRetailKeptSaleAtStart)
        return
    }
    page.zelAutoLoginAttempted = true
    Qt.callLater(page.tryAutoLoginZel)
}

// A refusing platform is asked again by the retry timer until three attempts were made; the
// failures stay silent because nobody asked for this sign-in.
function tryAutoLogin(page) {
    const zel = controller(page)
    if (zel.zelRememberAccount !== true || zel.zelRememberPassword !== true)
        return
    page.zelAutoLoginAttempts += 1
    const signedIn = zel.autoLoginZel()
    // After the turn that shows the checkout the sign-in opened.
    Qt.callLater(page.announceRetailKeptSaleAtStart)
    if (signedIn) {
        page.zelStartupAnnouncementTimer.restart()
        if (orderListShown(page))
            page.refreshActiveOrdersWithLoading(page.orderQueryLoadingMessage(), 120)
        return
    }
    console.info("ZEL auto login failed: attempt=" + page.zelAutoLoginAttempts)
    if (page.zelAutoLoginAttempts < 3)
        page.zelAutoLoginRetryTimer.restart()
}

// The administration site with the session's token: the address lives only in this call, from
// the controller to the browser; the token in its fragment is never kept or logged.
function openAdminBackend(page) {
    const zel = controller(page)
    if (zel.zelAuthenticated !== true) {
        openSheet(page)
        return
    }
    const address = zel.zelAdminLoginUrl("/products")
    if (!address || String(address).length === 0) {
        page.showVisibleNotice(page.friendlyError(zel.errorMessage, qsTr("Zelmart后台入口获取失败")))
        return
    }
    const actions = page.fileActions()
    if (!actions || !actions.openUrl(address))
        page.showVisibleNotice(qsTr("无法打开Zelmart后台"))
}
