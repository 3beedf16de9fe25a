import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "NativeTextInput.js" as NativeTextInput

// The one-line text field of the whole UI: one look, and a spoken name that
// carries its label and, unless secret, its content.
TextField {
    id: field

    property color textColor: AppTheme.textPrimary
    property color fieldBackgroundColor: "#ffffff"
    property color fieldBorderColor: "#eadfd6"
    property color focusBorderColor: "#7cc35f"
    property color fieldPlaceholderColor: "#9ca3af"
    property int fieldRadius: 8
    property string accessibleLabel: placeholderText
    property bool accessibleExposeText: echoMode !== TextInput.Password
    property bool accessibleNameIncludesText: true
    // The surface around the field, for the focus ring's colour.
    property color focusBackdrop: AppTheme.background

    // Native overlay state (used only where the platform offers one).
    property bool nativeInputEnabled: AppPlatform.android
    property bool nativeInputBlocked: false
    property string nativeInputKey: ""
    property int nativeInputKind: -1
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

    function spokenName() {
        const label = accessibleLabel.length > 0 ? accessibleLabel : (placeholderText.length > 0 ? placeholderText : "")
        if (AppPlatform.macos || !accessibleNameIncludesText)
            return label
        if (!accessibleExposeText)
            return text.length > 0 ? label + qsTr("，已输入 %1 个字符").arg(text.length) : label
        return text.length > 0 ? label + "，" + text : label
    }

    function nativeInputBridge() {
        return AppPlatform.textInputBridge
    }
    function nativeInputAvailable() { return nativeInputEnabled && nativeInputBridge() !== null }
    function ensureNativeInputKey() {
        if (nativeInputKey.length === 0)
            nativeInputKey = NativeTextInput.makeKey("nativeTextField_")
    }
    function nativePixelScale() { return NativeTextInput.pixelScale(field.Screen.devicePixelRatio) }
    function resolvedNativeInputKind() { return NativeTextInput.resolvedKind(nativeInputKind, inputMethodHints) }
    function itemTreeVisible(item) { return NativeTextInput.itemTreeVisible(item) }
    function itemTreeEnabled(item) { return NativeTextInput.itemTreeEnabled(item) }
    function nativeInputShouldShow() {
        return nativeInputAvailable() && !nativeInputBlocked && itemTreeVisible(field) && itemTreeEnabled(field)
                && width > 0 && height > 0
    }

    function hideNativeInput() { NativeTextInput.hide(field, nativeInputBridge(), true) }

    function updateNativeInput() {
        _updateQueued = false
        const bridge = nativeInputBridge()
        if (!nativeInputEnabled || !bridge) {
            hideNativeInput()
            return
        }
        ensureNativeInputKey()
        if (!nativeInputShouldShow()) {
            hideNativeInput()
            return
        }
        const scale = nativePixelScale()
        const topLeft = field.mapToItem(null, 0, 0)
        NativeTextInput.update(field, bridge, {
            x: Math.round(topLeft.x * scale), y: Math.round(topLeft.y * scale),
            width: Math.round(width * scale), height: Math.round(height * scale),
            hint: accessibleLabel.length > 0 ? accessibleLabel : placeholderText,
            value: text, password: echoMode === TextInput.Password, kind: resolvedNativeInputKind(),
            textColor: NativeTextInput.colorText(textColor),
            hintColor: NativeTextInput.colorText(fieldPlaceholderColor),
            backgroundColor: NativeTextInput.colorText(fieldBackgroundColor),
            borderColor: NativeTextInput.colorText(fieldBorderColor),
            focusBorderColor: NativeTextInput.colorText(focusBorderColor)
        })
    }

    function syncNativeInput() {
        const bridge = nativeInputBridge()
        if (!nativeInputCreated || !bridge || nativeInputKey.length === 0)
            return
        const seen = NativeTextInput.sync(field, bridge, text)
        if (seen.text !== undefined) {
            text = seen.text
            nativeTextEdited(seen.text)
        }
        if (seen.focusLost)
            nativeEditingFinished(text)
        if (seen.submitted)
            nativeAccepted()
    }

    function focusNativeInput() {
        if (!nativeInputAvailable()) {
            field.forceActiveFocus(Qt.MouseFocusReason)
            AppPlatform.inputMethod.show()
            return
        }
        updateNativeInput()
        if (nativeInputKey.length > 0)
            nativeInputBridge().focusNativeTextInput(nativeInputKey)
    }

    function requestNativeUpdate() {
        if (!nativeInputEnabled || _updateQueued)
            return
        _updateQueued = true
        Qt.callLater(updateNativeInput)
    }

    implicitHeight: 40
    Layout.preferredHeight: 40
    font.pixelSize: 14
    color: textColor
    placeholderTextColor: fieldPlaceholderColor
    selectByMouse: true
    // Held while it has the keyboard: Qt refuses (and warns) to drop the item with the focus from the
    // Tab ring; it drops out as the focus leaves.
    activeFocusOnTab: activeFocus || (enabled && visible)
    opacity: nativeInputCreated ? 0 : 1

    Accessible.role: Accessible.EditableText
    Accessible.name: spokenName()
    Accessible.focusable: enabled && visible
    Accessible.ignored: nativeInputCreated

    // Qt 6.4's TextField raises Accessible.passwordEdit in password echo once a
    // screen reader is active, and that flag blanks the name and description
    // over AT-SPI. The masked TextInput underneath still reports the password
    // role by itself, so the flag is dropped again and the name is heard.
    function dropPasswordEditFlag() {
        if (field.Accessible.passwordEdit)
            field.Accessible.passwordEdit = false
    }
    Connections {
        target: field.Accessible
        function onPasswordEditChanged() { field.dropPasswordEditFlag() }
    }

    background: Rectangle {
        radius: field.fieldRadius
        color: field.fieldBackgroundColor
        border.color: field.activeFocus ? field.focusBorderColor : field.fieldBorderColor
        border.width: field.activeFocus ? 2 : 1
    }

    FocusRing {
        backdrop: field.focusBackdrop
        ownerRadius: field.fieldRadius
    }

    // A field made while a screen reader is already on gets the flag as it completes, which may be
    // before the watcher above listens.
    Component.onCompleted: {
        dropPasswordEditFlag()
        requestNativeUpdate()
    }
    Component.onDestruction: hideNativeInput()
    onXChanged: requestNativeUpdate()
    onYChanged: requestNativeUpdate()
    onWidthChanged: requestNativeUpdate()
    onHeightChanged: requestNativeUpdate()
    onVisibleChanged: requestNativeUpdate()
    onEnabledChanged: requestNativeUpdate()
    onTextChanged: requestNativeUpdate()
    onPlaceholderTextChanged: requestNativeUpdate()
    onAccessibleLabelChanged: requestNativeUpdate()
    onEchoModeChanged: requestNativeUpdate()
    onNativeInputEnabledChanged: requestNativeUpdate()
    onNativeInputBlockedChanged: requestNativeUpdate()

    Timer {
        interval: 160
        repeat: true
        running: field.nativeInputAvailable() && field.enabled
        onTriggered: {
            field.syncNativeInput()
            field.updateNativeInput()
        }
    }
}
