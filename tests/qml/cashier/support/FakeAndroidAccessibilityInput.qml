import QtQuick

// The Android side of native text inputs and touch exploration, scripted: tests
// set what the overlays hold and read every call the page made.
QtObject {
    property var calls: []
    property var values: ({})
    property var activeKeys: ({})
    property var submitCounts: ({})
    property bool touchModeActive: false
    property bool touchModeEnabled: false
    property bool recentTouch: false
    // Scroll gestures the accessibility layer queued for the order list, oldest first.
    property var orderListScrollDirections: []

    function reset() {
        calls = []
        values = {}
        activeKeys = {}
        submitCounts = {}
        touchModeActive = false
        touchModeEnabled = false
        recentTouch = false
        orderListScrollDirections = []
    }

    function record(name, args) {
        calls = calls.concat([{ name: name, args: args }])
    }

    function callsNamed(name) {
        return calls.filter(function (call) { return call.name === name })
    }

    function updateNativeTextInput(key, x, y, width, height, hint, text, password, inputKind, visible, textColor,
                                   hintColor, backgroundColor, borderColor, focusBorderColor) {
        record("update", [key, x, y, width, height, hint, text, password, inputKind, visible, textColor, hintColor,
                          backgroundColor, borderColor, focusBorderColor])
        if (values[key] === undefined) {
            const next = Object.assign({}, values)
            next[key] = text
            values = next
        }
    }
    function hideNativeTextInput(key) { record("hide", [key]) }
    function focusNativeTextInput(key) { record("focus", [key]) }
    function nativeTextInputValue(key) { return values[key] !== undefined ? values[key] : "" }
    function nativeTextInputActive(key) { return activeKeys[key] === true }
    function nativeTextInputSubmitCount(key) { return submitCounts[key] !== undefined ? submitCounts[key] : 0 }
    function lastTouchExplorationAgeMs() { return -1 }
    function recentTouchExploration(windowMs) { return recentTouch }
    function screenReaderTouchModeActive() { return touchModeActive }
    function screenReaderTouchModeEnabled() { return touchModeEnabled }
    function setOrderListAccessibilityState(hasForwardScroll) { record("orderListState", [hasForwardScroll]) }
    // Scroll gestures waiting for the settings sheet, oldest first.
    property var generalScrollDirections: []
    function takeGeneralAccessibilityScrollDirection() {
        if (generalScrollDirections.length === 0)
            return 0
        const direction = generalScrollDirections[0]
        generalScrollDirections = generalScrollDirections.slice(1)
        return direction
    }
    function takeOrderListAccessibilityScrollDirection() {
        if (orderListScrollDirections.length === 0)
            return 0
        const direction = orderListScrollDirections[0]
        orderListScrollDirections = orderListScrollDirections.slice(1)
        return direction
    }

    function setValue(key, text) {
        const next = Object.assign({}, values)
        next[key] = text
        values = next
    }
    function submit(key) {
        const next = Object.assign({}, submitCounts)
        next[key] = (next[key] || 0) + 1
        submitCounts = next
    }
}
