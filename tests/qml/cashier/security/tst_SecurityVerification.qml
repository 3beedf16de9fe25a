import QtQuick
import QtTest
import MerloApp
import "../support"

// The identity check before a sensitive action, on the real login and security
// controllers: the login password against the fake merchant backend, the system
// verification on a scripted verifier that answers at once or when the test says.
PromptTestCase {
    id: testCase

    name: "SecurityVerification"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string passwordHint: "，请输入当前登录账号密码验证。"
    property int runs: 0
    property int otherRuns: 0

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    SignalSpy {
        id: finishedSpy

        target: securityController
        signalName: "biometricRequestFinished"
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        userVerifier.script("accept")
        if (loginController.authenticated)
            loginController.logout()
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        securityController.disableBiometricForAccount("demo")
        accessibilityAnnouncer.reset()
        finishedSpy.clear()
        runs = 0
        otherRuns = 0
    }

    function cleanup() {
        // A prompt left waiting would hold its worker thread.
        userVerifier.answerHeld(6)
        tryCompare(securityController, "biometricBusy", false, 5000)
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function switchSystemVerificationOn() {
        verify(securityController.startEnableBiometricWithVerification("demo"))
        finishedSpy.wait(5000)
        verify(securityController.biometricEnabledForAccount("demo"))
        finishedSpy.clear()
    }

    function action() {
        runs += 1
    }

    function otherAction() {
        otherRuns += 1
    }

    function requestSettings(page) {
        page.requestSecurityVerification("进入系统设置", "验证通过后可以修改系统设置。", action)
        tryCompare(page.securityDialog, "opened", true)
    }

    function typePassword(page, text) {
        const field = page.securityPasswordField
        tryCompare(field, "activeFocus", true)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function verifyPasswordMode(page, message, error, buttonText) {
        const dialog = page.securityDialog.ensure()
        verify(page.securityPasswordRequired)
        compare(page.securityMessage, message)
        compare(dialog.messageText.text, message)
        compare(String(dialog.messageText.color), error ? "#e53935" : String(page.secondaryTextColor))
        compare(dialog.messageText.Accessible.role, error ? Accessible.AlertMessage : Accessible.StaticText)
        verify(page.securityPasswordField.visible)
        compare(dialog.confirmButton.text, buttonText || "验证")
    }

    function test_switchOffAsksForThePassword() {
        const page = makePage()
        const prompts = userVerifier.promptCount()
        requestSettings(page)
        verifyPasswordMode(page, "客户端未开启系统生物验证" + passwordHint, false)
        compare(page.securityDialog.ensure().reasonText.text, "进入系统设置")
        tryCompare(page.securityPasswordField, "activeFocus", true)
        tryVerify(function () {
            return accessibilityAnnouncer.last() === "进入系统设置。验证通过后可以修改系统设置。客户端未开启系统生物验证"
                    + passwordHint
        }, 2000, accessibilityAnnouncer.last())
        compare(userVerifier.promptCount(), prompts)
        compare(runs, 0)
    }

    function test_password_data() {
        return [
            { tag: "right password runs the action once", typed: "demo1234" },
            { tag: "code 1 from the backend", typed: "wrong-pass", code: 1, message: "用户名或密码错误" },
            { tag: "empty password", typed: "", message: "请输入当前账号密码", noRequest: true }
        ]
    }

    function test_password(data) {
        const page = makePage()
        requestSettings(page)
        if (data.code !== undefined)
            fakeBackend.setJsonRoute("POST", "/user/login/client", { code: data.code })
        fakeBackend.clearRequests()
        typePassword(page, data.typed)
        if (data.message === undefined)
            keyClick(Qt.Key_Return)
        else
            mouseClick(page.securityDialog.ensure().confirmButton)
        if (data.message === undefined) {
            compare(runs, 1)
            tryCompare(page.securityDialog, "visible", false)
            compare(page.securityPasswordText, "")
            compare(page.securityVerifiedCallback, null)
            wait(50)
            compare(runs, 1)
            return
        }
        compare(fakeBackend.requestsTo("/user/login/client").length, data.noRequest ? 0 : 1)
        verifyPasswordMode(page, data.message, true)
        verify(page.securityDialog.opened)
        compare(runs, 0)
        // The typed password stays, the focus goes back to it and the message is heard.
        compare(page.securityPasswordField.text, data.typed)
        tryCompare(page.securityPasswordField, "activeFocus", true)
        compare(accessibilityAnnouncer.last(), data.message)

        // The action is still pending: the right password runs it.
        fakeBackend.restoreDemoRoutes()
        typePassword(page, "demo1234")
        mouseClick(page.securityDialog.ensure().confirmButton)
        compare(runs, 1)
        tryCompare(page.securityDialog, "visible", false)
    }

    function test_systemVerification_data() {
        return [
            { tag: "accepted runs without a password", script: "accept", runs: 1 },
            { tag: "cancelled asks for the password", script: "cancel", runs: 0,
              message: "已取消系统验证" + passwordHint }
        ]
    }

    function test_systemVerification(data) {
        switchSystemVerificationOn()
        userVerifier.script(data.script)
        const page = makePage()
        const prompts = userVerifier.promptCount()
        page.requestSecurityVerification("确认订单退款", "退款金额 12.50 元。验证通过后才会提交服务器。", action)
        // The result comes back on a later turn: until then the dialog shows the system mode.
        verify(!page.securityPasswordRequired)
        compare(page.securityMessage, "正在打开系统验证")
        verify(!page.securityPasswordField.visible)
        finishedSpy.wait(5000)
        compare(userVerifier.promptCount(), prompts + 1)
        compare(runs, data.runs)
        if (data.message === undefined) {
            tryCompare(page.securityDialog, "visible", false)
            return
        }
        verify(page.securityDialog.opened)
        verifyPasswordMode(page, data.message, true)
        tryCompare(page.securityPasswordField, "activeFocus", true)
        typePassword(page, "demo1234")
        keyClick(Qt.Key_Return)
        compare(runs, 1)
    }

    // Escape closes the dialog while the system verification runs; its late success may only
    // complete the request it was started for.
    function test_lateSystemSuccess_data() {
        return [
            { tag: "the same request runs", replaced: false },
            { tag: "a replaced request runs nothing", replaced: true }
        ]
    }

    function test_lateSystemSuccess(data) {
        switchSystemVerificationOn()
        userVerifier.script("hold")
        const page = makePage()
        page.requestSecurityVerification("进入账号管理", "验证通过后可以添加、切换或删除已保存账号。", action)
        tryVerify(function () { return userVerifier.hasHeld() }, 5000)
        verify(securityController.biometricBusy)
        compare(page.securityDialog.ensure().confirmButton.text, "验证中")
        verify(!page.securityDialog.ensure().cancelButton.enabled)
        page.securityDialog.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(page.securityDialog, "visible", false)
        verify(page.securityVerifiedCallback !== null, "the running check keeps its action")

        if (data.replaced) {
            page.requestSecurityVerification("进入系统设置", "验证通过后可以修改系统设置。", otherAction)
            tryCompare(page.securityDialog, "opened", true)
            // The earlier verification still runs: the new request waits for it in password mode.
            verifyPasswordMode(page, "系统验证正在进行" + passwordHint, true, "验证中")
            verify(!page.securityDialog.ensure().confirmButton.enabled)
        }
        verify(userVerifier.answerHeld(0))
        finishedSpy.wait(5000)
        wait(50)
        if (!data.replaced) {
            compare(runs, 1)
            verify(!page.securityDialog.visible)
            return
        }
        compare(runs, 0)
        compare(otherRuns, 0)
        verify(page.securityDialog.opened, "the new request stays open")
        verifyPasswordMode(page, "系统验证正在进行" + passwordHint, true)
        typePassword(page, "demo1234")
        keyClick(Qt.Key_Return)
        compare(otherRuns, 1)
        compare(runs, 0)
    }

    function test_lateResultWithNothingPendingChangesNothing() {
        switchSystemVerificationOn()
        const page = makePage()
        page.handleBiometricRequestFinished("verify", false, "已取消系统验证")
        verify(!page.securityDialog.visible)
        compare(page.securityMessage, "")
    }

    function test_cancelDropsTheAction() {
        const page = makePage()
        requestSettings(page)
        mouseClick(page.securityDialog.ensure().cancelButton)
        tryCompare(page.securityDialog, "visible", false)
        compare(page.securityVerifiedCallback, null)
        compare(runs, 0)
        page.handleBiometricRequestFinished("verify", true, "")
        compare(runs, 0)
    }

    function test_accountSwitchMessages() {
        const page = makePage()
        const messages = []
        const record = function () { messages.push([page.accountManageMessage, page.accountManageError]) }
        page.accountManageMessageChanged.connect(record)
        page.toggleAccountBiometric()
        finishedSpy.wait(5000)
        verify(securityController.biometricEnabledForAccount("demo"))
        page.toggleAccountBiometric()
        verify(!securityController.biometricEnabledForAccount("demo"))
        page.accountManageMessageChanged.disconnect(record)
        compare(messages, [["正在打开系统验证", false], ["系统生物验证已开启", false], ["系统生物验证已关闭", false]])
    }
}
