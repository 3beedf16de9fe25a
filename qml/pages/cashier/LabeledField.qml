import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp
import "PageValues.js" as Values

// A caption over one text field. It holds no value itself: the owner binds
// `text` and writes back what `edited` reports, already normalised (digits of a
// time or date, or ASCII only), and a model change never reports an edit.
ColumnLayout {
    id: control

    required property CashierPage page
    property string label: ""
    property string text: ""
    property string placeholderText: ""
    property int echoMode: TextInput.Normal
    // Whether the spoken name may carry the typed text; a secret keeps it out even while shown.
    property bool accessibleExposeText: echoMode !== TextInput.Password
    property int inputMethodHints: Qt.ImhNone
    property bool asciiOnly: false
    property bool fourDigitTime: false
    property bool dateTimeMinute: false
    property bool nativeInputActive: true
    readonly property bool useDesktopStandardField: !page.mobilePlatform
    readonly property Item input: useDesktopStandardField ? desktopInput : mobileInput
    property bool syncing: false

    signal edited(string value)
    signal focusEntered

    function normalizedText(value) {
        const raw = Values.textOf(value)
        if (dateTimeMinute) {
            const digits = raw.replace(/[^0-9]/g, "").substring(0, 12)
            let result = digits.substring(0, 4)
            if (digits.length > 4)
                result += "-" + digits.substring(4, 6)
            if (digits.length > 6)
                result += "-" + digits.substring(6, 8)
            if (digits.length > 8)
                result += " " + digits.substring(8, 10)
            if (digits.length > 10)
                result += ":" + digits.substring(10, 12)
            return result
        }
        if (fourDigitTime) {
            const digits = raw.replace(/[^0-9]/g, "").substring(0, 4)
            return digits.length > 2 ? digits.substring(0, 2) + ":" + digits.substring(2) : digits
        }
        if (asciiOnly)
            return raw.replace(/[^\x00-\x7F]/g, "")
        return raw
    }

    // The model's value into both inputs, under the guard so it is not taken for an edit.
    function showModelText() {
        const shown = normalizedText(text)
        syncing = true
        if (desktopInput.text !== shown)
            desktopInput.text = shown
        if (mobileInput.text !== shown)
            mobileInput.text = shown
        syncing = false
    }

    function inputTextChanged(field) {
        if (syncing)
            return
        const normalized = normalizedText(field.text)
        if (normalized !== field.text) {
            syncing = true
            field.text = normalized
            syncing = false
        }
        edited(normalized)
    }

    function inputFocused(field) {
        if (!field.activeFocus)
            return
        focusEntered()
        page.keepSettingsControlVisible(control)
    }

    spacing: 6
    Layout.fillWidth: true
    onTextChanged: showModelText()
    Component.onCompleted: showModelText()

    Text {
        Layout.fillWidth: true
        text: control.label
        color: control.page.mutedTextColor
        font.pixelSize: 14
        Accessible.ignored: true
    }

    StandardTextField {
        id: desktopInput

        Layout.fillWidth: true
        visible: control.useDesktopStandardField
        enabled: visible
        placeholderText: control.placeholderText
        accessibleLabel: control.label
        echoMode: control.echoMode
        accessibleExposeText: control.accessibleExposeText
        inputMethodHints: control.inputMethodHints
        nativeInputEnabled: false
        font.pixelSize: 16
        textColor: control.page.primaryTextColor
        fieldPlaceholderColor: control.page.disabledTextColor
        fieldBackgroundColor: control.page.surfaceColor
        fieldBorderColor: control.page.borderColor
        focusBorderColor: control.page.accentBorderColor
        focusBackdrop: control.page.surfaceColor
        onTextChanged: control.inputTextChanged(desktopInput)
        onActiveFocusChanged: control.inputFocused(desktopInput)
        Accessible.onFocusedChanged: {
            if (Accessible.focused)
                control.page.keepSettingsControlVisible(control)
        }
    }

    TextField {
        id: mobileInput

        property bool editingActivated: false

        Layout.fillWidth: true
        visible: !control.useDesktopStandardField
        enabled: visible
        readOnly: control.page.liveScreenReaderTouchMode && !editingActivated
        placeholderText: control.placeholderText
        echoMode: control.echoMode
        inputMethodHints: control.inputMethodHints
        font.pixelSize: 16
        color: control.page.primaryTextColor
        placeholderTextColor: control.page.disabledTextColor
        background: Rectangle {
            radius: 8
            color: control.page.surfaceColor
            border.width: 1
            border.color: mobileInput.activeFocus ? control.page.accentBorderColor : control.page.borderColor
        }
        Accessible.role: Accessible.EditableText
        Accessible.name: control.label
        Accessible.onPressAction: control.page.showKeyboardForField(mobileInput)
        onPressed: editingActivated = true
        onTextChanged: control.inputTextChanged(mobileInput)
        onActiveFocusChanged: {
            if (activeFocus) {
                control.inputFocused(mobileInput)
                if (!editingActivated)
                    control.page.hideKeyboardForFocusOnly(mobileInput)
            } else {
                editingActivated = false
            }
        }
    }
}
