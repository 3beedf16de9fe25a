import QtQuick
import MerloApp
import "../../components/NativeTextInput.js" as NativeTextInput

// Lays an Android native text field over `target` and mirrors it both ways:
// position, size, hint, text, keyboard kind and colours go out, typed text,
// submits and focus loss come back. Off Android there is no bridge and it does nothing.
Item {
    id: binder

    required property CashierPage page
    property var target: null
    property string label: ""
    property bool password: target !== null && target !== undefined && target.echoMode === TextInput.Password
    property int inputKind: -1
    property color textColor: page ? page.primaryTextColor : "#111111"
    property color hintColor: page ? page.mutedTextColor : "#777777"
    property color backgroundColor: page ? page.surfaceColor : "#ffffff"
    property color borderColor: page ? page.borderColor : "#f0ded0"
    property color focusBorderColor: "#7cc35f"
    property bool active: true
    property bool nativeInputBlocked: page !== null && (page.modalNativeTextInputBlocked
                                                        || (page.windowsPlatform && page.desktopNativeTextInputBlocked))

    property string nativeInputKey: ""
    property bool nativeInputCreated: false
    property bool nativeInputWasActive: false
    property int nativeInputLastSubmitCount: 0
    property int lastNativeX: -999999
    property int lastNativeY: -999999
    property int lastNativeWidth: -1
    property int lastNativeHeight: -1
    property string lastNativeHint: ""
    property string lastNativeValue: ""
    property bool lastNativePassword: false
    property int lastNativeKind: -999
    property string lastNativeTextColor: ""
    property string lastNativeHintColor: ""
    property string lastNativeBackgroundColor: ""
    property string lastNativeBorderColor: ""
    property string lastNativeFocusBorderColor: ""
    property bool _updateQueued: false

    signal nativeTextEdited(string value)
    signal nativeAccepted
    signal nativeEditingFinished(string value)

    function nativeInputBridge() {
        return page.androidNativePlatform ? page.accessibilityBridge() : null
    }
    function nativeInputAvailable() { return nativeInputBridge() !== null && !!target }
    function ensureNativeInputKey() {
        if (nativeInputKey.length === 0)
            nativeInputKey = NativeTextInput.makeKey("cashierNativeTextField_")
    }
    function nativePixelScale() { return NativeTextInput.pixelScale(binder) }
    function resolvedInputKind() { return NativeTextInput.resolvedKind(inputKind, target ? target.inputMethodHints : 0) }
    function itemTreeVisible(item) { return NativeTextInput.itemTreeVisible(item) }
    function itemTreeEnabled(item) { return NativeTextInput.itemTreeEnabled(item) }
    function colorText(value) { return NativeTextInput.colorText(value) }

    function shouldShowNativeInput() {
        return !nativeInputBlocked && active && nativeInputAvailable() && itemTreeVisible(target)
                && itemTreeEnabled(target) && target.width > 0 && target.height > 0
    }

    function hideNativeInput() {
        const bridge = nativeInputBridge()
        NativeTextInput.hide(binder, target ? bridge : null, false)
    }

    function updateNativeInput() {
        _updateQueued = false
        const bridge = nativeInputBridge()
        if (!bridge || !target) {
            hideNativeInput()
            return
        }
        ensureNativeInputKey()
        if (!shouldShowNativeInput()) {
            hideNativeInput()
            return
        }
        const scale = nativePixelScale()
        const topLeft = target.mapToItem(null, 0, 0)
        const placeholder = target.placeholderText !== undefined && target.placeholderText !== null
                ? String(target.placeholderText) : ""
        NativeTextInput.update(binder, bridge, {
            x: Math.round(topLeft.x * scale), y: Math.round(topLeft.y * scale),
            width: Math.round(target.width * scale), height: Math.round(target.height * scale),
            hint: label.length > 0 ? label : placeholder,
            value: target.text !== undefined && target.text !== null ? String(target.text) : "",
            password: password, kind: resolvedInputKind(),
            textColor: colorText(textColor), hintColor: colorText(hintColor),
            backgroundColor: colorText(backgroundColor), borderColor: colorText(borderColor),
            focusBorderColor: colorText(focusBorderColor)
        })
    }

    function focusNativeInput() {
        const bridge = nativeInputBridge()
        if (nativeInputCreated && bridge && target && nativeInputKey.length > 0)
            bridge.focusNativeTextInput(nativeInputKey)
    }

    function syncNativeInput() {
        const bridge = nativeInputBridge()
        if (!nativeInputCreated || !bridge || !target || nativeInputKey.length === 0)
            return
        const seen = NativeTextInput.sync(binder, bridge, String(target.text))
        if (seen.text !== undefined) {
            target.text = seen.text
            nativeTextEdited(seen.text)
        }
        if (seen.focusGained)
            page.keepSettingsControlVisible(target)
        if (seen.focusLost)
            nativeEditingFinished(String(target.text))
        if (seen.submitted)
            nativeAccepted()
    }

    function requestNativeUpdate() {
        if (_updateQueued)
            return
        _updateQueued = true
        Qt.callLater(updateNativeInput)
    }

    visible: false
    width: 0
    height: 0
    Accessible.ignored: true

    onActiveChanged: requestNativeUpdate()
    onNativeInputBlockedChanged: requestNativeUpdate()
    Component.onCompleted: requestNativeUpdate()
    Component.onDestruction: hideNativeInput()

    Timer {
        interval: 160
        repeat: true
        running: binder.nativeInputAvailable()
        onTriggered: {
            binder.syncNativeInput()
            binder.updateNativeInput()
        }
    }
}
