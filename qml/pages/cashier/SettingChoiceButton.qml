import QtQuick
import QtQuick.Controls
import MerloApp

// One option of a one-of-many choice in the settings and theme sheets. The pane
// binds `checked` to its setting and writes the setting in its click handler. A RadioButton drawn as
// a button: under Qt 6.4 a control reports its own role to AT-SPI, and a checkable Button given the
// radio role is read as a check box.
RadioButton {
    id: control

    required property CashierPage page

    implicitHeight: 44
    padding: 0
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.RadioButton
    Accessible.name: text
    Accessible.onPressAction: page.triggerAccessibleButton(control)
    Accessible.onScrollDownAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onScrollRightAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onNextPageAction: page.scrollSettingsControlOwner(control, 1)
    Accessible.onScrollUpAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onScrollLeftAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onPreviousPageAction: page.scrollSettingsControlOwner(control, -1)
    Accessible.onFocusedChanged: {
        if (Accessible.focused)
            page.keepSettingsControlVisible(control)
    }

    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onActiveFocusChanged: {
        if (activeFocus)
            page.keepSettingsControlVisible(control)
    }
    onPressedChanged: page.logAccessiblePointerPress(control, "SettingChoiceButton", pressed)
    onClicked: {
        page.playAndroidTapFeedback("setting-choice")
        page.logAccessibleButtonClicked(control, "SettingChoiceButton")
    }

    indicator: null
    background: Rectangle {
        radius: 10
        color: control.checked ? control.page.orangeSoftColor : control.page.surfaceAltColor
        border.width: control.checked ? 2 : 1
        border.color: control.checked ? "#ff9f43" : control.page.borderColor
    }

    contentItem: Text {
        text: control.text
        font.pixelSize: 15
        font.bold: control.checked
        color: control.checked ? control.page.accentColor : control.page.secondaryTextColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        Accessible.ignored: true
    }

    FocusRing {
        backdrop: control.page ? control.page.surfaceColor : "#ffffff"
        ownerRadius: 10
    }

    A11yTouchGuard {
        page: control.page
        controlName: "SettingChoiceButton"
        controlText: control.text
    }
}
