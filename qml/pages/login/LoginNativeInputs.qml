import QtQuick
import MerloApp

// The Android native text inputs laid over the login fields, and the screen-reader
// touch mode. Everything here is inert off Android.
Item {
    id: binder

    required property Item page
    required property Item accountField
    required property Item passwordField
    property bool active: false
    property int accountSubmitCount: 0
    property int passwordSubmitCount: 0
    property bool _updateQueued: false

    function bridge() {
        return AppPlatform.android && typeof androidAccessibilityInput !== "undefined" && androidAccessibilityInput
                ? androidAccessibilityInput : null
    }

    function supported() {
        return bridge() !== null
    }

    function forceAsciiKeyboard() {
        const b = bridge()
        if (b)
            b.forceAsciiKeyboard()
    }

    function pixelScale() {
        const window = page.Window.window
        const ratio = window ? window.devicePixelRatio : 1
        return ratio > 0 ? ratio : 1
    }

    function colorText(value) {
        return value === undefined || value === null ? "" : String(value)
    }

    function controllerText(name) {
        return typeof loginController !== "undefined" && loginController && loginController[name]
                ? String(loginController[name]) : ""
    }

    function placeField(key, field, hint, value, password) {
        const scale = pixelScale()
        const topLeft = field.mapToItem(null, 0, 0)
        bridge().updateNativeTextInput(key, Math.round(topLeft.x * scale), Math.round(topLeft.y * scale),
                                       Math.round(field.width * scale), Math.round(field.height * scale), hint, value,
                                       password, 3, true, colorText(page.primaryTextColor),
                                       colorText(page.placeholderColor), colorText(page.surfaceColor),
                                       colorText(page.fieldBorderColor), colorText(AppTheme.primary))
    }

    function update() {
        _updateQueued = false
        if (!page.nativeLoginPageReady)
            return
        if (!supported() || !page.visible || accountField.width <= 0 || passwordField.width <= 0) {
            hide()
            return
        }
        placeField("loginAccount", accountField, qsTr("用户名"), controllerText("account"), false)
        placeField("loginPassword", passwordField, qsTr("密码"), controllerText("password"), true)
        if (!active) {
            accountSubmitCount = Number(bridge().nativeTextInputSubmitCount("loginAccount"))
            passwordSubmitCount = Number(bridge().nativeTextInputSubmitCount("loginPassword"))
        }
        active = true
        sync()
    }

    function requestUpdate() {
        if (!AppPlatform.android || _updateQueued)
            return
        _updateQueued = true
        Qt.callLater(update)
    }

    function hide() {
        const b = bridge()
        if (b) {
            b.hideNativeTextInput("loginAccount")
            b.hideNativeTextInput("loginPassword")
        }
        active = false
    }

    function focusInput(key) {
        const b = bridge()
        if (b)
            b.focusNativeTextInput(key)
    }

    function sync() {
        const b = bridge()
        if (!active || !b || typeof loginController === "undefined" || !loginController)
            return
        loginController.account = String(b.nativeTextInputValue("loginAccount"))
        loginController.password = String(b.nativeTextInputValue("loginPassword"))
        const accountSubmits = Number(b.nativeTextInputSubmitCount("loginAccount"))
        if (accountSubmits !== accountSubmitCount) {
            accountSubmitCount = accountSubmits
            page.activatePasswordField()
        }
        const passwordSubmits = Number(b.nativeTextInputSubmitCount("loginPassword"))
        if (passwordSubmits !== passwordSubmitCount) {
            passwordSubmitCount = passwordSubmits
            if (!loginController.busy)
                page.submitLogin()
        }
    }

    function fieldFocusChanged(field) {
        if (!page.liveScreenReaderTouchMode)
            return
        if (field.activeFocus && !field.editingActivated)
            page.hideKeyboardForFocusOnly(field)
        else if (!field.activeFocus)
            field.editingActivated = false
    }

    Component.onDestruction: hide()

    Timer {
        interval: 250
        repeat: true
        running: AppPlatform.android && binder.page.visible
        onTriggered: binder.update()
    }

    Timer {
        interval: 250
        repeat: true
        triggeredOnStart: true
        running: AppPlatform.android
        onTriggered: {
            const b = binder.bridge()
            if (b && typeof b.screenReaderTouchModeActive === "function")
                binder.page.liveScreenReaderTouchMode = b.screenReaderTouchModeActive() === true
            else
                binder.page.liveScreenReaderTouchMode = typeof screenReaderTouchMode !== "undefined"
                        && screenReaderTouchMode === true
        }
    }

    // In touch mode a focused field counts as activated once the keyboard is up.
    Timer {
        interval: 120
        repeat: true
        running: binder.page.liveScreenReaderTouchMode
                 && (binder.accountField.activeFocus || binder.passwordField.activeFocus)
        onTriggered: {
            if (!Qt.inputMethod.visible)
                return
            if (binder.accountField.activeFocus)
                binder.accountField.editingActivated = true
            if (binder.passwordField.activeFocus)
                binder.passwordField.editingActivated = true
        }
    }
}
