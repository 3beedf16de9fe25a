import QtQuick
import QtQuick.Window
import QtTest
import MerloApp
import "../cashier/support"

// The complaint detail sheet over the complaint controller and the fake backend's scripted routes: the reply and completion
// forms of the two complaint kinds, the one refresh after each successful action, the
// service's refusals, the handling history, the ways the sheet closes, and both layouts.
PromptTestCase {
    id: testCase

    name: "ComplaintDetailSheet"
    when: windowShown
    width: 1280
    height: 800

    readonly property var replyRow: ({ id: "C1", type: 1, transactionId: "T100", amount: 0, shopName: "West",
                                       complaintTime: "2024-04-02 09:00:00", status: "PENDING", content: "菜凉了" })
    readonly property var processRow: ({ id: "C2", type: 2, transactionId: "T200", amount: 35.5, shopName: "East",
                                         complaintTime: "2024-04-03 12:00:00", status: 1, content: "少送一份" })
    readonly property var history: [
        { operate_type: "USER_CREATE_COMPLAINT", operate_details: "少送一份", operator: "顾客",
          operate_time: "2024-04-03 12:00:00" },
        { operate_type: "MERCHANT_RESPONSE", operate_details: "马上补送", operator: "店长",
          operate_time: "2024-04-03 12:10:00" },
        { operate_type: "PLATFORM_NOTE", operate_time: "2024-04-03 12:20:00" }
    ]

    Component {
        id: pageComponent

        CashierPage {
            // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
            orderSettleRefreshDelayMs: 10
            // Any other refresh waits 10 ms for more changes, not the page's 80.
            orderRefreshDeferralMs: 10
            width: 1280
            height: 800
        }
    }

    // The readers' page, made once for the file.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase.Window.window ? testCase.Window.window.contentItem : null
        resets: ["selectedComplaintRow", "selectedComplaintDetail"]
    }

    Component {
        id: phoneWindowComponent

        Window {
            property alias page: phonePage

            width: 400
            height: 800
            visible: true

            CashierPage {
                id: phonePage

                // A query after a change of size, login or terminals waits 10 ms here, not the page's 500.
                orderSettleRefreshDelayMs: 10
                // Any other refresh waits 10 ms for more changes, not the page's 80.
                orderRefreshDeferralMs: 10
                anchors.fill: parent
            }
        }
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function readerPage() {
        logIn()
        const page = sharedPage.take()
        verify(page, "the shared page loads")
        return page
    }

    // Before a test that logs in or loads on a page of its own: no shared page answers beside it.
    function dropSharedPage() {
        sharedPage.release()
        wait(0)
    }

    function init() {
        AppPlatform.profile = "windows"
        complaintRoutes.reset()
        complaintRoutes.setDetails({
            C1: { complaint_state: "PENDING", problem_description: "温度不够", contact: "13800000000" },
            C2: { complaint_state: "PROCESSING", history: history }
        })
    }

    function cleanup() {
        if (loginController.authenticated)
            loginController.logout()
        complaintRoutes.reset()
        AppPlatform.profile = "windows"
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
    }

    function makePage() {
        logIn()
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null, "the page loads")
        return page
    }

    function openSheet(page, row) {
        page.openComplaintDetail(row)
        const sheet = page.complaintDetailSheet.ensure()
        tryCompare(sheet, "opened", true)
        return sheet
    }

    // The desktop sheet hands the keyboard to its first row one turn after it opened.
    function openWithFocus(page, row) {
        const sheet = openSheet(page, row)
        const owner = sheet.desktopColumn
        tryVerify(function () { return owner.desktopDetailCurrentRow && owner.desktopDetailCurrentRow.activeFocus })
        return sheet
    }

    function polishAncestors(item) {
        for (let parentItem = item; parentItem; parentItem = parentItem.parent)
            waitForItemPolished(parentItem)
    }

    // A control below the fold scrolls into view as it takes the focus, as a keyboard user's would.
    function press(control) {
        polishAncestors(control)
        control.forceActiveFocus(Qt.TabFocusReason)
        polishAncestors(control)
        mouseClick(control)
    }

    function expand(sheet) {
        press(sheet.toggleButton)
        tryCompare(sheet.textField, "visible", true)
    }

    function callNames(from) {
        return complaintRoutes.log().slice(from)
    }

    function itemTexts(items) {
        return items.map(function (item) {
            const text = item.title || item.label || item.text || item.value
            return item.type + ":" + text + (item.type === "choice" && item.selected ? "*" : "")
                    + (item.danger ? "!" : "")
        })
    }

    // The open action area of the phone list, from its toggle to the history heading.
    function actionArea(page) {
        const texts = itemTexts(page.complaintDetailItems())
        return texts.slice(texts.indexOf("section:处理操作") + 1, texts.indexOf("section:处理历史"))
    }

    function test_formsByType_data() {
        return [
            { tag: "a reply complaint", row: replyRow, label: "回复内容", replyShown: true, outcomes: false,
              completeSecondary: true, sent: [{ name: "complete", args: ["C1"] }] },
            { tag: "a handled complaint", row: processRow, label: "处理内容", replyShown: false, outcomes: true,
              completeSecondary: false, text: "已补送",
              sent: [{ name: "completeWithProcess", args: ["C2", "已补送", "CONSENSUS_WITH_CLIENT"] }] },
            { tag: "a handled complaint, another outcome", row: processRow, label: "处理内容", replyShown: false,
              outcomes: true, completeSecondary: false, text: "已退款", choose: 2,
              sent: [{ name: "completeWithProcess", args: ["C2", "已退款", "REFUND"] }] }
        ]
    }

    function test_formsByType(data) {
        dropSharedPage()
        const page = makePage()
        page.complaintProcessCode = "OTHER"
        const sheet = openSheet(page, data.row)
        verify(!sheet.textField.visible, "the action area starts closed")
        compare(sheet.toggleButton.text, "处理操作")
        expand(sheet)
        compare(sheet.toggleButton.text, "收起处理操作")
        compare(sheet.textField.label, data.label)
        compare(sheet.replyButton.visible, data.replyShown)
        compare(sheet.completeButton.visible, true)
        compare(sheet.completeButton.secondary, data.completeSecondary)
        const chips = sheet.outcomeRepeater
        compare(chips.count, 4)
        for (let i = 0; i < chips.count; ++i)
            compare(chips.itemAt(i).visible, data.outcomes)
        if (data.outcomes) {
            compare(chips.itemAt(0).text, "已联系到用户，协商一致")
            compare(chips.itemAt(0).Accessible.name, "已联系到用户，协商一致，已选择", "each opening selects the first")
            compare([1, 2, 3].map(function (i) { return chips.itemAt(i).selected }), [false, false, false])
        }
        if (data.choose !== undefined) {
            press(chips.itemAt(data.choose))
            verify(chips.itemAt(data.choose).selected)
            verify(!chips.itemAt(0).selected)
        }
        if (data.text)
            sheet.textField.input.text = data.text
        press(sheet.completeButton)
        compare(complaintRoutes.actions(), data.sent)
        verify(sheet.opened, "the sheet stays open")
        compare(sheet.textField.input.text, data.text || "", "the typed text stays")
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath(
            "cashier-complaint-detail-" + (data.replyShown ? "reply" : "process")))
        sheet.close()
    }

    function test_phoneActionArea_data() {
        return [
            { tag: "a reply complaint", row: replyRow,
              area: ["button:收起处理操作", "field:回复内容", "button:回复", "button:处理完成"] },
            { tag: "a handled complaint", row: processRow,
              area: ["button:收起处理操作", "field:处理内容", "choice:已联系到用户，协商一致*", "choice:不涉及退款，已整改",
                     "choice:已退款，用户无异议", "choice:其他", "button:处理完成"] }
        ]
    }

    function test_phoneActionArea(data) {
        dropSharedPage()
        const page = makePage()
        page.openComplaintDetail(data.row)
        compare(actionArea(page), ["button:处理操作"])
        page.triggerMobileDetailAction("toggleComplaintAction", {})
        compare(actionArea(page), data.area)
        page.complaintDetailSheet.close()
    }

    function test_successfulActionRefreshesOnce_data() {
        return [
            { tag: "two replies, the same result", control: "desktop", results: ["{\"ok\":1}", "{\"ok\":1}"] },
            { tag: "two replies, changed results", control: "desktop", results: ["{\"ok\":1}", "{\"ok\":2}"] },
            { tag: "two replies from the phone rows, the same result", control: "phone",
              results: ["{\"ok\":1}", "{\"ok\":1}"] },
            { tag: "two completions, the same result", control: "complete", results: ["{}", "{}"] }
        ]
    }

    function test_successfulActionRefreshesOnce(data) {
        dropSharedPage()
        const page = makePage()
        page.complaintStatusFilter = 10
        const sheet = openSheet(page, replyRow)
        expand(sheet)
        sheet.textField.input.text = "已联系顾客"
        const action = data.control === "complete" ? "complete C1" : "reply C1 已联系顾客"
        for (let i = 0; i < data.results.length; ++i) {
            complaintRoutes.setActionResult(JSON.parse(data.results[i]))
            const next = { complaint_state: "PROCESSING", history: history.slice(0, i + 1) }
            complaintRoutes.setDetails({ C1: next })
            const from = complaintRoutes.log().length
            if (data.control === "desktop")
                press(sheet.replyButton)
            else if (data.control === "phone")
                page.triggerMobileDetailAction("complaintReply", { type: "button", action: "complaintReply" })
            else
                press(sheet.completeButton)
            compare(callNames(from), [action, "loadComplaintDetail C1", "loadComplaints 10 1"],
                    "one refresh: the detail, then the list")
            compare(page.selectedComplaintDetail.history.length, i + 1, "the refreshed detail is shown")
        }
        compare(page.complaintReplyText, "已联系顾客", "the typed reply stays")
        verify(page.complaintActionExpanded, "the action area stays open")
        sheet.close()
    }

    function test_refusedActionShowsTheServiceText_data() {
        return [
            { tag: "a blank reply", row: replyRow, text: "   ", button: "reply", error: "回复内容不能为空" },
            { tag: "a blank handling text", row: processRow, text: "", button: "complete", error: "处理内容不能为空" },
            { tag: "a failed reply", row: replyRow, text: "抱歉", button: "reply", fails: true, error: "投诉回复失败" }
        ]
    }

    function test_refusedActionShowsTheServiceText(data) {
        dropSharedPage()
        const page = makePage()
        const sheet = openSheet(page, data.row)
        expand(sheet)
        sheet.textField.input.text = data.text
        if (data.fails)
            complaintRoutes.failActions()
        const from = complaintRoutes.log().length
        const before = JSON.stringify(page.selectedComplaintDetail)
        press(data.button === "reply" ? sheet.replyButton : sheet.completeButton)
        compare(callNames(from).length, data.fails ? 1 : 0, "a blank text sends nothing; no refresh after a refusal")
        compare(JSON.stringify(page.selectedComplaintDetail), before, "the sheet is unchanged")
        verify(sheet.errorLine.visible)
        compare(sheet.errorLine.text, data.error)
        compare(String(sheet.errorLine.color), "#e53935")
        verify(actionArea(page).indexOf("message:" + data.error + "!") > 0, "the phone list shows it in the area")

        // Closing the area keeps the desktop line and drops the phone list's.
        press(sheet.toggleButton)
        verify(sheet.errorLine.visible)
        compare(actionArea(page), ["button:处理操作"])
        sheet.close()
    }

    // A refusal answers the action taken in the detail: the complaint list the sheet closes onto
    // reads the same service's message and must not carry it.
    function test_refusalGoesWithTheSheet() {
        dropSharedPage()
        const page = makePage()
        const sheet = openSheet(page, replyRow)
        expand(sheet)
        sheet.textField.input.text = "抱歉"
        complaintRoutes.failActions()
        press(sheet.replyButton)
        verify(sheet.errorLine.visible)
        sheet.close()
        tryCompare(sheet, "visible", false)
        compare(page.complaintControllerObject().errorMessage, "", "the list has nothing to show of it")
    }

    function test_historyNewestFirst() {
        dropSharedPage()
        const page = makePage()
        const sheet = openSheet(page, processRow)
        const cards = sheet.historyRepeater
        compare(cards.count, 3)
        verify(!sheet.emptyHistoryText.visible)
        compare(cards.itemAt(0).Accessible.name, "操作人 未知，内容 暂无，类型 PLATFORM_NOTE，时间 2024-04-03 12:20:00",
                "the newest entry first, an unknown kind as its code")
        compare(cards.itemAt(1).Accessible.name, "操作人 店长，内容 马上补送，类型 商户回复，时间 2024-04-03 12:10:00")
        compare(cards.itemAt(2).Accessible.name, "操作人 顾客，内容 少送一份，类型 用户提交投诉，时间 2024-04-03 12:00:00")
        const lines = cards.itemAt(0).children[0].children
        compare([lines[0].text, lines[1].text, lines[2].text],
                ["PLATFORM_NOTE", "暂无内容", "未知操作人  2024-04-03 12:20:00"])
        compare(page.selectedComplaintDetail.history[0].operator, "顾客", "the detail's own list keeps its order")
        waitForFrame(sheet.contentItem)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-complaint-detail-sheet"))
        const column = sheet.desktopColumn
        column.contentY = column.contentHeight - column.height
        waitForFrame(sheet.contentItem)
        grabImage(page.Window.window.contentItem).save(qrReader.screenshotPath("cashier-complaint-detail-history"))

        const texts = itemTexts(page.complaintDetailItems())
        compare(texts.slice(texts.indexOf("section:处理历史") + 1), [
            "row:PLATFORM_NOTE", "row:商户回复", "row:用户提交投诉"])
        const items = page.complaintDetailItems()
        compare(items[items.length - 3].value, "内容 暂无，操作人 未知，时间 2024-04-03 12:20:00")
        compare(items[items.length - 1].value, "内容 少送一份，操作人 顾客，时间 2024-04-03 12:00:00")
        sheet.close()
    }

    // The closed sheet still follows the window's size: after it was open with its first row focused
    // and then closed, the window takes a few counters' sizes (the page with it), and the sheet opens
    // again with its history laid out at the last one. Also when the complaint went while the sheet
    // was closed (a logout clears it): the resize then laid out history entries already destroyed.
    function test_resizeAfterClosing_data() {
        return [{ tag: "complaint kept" }, { tag: "complaint gone while closed", cleared: true }]
    }

    function test_resizeAfterClosing(data) {
        dropSharedPage()
        const page = makePage()
        const window = page.Window.window
        const sheet = openWithFocus(page, processRow)
        compare(sheet.historyRepeater.count, 3)
        keyClick(Qt.Key_Escape)
        tryCompare(sheet, "visible", false)
        if (data.cleared) {
            page.selectedComplaintDetail = ({})
            compare(page.complaintHistoryCards().length, 0)
        }
        const restore = Qt.size(window.width, window.height)
        try {
            for (const size of [Qt.size(1024, 768), Qt.size(860, 700), Qt.size(1366, 768)]) {
                window.width = size.width
                window.height = size.height
                page.width = size.width
                page.height = size.height
                tryCompare(sheet, "width", size.width)
                waitForFrame(page)
            }
            openSheet(page, processRow)
            compare(sheet.historyRepeater.count, 3)
            tryCompare(sheet.historyRepeater.itemAt(0), "width", sheet.desktopColumn.width - 24 - 32)
            sheet.close()
            tryCompare(sheet, "visible", false)
        } finally {
            // The window is the file's: the later tests find it as it was.
            window.width = restore.width
            window.height = restore.height
        }
    }

    function test_statusText_data() {
        return [
            { tag: "pending", status: "PENDING", text: "待处理" },
            { tag: "0", status: 0, text: "待处理" },
            { tag: "processing in lower case", status: "processing", text: "处理中" },
            { tag: "10", status: 10, text: "已处理完成" },
            { tag: "drop_processed", status: "DROP_PROCESSED", text: "已处理完成" },
            { tag: "drop_complain", status: "drop_complain", text: "用户撤诉" },
            { tag: "11", status: "11", text: "用户撤诉" },
            { tag: "2", status: 2, text: "客户新回复" },
            { tag: "another word", status: "escalated", text: "ESCALATED" },
            { tag: "absent", status: undefined, text: "待处理" },
            { tag: "the detail before the row", status: "PENDING", detail: { complaint_state: "drop_complain" },
              text: "用户撤诉" },
            { tag: "the row's text key", statusText: "Processed", text: "已处理完成" }
        ]
    }

    function test_statusText(data) {
        const page = readerPage()
        page.selectedComplaintRow = { id: "C9", status: data.status, StatusStr: data.statusText }
        page.selectedComplaintDetail = data.detail || {}
        compare(page.complaintStatusText(), data.text)
    }

    // Each kind of history entry reads as words; a kind the station does not know stays as sent.
    function test_historyKindText_data() {
        return [
            { tag: "customer", code: "USER_CREATE_COMPLAINT", text: "用户提交投诉" },
            { tag: "merchant reply", code: "MERCHANT_RESPONSE", text: "商户回复" },
            { tag: "merchant completion", code: "MERCHANT_CONFIRM_COMPLETE", text: "商户确认处理完成" },
            { tag: "service order", code: "SERVICE_ORDER_COMPLETE", text: "服务订单已完成" },
            { tag: "unknown", code: "PLATFORM_NOTE", text: "PLATFORM_NOTE" },
            { tag: "absent", code: undefined, text: "" }
        ]
    }

    function test_historyKindText(data) {
        compare(readerPage().operateTypeText(data.code), data.text)
    }

    function test_reopeningShowsTheDetailAgain() {
        dropSharedPage()
        const page = makePage()
        let sheet = openSheet(page, processRow)
        compare(sheet.historyRepeater.count, 3)
        sheet.close()
        tryCompare(sheet, "visible", false)
        verify(!page.detailOverlayVisible)
        page.selectedComplaintDetail = {}
        sheet = openSheet(page, processRow)
        compare(sheet.historyRepeater.count, 3, "the unchanged service text is taken again")
        compare(page.complaintStatusText(), "处理中")
        sheet.close()
    }

    function test_failedDetailLoadShowsTheRow() {
        dropSharedPage()
        const page = makePage()
        complaintRoutes.failDetails()
        const sheet = openSheet(page, processRow)
        compare(page.selectedComplaintDetail, {})
        verify(sheet.emptyHistoryText.visible)
        compare(sheet.historyRepeater.count, 0)
        compare(sheet.errorLine.text, "投诉详情查询失败")
        verify(sheet.errorLine.visible, "shown while the action area is closed")
        compare(page.complaintFactRows().map(function (row) { return String(row.value) }),
                ["C2", "T200", "35.50 元", "East", "2024-04-03 12:00:00", "处理中"])
        compare(actionArea(page), ["button:处理操作"], "the phone list shows the error only in the open area")
        const texts = itemTexts(page.complaintDetailItems())
        compare(texts[texts.length - 1], "empty:暂无处理历史")
        sheet.close()
    }

    // The amount reads as every amount of the station, with its unit, on the desktop card and the phone row.
    function test_amountText_data() {
        return [
            { tag: "zero", amount: 0, text: "0.00 元" },
            { tag: "one decimal", amount: 5.5, text: "5.50 元" },
            { tag: "text", amount: "35.5", text: "35.50 元" },
            { tag: "missing", amount: undefined, text: "暂无" },
            { tag: "not a number", amount: "abc", text: "暂无" }
        ]
    }

    function test_amountText(data) {
        dropSharedPage()
        const page = makePage()
        const row = Object.assign({}, replyRow)
        if (data.amount === undefined)
            delete row.amount
        else
            row.amount = data.amount
        openSheet(page, row)
        const amount = page.complaintFactRows()[2]
        compare(amount.label, "金额")
        compare(amount.value, data.text)
        compare(page.complaintDetailItems()[3].label, "金额")
        compare(page.complaintDetailItems()[3].value, data.text)
        page.complaintDetailSheet.close()
    }

    function test_rowWithoutIdLoadsNothing() {
        dropSharedPage()
        const page = makePage()
        const from = complaintRoutes.log().length
        const sheet = openSheet(page, { type: 1, content: "无编号" })
        compare(callNames(from), [])
        compare(page.selectedComplaintId, "")
        compare(page.complaintDetailValue(["content"], "暂无"), "无编号")
        sheet.close()
    }

    // The detail as the backend's data: an object is the detail, anything else is none.
    function test_serviceDetailText_data() {
        return [
            { tag: "an object", data: { complaint_state: "11" }, state: "11" },
            { tag: "a list", data: [1, 2], state: undefined },
            { tag: "a text", data: "处理中", state: undefined },
            { tag: "null", data: null, state: undefined }
        ]
    }

    function test_serviceDetailText(data) {
        dropSharedPage()
        const page = makePage()
        complaintRoutes.setDetails({ C7: { complaint_state: "1" }, C8: data.data })
        verify(complaintController.loadComplaintDetail("C7"))
        compare(page.selectedComplaintDetail.complaint_state, "1")
        verify(complaintController.loadComplaintDetail("C8"))
        compare(page.selectedComplaintDetail.complaint_state, data.state)
    }

    function test_openingFocusesTheFirstRow() {
        dropSharedPage()
        const page = makePage()
        page.complaintActionExpanded = true
        page.complaintReplyText = "旧的回复"
        const sheet = openWithFocus(page, replyRow)
        compare(page.complaintReplyText, "", "the form is reset")
        verify(!page.complaintActionExpanded)
        verify(page.detailOverlayVisible)
        const owner = sheet.desktopColumn
        compare(owner.desktopDetailCurrentRow.Accessible.name, "客诉编号，C1")
        keyClick(Qt.Key_Down)
        tryCompare(owner.desktopDetailCurrentRow, "activeFocus", true)
        compare(owner.desktopDetailCurrentRow.Accessible.name, "交易订单，T100")
        compare(owner.desktopDetailRows.filter(function (row) { return row.activeFocusOnTab }).map(row => row.Accessible.name),
                ["交易订单，T100", "内容，菜凉了", "暂无处理历史"], "one Tab stop for each card of rows: the current one in its card")
        keyClick(Qt.Key_Tab)
        tryCompare(owner.desktopDetailTabStops[1], "activeFocus", true)
        keyClick(Qt.Key_Tab)
        tryCompare(sheet.toggleButton, "activeFocus", true)
        keyClick(Qt.Key_Return)
        verify(page.complaintActionExpanded, "Return opens the action area")
        sheet.close()
    }

    // The handling history is read from the keyboard: Down from the complaint's rows goes on to each
    // entry, newest first (or to the line that says there is none), and the entry reached is the
    // history's Tab stop.
    function test_historyReachedByTheArrows_data() {
        return [
            { tag: "three entries", fails: false,
              last: ["类型 商户回复", "类型 用户提交投诉"] },
            { tag: "no entries", fails: true, last: ["暂无处理历史"] }
        ]
    }

    function test_historyReachedByTheArrows(data) {
        dropSharedPage()
        const page = makePage()
        if (data.fails)
            complaintRoutes.failDetails()
        const sheet = openWithFocus(page, processRow)
        const owner = sheet.desktopColumn
        const spoken = []
        let current = null
        for (let i = 0; i < 30 && owner.desktopDetailCurrentRow !== current; ++i) {
            current = owner.desktopDetailCurrentRow
            spoken.push(String(current.Accessible.name))
            keyClick(Qt.Key_Down)
        }
        const found = data.last.map(function (text) {
            return spoken.findIndex(function (name) { return name.indexOf(text) >= 0 })
        })
        verify(found.every(function (at) { return at >= 0 }), "the history is reached: " + JSON.stringify(spoken))
        compare(found[found.length - 1], spoken.length - 1, "the last entry ends the browse")
        verify(owner.desktopDetailCurrentRow.activeFocus, "the entry has the keyboard")
        const stops = owner.desktopDetailRows.filter(function (row) { return row.activeFocusOnTab })
        compare(stops.length, 3, "one Tab stop for each card of rows")
        compare(stops[2], owner.desktopDetailCurrentRow, "the entry reached is the history's stop")
        keyClick(Qt.Key_Up)
        tryVerify(function () { return owner.desktopDetailCurrentRow.activeFocus && owner.desktopDetailCurrentRow !== current })
        sheet.close()
    }

    function test_closing_data() {
        return [
            { tag: "Escape", key: Qt.Key_Escape },
            { tag: "F1", key: Qt.Key_F1 },
            { tag: "F3", key: Qt.Key_F3 },
            { tag: "F4", key: Qt.Key_F4 },
            { tag: "back", back: true },
            { tag: "the back button", button: true }
        ]
    }

    function test_closing(data) {
        dropSharedPage()
        const page = makePage()
        const sheet = openWithFocus(page, processRow)
        verify(page.desktopMainTabSwitchBlocked())
        if (data.back)
            verify(page.closeTopOverlayForBack())
        else if (data.button)
            mouseClick(sheet.backButton)
        else
            keyClick(data.key)
        tryCompare(sheet, "visible", false)
        verify(!page.detailOverlayVisible)
        verify(!page.desktopMainTabSwitchBlocked())
    }

    function test_refreshButton() {
        dropSharedPage()
        const page = makePage()
        const sheet = openSheet(page, processRow)
        const from = complaintRoutes.log().length
        mouseClick(sheet.refreshButton)
        compare(callNames(from), ["loadComplaintDetail C2", "loadComplaints -1 1"])
        compare(sheet.refreshButton.Accessible.name, "刷新客诉详情")
        compare(sheet.backButton.Accessible.name, "返回订单列表")
        sheet.close()
    }

    function test_phoneLayout() {
        dropSharedPage()
        AppPlatform.profile = "android"
        logIn()
        const window = createTemporaryObject(phoneWindowComponent, testCase)
        const page = window.page
        waitForFrame(page)
        const sheet = openSheet(page, processRow)
        verify(sheet.mobileList.visible)
        verify(!sheet.desktopColumn.visible)
        tryVerify(function () { return sheet.mobileList.count === page.complaintDetailItems().length })
        compare(sheet.mobileList.Accessible.name, "客诉详情")
        page.triggerMobileDetailAction("toggleComplaintAction", {})
        tryVerify(function () { return sheet.mobileList.count === page.complaintDetailItems().length })
        page.triggerMobileDetailAction("complaintChoice", { type: "choice", value: "REFUND" })
        compare(page.complaintProcessCode, "REFUND")
        waitForFrame(sheet.contentItem)
        grabImage(window.contentItem).save(qrReader.screenshotPath("cashier-complaint-detail-phone"))
        const area = itemTexts(page.complaintDetailItems()).indexOf("section:处理操作")
        sheet.mobileList.positionViewAtIndex(area, ListView.Beginning)
        waitForFrame(sheet.contentItem)
        grabImage(window.contentItem).save(qrReader.screenshotPath("cashier-complaint-detail-phone-actions"))
        const shown = sheet.mobileList.contentY
        page.complaintProcessText = "已补送"
        page.triggerMobileDetailAction("complaintComplete", { type: "button", action: "complaintComplete" })
        compare(complaintRoutes.actions(), [{ name: "completeWithProcess", args: ["C2", "已补送", "REFUND"] }])
        wait(0)
        compare(sheet.mobileList.contentY, shown, "the refreshed list keeps its place")
        sheet.close()
        tryCompare(sheet, "visible", false)
    }
}
