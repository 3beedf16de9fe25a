import QtQuick
import QtTest
import MerloApp

// The business centre on the store platform: where it lands, what it asks for, its status line,
// its tabs and filters, one record in the detail popup and its processing, and the back order of
// the centre, the detail and the refund popup.
BusinessFixture {
    id: testCase

    name: "ZelBusinessCenter"

    readonly property var pendingRequest: ({ id: "AS-1", orderNo: "ZO-1", productName: "双人套餐", type: "message",
                                             typeText: "留言", status: "pending", statusText: "待处理",
                                             message: "几点开门？", customerName: "张三" })
    readonly property var pendingAppointment: ({ id: "AP-1", orderNo: "ZO-2", productName: "包间", status: "pending",
                                                 statusText: "待确认", startAt: "2026-07-28T10:00+08:00",
                                                 endAt: "2026-07-28T11:00+08:00", roomName: "A1" })

    function test_landing_data() {
        return [
            { tag: "orders", permissions: ["order.read"], tab: 0, path: afterSalesPath, shown: [true, false, false] },
            { tag: "refunds only", permissions: ["order.refund"], tab: 0, path: afterSalesPath, shown: [true, false, true] },
            { tag: "appointments only", permissions: ["appointment.manage"], tab: 1, path: appointmentsPath,
              shown: [false, true, false] },
            { tag: "none of the three", permissions: [], tab: 2, path: refundsPath, shown: [false, false, false] }
        ]
    }

    function test_landing(data) {
        signIn(data.permissions)
        answer("GET", data.path, { records: [] })
        const page = makePage()
        const centre = openCenter(page, 0)
        compare(page.zelBusinessTab, data.tab)
        compare([centre.afterSaleTab.visible, centre.appointmentTab.visible, centre.refundTab.visible], data.shown)
        compare(requestCount(data.path), 1)
        compare(queries(data.path)[0], { storeId: "b-1", page: "1", pageSize: "100" })
    }

    function test_signedOutOpensTheAccountSheet() {
        const page = makePage()
        page.openZelBusinessCenter(0)
        tryCompare(page.zelAccountSheet, "opened", true, 5000)
        verify(!page.zelBusinessCenterPopup.isOpen)
    }

    function test_statusLine_data() {
        return [
            { tag: "three records", records: [pendingRequest, { id: "AS-2" }, { id: "AS-3" }], text: "共3条", error: false,
              count: 3 },
            { tag: "none", records: [], text: "暂无售后申请", error: false, count: 0 },
            { tag: "transport failure", drop: true, text: "售后申请加载失败", error: true, count: 0 },
            { tag: "platform refusal", refusal: "门店已停用", text: "门店已停用", error: true, count: 0 }
        ]
    }

    function test_statusLine(data) {
        signIn()
        answer("GET", afterSalesPath, { records: [pendingRequest] })
        const page = makePage()
        const centre = openCenter(page, 0)
        answer("GET", afterSalesPath, { records: data.records || [] })
        // The network layer asks a GET again when its connection closes unanswered, how often
        // depending on when it sees the close: every attempt is dropped.
        if (data.drop)
            storePlatform.dropRoute(afterSalesPath)
        if (data.refusal)
            storePlatform.scriptRejection(afterSalesPath, data.refusal)
        accessibilityAnnouncer.reset()
        mouseClick(centre.refreshButton)
        compare(page.zelBusinessMessage, data.text)
        compare(page.zelBusinessError, data.error)
        compare(page.zelBusinessRecords.length, data.count)
        compare(centre.recordList.count, data.count)
        compare(centre.statusLine.Accessible.role, data.error ? Accessible.AlertMessage : Accessible.StaticText)
        verify(announced(data.text), "the status is spoken")
        if (data.count > 0) {
            compare(page.zelBusinessRecordTitle(page.zelBusinessRecords[0]), "双人套餐")
            compare(page.zelBusinessRecordSummary(page.zelBusinessRecords[0]), "留言 · 待处理 · ZO-1")
        }
    }

    function test_tabChangeKeepsSearchAndClearsStatus() {
        signIn()
        answer("GET", afterSalesPath, { records: [] })
        answer("GET", appointmentsPath, { records: [] })
        const page = makePage()
        const centre = openCenter(page, 0)
        centre.searchField.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        centre.statusBox.activated(1)
        compare(page.zelBusinessStatus, "pending")
        compare(queries(afterSalesPath).pop(), { storeId: "b-1", keyword: "a", status: "pending", page: "1", pageSize: "100" })

        mouseClick(centre.appointmentTab)

        compare(page.zelBusinessTab, 1)
        compare(page.zelBusinessSearchText, "a")
        compare(page.zelBusinessStatus, "")
        compare(queries(appointmentsPath).pop(), { storeId: "b-1", keyword: "a", page: "1", pageSize: "100" })
        compare(centre.statusBox.count, 6)
        compare(centre.statusBox.currentIndex, 0)
        compare(centre.statusBox.textAt(1), "待确认")
        compare(centre.statusBox.Accessible.name, "状态筛选，当前全部状态")
        compare(centre.searchField.placeholderText, "搜索订单、商品、客户或房间")
        compare(page.zelBusinessMessage, "暂无预约管理")
    }

    function test_refundRecordOpensWithoutACall() {
        signIn()
        const record = { refundNo: "RF-1", orderNo: "ZO-1", amount: "12.50", quantity: 1, reason: "破损",
                         operatorAccount: "demo", status: "success", statusText: "成功" }
        answer("GET", refundsPath, { records: [record] })
        const page = makePage()
        const centre = openCenter(page, 2)
        compare(page.zelBusinessRecordSummary(record), "成功 · ¥12.50 · ZO-1")
        const before = storePlatform.requestedApiPaths().length
        waitForRendering(centre.recordList)
        mouseClick(centre.recordList.itemAtIndex(0))
        tryCompare(page.zelBusinessDetailPopup, "opened", true, 5000)
        compare(storePlatform.requestedApiPaths().length, before)
        const rows = page.zelBusinessDetailRows().map(function (row) { return row.label + "=" + row.value })
        compare(rows, ["订单号=ZO-1", "状态=成功", "退款单号=RF-1", "退款金额=12.50", "退款数量=1", "退款原因=破损", "操作员=demo"])
    }

    // A record without the platform's status text shows the tab's word for its status, never the
    // raw value; a value the tab does not know stays as sent.
    function test_statusWordWithoutText_data() {
        return [
            { tag: "after-sale", tab: 0, record: { orderNo: "ZO-1", status: "processing" }, word: "处理中" },
            { tag: "appointment", tab: 1, record: { orderNo: "ZO-1", status: "confirmed" }, word: "已确认" },
            { tag: "refund", tab: 2, record: { orderNo: "ZO-1", status: "success" }, word: "成功" },
            { tag: "text given", tab: 2, record: { orderNo: "ZO-1", status: "success", statusText: "已退回" },
              word: "已退回" },
            { tag: "unknown value", tab: 0, record: { orderNo: "ZO-1", status: "escalated" }, word: "escalated" }
        ]
    }

    function test_statusWordWithoutText(data) {
        signIn()
        answer("GET", [afterSalesPath, appointmentsPath, refundsPath][data.tab], { records: [] })
        const page = makePage()
        openCenter(page, data.tab)
        compare(page.zelBusinessTab, data.tab)
        verify(page.zelBusinessRecordSummary(data.record).split(" · ").indexOf(data.word) >= 0,
               page.zelBusinessRecordSummary(data.record))
        page.zelBusinessSelected = data.record
        const rows = page.zelBusinessDetailRows().map(function (row) { return row.label + "=" + row.value })
        verify(rows.indexOf("状态=" + data.word) >= 0, rows.join(", "))
    }

    // The closed detail still follows the window's size: after it showed a record's rows and was
    // closed, the window takes the counters' sizes, and the record opens again with its rows.
    // In a narrow window the status filter shows its choice whole, on each tab: the search field
    // beside it gives up the width.
    function test_statusFilterWholeWhenNarrow_data() {
        const table = []
        for (const size of [Qt.size(860, 700), Qt.size(800, 600)]) {
            for (const tab of [0, 1, 2])
                table.push({ tag: size.width + "x" + size.height + " tab " + tab, size: size, tab: tab })
        }
        return table
    }

    function test_statusFilterWholeWhenNarrow(data) {
        signIn()
        answer("GET", afterSalesPath, { records: [] })
        answer("GET", appointmentsPath, { records: [] })
        answer("GET", refundsPath, { records: [] })
        const page = makePage()
        const restore = Qt.size(page.Window.window.width, page.Window.window.height)
        try {
            resizePageAndWindow(page, data.size)
            const centre = openCenter(page, data.tab)
            const box = centre.statusBox
            waitForRendering(box)
            for (let i = 0; i < box.count; ++i) {
                box.currentIndex = i
                waitForRendering(box)
                const shown = box.contentItem
                verify(!shown.truncated, "\"" + box.displayText + "\" cut at " + box.width + " px")
            }
            const search = centre.searchField
            verify(search.width >= 120, "the search field keeps " + search.width + " px")
        } finally {
            resizePageAndWindow(page, restore)
        }
    }

    function test_resizeAfterClosing() {
        signIn()
        const record = { refundNo: "RF-2", orderNo: "ZO-2", amount: "3.00", status: "success" }
        answer("GET", refundsPath, { records: [record] })
        const page = makePage()
        openCenter(page, 2)
        verify(page.openZelBusinessRecord(page.zelBusinessRecords[0]))
        tryCompare(page.zelBusinessDetailPopup, "opened", true, 5000)
        const detail = page.zelBusinessDetailPopup.item
        const rows = page.zelBusinessDetailRows().length
        verify(rows > 0)
        tryCompare(detail.rowsRepeater, "count", rows)
        keyClick(Qt.Key_Escape)
        tryCompare(page.zelBusinessDetailPopup, "visible", false, 5000)
        const restore = Qt.size(page.Window.window.width, page.Window.window.height)
        try {
            for (const size of counterSizes) {
                resizePageAndWindow(page, size)
                compare(detail.width, page.desktopMode ? 680 : size.width)
            }
            verify(page.openZelBusinessRecord(page.zelBusinessRecords[0]))
            tryCompare(page.zelBusinessDetailPopup, "opened", true, 5000)
            compare(detail.rowsRepeater.count, rows)
            tryCompare(detail.rowsRepeater.itemAt(0), "width", detail.rowsRepeater.itemAt(0).parent.width)
            keyClick(Qt.Key_Escape)
            tryCompare(page.zelBusinessDetailPopup, "visible", false, 5000)
        } finally {
            // The window is the file's: the later tests find it as it was.
            resizePageAndWindow(page, restore)
        }
    }

    function test_startProcessing() {
        signIn()
        answer("GET", afterSalesPath, { records: [pendingRequest] })
        answer("GET", afterSalesPath + "/AS-1", pendingRequest)
        const processing = Object.assign({}, pendingRequest, { status: "processing", statusText: "处理中" })
        answer("PATCH", afterSalesPath + "/AS-1", processing)
        const page = makePage()
        openCenter(page, 0)
        verify(page.openZelBusinessRecord(page.zelBusinessRecords[0]))
        tryCompare(page.zelBusinessDetailPopup, "opened", true, 5000)
        const detail = page.zelBusinessDetailPopup.item
        verify(detail.startButton.visible)
        verify(detail.completeMessageButton.visible)
        verify(!detail.refundButton.visible, "a message is not refunded")
        const lists = requestCount(afterSalesPath)
        detail.replyArea.text = "十点开门"

        mouseClick(detail.startButton)

        compare(sentBodies(afterSalesPath + "/AS-1"), [{ operatorAccount: "demo", status: "processing", reply: "十点开门" }])
        compare(page.zelBusinessSelected.status, "processing")
        compare(requestCount(afterSalesPath), lists + 1, "the list reloads")
        tryCompare(page.zelBusinessDetailPopup, "visible", false, 5000)
        verify(page.zelBusinessCenterPopup.isOpen)
    }

    function test_appointmentActions() {
        signIn()
        answer("GET", appointmentsPath, { records: [pendingAppointment] })
        answer("GET", appointmentsPath + "/AP-1", pendingAppointment)
        answer("PATCH", appointmentsPath + "/AP-1", Object.assign({}, pendingAppointment, { status: "cancelled" }))
        const page = makePage()
        openCenter(page, 1)
        verify(page.openZelBusinessRecord(page.zelBusinessRecords[0]))
        const detail = page.zelBusinessDetailPopup.item
        tryCompare(page.zelBusinessDetailPopup, "opened", true, 5000)
        compare(detail.startField.text, "2026-07-28T10:00+08:00")
        verify(detail.confirmButton.visible)
        verify(!detail.serveButton.visible)

        // A reschedule needs both times: nothing is sent without the end.
        page.zelAppointmentEndAt = " "
        mouseClick(detail.rescheduleButton)
        compare(page.zelBusinessMessage, "改期必须填写开始和结束时间")
        verify(page.zelBusinessError)
        compare(requestCount(appointmentsPath + "/AP-1"), 1, "only the detail was asked")

        // A cancellation carries its reason and no times, whatever the time fields hold.
        page.zelAppointmentEndAt = "2026-07-28T12:00+08:00"
        page.zelAppointmentReason = "客户有事"
        mouseClick(detail.cancelAppointmentButton)
        compare(sentBodies(appointmentsPath + "/AP-1"), [{ operatorAccount: "demo", action: "cancel", reason: "客户有事" }])
        tryCompare(page.zelBusinessDetailPopup, "visible", false, 5000)
    }

    // A refund request refunded from its detail: the centre says the result once and shows the
    // request as the platform has it after the refund, no longer waiting.
    function test_refundRequestShowsItsResult() {
        signIn()
        const request = { id: "AS-7", orderNo: "ZO-7", productName: "双人套餐", type: "refund", typeText: "退款",
                          status: "pending", statusText: "待处理",
                          order: { id: "ZO-7", orderNo: "ZO-7", productName: "双人套餐" } }
        const settled = Object.assign({}, request, { status: "completed", statusText: "已完成" })
        answer("GET", afterSalesPath, { records: [request] })
        answer("GET", afterSalesPath + "/AS-7", request)
        answer("GET", "api/open/v1/orders/ZO-7/refund-preview", { targetQuantity: 1, recommendedRefundAmount: "39.90" })
        answer("POST", "api/open/v1/orders/ZO-7/refunds", { refundNo: "RF-7" })
        const page = makePage()
        openCenter(page, 0)
        verify(page.openZelBusinessRecord(page.zelBusinessRecords[0]))
        tryCompare(page.zelBusinessDetailPopup, "opened", true, 5000)
        mouseClick(page.zelBusinessDetailPopup.item.refundButton)
        tryCompare(page.zelRefundPopup, "opened", true, 5000)
        const popup = page.zelRefundPopup.item
        popup.passwordField.forceActiveFocus()
        keyClick(Qt.Key_P)
        keyClick(Qt.Key_W)
        // The platform settles the request with the refund.
        answer("GET", afterSalesPath, { records: [settled] })
        answer("GET", afterSalesPath + "/AS-7", settled)
        accessibilityAnnouncer.reset()

        mouseClick(popup.submitButton)

        compare(sentBodies("api/open/v1/orders/ZO-7/refunds").length, 1)
        tryCompare(page.zelRefundPopup, "visible", false, 5000)
        tryCompare(page.zelBusinessDetailPopup, "visible", false, 5000)
        verify(page.zelBusinessCenterPopup.isOpen, "the centre stays")
        compare(page.zelBusinessMessage, "退款已提交")
        verify(!page.zelBusinessError)
        verify(page.zelBusinessCenterPopup.item.statusLine.visible, "the result is on the centre's status line")
        compare(accessibilityAnnouncer.announcements.filter(function (text) { return text === "退款已提交" }).length, 1)
        compare(page.zelBusinessSelected.status, "completed")
        compare(page.zelBusinessRecords.length, 1)
        compare(page.zelBusinessRecords[0].statusText, "已完成")
        verify(page.zelBusinessRecordSummary(page.zelBusinessRecords[0]).indexOf("待处理") < 0)
    }

    // The refund popup goes first, then the detail, then the centre; none lets Ctrl+Tab through.
    function test_backOrder() {
        signIn()
        const request = { id: "AS-9", type: "refund", status: "pending",
                          order: { id: "ZO-9", orderNo: "ZO-9", entryType: "offline" } }
        answer("GET", afterSalesPath, { records: [request] })
        answer("GET", afterSalesPath + "/AS-9", request)
        const page = makePage()
        openCenter(page, 0)
        verify(page.desktopMainTabSwitchBlocked())
        verify(page.openZelBusinessRecord(page.zelBusinessRecords[0]))
        tryCompare(page.zelBusinessDetailPopup, "opened", true, 5000)
        const detail = page.zelBusinessDetailPopup.item
        verify(detail.refundButton.visible)
        mouseClick(detail.refundButton)
        tryCompare(page.zelRefundPopup, "opened", true, 5000)
        compare(page.zelRefundOrder.orderNo, "ZO-9", "the request's own order is refunded")

        const steps = [page.zelRefundPopup, page.zelBusinessDetailPopup, page.zelBusinessCenterPopup]
        for (let i = 0; i < steps.length; ++i) {
            keyClick(Qt.Key_Tab, Qt.ControlModifier)
            compare(page.activeTab, 0)
            verify(page.closeTopOverlayForBack())
            tryCompare(steps[i], "visible", false, 5000)
            for (let j = i + 1; j < steps.length; ++j)
                verify(steps[j].isOpen, "step " + i + " left " + j + " open")
        }
        verify(!page.desktopMainTabSwitchBlocked())
        verify(!page.detailOverlayVisible)
    }
}
