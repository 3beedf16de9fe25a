import QtQuick
import QtTest
import MerloApp
import "../support"

// The automatic store-platform sign-in of a page that starts with a remembered login, on the
// real group-buy controller and the demo store platform: it signs in alone and announces itself
// later; a refusing platform is asked three times and then left alone without a word.
PromptTestCase {
    id: testCase

    name: "ZelStartup"
    when: windowShown

    readonly property string loginPath: "api/open/v1/auth/login"

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function makePage(properties) {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem, properties || {})
        verify(page)
        return page
    }

    function cleanup() {
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        groupBuyController.zelRememberPassword = false
        groupBuyController.zelRememberAccount = false
        spokenLog.stop()
    }

    // A sign-in with both options ticked, then the session ends as when the station quits:
    // what is left is what the settings file remembers.
    function rememberDemoLogin() {
        groupBuyController.zelRememberPassword = true
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        groupBuyController.logoutZel()
        verify(!groupBuyController.zelAuthenticated)
        compare(groupBuyController.zelRememberedAccount, "demo")
        verify(groupBuyController.zelRememberAccount && groupBuyController.zelRememberPassword)
    }

    function loginRequestCount() {
        return storePlatform.requestedApiPaths().filter(function (path) { return path === loginPath }).length
    }

    function test_nothing_remembered_nothing_tried() {
        const before = loginRequestCount()
        const page = makePage()
        wait(0)
        compare(page.zelAutoLoginAttempted, false)
        compare(page.zelAutoLoginAttempts, 0)
        compare(loginRequestCount(), before)
        compare(page.zelAutoLoginRetryTimer.interval, 5000)
        compare(page.zelStartupAnnouncementTimer.interval, 3500)
    }

    function test_remembered_login_signs_in_alone() {
        rememberDemoLogin()
        const stored = String(settingsFixture.stationValue("zel/rememberedPassword"))
        verify(stored.length > 0, "the password is remembered")
        verify(stored.indexOf("demo1234") < 0, "but not in plain text: " + stored)
        verify(!stored.startsWith("localv1:"), "in the data-protection form: " + stored)

        spokenLog.start()
        const page = makePage()
        verify(page.zelAutoLoginAttempted, "scheduled while the page was built")
        tryVerify(function () { return groupBuyController.zelAuthenticated }, 5000, "signed in without a hand")
        compare(groupBuyController.zelAccount, "demo")
        compare(page.zelAutoLoginAttempts, 1)
        compare(page.zelLoginMessage, "", "the sheet's status line is not used")

        // The announcement waits for its timer (3500 ms); the test shortens the running wait.
        verify(page.zelStartupAnnouncementTimer.running)
        compare(page.zelStartupAnnouncementTimer.interval, 3500)
        compare(spokenLog.messages().indexOf("Zelmart服务启动成功"), -1, "not spoken at once")
        page.zelStartupAnnouncementDelayMs = 1
        tryVerify(function () { return spokenLog.messages().indexOf("Zelmart服务启动成功") >= 0 }, 5000,
                  JSON.stringify(spokenLog.messages()))
        compare(spokenLog.messages().filter(function (m) { return m === "Zelmart服务启动成功" }).length, 1)
        verify(!page.zelAutoLoginRetryTimer.running)
    }

    function test_refusing_platform_gets_three_attempts() {
        rememberDemoLogin()
        for (let i = 0; i < 3; ++i)
            storePlatform.scriptRejection(loginPath, "账号或密码错误")
        const before = loginRequestCount()
        const page = makePage({ zelAutoLoginRetryIntervalMs: 20 })
        compare(page.zelAutoLoginRetryTimer.interval, 20)
        tryCompare(page, "zelAutoLoginAttempts", 3, 5000)
        verify(!page.zelAutoLoginRetryTimer.running, "no fourth attempt is scheduled")
        // Many retry intervals later nothing more was asked.
        wait(200)
        compare(page.zelAutoLoginAttempts, 3)
        compare(loginRequestCount() - before, 3)
        verify(!groupBuyController.zelAuthenticated)
        compare(page.zelLoginMessage, "", "silence")
        compare(page.transientNoticeMessage, "", "silence")
        verify(!page.zelAccountSheet.opened)
        verify(!page.zelStartupAnnouncementTimer.running)

        // A later sign-in by hand works as usual.
        page.openZelAccountSheet()
        compare(page.zelLoginAccountText, "demo", "the remembered account fills the field")
        page.zelLoginPasswordText = "demo1234"
        verify(page.submitZelLogin())
        verify(groupBuyController.zelAuthenticated)
    }

    // A retry finds the platform willing again: the second attempt signs in and no third follows.
    function test_retry_after_one_refusal_signs_in() {
        rememberDemoLogin()
        storePlatform.scriptRejection(loginPath, "服务暂不可用")
        const page = makePage({ zelAutoLoginRetryIntervalMs: 20, zelStartupAnnouncementDelayMs: 20 })
        tryVerify(function () { return groupBuyController.zelAuthenticated }, 5000)
        compare(page.zelAutoLoginAttempts, 2)
        wait(100)
        compare(page.zelAutoLoginAttempts, 2)
        verify(!page.zelAutoLoginRetryTimer.running)
    }

    // Unticking "记住账号" in the sheet forgets the login: the file loses both keys and the next
    // page does not sign in.
    function test_unticking_remember_account_forgets_the_login() {
        rememberDemoLogin()
        const first = makePage()
        tryVerify(function () { return groupBuyController.zelAuthenticated }, 5000)
        groupBuyController.logoutZel()
        first.openZelAccountSheet()
        const sheet = first.zelAccountSheet.ensure()
        tryCompare(sheet, "opened", true, 5000)
        compare(sheet.rememberAccountBox.Accessible.name, "记住账号，已勾选")
        mouseClick(sheet.rememberAccountBox)
        compare(sheet.rememberAccountBox.Accessible.name, "记住账号，未勾选")
        compare(sheet.rememberPasswordBox.Accessible.name, "记住密码，未勾选")
        compare(settingsFixture.stationValue("zel/rememberedAccount"), undefined)
        compare(settingsFixture.stationValue("zel/rememberedPassword"), undefined)

        const before = loginRequestCount()
        const second = makePage()
        wait(0)
        compare(second.zelAutoLoginAttempted, false)
        compare(loginRequestCount(), before)
    }
}
