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

    function cleanup() {
        paymentController.clearPaymentResult()
        cashierController.clear()
        resizeWindow(1280)
    }

    function type(text) {
        for (const c of text)
            keyClick(c)
    }

    // The station logged in on one terminal, its window narrowed to a counter screen's 860 px, and
    // the page made in it (sized after it is made, as in the station's window).
    function narrowPage(startWidth) {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号收银台", shopId: 1, shopName: "演示门店" }] })
        if (loginController.authenticated)
            loginController.logout()
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
        resizeWindow(startWidth || 860)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page !== null)
        tryCompare(page, "width", startWidth || 860, 5000)
        tryCompare(paymentController, "terminalId", 9, 5000)
        tryVerify(function () { return (page.desktopMode ? page.desktopAmountFocusItem : amountDisplay(page)) !== null },
                  5000, "the layout is made")
        return page
    }

    function amountDisplay(page) {
        const tab = page.narrowShell ? page.narrowShell.paymentTab : null
        return tab ? tab.amountDisplay : null
    }

    // However the keyboard comes back to the narrow collect tab, it is on the amount, not on the tab's
    // bottom button: an amount typed and Return open the scan sheet, as the README's keys say.
    function test_returnOnATypedAmountAfterTheWayBack_data() {
        return [
            { tag: "the page's start", way: "start" },
            { tag: "Ctrl+Shift+Tab round the tabs", way: "backtab" },
            { tag: "Ctrl+Tab round the tabs", way: "tab" },
            { tag: "F9's settings closed", way: "settings" },
            { tag: "a start in a wide window, then resizes", way: "resize", startWidth: 1280 }
        ]
    }

    function test_returnOnATypedAmountAfterTheWayBack(data) {
        const page = narrowPage(data.startWidth)
        if (data.way === "resize") {
            page.desktopAmountFocusItem.forceActiveFocus(Qt.TabFocusReason)
        } else if (data.way !== "start") {
            amountDisplay(page).forceActiveFocus(Qt.TabFocusReason)
        }
        if (data.way === "backtab" || data.way === "tab") {
            const modifiers = data.way === "tab" ? Qt.ControlModifier : Qt.ControlModifier | Qt.ShiftModifier
            for (let i = 0; i < 3; ++i)
                keyClick(data.way === "tab" ? Qt.Key_Tab : Qt.Key_Backtab, modifiers)
            compare(page.activeTab, 0)
        } else if (data.way === "settings") {
            keyClick(Qt.Key_F9)
            tryCompare(page.securityDialog, "opened", true, 5000)
            tryCompare(page.securityPasswordField, "activeFocus", true, 5000)
            type("demo1234")
            keyClick(Qt.Key_Return)
            tryCompare(page.settingsSheet, "opened", true, 5000)
            keyClick(Qt.Key_Escape)
            tryVerify(function () { return !page.settingsSheet.isOpen }, 5000, "Escape closes the settings")
        } else if (data.way === "resize") {
            for (const width of [860, 1280, 899, 1024, 860]) {
                resizeWindow(width)
                tryCompare(page, "desktopMode", width >= 900, 5000)
                waitForRendering(width >= 900 ? page.shellContent : page.narrowShell)
            }
        }
        tryVerify(function () { return amountDisplay(page).activeFocus }, 3000,
                  "the keyboard on the amount, not on " + page.Window.activeFocusItem)
        type("12")
        compare(cashierController.amountText, "12")
        keyClick(Qt.Key_Return)
        tryCompare(page.scanSheet, "opened", true, 5000)
        compare(page.scanPurpose, "payment")
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return !page.scanSheet.isOpen }, 5000)
    }

    // F5 in the narrow layout does what it does in the wide one: this station has no offline speech
    // resources, so the command says why it cannot listen, shows it and writes the speech line.
    function test_f5InTheNarrowLayout() {
        const page = narrowPage()
        amountDisplay(page).forceActiveFocus(Qt.TabFocusReason)
        const reason = "请在AI语音收款设置中下载安装离线语音资源包后使用"
        accessibilityAnnouncer.reset()
        logCapture.start()
        keyClick(Qt.Key_F5)
        tryVerify(function () { return accessibilityAnnouncer.announcements.indexOf(reason) >= 0 }, 5000,
                  JSON.stringify(accessibilityAnnouncer.announcements))
        compare(page.transientNoticeMessage, reason)
        tryCompare(page.transientNoticePopup, "opened", true, 5000)
        const lines = logCapture.lines()
        logCapture.stop()
        verify(lines.some(function (line) {
            return line.indexOf("Feedback speech requested:") >= 0 && line.indexOf("message=" + reason) >= 0
        }), "the speech line in the log:\n" + lines.join("\n"))
        verify(!page.manualVoiceCommandListeningOrPending)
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
