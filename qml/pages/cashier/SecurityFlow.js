.pragma library
.import "PageValues.js" as Values

// Bodies of the page's identity check before sensitive actions and of the
// password change. `page` is the cashier page root; the login and security
// controllers come from page.securityServices().
//
// Every request gets a new tag, and a system verification remembers the tag of
// the request that started it: a result that arrives after a newer request
// replaced that one runs nothing, so a check prompted for one reason can never
// complete another action.

const passwordHint = "，请输入当前登录账号密码验证。"

function login(page) {
    return page.securityServices().login
}

function security(page) {
    return page.securityServices().security
}

function dialogOpen(page) {
    return page.securityDialog.isOpen
}

function accountName(page) {
    const controller = login(page)
    return controller ? Values.textOf(controller.account) : ""
}

// Focus back on the password and say what went wrong, once the dialog shows the field.
function focusPasswordLater(page) {
    Qt.callLater(function () {
        const field = page.securityPasswordField
        if (field && field.visible)
            field.forceActiveFocus(Qt.OtherFocusReason)
        page.announce(page.securityMessage)
    })
}

function usePassword(page, reasonText) {
    page.securityPasswordRequired = true
    page.securityMessage = (reasonText.length > 0 ? reasonText : "系统验证失败") + passwordHint
    page.securityError = true
}

function currentAccountBiometricEnabled(page) {
    const controller = security(page)
    if (!controller)
        return false
    // Read so that bindings calling this are evaluated again when the switch changes.
    void controller.biometricEnabled
    return controller.biometricEnabledForAccount(accountName(page)) === true
}

function request(page, reason, detail, callback) {
    const reasonText = Values.textOf(reason)
    page.securityReason = reasonText.length > 0 ? reasonText : "请验证身份"
    page.securityDetail = Values.textOf(detail)
    page.resetSecurityPasswordInput()
    page.securityMessage = ""
    page.securityError = false
    page.securityVerifiedCallback = typeof callback === "function" ? callback : null
    page.securityCheckTag += 1
    const tag = page.securityCheckTag
    if (currentAccountBiometricEnabled(page)) {
        page.securityPasswordRequired = false
        page.securityMessage = "正在打开系统验证"
        page.securityDialog.open()
        const controller = security(page)
        if (controller.startBiometricVerification(page.securityReason, accountName(page)) === true) {
            page.securitySystemCheckTag = tag
            return
        }
        usePassword(page, Values.textOf(controller.errorMessage))
        focusPasswordLater(page)
        return
    }
    page.securityPasswordRequired = true
    page.securityMessage = "客户端未开启系统生物验证" + passwordHint
    page.securityDialog.open()
}

function complete(page) {
    const action = page.securityVerifiedCallback
    const tag = page.securityCheckTag
    page.securityVerifiedCallback = null
    page.resetSecurityPasswordInput()
    // The action first: a sheet it opens takes the keyboard from the check itself. Closed first, the
    // check would hand it to the page for a moment, to a control the action may then hide.
    if (typeof action === "function")
        action()
    // An action that asked for a check of its own keeps the dialog for it.
    if (page.securityCheckTag === tag)
        page.securityDialog.close()
}

function verifyPassword(page) {
    // Return in the read-only field while the check runs: that check answers.
    if (page.securityDialog.item && (page.securityDialog.item.loginBusy || page.securityDialog.item.systemBusy))
        return
    if (!page.securityPasswordRequired) {
        page.securityDialog.close()
        return
    }
    const controller = login(page)
    if (controller && controller.verifyCurrentPassword(page.securityPasswordText) === true) {
        complete(page)
        return
    }
    const error = controller ? Values.textOf(controller.errorMessage) : ""
    page.securityMessage = error.length > 0 ? error : "密码验证失败"
    page.securityError = true
    focusPasswordLater(page)
}

function handleFinished(page, operation, success, message) {
    const resolved = Values.textOf(message)
    if (operation === "verify") {
        const startedBy = page.securitySystemCheckTag
        page.securitySystemCheckTag = 0
        if (startedBy !== page.securityCheckTag) {
            console.info("Security verification result ignored: replaced=true success=" + (success === true))
            return
        }
        if (page.securityVerifiedCallback === null && !dialogOpen(page))
            return
        if (success === true) {
            complete(page)
            return
        }
        usePassword(page, resolved)
        if (!dialogOpen(page))
            page.securityDialog.open()
        focusPasswordLater(page)
        return
    }
    if (operation === "enable") {
        if (success === true)
            page.setAccountManageMessage("系统生物验证已开启", false)
        else
            page.setAccountManageMessage(resolved.length > 0 ? resolved : "系统生物验证开启失败", true)
    }
}

function toggleAccountBiometric(page) {
    const controller = security(page)
    if (!controller)
        return
    if (currentAccountBiometricEnabled(page)) {
        controller.disableBiometricForAccount(accountName(page))
        page.setAccountManageMessage("系统生物验证已关闭", false)
        return
    }
    page.setAccountManageMessage("正在打开系统验证", false)
    if (controller.startEnableBiometricWithVerification(accountName(page)) === true)
        return
    const error = Values.textOf(controller.errorMessage)
    page.setAccountManageMessage(error.length > 0 ? error : "系统生物验证开启失败", true)
}

function hideNativePasswordInput(field) {
    if (field && typeof field.hideNativeInput === "function")
        field.hideNativeInput()
}

// The refund dialogs that wait on this check with a pending flag of their own.
function pendingRefundDialogs(page) {
    return [page.groupRefundDialog.item, page.desktopRefundDialog.item].filter(function (refund) {
        return !!refund && refund.verificationPending === true
    })
}

// Closing the dialog by any way: a pending refund dialog's own check is called off with the action.
function dialogAboutToHide(page) {
    if (page.securityVerifiedCallback === null)
        return
    const pending = pendingRefundDialogs(page)
    for (let i = 0; i < pending.length; ++i)
        pending[i].cancelVerification()
    if (pending.length > 0)
        page.securityVerifiedCallback = null
}

function dialogClosed(page) {
    const controller = security(page)
    // A running system verification keeps its action: its result may still run it.
    if (!(controller && controller.biometricBusy === true))
        page.securityVerifiedCallback = null
    page.resetSecurityPasswordInput()
}

function cancelDialog(page) {
    const pending = pendingRefundDialogs(page)
    for (let i = 0; i < pending.length; ++i)
        pending[i].cancelVerification()
    page.securityVerifiedCallback = null
    page.securityDialog.close()
}

// A spoken settings change is written and saved at once: only after a check that names it, as
// opening the settings sheet asks for one; a cancelled check leaves every setting as it was.
function confirmVoiceSettingsCommand(page, text) {
    if (!page.requireMineLogin("voiceSettings"))
        return
    page.requestSecurityVerification("语音修改设置", text, function () {
        const assistant = page.voiceAssistant()
        if (assistant)
            assistant.applySettingsCommand(text)
    })
}

function openChangePassword(page) {
    if (!page.requireMineLogin("changePassword"))
        return
    clearChangePassword(page)
    page.changePasswordDialog.open()
}

// The password texts never outlive the dialog.
function clearChangePassword(page) {
    page.changePasswordOldText = ""
    page.changePasswordNewText = ""
    page.changePasswordConfirmText = ""
    page.changePasswordMessage = ""
}

function submitChangePassword(page) {
    if (page.changePasswordNewText !== page.changePasswordConfirmText) {
        page.changePasswordMessage = "两次输入的密码不一致"
        return
    }
    const controller = login(page)
    if (controller && controller.changePassword(page.changePasswordOldText, page.changePasswordNewText) === true) {
        page.changePasswordOldText = ""
        page.changePasswordNewText = ""
        page.changePasswordConfirmText = ""
        page.changePasswordMessage = "修改成功"
        page.changePasswordCloseTimer.restart()
        return
    }
    const error = controller ? Values.textOf(controller.errorMessage) : ""
    page.changePasswordMessage = error.length > 0 ? error : "修改密码失败"
}

function resetSecurityPasswordInput(page) {
    page.securityPasswordText = ""
    page.hideNativePasswordInput(page.securityPasswordField)
}

function resetAccountManagePasswordInput(page) {
    page.accountManagePassword = ""
    page.hideNativePasswordInput(page.accountManagePasswordField)
}
