import QtQuick
import QtTest
import MerloApp
import "../support"

// Walks the store-platform sheets: every control the keyboard reaches has a role and the name a
// screen reader speaks, and Tab goes round the open sheet without leaving it.
PromptTestCase {
    id: testCase

    name: "ZelAccessibility"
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

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function store(id, name) {
        return { id: id, name: name, address: name + "路1号", permissions: ["order.read"] }
    }

    function cleanup() {
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        groupBuyController.zelRememberPassword = false
        groupBuyController.zelRememberAccount = false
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
        return item.Accessible.role === Accessible.NoRole ? "<no role> " + String(item) : String(item.Accessible.name)
    }

    function insidePopup(item, popup) {
        for (let p = item; p; p = p.parent) {
            if (p === popup.contentItem)
                return true
        }
        return false
    }

    function test_walk_data() {
        return [
            { tag: "account sheet, signed out", open: function (page) { page.openZelAccountSheet(); return page.zelAccountSheet.ensure() },
              names: ["关闭Zelmart账号", "Zelmart账号", "Zelmart密码", "记住账号，未勾选", "记住密码，未勾选", "登录Zelmart",
                      "微信扫码登录"] },
            { tag: "account sheet, both remembered",
              open: function (page) {
                  groupBuyController.zelRememberPassword = true
                  page.openZelAccountSheet()
                  return page.zelAccountSheet.ensure()
              },
              names: ["关闭Zelmart账号", "Zelmart账号", "Zelmart密码", "记住账号，已勾选", "记住密码，已勾选", "登录Zelmart",
                      "微信扫码登录"] },
            { tag: "account sheet, signed in",
              open: function (page) {
                  verify(groupBuyController.loginZel("demo", "demo1234"))
                  page.openZelAccountSheet()
                  return page.zelAccountSheet.ensure()
              },
              names: ["关闭Zelmart账号", "退出Zelmart登录"] },
            { tag: "WeChat popup", open: function (page) { page.startZelWechatLogin(); return page.zelWechatLoginPopup.ensure() },
              names: ["返回账号登录", "刷新二维码"] },
            { tag: "store sheet",
              open: function (page) {
                  storePlatform.setStores([store("walk-a", "甲店"), store("walk-b", "乙店")], "walk-a")
                  verify(groupBuyController.loginZel("demo", "demo1234"))
                  page.openZelStorePicker("orders", false)
                  return page.zelStoreSheet.ensure()
              },
              names: ["关闭门店选择", "甲店，当前门店", "乙店"] }
        ]
    }

    function test_walk(data) {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        const popup = data.open(page)
        tryCompare(popup, "opened", true, 5000)
        waitForFrame(popup.contentItem)

        const stops = collectReachable(popup.contentItem, [])
        compare(stops.map(spoken), data.names)

        // Tab from the first stop visits each stop once and comes back, all inside the sheet.
        stops[0].forceActiveFocus(Qt.TabFocusReason)
        const visited = []
        for (let i = 0; i < stops.length; ++i) {
            const focused = testCase.Window.window.activeFocusItem
            verify(insidePopup(focused, popup), "Tab left the sheet at " + String(focused))
            visited.push(spoken(focused))
            keyClick(Qt.Key_Tab)
        }
        compare(visited.slice().sort(), data.names.slice().sort())
        compare(testCase.Window.window.activeFocusItem, stops[0], "Tab goes round")
    }
}
