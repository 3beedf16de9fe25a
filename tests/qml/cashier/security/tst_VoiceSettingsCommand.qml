import QtQuick
import QtTest
import MerloApp
import "../support"

// A spoken settings change on the real assistant, settings and login controllers: nothing is
// written until an identity check naming the change passes on the page.
PromptTestCase {
    id: testCase

    name: "VoiceSettingsCommand"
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
        securityController.disableBiometricForAccount("demo")
        settingsController.aiVoiceAssistantEnabled = true
        settingsController.desktopFloatingWindowEnabled = false
        verify(settingsController.save(), settingsController.errorMessage)
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function speak(page, transcript) {
        verify(voiceAssistantController.handleTranscript(transcript))
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityDialog.ensure().reasonText.text, "语音修改设置")
        verify(page.securityDetail.indexOf("打开悬浮窗") >= 0, "the check names the spoken change: " + page.securityDetail)
        compare(settingsController.desktopFloatingWindowEnabled, false)
        compare(settingsFixture.savedSettings()["ui/desktopFloatingWindowEnabled"], false)
    }

    function typePassword(page, text) {
        const field = page.securityPasswordField
        tryCompare(field, "activeFocus", true)
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_checkedChangeIsSavedAndSpoken() {
        const page = makePage()
        speak(page, "你好小铃，打开悬浮窗。")
        typePassword(page, "demo1234")
        mouseClick(page.securityDialog.ensure().confirmButton)
        tryCompare(settingsController, "desktopFloatingWindowEnabled", true)
        compare(settingsFixture.savedSettings()["ui/desktopFloatingWindowEnabled"], true)
        // An earlier reply may still hold the queue for its spoken time.
        tryCompare(voiceAssistantController, "lastMessage", "悬浮窗已开启。", 10000)
    }

    function test_failedCheckWritesNothing_data() {
        return [
            { tag: "cancelled", password: "" },
            { tag: "wrong password", password: "wrong999" }
        ]
    }

    function test_failedCheckWritesNothing(data) {
        const page = makePage()
        speak(page, "打开悬浮窗")
        if (data.password.length > 0) {
            typePassword(page, data.password)
            mouseClick(page.securityDialog.ensure().confirmButton)
            tryCompare(page, "securityError", true)
            page.cancelSecurityVerification()
        } else {
            page.cancelSecurityVerification()
        }
        tryCompare(page.securityDialog, "opened", false)
        compare(settingsController.desktopFloatingWindowEnabled, false)
        compare(settingsFixture.savedSettings()["ui/desktopFloatingWindowEnabled"], false)
    }

    function test_loggedOutAsksForTheLoginFirst() {
        loginController.logout()
        const page = makePage()
        verify(voiceAssistantController.handleTranscript("打开悬浮窗"))
        tryCompare(page.loginPromptDialog, "opened", true)
        compare(page.securityDialog.isOpen, false)
        compare(settingsController.desktopFloatingWindowEnabled, false)
        compare(settingsFixture.savedSettings()["ui/desktopFloatingWindowEnabled"], false)
    }
}
