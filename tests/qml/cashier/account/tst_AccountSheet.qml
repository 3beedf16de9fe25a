import QtQuick
import QtTest
import MerloApp
import "../support"
import "qrc:/qt/qml/MerloApp/pages/cashier/AccountFlow.js" as AccountFlow

// The mine tab's account management on the real login and security controllers: the identity
// check by the login password at the fake merchant backend, then saving, switching and deleting
// saved cashier accounts.
PromptTestCase {
    id: testCase

    name: "AccountSheet"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string loginPath: "/user/login/client"

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        userVerifier.script("accept")
        if (loginController.authenticated)
            loginController.logout()
        securityController.disableBiometricForAccount("demo")
        accessibilityAnnouncer.reset()
    }

    function cleanup() {
        fakeBackend.restoreDemoRoutes()
        AppPlatform.profile = ""
    }

    function logInAsDemo() {
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), loginController.errorMessage)
    }

    // Any user name and password log in, so each saved account is a login of its own.
    function acceptEveryLogin() {
        fakeBackend.setJsonRoute("POST", loginPath, {
            code: 0, msg: "ok", data: { accessToken: "demo-access-token", refreshToken: "demo-refresh-token" }
        })
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        page.activeTab = 2
        tryVerify(function () { return page.shellContent.mineTab !== null }, 5000)
        return page
    }

    function typeInto(field, text) {
        field.forceActiveFocus(Qt.TabFocusReason)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    // The row's action asks for the login password; the sheet opens once it is given.
    function openSheetThroughCheck(page) {
        const mine = page.shellContent.mineTab
        mouseClick(mine.accountManagementAction)
        tryCompare(page.securityDialog, "opened", true, 5000)
        compare(page.securityDialog.ensure().reasonText.text, "进入账号管理")
        verify(!page.accountSheet.isOpen, "nothing opens before the check")
        typeInto(page.securityPasswordField, "demo1234")
        keyClick(Qt.Key_Return)
        tryCompare(page.accountSheet, "opened", true, 5000)
        return page.accountSheet.item
    }

    function lastLoginBody() {
        const requests = fakeBackend.requestsTo(loginPath)
        return JSON.parse(requests[requests.length - 1].body)
    }

    function rowOf(sheet, account) {
        for (let i = 0; i < sheet.savedRows.count; ++i) {
            const row = sheet.savedRows.itemAt(i)
            if (row.record.account === account)
                return row
        }
        return null
    }

    // Return in the password field saves; the sheet's column may have scrolled the button away.
    function addAccount(page, sheet, user, password, remark) {
        page.setAccountManageMessage("", false)
        // Key clicks carry ASCII only; the remark arrives as an edit of the field would write it.
        page.accountManageRemark = remark
        compare(sheet.remarkField.text, remark)
        typeInto(sheet.usernameField, user)
        typeInto(sheet.passwordField, password)
        keyClick(Qt.Key_Return)
        compare(page.accountManageMessage, "账号已保存并切换")
        verify(!page.accountManageError)
        compare(lastLoginBody().username, user)
        compare(lastLoginBody().password, password)
    }

    function test_save_switch_and_delete() {
        logInAsDemo()
        acceptEveryLogin()
        const page = makePage()
        const sheet = openSheetThroughCheck(page)
        compare(sheet.currentAccountText.text, "demo")
        compare(sheet.emptyText.visible, sheet.savedRows.count === 0)

        addAccount(page, sheet, "clerk1", "pw-one", "早班")
        compare(loginController.account, "clerk1")
        compare(sheet.usernameField.text, "", "the form empties after a save")
        compare(sheet.passwordField.text, "")
        compare(sheet.remarkField.text, "")
        compare(page.accountManageUsername + page.accountManagePassword + page.accountManageRemark, "")
        compare(String(sheet.messageText.color), "#16a34a")
        addAccount(page, sheet, "clerk2", "pw-two", "")
        addAccount(page, sheet, "clerk3", "pw-three", "晚班")
        compare(sheet.savedRows.count, 3)
        mouseClick(sheet.closeButton)
        tryCompare(page.accountSheet, "visible", false, 5000)
        sheet.open()
        compare(page.accountManagePassword, "", "the typed password goes with the sheet")
        sheet.saveButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(page.accountManageMessage, "请输入用户名和密码")
        verify(page.accountManageError)
        compare(page.shellContent.mineTab.accountManagementAction.detail, "已保存 3 个账号")

        const current = rowOf(sheet, "clerk3")
        compare(current.switchButton.text, "当前")
        compare(current.removeButton.text, "不可删除")
        verify(!current.switchButton.enabled && !current.removeButton.enabled)
        compare(current.detailText.text, "当前使用，需先切换其他账号后再删除")
        compare(current.color, page.orangeSoftColor)
        compare(rowOf(sheet, "clerk2").detailText.text, "点击切换到此账号")
        compare(rowOf(sheet, "clerk1").detailText.text, "早班")

        // The switch logs in with the password stored for that account, and reads the settings
        // again from the file: an edit left unsaved does not survive it.
        fakeBackend.clearRequests()
        const storedVibration = settingsController.touchVibrationFeedbackEnabled
        settingsController.touchVibrationFeedbackEnabled = !storedVibration
        const other = rowOf(sheet, "clerk1")
        verify(other.switchButton.enabled)
        mouseClick(other.switchButton)
        compare(settingsController.touchVibrationFeedbackEnabled, storedVibration, "the settings are read again")
        compare(lastLoginBody().username, "clerk1")
        compare(lastLoginBody().password, "pw-one")
        compare(loginController.account, "clerk1")
        compare(page.accountManageMessage, "账号已切换")
        compare(String(sheet.messageText.color), "#16a34a")
        compare(sheet.messageText.Accessible.role, Accessible.StaticText)
        compare(page.deferredOrdersRefreshTimer.interval, 500, "orders reload half a second later")
        verify(page.deferredOrdersRefreshTimer.running)
        tryVerify(function () { return fakeBackend.requestsTo("/terminal/list/client").length > 0 }, 5000,
                  "the terminals of the new account are loaded")
        tryVerify(function () { return accessibilityAnnouncer.announcements.indexOf("账号已切换") >= 0 }, 2000)
        compare(rowOf(sheet, "clerk1").switchButton.text, "当前")

        mouseClick(rowOf(sheet, "clerk2").removeButton)
        compare(page.accountManageMessage, "账号已删除")
        compare(sheet.savedRows.count, 2)
        verify(rowOf(sheet, "clerk2") === null)
    }

    FocusLanding {
        id: landing
    }

    // What is wrong with where the keyboard is once it has settled ("" when nothing is).
    function settledProblem(check) {
        const deadline = Date.now() + 3000
        let problem = check()
        while (problem !== "" && Date.now() < deadline) {
            wait(5)
            problem = check()
        }
        return problem
    }

    // The save button below the fold scrolls into view as Tab reaches it, and stays in view while
    // "保存并切换" puts a new row above it; Escape then gives the keyboard back to the page.
    function test_keyboard_stays_in_view() {
        logInAsDemo()
        acceptEveryLogin()
        const page = makePage()
        const sheet = openSheetThroughCheck(page)
        addAccount(page, sheet, "clerk1", "pw-one", "")
        addAccount(page, sheet, "clerk2", "pw-two", "")
        const flickable = sheet.manageFlickable
        const inSheet = () => landing.problem(testCase.Window.activeFocusItem, sheet.contentItem.parent, flickable)
        typeInto(sheet.usernameField, "clerk3")
        typeInto(sheet.passwordField, "pw-three")
        keyPress(Qt.Key_Tab)
        keyRelease(Qt.Key_Tab)
        keyPress(Qt.Key_Tab)
        keyRelease(Qt.Key_Tab)
        verify(sheet.saveButton.activeFocus, "Tab reaches 保存并切换")
        verify(flickable.contentHeight > flickable.height, "the form is taller than the sheet")
        compare(settledProblem(inSheet), "", "the button is scrolled into view")
        keyPress(Qt.Key_Return)
        keyRelease(Qt.Key_Return)
        compare(page.accountManageMessage, "账号已保存并切换")
        compare(sheet.savedRows.count, 3)
        compare(settledProblem(inSheet), "", "still in view below the new row")

        keyPress(Qt.Key_Escape)
        keyRelease(Qt.Key_Escape)
        tryCompare(page.accountSheet, "visible", false, 5000)
        compare(settledProblem(() => landing.problem(testCase.Window.activeFocusItem, page, null)), "",
                "the page has the keyboard")
    }

    // A refused save keeps what was typed and says why, as an alert.
    function test_refused_save_is_an_alert() {
        logInAsDemo()
        const page = makePage()
        const sheet = openSheetThroughCheck(page)
        typeInto(sheet.usernameField, "nobody")
        typeInto(sheet.passwordField, "wrong")
        keyClick(Qt.Key_Return)
        verify(page.accountManageError)
        verify(page.accountManageMessage.length > 0)
        compare(String(sheet.messageText.color), "#e53935")
        compare(sheet.messageText.Accessible.role, Accessible.AlertMessage)
        compare(sheet.usernameField.text, "nobody")
        compare(loginController.account, "demo", "the previous login stays")
    }

    function test_saved_account_text_read_tolerantly_data() {
        return [
            { tag: "not json", json: "{oops", count: 0, summary: "添加或切换账号" },
            { tag: "not a list", json: "{\"id\":\"a\"}", count: 0, summary: "添加或切换账号" },
            { tag: "missing fields", json: "[{\"id\":\"a\"},{}]", count: 2, summary: "已保存 2 个账号" }
        ]
    }

    // The flow on a page whose login controller is a plain object with the text under test.
    function pageWithLogin(login) {
        return { loginControllerObject: function () { return login } }
    }

    function test_saved_account_text_read_tolerantly(data) {
        const page = pageWithLogin({ savedAccountsJson: data.json, account: "" })
        const records = AccountFlow.savedAccountRecords(page)
        compare(records.length, data.count)
        compare(AccountFlow.savedAccountSummary(page), data.summary)
        for (const record of records) {
            compare(record.account, "")
            compare(record.current, false)
        }
    }

    function test_master_account_data() {
        return [
            { tag: "plain", account: "demo", master: true },
            { tag: "sub account", account: "clerk@demo", master: false },
            { tag: "blank", account: "  ", master: false }
        ]
    }

    function test_master_account(data) {
        compare(AccountFlow.loggedInMasterAccount(pageWithLogin({ account: data.account })), data.master)
    }

    // Logged out, the settings row asks for a login and makes no identity check.
    function test_settings_need_a_login() {
        const page = makePage()
        const prompts = userVerifier.promptCount()
        const mine = page.shellContent.mineTab
        compare(mine.accountInfoCard.Accessible.name, "门店信息，" + page.currentStoreName() + "，登录账号，未登录")
        mouseClick(mine.settingsAction)
        tryCompare(page.loginPromptDialog, "opened", true, 5000)
        compare(page.loginPromptMessage, "请登陆后使用")
        verify(!page.securityDialog.isOpen)
        verify(!page.settingsSheet.isOpen)
        compare(userVerifier.promptCount(), prompts)
    }
}
