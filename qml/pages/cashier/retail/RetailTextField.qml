import QtQuick
import QtQuick.Controls
import MerloApp

// A text field of the product checkout: the workspace's colours, Latin input so a scanner's keys
// are not composed, and the smart-scanner purpose it arms while it has the focus.
StandardTextField {
    id: field

    required property CashierPage page
    property string scanPurpose: ""
    // The Enter of the keyboard or of the native input, with the field's text.
    signal submitted(string value)
    signal edited(string value)

    font.pixelSize: 18
    accessibleNameIncludesText: false
    nativeInputBlocked: page.desktopNativeTextInputBlocked
    inputMethodHints: Qt.ImhPreferLatin | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
    textColor: "#111111"
    fieldPlaceholderColor: "#777777"
    fieldBackgroundColor: "#ffffff"
    fieldBorderColor: page.softBorderColor
    focusBorderColor: page.accentColor
    focusBackdrop: page.surfaceColor
    onTextEdited: edited(text)
    onNativeTextEdited: function (value) { edited(value) }
    onAccepted: submitted(text)
    onNativeAccepted: submitted(text)
    onActiveFocusChanged: {
        if (scanPurpose.length === 0)
            return
        if (activeFocus) {
            page.latinInputFieldFocused = true
            page.resetDesktopSmartScanBlock(scanPurpose)
            page.activateDesktopSmartScan(scanPurpose, true)
            return
        }
        page.latinInputFieldFocused = false
        page.deactivateDesktopSmartScan(scanPurpose)
        page.resetDesktopSmartScanBlock(scanPurpose)
    }
}
