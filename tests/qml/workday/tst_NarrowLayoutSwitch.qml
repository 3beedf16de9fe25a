import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

// The window narrowed below 900 px and widened again, many times, after a day's work at the
// station: the clerk's account saved and switched to, a settings backup restored, a returning
// payer's reminder alert, and a spoken command started and ended with F5.
PromptTestCase {
    id: testCase

    name: "NarrowLayoutSwitch"
    when: windowShown
    width: 1280
    height: 800

    readonly property string returningPayer: "oWx_workday_payer_abcdefgh"

    Component {
        id: pageComponent

        CashierPage {
            anchors.fill: parent
        }
    }

    Component {
        id: sizedLaterComponent

        Item {
            readonly property CashierPage page: laterPage

            CashierPage {
                id: laterPage

                anchors.fill: parent
            }
        }
    }

    function initTestCase() {
        AppPlatform.profile = "windows"
        reminderService.addTask({ id: "w1", title: "常客", content: "记得加吸管", status: "active", scope: "store",
                                  createdStore: { id: "s1", name: "一号店" }, creator: { name: "小王" },
                                  sourceOrderId: "7201", version: 1, canAppend: true, canDelete: true,
                                  canComplete: true, createdAt: "2024-03-05T01:07:00Z" },
                                [["wechat_openid", returningPayer]])
        reminderService.signIn([{ id: "s1", name: "一号店" }], [])
        tryCompare(reminderController, "sessionReady", true, 10000)
        tryVerify(function () { return !reminderController.syncing && !reminderController.busy }, 10000)
    }

    function cleanupTestCase() {
        AppPlatform.profile = ""
    }

    function resizeWindow(width) {
        const window = testCase.Window.window
        window.width = width
        tryCompare(window, "width", width, 5000)
    }

    function workTheDay(page) {
        // Any user name and password log in, so the clerk's account is a login of its own.
        fakeBackend.setJsonRoute("POST", "/user/login/client", {
            code: 0, msg: "ok", data: { accessToken: "clerk-access-token", refreshToken: "clerk-refresh-token" }
        })
        page.accountManageUsername = "clerk"
        page.accountManagePassword = "clerk1234"
        page.accountManageRemark = ""
        page.saveManagedAccount()
        compare(page.accountManageMessage, "账号已保存并切换")
        compare(loginController.account, "clerk")

        verify(settingsController.save(), settingsController.errorMessage)
        const backup = String(settingsController.defaultBackupDirectoryPath()) + "/workday.json"
        page.exportSettingsBackupToPath(page.localPathToFileUrl(backup))
        verify(fileManager.fileExists(backup), page.backupActionMessage)
        page.restoreSettingsBackupPath(backup)
        compare(page.backupActionMessage, "备份已还原。")

        reminderService.paymentReceived("8201", { PayType: "WECHAT", openid: returningPayer, amount: 1200 })
        tryVerify(function () { return page.reminderCenter !== null }, 5000)
        const alertWindow = page.reminderCenter.alertWindow
        tryCompare(alertWindow, "visible", true, 5000)
        while (reminderController.alertCount > 0)
            reminderController.dismissCurrentAlert()
        tryCompare(alertWindow, "visible", false, 5000)

        // This station has no offline speech resources: the command says so.
        accessibilityAnnouncer.reset()
        page.forceActiveFocus(Qt.OtherFocusReason)
        keyClick(Qt.Key_F5)
        tryVerify(function () {
            return accessibilityAnnouncer.announcements.indexOf("请在AI语音收款设置中下载安装离线语音资源包后使用") >= 0
        }, 5000, JSON.stringify(accessibilityAnnouncer.announcements))
        verify(!page.manualVoiceCommandListeningOrPending)
    }

    // The window gives the page its width after making it, as at a start with the login kept: the
    // narrow layout a page 0 wide would choose is not built on a wide window.
    function test_aWideStartBuildsTheWideLayoutAlone() {
        const holder = createTemporaryObject(sizedLaterComponent, testCase.Window.window.contentItem)
        verify(holder !== null)
        compare(holder.page.width, 0)
        compare(holder.page.narrowShell, null)
        holder.width = 1280
        holder.height = 800
        tryVerify(function () { return holder.page.shellContent !== null }, 5000)
        compare(holder.page.narrowShell, null, "a narrow layout was built for a wide window")
    }

    function test_switchesBackAndForthAfterADay() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null)
        verify(page.desktopMode)
        workTheDay(page)
        for (let i = 0; i < 50; ++i) {
            const narrow = i % 2 === 0
            resizeWindow(narrow ? 899 : 1280)
            tryCompare(page, "desktopMode", !narrow, 5000)
            tryVerify(function () { return (narrow ? page.narrowShell : page.shellContent) !== null }, 5000)
            waitForRendering(narrow ? page.narrowShell : page.shellContent)
        }
        compare(page.width, 1280)
        verify(page.shellContent.visible && !page.narrowShell.visible)
        fakeBackend.restoreDemoRoutes()
        loginController.logout()
    }
}
