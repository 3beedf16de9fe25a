import QtQuick
import QtTest
import MerloApp
import "../support"

// Transient notices through the C++ announcer, the login prompt against the real
// login controller on the fake backend, the exit dialog and the export reveal.
PromptTestCase {
    id: testCase

    name: "Notices"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    SignalSpy {
        id: timerSpy
        signalName: "runningChanged"
    }

    SignalSpy {
        id: loginSpy
        signalName: "loginRequired"
    }

    function init() {
        AppPlatform.profile = "windows"
        settingsController.themeMode = "light"
        if (loginController.authenticated)
            loginController.logout()
        accessibilityAnnouncer.reset()
        fileManager.clear()
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        verify(loginController.authenticated)
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        timerSpy.target = page.transientNoticeTimer
        timerSpy.clear()
        loginSpy.target = page
        loginSpy.clear()
        return page
    }

    // A damaged file set aside at start is told in a dialog that stays past the passing notice's
    // time, until the cashier closes it: Escape on its release, or the button by its key.
    function test_startupNoticeStaysUntilSeen_data() {
        return [
            { tag: "unknown payments file, Escape", file: "unknownPayments", close: "escape" },
            { tag: "settings file, the button", file: "settings", close: "button" }
        ]
    }

    function test_startupNoticeStaysUntilSeen(data) {
        const kept = data.file === "settings" ? settingsFixture.startOnSettingsFile("{ not json")
                                              : settingsFixture.startOnUnknownPaymentFile("{ not json")
        verify(kept.length > 0, "the damaged file was set aside")
        const page = makePage()
        tryVerify(function () { return page.startupNoticeDialog.opened }, 3000, "the notice shows")
        const dialog = page.startupNoticeDialog.item
        verify(dialog.message.indexOf(kept) >= 0, dialog.message)
        verify(!page.transientNoticePopup.opened, "not the passing notice")
        compare(String(settingsController.takeStartupNotice()), "", "taken once")
        tryVerify(function () {
            return accessibilityAnnouncer.announcements.some(function (said) { return said.indexOf(kept) >= 0 })
        }, 3000, "read out")
        compare(dialog.accessibility.name, dialog.title)
        compare(dialog.messageText.Accessible.role, Accessible.StaticText)
        compare(dialog.messageText.Accessible.name, dialog.message)
        compare(dialog.acknowledgeButton.Accessible.role, Accessible.Button)
        verify(dialog.acknowledgeButton.Accessible.name.length > 0)

        // The passing notice's time goes by; this one stays.
        page.transientNoticeTimer.triggered()
        wait(0)
        verify(page.startupNoticeDialog.opened, "still shown")

        // Reached by the keyboard: the button first, Tab to the words and back.
        tryVerify(function () { return dialog.acknowledgeButton.activeFocus }, 3000, "the button has the keyboard")
        keyPress(Qt.Key_Tab)
        keyRelease(Qt.Key_Tab)
        verify(dialog.messageText.activeFocus, "Tab reaches the words")
        keyPress(Qt.Key_Tab)
        keyRelease(Qt.Key_Tab)
        verify(dialog.acknowledgeButton.activeFocus, "and back to the button")

        const key = data.close === "escape" ? Qt.Key_Escape : Qt.Key_Space
        keyPress(key)
        if (data.close === "escape")
            verify(page.startupNoticeDialog.opened, "Escape's press leaves it")
        keyRelease(key)
        tryVerify(function () { return !page.startupNoticeDialog.isOpen }, 3000, "closed")
    }

    function test_newerNoticeReplacesAndRestarts() {
        const page = makePage()
        page.showVisibleNotice("  已保存  ")
        compare(page.transientNoticeMessage, "已保存")
        tryCompare(page.transientNoticePopup, "opened", true)
        compare(page.transientNoticeTimer.interval, 2400)
        verify(page.transientNoticeTimer.running)
        timerSpy.clear()
        page.showVisibleNotice("已导出")
        compare(page.transientNoticeMessage, "已导出")
        // A restart stops and starts the timer: the newer notice gets its own full 2400 ms.
        compare(timerSpy.count, 2)
        verify(page.transientNoticeTimer.running)
        compare(accessibilityAnnouncer.announcements, ["已保存", "已导出"])
        page.transientNoticeTimer.triggered()
        tryCompare(page.transientNoticePopup, "visible", false)
    }

    function test_announceFlagAndBlanks_data() {
        return [
            { tag: "announce omitted", message: "提示", announce: undefined, shown: "提示", spoken: ["提示"] },
            { tag: "announce false", message: "提示", announce: false, shown: "提示", spoken: [] },
            { tag: "blank", message: "   ", announce: true, shown: "", spoken: [] },
            { tag: "missing", message: undefined, announce: true, shown: "", spoken: [] }
        ]
    }

    function test_announceFlagAndBlanks(data) {
        const page = makePage()
        if (data.announce === undefined)
            page.showVisibleNotice(data.message)
        else
            page.showVisibleNotice(data.message, data.announce)
        compare(page.transientNoticeMessage, data.shown)
        compare(page.transientNoticePopup.visible, data.shown.length > 0)
        compare(accessibilityAnnouncer.announcements, data.spoken)
    }

    function test_noticeColoursFollowTheMode() {
        const page = makePage()
        settingsController.themeMode = "dark"
        page.showVisibleNotice("提示")
        tryCompare(page.transientNoticePopup, "opened", true)
        verify(Qt.colorEqual(page.transientNoticePopup.ensure().background.color, "#f9fafb"))
    }

    function test_orderTabWhileLoggedOut() {
        const page = makePage()
        page.openOrderManagementTab()
        compare(page.activeTab, 1)
        tryCompare(page.loginPromptDialog, "opened", true)
        compare(page.loginPromptMessage, "订单需登陆后查看")
        tryVerify(function () { return page.loginPromptDialog.ensure().messageItem.activeFocus }, 2000,
                  "the prompt's message takes the focus")
        tryCompare(accessibilityAnnouncer, "announcements", ["订单需登陆后查看"])
        mouseClick(page.loginPromptDialog.ensure().cancelButton)
        tryCompare(page.loginPromptDialog, "visible", false)
        compare(page.activeTab, 0)
        compare(loginSpy.count, 0)
    }

    function test_goToLoginFromThePrompt() {
        const page = makePage()
        page.openOrderManagementTab()
        tryCompare(page.loginPromptDialog, "opened", true)
        mouseClick(page.loginPromptDialog.ensure().loginButton)
        compare(loginSpy.count, 1)
        compare(loginSpy.signalArguments[0][0], "orders")
        tryCompare(page.loginPromptDialog, "visible", false)
        compare(page.activeTab, 1, "choosing to log in does not return to the collect tab")
        verify(!page.loginPromptGoingToLogin)
    }

    function test_mineCheckKeepsTheMineTab() {
        const page = makePage()
        page.activeTab = 2
        verify(!page.requireMineLogin("theme"))
        compare(page.loginPromptMessage, "请登陆后使用")
        compare(page.loginPromptAction, "theme")
        tryCompare(page.loginPromptDialog, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(page.loginPromptDialog, "visible", false)
        compare(page.activeTab, 2)
    }

    function test_businessCheck_data() {
        return [
            { tag: "desktop", profile: "windows", action: "scanPayment", emitted: [] },
            { tag: "android", profile: "android", action: "scanPayment", emitted: ["scanPayment"] },
            { tag: "android, no action", profile: "android", action: "", emitted: ["business"] }
        ]
    }

    function test_businessCheck(data) {
        AppPlatform.profile = data.profile
        const page = makePage()
        verify(!page.requireBusinessLogin(data.action))
        const emitted = []
        for (let i = 0; i < loginSpy.count; ++i)
            emitted.push(loginSpy.signalArguments[i][0])
        compare(emitted, data.emitted)
        verify(!page.loginPromptDialog.visible, "no prompt for business actions")
    }

    function test_loggedInChecksPassSilently() {
        logIn()
        const page = makePage()
        verify(page.requireBusinessLogin("qrPayment"))
        verify(page.requireMineLogin("exit"))
        verify(page.showLoginPrompt("x", 0, "orders"))
        page.openOrderManagementTab()
        compare(page.activeTab, 1)
        verify(!page.loginPromptDialog.visible)
        verify(page.deferredOrdersRefreshTimer.running, "the lists reload")
        compare(page.deferredOrdersRefreshTimer.interval, 50)
    }

    function test_loginWhilePromptOpenKeepsTheTab() {
        const page = makePage()
        page.openOrderManagementTab()
        tryCompare(page.loginPromptDialog, "opened", true)
        logIn()
        // The login itself shows the collect tab; the prompt's close then leaves the tab alone.
        page.activeTab = 2
        page.loginPromptDialog.close()
        tryCompare(page.loginPromptDialog, "visible", false)
        compare(page.activeTab, 2)
    }

    function test_exitDialog() {
        logIn()
        const page = makePage()
        page.activeTab = 2
        mouseClick(page.shellContent.exitActionButton)
        tryCompare(page.exitConfirmDialog, "opened", true)
        verify(page.exitConfirmDialog.ensure().cancelButton.activeFocus)
        compare(page.exitConfirmDialog.ensure().cancelButton.Accessible.name, "取消退出，继续使用")
        compare(page.exitConfirmDialog.ensure().backgroundButton.Accessible.name, "回到桌面，后台运行")
        compare(page.exitConfirmDialog.ensure().quitButton.Accessible.name, "确定退出程序")
        // On the desktop "后台运行" only closes the dialog.
        mouseClick(page.exitConfirmDialog.ensure().backgroundButton)
        tryCompare(page.exitConfirmDialog, "visible", false)
        verify(page.visible)
    }

    // A notice of the session (a check's answer) goes with the logout, not over the login screen.
    function test_logoutClosesTheNotice() {
        logIn()
        const page = makePage()
        page.showVisibleNotice("还没有配置升级清单地址")
        tryCompare(page.transientNoticePopup, "opened", true)
        loginController.logout()
        // At once, not when its time is up.
        verify(!page.transientNoticePopup.isOpen)
        verify(!page.transientNoticeTimer.running)
    }

    function test_logoutClosesTheCodePlateDialog() {
        logIn()
        const page = makePage()
        page.fixedQrBindDialog.open()
        tryCompare(page.fixedQrBindDialog, "opened", true)
        loginController.logout()
        tryCompare(page.fixedQrBindDialog, "visible", false)
    }

    function test_exportReveal_data() {
        // Files named here exist on disk; "missing/" ones do not, so the real controller refuses them.
        return [
            { tag: "two exports close together", paths: ["first/a.xlsx", "second/b.xlsx"], opened: ["second"],
              message: "" },
            { tag: "reveal fails", paths: ["missing/c.xlsx"], opened: [], message: "订单已导出：%1" },
            { tag: "empty path", paths: [""], opened: [], message: "" }
        ]
    }

    function test_exportReveal(data) {
        const page = makePage()
        let last = ""
        for (let i = 0; i < data.paths.length; ++i) {
            const relative = data.paths[i]
            last = relative === "" ? ""
                 : relative.startsWith("missing/") ? fileManager.createFile("x").replace(/x$/, relative)
                 : fileManager.createFile(relative)
            page.scheduleExportFileReveal(last)
        }
        compare(fileManager.openedFolders(), [])
        compare(page.exportRevealTimer.interval, 350)
        // The wait is the one checked above; the reveal it leads to need not last all of it.
        page.exportRevealTimer.interval = 20
        tryVerify(function () { return !page.exportRevealTimer.running }, 2000)
        const expected = data.opened.map(function (folder) { return last.substring(0, last.lastIndexOf("/")) })
        tryVerify(function () { return JSON.stringify(fileManager.openedFolders()) === JSON.stringify(expected) }, 5000)
        compare(page.exportActionMessage, data.message.replace("%1", last))
        compare(page.pendingExportRevealPath, "")
    }
}
