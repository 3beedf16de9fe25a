import QtQuick
import "PageFlow.js" as PageFlow
import "PageValues.js" as Values

// One sheet, dialog or popup of the cashier page as the page's keys see it, declared where
// the overlay is declared. The overlay itself is made the first time it opens (or is asked
// for) and then kept, so its state and the page's focus return are those of one object.
// An entry without a component is a back step only: `backAction` says whether it did something.
QtObject {
    id: overlay

    property OverlayRegistry registry: null
    // The overlay's file; it is made with the page handed in as its required `page`. A screen that
    // takes the page is named by file rather than declared inline: the page may not name a type
    // that names the page's own type back (the engine refuses the cycle).
    property url source
    // Or the overlay declared inline; with `takesPage` it declares a required `page` that is
    // handed in the same way (inside a component the page's ids are out of reach).
    default property Component component: null
    property bool takesPage: false
    // Further initial properties of an overlay that takes the page. A Qt.binding() becomes a binding
    // on a typed property only: a var property would keep the function itself.
    property var properties: ({})
    // Something to open: an entry with neither is a back step only.
    readonly property bool hasOverlay: component !== null || String(source).length > 0
    // Made with the page rather than on first use: the overlay runs checks of its own while closed.
    // Made once the window has drawn its first frame, which shows none of it.
    property bool createdWithPage: false
    // Still made on first use, but its file is compiled ahead, off the interface thread, once the
    // page has shown: a screen a key opens at the counter then only has to be built.
    property bool compiledAhead: false

    // Position in the back order of Escape, the back key and the window's close request; lower
    // steps first, 0 is passed over. `backAction(item)` replaces the plain close.
    property int backOrder: 0
    property var backAction: null
    // While it is open, Ctrl+Tab does not switch the main tab.
    property bool blocksTabSwitch: false
    // While it is open, keys on the desktop collect tab do not reach the amount.
    property bool blocksAmountKeys: false
    // The function keys that still reach the page while it is open: "F1" (the application-wide
    // F1 only), "all" (F1 to F4, F6 and F9 are handed on to the page while it holds the keyboard)
    // or "none" (its own controls take them; the page's function keys and F5 are off).
    property string functionKeys: "F1"
    // A desktop shortcut that replaces the screen closes it; `shortcutAction(item)` replaces the plain close.
    property bool closesForShortcut: false
    property var shortcutAction: null

    // The overlay once made; null before its first use. A popup or a file dialog: no one type
    // has the members of both.
    property var item: null
    // The component made from `source` at first use.
    property Component sourceComponent: null
    // What had the keyboard when the overlay last began to open.
    property Item opener: null
    readonly property bool opened: item !== null && item.opened === true
    readonly property bool visible: item !== null && item.visible === true
    // The one rule for "open": opened, or still visible while it closes.
    readonly property bool isOpen: Values.isOpen(item)

    // The overlay, made now when it was not yet.
    function ensure() {
        if (item === null && hasOverlay) {
            // One still compiling ahead is finished now; one that failed there says why here.
            if (component === null && (sourceComponent === null || sourceComponent.status !== Component.Ready))
                sourceComponent = Qt.createComponent(source)
            const maker = component !== null ? component : sourceComponent
            const made = component !== null && !takesPage ? maker.createObject(registry.page)
                                                          : maker.createObject(registry.page,
                                                                               Object.assign({ page: registry.page }, properties))
            if (made === null) {
                console.warn("Page overlay could not be created: " + maker.errorString())
                return null
            }
            if (functionKeys === "all")
                registry.forwardFunctionKeys(overlay, made)
            // A popup's opening and closing; a file dialog has neither and keeps the keyboard to
            // itself. Connected here rather than by a Connections of every entry: the page declares
            // dozens, and most are never opened. A popup hiding as the page goes finds no entry.
            if (made.aboutToShow !== undefined)
                made.aboutToShow.connect(function () {
                    if (overlay)
                        overlay.opener = overlay.registry.keyboardItem()
                })
            if (made.aboutToHide !== undefined)
                made.aboutToHide.connect(function () {
                    if (overlay)
                        overlay.registry.overlayHiding(overlay)
                })
            item = made
        }
        return item
    }

    // Starts compiling the file in the background; the component, or null when there is nothing to compile.
    function compileAhead() {
        if (item !== null || component !== null || sourceComponent !== null || !hasOverlay)
            return null
        sourceComponent = Qt.createComponent(source, Component.Asynchronous)
        return sourceComponent
    }

    function open() {
        const made = ensure()
        if (made !== null)
            made.open()
        return made
    }

    function close() {
        if (item !== null)
            item.close()
    }

    function forceActiveFocus(reason) {
        if (item !== null)
            item.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
    }

    // One back step: true when this entry handled it.
    function stepBack() {
        if (!hasOverlay)
            return backAction !== null && backAction() === true
        if (!isOpen)
            return false
        if (backAction !== null)
            backAction(item)
        else
            item.close()
        return true
    }

    function closeForShortcut() {
        if (!closesForShortcut || !isOpen)
            return
        if (shortcutAction !== null)
            shortcutAction(item)
        else
            item.close()
    }

    Component.onCompleted: {
        if (registry !== null)
            registry.register(overlay)
        if (createdWithPage)
            PageFlow.afterFirstFrame(registry.page, registry.page.Window.window, ensure)
    }
    Component.onDestruction: {
        if (registry !== null)
            registry.unregister(overlay)
    }
}
