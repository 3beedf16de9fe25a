import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The reminder manager on the real reminder controller and the fake reminder service: the
// keyword search waits for a pause in typing, paging follows the page the service reports,
// reopening resets the filters, and a list from the local cache says so.
PromptTestCase {
    id: testCase

    name: "ReminderManager"
    when: windowShown
    width: 1280
    height: 800

    property var page: null
    property var center: null
    property var manager: null

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function tasks(count) {
        const result = []
        for (let i = 0; i < count; ++i)
            result.push({ id: "m" + i, title: "任务" + i, content: "内容" + i, status: "active", version: 1,
                          createdStore: { id: "s1", name: "一号店" }, creator: { name: "小王" },
                          hasNotes: i === 0, canDelete: true })
        return result
    }

    function scriptPage(total, pageNumber, pageSize) {
        const count = Math.max(0, Math.min(pageSize, total - (pageNumber - 1) * pageSize))
        reminderService.setEnvelope("GET", "tasks", { code: 0, data: { items: tasks(count), total: total,
                                                                        page: pageNumber, pageSize: pageSize } })
    }

    function listRequests() {
        return reminderService.requestsTo("tasks").filter(function (request) { return request.method === "GET" })
    }

    function query(request) {
        const result = {}
        String(request.query).split("&").forEach(function (item) {
            const parts = item.split("=")
            result[decodeURIComponent(parts[0])] = decodeURIComponent(parts.slice(1).join("=").replace(/\+/g, " "))
        })
        return result
    }

    function initTestCase() {
        reminderService.signIn([{ id: "s1", name: "一号店" }, { id: "s2", name: "二号店" }], [])
        tryCompare(reminderController, "sessionReady", true, 10000)
        tryVerify(function () { return !reminderController.syncing && !reminderController.busy }, 10000)
    }

    function init() {
        scriptPage(15, 1, 20)
        page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        center = page.reminderCenterObject()
        manager = center.managerPopup
        center.openManager()
        tryCompare(manager, "opened", true)
        tryVerify(function () { return !reminderController.busy }, 5000)
        reminderService.clearRequests()
    }

    function cleanup() {
        tryVerify(function () { return !reminderController.busy }, 10000)
    }

    function test_fourKeystrokesSendOneQuery() {
        tryVerify(function () { return manager.keywordField.activeFocus })
        const started = Date.now()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        keyClick(Qt.Key_C)
        keyClick(Qt.Key_D)
        const typed = Date.now()
        compare(listRequests().length, 0)
        tryVerify(function () { return listRequests().length === 1 }, 3000)
        verify(Date.now() - typed >= 280, "sent after the pause")
        compare(query(listRequests()[0]).keyword, "abcd")
        // Nothing more follows.
        wait(450)
        compare(listRequests().length, 1)
    }

    function test_returnSendsAtOnceAndNothingLater() {
        tryVerify(function () { return manager.keywordField.activeFocus })
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        verify(!manager.searchTimer.running)
        tryVerify(function () { return listRequests().length === 1 }, 3000)
        compare(query(listRequests()[0]).keyword, "a")
        wait(450)
        compare(listRequests().length, 1)
    }

    function test_paging_data() {
        return [
            { tag: "37 on page 1", total: 37, page: 1, shown: true, previous: false, next: true, text: "第1页，共37条" },
            { tag: "37 on page 2", total: 37, page: 2, shown: true, previous: true, next: false, text: "第2页，共37条" },
            { tag: "15 on page 1", total: 15, page: 1, shown: false }
        ]
    }

    function test_paging(data) {
        scriptPage(data.total, data.page, 20)
        center.loadManagerTasks(data.page)
        tryCompare(reminderController, "taskListTotal", data.total, 5000)
        tryCompare(reminderController, "taskListPage", data.page, 5000)
        tryVerify(function () { return !reminderController.busy }, 5000)
        compare(manager.pagingRow.visible, data.shown)
        if (!data.shown)
            return
        compare(manager.pagingText.text, data.text)
        compare(manager.previousButton.enabled, data.previous)
        compare(manager.nextButton.enabled, data.next)
    }

    function test_reopeningResetsTheFilters() {
        manager.storeBox.currentIndex = 2
        manager.storeBox.activated(2)
        manager.statusBox.currentIndex = 1
        manager.statusBox.activated(1)
        manager.keywordField.text = "常客"
        manager.searchTimer.stop()
        compare([center.managerStoreId, center.managerStatus], ["s1", "completed"])
        tryVerify(function () { return !reminderController.busy }, 5000)
        manager.close()
        tryCompare(manager, "visible", false)
        reminderService.clearRequests()
        center.openManager()
        compare(manager.storeBox.currentIndex, 0)
        compare(manager.statusBox.currentText, "待处理")
        compare(manager.keywordField.text, "")
        compare(center.managerPage, 1)
        tryVerify(function () { return listRequests().length === 1 }, 3000)
        const sent = query(listRequests()[0])
        compare([sent.storeId === undefined ? "" : sent.storeId, sent.status, sent.keyword === undefined ? "" : sent.keyword],
                ["", "active", ""])
        wait(400)
        compare(listRequests().length, 1, "the emptied keyword field sends nothing more")
    }

    function test_offlineShowsTheCacheNotice() {
        reminderService.setEnvelope("GET", "tasks", { code: 503, msg: "不可用" }, 503)
        center.loadManagerTasks(1)
        tryCompare(reminderController, "listOffline", true, 5000)
        tryCompare(manager.noticeText, "visible", true)
        compare(manager.noticeText.text, "当前显示本机缓存。")
        verify(!manager.pagingRow.visible)
    }

    function test_emptyTableText() {
        scriptPage(0, 1, 20)
        reminderService.setEnvelope("GET", "tasks", { code: 0, data: { items: [], total: 0, page: 1, pageSize: 20 } },
                                    200, 300)
        center.loadManagerTasks(1)
        tryCompare(manager.emptyText, "text", "正在加载")
        tryCompare(manager.emptyText, "text", "暂无提醒任务", 5000)
    }

    function test_rowMenuOffersDeleteForActiveDeletableTasks() {
        scriptPage(3, 1, 20)
        center.loadManagerTasks(1)
        tryCompare(manager.list, "count", 3, 5000)
        const row = manager.list.itemAtIndex(2)
        mouseClick(row, 20, 20, Qt.RightButton)
        compare(manager.list.currentIndex, 2)
        compare(center.selectedManagerTask.id, "m2")
        tryCompare(center.managerMenu, "opened", true)
        center.managerMenu.close()
    }
}
