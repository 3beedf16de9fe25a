import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// Order times in the backend's fixed layout and in its near variants read as the same local
// time, and rows sort on them newest first. The runner's zone is Asia/Shanghai.
PromptTestCase {
    id: testCase

    name: "OrderTimeLayouts"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    // The readers' page, made once for the file.
    SharedPage {
        id: sharedPage

        component: pageComponent
        parent: testCase
        resets: []
    }

    function cleanupTestCase() {
        sharedPage.release()
    }

    function readerPage() {
        const page = sharedPage.take()
        verify(page, "the shared page loads")
        return page
    }

    function init() {
        AppPlatform.profile = "windows"
    }

    function test_readsLocalTime_data() {
        const local = new Date(2024, 4, 1, 9, 5, 7)
        return [
            { tag: "dashes and blank", text: "2024-05-01 09:05:07", result: local },
            { tag: "slashes and T", text: "2024/05/01T09:05:07", result: local },
            { tag: "mixed separators", text: "2024/05-01 09:05:07", result: local },
            { tag: "fraction and zone ignored", text: "2024-05-01 09:05:07.250+08:00", result: local },
            { tag: "blanks around", text: "  2024-05-01 09:05:07  ", result: local },
            { tag: "one-digit hour", text: "2024-05-01 9:05:07", result: local },
            { tag: "one-digit month and day", text: "2024-5-1 09:05:07", result: local },
            { tag: "broken seconds keep the minute", text: "2024-05-01 09:05:0x",
              result: new Date(2024, 4, 1, 9, 5, 0) },
            { tag: "no seconds", text: "2024-05-01 09:05", result: new Date(2024, 4, 1, 9, 5, 0) },
            { tag: "date only", text: "2024-05-01", result: new Date(2024, 4, 1) },
            { tag: "letters in the month", text: "2024-0a-01 09:05:07", result: null }
        ]
    }

    function test_readsLocalTime(data) {
        const page = readerPage()
        const result = page.parseDateTimeText(data.text)
        if (data.result === null)
            compare(result, null)
        else
            compare(result.getTime(), data.result.getTime())
    }

    function test_rowsSortNewestFirstAcrossLayouts() {
        const page = createTemporaryObject(pageComponent, testCase)
        page.paymentOrders = [
            { id: 1, status: 1, amount: 1, payTime: "2024-05-01 09:05:07" },
            { id: 2, status: 1, amount: 1, payTime: "2024/5/1 9:05:08" },
            { id: 3, status: 1, amount: 1, payTime: "2024-05-01T09:05:06.900Z" },
            { id: 4, status: 1, amount: 1 },
            { id: 5, status: 1, amount: 1, payTime: "2024-05-02 00:00:00" }
        ]
        const ids = page.filteredPaymentOrders().map(function (row) { return row.id })
        compare(ids, [5, 2, 1, 3, 4])
    }
}
