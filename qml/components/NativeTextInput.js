.pragma library

// The native text overlay protocol shared by StandardTextField and the page's
// binder: `s` is the item holding the nativeInput*/lastNative* state, `bridge`
// the androidAccessibilityInput object.

function colorText(value) {
    return value === undefined || value === null ? "" : String(value)
}

function makeKey(prefix) {
    return prefix + Date.now() + "_" + Math.floor(Math.random() * 1000000000)
}

// Keyboard kind: an explicit kind of 0 or more wins; otherwise derived from the hints.
function resolvedKind(explicitKind, hints) {
    if (explicitKind >= 0)
        return explicitKind
    if (hints & Qt.ImhDigitsOnly)
        return 1
    if (hints & Qt.ImhFormattedNumbersOnly)
        return 2
    if (hints & Qt.ImhPreferLatin)
        return 3
    return 0
}

function itemTreeVisible(item) {
    for (let it = item; it; it = it.parent) {
        if (it.visible === false)
            return false
    }
    return true
}

function itemTreeEnabled(item) {
    for (let it = item; it; it = it.parent) {
        if (it.enabled === false)
            return false
    }
    return true
}

// Native inputs are placed in device pixels. The caller reads its item's `Screen.devicePixelRatio`:
// a script library cannot reach attached properties.
function pixelScale(ratio) {
    return ratio > 0 ? ratio : 1
}

function forget(s) {
    s.nativeInputCreated = false
    s.nativeInputWasActive = false
    s.lastNativeX = -999999
    s.lastNativeY = -999999
    s.lastNativeWidth = -1
    s.lastNativeHeight = -1
}

function forgetAll(s) {
    forget(s)
    s.lastNativeHint = ""
    s.lastNativeValue = ""
    s.lastNativePassword = false
    s.lastNativeKind = -999
    s.lastNativeTextColor = ""
    s.lastNativeHintColor = ""
    s.lastNativeBackgroundColor = ""
    s.lastNativeBorderColor = ""
    s.lastNativeFocusBorderColor = ""
}

function hide(s, bridge, forgetEverything) {
    if (s.nativeInputCreated && bridge && s.nativeInputKey.length > 0)
        bridge.hideNativeTextInput(s.nativeInputKey)
    if (forgetEverything)
        forgetAll(s)
    else
        forget(s)
}

// v: { x, y, width, height, hint, value, password, kind, textColor, hintColor, backgroundColor, borderColor, focusBorderColor }
function update(s, bridge, v) {
    if (s.nativeInputCreated && s.lastNativeX === v.x && s.lastNativeY === v.y && s.lastNativeWidth === v.width
            && s.lastNativeHeight === v.height && s.lastNativeHint === v.hint && s.lastNativeValue === v.value
            && s.lastNativePassword === v.password && s.lastNativeKind === v.kind
            && s.lastNativeTextColor === v.textColor && s.lastNativeHintColor === v.hintColor
            && s.lastNativeBackgroundColor === v.backgroundColor && s.lastNativeBorderColor === v.borderColor
            && s.lastNativeFocusBorderColor === v.focusBorderColor)
        return
    bridge.updateNativeTextInput(s.nativeInputKey, v.x, v.y, v.width, v.height, v.hint, v.value, v.password, v.kind,
                                 true, v.textColor, v.hintColor, v.backgroundColor, v.borderColor, v.focusBorderColor)
    s.lastNativeX = v.x
    s.lastNativeY = v.y
    s.lastNativeWidth = v.width
    s.lastNativeHeight = v.height
    s.lastNativeHint = v.hint
    s.lastNativeValue = v.value
    s.lastNativePassword = v.password
    s.lastNativeKind = v.kind
    s.lastNativeTextColor = v.textColor
    s.lastNativeHintColor = v.hintColor
    s.lastNativeBackgroundColor = v.backgroundColor
    s.lastNativeBorderColor = v.borderColor
    s.lastNativeFocusBorderColor = v.focusBorderColor
    s.nativeInputCreated = true
}

// Reads the overlay back. Returns { text (undefined when unchanged), focusGained, focusLost, submitted }.
function sync(s, bridge, currentText) {
    const result = { text: undefined, focusGained: false, focusLost: false, submitted: false }
    const value = String(bridge.nativeTextInputValue(s.nativeInputKey))
    if (value !== currentText)
        result.text = value
    const active = !!bridge.nativeTextInputActive(s.nativeInputKey)
    result.focusGained = active && !s.nativeInputWasActive
    result.focusLost = !active && s.nativeInputWasActive
    s.nativeInputWasActive = active
    const submits = Number(bridge.nativeTextInputSubmitCount(s.nativeInputKey))
    if (submits !== s.nativeInputLastSubmitCount) {
        s.nativeInputLastSubmitCount = submits
        result.submitted = true
    }
    return result
}
