import QtQuick
import QtQuick.Controls
import MerloApp

// Sets the keypad amount back to 0.00; a second press within 220 ms counts once.
Button {
    id: control

    required property CashierPage page
    property int textSize: 18
    property bool feedbackActive: false
    property double lastResetAt: 0
    readonly property color normalFillColor: page.surfaceAltColor
    readonly property color feedbackFillColor: page.themeFeedbackColor(normalFillColor, false)
    readonly property bool showsPress: down || feedbackActive

    function triggerReset(source) {
        const now = page.nowMs()
        if (now - lastResetAt < 220)
            return
        lastResetAt = now
        feedbackActive = true
        feedbackTimer.restart()
        if (page.hasCashier)
            page.cashierObject().clear()
        page.playAndroidTapFeedback("amount-reset")
        page.a11yLog("amount-reset source=" + source)
    }

    text: qsTr("归零")
    font.pixelSize: textSize
    font.bold: true
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    scale: showsPress ? 0.96 : 1
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("归零收款金额")
    Accessible.onPressAction: triggerReset("a11y")
    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onClicked: triggerReset("click")

    Behavior on scale {
        NumberAnimation { duration: 80; easing.type: Easing.OutCubic }
    }

    Timer {
        id: feedbackTimer

        interval: 160
        onTriggered: control.feedbackActive = false
    }

    A11yTouchGuard {
        anchors.fill: parent
        page: control.page
        controlName: "AmountResetButton"
        controlText: control.text
    }

    background: Rectangle {
        radius: 8
        color: !control.enabled ? (control.page.darkMode ? "#374151" : "#dddddd")
                                : control.showsPress ? control.feedbackFillColor : control.normalFillColor
        border.width: control.showsPress ? 2 : 1
        border.color: control.showsPress ? control.page.accentBorderColor : control.page.borderColor
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.showsPress ? control.page.accentColor : control.page.secondaryTextColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    FocusRing {
        backdrop: control.page ? control.page.surfaceColor : "#ffffff"
        ownerRadius: 8
    }
}
