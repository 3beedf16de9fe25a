import QtQuick
import QtTest
import MerloApp
import "../support"

// The password change on the real login controller and the fake merchant backend.
PromptTestCase {
    id: testCase

    name: "ChangePassword"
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
        fakeBackend.restoreDemoRoutes()
        if (loginController.authenticated)
            loginController.logout()
        loginController.account = "demo"
        loginController.password = "demo1234"
        verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        fakeBackend.clearRequests()
    }

    function openDialog() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        page.openChangePasswordDialog()
        tryCompare(page.changePasswordDialog, "opened", true)
        return page
    }

    function typeInto(field, text) {
        field.input.forceActiveFocus()
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function fill(page, oldText, newText, confirmText) {
        const dialog = page.changePasswordDialog.ensure()
        typeInto(dialog.oldField, oldText)
        typeInto(dialog.newField, newText)
        typeInto(dialog.confirmField, confirmText)
        compare(page.changePasswordOldText, oldText)
        compare(page.changePasswordNewText, newText)
        compare(page.changePasswordConfirmText, confirmText)
    }

    function test_mismatchSendsNothing() {
        const page = openDialog()
        fill(page, "demo1234", "newpass1", "newpass2")
        mouseClick(page.changePasswordDialog.ensure().confirmButton)
        compare(page.changePasswordMessage, "两次输入的密码不一致")
        compare(String(page.changePasswordDialog.ensure().messageText.color), "#e53935")
        compare(fakeBackend.requestsTo("/user/password").length, 0)
        verify(page.changePasswordDialog.opened)
    }

    function test_failureKeepsTheTexts_data() {
        return [
            { tag: "backend code 1", answer: { code: 1 }, message: "原密码错误" },
            { tag: "backend message", answer: { code: 500, msg: "密码强度不足" }, message: "密码强度不足" }
        ]
    }

    function test_failureKeepsTheTexts(data) {
        fakeBackend.setJsonRoute("POST", "/user/password", data.answer)
        const page = openDialog()
        fill(page, "demo1234", "newpass1", "newpass1")
        mouseClick(page.changePasswordDialog.ensure().confirmButton)
        compare(page.changePasswordMessage, data.message)
        compare(String(page.changePasswordDialog.ensure().messageText.color), "#e53935")
        compare(page.changePasswordNewText, "newpass1")
        verify(page.changePasswordDialog.opened)
        verify(!page.changePasswordCloseTimer.running)
    }

    function test_successClosesLater() {
        fakeBackend.setJsonRoute("POST", "/user/password", { code: 0, msg: "ok" })
        const page = openDialog()
        const dialog = page.changePasswordDialog.ensure()
        fill(page, "demo1234", "newpass1", "newpass1")
        mouseClick(dialog.confirmButton)
        const sent = fakeBackend.requestsTo("/user/password")
        compare(sent.length, 1)
        const body = JSON.parse(sent[0].body)
        compare(body.oldPassword, "demo1234")
        compare(body.password, "newpass1")
        compare(page.changePasswordMessage, "修改成功")
        compare(String(dialog.messageText.color), "#16a34a")
        compare([page.changePasswordOldText, page.changePasswordNewText, page.changePasswordConfirmText], ["", "", ""])
        compare(dialog.oldField.input.text, "")
        compare(page.changePasswordCloseTimer.interval, 900)
        verify(page.changePasswordCloseTimer.running)
        verify(dialog.opened, "the success stays in view until the timer closes the dialog")
        // The close's own delay is checked above; the wait for it need not last it.
        page.changePasswordCloseTimer.interval = 20
        tryCompare(dialog, "visible", false, 3000)
    }

    // Typed passwords never outlive the dialog, however it is closed.
    function test_everyCloseEmptiesTheTexts_data() {
        return [
            { tag: "cancel button", close: "cancel" },
            { tag: "Escape", close: "escape" },
            { tag: "press outside", close: "outside" }
        ]
    }

    function test_everyCloseEmptiesTheTexts(data) {
        const page = openDialog()
        const dialog = page.changePasswordDialog.ensure()
        fill(page, "demo1234", "newpass1", "other")
        if (data.close === "cancel")
            mouseClick(dialog.cancelButton)
        else if (data.close === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(testCase, 5, 5)
        tryCompare(dialog, "visible", false)
        compare([page.changePasswordOldText, page.changePasswordNewText, page.changePasswordConfirmText], ["", "", ""])
        compare([dialog.oldField.input.text, dialog.newField.input.text, dialog.confirmField.input.text], ["", "", ""])
    }

    function test_loggedOutGetsThePrompt() {
        const page = createTemporaryObject(pageComponent, testCase)
        loginController.logout()
        page.openChangePasswordDialog()
        verify(!page.changePasswordDialog.visible)
        tryCompare(page.loginPromptDialog, "opened", true)
        compare(page.loginPromptAction, "changePassword")
    }
}
