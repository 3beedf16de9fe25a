import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// Every Tab stop of the reminder center's popups has a role and a spoken name, and Tab goes
// round each popup without leaving it.
PromptTestCase {
    id: testCase

    name: "ReminderAccessibility"
    when: windowShown
    width: 1280
    height: 800

    property var center: null

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function initTestCase() {
        reminderService.addTask({ id: "acc1", title: "常客", content: "记得加吸管", status: "active", version: 1,
                                  createdStore: { id: "s1", name: "一号店" }, creator: { name: "小王" },
                                  sourceOrderId: "7301", canAppend: true, canDelete: true,
                                  notes: [{ content: "少冰", store: { name: "一号店" }, operator: { name: "小李" } }] })
        reminderService.signIn([{ id: "s1", name: "一号店" }], [])
        tryCompare(reminderController, "sessionReady", true, 10000)
        tryVerify(function () { return !reminderController.syncing && !reminderController.busy }, 10000)
    }

    function cleanup() {
        tryVerify(function () { return !reminderController.busy }, 10000)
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

    function spoken(item) {
        return item.Accessible.role === Accessible.NoRole || String(item.Accessible.name).length === 0
                ? "<unnamed> " + String(item) : String(item.Accessible.name)
    }

    function insidePopup(item, popup) {
        for (let p = item; p; p = p.parent) {
            if (p === popup.contentItem)
                return true
        }
        return false
    }

    // The stop that holds the focused item: a list passes the focus on to its current row.
    function stopOf(item, stops) {
        for (let p = item; p; p = p.parent) {
            if (stops.indexOf(p) >= 0)
                return p
        }
        return item
    }

    function openDetail(center) {
        center.openTask("acc1")
        tryVerify(function () { return center.currentTask.id === "acc1" && center.detailPopup.notes.length === 1 }, 5000)
        return center.detailPopup
    }

    function test_walk_data() {
        return [
            { tag: "editor",
              open: function (center) {
                  center.prepareOrder("7399", "T1", "前台")
                  tryVerify(function () { return !reminderController.busy }, 5000)
                  center.openCreateForPreparedOrder()
                  return center.editorPopup
              },
              // The date field speaks its content after its label.
              names: function (center) {
                  return ["任务标题", "日期时间，格式年减月减日空格时冒号分，" + center.editorEventAt.text, "提醒内容", "本店，已选中",
                          "全部门店，未选中", "取消", "保存"]
              } },
            { tag: "discard question",
              open: function (center) {
                  center.prepareOrder("7399", "T1", "前台")
                  tryVerify(function () { return !reminderController.busy }, 5000)
                  center.openCreateForPreparedOrder()
                  center.editorScope = "merchant"
                  center.requestEditorClose()
                  return center.discardPopup
              },
              names: ["当前信息未保存，确认放弃吗？", "返回", "确认"] },
            { tag: "detail with a note", open: openDetail,
              names: ["关闭", "提醒任务详情，按上下光标逐项浏览", "补充信息列表，按上下光标浏览", "追加内容", "删除提醒任务"] },
            { tag: "note",
              open: function (center) {
                  openDetail(center)
                  center.openNoteFor(center.currentTask)
                  return center.notePopup
              },
              names: ["补充内容", "取消", "保存补充"] },
            { tag: "password",
              open: function (center) {
                  openDetail(center)
                  center.openPasswordFor(center.currentTask)
                  return center.passwordPopup
              },
              names: ["当前登录账号密码", "取消", "确认删除"] },
            { tag: "message",
              open: function (center) {
                  center.showMessage("提醒任务", "当前订单暂无提醒任务。", false)
                  return center.messagePopup
              },
              names: ["提醒任务，当前订单暂无提醒任务。", "确定"] },
            { tag: "manager",
              open: function (center) {
                  center.openManager()
                  return center.managerPopup
              },
              names: ["返回", "刷新", "按门店筛选，全部可查看门店", "按任务状态筛选，待处理", "提醒任务关键词", "搜索",
                      "提醒任务列表，按上下光标浏览，回车查看详情"] }
        ]
    }

    function test_walk(data) {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        const center = page.reminderCenterObject()
        const popup = data.open(center)
        tryCompare(popup, "opened", true, 5000)
        tryVerify(function () { return !reminderController.busy }, 5000)
        waitForFrame(popup.contentItem)

        const names = typeof data.names === "function" ? data.names(center) : data.names
        const stops = collectReachable(popup.contentItem, [])
        compare(stops.map(spoken), names)

        stops[0].forceActiveFocus(Qt.TabFocusReason)
        const visited = []
        for (let i = 0; i < stops.length; ++i) {
            const focused = testCase.Window.window.activeFocusItem
            verify(insidePopup(focused, popup), "Tab left the popup at " + String(focused))
            visited.push(spoken(stopOf(focused, stops)))
            keyClick(Qt.Key_Tab)
        }
        compare(visited.slice().sort(), names.slice().sort())
        compare(stopOf(testCase.Window.window.activeFocusItem, stops), stops[0], "Tab goes round")
    }
}
