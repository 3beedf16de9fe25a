import QtQuick
import QtQuick.Window
import MerloApp
import "FloatPlacement.js" as FloatPlacement

// The small always-on-top window at the edge of the primary screen while a merchant is logged in,
// also while the main window is in the tray: the mascot, a tap opens the quick actions, a drag moves
// it and it docks to the nearer left or right edge, where it is remembered. It never takes the
// keyboard focus, so clicking it leaves the program the cashier works in as it was.
Window {
    id: floatWindow

    required property App shell

    property bool desktopFloatExpanded: false
    property bool desktopFloatDragging: false
    property string desktopFloatEdge: "right"
    readonly property alias desktopLuckyCat: desktopLuckyCat
    readonly property alias actionColumn: actionColumn
    readonly property alias panelFrame: panelFrame
    // Native placement; tests hand in another service, or none, to reach the local computation.
    property var placementService: shell.hotkeyService()
    readonly property int edgeMargin: 10
    // The bubble beside the window, once the first notice has made it.
    readonly property var noticeWindow: shell.desktopFloatNoticeWindow
    readonly property bool retailAvailable: shell.retailCheckoutAvailable()
    // Where the window and the pointer were when a drag began, in desktop coordinates.
    property point dragStartWindow: Qt.point(0, 0)
    property point dragStartPointer: Qt.point(0, 0)
    // Set once the first showing has put the window at its first dock.
    property bool firstDockPlaced: false
    // The window stays at its first dock, which follows the station window, until it is moved or a
    // saved dock is taken.
    property bool firstDockHeld: false

    // Colours of the cashier page, its orange theme until the page exists.
    readonly property var page: shell.cashierPage
    readonly property color accentColor: pageColor("accentColor", "#ff7a00")
    readonly property color softColor: pageColor("orangeSoftColor", "#fff1df")
    readonly property color borderColor: pageColor("accentBorderColor", "#ffad66")
    readonly property color pressedSoftColor: page ? page.themeFeedbackColor(softColor, true) : Qt.darker(softColor, 1.22)
    readonly property bool scannerUnavailable: shell.hasSettingsController && shell.settings.smartScanEnabled === true
                                               && shell.scannerService !== null
                                               && shell.scannerService.smartScannerReady !== true

    function pageColor(name, fallback) {
        return page && page[name] !== undefined ? page[name] : fallback
    }

    function numberOrFallback(value, fallback) {
        if (value === undefined || value === null || (typeof value === "string" && value.trim().length === 0))
            return fallback
        const number = Number(value)
        return isNaN(number) ? fallback : number
    }

    function screenX() {
        return numberOrFallback(Screen.virtualX, 0)
    }
    function screenWidth() {
        return Screen.width > 0 ? Screen.width : availableWidth()
    }
    function screenHeight() {
        return Screen.height > 0 ? Screen.height : availableHeight()
    }
    function availableX() {
        return 0
    }
    function availableY() {
        return 0
    }
    function availableWidth() {
        return Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : Screen.width
    }
    function availableHeight() {
        return Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : Screen.height
    }

    function normalizeScreenGeometry(value) {
        const given = value ? value : ({})
        return {
            x: numberOrFallback(given.x, screenX()),
            y: numberOrFallback(given.y, 0),
            width: Math.max(1, numberOrFallback(given.width, screenWidth())),
            height: Math.max(1, numberOrFallback(given.height, screenHeight())),
            availableX: numberOrFallback(given.availableX, availableX()),
            availableY: numberOrFallback(given.availableY, availableY()),
            availableWidth: Math.max(1, numberOrFallback(given.availableWidth, availableWidth())),
            availableHeight: Math.max(1, numberOrFallback(given.availableHeight, availableHeight()))
        }
    }

    function screenGeometryForPoint(pointX, pointY) {
        if (!shell.mobilePlatform && placementService) {
            const answer = normalizeScreenGeometry(placementService.screenGeometryForPoint(Math.round(pointX),
                                                                                         Math.round(pointY)))
            if (answer.width > 1 && answer.height > 1)
                return answer
        }
        return normalizeScreenGeometry(null)
    }

    // The screen that holds the origin of the virtual desktop.
    function primaryScreenGeometry() {
        return screenGeometryForPoint(0, 0)
    }

    function clamp(value, minimum, maximum) {
        return Math.max(minimum, Math.min(maximum, value))
    }

    function setFloatPosition(newX, newY) {
        x = Math.round(newX)
        y = Math.round(newY)
    }

    function repositionNotice() {
        if (noticeWindow)
            noticeWindow.reposition()
    }

    // The native side has already moved the window; only its edge is taken from the answer.
    function applyNativePositionResult(nativeResult) {
        if (!nativeResult || isNaN(numberOrFallback(nativeResult.x, NaN))
                || isNaN(numberOrFallback(nativeResult.y, NaN)))
            return false
        desktopFloatEdge = nativeResult.edge === "left" ? "left" : "right"
        Qt.callLater(repositionNotice)
        return true
    }

    // The first dock on the given screen, for the layout the counter page has now (wide until it exists).
    function firstDock(screen) {
        return FloatPlacement.defaultDock(screen, width, height, edgeMargin, !page || page.desktopMode !== false,
                                          shell.visible ? shell.y : undefined)
    }

    // The station window framed or moved after the first dock: the dock follows it.
    function followHostWindow() {
        if (!firstDockHeld || !visible || desktopFloatDragging || desktopFloatExpanded)
            return
        const dock = firstDock(primaryScreenGeometry())
        setFloatPosition(dock.x, dock.y)
    }

    // Placement waits while the window is hidden: the native side would show it against its rule.
    // A saved dock wins over the first one.
    function restoreSavedPositionOrSnap() {
        if (shell.mobilePlatform || !visible)
            return
        if (!firstDockPlaced) {
            firstDockPlaced = true
            firstDockHeld = true
            const dock = firstDock(primaryScreenGeometry())
            setFloatPosition(dock.x, dock.y)
        }
        if (placementService && applyNativePositionResult(placementService.restoreWindowToSavedScreenEdge(title,
                                                                                                          edgeMargin))) {
            firstDockHeld = false
            return
        }
        snapToEdge(false)
    }

    function snapToEdge(rememberPosition) {
        if (shell.mobilePlatform || !visible)
            return
        if (placementService && applyNativePositionResult(placementService.snapWindowToScreenEdge(title, edgeMargin,
                                                                                                 rememberPosition)))
            return
        const screen = primaryScreenGeometry()
        const top = screen.availableY
        const minY = top + edgeMargin
        const maxY = Math.max(minY, top + screen.availableHeight - height - edgeMargin)
        const leftX = screen.x + edgeMargin
        const rightX = Math.max(leftX, screen.x + screen.width - width - edgeMargin)
        const targetX = x + width / 2 < screen.x + screen.width / 2 ? leftX : rightX
        desktopFloatEdge = targetX === leftX ? "left" : "right"
        setFloatPosition(targetX, clamp(y, minY, maxY))
        repositionNotice()
    }

    function placeAfterShowing() {
        shell.hideDesktopAuxWindow(title)
        Qt.callLater(restoreSavedPositionOrSnap)
    }

    function beginDrag(scenePressPosition) {
        dragStartWindow = Qt.point(x, y)
        dragStartPointer = Qt.point(x + scenePressPosition.x, y + scenePressPosition.y)
        desktopFloatDragging = true
    }

    // The pointer's scene position is relative to where the window is now, so the travel is measured
    // on the desktop; the window follows it from where it started.
    function dragTo(scenePosition) {
        setFloatPosition(dragStartWindow.x + x + scenePosition.x - dragStartPointer.x,
                         dragStartWindow.y + y + scenePosition.y - dragStartPointer.y)
    }

    function endDrag() {
        desktopFloatDragging = false
        firstDockHeld = false
        repositionNotice()
        snapToEdge(true)
    }

    // A panel button: the panel closes first, then the action runs. The pressed button gives up its
    // focus before it hides.
    function runAction(action) {
        contentItem.forceActiveFocus()
        desktopFloatExpanded = false
        action()
    }

    transientParent: null
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
           | (shell.macOSPlatform ? 0 : Qt.WindowDoesNotAcceptFocus)
    title: shell.mobilePlatform ? "NorvalyTillmoro快捷悬浮窗" : "NorvalyTillmoroPro快捷悬浮窗"
    color: "transparent"
    width: desktopFloatExpanded ? 210 : 60
    height: desktopFloatExpanded ? (retailAvailable ? 236 : 188) : 60
    visible: shell.desktopFloatWanted

    onVisibleChanged: {
        if (visible) {
            placeAfterShowing()
        } else if (noticeWindow) {
            noticeWindow.hide()
        }
    }
    // Where the platform activates every window it shows anyway (offscreen, some window managers), the
    // keyboard goes back to the main window at once.
    onActiveChanged: {
        if (active && shell.visible && shell.visibility !== Window.Minimized)
            shell.requestActivate()
    }
    onDesktopFloatExpandedChanged: Qt.callLater(snapToEdge, false)
    onXChanged: if (!desktopFloatDragging) repositionNotice()
    onYChanged: if (!desktopFloatDragging) repositionNotice()
    onWidthChanged: if (!desktopFloatDragging) repositionNotice()
    onHeightChanged: if (!desktopFloatDragging) repositionNotice()

    Connections {
        target: floatWindow.shell

        function onYChanged() { floatWindow.followHostWindow() }
    }

    // The page's header rows keep their buttons clear of this window where it lies over them.
    Binding {
        target: floatWindow.page
        property: "floatWindowArea"
        when: !!floatWindow.page
        value: floatWindow.visible ? Qt.rect(floatWindow.x - floatWindow.shell.x, floatWindow.y - floatWindow.shell.y,
                                             floatWindow.width, floatWindow.height)
                                   : Qt.rect(0, 0, 0, 0)
    }

    Component.onCompleted: {
        const screen = primaryScreenGeometry()
        x = screen.x + screen.width - width - edgeMargin
        y = Math.max(screen.availableY + 80, screen.availableY + screen.availableHeight / 2 - height / 2)
        placeAfterShowing()
    }

    Rectangle {
        id: panelFrame

        anchors.fill: parent
        radius: floatWindow.desktopFloatExpanded ? 14 : 30
        color: floatWindow.desktopFloatExpanded ? floatWindow.accentColor : "transparent"
        border.width: floatWindow.desktopFloatExpanded ? 1 : 0
        border.color: floatWindow.borderColor
        Accessible.ignored: true

        Behavior on color {
            ColorAnimation {
                duration: 110
            }
        }
    }

    DesktopLuckyCat {
        id: desktopLuckyCat

        x: floatWindow.desktopFloatEdge === "left" ? 0 : floatWindow.width - 60
        anchors.verticalCenter: parent.verticalCenter
        visible: !floatWindow.desktopFloatExpanded
        edge: floatWindow.desktopFloatEdge
        animationModeSetting: floatWindow.shell.hasSettingsController
                              ? String(floatWindow.shell.settings.desktopFloatAnimationMode || "") : ""
        paymentStateText: floatWindow.shell.payment ? String(floatWindow.shell.payment.stateText) : ""
        scannerUnavailable: floatWindow.scannerUnavailable
        pageAccentColor: floatWindow.accentColor
        pageSoftColor: floatWindow.softColor
        pageLineColor: floatWindow.borderColor
        windowShownCollapsed: floatWindow.visible && !floatWindow.desktopFloatExpanded
    }

    // Taps and drags of the collapsed window.
    Item {
        anchors.fill: parent
        enabled: !floatWindow.desktopFloatExpanded
        Accessible.ignored: true

        TapHandler {
            onTapped: floatWindow.desktopFloatExpanded = true
        }

        DragHandler {
            id: dragHandler

            target: null
            onActiveChanged: {
                if (active)
                    floatWindow.beginDrag(centroid.scenePressPosition)
                else
                    floatWindow.endDrag()
            }
            onCentroidChanged: {
                if (active)
                    floatWindow.dragTo(centroid.scenePosition)
            }
        }
    }

    Column {
        id: actionColumn

        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        visible: floatWindow.desktopFloatExpanded

        Text {
            width: parent.width
            text: qsTr("快捷操作")
            color: "#ffffff"
            font.pixelSize: 16
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        DesktopFloatActionButton {
            width: parent.width
            text: qsTr("快捷收款")
            accentColor: floatWindow.accentColor
            softColor: floatWindow.softColor
            borderColor: floatWindow.borderColor
            pressedColor: floatWindow.pressedSoftColor
            onClicked: floatWindow.runAction(function () { floatWindow.shell.focusDesktopPayment() })
        }

        DesktopFloatActionButton {
            width: parent.width
            text: qsTr("团购券核销")
            accentColor: floatWindow.accentColor
            softColor: floatWindow.softColor
            borderColor: floatWindow.borderColor
            pressedColor: floatWindow.pressedSoftColor
            onClicked: floatWindow.runAction(function () { floatWindow.shell.focusDesktopCouponVerify() })
        }

        DesktopFloatActionButton {
            width: parent.width
            visible: floatWindow.retailAvailable
            text: qsTr("商品买单")
            accentColor: floatWindow.accentColor
            softColor: floatWindow.softColor
            borderColor: floatWindow.borderColor
            pressedColor: floatWindow.pressedSoftColor
            onClicked: floatWindow.runAction(function () { floatWindow.shell.focusDesktopRetailCheckout() })
        }

        DesktopFloatActionButton {
            width: parent.width
            text: qsTr("隐藏")
            accentColor: floatWindow.accentColor
            softColor: floatWindow.softColor
            borderColor: floatWindow.borderColor
            pressedColor: floatWindow.pressedSoftColor
            onClicked: floatWindow.runAction(function () { floatWindow.shell.minimizeToTray() })
        }
    }
}
