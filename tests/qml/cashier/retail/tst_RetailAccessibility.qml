import QtQuick
import QtTest
import MerloApp

// Walks product checkout: every control the keyboard reaches is named as a screen reader speaks
// it and shows a focus ring; the popups are named dialogs and keep Tab inside themselves.
RetailFixture {
    id: testCase

    name: "RetailAccessibility"

    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function reachable(item) {
        return item.visible && item.enabled && item.activeFocusOnTab
    }

    function collectReachable(item, found) {
        if (!item || !item.visible)
            return found
        if (reachable(item))
            found.push(item)
        for (let i = 0; i < item.children.length; ++i)
            collectReachable(item.children[i], found)
        return found
    }

    function hasFocusRing(item) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === "focusRing")
                return true
        }
        return item.background !== undefined && item.background !== null && hasFocusRing(item.background)
    }

    function spoken(item) {
        return String(item.Accessible.name)
    }

    function insideItem(item, root) {
        for (let p = item; p; p = p.parent) {
            if (p === root)
                return true
        }
        return false
    }

    function filledPage() {
        const page = retailPage()
        storePlatform.setOpenAnswer("POST", quotePath, { amountCents: 200, payableCents: 200 })
        add(page, water)
        answerLookup([water, cola])
        page.retailLookupProduct("水", "button")
        compare(page.retailProductCandidates.length, 2)
        return page
    }

    function test_workspace_stops() {
        const page = filledPage()
        const workspace = workspaceOf(page)
        waitForFrame(workspace)
        const stops = collectReachable(workspace, [])
        compare(stops.map(spoken), ["新增商品", "库存补货", "使用权益卡", "商品搜索，输入商品名称或扫条码", "矿泉水  ¥2.00",
                                    "矿泉水，数量1，金额2.00元", "会员码或付款码", "确认付款", "清空已选商品"])
        stops.forEach(function (stop) { verify(hasFocusRing(stop), "no focus ring on " + spoken(stop)) })

        // Tab from the product field follows the workspace's order and comes back.
        workspace.productField.forceActiveFocus(Qt.TabFocusReason)
        const visited = []
        for (let i = 0; i < 6; ++i) {
            const focused = testCase.Window.window.activeFocusItem
            verify(insideItem(focused, workspace), "Tab left the workspace at " + String(focused))
            visited.push(spoken(focused))
            keyClick(Qt.Key_Tab)
        }
        compare(visited, ["商品搜索，输入商品名称或扫条码", "矿泉水  ¥2.00", "矿泉水，数量1，金额2.00元", "会员码或付款码",
                          "确认付款", "清空已选商品"])
        tryVerify(function () { return workspace.productField.activeFocus }, 5000, "Tab goes round")
    }

    function test_popups_data() {
        return [
            { tag: "quick product", open: function (page) { page.openRetailQuickProduct(); return page.retailQuickProductPopup },
              dialog: "新增商品",
              names: ["关闭", "商品条码", "商品名称", "商品零售价", "商品采购价", "期初库存，负一表示无限库存，-1",
                      "期初库存有效期", "取消", "保存并加入本单"] },
            { tag: "restock",
              open: function (page) {
                  storePlatform.setOpenAnswer("GET", inventoryPath, [water])
                  page.openRetailInventoryPurchase()
                  return page.retailInventoryPopup
              },
              dialog: "库存补货",
              names: ["关闭", "补货商品搜索", "查询", "矿泉水  ¥2.00，已选择", "补货数量", "调整后零售价", "本批采购价",
                      "本批库存有效期", "取消", "确认补货"] },
        ]
    }

    function test_popups(data) {
        const page = filledPage()
        const overlay = data.open(page)
        tryCompare(overlay, "opened", true, 5000)
        const popup = overlay.item
        tryVerify(function () { return !page.retailInventoryBusy }, 5000)
        waitForFrame(popup.contentItem)
        compare(popup.contentItem.parent.Accessible.name, data.dialog)
        compare(popup.contentItem.parent.Accessible.role, Accessible.Dialog)
        const stops = collectReachable(popup.contentItem, [])
        compare(stops.map(spoken), data.names)
        stops.forEach(function (stop) { verify(hasFocusRing(stop), "no focus ring on " + spoken(stop)) })
    }

    function test_status_messages_are_announced() {
        const page = retailPage()
        accessibilityAnnouncer.reset()
        answerLookup([])
        page.retailLookupProduct("不存在的商品", "button")
        compare(page.retailMessage, "未找到商品")
        verify(page.retailError)
        compare(workspaceOf(page).statusLine.Accessible.role, Accessible.AlertMessage)
        verify(announced("未找到商品"), "the error is spoken")
        answerLookup([water, cola])
        page.retailLookupProduct("水", "button")
        verify(announced("请选择具体商品或规格"), "a status is spoken")
    }

    // A pay whose answer was lost: the workspace says so in an alert, the keyboard reaches the
    // lookup and the cashier's "not charged" action, and that action, pressed from the keyboard,
    // frees the code field for the next pay under the same key.
    function test_unknown_outcome_by_keyboard() {
        const page = retailPage()
        storePlatform.setOpenAnswer("POST", quotePath, { amountCents: 200, payableCents: 200, needPaymentCode: true })
        add(page, water)
        const workspace = workspaceOf(page)
        accessibilityAnnouncer.reset()
        storePlatform.setOpenAnswer("POST", payPath, { paid: true, order: { id: "ZR-8", status: "paid" } })
        losePayAnswer("drop")
        workspace.codeField.forceActiveFocus(Qt.TabFocusReason)
        page.retailPaymentInputText = "134567890123456789"
        keyClick(Qt.Key_Return)
        verify(page.retailPaymentOutcomeUnknown())
        tryVerify(function () { return workspace.confirmButton.activeFocus }, 5000)
        waitForFrame(workspace)
        compare(workspace.unknownLine.Accessible.role, Accessible.AlertMessage)
        // Named by its amount and start, then what to do.
        const line = workspace.unknownLine.Accessible.name
        verify(line.startsWith("有一笔 2.00 元的商品收款结果未知（")
               && line.endsWith(" 发起），顾客可能已被扣款：请先查询付款结果，或核实顾客未扣款后重新收款"), line)
        verify(announced("网络中断或超时，付款结果未知：请先查询付款结果，核实顾客是否已扣款，再决定是否重新收款"),
               "the unknown outcome is spoken")
        const stops = collectReachable(workspace, [])
        compare(stops.map(spoken), ["矿泉水，数量1，金额2.00元", "查询付款结果", "已核实顾客未扣款，重新收款"])
        stops.forEach(function (stop) { verify(hasFocusRing(stop), "no focus ring on " + spoken(stop)) })
        compare(workspace.unknownDismissButton.Accessible.role, Accessible.Button)

        // Tab goes from the lookup to the action and back; Shift+Tab from the action too.
        keyClick(Qt.Key_Tab)
        verify(workspace.unknownDismissButton.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(workspace.confirmButton.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(workspace.unknownDismissButton.activeFocus)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(workspace.confirmButton.activeFocus)
        keyClick(Qt.Key_Tab)

        // It asks first: Escape keeps the sale in doubt, Return on the question sets it aside.
        keyClick(Qt.Key_Return)
        const question = page.unknownSetAsideDialog.item
        tryCompare(question, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(question, "visible", false)
        verify(page.retailPaymentOutcomeUnknown())
        tryVerify(function () { return workspace.unknownDismissButton.activeFocus }, 5000)
        // Space: the page's clock stands still here, and a second Return on one button within its
        // repeat guard is taken for a bounce.
        keyClick(Qt.Key_Space)
        tryCompare(question, "opened", true)
        keyClick(Qt.Key_Return)
        tryCompare(question, "visible", false)
        verify(!page.retailPaymentOutcomeUnknown())
        compare(page.retailMessage, "已核实顾客未扣款，可重新收款")
        tryVerify(function () { return workspace.codeField.activeFocus }, 5000, "the next code goes to the field")
        const key = lastBody(payPath).idempotencyKey
        page.retailPaymentInputText = "287654321098765432"
        keyClick(Qt.Key_Return)
        compare(requestCount(payPath), 2)
        compare(lastBody(payPath).idempotencyKey, key)
        compare(lastBody(payPath).paymentCode, "287654321098765432")
    }

    function announced(text) {
        return accessibilityAnnouncer.announcements.indexOf(text) >= 0
    }

    // A landing a screen reader speaks: a named control that takes the keyboard, not the
    // workspace left holding it when a disabled button was asked to.
    function verifyHeardLanding(page, what) {
        const landed = testCase.Window.window.activeFocusItem
        verify(landed !== null, what + ": nothing has the keyboard")
        verify(landed !== workspaceOf(page), what + ": the keyboard is on the workspace itself")
        verify(landed.visible && landed.enabled && landed.activeFocusOnTab, what + ": landed on " + String(landed))
        verify(spoken(landed).length > 0, what + ": landed on an unnamed " + String(landed))
        return landed
    }

    // A pay with a customer code from the code field's Return; `answer` is the platform's, or
    // "lost" for an answer a gateway loses after the customer was charged.
    function payByKeys(page, answer) {
        storePlatform.setOpenAnswer("POST", quotePath, { amountCents: 1250, payableCents: 1250, needPaymentCode: true })
        add(page, water)
        const workspace = workspaceOf(page)
        // The added product gives the product field the keyboard on the next turn.
        tryVerify(function () { return workspace.productField.activeFocus }, 5000)
        storePlatform.setOpenAnswer("POST", payPath, answer === "lost" ? { paid: true, order: { id: "ZR-8", status: "paid" } }
                                                                     : answer)
        if (answer === "lost")
            losePayAnswer("drop")
        workspace.codeField.forceActiveFocus(Qt.TabFocusReason)
        page.retailPaymentInputText = "134567890123456789"
        keyClick(Qt.Key_Return)
    }

    // After a sale the cart is empty and every stop after the product field is disabled: Tab goes
    // on to the next control that works.
    function test_tab_after_a_sale() {
        const page = retailPage()
        const workspace = workspaceOf(page)
        payByKeys(page, { paid: true, order: { id: "ZR-9", status: "paid" } })
        verify(page.retailPaymentSuccessPopup.opened)
        tryVerify(function () { return !page.retailPaymentSuccessPopup.visible && workspace.productField.activeFocus },
                  5000, "the popup gives the product field back")
        keyClick(Qt.Key_Tab)
        verify(verifyHeardLanding(page, "Tab after the sale") !== workspace.productField, "Tab moved on")
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verifyHeardLanding(page, "Shift+Tab back")
    }

    // Back on product checkout while a sale's outcome is unknown, the product field takes no keys:
    // the keyboard lands on the lookup, so Return asks for the order.
    function test_back_to_an_unknown_sale_data() {
        return [
            { tag: "Ctrl+Tab round the tabs", back: function () {
                keyClick(Qt.Key_Tab, Qt.ControlModifier)
                keyClick(Qt.Key_Tab, Qt.ControlModifier)
                keyClick(Qt.Key_Tab, Qt.ControlModifier)
            } },
            { tag: "Ctrl+Tab and Ctrl+Shift+Tab", back: function () {
                keyClick(Qt.Key_Tab, Qt.ControlModifier)
                keyClick(Qt.Key_Backtab, Qt.ControlModifier | Qt.ShiftModifier)
            } }
        ]
    }

    function test_back_to_an_unknown_sale(data) {
        const page = retailPage()
        const workspace = workspaceOf(page)
        payByKeys(page, "lost")
        verify(page.retailPaymentOutcomeUnknown())
        tryVerify(function () { return workspace.confirmButton.activeFocus }, 5000)
        // Every item the keyboard visits is one a reader can name: no stop on the page or the
        // workspace on the way.
        const window = testCase.Window.window
        const visited = []
        const record = function () { visited.push(window.activeFocusItem) }
        window.activeFocusItemChanged.connect(record)
        data.back()
        compare(page.activeTab, 0)
        tryVerify(function () { return workspace.confirmButton.activeFocus }, 5000, "the lookup has the keys")
        window.activeFocusItemChanged.disconnect(record)
        visited.forEach(function (item) {
            verify(item && spoken(item).length > 0 && item.activeFocusOnTab, "on the way: " + String(item))
        })
        compare(spoken(verifyHeardLanding(page, "back on the sale")), "查询付款结果")
        keyClick(Qt.Key_Tab)
        verifyHeardLanding(page, "Tab from the lookup")
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verifyHeardLanding(page, "Shift+Tab back")
    }

    // On a 1280×800 screen the window's page is about 720 high: the unknown outcome's line and
    // its action stay on it, under a locked cart that needs no more than its rows.
    function test_unknown_outcome_row_on_screen() {
        const page = retailPage()
        page.height = 720
        const workspace = workspaceOf(page)
        payByKeys(page, "lost")
        verify(page.retailPaymentOutcomeUnknown())
        waitForFrame(workspace)
        const action = workspace.unknownDismissButton
        const bottom = action.mapToItem(page, 0, action.height).y
        verify(action.visible && bottom <= page.height, "the action ends at " + bottom + " of " + page.height)
    }

    // Each result reaches the reader once: by the announcer, not again by the name of the dialog
    // the keyboard enters nor by a second announcement of the same words.
    function timesSaid(page, text) {
        let times = accessibilityAnnouncer.announcements.filter(function (said) { return said.indexOf(text) >= 0 }).length
        const popup = page.retailPaymentSuccessPopup.item
        if (popup && popup.opened && String(popup.contentItem.parent.Accessible.name).indexOf(text) >= 0)
            times += 1
        return times
    }

    function test_results_said_once_data() {
        return [
            { tag: "unknown outcome", lookup: null, said: "付款结果未知" },
            { tag: "lookup finds it paid", lookup: { paid: true, order: { id: "ZR-7", status: "paid" } },
              said: "支付成功12.50元" },
            { tag: "paid at once", pay: { paid: true, order: { id: "ZR-6", status: "paid" } }, said: "支付成功12.50元" }
        ]
    }

    function test_results_said_once(data) {
        const page = retailPage()
        const workspace = workspaceOf(page)
        accessibilityAnnouncer.reset()
        payByKeys(page, data.pay ? data.pay : "lost")
        if (data.lookup) {
            tryVerify(function () { return workspace.confirmButton.activeFocus }, 5000)
            accessibilityAnnouncer.reset()
            storePlatform.scriptSuccess(payPath, data.lookup)
            keyClick(Qt.Key_Return)
            verify(!page.retailPaymentOutcomeUnknown())
            verify(page.retailPaymentSuccessPopup.opened)
        }
        tryVerify(function () { return timesSaid(page, data.said) >= 1 }, 5000)
        // A second saying that comes later counts too: the focus moving and the popup's own opening
        // are said within the announcer's longest wait for quiet (700 ms) of the first.
        const quietBy = Date.now() + 900
        tryVerify(function () { return timesSaid(page, data.said) > 1 || Date.now() >= quietBy }, 3000)
        compare(timesSaid(page, data.said), 1)
    }
}
