.pragma library

// The store-platform account: password and WeChat sign-in, sign-out and the start announcement.
// Every function takes the cashier page; the page forwards to them by name.

function controller(page) {
    return page.zelController()
}

function textOf(value) {
    return value === undefined || value === null ? "" : String(value).trim()
}

function openSheet(page) {
    const zel = controller(page)
    if (zel.zelAuthenticated)
        page.zelLoginAccountText = textOf(zel.zelAccount)
    else if (textOf(zel.zelRememberedAccount).length > 0)
        page.zelLoginAccountText = textOf(zel.zelRememberedAccount)
    page.zelLoginPasswordText = ""
    page.zelLoginMessage = ""
    page.zelLoginError = false
    page.zelAccountSheet.open()
}

function setMessage(page, message, error) {
    page.zelLoginMessage = message
    page.zelLoginError = error === true
}

function announceSucceeded(page) {
    const text = qsTr("Zelmart服务启动成功")
    const feedback = page.feedback()
    if (feedback && !feedback.speakGroupBuy(text))
        feedback.speakSystem(text)
}

// After a sign-in: the sheets close on the next turn so the success handling finishes first.
function finishSignIn(page, closeWechat) {
    if (controller(page).zelPasswordChangeRequired)
        page.showVisibleNotice(qsTr("当前Zelmart账号仍使用初始密码，请尽快进入后台修改"))
    Qt.callLater(function () {
        if (closeWechat)
            page.zelWechatLoginPopup.close()
        page.zelAccountSheet.close()
        if (page.orderTab === 3)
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
    page.zelLoginAccountText = textOf(zel.zelAccount)
    page.zelLoginPasswordText = ""
    setMessage(page, qsTr("Zelmart已登录"), false)
    announceSucceeded(page)
    finishSignIn(page, false)
    return true
}

function logout(page) {
    const zel = controller(page)
    zel.logoutZel()
    if (zel.zelAuthenticated) {
        setMessage(page, textOf(zel.errorMessage), true)
        return
    }
    page.zelLoginPasswordText = ""
    setMessage(page, qsTr("Zelmart已退出登录"), false)
}

function parseObject(text) {
    try {
        const value = JSON.parse(text)
        return value && typeof value === "object" && !Array.isArray(value) ? value : {}
    } catch (e) {
        return {}
    }
}

function firstText(object, keys) {
    for (let i = 0; i < keys.length; ++i) {
        const text = textOf(object[keys[i]])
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
    const data = parseObject(zel.zelWechatLoginJson)
    const challengeId = firstText(data, ["challengeId", "id"])
    let qrText = firstText(data, ["qrCode", "qrText", "qrUrl", "url"])
    const base64 = textOf(data.qrBase64)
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
    const data = parseObject(zel.zelWechatLoginJson)
    const status = textOf(data.status).toLowerCase()
    if (zel.zelAuthenticated) {
        page.zelWechatLoginMessage = qsTr("Zelmart微信登录成功")
        page.zelWechatWaiting = false
        announceSucceeded(page)
        finishSignIn(page, true)
        return
    }
    if (status === "expired" || status === "cancelled" || status === "failed") {
        const message = textOf(data.message)
        page.zelWechatLoginMessage = message.length > 0 ? message : qsTr("二维码已失效，请重新获取")
        page.zelWechatWaiting = false
    }
}

// What the WeChat popup shows: the picture the platform sent as Base64, else the text drawn as
// a QR code here. A server-given address is never fetched, so no other host sees the station.
function wechatQrSource(text, isPicture) {
    if (text.length === 0)
        return ""
    if (isPicture && text.startsWith("data:image/"))
        return text
    return "image://qr/" + encodeURIComponent(text)
}
