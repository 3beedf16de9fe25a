import QtQuick
import MerloApp

// Covers its control while a screen reader explores by touch: single presses are
// swallowed and a double tap activates the control through the page's one path.
// Never enabled off Android, where no touch exploration is reported.
MouseArea {
    id: guard

    required property CashierPage page
    property string controlName: ""
    property string controlText: ""
    property var actionTarget: parent
    property bool checkAction: false
    property bool guardEnabled: true

    readonly property bool guarding: guardEnabled && page !== null && page.touchExplorationTouchActive()

    function logEvent(what) {
        if (page)
            page.a11yLog("touch-guard " + what + " kind=" + controlName + " text=" + controlText)
    }

    enabled: guarding
    visible: guarding
    x: 0
    y: 0
    width: guarding && parent ? parent.width : 0
    height: guarding && parent ? parent.height : 0
    z: 1000
    acceptedButtons: Qt.LeftButton
    hoverEnabled: false
    preventStealing: false
    propagateComposedEvents: false
    Accessible.ignored: true

    onPressed: function (mouse) {
        logEvent("pressed")
        mouse.accepted = true
    }
    onReleased: function (mouse) {
        logEvent("released")
        mouse.accepted = true
    }
    onDoubleClicked: function (mouse) {
        logEvent("double-click")
        mouse.accepted = true
        if (checkAction)
            page.triggerAccessibleCheckButton(actionTarget)
        else
            page.triggerAccessibleButton(actionTarget)
    }
    onCanceled: logEvent("canceled")
}
