import QtQuick
import QtQuick.Controls
import MerloApp

// Removes the last character of the keypad amount; a second press within 220 ms counts once.
Button {
    id: control

    required property CashierPage page
    property int iconSize: 24
    property bool feedbackActive: false
    property double lastDeleteAt: 0
    readonly property color normalFillColor: page.surfaceAltColor
    readonly property color feedbackFillColor: page.themeFeedbackColor(normalFillColor, false)
    readonly property bool showsPress: down || feedbackActive

    function triggerDelete(source) {
        const now = page.nowMs()
        if (now - lastDeleteAt < 220)
            return
        lastDeleteAt = now
        feedbackActive = true
        feedbackTimer.restart()
        const cashier = page.cashierObject()
        if (!cashier)
            return
        cashier.backspace()
        page.playAndroidTapFeedback("amount-delete")
        page.a11yLog("amount-delete source=" + source)
    }

    text: "←"
    font.pixelSize: iconSize
    font.bold: true
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    scale: showsPress ? 0.96 : 1
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("删除")
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: triggerDelete("a11y")
    Keys.onPressed: function (event) {
        page.triggerDesktopConfirmKey(control, event)
    }
    onClicked: triggerDelete("click")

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
        controlName: "AmountDeleteButton"
        controlText: qsTr("删除")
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
