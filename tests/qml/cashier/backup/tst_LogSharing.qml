import QtQuick
import QtTest
import MerloApp
import "../support"

// Sending the station's logs to support through the real log controller: the login it needs, an
// upload to the fake backend with its reply announced, and the exported file shown in the file
// manager when the upload cannot go.
PromptTestCase {
    id: testCase

    name: "LogSharing"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testClock.nowMs() }
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        if (loginController.authenticated)
            loginController.logout()
        logFixture.useUploadAddress(true)
        verify(logFixture.appendLine("Log sharing test line"))
        fakeBackend.clearRequests()
        fileManager.clear()
        accessibilityAnnouncer.reset()
    }

    function cleanup() {
        logFixture.useUploadAddress(true)
    }

    function makePage(loggedIn) {
        if (loggedIn) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        }
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        return page
    }

    function folderOf(path) {
        return path.replace(/\/[^\/]*$/, "")
    }

    function test_loggedOutOnlyAsksToLogIn() {
        const page = makePage(false)
        page.shareAllLogs()
        verify(page.loginPromptDialog.isOpen)
        compare(page.loginPromptMessage, "请登陆后使用")
        compare(page.logShareMessage, "")
        compare(fakeBackend.requestsTo("/api/logs/upload").length, 0)
        compare(fileManager.openedFolders(), [])
    }

    function test_uploadShowsAndAnnouncesTheReply_data() {
        return [
            { tag: "accepted with a message", reply: { ok: true, message: "日志已收到，编号 L7" }, shown: "日志已收到，编号 L7",
              revealed: false },
            { tag: "accepted without one", reply: { ok: true }, shown: "日志已上传", revealed: false },
            { tag: "refused", reply: { ok: false, message: "服务器拒收" }, shown: "服务器拒收", revealed: true }
        ]
    }

    function test_uploadShowsAndAnnouncesTheReply(data) {
        fakeBackend.setJsonRoute("POST", "/api/logs/upload", data.reply)
        const page = makePage(true)
        page.shareAllLogs()
        compare(page.logShareMessage, "正在上传日志")
        tryCompare(page, "logShareMessage", data.shown, 5000)
        compare(accessibilityAnnouncer.announcements.indexOf(data.shown) >= 0, true,
                JSON.stringify(accessibilityAnnouncer.announcements))
        const sent = fakeBackend.requestsTo("/api/logs/upload")
        compare(sent.length, 1)
        verify(sent[0].body.indexOf("Log sharing test line") >= 0, "the exported log travels")
        verify(sent[0].body.indexOf("name=\"platform\"") >= 0 && sent[0].body.indexOf("desktop") >= 0)
        if (data.revealed) {
            tryVerify(function () { return fileManager.openedFolders().length === 1 }, 5000)
            compare(fileManager.openedFolders(), [folderOf(String(logController.lastExportPath))])
            compare(page.logShareMessage, data.shown, "the reply stays when the file could be shown")
        } else {
            compare(fileManager.openedFolders(), [])
        }
    }

    // Without an upload address the message stays and the exported file is shown; a second attempt
    // shows the same file again.
    function test_noUploadAddressRevealsTheExport() {
        logFixture.useUploadAddress(false)
        const page = makePage(true)
        page.shareAllLogs()
        compare(page.logShareMessage, "日志上传地址未配置")
        const path = String(logController.lastExportPath)
        verify(path.length > 0 && fileManager.fileExists(path), "the logs were exported: " + path)
        tryVerify(function () { return fileManager.openedFolders().length === 1 }, 5000)
        compare(fileManager.openedFolders(), [folderOf(path)])
        page.shareAllLogs()
        compare(page.logShareMessage, "日志上传地址未配置")
        compare(String(logController.lastExportPath), path, "the same file")
        tryVerify(function () { return fileManager.openedFolders().length === 2 }, 5000)
        compare(fakeBackend.requestsTo("/api/logs/upload").length, 0)
    }

    function test_exportFileActionsWithoutAFile() {
        const page = makePage(true)
        page.lastExportFilePath = ""
        page.shareLastExportFile()
        compare(page.exportActionMessage, "没有可分享的导出文件")
        page.openLastExportLocation()
        compare(page.exportActionMessage, "没有可打开位置的导出文件")
        compare(fileManager.openedFolders(), [])
    }
}
