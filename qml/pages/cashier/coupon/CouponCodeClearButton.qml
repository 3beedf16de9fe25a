import QtQuick
import QtQuick.Controls
import MerloApp

// Clears the coupon code input; two presses within 220 ms clear once.
Button {
    id: control

    required property CashierPage page
    property int iconSize: 24
    property bool feedbackActive: false
    property double lastClearAt: 0
    property int repeatGuardMs: 220
    readonly property bool lit: down || feedbackActive

    text: "←"
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    scale: lit ? 0.96 : 1
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("清空卡券码")
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: triggerClear("a11y")

    function triggerClear(source) {
        const now = page.nowMs()
        if (lastClearAt > 0 && now - lastClearAt < repeatGuardMs)
            return false
        lastClearAt = now
        feedbackActive = true
        clearFeedbackTimer.restart()
        page.playAndroidTapFeedback("coupon-code-clear")
        page.clearCouponCodeInput(source, false)
        return true
    }

    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onClicked: triggerClear("click")

    Behavior on scale {
        NumberAnimation {
            duration: 80
            easing.type: Easing.OutCubic
        }
    }

    Timer {
        id: clearFeedbackTimer

        interval: 160
        onTriggered: control.feedbackActive = false
    }

    background: Rectangle {
        radius: 8
        color: !control.enabled ? (control.page.darkMode ? "#374151" : "#dddddd")
                                : control.lit ? control.page.themeFeedbackColor(control.page.surfaceAltColor, false)
                                              : control.page.surfaceAltColor
        border.width: control.lit ? 2 : 1
        border.color: control.lit ? control.page.accentBorderColor : control.page.borderColor

        Behavior on color {
            ColorAnimation {
                duration: 90
            }
        }
    }

    contentItem: Text {
        text: control.text
        font.pixelSize: control.iconSize
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: control.lit ? control.page.accentColor : control.page.secondaryTextColor
        Accessible.ignored: true
    }

    FocusRing {
        backdrop: control.page.surfaceColor
        ownerRadius: 8
    }

    A11yTouchGuard {
        page: control.page
        controlName: "CouponCodeClearButton"
        controlText: control.Accessible.name
    }
}
