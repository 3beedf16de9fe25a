import QtQuick

// The page's overlays in one place. Each sheet, dialog and popup declares a PageOverlay that
// registers here; key routing, the amount keys, Ctrl+Tab, the back action and the window's
// close request ask only this registry, so an overlay added later needs no edit elsewhere.
QtObject {
    id: registry

    // The page: the overlays' parent, handed to each as its `page`. Typed Item because the page
    // declares the registry, and a type the page names may not name the page's own type back.
    property Item page: null
    // The function keys an open overlay hands on act in a desktop system's window only.
    property bool desktopMode: false
    // The registered entries in back order; entries outside it follow in declaration order.
    property var entries: []
    // Files of the page's own parts that a key brings up first (a tab, a screen of an overlay),
    // compiled ahead with the overlays marked `compiledAhead`; kept so that their compiled form stays.
    property var aheadFiles: []
    property var aheadComponents: []
    // How long the page shows before the compiling ahead begins: its first frames go first.
    property int compileAheadDelayMs: 400
    property bool compileAheadStarted: false
    property var aheadEntryQueue: []
    property var aheadFileQueue: []
    property Component aheadCompiling: null

    readonly property Timer compileAheadTimer: Timer {
        interval: registry.compileAheadDelayMs
        running: registry.page !== null && registry.page.visible && !registry.compileAheadStarted
        onTriggered: registry.startCompilingAhead()
    }
    // One file at a time, on the engine's loading thread. A timer rather than the components' own
    // signals: it goes with the page, so nothing runs on after the page is gone.
    readonly property Timer compileAheadStep: Timer {
        interval: 20
        repeat: true
        onTriggered: registry.compileAheadNext()
    }

    function startCompilingAhead() {
        compileAheadStarted = true
        aheadEntryQueue = entries.filter(function (entry) { return entry.compiledAhead })
        aheadFileQueue = aheadFiles.slice()
        compileAheadStep.start()
    }

    function compileAheadNext() {
        if (aheadCompiling !== null && aheadCompiling.status === Component.Loading)
            return
        aheadCompiling = null
        if (aheadEntryQueue.length > 0) {
            const entry = aheadEntryQueue[0]
            aheadEntryQueue = aheadEntryQueue.slice(1)
            aheadCompiling = entry.compileAhead()
        } else if (aheadFileQueue.length > 0) {
            const file = aheadFileQueue[0]
            aheadFileQueue = aheadFileQueue.slice(1)
            aheadCompiling = Qt.createComponent(file, Component.Asynchronous)
            aheadComponents = aheadComponents.concat([aheadCompiling])
        } else {
            compileAheadStep.stop()
        }
    }

    function register(entry) {
        const list = entries.filter(function (other) { return other !== entry })
        let at = list.length
        if (entry.backOrder > 0) {
            at = list.findIndex(function (other) { return other.backOrder <= 0 || other.backOrder > entry.backOrder })
            if (at < 0)
                at = list.length
        }
        list.splice(at, 0, entry)
        entries = list
    }

    function unregister(entry) {
        entries = entries.filter(function (other) { return other !== entry })
    }

    function anyOpen(test) {
        return entries.some(function (entry) { return entry.isOpen && test(entry) })
    }

    function tabSwitchBlocked() {
        return anyOpen(function (entry) { return entry.blocksTabSwitch })
    }

    function amountKeysBlocked() {
        return anyOpen(function (entry) { return entry.blocksAmountKeys })
    }

    // An open overlay keeps the function keys for its own controls.
    function functionKeysHeld() {
        return anyOpen(function (entry) { return entry.functionKeys === "none" })
    }

    // A modal overlay is open: nothing under it takes the focus.
    function modalOpen() {
        return anyOpen(function (entry) { return entry.item.modal === true })
    }

    // A popup that held the keyboard starts to close and no other open popup takes it over: the
    // page places it now. Once closed, the window would give it back to the page's last focused
    // item, which may be hidden by then (the collect tab's amount while the mine tab shows).
    signal keyboardHandedBack(Item opener)

    function keyboardItem() {
        return page ? page.Window.activeFocusItem : null
    }

    function overlayHiding(entry) {
        if (anyOpen(function (other) { return other !== entry && other.opened && other.item.focus === true }))
            return
        keyboardHandedBack(entry.opener)
    }

    // The top-most step of the back order; false when nothing was there to step back from.
    function stepBack() {
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].backOrder > 0 && entries[i].stepBack())
                return true
        }
        return false
    }

    function closeForShortcut() {
        // A copy: closing one may register or open another.
        const list = entries.slice()
        for (let i = 0; i < list.length; ++i)
            list[i].closeForShortcut()
    }

    // A function key an open overlay handed on, as a key event for the page's shortcut handling.
    signal functionKeyForwarded(var event)

    function forwardFunctionKey(key) {
        functionKeyForwarded({ key: key, modifiers: Qt.NoModifier, text: "", accepted: false })
    }

    // A popup holding the keyboard keeps every key from the page; these window shortcuts live
    // in the overlay, so they act only while it is the top-most modal popup.
    readonly property Component functionKeyForwarder: Component {
        Shortcut {
            context: Qt.WindowShortcut
        }
    }

    function forwardFunctionKeys(entry, item) {
        // F1 is an application-wide shortcut of the page already; a second one would be ambiguous.
        const keys = [[Qt.Key_F2, "F2"], [Qt.Key_F3, "F3"], [Qt.Key_F4, "F4"], [Qt.Key_F6, "F6"], [Qt.Key_F9, "F9"]]
        for (let i = 0; i < keys.length; ++i) {
            const key = keys[i][0]
            const shortcut = functionKeyForwarder.createObject(item, {
                sequence: keys[i][1],
                enabled: Qt.binding(function () { return entry.isOpen && registry.desktopMode })
            })
            shortcut.activated.connect(function () { registry.forwardFunctionKey(key) })
        }
    }
}
