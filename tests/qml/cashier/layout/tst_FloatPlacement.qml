import QtQuick
import QtTest
import MerloApp
import "qrc:/qt/qml/MerloApp/window/FloatPlacement.js" as FloatPlacement
import "../support"

// The floating window's first dock and its notice bubble on the counter's three screens, with the
// station's window filling the screen: neither covers one of the page's controls.
PromptTestCase {
    id: testCase

    name: "FloatPlacement"
    when: windowShown
    visible: true
    width: 1366
    height: 768

    Component {
        id: pageComponent

        CashierPage {}
    }

    readonly property var controlRoles: [Accessible.Button, Accessible.ComboBox, Accessible.EditableText,
        Accessible.PageTab, Accessible.CheckBox, Accessible.RadioButton]

    function init() {
        AppPlatform.profile = "windows"
    }

    function intersects(a, b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
    }

    // The part of an item the page shows: its rectangle cut by every clipping item above it.
    function shownRect(item, page) {
        const at = item.mapToItem(page, 0, 0)
        let rect = { x: at.x, y: at.y, width: item.width, height: item.height }
        for (let up = item.parent; up && up !== page; up = up.parent) {
            if (!up.clip)
                continue
            const clipAt = up.mapToItem(page, 0, 0)
            const left = Math.max(rect.x, clipAt.x)
            const top = Math.max(rect.y, clipAt.y)
            const right = Math.min(rect.x + rect.width, clipAt.x + up.width)
            const bottom = Math.min(rect.y + rect.height, clipAt.y + up.height)
            rect = { x: left, y: top, width: Math.max(0, right - left), height: Math.max(0, bottom - top) }
        }
        return rect
    }

    function controlsUnder(item, page, rect, found) {
        if (!item.visible || item.opacity === 0)
            return found
        if (item !== page && item.enabled && controlRoles.indexOf(item.Accessible.role) >= 0) {
            const shown = shownRect(item, page)
            if (shown.width > 0 && shown.height > 0 && intersects(shown, rect))
                found.push((item.Accessible.name || item.objectName || String(item)) + " " + JSON.stringify(shown))
        }
        for (let i = 0; i < item.children.length; ++i)
            controlsUnder(item.children[i], page, rect, found)
        return found
    }

    // The collect and orders tabs at each size, and the narrow mine tab: the narrow orders tab begins
    // with its kind bar right under the header.
    function test_noticeAndWindowLeaveTheControlsFree_data() {
        const table = []
        for (const size of [{ width: 1366, height: 768 }, { width: 1024, height: 768 }, { width: 860, height: 700 }]) {
            for (const tab of [{ name: "collect", index: 0 }, { name: "orders", index: 1 }, { name: "mine", index: 2 }]) {
                if (size.width >= 900 && tab.index === 2)
                    continue
                table.push({ tag: size.width + "x" + size.height + " " + tab.name, width: size.width,
                             height: size.height, wide: size.width >= 900, tab: tab.index })
            }
        }
        return table
    }

    function test_noticeAndWindowLeaveTheControlsFree(data) {
        const page = createTemporaryObject(pageComponent, testCase, { width: data.width, height: data.height })
        verify(page)
        compare(page.desktopMode, data.wide)
        page.activeTab = data.tab
        // Laid out, with the orders header's date choice and search button in place.
        waitForRendering(page)
        const shell = data.wide ? page.shellContent : page.narrowShell
        const tabPage = function () {
            return [shell.paymentTab, data.wide ? shell.ordersPanel : shell.ordersTab, shell.mineTab][data.tab]
        }
        tryVerify(function () { return tabPage() !== null && tabPage().visible }, 5000, "the tab shows")
        waitForRendering(page)
        const screen = { x: 0, y: 0, width: data.width, height: data.height, availableX: 0, availableY: 0,
                         availableWidth: data.width, availableHeight: data.height }
        const dock = FloatPlacement.defaultDock(screen, 60, 60, 10, page.desktopMode)
        const floatRect = { x: dock.x, y: dock.y, width: 60, height: 60 }
        const size = FloatPlacement.bubbleSize(page.desktopMode)
        const place = FloatPlacement.beside(screen, floatRect, size.width, size.height, 10, 10, !page.desktopMode)
        const bubble = { x: place.x, y: place.y, width: size.width, height: size.height }
        for (const rect of [floatRect, bubble]) {
            verify(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= data.width
                   && rect.y + rect.height <= data.height, "on the screen: " + JSON.stringify(rect))
        }
        compare(controlsUnder(page, page, floatRect, []), [], "under the window " + JSON.stringify(floatRect))
        compare(controlsUnder(page, page, bubble, []), [], "under the bubble " + JSON.stringify(bubble))
        // The old first dock, half way down the edge, sat on the wide page's buttons.
        if (data.wide && data.tab === 0) {
            const middle = { x: dock.x, y: Math.round(data.height / 2 - 30), width: 60, height: 60 }
            const old = FloatPlacement.beside(screen, middle, 250, 86, 10, 10)
            verify(controlsUnder(page, page, { x: old.x, y: old.y, width: 250, height: 86 }, []).length > 0,
                   "the check finds the buttons the middle bubble covered")
        }
    }
    // The narrow layout on an 860 x 700 and an 800 x 600 screen under a window manager, the station's
    // window filling it below a title bar: the window's first dock is in the page's header, not on the
    // title bar and its buttons, and no detail sheet (nor the store platform's business centre) has a
    // header button under it.
    function test_detailSheetHeadersLeaveTheWindowFree_data() {
        const table = []
        for (const size of [{ width: 860, height: 700 }, { width: 800, height: 600 }]) {
            for (const sheet of ["paymentOrderDetailSheet", "zelOrderDetailSheet", "complaintDetailSheet",
                                 "groupOrderDetailSheet", "zelBusinessCenterPopup"])
                table.push({ tag: size.width + "x" + size.height + " " + sheet, width: size.width,
                             height: size.height, sheet: sheet })
        }
        return table
    }

    function test_detailSheetHeadersLeaveTheWindowFree(data) {
        const titleBar = 24
        // The sheets fill the window: it is the station window's size here.
        const window = testCase.Window.window
        windowSize = { width: window.width, height: window.height }
        window.width = data.width
        window.height = data.height - titleBar
        tryCompare(window, "width", data.width)
        const page = createTemporaryObject(pageComponent, testCase, { width: data.width, height: data.height - titleBar })
        verify(page)
        verify(!page.desktopMode)
        const screen = { x: 0, y: 0, width: data.width, height: data.height, availableX: 0, availableY: 0,
                         availableWidth: data.width, availableHeight: data.height }
        const dock = FloatPlacement.defaultDock(screen, 60, 60, 10, false, titleBar)
        verify(dock.y >= titleBar, "below the title bar: " + JSON.stringify(dock))
        // In the page's coordinates, as the floating window tells the page.
        const floatRect = { x: dock.x, y: dock.y - titleBar, width: 60, height: 60 }
        verify(floatRect.y < 68, "in the header: " + JSON.stringify(floatRect))
        page.floatWindowArea = Qt.rect(floatRect.x, floatRect.y, floatRect.width, floatRect.height)
        const overlay = page[data.sheet]
        overlay.open()
        tryVerify(function () { return overlay.isOpen }, 5000, "the sheet opens")
        const sheet = overlay.item
        waitForRendering(sheet.contentItem)
        verify(controlsUnder(sheet.contentItem, page, { x: 0, y: 0, width: page.width, height: 68 }, []).length >= 2,
               "the header's buttons are found")
        compare(controlsUnder(sheet.contentItem, page, floatRect, []), [], "under the window " + JSON.stringify(floatRect))
        overlay.close()
        tryVerify(function () { return !overlay.isOpen }, 5000)
    }

    // The store chooser rises from the bottom of the narrow page: under a window manager on an
    // 860 x 700 and an 800 x 600 screen, neither its corner nor its close button lies under the
    // floating window docked in the page's header.
    function test_storeChooserLeavesTheWindowFree_data() {
        return [{ tag: "860x700", width: 860, height: 700 }, { tag: "800x600", width: 800, height: 600 }]
    }

    function test_storeChooserLeavesTheWindowFree(data) {
        const titleBar = 24
        const window = testCase.Window.window
        windowSize = { width: window.width, height: window.height }
        window.width = data.width
        window.height = data.height - titleBar
        tryCompare(window, "width", data.width)
        const page = createTemporaryObject(pageComponent, testCase, { width: data.width, height: data.height - titleBar })
        verify(page)
        verify(!page.desktopMode)
        const screen = { x: 0, y: 0, width: data.width, height: data.height, availableX: 0, availableY: 0,
                         availableWidth: data.width, availableHeight: data.height }
        const dock = FloatPlacement.defaultDock(screen, 60, 60, 10, false, titleBar)
        const floatRect = { x: dock.x, y: dock.y - titleBar, width: 60, height: 60 }
        page.floatWindowArea = Qt.rect(floatRect.x, floatRect.y, floatRect.width, floatRect.height)
        const overlay = page.zelStoreSheet
        overlay.open()
        tryVerify(function () { return overlay.isOpen }, 5000, "the chooser opens")
        const sheet = overlay.item
        waitForRendering(sheet.contentItem)
        const at = sheet.contentItem.parent.mapToItem(page, 0, 0)
        const shown = { x: at.x, y: at.y, width: sheet.width, height: sheet.height }
        verify(shown.height > data.height / 2, "still the page's lower part: " + JSON.stringify(shown))
        verify(!intersects(shown, floatRect), "the chooser " + JSON.stringify(shown) + " under the window "
               + JSON.stringify(floatRect))
        verify(sheet.closeButton.visible)
        compare(controlsUnder(sheet.contentItem, page, floatRect, []), [], "under the window " + JSON.stringify(floatRect))
        overlay.close()
        tryVerify(function () { return !overlay.isOpen }, 5000)
    }

    // The window's size before a test changed it.
    property var windowSize: null

    function cleanup() {
        if (!windowSize)
            return
        testCase.Window.window.width = windowSize.width
        testCase.Window.window.height = windowSize.height
        windowSize = null
    }
}
