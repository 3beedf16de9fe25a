import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The table's rows after a new list: the shown delegates take the new records whether the list
// keeps its length, shrinks, grows or goes away, and an opened row is the record it shows.
PromptTestCase {
    id: testCase

    name: "OrderTableRecords"
    when: windowShown
    width: 1280
    height: 800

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

    Component {
        id: tableComponent

        DesktopOrderTable {
            width: 1200
            height: 600
        }
    }

    property var tableUnderTest: null

    function init() {
        AppPlatform.profile = "windows"
    }

    // The table goes before its page, as it does in the window.
    function cleanup() {
        if (tableUnderTest)
            tableUnderTest.destroy()
        tableUnderTest = null
        wait(0)
    }

    function makeTable() {
        const root = testCase.Window.window.contentItem
        // Made on the mine tab: the collect tab is never made.
        const page = createTemporaryObject(pageComponent, root, { activeTab: 2 })
        verify(page !== null)
        const table = createTemporaryObject(tableComponent, root, { page: page, orderKind: 0, historyMode: true })
        verify(table !== null)
        tableUnderTest = table
        return table
    }

    function paymentRows(prefix, count) {
        const rows = []
        for (let i = 0; i < count; ++i)
            rows.push({ id: prefix + i, payType: "WX", amount: 10 + i, status: 1, createTime: "2024-03-01 09:00:00" })
        return rows
    }

    // The texts of the first cell of each created row, by index.
    function shownIds(list) {
        const ids = []
        for (let i = 0; i < list.count; ++i) {
            const item = list.itemAtIndex(i)
            if (!item)
                continue
            const cells = Array.prototype.find.call(item.contentItem.children, function (child) {
                return child.objectName === "orderCells"
            })
            ids.push(cells.children[0].text)
        }
        return ids
    }

    function test_newRecordsShow_data() {
        return [
            { tag: "same length", next: "B", count: 20 },
            { tag: "shorter", next: "C", count: 3 },
            { tag: "longer", next: "D", count: 40 },
            { tag: "empty", next: "E", count: 0 }
        ]
    }

    function test_newRecordsShow(data) {
        const table = makeTable()
        const list = table.listView
        table.rows = paymentRows("A", 20)
        compare(list.count, 20)
        compare(shownIds(list)[0], "A0")
        table.rows = paymentRows(data.next, data.count)
        compare(list.count, data.count)
        const ids = shownIds(list)
        verify(data.count === 0 || ids.length > 0, "rows are shown")
        for (let i = 0; i < ids.length; ++i)
            compare(ids[i], data.next + i, "row " + i + " shows the new record")
        if (data.count > 0)
            compare(list.itemAtIndex(0).row.id, data.next + "0", "the row's record is the new one too")
    }

    function test_missingListShowsNoRows() {
        const table = makeTable()
        table.rows = paymentRows("A", 5)
        table.rows = null
        compare(table.listView.count, 0)
        compare(table.listView.currentIndex, -1)
    }

    function test_openedRowIsTheShownRecord() {
        const table = makeTable()
        const page = table.page
        table.rows = paymentRows("A", 4)
        table.rows = paymentRows("B", 4)
        table.listView.currentIndex = 2
        table.listView.openCurrent()
        tryVerify(function () { return page.paymentOrderDetailSheet.opened }, 2000, "the detail opens")
        compare(page.selectedPaymentOrderRow.id, "B2")
        page.paymentOrderDetailSheet.close()
    }
    // The complaint service sends its state as a code; the table and the spoken row show its words.
    function test_complaintStateInWords_data() {
        return [
            { tag: "pending code", row: { id: "C1", status: 0 }, text: "待处理" },
            { tag: "completed code", row: { id: "C2", status: 10 }, text: "已处理完成" },
            { tag: "withdrawn as text", row: { id: "C3", status: "11" }, text: "用户撤诉" },
            { tag: "processing word", row: { id: "C4", statusText: "processing" }, text: "处理中" },
            { tag: "no state", row: { id: "C5" }, text: "待处理" },
            { tag: "own text kept", row: { id: "C6", StatusStr: "待商户处理" }, text: "待商户处理" }
        ]
    }

    function test_complaintStateInWords(data) {
        const table = makeTable()
        table.orderKind = 2
        table.rows = [data.row]
        compare(table.listView.count, 1)
        const item = table.listView.itemAtIndex(0)
        const cells = Array.prototype.find.call(item.contentItem.children, function (child) {
            return child.objectName === "orderCells"
        })
        compare(cells.children[1].text, data.text)
        verify(table.page.complaintOrderAccessibleText(data.row).indexOf("状态 " + data.text + "，") > 0)
    }
}
