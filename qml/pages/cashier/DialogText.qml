import QtQuick
import QtQuick.Layouts
import MerloApp

// A text of a dialog that the keyboard reaches: Tab stops on it and the screen reader reads it.
Text {
    id: label

    required property CashierPage page

    Layout.fillWidth: true
    wrapMode: Text.Wrap
    activeFocusOnTab: true
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.focusable: true

    FocusRing {
        backdrop: label.page.surfaceColor
        ownerRadius: 4
    }
}
