import QtQuick
import QtTest
import MerloApp
import "../support"

// The desktop collect tab on the real payment and keypad controllers and the
// fake merchant backend: terminals, keyboard amount entry, a merchant-QR payment
// with its popup, status polls, a push that ends it, and the cancel dialog.
PromptTestCase {
    id: testCase

    name: "PaymentFlow"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string qrLink: "weixin://wxpay/bizpayurl?pr=Norvaly1250"

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    Component {
        id: paymentTabComponent

        Item {
            property alias tab: tab

            CashierPage {
                id: ownPage

                width: 1280
                height: 800
                visible: false
            }

            DesktopPaymentTab {
                id: tab

                page: ownPage
                width: 800
            }
        }
    }

    Component {
        id: spyComponent

        SignalSpy {}
    }

    SignalSpy {
        id: clickSpy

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
        settingsController.themeMode = "light"
        settingsController.pageTheme = "orange"
        settingsController.storeOrderKeys = ""
        if (loginController.authenticated)
            loginController.logout()
        paymentController.clearPaymentResult()
        cashierController.clear()
        accessibilityAnnouncer.reset()
    }

    function terminal(id, name, shopId, shopName) {
        return { id: id, name: name, shopId: shopId, shopName: shopName }
    }

    function serveTerminals(list) {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client", { code: 0, data: list })
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        // The page focuses its amount field on the next turn; let that happen first.
        wait(0)
        return page
    }

    function panelOf(page) {
        return page.shellContent.paymentTab.paymentPanel
    }

    // Logged in with terminal 9 of the demo shop selected, the page on the collect tab; with a POS
    // terminal, one that takes Lakala MIS payments.
    function readyPage(posTerminal) {
        const selected = terminal(9, "一号收银台", 1, "演示门店")
        if (posTerminal === true)
            selected.paymentType = 2
        serveTerminals([selected])
        logIn()
        const page = makePage()
        page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        tryCompare(page.terminals, "length", 1)
        return page
    }

    function typeAmount(page, keys) {
        page.forceActiveFocus()
        for (let i = 0; i < keys.length; ++i)
            keyClick(keys[i])
    }

    function startQrPayment(page) {
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode", { code: 0, data: { id: 9001, codeUrl: qrLink } })
        fakeBackend.setJsonRoute("POST", "/transaction/9001/sync", { code: 0, data: { status: "WAITING" } })
        typeAmount(page, "12.5")
        compare(cashierController.amountText, "12.5")
        const qrButton = panelOf(page).qrButton
        compare(qrButton.text, "二维码收款12.50元")
        fakeBackend.clearRequests()
        mouseClick(qrButton)
        tryCompare(page.desktopQrPaymentPopup, "opened", true)
    }

    function test_oneTerminalIsSelectedWithoutTheSheet() {
        const page = readyPage()
        wait(0)
        verify(!page.terminalSheet.visible)
        compare(page.terminalSelectorText(), "演示门店 - 一号收银台")
        compare(panelOf(page).terminalButton.text, "演示门店 - 一号收银台")
    }

    function test_twoTerminalsPromptOnceAfterALoad() {
        serveTerminals([terminal(9, "一号", 1, "演示门店"), terminal(10, "二号", 1, "演示门店")])
        logIn()
        const page = makePage()
        page.loadPaymentTerminals()
        tryCompare(page.terminalSheet, "opened", true, 5000)
        compare(page.terminalSheet.ensure().listView.count, 2)
        mouseClick(page.terminalSheet.ensure().cancelButton)
        tryCompare(page.terminalSheet, "visible", false)
        // A later terminal signal finds the prompt spent.
        page.maybePromptTerminalSelection()
        paymentController.loadTerminalsAsync()
        tryCompare(paymentController, "terminalsJson", paymentController.terminalsJson)
        wait(50)
        verify(!page.terminalSheet.visible)
        compare(page.terminalSelectorText(), "请选择收款终端")
    }

    function test_aChoiceIsStoredUnderTheTerminalKey() {
        serveTerminals([terminal(9, "一号", 1, "演示门店"), terminal(10, "二号", 1, "演示门店")])
        logIn()
        const page = makePage()
        page.loadPaymentTerminals()
        tryCompare(page.terminalSheet, "opened", true, 5000)
        const list = page.terminalSheet.ensure().listView
        tryCompare(list, "activeFocus", true)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryCompare(page.terminalSheet, "visible", false)
        compare(paymentController.terminalIdText, "10")
        compare(String(settingsFixture.stationValue("payment/terminalId")), "10")
    }

    function test_searchFieldShowsAboveTenTerminals_data() {
        return [{ tag: "ten", count: 10, shown: false }, { tag: "eleven", count: 11, shown: true }]
    }

    function test_searchFieldShowsAboveTenTerminals(data) {
        const list = []
        for (let i = 0; i < data.count; ++i)
            list.push(terminal(100 + i, "终端" + i, 1, "演示门店"))
        serveTerminals(list)
        logIn()
        const page = makePage()
        page.loadPaymentTerminals()
        tryCompare(page.terminalSheet, "opened", true, 5000)
        compare(page.terminalSheet.ensure().searchField.visible, data.shown)
        if (!data.shown)
            return
        page.terminalSheet.ensure().searchField.forceActiveFocus()
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_0)
        compare(page.terminalSearchText, "110")
        compare(page.filteredTerminals().map(function (t) { return t.name }), ["终端10"])
        page.terminalSearchText = "  终端3 "
        compare(page.filteredTerminals().map(function (t) { return t.name }), ["终端3"])
        page.terminalSearchText = "无此终端"
        verify(page.terminalSheet.ensure().emptyText.visible)
    }

    function test_shopsMissingFromTheStoreOrderSortLast() {
        serveTerminals([terminal(1, "B", 1, "一店"), terminal(2, "A", 2, "二店"), terminal(3, "C", 3, "三店"),
                        terminal(4, "A", 1, "一店")])
        logIn()
        settingsController.storeOrderKeys = '["shop:3","shop:2"]'
        const page = makePage()
        page.loadPaymentTerminals()
        tryVerify(function () { return page.terminals.length === 4 }, 5000,
                  "loaded: " + paymentController.terminalsJson + " " + paymentController.errorMessage)
        compare(page.orderedTerminals().map(function (t) { return t.id }), ["3", "2", "4", "1"])
    }

    // The order is kept between searches; a new store order or a new list must still show.
    function test_orderFollowsStoreOrderAndListChanges() {
        serveTerminals([terminal(1, "B", 1, "一店"), terminal(2, "A", 2, "二店"), terminal(3, "C", 3, "三店"),
                        terminal(4, "A", 1, "一店")])
        logIn()
        settingsController.storeOrderKeys = '["shop:3","shop:2"]'
        const page = makePage()
        page.loadPaymentTerminals()
        tryVerify(function () { return page.terminals.length === 4 }, 5000)
        compare(page.filteredTerminals().map(function (t) { return t.id }), ["3", "2", "4", "1"])
        settingsController.storeOrderKeys = '["shop:1","shop:3"]'
        compare(page.filteredTerminals().map(function (t) { return t.id }), ["4", "1", "3", "2"])

        serveTerminals([terminal(5, "新终端", 2, "二店"), terminal(4, "A", 1, "一店")])
        page.loadPaymentTerminals()
        tryVerify(function () { return page.terminals.length === 2 }, 5000)
        compare(page.filteredTerminals().map(function (t) { return t.id }), ["4", "5"])
        page.terminalSearchText = "新终端"
        compare(page.filteredTerminals().map(function (t) { return t.id }), ["5"])
    }

    // Shops, names and ids sort as localeCompare has them (no number reading: 10 before 9).
    function test_orderMatchesLocaleCompare() {
        const names = ["终端10", "终端9", "Apple", "apple", "Ähre", "zebra", "B-2", "b 1", "收银台", "终端10"]
        const shops = ["一店", "Zeta店", "ä店"]
        const list = []
        for (let i = 0; i < 30; ++i)
            list.push(terminal(200 + (i * 17) % 30, names[(i * 7) % names.length], i % 3 + 1, shops[i % 3]))
        serveTerminals(list)
        logIn()
        const page = makePage()
        page.loadPaymentTerminals()
        tryVerify(function () { return page.terminals.length === 30 }, 5000)
        const expected = page.terminals.slice().sort(function (a, b) {
            const keysA = [page.terminalShopName(a), page.terminalDisplayName(a), String(page.terminalIdValue(a))]
            const keysB = [page.terminalShopName(b), page.terminalDisplayName(b), String(page.terminalIdValue(b))]
            for (let k = 0; k < keysA.length; ++k) {
                const order = keysA[k] === keysB[k] ? 0 : keysA[k].localeCompare(keysB[k])
                if (order !== 0)
                    return order
            }
            return 0
        }).map(function (t) { return t.id })
        compare(page.orderedTerminals().map(function (t) { return t.id }), expected)
        verify(expected.indexOf("200") >= 0)
        const entries = page.terminalSortEntries()
        compare(page.localeTerminalSortOrder(entries).map(function (row) { return entries.terminals[row].id }), expected)
    }

    function test_qrPaymentEndsByPush() {
        const page = readyPage()
        pushLink.start([9])
        tryVerify(function () { return pushLink.connected() }, 5000)
        startQrPayment(page)

        const creates = fakeBackend.requestsTo("/transaction/qrCode")
        compare(creates.length, 1)
        compare(JSON.parse(creates[0].body).amount, 12.5)
        compare(paymentController.amountCents, 1250)
        const popup = page.desktopQrPaymentPopup.ensure()
        compare(popup.width, 460)
        const shot = qrReader.screenshotPath("cashier-qr-image")
        tryVerify(function () { return popup.qrImage.status === Image.Ready }, 5000)
        let grabbed = false
        popup.qrImage.grabToImage(function (result) {
            grabbed = result.saveToFile(shot)
        })
        tryVerify(function () { return grabbed }, 5000)
        compare(qrReader.decodeFile(shot), qrLink)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-desktop-qr-popup"))

        // Polls run every 3 s on the collect tab.
        compare(page.paymentStatusPollTimer.interval, 3000)
        verify(page.paymentStatusPollTimer.running)
        // The 3 s are checked above; the wait for a poll need not last them.
        page.paymentStatusPollTimer.interval = 20
        tryVerify(function () { return fakeBackend.requestsTo("/transaction/9001/sync").length >= 1 }, 5000)

        tryVerify(function () { return !page.deferredOrdersRefreshTimer.running }, 5000)
        const refreshes = createTemporaryObject(spyComponent, testCase,
                                                { target: page.deferredOrdersRefreshTimer, signalName: "triggered" })
        const notice = { _type: "orderNotify", _requestId: "n1",
                         order: { id: 9001, terminalId: 9, status: 1, amount: 12.5, payType: "WX" } }
        compare(fakeBackend.pushText(JSON.stringify(notice)), 1)
        tryCompare(paymentController, "stateText", "支付成功", 5000)
        verify(popup.successMark.visible)
        verify(!popup.qrImage.visible)
        compare(panelOf(page).statusText.text, "支付成功")
        compare(String(panelOf(page).statusText.color), "#16a34a")
        compare(cashierController.amountText, "0.00")
        // The push, the state change and the success signal all ask; the lists reload once, 80 ms later.
        compare(page.deferredOrdersRefreshTimer.interval, 80)
        tryCompare(refreshes, "count", 1)
        wait(150)
        compare(refreshes.count, 1)
        verify(page.paymentSuccessResetTimer.running)
        compare(page.paymentSuccessResetTimer.interval, 5000)
        page.paymentSuccessResetTimer.interval = 20
        tryCompare(popup, "visible", false, 7000)
        compare(paymentController.stateText, "未支付")
    }

    function successAnnouncements() {
        return accessibilityAnnouncer.announcements.filter(function (text) { return text.indexOf("支付成功") >= 0 })
    }

    // The success hides the popup's buttons: the keyboard on one of them goes to the success mark,
    // which is shown and says the success, and is heard once; on the title it stays.
    function test_qrSuccessMovesTheKeyboardOffHiddenButtons_data() {
        return [{ tag: "query button", on: "queryButton", lands: "successText" },
                { tag: "cancel button", on: "cancelButton", lands: "successText" },
                { tag: "title", on: "titleItem", lands: "titleItem" }]
    }

    function test_qrSuccessMovesTheKeyboardOffHiddenButtons(data) {
        const page = readyPage()
        pushLink.start([9])
        tryVerify(function () { return pushLink.connected() }, 5000)
        startQrPayment(page)
        const popup = page.desktopQrPaymentPopup.ensure()
        popup[data.on].forceActiveFocus(Qt.TabFocusReason)
        verify(popup[data.on].activeFocus)
        accessibilityAnnouncer.reset()
        const notice = { _type: "orderNotify", _requestId: "n-focus-" + data.on,
                         order: { id: 9001, terminalId: 9, status: 1, amount: 12.5, payType: "WX" } }
        compare(fakeBackend.pushText(JSON.stringify(notice)), 1)
        tryCompare(paymentController, "stateText", "支付成功", 5000)
        verify(popup.successMark.visible)
        for (let item = page.Window.activeFocusItem; item; item = item.parent)
            verify(item.visible, "the focused item is on screen")
        verify(popup[data.lands].activeFocus, "the keyboard is on what is shown")
        compare(popup.successText.Accessible.name, "支付成功，收款金额：12.50 元")
        compare(successAnnouncements(), ["支付成功，收款金额：12.50 元"])
    }

    function test_pollsOnlyOnTheCollectTab() {
        const page = readyPage()
        startQrPayment(page)
        verify(page.paymentStatusPollTimer.running)
        page.activeTab = 1
        verify(!page.paymentStatusPollTimer.running)
        page.activeTab = 0
        verify(page.paymentStatusPollTimer.running)
    }

    function test_cancelDialog() {
        const page = readyPage()
        startQrPayment(page)
        const popup = page.desktopQrPaymentPopup.ensure()
        const dialog = page.cancelQrPaymentDialog.ensure()

        mouseClick(popup.cancelButton)
        tryCompare(dialog, "opened", true)
        mouseClick(dialog.keepWaitingButton)
        tryCompare(dialog, "visible", false)
        compare(paymentController.orderId, 9001)
        verify(popup.visible)
        verify(page.paymentStatusPollTimer.running)

        mouseClick(popup.cancelButton)
        tryCompare(dialog, "opened", true)
        fakeBackend.clearRequests()
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "visible", false)
        tryCompare(popup, "visible", false)
        compare(paymentController.orderId, 0)
        compare(paymentController.stateText, "未支付")
        verify(!page.paymentActionBusy())
        tryCompare(panelOf(page).amountField, "activeFocus", true)
        compare(fakeBackend.requests().length, 0)
    }

    // What the open QR popup shows a screen reader says the amount once: in its title's name, not
    // again as the popup's description or a line of its own.
    function test_qrPopupSaysItsAmountOnce() {
        const page = readyPage()
        startQrPayment(page)
        const popup = page.desktopQrPaymentPopup.ensure()
        tryVerify(function () { return popup.titleItem.activeFocus }, 5000)
        const texts = accessibleTree.exposedTexts(popup.contentItem.parent)
        verify(texts.indexOf("支付二维码，收款金额 12.50 元") >= 0, texts.join(" | "))
        compare(texts.filter(function (text) { return text.indexOf("12.50") >= 0 }).length, 1, texts.join(" | "))
    }

    // The popup takes the keyboard on its title, which names it and the amount; Escape there is the
    // page's back step. The question opens on its safe answer every time, whatever had the focus
    // when it closed, and says what it asks.
    function test_cancelQuestionFromInsideThePopup() {
        const page = readyPage()
        startQrPayment(page)
        const popup = page.desktopQrPaymentPopup.ensure()
        const dialog = page.cancelQrPaymentDialog.ensure()
        tryVerify(function () { return popup.titleItem.activeFocus }, 5000, "the title has the keyboard")
        compare(popup.titleItem.Accessible.name, "支付二维码，收款金额 12.50 元")

        for (let round = 0; round < 2; ++round) {
            accessibilityAnnouncer.reset()
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "opened", true)
            verify(dialog.keepWaitingButton.activeFocus, "round " + round + ": on the safe answer")
            if (round === 0) {
                waitForRendering(dialog.contentItem)
                grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-cancel-qr-dialog"))
            }
            compare(accessibilityAnnouncer.announcements, ["取消支付。当前订单尚未完成支付，您确认要取消吗？"])
            keyClick(Qt.Key_Tab)
            verify(dialog.confirmButton.activeFocus)
            keyClick(Qt.Key_Escape)
            tryCompare(dialog, "visible", false)
            verify(popup.opened, "Escape in the question leaves the payment running")
            tryVerify(function () { return popup.titleItem.activeFocus }, 5000, "back in the popup")
        }
        compare(paymentController.orderId, 9001)
    }

    // While it is open the popup is a stop of the page's Tab ring between the rail and the page,
    // reachable from either side, however the keyboard left it.
    function test_qrPopupStandsInTheTabRing() {
        const page = readyPage()
        startQrPayment(page)
        const popup = page.desktopQrPaymentPopup.ensure()
        const shell = page.shellContent
        keyClick(Qt.Key_F1)
        tryVerify(function () { return panelOf(page).amountField.activeFocus }, 5000, "F1 took the keyboard to the amount")
        verify(popup.opened)

        shell.serviceNavButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(popup.titleItem.activeFocus, "Tab from the rail enters the popup")
        keyClick(Qt.Key_Tab)
        verify(popup.queryButton.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(popup.cancelButton.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(shell.refreshButton.activeFocus, "past its last control the page goes on")
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(popup.titleItem.activeFocus, "Shift+Tab from the page enters the popup")
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(shell.serviceNavButton.activeFocus, "Shift+Tab from its title returns to the rail")

        page.clearCurrentPaymentFlow(true, false)
        tryCompare(popup, "visible", false)
        keyClick(Qt.Key_Tab)
        verify(shell.refreshButton.activeFocus, "a closed popup is no stop")
    }

    // Abandoned, the payment hands the keyboard to the start of the tab on screen, never to the
    // amount field of a hidden collect tab, and no popup hands it back on the way out.
    function test_abandonedPaymentFocusesTheShownTab_data() {
        return [{ tag: "collect", tab: 0 }, { tag: "orders", tab: 1 }, { tag: "mine", tab: 2 }]
    }

    function test_abandonedPaymentFocusesTheShownTab(data) {
        const page = readyPage()
        startQrPayment(page)
        const shell = page.shellContent
        page.activeTab = data.tab
        page.requestCancelQrPayment()
        const dialog = page.cancelQrPaymentDialog.ensure()
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Tab)
        verify(dialog.confirmButton.activeFocus)
        const focusLog = []
        const watch = function () { focusLog.push(page.Window.activeFocusItem) }
        page.Window.window.activeFocusItemChanged.connect(watch)
        keyClick(Qt.Key_Return)
        tryCompare(page.desktopQrPaymentPopup, "visible", false)
        page.Window.window.activeFocusItemChanged.disconnect(watch)
        compare(paymentController.orderId, 0)
        const expected = data.tab === 0 ? panelOf(page).amountField
                                        : data.tab === 1 ? shell.ordersPanel.paymentKindTab : shell.mineTab.accountInfoCard
        verify(expected.activeFocus, "the start of the shown tab has the keyboard")
        compare(focusLog, [expected], "no other stop on the way")
        verify(data.tab === 0 || !panelOf(page).amountField.activeFocus)
    }

    function keypadKey(page, key) {
        const panel = panelOf(page)
        return panel.keypadKeys.itemAt(panel.keys.indexOf(key))
    }

    // Refused by the backend from the scan sheet, which Escape then closes.
    function refuseScanPayment(page) {
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 40001, message: "付款码已失效" })
        page.startScan("payment")
        tryCompare(page.scanSheet, "opened", true)
        page.completeScan("134567890123456789", false)
        tryCompare(paymentController, "stateText", "支付失败", 5000)
        keyClick(Qt.Key_Escape)
        tryCompare(page.scanSheet, "visible", false)
    }

    // The page after a login lands on the amount field with nothing selected: the "0.00" of no entry
    // is not an amount to type over (its selection would be read as "0.00 selected" over the field's
    // name), and the first key typed replaces it all the same.
    function test_landingSelectsNothing_data() {
        return [{ tag: "page made at login" }, { tag: "page shown again", again: true }]
    }

    function test_landingSelectsNothing(data) {
        logIn()
        const page = makePage()
        const field = panelOf(page).amountField
        tryVerify(function () { return field.activeFocus }, 5000, "the amount field has the keyboard")
        if (data.again) {
            page.shellContent.desktopMineNavButton.forceActiveFocus(Qt.TabFocusReason)
            page.visible = false
            page.visible = true
            tryVerify(function () { return field.activeFocus }, 5000, "the amount field has the keyboard again")
        }
        wait(0)
        compare(field.selectedText, "")
        compare(field.Accessible.name, "收款金额，0.00")
        keyClick(Qt.Key_5)
        compare(cashierController.amountText, "5")
    }

    // The amount field shows its whole amount selected when it takes the keyboard; the next digit or
    // point starts a new amount in its place, by whatever way it comes, and the keys after it add to it.
    function test_typingReplacesTheSelectedAmount_data() {
        return [
            { tag: "F1, typed", amount: "12.50", before: "f1", route: "keyboard", keys: "85", expected: "85" },
            { tag: "F1, keypad", amount: "9.9", before: "f1", route: "keypad", keys: "25", expected: "25" },
            { tag: "F1, point typed", amount: "7.5", before: "f1", route: "keyboard", keys: ".2", expected: "0.2" },
            { tag: "refused payment, Escape, F1", amount: "7", before: "refused", route: "keyboard", keys: "9",
              expected: "9" },
            { tag: "refused payment, Escape", amount: "7", before: "refused", route: "keyboard", keys: "9",
              expected: "9", noF1: true },
            { tag: "refused payment, Escape, two keys", amount: "7.5", before: "refused", route: "keyboard",
              keys: "25", expected: "25", noF1: true }
        ]
    }

    function test_typingReplacesTheSelectedAmount(data) {
        const page = readyPage()
        const field = panelOf(page).amountField
        cashierController.replaceAmountText(data.amount)
        if (data.before === "refused") {
            // The refusal's message keeps the keyboard once the sheet is gone; F1 goes back to the amount.
            refuseScanPayment(page)
            compare(cashierController.amountText, data.amount)
        } else {
            page.shellContent.desktopMineNavButton.forceActiveFocus()
        }
        if (!data.noF1) {
            keyClick(Qt.Key_F1)
            tryVerify(function () { return field.activeFocus }, 5000, "the amount field has the keyboard")
            compare(field.selectedText, data.amount, "the whole amount is selected")
        }
        for (let i = 0; i < data.keys.length; ++i) {
            if (data.route === "keypad")
                mouseClick(keypadKey(page, data.keys[i]))
            else
                keyClick(data.keys[i])
        }
        compare(cashierController.amountText, data.expected)
        compare(field.text, data.expected)
        compare(field.selectedText, "")
    }

    // A third decimal is not taken, and an amount beyond what one payment may collect is shown as
    // typed: either way the payment is refused with the field's message and nothing is created.
    function test_amountsNoPaymentTakes_data() {
        return [
            { tag: "third decimal", keys: "0.001", shown: "0.00", message: "请输入收款金额" },
            { tag: "over the payment bound", keys: "99999999", shown: "99999999", message: "金额超出范围" }
        ]
    }

    function test_amountsNoPaymentTakes(data) {
        const page = readyPage()
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode", { code: 0, data: { id: 9001, codeUrl: qrLink } })
        typeAmount(page, data.keys)
        compare(cashierController.amountText, data.shown)
        fakeBackend.clearRequests()
        mouseClick(panelOf(page).qrButton)
        tryCompare(panelOf(page).inlineMessage, "text", data.message)
        verify(panelOf(page).inlineMessage.visible)
        page.startScan("payment")
        verify(!page.scanSheet.opened, "no code is asked for")
        compare(fakeBackend.requestsTo("/transaction/qrCode").length, 0)
        compare(paymentController.orderId, 0)
        verify(!page.desktopQrPaymentPopup.opened)
        compare(cashierController.amountText, data.shown)
    }

    // Typed keys, with "=" from the keypad (the keyboard's "=" collects).
    function enterExpression(page, keys) {
        page.forceActiveFocus()
        for (let i = 0; i < keys.length; ++i) {
            if (keys[i] === "=")
                mouseClick(keypadKey(page, "="))
            else
                keyClick(keys[i])
        }
    }

    // An operand past what one payment takes is refused, inside an expression too: never read as 0
    // beside the other operand, so 收款 never charges what is left of the expression.
    function test_expressionsPastTheBound_data() {
        return [
            { tag: "a second operand past the bound", keys: "5+99999999", equals: "" },
            { tag: "a first operand past the bound", keys: "99999999+1", equals: "" },
            { tag: "a first operand past the int range of cents", keys: "30000000+5", equals: "" },
            { tag: "= on a second operand past the bound", keys: "5+99999999=", equals: "金额超出范围" },
            { tag: "= on a result past the bound", keys: "999999*9=", equals: "金额超出范围" },
            { tag: "= on a first operand past the bound", keys: "99999999+1=", equals: "" }
        ]
    }

    function test_expressionsPastTheBound(data) {
        const page = readyPage()
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode", { code: 0, data: { id: 9001, codeUrl: qrLink } })
        fakeBackend.clearRequests()
        enterExpression(page, data.keys)
        if (data.keys.endsWith("="))
            compare(cashierController.errorMessage, data.equals, "what = says")
        mouseClick(panelOf(page).qrButton)
        tryCompare(panelOf(page).inlineMessage, "text", "金额超出范围")
        wait(50)
        compare(fakeBackend.requestsTo("/transaction/qrCode").length, 0, "nothing is charged")
        compare(paymentController.orderId, 0)
        verify(!page.desktopQrPaymentPopup.opened)
    }

    // After the field refuses to collect its amount, the cashier's next digits are a new amount,
    // typed where the keyboard is: neither lost nor added to the refused one.
    function test_nextDigitsAfterTheFieldsRefusal_data() {
        return [
            { tag: "no amount, Return", keys: "", by: "Return", message: "请输入收款金额", next: "25" },
            { tag: "zeros typed, Return", keys: "0.00", by: "Return", message: "请输入收款金额", next: "25" },
            { tag: "past the bound, Return", keys: "99999999", by: "Return", message: "金额超出范围", next: "5" },
            { tag: "past the bound, the QR button", keys: "99999999", by: "button", message: "金额超出范围",
              next: "5" },
            { tag: "an expression past the bound, Return", keys: "5+99999999", by: "Return",
              message: "金额超出范围", next: "8" }
        ]
    }

    function test_nextDigitsAfterTheFieldsRefusal(data) {
        const page = readyPage()
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode", { code: 0, data: { id: 9001, codeUrl: qrLink } })
        enterExpression(page, data.keys)
        if (data.by === "Return")
            keyClick(Qt.Key_Return)
        else
            mouseClick(panelOf(page).qrButton)
        const message = panelOf(page).inlineMessage
        tryCompare(message, "text", data.message)
        verify(!page.scanSheet.opened)
        // The message is read out and takes the keyboard on the next turn; the digits come after it.
        wait(50)
        for (let i = 0; i < data.next.length; ++i)
            keyClick(data.next[i])
        compare(cashierController.amountText, data.next)
        compare(panelOf(page).amountField.text, data.next)
        fakeBackend.clearRequests()
        mouseClick(panelOf(page).qrButton)
        tryCompare(fakeBackend.requestsTo("/transaction/qrCode"), "length", 1, 5000)
        compare(JSON.parse(fakeBackend.requestsTo("/transaction/qrCode")[0].body).amount, Number(data.next))
        paymentController.clearPaymentResult()
    }

    // The keypad's refusal of a payment with no amount belongs to that attempt: whatever the cashier
    // does next takes it from beside the amount, as a refused payment's message goes.
    function test_keypadRefusalGoesWithTheNextAction_data() {
        return [
            { tag: "a typed digit", action: "key", amount: "5" },
            { tag: "a keypad key", action: "keypad", amount: "5" },
            { tag: "typed in the field", action: "field", amount: "5" },
            { tag: "another tab", action: "tab", amount: "0.00" },
            { tag: "a coupon lookup", action: "coupon", amount: "0.00" },
            // The next key's own refusal is the one that shows.
            { tag: "an operator past the bound", action: "overflow", amount: "999", after: "金额超出范围" }
        ]
    }

    function test_keypadRefusalGoesWithTheNextAction(data) {
        const page = readyPage()
        const message = panelOf(page).inlineMessage
        mouseClick(panelOf(page).qrButton)
        tryCompare(message, "text", "请输入收款金额")
        verify(message.visible)

        const field = panelOf(page).amountField
        if (data.action === "key") {
            typeAmount(page, "5")
        } else if (data.action === "keypad") {
            mouseClick(keypadKey(page, "5"))
        } else if (data.action === "field") {
            field.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_5)
        } else if (data.action === "tab") {
            page.activeTab = 1
        } else if (data.action === "coupon") {
            page.queryCouponVerify("123456789012", 1, "inline")
        } else {
            typeAmount(page, "999999*999+")
        }
        const after = data.after || ""
        compare(message.text, after)
        compare(message.visible, after.length > 0)
        compare(page.cashierInlineMessageText(), after)
        compare(cashierController.amountText, data.amount)
    }

    // Given up with "确认取消", the QR payment is paid by its customer all the same: the panel shows it
    // paid and the amount is cleared, so it is not charged again; a screen reader hears the success
    // as it hears every other.
    function test_abandonedQrPaymentPaidLater() {
        const page = readyPage()
        pushLink.start([9])
        tryVerify(function () { return pushLink.connected() }, 5000)
        startQrPayment(page)
        page.requestCancelQrPayment()
        const dialog = page.cancelQrPaymentDialog.ensure()
        tryCompare(dialog, "opened", true)
        mouseClick(dialog.confirmButton)
        tryCompare(page.desktopQrPaymentPopup, "visible", false)
        compare(paymentController.orderId, 0)
        compare(panelOf(page).statusText.text, "未支付")
        compare(cashierController.amountText, "12.5")

        const succeeded = createTemporaryObject(spyComponent, testCase,
                                                { target: paymentController, signalName: "paymentSucceeded" })
        const notice = { _type: "orderNotify", _requestId: "n2",
                         order: { id: 9001, terminalId: 9, status: 1, amount: 12.5, payType: "WX" } }
        accessibilityAnnouncer.reset()
        compare(fakeBackend.pushText(JSON.stringify(notice)), 1)
        tryCompare(paymentController, "stateText", "支付成功", 5000)
        compare(successAnnouncements(), ["支付成功，收款金额：12.50 元"])
        compare(panelOf(page).statusText.text, "支付成功")
        compare(String(panelOf(page).statusText.color), "#16a34a")
        compare(cashierController.amountText, "0.00")
        compare(succeeded.count, 1)
        compare(succeeded.signalArguments[0][0], 9001)
        compare(succeeded.signalArguments[0][1], 1250)
        verify(!page.desktopQrPaymentPopup.opened, "no code to show")
        compare(fakeBackend.requestsTo("/transaction/qrCode").length, 1, "nothing is charged again")
    }

    // A payment paid while the question to abandon it is open is no longer the cashier's to abandon.
    function test_cancelQuestionClosesWhenThePaymentSettles_data() {
        return [{ tag: "QR", pos: false, order: 9001 }, { tag: "POS", pos: true, order: 9002 }]
    }

    function test_cancelQuestionClosesWhenThePaymentSettles(data) {
        const page = readyPage(data.pos)
        fakeBackend.setJsonRoute("POST", "/transaction/" + data.order + "/sync", { code: 0, data: { status: "WAITING" } })
        if (data.pos) {
            fakeBackend.setJsonRoute("POST", "/transaction/lakalaMis", { code: 0, data: { id: data.order } })
            typeAmount(page, "12.5")
            tryCompare(panelOf(page).posCardButton, "visible", true)
            mouseClick(panelOf(page).posCardButton)
            tryCompare(paymentController, "orderId", data.order, 5000)
        } else {
            startQrPayment(page)
        }
        verify(page.paymentActionBusy())
        page.requestCancelQrPayment()
        const dialog = page.cancelQrPaymentDialog.ensure()
        tryCompare(dialog, "opened", true)

        fakeBackend.setJsonRoute("POST", "/transaction/" + data.order + "/sync", { code: 0, data: { status: "SUCCESS" } })
        verify(paymentController.pollPaymentStatus())
        compare(paymentController.stateText, "支付成功")
        tryCompare(dialog, "visible", false)
        compare(paymentController.orderId, data.order, "the paid payment is kept to show")
    }

    function test_busyPaymentTakesNoDigits() {
        const page = readyPage()
        startQrPayment(page)
        verify(page.paymentActionBusy())
        verify(!panelOf(page).qrButton.enabled)
        typeAmount(page, "37")
        compare(cashierController.amountText, "12.5")
        // Typed into the focused amount field, the keys change nothing either.
        const field = panelOf(page).amountField
        verify(field.readOnly)
        field.forceActiveFocus()
        keyClick(Qt.Key_7)
        keyClick(Qt.Key_Backspace)
        compare(field.text, "12.5")
        compare(cashierController.amountText, "12.5")
        // Escape asks whether to abandon the running payment; the keypad keeps its amount.
        page.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(page.cancelQrPaymentDialog, "opened", true)
        compare(cashierController.amountText, "12.5")
        compare(paymentController.orderId, 9001)
    }

    function test_keyboardAmountEntry_data() {
        return [
            { tag: "digits and point", keys: "12.5", amount: "12.5" },
            { tag: "star is times", keys: "3*4", amount: "4", preview: 1200 },
            { tag: "comma is point", keys: "7,2", amount: "7.2" }
        ]
    }

    function test_keyboardAmountEntry(data) {
        const page = readyPage()
        typeAmount(page, data.keys)
        compare(cashierController.amountText, data.amount)
        if (data.preview !== undefined)
            compare(cashierController.previewAmountCents, data.preview)
        keyClick(Qt.Key_5, Qt.ControlModifier)
        compare(cashierController.amountText, data.amount)
        keyClick(Qt.Key_Return)
        // Enter starts a payment scan of the amount.
        verify(page.scanSheet.opened)
        compare(page.scanPurpose, "payment")
        compare(page.paymentFlowHint, "请扫付款码")
    }

    function test_railEnterActivatesOnce() {
        const page = makePage()
        const button = page.shellContent.desktopMineNavButton
        clickSpy.target = button
        clickSpy.clear()
        button.forceActiveFocus()
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        compare(clickSpy.count, 0)
        compare(page.activeTab, 0)
        keyClick(Qt.Key_Return)
        compare(clickSpy.count, 1)
        compare(page.activeTab, 2)
        page.shellContent.focusMainTabButton(1)
        verify(page.shellContent.desktopOrderNavButton.activeFocus)
    }

    function test_panelRowHeight_data() {
        return [{ tag: "700", height: 700, row: 300 }, { tag: "800", height: 800, row: 320 },
                { tag: "1000", height: 1000, row: 350 }]
    }

    function test_panelRowHeight(data) {
        const tab = createTemporaryObject(paymentTabComponent, testCase).tab
        tab.height = data.height
        compare(tab.topPanelHeight, data.row)
        // The tab's column is laid out on its next polish.
        tryCompare(tab.paymentPanel, "height", data.row)
    }

    function test_screenshots_data() {
        return [{ tag: "light", theme: "orange", mode: "light", file: "cashier-desktop-collect-light" },
                { tag: "purple dark", theme: "purple", mode: "dark", file: "cashier-desktop-collect-purple-dark" }]
    }

    function test_screenshots(data) {
        settingsController.pageTheme = data.theme
        settingsController.themeMode = data.mode
        const page = readyPage()
        typeAmount(page, "12.5")
        waitForFrame(page)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath(data.file))
    }
}
