import QtQuick
import QtTest
import MerloApp
import "../support"

// The store-platform account sheet and WeChat sign-in on the real group-buy controller and
// the demo store platform (demo / demo1234).
PromptTestCase {
    id: testCase

    name: "ZelAccount"
    when: windowShown

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        return page
    }

    function cleanup() {
        storePlatform.setStores([{ id: "a", name: "甲店", permissions: ["order.read", "offline.cashier"] }])
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
        groupBuyController.zelRememberPassword = false
        groupBuyController.zelRememberAccount = false
        spokenLog.stop()
    }

    function test_password_sign_in_and_out() {
        const page = makePage()
        spokenLog.start()
        page.openZelAccountSheet()
        const sheet = page.zelAccountSheet.ensure()
        tryCompare(sheet, "opened", true, 5000)
        verify(sheet.accountField.visible && !sheet.logoutButton.visible)
        tryVerify(function () { return sheet.accountField.activeFocus }, 5000, "the account field takes the focus")
        page.zelLoginAccountText = "demo"
        page.zelLoginPasswordText = "demo1234"
        compare(sheet.passwordField.text, "demo1234")
        compare(sheet.passwordField.echoMode, TextInput.Password)
        sheet.passwordField.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)

        verify(groupBuyController.zelAuthenticated)
        compare(page.zelLoginMessage, "Zelmart已登录")
        compare(page.zelLoginPasswordText, "", "the typed password is not kept")
        tryCompare(sheet, "visible", false, 5000)
        tryVerify(function () { return spokenLog.messages().indexOf("Zelmart服务启动成功") >= 0 }, 5000,
                  JSON.stringify(spokenLog.messages()))

        page.openZelAccountSheet()
        tryCompare(sheet, "opened", true, 5000)
        verify(sheet.logoutButton.visible && !sheet.accountField.visible)
        compare(sheet.logoutButton.Accessible.name, "退出Zelmart登录")
        mouseClick(sheet.logoutButton)
        verify(!groupBuyController.zelAuthenticated)
        compare(page.zelLoginMessage, "Zelmart已退出登录")
        compare(page.zelLoginError, false)
        verify(sheet.loginButton.visible, "the sheet switches back to the sign-in form")
    }

    // The sheet opened while the page is still being set up keeps the keyboard: every letter
    // typed at full speed lands in the account field, none in the amount field behind it.
    function test_typing_right_after_the_page_starts() {
        const page = makePage()
        page.openZelAccountSheet()
        const sheet = page.zelAccountSheet.ensure()
        compare(sheet.opened, true)
        verify(sheet.accountField.activeFocus)
        const account = "demo"
        for (let i = 0; i < account.length; ++i)
            keyClick(account[i])
        compare(page.zelLoginAccountText, account)
        verify(sheet.accountField.activeFocus, "still in the sheet")
        keyClick(Qt.Key_Tab)
        verify(sheet.passwordField.activeFocus)
        for (let i = 0; i < 8; ++i)
            keyClick("demo1234"[i])
        compare(page.zelLoginPasswordText, "demo1234")
        keyClick(Qt.Key_Return)
        verify(groupBuyController.zelAuthenticated, groupBuyController.errorMessage)
        compare(groupBuyController.zelAccount, "demo")
    }

    // Signing out while a write to the platform is still on its way is refused with the
    // controller's reason; once it is answered the sign-out goes through.
    function test_sign_out_waits_for_a_pending_write() {
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        const page = makePage()
        page.openZelAccountSheet()
        const sheet = page.zelAccountSheet.ensure()
        tryCompare(sheet, "opened", true, 5000)
        storePlatform.startHeldWrite()
        tryVerify(function () { return storePlatform.heldCount() === 1 }, 5000, "the write waits at the platform")
        mouseClick(sheet.logoutButton)
        verify(groupBuyController.zelAuthenticated)
        compare(page.zelLoginMessage, "请先完成当前Zelmart操作，再退出账号")
        verify(page.zelLoginError)
        compare(String(sheet.statusLine.color), "#e53935")
        verify(sheet.logoutButton.visible, "still signed in")

        storePlatform.releaseHeldWrite()
        tryVerify(function () {
            page.logoutZelAccount()
            return !groupBuyController.zelAuthenticated
        }, 5000)
        compare(page.zelLoginMessage, "Zelmart已退出登录")
        compare(page.zelLoginError, false)
        compare(groupBuyController.zelWechatLoginJson, "{}")
    }

    function test_refused_sign_in_is_an_alert() {
        const page = makePage()
        page.openZelAccountSheet()
        const sheet = page.zelAccountSheet.ensure()
        tryCompare(sheet, "opened", true, 5000)
        page.zelLoginAccountText = "demo"
        page.zelLoginPasswordText = "wrong"
        mouseClick(sheet.loginButton)
        verify(!groupBuyController.zelAuthenticated)
        verify(page.zelLoginError)
        verify(page.zelLoginMessage.length > 0)
        verify(sheet.statusLine.visible)
        compare(sheet.statusLine.Accessible.role, Accessible.AlertMessage)
        compare(String(sheet.statusLine.color), "#e53935")
        compare(accessibilityAnnouncer.announcements[accessibilityAnnouncer.announcements.length - 1],
                page.zelLoginMessage, "the focus stays, so the failure is announced")
        verify(sheet.opened, "the sheet stays open for another try")
    }

    // Every store the platform lists is disabled: the sheet's sign-in ends signed out again, says
    // why as an alert and the platform's session is closed.
    function test_sign_in_without_usable_store() {
        storePlatform.setStores([{ id: "off-a", name: "甲店", status: " DISABLED " },
                                 { id: "off-b", name: "乙店", status: "inactive" }])
        const page = makePage()
        page.openZelAccountSheet()
        const sheet = page.zelAccountSheet.ensure()
        tryCompare(sheet, "opened", true, 5000)
        const logoutsBefore = storePlatform.requestedApiPaths().filter(function (p) { return p === "api/open/v1/auth/logout" }).length
        page.zelLoginAccountText = "demo"
        page.zelLoginPasswordText = "demo1234"
        mouseClick(sheet.loginButton)
        verify(!groupBuyController.zelAuthenticated)
        compare(page.zelLoginMessage, "Zelmart已登录，但服务端未返回可管理门店，请重新登录后重试")
        verify(page.zelLoginError)
        compare(sheet.statusLine.Accessible.role, Accessible.AlertMessage)
        const logouts = storePlatform.requestedApiPaths().filter(function (p) { return p === "api/open/v1/auth/logout" }).length
        compare(logouts, logoutsBefore + 1, "the platform's session is closed")
        verify(sheet.opened)
    }

    function test_remember_boxes_speak_their_state() {
        const page = makePage()
        page.openZelAccountSheet()
        const sheet = page.zelAccountSheet.ensure()
        tryCompare(sheet, "opened", true, 5000)
        compare(sheet.rememberAccountBox.Accessible.role, Accessible.CheckBox)
        compare(sheet.rememberAccountBox.Accessible.name, "记住账号，未勾选")
        compare(sheet.rememberPasswordBox.Accessible.name, "记住密码，未勾选")

        sheet.rememberPasswordBox.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        verify(groupBuyController.zelRememberPassword)
        verify(groupBuyController.zelRememberAccount, "remembering the password needs the account")
        compare(sheet.rememberPasswordBox.Accessible.name, "记住密码，已勾选")
        compare(sheet.rememberAccountBox.Accessible.name, "记住账号，已勾选")

        sheet.rememberAccountBox.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        verify(!groupBuyController.zelRememberAccount)
        verify(!groupBuyController.zelRememberPassword)
        compare(sheet.rememberPasswordBox.Accessible.name, "记住密码，未勾选")
    }

    function startWechat(page) {
        page.startZelWechatLogin()
        tryCompare(page.zelWechatLoginPopup, "opened", true, 5000)
        compare(page.zelWechatChallengeId, storePlatform.lastWechatChallenge())
        compare(page.zelWechatLoginMessage, "请使用已绑定的平台微信扫码登录")
        verify(page.zelWechatLoginTimer.running)
        compare(page.zelWechatLoginTimer.interval, 1800)
    }

    // The platform may report success without handing over a session: the station stays
    // signed out, says nothing of success and keeps asking.
    function test_success_without_session_keeps_polling_data() {
        return [{ tag: "success", status: "success" }, { tag: "logged_in", status: "logged_in" }]
    }

    function test_success_without_session_keeps_polling(data) {
        const page = makePage()
        startWechat(page)
        storePlatform.setWechatStatus(page.zelWechatChallengeId, data.status)
        page.pollZelWechatLogin()
        verify(!groupBuyController.zelAuthenticated)
        verify(page.zelWechatLoginMessage !== "Zelmart微信登录成功", page.zelWechatLoginMessage)
        verify(page.zelWechatLoginPopup.opened)
        verify(page.zelWechatLoginTimer.running, "still waiting for the scan")
    }

    function test_confirmed_signs_in_and_closes() {
        const page = makePage()
        page.openZelAccountSheet()
        tryCompare(page.zelAccountSheet, "opened", true, 5000)
        startWechat(page)
        // The demo challenge confirms on its third poll; the timer may add polls of its own.
        for (let i = 0; i < 3 && !groupBuyController.zelAuthenticated; ++i)
            page.pollZelWechatLogin()
        verify(groupBuyController.zelAuthenticated)
        compare(page.zelWechatLoginMessage, "Zelmart微信登录成功")
        verify(!page.zelWechatLoginTimer.running)
        tryCompare(page.zelWechatLoginPopup, "visible", false, 5000)
        tryCompare(page.zelAccountSheet, "visible", false, 5000)
    }

    function test_ended_challenge_stops_polling_data() {
        return [{ tag: "expired", status: "expired" }, { tag: "failed", status: "failed" }]
    }

    function test_ended_challenge_stops_polling(data) {
        const page = makePage()
        startWechat(page)
        storePlatform.setWechatStatus(page.zelWechatChallengeId, data.status)
        page.pollZelWechatLogin()
        compare(page.zelWechatLoginMessage, "二维码已失效，请重新获取")
        verify(!page.zelWechatLoginTimer.running)
        mouseClick(page.zelWechatLoginPopup.ensure().refreshButton)
        verify(page.zelWechatLoginTimer.running, "a fresh code polls again")
    }

    function test_qr_source() {
        const page = makePage()
        startWechat(page)
        const challenge = page.zelWechatChallengeId
        compare(String(page.zelWechatLoginPopup.ensure().qrImage.source),
                "image://qr/" + encodeURIComponent("zelmart-login:" + challenge))
        compare(page.zelWechatLoginPopup.ensure().qrImage.Accessible.name, "Zelmart微信登录二维码")
        keyClick(Qt.Key_Escape)
        tryCompare(page.zelWechatLoginPopup, "visible", false, 5000)
        verify(!page.zelWechatLoginTimer.running, "closing stops the polling")
    }
}
