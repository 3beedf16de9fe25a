import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerloApp

// One input of the product popups: it writes its page property on every edit, and the property
// feeds the text back, so reopening a popup shows what the page holds.
StandardTextField {
    id: field

    required property CashierPage page
    signal edited(string value)

    Layout.fillWidth: true
    Layout.preferredHeight: 48
    font.pixelSize: 17
    nativeInputBlocked: page.desktopNativeTextInputBlocked
    textColor: page.primaryTextColor
    fieldBackgroundColor: page.surfaceColor
    fieldBorderColor: page.softBorderColor
    focusBorderColor: page.accentColor
    focusBackdrop: page.surfaceColor
    onTextEdited: edited(text)
    onNativeTextEdited: function (value) { edited(value) }
}
