import QtQuick
import QtTest
import MerloApp
import "../support"

// The update check and its dialog on the real update controller and a local manifest: the
// version line and notes, the download's progress, its cancel and retry, ignoring a version, the
// forced update that must never lock the station, and the login a manual check needs.
PromptTestCase {
    id: testCase

    name: "UpdateDialog"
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

    function init() {
        AppPlatform.profile = "windows"
        updatePeer.clearIgnored()
        updatePeer.removeRelease()
        if (loginController.authenticated)
            loginController.logout()
        accessibilityAnnouncer.reset()
    }

    function cleanup() {
        if (updateController.downloading)
            updateController.cancelDownload()
        updatePeer.answerInstaller(false)
        AppPlatform.profile = ""
    }

    function logIn() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
    }

    // A logged-in page on the mine tab with its start-up check over.
    function minePage() {
        logIn()
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        page.activeTab = 2
        tryVerify(function () { return page.shellContent.mineTab !== null }, 5000)
        tryCompare(updateController, "checking", false, 5000)
        return page
    }

    function checkAndOpen(page) {
        mouseClick(page.shellContent.mineTab.updateAction)
        tryCompare(page.updateDialog, "opened", true, 5000)
        return page.updateDialog.item
    }

    FocusLanding {
        id: landing
    }

    // Escape gives the keyboard back to a shown control of the page, not to the window.
    function test_escape_returns_to_the_page() {
        updatePeer.serveRelease({ version: "99.0.0", versionCode: 9999, notes: "修复问题", installer: true })
        const page = minePage()
        const action = page.shellContent.mineTab.updateAction
        action.forceActiveFocus(Qt.TabFocusReason)
        keyPress(Qt.Key_Return)
        keyRelease(Qt.Key_Return)
        tryCompare(page.updateDialog, "opened", true, 5000)
        const dialog = page.updateDialog.item
        tryCompare(dialog.titleItem, "activeFocus", true)
        keyPress(Qt.Key_Escape)
        keyRelease(Qt.Key_Escape)
        tryCompare(dialog, "visible", false, 5000)
        let problem = landing.problem(testCase.Window.activeFocusItem, page, null)
        for (const deadline = Date.now() + 3000; problem !== "" && Date.now() < deadline; ) {
            wait(5)
            problem = landing.problem(testCase.Window.activeFocusItem, page, null)
        }
        compare(problem, "", "a shown control of the page has the keyboard")
    }

    function test_offer_download_cancel_and_retry() {
        updatePeer.serveRelease({ version: "99.0.0", versionCode: 9999, notes: "  ", installer: true })
        const page = minePage()
        const dialog = checkAndOpen(page)
        compare(dialog.versionItem.text, "当前版本 " + updateController.currentVersion + "，最新版本 99.0.0")
        compare(dialog.notesItem.text, "本次更新未填写升级日志。")
        compare(dialog.notesItem.Accessible.name, "升级日志，本次更新未填写升级日志。")
        compare(dialog.downloadButton.text, "立即升级")
        verify(dialog.laterButton.visible && dialog.ignoreButton.visible)
        tryCompare(dialog.titleItem, "activeFocus", true)
        tryVerify(function () {
            return accessibilityAnnouncer.announcements.indexOf("发现新版本。" + dialog.versionItem.text) >= 0
        }, 2000, JSON.stringify(accessibilityAnnouncer.announcements))

        mouseClick(dialog.downloadButton)
        tryVerify(function () { return updatePeer.heldInstallerCount() === 1 }, 5000, "the download waits at the peer")
        verify(updateController.downloading)
        verify(dialog.progressBar.visible)
        verify(dialog.statusItem.text.indexOf("正在下载升级包 ") === 0, dialog.statusItem.text)
        verify(dialog.downloadButton.text.indexOf("正在下载 ") === 0)
        verify(!dialog.downloadButton.enabled)
        verify(dialog.cancelDownloadButton.visible)
        verify(!dialog.laterButton.visible && !dialog.ignoreButton.visible)
        keyClick(Qt.Key_Escape)
        verify(dialog.opened, "a running download keeps the dialog")

        mouseClick(dialog.cancelDownloadButton)
        compare(dialog.statusItem.text, "已取消下载，可以重新下载")
        compare(dialog.downloadButton.text, "重新下载")
        verify(!dialog.progressBar.visible)

        // The cancelled request still waits at the peer; it is answered into a closed connection.
        updatePeer.answerInstaller(false)
        mouseClick(dialog.downloadButton)
        tryVerify(function () { return updatePeer.heldInstallerCount() === 1 }, 5000)
        verify(updatePeer.answerInstaller(false))
        tryCompare(updateController, "downloading", false, 5000)
        compare(dialog.downloadButton.text, "重新下载")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false, 5000)
    }

    // Closed, the dialog hands the keyboard back to the control that had it when it opened ("检查更新"
    // when the cashier asked, the amount when the check opened it by itself over the collect tab),
    // not to the bare window. Escape closes on its release, so the press alone leaves it open.
    function test_closing_returns_the_focus_data() {
        return [
            { tag: "Escape after 检查更新", from: "mine", close: "escape" },
            { tag: "下次再说 after 检查更新", from: "mine", close: "later" },
            { tag: "Escape over the collect tab", from: "collect", close: "escape" }
        ]
    }

    function test_closing_returns_the_focus(data) {
        updatePeer.serveRelease({ version: "99.0.2", versionCode: 9999, notes: "修复问题", installer: true })
        const checksBefore = updatePeer.manifestRequestCount()
        const page = minePage()
        const dialog = page.updateDialog.ensure()
        // The page checks once as it starts and may offer the release itself: that check is over, and
        // its dialog closed, before the row opens the dialog its own way.
        tryVerify(function () { return updatePeer.manifestRequestCount() > checksBefore && !updateController.checking },
                  5000)
        if (dialog.opened)
            dialog.close()
        tryCompare(dialog, "visible", false, 5000)
        let holder = null
        const watch = function () { holder = page.Window.activeFocusItem }
        dialog.aboutToShow.connect(watch)
        // The page's own start focus comes a turn after it is made.
        wait(0)
        if (data.from === "mine") {
            page.shellContent.mineTab.updateAction.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
        } else {
            page.activeTab = 0
            tryVerify(function () { return page.desktopAmountFocusItem !== null && page.desktopAmountFocusItem.visible })
            page.desktopAmountFocusItem.forceActiveFocus(Qt.TabFocusReason)
            page.updateDialog.open()
        }
        tryCompare(dialog, "opened", true, 5000)
        dialog.aboutToShow.disconnect(watch)
        if (data.from === "collect")
            compare(holder, page.desktopAmountFocusItem)
        verify(holder !== null && holder !== page && holder.visible, "a control of the page had the keyboard: " + holder)
        tryCompare(dialog.titleItem, "activeFocus", true)
        if (data.close === "escape") {
            keyPress(Qt.Key_Escape)
            wait(0)
            verify(dialog.opened, "the press alone leaves the dialog open")
            keyRelease(Qt.Key_Escape)
        } else {
            dialog.laterButton.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
        }
        tryCompare(dialog, "visible", false, 5000)
        verify(holder.activeFocus, "the keyboard is on " + page.Window.activeFocusItem + ", not on " + holder)
    }

    function test_ignored_version_is_offered_no_more() {
        updatePeer.serveRelease({ version: "99.0.1", versionCode: 9999, notes: "修复问题", installer: true })
        const page = minePage()
        const dialog = checkAndOpen(page)
        compare(dialog.notesItem.text, "修复问题")
        mouseClick(dialog.ignoreButton)
        tryCompare(dialog, "visible", false, 5000)
        verify(!updateController.updateAvailable)
        const before = updatePeer.manifestRequestCount()
        page.requestUpdateCheck(false)
        tryVerify(function () { return updatePeer.manifestRequestCount() === before + 1 }, 5000)
        tryCompare(updateController, "checking", false, 5000)
        wait(0)
        verify(!page.updateDialog.isOpen, "an automatic check skips the ignored version")
    }

    // A forced update holds the station only while it can go on: its failed download is offered
    // again; an installer that cannot start (never here) or a missing address lets it be put off.
    function test_forced_update_never_locks_data() {
        return [
            { tag: "failed download", version: "99.0.2", installer: true, answer: false,
              status: "下载升级包失败：", button: "重新下载", postponed: false },
            { tag: "installer cannot start", version: "99.0.3", installer: true, answer: true,
              status: "无法启动升级安装程序", button: "继续安装", postponed: true },
            { tag: "no address", version: "99.0.4", installer: false, postponed: true }
        ]
    }

    function test_forced_update_never_locks(data) {
        updatePeer.serveRelease({ version: data.version, versionCode: 9999, force: true, installer: data.installer })
        const page = minePage()
        const dialog = checkAndOpen(page)
        verify(dialog.forcedItem.visible)
        compare(dialog.forcedItem.text, "此版本需要立即升级。")
        verify(!dialog.ignoreButton.visible)
        if (data.installer) {
            tryVerify(function () { return updatePeer.heldInstallerCount() === 1 }, 5000, "a forced update downloads")
            verify(!dialog.downloadButton.visible && !dialog.cancelDownloadButton.visible && !dialog.laterButton.visible)
            keyClick(Qt.Key_Escape)
            verify(dialog.opened)
            verify(updatePeer.answerInstaller(data.answer))
            tryCompare(updateController, "downloading", false, 5000)
            tryVerify(function () { return dialog.statusItem.text.indexOf(data.status) === 0 }, 5000,
                      dialog.statusItem.text)
            verify(dialog.downloadButton.visible, "a way on is offered")
            compare(dialog.downloadButton.text, data.button)
        } else {
            verify(!dialog.downloadButton.visible)
        }
        compare(dialog.laterButton.visible, data.postponed, "it can be put off")
        keyClick(Qt.Key_Escape)
        if (data.postponed) {
            tryCompare(dialog, "visible", false, 5000)
            return
        }
        verify(dialog.opened, "still forced")
        mouseClick(dialog.downloadButton)
        tryVerify(function () { return updatePeer.heldInstallerCount() === 1 }, 5000, "downloading again")
    }

    function test_manual_check_needs_a_login_on_the_mine_tab() {
        const page = createTemporaryObject(pageComponent, testCase)
        page.activeTab = 2
        tryVerify(function () { return page.shellContent.mineTab !== null }, 5000)
        const before = updatePeer.manifestRequestCount()
        mouseClick(page.shellContent.mineTab.updateAction)
        tryCompare(page.loginPromptDialog, "opened", true, 5000)
        compare(page.loginPromptMessage, "请登陆后使用")
        wait(50)
        compare(updatePeer.manifestRequestCount(), before, "nothing is sent")
        verify(!updateController.checking)
    }

    function test_notice_data() {
        return [
            { tag: "blank", message: "   ", spoken: [] },
            { tag: "trimmed", message: " 当前已是最新版本 ", spoken: ["当前已是最新版本"] }
        ]
    }

    // On the desktop a notice is heard and shown, once.
    function test_notice(data) {
        const page = createTemporaryObject(pageComponent, testCase)
        accessibilityAnnouncer.reset()
        page.showUpdateNotice(data.message)
        compare(accessibilityAnnouncer.announcements, data.spoken)
        compare(page.transientNoticePopup.isOpen, data.spoken.length > 0)
        if (data.spoken.length > 0)
            compare(page.transientNoticeMessage, data.spoken[0])
    }

    // "检查更新" on the desktop's mine tab: the check's answer is shown as well as heard.
    function test_manual_check_shows_its_answer_data() {
        return [
            { tag: "no newer version", release: true, shown: "当前已是最新版本" },
            { tag: "no manifest", release: false, shown: "检查更新失败：" }
        ]
    }

    function test_manual_check_shows_its_answer(data) {
        if (data.release)
            updatePeer.serveRelease({ version: "0.0.1", versionCode: 1 })
        const page = minePage()
        accessibilityAnnouncer.reset()
        const action = page.shellContent.mineTab.updateAction
        action.forceActiveFocus(Qt.TabFocusReason)
        keyPress(Qt.Key_Return)
        keyRelease(Qt.Key_Return)
        tryVerify(function () { return page.transientNoticePopup.isOpen }, 5000, "the answer is shown")
        verify(page.transientNoticeMessage.indexOf(data.shown) === 0, page.transientNoticeMessage)
        verify(page.transientNoticePopup.item.visible)
        tryVerify(function () {
            return accessibilityAnnouncer.announcements.indexOf(page.transientNoticeMessage) >= 0
        }, 5000, "and heard")
        verify(!page.updateDialog.isOpen)
    }
}
