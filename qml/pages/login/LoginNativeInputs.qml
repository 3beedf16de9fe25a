import QtQuick
import MerloApp
import "../../components/NativeTextInput.js" as NativeTextInput

// The Android native text inputs laid over the login fields, and the screen-reader
// touch mode. Everything here is inert off Android.
Item {
    id: binder

    // The fields the inputs lie over; the inputs take their colours.
    required property LoginTextField accountField
    required property LoginTextField passwordField
    // The login controller the typed account and password go to; null without one.
    required property var login
    // The screen has been laid out; nothing is placed before.
    property bool ready: false
    // In touch mode a tap only focuses a field; the bridge's answer wins over this start value.
    property bool touchMode: false
    // What the program publishes for the touch mode, for a bridge that cannot tell.
    property bool publishedTouchMode: false
    property bool active: false
    property int accountSubmitCount: 0
    property int passwordSubmitCount: 0
    property bool _updateQueued: false

    // Enter in the native account input.
    signal accountSubmitted
    // Enter in the native password input while no login runs.
    signal passwordSubmitted

    function bridge() {
        return AppPlatform.textInputBridge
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
        return NativeTextInput.pixelScale(binder.Screen.devicePixelRatio)
    }

    function controllerText(name) {
        return login && login[name] ? String(login[name]) : ""
    }

    function placeField(key, field, hint, value, password) {
        const scale = pixelScale()
        const topLeft = field.mapToItem(null, 0, 0)
        bridge().updateNativeTextInput(key, Math.round(topLeft.x * scale), Math.round(topLeft.y * scale),
                                       Math.round(field.width * scale), Math.round(field.height * scale), hint, value,
                                       password, 3, true, NativeTextInput.colorText(field.textColor),
                                       NativeTextInput.colorText(field.fieldPlaceholderColor),
                                       NativeTextInput.colorText(field.fieldBackgroundColor),
                                       NativeTextInput.colorText(field.fieldBorderColor),
                                       NativeTextInput.colorText(AppTheme.primary))
    }

    function update() {
        _updateQueued = false
        if (!ready)
            return
        if (!supported() || !visible || accountField.width <= 0 || passwordField.width <= 0) {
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
        if (!active || !b || !login)
            return
        login.account = String(b.nativeTextInputValue("loginAccount"))
        login.password = String(b.nativeTextInputValue("loginPassword"))
        const accountSubmits = Number(b.nativeTextInputSubmitCount("loginAccount"))
        if (accountSubmits !== accountSubmitCount) {
            accountSubmitCount = accountSubmits
            accountSubmitted()
        }
        const passwordSubmits = Number(b.nativeTextInputSubmitCount("loginPassword"))
        if (passwordSubmits !== passwordSubmitCount) {
            passwordSubmitCount = passwordSubmits
            if (!login.busy)
                passwordSubmitted()
        }
    }

    // A field focused in touch mode without being activated keeps the keyboard down.
    function hideKeyboardForFocusOnly(field) {
        Qt.callLater(function () {
            if (field.activeFocus && !field.editingActivated)
                AppPlatform.inputMethod.hide()
        })
    }

    function fieldFocusChanged(field) {
        if (!touchMode)
            return
        if (field.activeFocus && !field.editingActivated)
            hideKeyboardForFocusOnly(field)
        else if (!field.activeFocus)
            field.editingActivated = false
    }

    Component.onDestruction: hide()

    Timer {
        interval: 250
        repeat: true
        running: AppPlatform.android && binder.visible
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
                binder.touchMode = b.screenReaderTouchModeActive() === true
            else
                binder.touchMode = binder.publishedTouchMode
        }
    }

    // In touch mode a focused field counts as activated once the keyboard is up.
    Timer {
        interval: 120
        repeat: true
        running: binder.touchMode && (binder.accountField.activeFocus || binder.passwordField.activeFocus)
        onTriggered: {
            if (!AppPlatform.inputMethod.visible)
                return
            if (binder.accountField.activeFocus)
                binder.accountField.editingActivated = true
            if (binder.passwordField.activeFocus)
                binder.passwordField.editingActivated = true
        }
    }
}
