import QtQuick
import QtTest
import MerloApp
import "../app"
import "../cashier/support"

// The desktop floating window on a real X server of 1920 × 1080 (no window manager): its visibility
// rule, docking by the hotkey service and by its own computation, the quick-action panel, the focus
// it never takes, and the mascot.
PromptTestCase {
    id: testCase

    name: "DesktopFloatWindow"
    when: windowShown
    visible: true
    width: 400
    height: 300

    readonly property int screenWidth: 1920
    readonly property int screenHeight: 1080

    Component {
        id: recordingPageComponent

        RecordingCashierPage {}
    }

    Component {
        id: appComponent

        App {
            cashierPageComponent: recordingPageComponent
            applicationQuitHandler: function () {}
        }
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    Component {
        id: pawWatcherComponent

        Connections {
            signal moved

            function onPawAngleChanged() { moved() }
        }
    }

    Component {
        id: buttonComponent

        DesktopFloatActionButton {
            width: 186
            text: "快捷收款"
            accentColor: "#ff7a00"
            softColor: "#fff1df"
            borderColor: "#ffad66"
            pressedColor: "#ffd9a8"
        }
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function init() {
        AppPlatform.profile = "windows"
        privacyConsentController.acceptLicense()
        settingsController.themeMode = "light"
        settingsController.pageTheme = "orange"
        settingsController.desktopAutoMinimizeEnabled = false
        settingsController.desktopFloatingWindowEnabled = true
        settingsController.desktopFloatAnimationMode = "standard"
        settingsController.smartScanEnabled = false
        if (loginController.authenticated)
            loginController.logout()
        fakeBackend.restoreDemoRoutes()
        paymentController.clearPaymentResult()
        desktopFixture.clearFloatPlacement()
    }

    function cleanup() {
        scannerBox.unplug()
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
    }

    function makeApp() {
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null, "App creates")
        tryCompare(app, "firstFrameShown", true, 5000)
        return app
    }

    // Logged in, the floating window shown and docked.
    function shownFloat(app) {
        tryVerify(function () { return app.desktopFloatWindow !== null && app.desktopFloatWindow.visible }, 5000)
        const floatWindow = app.desktopFloatWindow
        tryCompare(floatWindow, "x", screenWidth - 60 - 10, 5000)
        // Shown on the X server, not only asked to be: then it takes pointer input.
        tryVerify(function () { return floatWindow.desktopLuckyCat.windowShownCollapsed }, 5000)
        waitForFrame(floatWindow.contentItem)
        return floatWindow
    }

    function readyFloat() {
        const app = makeApp()
        logIn()
        // The login's terminal load runs on; a payment asked for meanwhile is refused as "loading".
        tryVerify(function () { return paymentController.terminalId >= 1 }, 5000, "the login's terminal is chosen")
        return { app: app, floatWindow: shownFloat(app) }
    }

    function expand(floatWindow) {
        mouseClick(floatWindow.contentItem, 30, 30)
        tryCompare(floatWindow, "desktopFloatExpanded", true)
        tryVerify(function () { return floatWindow.width === 210 })
    }

    function actionButton(floatWindow, text) {
        const children = floatWindow.actionColumn.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].text === text)
                return children[i]
        }
        return null
    }

    function test_visibilityFollowsLoginAndSetting() {
        const app = makeApp()
        verify(app.desktopFloatWindow === null || !app.desktopFloatWindow.visible, "logged out: none")
        logIn()
        const floatWindow = shownFloat(app)
        compare(floatWindow.title, "NorvalyTillmoroPro快捷悬浮窗")
        compare(floatWindow.width, 60)
        compare(floatWindow.height, 60)
        compare(floatWindow.desktopFloatEdge, "right")
        compare(floatWindow.transientParent, null)
        compare(floatWindow.flags & 0xff, Qt.Tool)
        verify(floatWindow.flags & Qt.FramelessWindowHint)
        verify(floatWindow.flags & Qt.WindowStaysOnTopHint)
        verify(floatWindow.flags & Qt.WindowDoesNotAcceptFocus)
        compare(floatWindow.desktopLuckyCat.x, 0)
        compare(floatWindow.desktopLuckyCat.width, 60)
        compare(floatWindow.desktopLuckyCat.bodyGroup.x, 2)
        verify(floatWindow.desktopLuckyCat.Accessible.ignored, "screen readers never meet the mascot")

        settingsController.desktopFloatingWindowEnabled = false
        verify(!floatWindow.visible)
        settingsController.desktopFloatingWindowEnabled = true
        verify(floatWindow.visible)
        // Shown and hidden through the tray, the window still goes with the session.
        app.minimizeToTray()
        app.showMainWindow()
        loginController.logout()
        verify(!floatWindow.visible)
        app.ensureDesktopFloatVisible()
        verify(!floatWindow.visible, "no floating window without a session")
    }

    // A real drag with the pointer into the left half docks the window at the left edge and stores
    // the dock; the next window comes back there.
    function test_dragToTheLeftHalfDocksAndIsRemembered() {
        const ready = readyFloat()
        const floatWindow = ready.floatWindow
        const startY = floatWindow.y
        const input = createTemporaryObject(spyComponent, testCase, { target: desktopFixture, signalName: "inputDone" })
        verify(desktopFixture.drag(floatWindow.x + 30, startY + 30, 400, 500))
        input.wait(10000)
        verify(input.signalArguments[0][0], "xdotool played the drag")
        tryCompare(floatWindow, "desktopFloatEdge", "left", 5000)
        tryCompare(floatWindow, "x", 10, 5000)
        verify(!floatWindow.desktopFloatDragging)
        verify(!floatWindow.desktopFloatExpanded, "a drag is no tap")
        compare(floatWindow.desktopLuckyCat.edge, "left")
        compare(floatWindow.desktopLuckyCat.x, 0)
        compare(floatWindow.desktopLuckyCat.bodyGroup.x, 0)
        const droppedY = floatWindow.y
        verify(Math.abs(droppedY - (500 - 30)) <= 2, "dropped where the pointer left it: " + droppedY)
        compare(desktopFixture.storedValue("ui/desktopFloatPositionSaved"), true)
        compare(desktopFixture.storedValue("ui/desktopFloatEdge"), "left")
        verify(Number(desktopFixture.storedValue("ui/desktopFloatYRatio")) > 0)

        // A restart: the first window goes before the next one looks for its title.
        ready.app.destroy()
        wait(0)
        const again = makeApp()
        tryVerify(function () { return again.desktopFloatWindow !== null && again.desktopFloatWindow.visible }, 5000)
        tryCompare(again.desktopFloatWindow, "x", 10, 5000)
        tryCompare(again.desktopFloatWindow, "y", droppedY, 5000)
        compare(again.desktopFloatWindow.desktopFloatEdge, "left")
    }

    // Without a stored dock the window first sits low on the right edge, over the order table's last
    // columns rather than the buttons half way down; a stored dock still wins (the drag test above).
    function test_firstDockIsLowOnTheRightEdge() {
        const ready = readyFloat()
        compare(ready.floatWindow.x, screenWidth - 60 - 10)
        compare(ready.floatWindow.y, screenHeight - 60 - 10)
        compare(ready.floatWindow.desktopFloatEdge, "right")
    }

    // Re-docking after showing or expanding leaves the stored dock alone.
    function test_onlyADropStoresTheDock() {
        const ready = readyFloat()
        expand(ready.floatWindow)
        tryCompare(ready.floatWindow, "x", screenWidth - 210 - 10, 5000)
        compare(desktopFixture.storedValue("ui/desktopFloatPositionSaved"), undefined)
    }

    function test_panel_data() {
        return [
            { tag: "without retail", retail: false, height: 188 },
            { tag: "with retail", retail: true, height: 236 }
        ]
    }

    function test_panel(data) {
        const ready = readyFloat()
        ready.app.cashierPage.retailActive = data.retail
        expand(ready.floatWindow)
        const floatWindow = ready.floatWindow
        tryCompare(floatWindow, "height", data.height)
        // The content follows once the X server has resized the window.
        tryCompare(floatWindow.contentItem, "height", data.height, 5000)
        tryCompare(floatWindow, "x", screenWidth - 210 - 10, 5000)
        verify(!floatWindow.desktopLuckyCat.visible)
        compare(actionButton(floatWindow, "商品买单").visible, data.retail)
        for (const text of ["快捷收款", "团购券核销", "隐藏"]) {
            const button = actionButton(floatWindow, text)
            verify(button.visible, text)
            compare(button.Accessible.role, Accessible.Button)
            compare(button.Accessible.name, text)
            verify(button.y + button.height <= floatWindow.actionColumn.height,
                   text + " inside the panel: " + button.y + " + " + button.height + " > "
                   + floatWindow.actionColumn.height)
        }
    }

    // Every expand docks again, so a panel opened low on the screen moves up into the work area.
    function test_panelNearTheBottomStaysInside() {
        const ready = readyFloat()
        const floatWindow = ready.floatWindow
        floatWindow.y = screenHeight - 70
        expand(floatWindow)
        tryVerify(function () { return floatWindow.y + floatWindow.height <= screenHeight - 10 }, 5000,
                  "bottom " + (floatWindow.y + floatWindow.height))
    }

    function test_panelButtons_data() {
        return [
            { tag: "quick payment", text: "快捷收款", call: "payment" },
            { tag: "coupon", text: "团购券核销", call: "coupon" },
            { tag: "retail", text: "商品买单", call: "retail", retail: true },
            { tag: "hide", text: "隐藏", hides: true }
        ]
    }

    function test_panelButtons(data) {
        const ready = readyFloat()
        const app = ready.app
        app.cashierPage.retailActive = data.retail === true
        expand(ready.floatWindow)
        const button = actionButton(ready.floatWindow, data.text)
        app.cashierPage.calls = []
        mouseClick(button)
        tryCompare(ready.floatWindow, "desktopFloatExpanded", false)
        tryCompare(ready.floatWindow, "width", 60)
        if (data.hides) {
            verify(!app.visible, "the main window is in the tray")
            verify(ready.floatWindow.visible, "the mascot stays")
            verify(ready.floatWindow.desktopLuckyCat.visible)
        } else {
            tryVerify(function () { return app.cashierPage.calls.indexOf(data.call) >= 0 }, 5000,
                      JSON.stringify(app.cashierPage.calls))
            verify(app.visible)
        }
    }

    function test_actionButtonKeyboard() {
        const button = createTemporaryObject(buttonComponent, testCase)
        const clicks = createTemporaryObject(spyComponent, testCase, { target: button, signalName: "clicked" })
        compare(button.height, 36)
        compare(button.Accessible.role, Accessible.Button)
        compare(button.Accessible.name, "快捷收款")
        verify(button.activeFocusOnTab)
        button.forceActiveFocus()
        const ring = findChild(button, "focusRing")
        verify(ring !== null && ring.visible, "a focus ring")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(clicks.count, 2)
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        compare(clicks.count, 2)
        button.visible = false
        verify(!button.Accessible.focusable)
    }

    // The floating window takes no focus: a click on the mascot leaves the keyboard in the main
    // window's field, as the X server reports it.
    function test_clickingTheMascotLeavesTheFocus() {
        const ready = readyFloat()
        const app = ready.app
        app.showMainWindow()
        app.requestActivate()
        tryCompare(app, "active", true, 5000)
        tryVerify(function () { return app.activeFocusItem !== null }, 5000)
        const field = app.activeFocusItem
        verify(field.cursorPosition !== undefined, "the main window's focus is in a text field: " + field)
        const mainWindowId = desktopFixture.windowId(app)
        tryVerify(function () { return desktopFixture.focusedWindowId() === mainWindowId }, 5000)

        const input = createTemporaryObject(spyComponent, testCase, { target: desktopFixture, signalName: "inputDone" })
        verify(desktopFixture.click(ready.floatWindow.x + 30, ready.floatWindow.y + 30))
        input.wait(10000)
        verify(input.signalArguments[0][0], "xdotool played the click")
        tryCompare(ready.floatWindow, "desktopFloatExpanded", true, 5000)
        compare(desktopFixture.focusedWindowId(), mainWindowId)
        verify(app.active)
        verify(!ready.floatWindow.active)
        compare(app.activeFocusItem, field)
    }

    // Without the hotkey service, or when it finds no window and answers empty maps, the window
    // docks itself on the primary screen.
    function test_localPlacement_data() {
        const empty = {
            screenGeometryForPoint: function () { return {} },
            snapWindowToScreenEdge: function () { return {} },
            restoreWindowToSavedScreenEdge: function () { return {} }
        }
        return [
            { tag: "no service, left half", service: null, x: 700, y: 2000, dockX: 10, dockY: 1010, edge: "left" },
            { tag: "no service, right half", service: null, x: 1000, y: -50, dockX: 1850, dockY: 10,
              edge: "right" },
            { tag: "empty answers, centre just left", service: empty, x: 929, y: 300, dockX: 10, dockY: 300,
              edge: "left" },
            { tag: "empty answers, centre in the middle", service: empty, x: 930, y: 300, dockX: 1850, dockY: 300,
              edge: "right" }
        ]
    }

    function test_localPlacement(data) {
        const ready = readyFloat()
        const floatWindow = ready.floatWindow
        floatWindow.placementService = data.service
        floatWindow.x = data.x
        floatWindow.y = data.y
        floatWindow.restoreSavedPositionOrSnap()
        compare(floatWindow.x, data.dockX)
        compare(floatWindow.y, data.dockY)
        compare(floatWindow.desktopFloatEdge, data.edge)
        compare(desktopFixture.storedValue("ui/desktopFloatPositionSaved"), undefined)
    }

    function test_mascotGreyUntilTheScannerIsReady() {
        const ready = readyFloat()
        const cat = ready.floatWindow.desktopLuckyCat
        const page = ready.app.cashierPage
        compare(String(cat.accentColor), String(page.accentColor))
        settingsController.smartScanEnabled = true
        compare(String(cat.accentColor), "#9ca3af")
        compare(String(cat.softColor), "#f3f4f6")
        compare(String(cat.lineColor), "#d1d5db")
        verify(scannerBox.plugIn(true))
        tryCompare(serialScannerService, "smartScannerReady", true, 5000)
        compare(String(cat.accentColor), String(page.accentColor))
        compare(String(cat.softColor), String(page.orangeSoftColor))
        compare(String(cat.lineColor), String(page.accentBorderColor))
    }

    function test_busyWaveWhileTheCustomerPays() {
        const ready = readyFloat()
        const cat = ready.floatWindow.desktopLuckyCat
        verify(!cat.busyWaveAnimation.running)
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9201, status: "WAITING" } })
        verify(paymentController.createBarcodePayment(500, "134567890123456789"), paymentController.errorMessage)
        compare(paymentController.stateText, "等待顾客支付")
        verify(cat.paymentBusy)
        verify(cat.busyWaveAnimation.running)
        tryVerify(function () { return cat.pawAngle < -10.5 || cat.pawAngle > -9.5 }, 3000)
        // A random action gives way to the wave but the next one is still planned.
        cat.random = function () { return 0 }
        cat.playRandomAction()
        compare(cat.lastRandomAction, "")
        verify(cat.randomActionTimer.running)
        compare(cat.randomActionTimer.interval, cat.randomBaseMs)
        // A success wave takes over the paw; the slow wave waits for it.
        ready.app.showDesktopPaymentNotice(500, 9201, "wechat")
        verify(cat.waveAnimation.running)
        verify(!cat.busyWaveAnimation.running)
        // The open panel and the end of the payment stop the wave.
        tryVerify(function () { return !cat.waveAnimation.running }, 3000)
        verify(cat.busyWaveAnimation.running)
        expand(ready.floatWindow)
        verify(!cat.busyWaveAnimation.running)
        paymentController.clearPaymentResult()
        verify(!cat.paymentBusy)
        compare(cat.pawAngle, -10)
    }

    function test_reactionsFollowTheAnimationMode_data() {
        return [
            { tag: "standard", mode: "standard", success: "waveAnimation", error: true, timer: true },
            { tag: "subtle", mode: "subtle", success: "nodAnimation", error: true, timer: true },
            { tag: "off", mode: "off", success: "", error: false, timer: false }
        ]
    }

    function test_reactionsFollowTheAnimationMode(data) {
        const ready = readyFloat()
        const cat = ready.floatWindow.desktopLuckyCat
        settingsController.desktopFloatAnimationMode = data.mode
        compare(ready.app.desktopFloatAnimationsEnabled(), data.mode !== "off")
        compare(cat.randomActionTimer.running, data.timer)
        ready.app.showDesktopPaymentNotice(100, 4001, "wechat")
        for (const name of ["waveAnimation", "nodAnimation", "errorAnimation"])
            compare(cat[name].running, name === data.success, name)
        ready.app.showDesktopErrorNotice("收款异常", "余额不足")
        compare(cat.errorAnimation.running, data.error)
        compare(cat.randomActionTimer.running, data.timer)
    }

    // A stream of payments waves now and then: a success within the spacing of the last wave's start
    // plays none, also once that wave has ended; the first after the spacing waves again.
    function test_successWaveSpacedInAStream() {
        const ready = readyFloat()
        const cat = ready.floatWindow.desktopLuckyCat
        ready.app.showDesktopPaymentNotice(100, 4101, "wechat")
        verify(cat.waveAnimation.running)
        const started = cat.lastSuccessActionAt
        verify(started > 0)
        tryVerify(function () { return !cat.waveAnimation.running }, 3000)
        ready.app.showDesktopPaymentNotice(200, 4102, "wechat")
        compare(ready.app.desktopFloatNoticeWindow.visible, true)
        verify(!cat.waveAnimation.running, "within the spacing")
        compare(cat.lastSuccessActionAt, started)
        cat.lastSuccessActionAt = Date.now() - cat.successActionSpacingMs
        ready.app.showDesktopPaymentNotice(300, 4103, "wechat")
        verify(cat.waveAnimation.running, "past the spacing")
        // A clock set back does not hold the next wave for the time it went back.
        tryVerify(function () { return !cat.waveAnimation.running }, 3000)
        cat.lastSuccessActionAt = Date.now() + 3600000
        ready.app.showDesktopPaymentNotice(400, 4104, "wechat")
        verify(cat.waveAnimation.running, "after the clock went back")
    }

    // A success wave moves the paw in its poses only, each a frame the window draws: up, past
    // upright and back to rest, never once per tick of the animation clock.
    function test_successWaveStepsThroughItsPoses() {
        const ready = readyFloat()
        const cat = ready.floatWindow.desktopLuckyCat
        const angles = []
        const watcher = createTemporaryObject(pawWatcherComponent, testCase, { target: cat })
        watcher.moved.connect(function () { angles.push(cat.pawAngle) })
        ready.app.showDesktopPaymentNotice(100, 4201, "wechat")
        verify(cat.waveAnimation.running)
        tryVerify(function () { return !cat.waveAnimation.running }, 3000)
        verify(angles.length >= 4, JSON.stringify(angles))
        verify(angles.length <= cat.wavePoses.length, JSON.stringify(angles))
        // A pose may fall between two ticks of a loaded machine's clock; the swing still shows.
        verify(Math.min(...angles) <= -28, JSON.stringify(angles))
        verify(Math.max(...angles) >= 11, JSON.stringify(angles))
        compare(cat.pawAngle, -10)
        for (const angle of angles)
            verify(cat.wavePoses.indexOf(angle) >= 0, "a pose of the wave: " + angle)
    }

    // The random source picks among the mode's candidates; each pick plans the next one.
    function test_randomActions_data() {
        return [
            { tag: "standard blink", mode: "standard", draws: [0.5, 0.0, 0.25], action: "blink", interval: 90000 },
            { tag: "standard salute", mode: "standard", draws: [0.5, 0.99, 0.0], action: "salute", interval: 60000 },
            { tag: "standard roll", mode: "standard", draws: [0.07, 0.6, 0.5], action: "roll", interval: 120000 },
            { tag: "subtle never rolls", mode: "subtle", draws: [0.9, 0.99], action: "nod", interval: 238800 },
            { tag: "subtle blink", mode: "subtle", draws: [0.1, 0.0], action: "blink", interval: 120000 }
        ]
    }

    function test_randomActions(data) {
        const ready = readyFloat()
        const cat = ready.floatWindow.desktopLuckyCat
        settingsController.desktopFloatAnimationMode = data.mode
        const draws = data.draws.slice()
        cat.random = function () { return draws.shift() }
        cat.playRandomAction()
        compare(cat.lastRandomAction, data.action)
        compare(draws.length, 0, "every draw used")
        compare(cat.randomActionTimer.interval, data.interval)
        verify(cat.randomActionTimer.running)
    }

    // The timer fires on the interval a test sets, and only while the window shows its mascot.
    function test_randomTimerRunsOnlyWhileTheMascotShows() {
        const ready = readyFloat()
        const cat = ready.floatWindow.desktopLuckyCat
        const actions = createTemporaryObject(spyComponent, testCase,
                                              { target: cat, signalName: "lastRandomActionChanged" })
        cat.randomBaseMs = 30
        cat.randomSpreadMs = 0
        cat.random = function () { return 0.3 }
        cat.scheduleRandomAction()
        actions.wait(3000)
        compare(cat.lastRandomAction, "wave")
        expand(ready.floatWindow)
        verify(!cat.randomActionTimer.running)
        mouseClick(actionButton(ready.floatWindow, "隐藏"))
        tryVerify(function () { return cat.randomActionTimer.running }, 3000)
        settingsController.desktopFloatingWindowEnabled = false
        tryVerify(function () { return !cat.randomActionTimer.running })
        settingsController.desktopFloatingWindowEnabled = true
        tryVerify(function () { return cat.randomActionTimer.running })
        settingsController.desktopFloatAnimationMode = "off"
        verify(!cat.randomActionTimer.running)
    }
}
