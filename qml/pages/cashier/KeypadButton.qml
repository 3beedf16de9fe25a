import QtQuick
import QtQuick.Controls
import MerloApp

// One key of the amount keypad. One tap may arrive through the pointer area, the
// Button's click and the screen reader's press action; the 260 ms guard counts it once.
Button {
    id: key

    required property CashierPage page
    property bool accent: false
    property bool tabFocusable: true
    property bool directPressed: false
    property double lastActivationAt: 0
    readonly property bool feedbackActive: page !== null && page.activeKeypadFeedbackButton === key
    readonly property color normalFillColor: accent ? page.orangeSoftColor : page.surfaceAltColor
    readonly property color feedbackFillColor: page.themeFeedbackColor(normalFillColor, accent)
    readonly property bool showsPress: directPressed || feedbackActive || down

    // Where the arrows lead from this key: a key that is the keypad's one Tab stop hands the
    // keyboard on to its neighbours instead of every key being a stop of its own.
    property bool arrowsMove: false

    signal activated(string source)
    signal arrowPressed(int key)

    // Digits are never logged: a scanner's keys would spell a customer's code one line at a time.
    function logKey() {
        const cashier = page.cashierObject()
        return cashier ? String(cashier.keyNameForLog(text)) : ""
    }

    function triggerFeedback() {
        page.activeKeypadFeedbackButton = key
        feedbackTimer.restart()
    }

    function dropFeedback() {
        if (page.activeKeypadFeedbackButton === key)
            page.activeKeypadFeedbackButton = null
    }

    function triggerActivation(source) {
        const now = page.nowMs()
        const delta = now - lastActivationAt
        if (delta < 260) {
            page.a11yLog("keypad-suppressed key=" + logKey() + " source=" + source + " delta=" + delta)
            return
        }
        lastActivationAt = now
        page.a11yLog("keypad-activate key=" + logKey() + " source=" + source + " delta=" + delta)
        triggerFeedback()
        page.playAndroidTapFeedback("keypad")
        activated(source)
    }

    function pointInside(x, y) {
        return x >= 0 && y >= 0 && x <= width && y <= height
    }

    font.pixelSize: 24
    font.bold: accent
    focusPolicy: tabFocusable ? Qt.StrongFocus : Qt.ClickFocus
    activeFocusOnTab: tabFocusable
    Accessible.role: Accessible.Button
    Accessible.name: page.keypadAccessibleName(text)
    Accessible.focusable: enabled && visible
    Accessible.onPressAction: {
        key.forceActiveFocus(Qt.OtherFocusReason)
        key.triggerActivation("a11y")
    }
    Accessible.onFocusedChanged: {
        if (Accessible.focused)
            page.a11yLog("keypad-focused key=" + logKey() + " " + page.a11yTouchAgeText())
    }
    Keys.onPressed: function (event) {
        // The narrow layout of a desktop window has no other way to type an amount.
        if (page.triggerWindowConfirmKey(key, event))
            return
        const arrows = [Qt.Key_Left, Qt.Key_Right, Qt.Key_Up, Qt.Key_Down]
        if (arrowsMove && arrows.indexOf(event.key) >= 0 && !(event.modifiers & ~Qt.KeypadModifier)) {
            event.accepted = true
            arrowPressed(event.key)
        }
    }
    onClicked: triggerActivation("click")
    Component.onDestruction: dropFeedback()

    Timer {
        id: feedbackTimer

        interval: 200
        onTriggered: key.dropFeedback()
    }

    MouseArea {
        anchors.fill: parent
        enabled: key.enabled && !key.page.touchExplorationTouchActive()
        preventStealing: true
        onPressed: function (mouse) {
            key.directPressed = true
            key.page.activeKeypadFeedbackButton = key
            key.page.a11yLog("keypad-pointer-pressed key=" + key.logKey() + " screenReader="
                             + key.page.screenReaderTouchModeActive + " touchExplore="
                             + key.page.touchExplorationTouchActive())
            mouse.accepted = true
        }
        onReleased: function (mouse) {
            key.directPressed = false
            const inside = key.pointInside(mouse.x, mouse.y)
            key.page.a11yLog("keypad-pointer-released key=" + key.logKey() + " inside=" + inside)
            if (inside)
                key.triggerActivation("mouse")
            else
                key.dropFeedback()
            mouse.accepted = true
        }
        onCanceled: {
            key.directPressed = false
            key.page.a11yLog("keypad-pointer-canceled key=" + key.logKey())
            key.dropFeedback()
        }
    }

    background: Rectangle {
        radius: 8
        color: !key.enabled ? (key.page.darkMode ? "#374151" : "#dddddd")
                            : key.showsPress ? key.feedbackFillColor : key.normalFillColor
        border.width: key.showsPress ? 2 : 1
        border.color: key.showsPress || key.accent ? key.page.accentBorderColor : key.page.borderColor

        Behavior on color {
            ColorAnimation { duration: 90 }
        }
    }

    contentItem: Text {
        text: key.text
        font: key.font
        color: key.accent ? key.page.accentColor : key.page.primaryTextColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    FocusRing {
        backdrop: key.page ? key.page.surfaceColor : "#ffffff"
        ownerRadius: 8
    }
}
