import QtQuick
import QtTest
import MerloApp
import "../support"

// One activation path for page buttons: the repeat guard on the page's clock,
// Enter in the desktop layout only, and the button's look per state.
PromptTestCase {
    id: testCase

    name: "Activation"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    property double now: 100000

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testCase.now }
        }
    }

    SignalSpy {
        id: firstSpy
        signalName: "clicked"
    }

    SignalSpy {
        id: secondSpy
        signalName: "clicked"
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.pageTheme = "orange"
        settingsController.themeMode = "light"
        now = 100000
    }

    // Page buttons of the layout on screen: the desktop header and payment panel, or the narrow tab row.
    function firstButton(page) {
        return page.desktopMode ? page.shellContent.paymentTab.paymentPanel.scanButton : page.narrowShell.collectTabButton
    }

    function secondButton(page) {
        return page.desktopMode ? page.shellContent.paymentTab.paymentPanel.qrButton : page.narrowShell.orderTabButton
    }

    function thirdButton(page) {
        return page.desktopMode ? page.shellContent.refreshButton : page.narrowShell.mineTabButton
    }

    function makePage(width) {
        const page = createTemporaryObject(pageComponent, testCase, { width: width || 1280 })
        verify(page !== null)
        // The page puts the focus on its start item on the next turn; let that happen first.
        wait(0)
        firstSpy.target = firstButton(page)
        secondSpy.target = secondButton(page)
        firstSpy.clear()
        secondSpy.clear()
        return page
    }

    function test_repeatGuard_data() {
        return [
            { tag: "same button 100 ms apart", gap: 100, second: "same", firstCount: 1, secondCount: 0 },
            { tag: "same button 130 ms apart", gap: 130, second: "same", firstCount: 2, secondCount: 0 },
            { tag: "same button 119 ms apart", gap: 119, second: "same", firstCount: 1, secondCount: 0 },
            { tag: "same button 120 ms apart", gap: 120, second: "same", firstCount: 2, secondCount: 0 },
            { tag: "two buttons 100 ms apart", gap: 100, second: "other", firstCount: 1, secondCount: 1 }
        ]
    }

    function test_repeatGuard(data) {
        const page = makePage()
        const first = firstButton(page)
        page.triggerAccessibleButton(first)
        verify(first.activeFocus, "the activated button takes the focus")
        now += data.gap
        page.triggerAccessibleButton(data.second === "same" ? first : secondButton(page))
        compare(firstSpy.count, data.firstCount)
        compare(secondSpy.count, data.secondCount)
    }

    function test_checkAndPushShareTheGuard() {
        const page = makePage()
        const choice = page.themeSheet.ensure().lightModeButton
        page.triggerAccessibleCheckButton(choice)
        const after = choice.checked
        now += 50
        page.triggerAccessibleButton(choice)
        compare(choice.checked, after, "the push activation within 120 ms was dropped")
    }

    function test_disabledOrHiddenButtonsDoNothing() {
        const page = makePage()
        const button = firstButton(page)
        button.enabled = false
        page.triggerAccessibleButton(button)
        button.enabled = true
        button.visible = false
        page.triggerAccessibleButton(button)
        compare(firstSpy.count, 0)
    }

    function test_enterKey_data() {
        return [
            { tag: "Return", width: 1280, key: Qt.Key_Return, modifiers: Qt.NoModifier, clicks: 1 },
            { tag: "keypad Enter", width: 1280, key: Qt.Key_Enter, modifiers: Qt.KeypadModifier, clicks: 1 },
            { tag: "Shift+Enter", width: 1280, key: Qt.Key_Return, modifiers: Qt.ShiftModifier, clicks: 1 },
            { tag: "Ctrl+Enter", width: 1280, key: Qt.Key_Return, modifiers: Qt.ControlModifier, clicks: 0 },
            { tag: "Alt+Enter", width: 1280, key: Qt.Key_Return, modifiers: Qt.AltModifier, clicks: 0 },
            { tag: "Enter at 900 px", width: 900, key: Qt.Key_Return, modifiers: Qt.NoModifier, clicks: 1 },
            // The narrow layout of a desktop window presses on Return as the wide one does.
            { tag: "Enter at 899 px", width: 899, key: Qt.Key_Return, modifiers: Qt.NoModifier, clicks: 1 },
            { tag: "another key", width: 1280, key: Qt.Key_A, modifiers: Qt.NoModifier, clicks: 0 }
        ]
    }

    function test_enterKey(data) {
        const page = makePage(data.width)
        const button = firstButton(page)
        button.forceActiveFocus()
        verify(button.activeFocus)
        keyClick(data.key, data.modifiers)
        compare(firstSpy.count, data.clicks)
        // The rule itself: a key it does not take stays unaccepted for the control's own handling.
        now += 1000
        const event = { key: data.key, modifiers: data.modifiers, accepted: false }
        compare(page.triggerDesktopConfirmKey(button, event), data.clicks === 1)
        compare(event.accepted, data.clicks === 1)
    }

    function test_heldEnterActivatesOncePer120ms() {
        const page = makePage()
        const button = firstButton(page)
        button.forceActiveFocus()
        keyClick(Qt.Key_Return)
        now += 40
        keyClick(Qt.Key_Return)
        compare(firstSpy.count, 1)
    }

    function test_look_data() {
        return [
            { tag: "primary", secondary: false, enabled: true, dark: false, fill: "#ff7a00", border: "transparent",
              label: "#ffffff" },
            { tag: "secondary", secondary: true, enabled: true, dark: false, fill: "#fff1df", border: "#ffad66",
              label: "#ff7a00" },
            { tag: "disabled primary", secondary: false, enabled: false, dark: false, fill: "#dddddd",
              border: "transparent", label: "#999999" },
            { tag: "disabled secondary dark", secondary: true, enabled: false, dark: true, fill: "#374151",
              border: "#fdba74", label: "#6b7280" }
        ]
    }

    function test_look(data) {
        const page = makePage()
        settingsController.themeMode = data.dark ? "dark" : "light"
        const button = thirdButton(page)
        button.secondary = data.secondary
        button.enabled = data.enabled
        verify(Qt.colorEqual(button.background.color, data.fill), String(button.background.color))
        verify(Qt.colorEqual(button.background.border.color, data.border), String(button.background.border.color))
        verify(Qt.colorEqual(button.labelColor, data.label), String(button.labelColor))
    }

    function guardOf(button) {
        for (let i = 0; i < button.children.length; ++i) {
            if (button.children[i].controlName !== undefined)
                return button.children[i]
        }
        return null
    }

    function test_touchGuard_data() {
        return [
            { tag: "android, touch exploration", profile: "android", touch: true, pressClicks: 0, doubleClicks: 1 },
            { tag: "android, no touch", profile: "android", touch: false, pressClicks: 1, doubleClicks: 3 },
            { tag: "windows", profile: "windows", touch: true, pressClicks: 1, doubleClicks: 3 }
        ]
    }

    function test_touchGuard(data) {
        AppPlatform.profile = data.profile
        androidAccessibilityInput.reset()
        androidAccessibilityInput.touchModeActive = data.touch
        androidAccessibilityInput.touchModeEnabled = data.touch
        androidAccessibilityInput.recentTouch = data.touch
        const page = makePage(400)
        const button = firstButton(page)
        const guard = guardOf(button)
        verify(guard !== null)
        tryCompare(guard, "visible", data.profile === "android" && data.touch)
        mouseClick(button)
        compare(firstSpy.count, data.pressClicks, "a single press")
        now += 1000
        // Unguarded, the two presses of a double tap are two clicks; guarded, the double tap is one activation.
        mouseDoubleClickSequence(button)
        compare(firstSpy.count, data.doubleClicks, "after a double tap")
        AppPlatform.profile = "windows"
    }

    Component {
        id: narrowButton

        ActionButton {
            width: 60
            text: "这是一个很长很长的按钮文字"
        }
    }

    function test_buttonIsWideEnoughForItsLabel() {
        const page = makePage()
        const button = secondButton(page)
        waitForFrame(button)
        const label = button.contentItem.children[0].children[1]
        verify(button.implicitWidth >= label.implicitWidth + 28, button.implicitWidth + " for " + label.implicitWidth)
        verify(!label.truncated)
        button.iconKind = "qr"
        verify(button.implicitWidth >= label.implicitWidth + 28 + 18 + 7)
    }

    function test_longLabelShrinksThenElides() {
        const page = makePage()
        const button = createTemporaryObject(narrowButton, page, { page: page })
        waitForFrame(button)
        const label = button.contentItem.children[0].children[1]
        compare(label.lineCount, 1)
        compare(label.fontSizeMode, Text.HorizontalFit)
        compare(label.minimumPixelSize, 10)
        verify(label.truncated, "the label is cut with an ellipsis at the smallest size")
    }
}
