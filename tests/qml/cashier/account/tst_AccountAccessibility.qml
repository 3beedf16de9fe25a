import QtQuick
import QtTest
import MerloApp
import "../support"

// Walks the mine tab, the account sheet, the update dialog, the permission dialogs and the narrow
// collect tab: every stop the keyboard reaches has a role, the name a screen reader speaks and a
// focus ring, and in a popup Tab goes round without leaving it.
PromptTestCase {
    id: testCase

    name: "AccountAccessibility"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {}
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        updatePeer.clearIgnored()
        userVerifier.script("accept")
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), loginController.errorMessage)
        }
    }

    function cleanup() {
        if (updateController.downloading)
            updateController.cancelDownload()
        updatePeer.answerInstaller(false)
        updatePeer.removeRelease()
        AppPlatform.profile = ""
    }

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
        for (let p = item; p; p = p.parent) {
            for (let i = 0; i < p.children.length; ++i) {
                if (p.children[i].objectName === "focusRing" && p.children[i].owner === p)
                    return true
            }
            // A field's ring belongs to the field around its text input.
            if (p !== item && p.activeFocusOnTab)
                return false
        }
        return false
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

    function checkStops(stops) {
        verify(stops.length > 0)
        for (const stop of stops) {
            verify(stop.Accessible.role !== Accessible.NoRole, "a role for " + String(stop))
            verify(String(stop.Accessible.name).length > 0, "a name for " + String(stop))
            verify(hasFocusRing(stop), "a focus ring for " + spoken(stop))
        }
    }

    function test_popup_walk_data() {
        return [
            { tag: "account sheet",
              open: function (page) {
                  page.accountSheet.open()
                  return page.accountSheet.item
              },
              first: ["关闭账号管理", "开启系统生物验证"], last: ["保存并切换"] },
            { tag: "update dialog",
              open: function (page) {
                  updatePeer.serveRelease({ version: "99.1.0", versionCode: 9999, notes: "更快的收款", installer: true })
                  page.activeTab = 2
                  page.requestUpdateCheck(true)
                  tryCompare(page.updateDialog, "opened", true, 5000)
                  return page.updateDialog.item
              },
              first: ["发现新版本"], last: ["立即升级", "下次再说", "忽略该版本"] },
            { tag: "permission rationale",
              open: function (page) {
                  page.openAutostartWithRationale()
                  return page.permissionRationaleDialog.ensure()
              },
              first: ["自启动权限用途"], last: ["取消", "继续授权"] },
            { tag: "permission notice",
              open: function (page) {
                  page.permissionMessage = "通知权限已开启"
                  page.permissionNotice.open()
                  return page.permissionNotice.item
              },
              first: ["通知权限已开启"], last: ["知道了"] }
        ]
    }

    function test_popup_walk(data) {
        const page = createTemporaryObject(pageComponent, testCase, { width: 1280, height: 800 })
        const popup = data.open(page)
        tryCompare(popup, "opened", true, 5000)
        waitForFrame(popup.contentItem)
        const stops = collectReachable(popup.contentItem, [])
        checkStops(stops)
        const names = stops.map(spoken)
        compare(names.slice(0, data.first.length), data.first)
        compare(names.slice(names.length - data.last.length), data.last)

        stops[0].forceActiveFocus(Qt.TabFocusReason)
        const visited = []
        for (let i = 0; i < stops.length; ++i) {
            const focused = testCase.Window.window.activeFocusItem
            verify(insidePopup(focused, popup), "Tab left the popup at " + String(focused))
            visited.push(spoken(focused))
            keyClick(Qt.Key_Tab)
        }
        compare(visited.slice().sort(), names.slice().sort())
        compare(testCase.Window.window.activeFocusItem, stops[0], "Tab goes round")
    }

    function test_tab_walk_data() {
        return [
            { tag: "mine tab", width: 1280, tab: 2,
              names: ["门店信息，演示门店，登录账号，demo", "修改密码，更新登录密码"] },
            { tag: "narrow mine tab", width: 899, tab: 2,
              names: ["门店信息，演示门店，登录账号，demo", "修改密码，更新登录密码"] },
            { tag: "narrow collect tab", width: 899, tab: 0, names: [] }
        ]
    }

    // Every stop of the tab's page has a role, a name and a ring.
    function test_tab_walk(data) {
        const page = createTemporaryObject(pageComponent, testCase, { width: data.width, height: 800 })
        page.activeTab = data.tab
        const shell = page.desktopMode ? page.shellContent : page.narrowShell
        tryVerify(function () { return shell !== null }, 5000)
        const content = data.tab === 2 ? shell.mineTab : shell.paymentTab
        tryVerify(function () { return content !== null && content.visible }, 5000)
        waitForFrame(content)
        const stops = collectReachable(content, [])
        checkStops(stops)
        const names = stops.map(spoken)
        compare(names.slice(0, data.names.length).map(function (name) {
            return name.replace(page.currentStoreName(), "演示门店")
        }), data.names)
        if (!page.desktopMode)
            checkStops(collectReachable(page.narrowShell, []))
    }
}
