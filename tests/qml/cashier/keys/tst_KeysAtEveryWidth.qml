import QtQuick
import QtTest
import MerloApp
import "../support"

// The collect tab's keys in a desktop window wide enough for the wide layout and in one narrower
// than 900 pixels, where the narrow layout shows: digits and the calculator keys, F1, F9, F3 and
// Return on the amount or on a focused control. Real controllers on the fake merchant backend.
PromptTestCase {
    id: testCase

    name: "KeysAtEveryWidth"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            orderLoadingRefreshDelayMs: 10
            orderRefreshDeferralMs: 10
        }
    }

    readonly property var layouts: [{ tag: "wide", width: 1280, height: 800 }, { tag: "narrow", width: 860, height: 700 }]

    // Every row of `rows` once per layout, the layout's size in the row.
    function perLayout(rows) {
        const table = []
        for (const layout of layouts) {
            for (const row of rows)
                table.push(Object.assign({}, row, { tag: layout.tag + ": " + row.tag, width: layout.width,
                                                    height: layout.height, narrow: layout.width < 900 }))
        }
        return table
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号收银台", shopId: 1, shopName: "演示门店" }] })
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        cashierController.clear()
        scanController.clear()
        accessibilityAnnouncer.reset()
    }

    function cleanup() {
        paymentController.clearPaymentResult()
        cashierController.clear()
    }

    function makePage(data) {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase, { width: data.width, height: data.height })
        verify(page !== null, "the page loads")
        compare(page.desktopMode, !data.narrow)
        tryCompare(paymentController, "terminalId", 9, 5000)
        // The page's start: the amount, in either layout.
        tryVerify(function () { return amountItem(page) && amountItem(page).activeFocus }, 5000, "the page's start focus")
        accessibilityAnnouncer.reset()
        return page
    }

    // The amount as each layout draws it: the wide layout's field, the narrow collect tab's display.
    function amountItem(page) {
        if (page.desktopMode)
            return page.shellContent && page.shellContent.paymentTab
                    ? page.shellContent.paymentTab.paymentPanel.amountField : null
        return page.narrowShell && page.narrowShell.paymentTab ? page.narrowShell.paymentTab.amountDisplay : null
    }

    function mineTab(page) {
        const shell = page.desktopMode ? page.shellContent : page.narrowShell
        tryVerify(function () { return shell.mineTab !== null && shell.mineTab.visible }, 5000, "the mine tab shows")
        return shell.mineTab
    }

    function type(text) {
        for (const c of text)
            keyClick(c)
    }

    function test_amountKeys_data() {
        return perLayout([
            { tag: "at the page's start", focusAmount: false },
            { tag: "in the amount", focusAmount: true }
        ])
    }

    function test_amountKeys(data) {
        const page = makePage(data)
        if (data.focusAmount) {
            amountItem(page).forceActiveFocus(Qt.TabFocusReason)
            verify(amountItem(page).activeFocus)
        }
        type("12.5")
        compare(cashierController.amountText, "12.5")
        keyClick(Qt.Key_Backspace)
        compare(cashierController.amountText, "12.")
        type("+3")
        compare(cashierController.previewAmountCents, 1500)
        keyClick(Qt.Key_Escape)
        compare(cashierController.amountText, "0.00")
        verify(amountItem(page).activeFocus, "Escape leaves the keyboard on the amount")
    }

    // F1 takes the keyboard to the amount with the amount selected, from another tab or from the
    // amount itself: the next digit starts a new amount.
    function test_f1SelectsTheAmount_data() {
        return perLayout([
            { tag: "from the mine tab", fromMine: true },
            { tag: "in the amount already", fromMine: false }
        ])
    }

    function test_f1SelectsTheAmount(data) {
        const page = makePage(data)
        amountItem(page).forceActiveFocus(Qt.TabFocusReason)
        type("7")
        compare(cashierController.amountText, "7")
        if (data.fromMine) {
            page.activeTab = 2
            mineTab(page).themeActionButton.forceActiveFocus(Qt.TabFocusReason)
        }
        accessibilityAnnouncer.reset()
        keyClick(Qt.Key_F1)
        compare(page.activeTab, 0)
        tryVerify(function () { return amountItem(page).activeFocus }, 5000, "the amount takes the keyboard")
        compare(amountItem(page).selectedText, "7")
        compare(accessibilityAnnouncer.last(), "收款金额 7 元")
        keyClick("9")
        compare(cashierController.amountText, "9")
        keyClick("8")
        compare(cashierController.amountText, "98", "only the first digit replaces the amount")
    }

    function test_f9OpensTheSettingsBehindTheCheck_data() {
        return perLayout([{ tag: "from the collect tab" }])
    }

    function test_f9OpensTheSettingsBehindTheCheck(data) {
        const page = makePage(data)
        keyClick(Qt.Key_F9)
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityDialog.ensure().reasonText.text, "进入系统设置")
        verify(!page.settingsSheet.isOpen)
        tryCompare(page.securityPasswordField, "activeFocus", true)
        type("demo1234")
        keyClick(Qt.Key_Return)
        tryCompare(page.settingsSheet, "opened", true)
        compare(page.settingsCategory, "menu")
    }

    // Tab from the amount reaches "二维码收款" in a few steps: the keypad is at most one stop.
    function test_tabFromTheAmountToTheQrButton_data() {
        return perLayout([{ tag: "from the amount" }])
    }

    function test_tabFromTheAmountToTheQrButton(data) {
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode",
                                 { code: 0, data: { id: 9001, codeUrl: "weixin://wxpay/bizpayurl?pr=Norvaly500" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9001/sync", { code: 0, data: { status: "WAITING" } })
        const page = makePage(data)
        const buttons = data.narrow ? page.narrowShell.paymentTab : page.shellContent.paymentTab.paymentPanel
        amountItem(page).forceActiveFocus(Qt.TabFocusReason)
        type("5")
        const passed = []
        for (let i = 0; i < 8 && !buttons.qrButton.activeFocus; ++i) {
            keyClick(Qt.Key_Tab)
            passed.push(page.Window.activeFocusItem)
        }
        verify(buttons.qrButton.activeFocus, "Tab reached the QR button")
        const keypadStops = passed.filter(function (item) { return item.arrowsMove !== undefined })
        verify(keypadStops.length <= 1, keypadStops.length + " keypad keys on the way")
        keyClick(Qt.Key_Return)
        tryVerify(function () { return page.paymentQrCode().length > 0 }, 5000, "the QR payment starts")
    }

    // The payment buttons name the amount as the amount is shown, with two decimals, not as typed.
    function test_buttonsNameTheAmount_data() {
        return perLayout([
            { tag: "nothing typed", typed: "", label: "" },
            { tag: "one decimal", typed: "9.9", label: "9.90元" },
            { tag: "no decimals", typed: "12", label: "12.00元" },
            { tag: "a sum", typed: "1.5+2", label: "3.50元" }
        ])
    }

    function test_buttonsNameTheAmount(data) {
        const page = makePage(data)
        type(data.typed)
        const buttons = data.narrow ? page.narrowShell.paymentTab : page.shellContent.paymentTab.paymentPanel
        compare(buttons.scanButton.text, "扫码收款" + data.label)
        compare(buttons.qrButton.text, "二维码收款" + data.label)
    }

    // Return (or "=") on an amount opens the scan sheet for the customer's code.
    function test_returnOnTheAmountOpensTheScanSheet_data() {
        return perLayout([
            { tag: "Return", key: Qt.Key_Return },
            { tag: "keypad Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier },
            { tag: "=", key: "=" }
        ])
    }

    function test_returnOnTheAmountOpensTheScanSheet(data) {
        const page = makePage(data)
        amountItem(page).forceActiveFocus(Qt.TabFocusReason)
        type("12")
        keyClick(data.key, data.modifiers || Qt.NoModifier)
        tryCompare(page.scanSheet, "opened", true)
        compare(page.scanPurpose, "payment")
    }

    // However the scan sheet is left and the collect tab reached again, the amount it was opened for
    // stays, and the next digits start a new amount instead of going on the end of it. Ctrl+Tab and the
    // rail tabs do nothing while the sheet is open: they take the cashier away after it closed.
    function test_leavingTheScanSheetStartsANewAmount_data() {
        return perLayout([
            { tag: "F3, back by the collect tab", leave: Qt.Key_F3, back: "collect tab" },
            { tag: "F3, back by Ctrl+Tab", leave: Qt.Key_F3, back: "Ctrl+Tab" },
            { tag: "Escape, away by Ctrl+Tab, back by the collect tab", leave: Qt.Key_Escape, away: "Ctrl+Tab",
              back: "collect tab" },
            { tag: "Escape, away and back by the tabs", leave: Qt.Key_Escape, away: "orders tab", back: "collect tab" }
        ])
    }

    function test_leavingTheScanSheetStartsANewAmount(data) {
        const page = makePage(data)
        const shell = data.narrow ? page.narrowShell : page.shellContent
        amountItem(page).forceActiveFocus(Qt.TabFocusReason)
        type("7")
        keyClick(Qt.Key_Return)
        tryCompare(page.scanSheet, "opened", true)
        keyClick(Qt.Key_Tab, Qt.ControlModifier)
        mouseClick(shell.orderTabButton)
        verify(page.scanSheet.opened, "Ctrl+Tab and the tabs leave the sheet open")
        compare(page.activeTab, 0)

        keyClick(data.leave)
        tryVerify(function () { return !page.scanSheet.isOpen }, 5000, "the sheet closes")
        if (data.away === "Ctrl+Tab")
            keyClick(Qt.Key_Tab, Qt.ControlModifier)
        else if (data.away === "orders tab")
            mouseClick(shell.orderTabButton)
        if (data.away)
            tryCompare(page, "activeTab", 1)
        if (data.back === "collect tab") {
            mouseClick(shell.collectTabButton)
        } else {
            for (let i = 0; i < 3 && page.activeTab !== 0; ++i)
                keyClick(Qt.Key_Tab, Qt.ControlModifier)
        }
        tryCompare(page, "activeTab", 0)
        compare(cashierController.amountText, "7", "the amount stays")
        type("0.01")
        compare(cashierController.amountText, "0.01")
        compare(cashierController.amountCents, 1)
    }

    // Return presses the focused control as Space does: a tile, a dialog's button, a kind tab.
    function test_returnPressesWhatSpacePresses_data() {
        const rows = []
        for (const key of [{ name: "Space", key: Qt.Key_Space }, { name: "Return", key: Qt.Key_Return }]) {
            rows.push({ tag: "mine tab's theme tile, " + key.name, key: key.key, control: "tile" })
            rows.push({ tag: "exit dialog's cancel, " + key.name, key: key.key, control: "dialog" })
        }
        const table = perLayout(rows)
        for (const key of [{ name: "Space", key: Qt.Key_Space }, { name: "Return", key: Qt.Key_Return }])
            table.push({ tag: "narrow: orders kind tab, " + key.name, key: key.key, control: "kind", width: 860,
                         height: 700, narrow: true })
        return table
    }

    function test_returnPressesWhatSpacePresses(data) {
        const page = makePage(data)
        let control = null
        let done = null
        if (data.control === "tile") {
            page.activeTab = 2
            control = mineTab(page).themeActionButton
            done = function () { return page.themeSheet.opened }
        } else if (data.control === "dialog") {
            page.exitConfirmDialog.open()
            tryCompare(page.exitConfirmDialog, "opened", true)
            control = page.exitConfirmDialog.item.cancelButton
            done = function () { return !page.exitConfirmDialog.visible }
        } else {
            page.openOrderManagementTab()
            tryVerify(function () { return page.narrowShell.ordersTab !== null && page.narrowShell.ordersTab.visible })
            control = page.narrowShell.ordersTab.kindButtons.itemAt(1)
            done = function () { return page.orderTab === 1 }
        }
        verify(!done())
        control.forceActiveFocus(Qt.TabFocusReason)
        verify(control.activeFocus)
        keyClick(data.key)
        tryVerify(done, 3000, "the control was pressed")
    }

    // F2 goes to the coupon: the wide collect tab's coupon field, the narrow one's scan sheet for a coupon.
    function test_f2GoesToTheCoupon_data() {
        return perLayout([{ tag: "from the mine tab" }])
    }

    function test_f2GoesToTheCoupon(data) {
        const page = makePage(data)
        page.activeTab = 2
        mineTab(page).themeActionButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_F2)
        compare(page.activeTab, 0)
        if (data.narrow) {
            tryCompare(page.scanSheet, "opened", true)
            compare(page.scanPurpose, "coupon")
        } else {
            tryVerify(function () { return page.desktopCouponCodeFocusItem.activeFocus }, 5000, "the coupon field")
            verify(!page.scanSheet.isOpen)
        }
    }

    // F3 takes the keyboard to the payment orders, where Return opens the order's detail.
    function test_f3ThenReturnOpensAnOrder_data() {
        return perLayout([{ tag: "from the collect tab" }])
    }

    function test_f3ThenReturnOpensAnOrder(data) {
        fakeBackend.setJsonRoute("GET", "/transaction/list", { code: 0, data: [
            { id: "M1", payType: "WX", amount: 12.5, status: 1, createTime: "2024-04-01 09:00:00",
              payTime: "2024-04-01 09:00:05", cashier: "Lin" }
        ] })
        const page = makePage(data)
        keyClick(Qt.Key_F3)
        compare(page.orderTab, 0)
        compare(page.activeTab, data.narrow ? 1 : 0)
        const list = data.narrow ? function () { return page.narrowShell.ordersTab.ordersListView }
                                 : function () { return page.desktopPaymentOrderList }
        tryVerify(function () { return list() !== null && list().count === 1 }, 5000, "the order is listed")
        keyClick(Qt.Key_F3)
        tryVerify(function () { return list().currentItem !== null && list().currentItem.activeFocus }, 5000,
                  "the order's row has the keyboard")
        keyClick(Qt.Key_Return)
        tryCompare(page.paymentOrderDetailSheet, "opened", true)
    }
}
