.pragma library
.import "PageValues.js" as Values

// The mine tab's account side: saved merchant accounts, the reloads after an account change,
// the page's reactions to the login controller and the cashier logout.

function loggedInMasterAccount(page) {
    const login = page.loginControllerObject()
    const account = login ? Values.textOf(login.account).trim() : ""
    return account.length > 0 && account.indexOf("@") < 0
}

// Records read tolerantly: a missing field is empty text, a missing mark false.
function savedAccountRecords(page) {
    const login = page.loginControllerObject()
    return Values.parseArray(login ? login.savedAccountsJson : "").map(function (record) {
        const entry = record && typeof record === "object" ? record : {}
        return {
            id: Values.textOf(entry.id),
            account: Values.textOf(entry.account),
            remark: Values.textOf(entry.remark),
            current: entry.current === true
        }
    })
}

function savedAccountSummary(page) {
    const count = savedAccountRecords(page).length
    return count > 0 ? qsTr("已保存 ") + count + qsTr(" 个账号") : qsTr("添加或切换账号")
}

function afterAccountChanged(page) {
    const settings = page.settingsObject()
    if (settings)
        settings.reload()
    const login = page.loginControllerObject()
    if (login)
        login.loadUserInfo()
    page.loadPaymentTerminals()
    page.refreshGroupBuyInfo()
    page.scheduleActiveOrdersRefresh(page.accountChangeOrdersRefreshDelayMs)
}

function openAccountManagement(page) {
    if (!page.requireMineLogin("accountManagement"))
        return
    page.requestSecurityVerification(qsTr("进入账号管理"), qsTr("验证通过后可以添加、切换或删除已保存账号。"),
                                     function () {
                                         page.accountManageMessage = ""
                                         page.accountManageError = false
                                         page.resetAccountManagePasswordInput()
                                         const security = page.securityControllerObject()
                                         if (security)
                                             security.refreshAvailability()
                                         page.accountSheet.open()
                                     })
}

function setAccountManageMessage(page, message, isError) {
    const text = Values.textOf(message)
    // The colour and role are right by the time the text shows.
    page.accountManageError = isError === true
    page.accountManageMessage = text
    if (text.length > 0)
        Qt.callLater(function () { page.announce(text) })
}

function failureText(page, fallback) {
    const login = page.loginControllerObject()
    const text = login ? Values.textOf(login.accountActionMessage) : ""
    return text.length > 0 ? text : fallback
}

function switchManagedAccount(page, accountId) {
    const login = page.loginControllerObject()
    if (login && login.switchSavedAccount(Values.textOf(accountId))) {
        page.afterAccountChanged()
        page.setAccountManageMessage(qsTr("账号已切换"), false)
        return
    }
    page.setAccountManageMessage(failureText(page, qsTr("账号切换失败")), true)
}

function removeManagedAccount(page, accountId) {
    const login = page.loginControllerObject()
    if (login && login.removeSavedAccount(Values.textOf(accountId))) {
        page.setAccountManageMessage(qsTr("账号已删除"), false)
        return
    }
    page.setAccountManageMessage(failureText(page, qsTr("账号删除失败")), true)
}

function saveManagedAccount(page) {
    const login = page.loginControllerObject()
    if (login && login.addSavedAccount(page.accountManageUsername, page.accountManagePassword,
                                       page.accountManageRemark)) {
        page.accountManageUsername = ""
        page.accountManagePassword = ""
        page.accountManageRemark = ""
        page.afterAccountChanged()
        page.setAccountManageMessage(qsTr("账号已保存并切换"), false)
        return
    }
    page.setAccountManageMessage(failureText(page, qsTr("账号保存失败")), true)
}

function logoutCurrentAccount(page, source) {
    const login = page.loginControllerObject()
    console.info("Logout requested source=" + (source ? String(source) : "unknown") + " authenticated="
                 + (login !== null && login.authenticated === true))
    if (!page.loggedIn()) {
        page.requireMineLogin("logout")
        return
    }
    login.logout()
    if (page.windowsPlatform && login.authenticated === true) {
        page.showVisibleNotice(Values.textOf(login.errorMessage), true)
        return
    }
    if (page.androidPlatform)
        page.activeTab = 0
}

// The login controller's signals.
function accountChanged(page) {
    if (!page.windowsPlatform && page.loggedIn())
        reloadForAccount(page)
}

// The order lists' half (date range, order tab, refresh, emptying) is the order queries' own.
function authenticatedChanged(page) {
    if (page.loggedIn()) {
        const settings = page.settingsObject()
        if (settings)
            settings.reload()
        page.activeTab = 0
        // The collect tab's own refresh may have replaced the order queries' settle delay.
        if (page.desktopMode)
            page.scheduleActiveOrdersRefresh(page.orderSettleRefreshDelayMs)
        Qt.callLater(function () { page.requestUpdateCheck(false) })
        restartVoiceStartup(page)
    } else {
        page.endSessionPayments()
        page.syncAndroidUnattendedKeepScreenOn()
        page.resetAndroidSmartScannerMonitor()
        // The last notice was the session's: it does not stay over the login screen.
        page.transientNoticeTimer.stop()
        page.transientNoticePopup.close()
    }
    page.loadPaymentTerminals()
}

function sessionIdentityChanged(page) {
    page.endSessionPayments()
    if (page.windowsPlatform)
        reloadForAccount(page)
}

// Another account on the station: its settings, its terminals, and voice payment when it listens.
function reloadForAccount(page) {
    const settings = page.settingsObject()
    if (settings)
        settings.reload()
    page.loadPaymentTerminals()
    restartVoiceStartup(page)
}

function sessionRestored(page) {
    page.showVisibleNotice(qsTr("服务器连接成功"), true)
    page.afterAccountChanged()
}

// The voice flows own the timer; a page made without them starts nothing.
function restartVoiceStartup(page) {
    const timer = page.aiVoiceStartupTimer
    if (timer && page.settingsValue("aiVoicePaymentEnabled") === true)
        timer.restart()
}

// The log controller's upload results.
function logUploadMessageChanged(page, message) {
    const text = Values.textOf(message)
    if (text.length > 0)
        page.logShareMessage = text
}

