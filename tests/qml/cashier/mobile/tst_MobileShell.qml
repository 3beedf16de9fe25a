import QtQuick
import QtTest
import MerloApp
import "../support"

// The narrow layout of a desktop window 899 pixels wide: the bottom tabs, the header's terminal
// button and its conditions, the collect tab's amount card and its QR panel.
PromptTestCase {
    id: testCase

    name: "MobileShell"
    when: windowShown
    visible: true
    width: 899
    height: 800

    readonly property string qrLink: "weixin://wxpay/bizpayurl?pr=Norvaly1250"
    readonly property var keys: ["1", "2", "3", "+", "4", "5", "6", "-", "7", "8", "9", "×", "=", "0", ".", "÷"]

    Component {
        id: pageComponent

        CashierPage {
            width: 899
            height: 800
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        cashierController.clear()
    }

    function cleanup() {
        paymentController.clearPaymentResult()
        cashierController.clear()
        AppPlatform.profile = ""
    }

    function terminal(id, name) {
        return { id: id, name: name, shopId: 1, shopName: "演示门店" }
    }

    function serveTerminals(list) {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: list })
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
    }

    function makePage(properties) {
        const page = createTemporaryObject(pageComponent, testCase, properties || {})
        verify(page !== null)
        verify(!page.desktopMode)
        tryVerify(function () { return page.narrowShell !== null }, 5000)
        return page
    }

    function readyPage(terminals) {
        serveTerminals(terminals)
        logIn()
        const page = makePage()
        page.loadPaymentTerminals()
        tryVerify(function () { return page.terminals.length === terminals.length }, 5000)
        return page
    }

    function paymentTab(page) {
        tryVerify(function () { return page.narrowShell.paymentTab !== null }, 5000)
        return page.narrowShell.paymentTab
    }

    function pressKeys(page, text) {
        const tab = paymentTab(page)
        for (let i = 0; i < text.length; ++i)
            mouseClick(tab.keypadKeys.itemAt(keys.indexOf(text[i])))
    }

    // With two terminals and none chosen the terminal sheet asks first; the first one is taken.
    function chooseFirstTerminal(page) {
        if (paymentController.terminalSelectionRequired) {
            tryCompare(page.terminalSheet, "opened", true, 5000)
            verify(paymentController.selectTerminalText("9"))
        }
        page.terminalSheet.close()
        tryCompare(page.terminalSheet, "visible", false, 5000)
        verify(!paymentController.terminalSelectionRequired)
    }

    function test_bottom_tabs_switch_the_page() {
        logIn()
        const page = makePage()
        const shell = page.narrowShell
        verify(!page.shellContent || !page.shellContent.visible)
        compare([shell.collectTabButton.text, shell.orderTabButton.text, shell.mineTabButton.text],
                ["收款", "订单管理", "我的"])
        verify(shell.collectTabButton.checked)
        verify(!shell.mobileVoiceCommandButton.visible, "no voice button on a desktop system")
        mouseClick(shell.mineTabButton)
        compare(page.activeTab, 2)
        verify(shell.mineTabButton.checked && !shell.collectTabButton.checked)
        tryVerify(function () { return shell.mineTab !== null && shell.mineTab.visible }, 5000)
        compare(shell.titleText.text, page.pageTitle())
        mouseClick(shell.orderTabButton)
        compare(page.activeTab, 1)
        tryVerify(function () { return shell.ordersTab !== null && shell.ordersTab.visible }, 5000)
        verify(!shell.mineTab.visible)
        mouseClick(shell.collectTabButton)
        compare(page.activeTab, 0)
        verify(paymentTab(page).visible)
    }

    // The page puts the keyboard on its start a turn after it is made; a test moves it on from there.
    function startFocusTaken(page) {
        const amount = function () { return page.narrowShell.paymentTab ? page.narrowShell.paymentTab.amountDisplay : null }
        tryVerify(function () { return amount() && amount().activeFocus }, 5000, "the page's start: the amount")
    }

    // The bottom tabs take Return, Enter and Space, as every button of a desktop window does, and the
    // switch is heard as Ctrl+Tab's is: a reader says nothing of its own when a button is pressed.
    function test_bottom_tab_keys_data() {
        return [{ tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter },
                { tag: "space", key: Qt.Key_Space }]
    }

    function test_bottom_tab_keys(data) {
        logIn()
        const page = makePage()
        const shell = page.narrowShell
        startFocusTaken(page)
        accessibilityAnnouncer.reset()
        shell.mineTabButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        compare(page.activeTab, 2)
        shell.orderTabButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        compare(page.activeTab, 1)
        shell.collectTabButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        compare(page.activeTab, 0)
        keyClick(data.key)
        compare(accessibilityAnnouncer.announcements, ["我的", "订单管理", "收款"],
                "each switch once; the shown tab pressed again says nothing")
        verify(shell.collectTabButton.activeFocus, "the keyboard stays on the tab pressed")
    }

    // Ctrl+Tab and Ctrl+Shift+Tab go round the tabs as in the wide layout; the keyboard lands on the
    // new tab's first control (the amount on the collect tab, where Return opens the scan sheet) and
    // the tab's name is heard.
    function test_ctrl_tab_switches_tabs() {
        logIn()
        const page = makePage()
        const shell = page.narrowShell
        startFocusTaken(page)
        shell.collectTabButton.forceActiveFocus(Qt.TabFocusReason)
        accessibilityAnnouncer.reset()
        const first = [function () { return shell.paymentTab.amountDisplay },
                       function () { return shell.ordersTab.kindButtons.itemAt(0) },
                       function () { return shell.mineTab.accountInfoCard }]
        const steps = [{ key: Qt.Key_Tab, modifiers: Qt.ControlModifier, tab: 1 },
                       { key: Qt.Key_Tab, modifiers: Qt.ControlModifier, tab: 2 },
                       { key: Qt.Key_Tab, modifiers: Qt.ControlModifier, tab: 0 },
                       { key: Qt.Key_Backtab, modifiers: Qt.ControlModifier | Qt.ShiftModifier, tab: 2 },
                       { key: Qt.Key_Backtab, modifiers: Qt.ControlModifier | Qt.ShiftModifier, tab: 1 },
                       { key: Qt.Key_Backtab, modifiers: Qt.ControlModifier | Qt.ShiftModifier, tab: 0 }]
        for (const step of steps) {
            keyClick(step.key, step.modifiers)
            compare(page.activeTab, step.tab)
            tryVerify(function () { return first[step.tab]().activeFocus }, 5000,
                      "tab " + step.tab + ": on " + page.Window.activeFocusItem)
        }
        tryCompare(accessibilityAnnouncer, "announcements", ["订单管理", "我的", "收款", "我的", "订单管理", "收款"])
    }

    // The keypad is one Tab stop: Tab passes it on to the payment buttons, the arrows move inside it
    // (staying at its edges), Return and Space type the key, and Shift+Tab comes back to the key last
    // moved to.
    function test_keypad_is_one_tab_stop() {
        const page = readyPage([terminal(9, "一号收银台")])
        const tab = paymentTab(page)
        const key = function (text) { return tab.keypadKeys.itemAt(keys.indexOf(text)) }
        const stops = []
        for (let i = 0; i < tab.keypadKeys.count; ++i) {
            if (tab.keypadKeys.itemAt(i).activeFocusOnTab)
                stops.push(tab.keypadKeys.itemAt(i).text)
        }
        compare(stops, ["1"])
        startFocusTaken(page)
        key("1").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(tab.scanButton.activeFocus, "Tab leaves the keypad, on " + page.Window.activeFocusItem)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(key("1").activeFocus)
        const moves = [{ arrow: Qt.Key_Up, to: "1" }, { arrow: Qt.Key_Left, to: "1" },
                       { arrow: Qt.Key_Right, to: "2" }, { arrow: Qt.Key_Down, to: "5" },
                       { arrow: Qt.Key_Right, to: "6" }, { arrow: Qt.Key_Right, to: "-" },
                       { arrow: Qt.Key_Right, to: "-" }, { arrow: Qt.Key_Left, to: "6" }]
        for (const move of moves) {
            keyClick(move.arrow)
            verify(key(move.to).activeFocus, "the arrow leads to " + move.to + ", on " + page.Window.activeFocusItem)
        }
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Space)
        compare(cashierController.amountText, "65")
        verify(key("5").activeFocus, "Space leaves the keyboard on its key")
        keyClick(Qt.Key_Tab)
        verify(tab.scanButton.activeFocus, "on " + page.Window.activeFocusItem + " " + page.Window.activeFocusItem.text)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(key("5").activeFocus, "back on the key last moved to")
    }

    // In a short window the mine tab scrolls: each control Tab reaches there is in sight, the store card
    // too when Tab comes round to it from the bottom tabs with the tab scrolled to its end.
    function test_mine_tab_keeps_its_control_in_view() {
        logIn()
        const page = makePage({ width: 800, height: 576 })
        startFocusTaken(page)
        page.activeTab = 2
        const shell = page.narrowShell
        tryVerify(function () { return shell.mineTab !== null && shell.mineTab.visible }, 5000)
        const mine = shell.mineTab
        waitForRendering(mine)
        verify(mine.contentHeight > mine.height + 100, "the tab scrolls: " + mine.contentHeight + " in " + mine.height)
        const inTab = function (item) {
            for (let node = item; node; node = node.parent) {
                if (node === mine.contentItem)
                    return true
            }
            return false
        }
        const top = function (item) { return item.mapToItem(mine, 0, 0).y }
        const shown = function (item) { return top(item) >= 0 && top(item) + item.height <= mine.height }
        mine.accountInfoCard.forceActiveFocus(Qt.TabFocusReason)
        const reached = []
        for (let i = 0; i < 30; ++i) {
            keyClick(Qt.Key_Tab)
            const item = page.Window.activeFocusItem
            if (!inTab(item))
                continue
            reached.push(item)
            tryVerify(function () { return shown(item) }, 2000,
                      "Tab: " + item.Accessible.name + " in sight, at " + top(item) + " of " + mine.height)
            if (item === mine.accountInfoCard)
                break
        }
        verify(reached.indexOf(mine.exitActionButton) >= 0, "Tab went down to the last row")
        compare(reached[reached.length - 1], mine.accountInfoCard, "Tab came round to the store card")
    }

    function findText(item, text) {
        if (item instanceof Text && item.text === text && item.visible)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findText(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    // On an 800 x 600 screen the collect tab scrolls down to the payment buttons as Tab reaches them;
    // the payment they start shows its state at the tab's top, which comes into sight: the QR panel's
    // title and amount, the "状态未知" row once the scan sheet that met a gateway's page has closed.
    function test_payment_state_in_sight_at_800_data() {
        return [{ tag: "QR panel", button: "qrButton" }, { tag: "unknown outcome", button: "scanButton" }]
    }

    function test_payment_state_in_sight_at_800(data) {
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode", { code: 0, data: { id: 9001, codeUrl: qrLink } })
        fakeBackend.setJsonRoute("POST", "/transaction/9001/sync", { code: 0, data: { status: "WAITING" } })
        serveTerminals([terminal(9, "一号收银台")])
        logIn()
        const page = makePage({ width: 800, height: 576 })
        page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        startFocusTaken(page)
        const tab = paymentTab(page)
        keyClick("3")
        for (let i = 0; i < 8 && !tab[data.button].activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(tab[data.button].activeFocus, "Tab reached " + tab[data.button].text)
        tryVerify(function () { return tab.contentY > 0 }, 2000, "the tab scrolled down to the button")
        keyClick(Qt.Key_Return)
        let shown = null
        if (data.button === "qrButton") {
            tryCompare(tab.qrPanel, "visible", true, 5000)
            shown = [findText(tab.qrPanel, "支付二维码"), findText(tab.qrPanel, "收款金额 3.00 元")]
        } else {
            tryCompare(page.scanSheet, "opened", true, 5000)
            fakeBackend.replaceNextAnswerWithPage("/transaction/barcode", 502, "<html><body><h1>502 Bad Gateway</h1></body></html>")
            page.scanSheet.item.manualField.text = "134567890123456789"
            keyClick(Qt.Key_Return)
            tryCompare(paymentController, "stateText", "状态未知", 5000)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !page.scanSheet.isOpen }, 5000, "Escape closes the sheet")
            shown = [findText(tab.amountCard, "状态未知"), tab.unknownDismissButton]
        }
        waitForRendering(tab)
        for (const item of shown) {
            verify(item !== null, "the state is drawn")
            const top = item.mapToItem(tab, 0, 0).y
            verify(top >= 0 && top + item.height <= tab.height,
                   "\"" + (item.text || "") + "\" in sight: at " + top + " of " + tab.height)
        }
    }

    // Return on "二维码收款" in a small window: the card that held the keyboard hides, and the QR panel
    // takes it, named with the amount and the state, rather than an unnamed item a reader says nothing
    // of. Once the customer has paid and the panel goes, the keyboard is on the amount again, not on
    // the hidden panel.
    function test_qr_panel_takes_the_keyboard_data() {
        return [{ tag: "800x600", size: Qt.size(800, 600) }, { tag: "860x700", size: Qt.size(860, 700) }]
    }

    function test_qr_panel_takes_the_keyboard(data) {
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode", { code: 0, data: { id: 9001, codeUrl: qrLink } })
        fakeBackend.setJsonRoute("POST", "/transaction/9001/sync", { code: 0, data: { status: "WAITING" } })
        serveTerminals([terminal(9, "一号收银台")])
        logIn()
        const page = makePage({ width: data.size.width, height: data.size.height })
        page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        startFocusTaken(page)
        const tab = paymentTab(page)
        keyClick("3")
        for (let i = 0; i < 8 && !tab.qrButton.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(tab.qrButton.activeFocus, "Tab reached " + tab.qrButton.text)
        keyClick(Qt.Key_Return)
        tryCompare(tab.qrPanel, "visible", true, 5000)
        tryVerify(function () { return page.Window.activeFocusItem === tab.qrPanel }, 2000,
                  "the QR panel has the keyboard, not " + page.Window.activeFocusItem)
        verify(tab.qrPanel.Accessible.name.indexOf("支付二维码，收款金额 3.00 元") === 0, tab.qrPanel.Accessible.name)

        // The customer pays: the panel shows the success, then goes after its pause.
        page.paymentSuccessResetTimer.interval = 50
        page.paymentStatusPollTimer.interval = 20
        fakeBackend.setJsonRoute("POST", "/transaction/9001/sync", { code: 0, data: { status: "SUCCESS" } })
        tryVerify(function () { return tab.qrPanel.succeeded }, 5000, "the panel shows the success")
        verify(tab.qrPanel.activeFocus, "the success is said where the keyboard is")
        tryCompare(tab.qrPanel, "visible", false, 5000)
        tryVerify(function () { return tab.amountDisplay.activeFocus }, 2000,
                  "the amount has the keyboard again, not " + page.Window.activeFocusItem)
        verify(tab.amountDisplay.visible)
    }

    // Escape on a bottom tab takes the keyboard to the start of the tab it shows, as on the desktop's
    // rail: a press that did nothing and said nothing left the cashier without a step back.
    function test_escape_on_a_bottom_tab_data() {
        return [{ tag: "collect", tab: 0, button: "collectTabButton" },
                { tag: "orders", tab: 1, button: "orderTabButton" },
                { tag: "mine", tab: 2, button: "mineTabButton" }]
    }

    function test_escape_on_a_bottom_tab(data) {
        logIn()
        const page = makePage({ width: 800, height: 600 })
        const shell = page.narrowShell
        startFocusTaken(page)
        const start = [function () { return shell.paymentTab.amountDisplay },
                       function () { return shell.ordersTab ? shell.ordersTab.kindButtons.itemAt(0) : null },
                       function () { return shell.mineTab ? shell.mineTab.accountInfoCard : null }]
        shell[data.button].forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(page.activeTab, data.tab)
        tryVerify(function () { return !!start[data.tab]() && start[data.tab]().visible }, 5000, "the tab's page shows")
        shell[data.button].forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Escape)
        compare(page.activeTab, data.tab, "Escape stays on the tab")
        tryVerify(function () { return start[data.tab]().activeFocus }, 2000,
                  "the keyboard is at the tab's start, not " + page.Window.activeFocusItem)
    }

    function test_terminal_button_data() {
        return [
            { tag: "two terminals", count: 2, loggedIn: true, shown: true },
            { tag: "one terminal", count: 1, loggedIn: true, shown: false },
            { tag: "logged out", count: 2, loggedIn: false, shown: false }
        ]
    }

    function test_terminal_button(data) {
        const list = [terminal(9, "一号收银台"), terminal(10, "二号收银台")].slice(0, data.count)
        const page = readyPage(list)
        if (!data.loggedIn)
            loginController.logout()
        const button = page.narrowShell.mobileTerminalButton
        compare(button.visible, data.shown)
        if (!data.shown)
            return
        chooseFirstTerminal(page)
        verify(button.visible)
        compare(button.Accessible.name, "切换收款终端，当前" + page.terminalSelectorText())
        mouseClick(button)
        tryCompare(page.terminalSheet, "opened", true, 5000)
        page.terminalSheet.close()
    }

    function test_amount_and_qr_panel() {
        const page = readyPage([terminal(9, "一号收银台"), terminal(10, "二号收银台")])
        chooseFirstTerminal(page)
        const tab = paymentTab(page)
        compare(tab.scanButton.text, "扫码收款")
        compare(tab.qrButton.text, "二维码收款")
        pressKeys(page, "12.50")
        compare(cashierController.amountText, "12.50")
        compare(tab.scanButton.text, "扫码收款12.50元")
        compare(tab.qrButton.text, "二维码收款12.50元")
        verify(!tab.posRow.visible, "no POS on this terminal")
        verify(tab.amountCard.visible && !tab.qrPanel.visible)

        fakeBackend.setJsonRoute("POST", "/transaction/qrCode", { code: 0, data: { id: 9001, codeUrl: qrLink } })
        fakeBackend.setJsonRoute("POST", "/transaction/9001/sync", { code: 0, data: { status: "WAITING" } })
        mouseClick(tab.qrButton)
        tryCompare(tab.qrPanel, "visible", true, 5000)
        verify(!tab.amountCard.visible)
        verify(!page.desktopQrPaymentPopup.isOpen, "the narrow layout has its own panel")
        verify(!page.narrowShell.mobileTerminalButton.visible, "no terminal switch under a running QR payment")
        const panel = tab.qrPanel
        compare(panel.Accessible.name, "支付二维码，收款金额 12.50 元，" + page.paymentDisplayStatusText())
        compare(panel.qrImage.source.toString(), paymentController.qrCodeSource)
        verify(panel.queryButton.enabled)
        compare(panel.cancelButton.Accessible.name, "取消当前二维码支付")
        compare(panel.squareSide, 244)
    }

    // In a short window the payment buttons lie below the fold: each control the keyboard reaches in
    // the collect tab is scrolled into sight, going down with Tab and back up with Shift+Tab.
    function test_keyboard_keeps_its_control_in_view() {
        serveTerminals([terminal(9, "一号收银台")])
        logIn()
        const page = makePage({ height: 520 })
        page.loadPaymentTerminals()
        tryVerify(function () { return page.terminals.length === 1 }, 5000)
        const tab = paymentTab(page)
        verify(tab.contentHeight > tab.height + 100, "the payment buttons lie below the fold")
        startFocusTaken(page)
        const inTab = function (item) {
            for (let node = item; node; node = node.parent) {
                if (node === tab.contentItem)
                    return true
            }
            return false
        }
        const shown = function (item) {
            const top = item.mapToItem(tab, 0, 0).y
            return top >= 0 && top + item.height <= tab.height
        }
        tab.keypadKeys.itemAt(0).forceActiveFocus(Qt.TabFocusReason)
        const reached = []
        for (let i = 0; i < 10; ++i) {
            keyClick(Qt.Key_Tab)
            const item = page.Window.activeFocusItem
            if (!inTab(item))
                break
            reached.push(item)
            tryVerify(function () { return shown(item) }, 2000, "Tab: " + item.text + " in sight")
        }
        verify(reached.indexOf(tab.scanButton) >= 0 && reached.indexOf(tab.qrButton) >= 0,
               "Tab reached the payment buttons: " + reached.map(function (item) { return item.text }))
        verify(tab.contentY > 0, "the tab scrolled down")
        // Tab left the tab for the bottom tabs; Shift+Tab comes back in at its last stop and goes up.
        for (let i = 0; i < 10 && !tab.amountDisplay.activeFocus; ++i) {
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            const item = page.Window.activeFocusItem
            verify(inTab(item), "Shift+Tab stays in the tab, on " + item)
            tryVerify(function () { return shown(item) }, 2000, "Shift+Tab: " + item.text + " in sight")
        }
        verify(tab.amountDisplay.activeFocus, "Shift+Tab came back up to the amount")
    }
}
