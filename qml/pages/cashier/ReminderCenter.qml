import QtQuick

// Place of the customer reminder center over the page. Its tasks, popups and
// alert window are not built yet: it shows nothing and closes nothing.
Item {
    property var hostWindow: null
    property bool desktopMode: false
    property color accentColor
    property color accentPressedColor
    property color pageColor
    property color surfaceColor
    property color surfaceAltColor
    property color borderColor
    property color textColor
    property color secondaryTextColor
    property color mutedTextColor

    // What the payment detail asks of the center while it is not built: no order has tasks,
    // and its two actions do nothing.
    readonly property bool hasActiveOrderTask: false
    readonly property bool hasOrderTasks: false

    function closeTopOverlay() {
        return false
    }

    function openCreateForPreparedOrder() {}
    function openPreparedOrderTasks() {}

    Accessible.ignored: true
}
