import QtQuick
import QtTest
import MerloApp
import "../cashier/support"

PromptTestCase {
    id: testCase

    name: "LoginPage"
    when: windowShown
    visible: true
    width: 800
    height: 720

    Component {
        id: pageComponent

        LoginPage {
            anchors.fill: parent
        }
    }

    Component {
        id: sizedPageComponent

        LoginPage {}
    }

    function init() {
        AppPlatform.profile = "windows"
        loginController.reset()
        settingsController.reset()
        privacyConsentController.reset()
        accessibilityAnnouncer.reset()
        androidAccessibilityInput.reset()
    }

    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "LoginPage creates")
        return page
    }

    function test_fieldsFollowAndFeedController() {
        loginController.account = "demo"
        loginController.password = "secret"
        const page = makePage()
        compare(page.accountField.text, "demo")
        compare(page.passwordField.text, "secret")
        compare(page.accountField.Accessible.name, "用户名，demo")
        compare(page.passwordField.Accessible.name, "密码，已输入 6 个字符")
        page.accountField.forceActiveFocus()
        page.accountField.selectAll()
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Y)
        compare(loginController.account, "xy")
        loginController.account = "other"
        compare(page.accountField.text, "other")
    }

    function test_failureTexts_data() {
        return [
            { tag: "empty account", account: "", password: "pw", failure: "", message: "请输入账号和密码" },
            { tag: "blank account", account: "   ", password: "pw", failure: "", message: "请输入账号和密码" },
            { tag: "empty password", account: "demo", password: "", failure: "", message: "请输入账号和密码" },
            { tag: "refused", account: "demo", password: "pw", failure: "用户名或密码错误",
              message: "用户名或密码错误" },
            { tag: "locked", account: "demo", password: "pw", failure: "密码错误次数过多，请十分钟后再试",
              message: "密码错误次数过多，请十分钟后再试" }
        ]
    }

    // On the desktop a failure shows once, in the line under the form beside the keys that were
    // used, is heard once, and goes with the next edit.
    function test_failureTexts(data) {
        const page = makePage()
        loginController.account = data.account
        loginController.password = data.password
        loginController.nextLoginFailure = data.failure
        mouseClick(page.loginButton)
        compare(loginController.loginCalls, 1)
        compare(page.loginFeedbackMessage, data.message)
        verify(page.errorLine.visible)
        compare(page.errorLine.text, data.message)
        verify(!page.loginFeedbackBubble.visible, "no second copy in a bubble")
        tryCompare(accessibilityAnnouncer, "announcements", [data.message])
        page.passwordField.forceActiveFocus()
        keyClick(Qt.Key_X)
        verify(!page.errorLine.visible, "the next edit puts it away")
        wait(50)
        compare(accessibilityAnnouncer.announcements, [data.message])
    }

    // On a phone the bubble says it (the screen reader is put on it there) and the line waits for it.
    function test_phoneFailureShowsInTheBubble() {
        AppPlatform.profile = "android"
        const page = makePage()
        loginController.errorMessage = "用户名或密码错误"
        loginController.loginFailed("用户名或密码错误")
        verify(page.loginFeedbackBubble.visible)
        compare(page.loginFeedbackBubble.Accessible.role, Accessible.AlertMessage)
        compare(page.loginFeedbackBubble.Accessible.name, "登录失败，用户名或密码错误")
        verify(!page.errorLine.visible, "one copy at a time")
        tryCompare(accessibilityAnnouncer, "announcements", ["用户名或密码错误"])
        page.loginFeedbackTimer.stop()
        page.loginFeedbackBubble.visible = false
        verify(page.errorLine.visible, "the line keeps it once the bubble has gone")
    }

    function test_emptyFailureMessageIsIgnored() {
        const page = makePage()
        loginController.loginFailed("")
        verify(!page.loginFeedbackBubble.visible)
        wait(0)
        compare(accessibilityAnnouncer.announcements.length, 0)
    }

    function test_bubbleLastsAfterLatestFailureAndHidesOnLogin() {
        AppPlatform.profile = "android"
        const page = makePage()
        page.loginFeedbackDurationMs = 400
        loginController.loginFailed("用户名或密码错误")
        wait(250)
        loginController.loginFailed("用户已被停用")
        wait(250)
        verify(page.loginFeedbackBubble.visible, "a second failure extends the bubble")
        compare(page.loginFeedbackMessage, "用户已被停用")
        tryCompare(page.loginFeedbackBubble, "visible", false, 5000)

        loginController.loginFailed("登录失败")
        verify(page.loginFeedbackBubble.visible)
        loginController.authenticated = true
        verify(!page.loginFeedbackBubble.visible, "a login hides the bubble at once")
    }

    function test_successClearsErrorLine() {
        const page = makePage()
        loginController.loginFailed("x")
        loginController.errorMessage = "用户名或密码错误"
        verify(page.errorLine.visible)
        loginController.account = "demo"
        loginController.password = "pw"
        mouseClick(page.loginButton)
        verify(loginController.authenticated)
        verify(!page.errorLine.visible)
    }

    // A start-up notice is said by the login form that shows: in the error line and read out, once;
    // a hidden form leaves it alone, and a login's own answer takes its place.
    function test_startupNoticeSaidOnceByTheShownForm() {
        const notice = "本机加密密钥已损坏，需要重新登录"
        settingsController.startupNotice = notice
        const page = createTemporaryObject(pageComponent, testCase, { visible: false })
        verify(page !== null)
        compare(settingsController.startupNotice, notice, "a hidden form takes nothing")
        verify(!page.errorLine.visible)
        page.visible = true
        compare(settingsController.startupNotice, "")
        verify(page.errorLine.visible)
        compare(page.errorLine.text, notice)
        compare(page.errorLine.Accessible.name, notice)
        tryCompare(accessibilityAnnouncer, "announcements", [notice])
        page.visible = false
        page.visible = true
        const later = makePage()
        wait(0)
        verify(!later.errorLine.visible, "said once")
        compare(accessibilityAnnouncer.announcements, [notice])

        loginController.account = "demo"
        loginController.password = "pw"
        loginController.nextLoginFailure = "用户名或密码错误"
        mouseClick(page.loginButton)
        compare(page.errorLine.text, "用户名或密码错误")
        loginController.errorMessage = ""
        verify(!page.errorLine.visible, "the notice does not come back")
    }

    function test_busyState() {
        const page = makePage()
        compare(page.loginButton.text, "登录")
        loginController.busy = true
        compare(page.loginButton.text, "登录中")
        compare(page.loginButton.Accessible.name, "登录")
        verify(!page.loginButton.enabled)
        verify(!page.accountField.readOnly, "fields stay editable")
        verify(!page.passwordField.readOnly)
        verify(!page.ensureLicenseConfirmDialog().acceptButton.enabled)
        loginController.busy = false
        compare(page.loginButton.text, "登录")
        verify(page.loginButton.enabled)
        verify(page.licenseConfirmDialog.acceptButton.enabled)
    }

    function test_rememberOptions_data() {
        return [
            { tag: "account by click", box: "account", key: 0, account: true, password: false },
            { tag: "account by space", box: "account", key: Qt.Key_Space, account: true, password: false },
            { tag: "password by return couples account", box: "password", key: Qt.Key_Return, account: true,
              password: true },
            { tag: "password by enter", box: "password", key: Qt.Key_Enter, account: true, password: true },
            { tag: "untick account drops password", box: "account", key: Qt.Key_Space, startAccount: true,
              startPassword: true, account: false, password: false }
        ]
    }

    function test_rememberOptions(data) {
        loginController.rememberAccount = data.startAccount === true
        loginController.rememberPassword = data.startPassword === true
        const page = makePage()
        const box = data.box === "account" ? page.rememberAccountCheck : page.rememberPasswordCheck
        if (data.key === 0) {
            mouseClick(box)
        } else {
            box.forceActiveFocus()
            keyClick(data.key)
        }
        compare(loginController.rememberAccount, data.account)
        compare(loginController.rememberPassword, data.password)
        compare(page.rememberAccountCheck.checked, data.account)
        compare(page.rememberPasswordCheck.checked, data.password)
        compare(page.rememberAccountCheck.Accessible.name, "记住账号" + (data.account ? "，已勾选" : "，未勾选"))
        compare(page.rememberPasswordCheck.Accessible.name, "记住密码" + (data.password ? "，已勾选" : "，未勾选"))
    }

    function test_consentGateThenAccept() {
        privacyConsentController.licenseAccepted = false
        const page = makePage()
        compare(page.licenseAcceptedCheck.Accessible.name, "同意NorvalyTillmoro使用许可协议，未勾选")
        loginController.account = "demo"
        loginController.password = "pw"
        page.passwordField.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(loginController.loginCalls, 0, "no login without consent")
        tryCompare(page.licenseConfirmDialog, "opened", true)
        tryVerify(function () { return page.licenseConfirmDialog.titleItem.activeFocus })
        compare(accessibilityAnnouncer.last(), "使用许可协议确认。您确认同意NorvalyTillmoro使用许可协议吗？")
        mouseClick(page.licenseConfirmDialog.acceptButton)
        compare(privacyConsentController.acceptCalls, 1)
        compare(loginController.loginCalls, 1)
        compare(loginController.loginArguments[0].account, "demo")
        compare(loginController.loginArguments[0].password, "pw")
        tryCompare(page.licenseConfirmDialog, "visible", false)
        compare(page.licenseAcceptedCheck.Accessible.name, "同意NorvalyTillmoro使用许可协议，已勾选")
    }

    function test_consentRefusal_data() {
        return [ { tag: "refuse button", escape: false }, { tag: "escape", escape: true } ]
    }

    function test_consentRefusal(data) {
        privacyConsentController.licenseAccepted = false
        const page = makePage()
        loginController.account = "demo"
        loginController.password = "pw"
        page.submitLogin()
        tryCompare(page.licenseConfirmDialog, "opened", true)
        if (data.escape) {
            tryVerify(function () { return page.licenseConfirmDialog.titleItem.activeFocus })
            keyClick(Qt.Key_Escape)
        } else {
            mouseClick(page.licenseConfirmDialog.refuseButton)
        }
        tryCompare(page.licenseConfirmDialog, "visible", false)
        compare(loginController.loginCalls, 0)
        compare(privacyConsentController.licenseAccepted, false)
        compare(page.accountField.text, "demo")
        compare(page.passwordField.text, "pw")
    }

    function test_withdrawnConsentAsksAgain() {
        const page = makePage()
        page.licenseAcceptedCheck.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(privacyConsentController.licenseAccepted, false)
        verify(!page.licenseAcceptedCheck.checked)
        loginController.account = "demo"
        loginController.password = "pw"
        mouseClick(page.loginButton)
        compare(loginController.loginCalls, 0)
        tryCompare(page.licenseConfirmDialog, "opened", true)
    }

    function test_keyboardLogin() {
        const page = makePage()
        page.accountField.forceActiveFocus()
        keyClick(Qt.Key_D)
        keyClick(Qt.Key_E)
        keyClick(Qt.Key_Return)
        compare(loginController.account, "de")
        verify(page.passwordField.activeFocus, "Return moves to the password")
        keyClick(Qt.Key_P)
        keyClick(Qt.Key_W)
        keyClick(Qt.Key_Enter, Qt.KeypadModifier)
        compare(loginController.loginCalls, 1)
        compare(loginController.loginArguments[0].account, "de")
        compare(loginController.loginArguments[0].password, "pw")
        verify(loginController.authenticated)
        compare(privacyConsentController.sdkStartCalls, 1)
    }

    function test_mobileReturnDoesNothing() {
        AppPlatform.profile = "ios"
        const page = makePage()
        loginController.account = "demo"
        loginController.password = "pw"
        page.passwordField.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(loginController.loginCalls, 0)
    }

    // On Android the page lays native inputs over its fields: what is typed there reaches the
    // controller, and Enter in the account moves on to the password input.
    function test_androidNativeInputsFeedController() {
        AppPlatform.profile = "android"
        loginController.account = "demo"
        const page = makePage()
        tryVerify(function () { return page.nativeInputs.active })
        compare(androidAccessibilityInput.nativeTextInputValue("loginAccount"), "demo", "the input starts from the account")
        compare(page.accountField.opacity, 0, "the native input covers the field")
        verify(page.passwordField.readOnly)
        androidAccessibilityInput.setValue("loginAccount", "cashier1")
        androidAccessibilityInput.setValue("loginPassword", "pw")
        tryCompare(loginController, "account", "cashier1")
        tryCompare(loginController, "password", "pw")
        androidAccessibilityInput.submit("loginAccount")
        tryVerify(function () { return androidAccessibilityInput.callsNamed("focus").length > 0 })
        compare(androidAccessibilityInput.callsNamed("focus")[0].args[0], "loginPassword")
        compare(loginController.loginCalls, 0)
    }

    function test_androidPasswordEnter_data() {
        return [
            { tag: "idle", busy: false, logins: 1 },
            { tag: "login running", busy: true, logins: 0 }
        ]
    }

    // Enter in the native password input logs in with what was typed, unless a login runs.
    function test_androidPasswordEnter(data) {
        AppPlatform.profile = "android"
        const page = makePage()
        tryVerify(function () { return page.nativeInputs.active })
        loginController.busy = data.busy
        androidAccessibilityInput.setValue("loginAccount", "cashier1")
        androidAccessibilityInput.setValue("loginPassword", "pw")
        androidAccessibilityInput.submit("loginPassword")
        // The password is read in the same pass that looks at the submit count.
        tryCompare(loginController, "password", "pw")
        compare(loginController.loginCalls, data.logins)
        if (data.logins > 0) {
            compare(loginController.loginArguments[0].account, "cashier1")
            compare(loginController.loginArguments[0].password, "pw")
        }
    }

    // The screen-reader touch mode follows what the Android side reports.
    function test_androidTouchModeFollowsBridge() {
        AppPlatform.profile = "android"
        const page = makePage()
        verify(!page.liveScreenReaderTouchMode)
        androidAccessibilityInput.touchModeActive = true
        tryCompare(page, "liveScreenReaderTouchMode", true)
        androidAccessibilityInput.touchModeActive = false
        tryCompare(page, "liveScreenReaderTouchMode", false)
    }

    function test_tabOrder() {
        const page = makePage()
        const order = [page.accountField, page.passwordField, page.rememberAccountCheck, page.rememberPasswordCheck,
                       page.licenseAcceptedCheck, page.licenseText, page.loginButton]
        order[0].forceActiveFocus()
        for (let i = 1; i < order.length; ++i) {
            keyClick(Qt.Key_Tab)
            verify(order[i].activeFocus, "step " + i)
        }
    }

    function test_consentTextOpensAgreement_data() {
        return [
            { tag: "space", key: Qt.Key_Space },
            { tag: "return", key: Qt.Key_Return },
            { tag: "enter", key: Qt.Key_Enter }
        ]
    }

    function test_consentTextOpensAgreement(data) {
        const page = makePage()
        page.licenseText.forceActiveFocus()
        keyClick(data.key)
        tryCompare(page.licenseAgreementPopup, "opened", true)
        tryVerify(function () { return page.licenseAgreementPopup.titleItem.activeFocus })
        compare(accessibilityAnnouncer.last(), "NorvalyTillmoro使用许可协议")
        compare(loginController.loginCalls, 0, "the key goes no further")
        keyClick(Qt.Key_Escape)
        tryCompare(page.licenseAgreementPopup, "visible", false)
    }

    function test_agreementOverConsentDialog() {
        privacyConsentController.licenseAccepted = false
        const page = makePage()
        page.submitLogin()
        tryCompare(page.licenseConfirmDialog, "opened", true)
        page.licenseConfirmDialog.linkItem.forceActiveFocus()
        keyClick(Qt.Key_Space)
        tryCompare(page.licenseAgreementPopup, "opened", true)
        mouseClick(page.licenseAgreementPopup.acceptButton)
        compare(privacyConsentController.licenseAccepted, true)
        tryCompare(page.licenseAgreementPopup, "visible", false)
        verify(page.licenseConfirmDialog.visible, "the consent dialog stays under the agreement")
        compare(loginController.loginCalls, 0)
    }

    function test_theme_data() {
        return [
            { tag: "light", mode: "light", background: "#f6f8fb", surface: "#ffffff", text: "#172033",
              logo: "qrc:/brand/logo-horizontal.png" },
            { tag: "system stays light", mode: "system", systemDark: true, background: "#f6f8fb",
              surface: "#ffffff", text: "#172033", logo: "qrc:/brand/logo-horizontal.png" },
            { tag: "dark", mode: "dark", background: "#111827", surface: "#1f2937", text: "#f9fafb",
              logo: "qrc:/brand/logo-horizontal-dark-transparent.png" }
        ]
    }

    function test_theme(data) {
        const page = makePage()
        settingsController.systemDarkMode = data.systemDark === true
        settingsController.themeMode = data.mode
        compare(String(page.backgroundColor), data.background)
        compare(String(page.surfaceColor), data.surface)
        compare(String(page.primaryTextColor), data.text)
        compare(String(page.accountField.fieldBackgroundColor), data.surface)
        compare(String(page.accountField.textColor), data.text)
        let found = false
        for (let i = 0; i < page.children.length; ++i) {
            const column = page.children[i]
            for (let j = 0; column.children && j < column.children.length; ++j) {
                const item = column.children[j]
                if (item.source !== undefined && String(item.source).indexOf("logo-horizontal") >= 0) {
                    compare(String(item.source), data.logo)
                    compare(item.status, Image.Ready)
                    found = true
                }
            }
        }
        verify(found, "logo image present")
    }

    function rectIn(item, page) {
        const p = item.mapToItem(page, 0, 0)
        return { x: p.x, y: p.y, width: item.width, height: item.height }
    }

    function test_errorKeepsLogoVisibleAndFormStill_data() {
        return [
            { tag: "1280x720", width: 1280, height: 720 },
            { tag: "smallest window", width: 960, height: 640 },
            { tag: "narrow", width: 800, height: 720 },
            // An 800 x 600 screen under a window manager: its title bar and borders take their share.
            { tag: "800x600 screen", width: 798, height: 570 }
        ]
    }

    function test_errorKeepsLogoVisibleAndFormStill(data) {
        const page = createTemporaryObject(sizedPageComponent, testCase, { width: data.width, height: data.height })
        verify(page !== null)
        const before = [page.logo, page.accountField, page.loginButton].map(function (item) {
            return rectIn(item, page)
        })
        loginController.account = "demo"
        loginController.password = "pw"
        loginController.nextLoginFailure = "用户名或密码错误"
        page.submitLogin()
        verify(!page.loginFeedbackBubble.visible)
        verify(page.errorLine.visible)
        wait(0)
        const after = [page.logo, page.accountField, page.loginButton].map(function (item) {
            return rectIn(item, page)
        })
        compare(after, before, "the form stays where it was")
        const line = rectIn(page.errorLine, page)
        verify(line.y >= after[1].y + after[1].height && line.y + line.height <= after[2].y,
               "the line sits in the form above the button: " + JSON.stringify([line, after[1], after[2]]))
        const button = after[2]
        verify(button.y + button.height <= data.height, "the form fits the window")
    }

    // The slogan mixes Chinese and Latin letters; both come from one family in one weight.
    function test_sloganUsesOneFont() {
        const page = makePage()
        verify(AppTheme.displayFontFamily.length > 0, "a family with Chinese and Latin letters is installed")
        compare(page.slogan.font.family, AppTheme.displayFontFamily)
        compare(page.slogan.fontInfo.family, AppTheme.displayFontFamily)
        compare(page.slogan.font.weight, Font.DemiBold)
    }

    function test_agreementScrollsByKeysAndWheel_data() {
        return [
            { tag: "from the consent text" },
            { tag: "from the consent dialog", viaDialog: true }
        ]
    }

    function test_agreementScrollsByKeysAndWheel(data) {
        let agreement = "NorvalyTillmoro使用许可协议"
        for (let i = 1; i <= 120; ++i)
            agreement += "\n\n第" + i + "条 测试文本，测试文本，测试文本。"
        privacyConsentController.licenseText = agreement
        privacyConsentController.licenseAccepted = data.viaDialog !== true
        const page = makePage()
        if (data.viaDialog) {
            page.submitLogin()
            tryCompare(page.licenseConfirmDialog, "opened", true)
            page.licenseConfirmDialog.linkItem.forceActiveFocus()
            keyClick(Qt.Key_Space)
        } else {
            page.licenseText.forceActiveFocus()
            keyClick(Qt.Key_Space)
        }
        const popup = page.licenseAgreementPopup
        tryCompare(popup, "opened", true)
        tryVerify(function () { return popup.titleItem.activeFocus })
        const flick = popup.textView.contentItem
        verify(flick.contentHeight > flick.height * 3, "the text is longer than the view")
        compare(flick.contentY, 0)

        keyClick(Qt.Key_Down)
        const line = flick.contentY
        verify(line > 0, "Down scrolls")
        keyClick(Qt.Key_PageDown)
        verify(flick.contentY > line + flick.height / 2, "Page Down scrolls by a page")
        const paged = flick.contentY
        keyClick(Qt.Key_Up)
        verify(flick.contentY < paged, "Up scrolls back")
        keyClick(Qt.Key_PageUp)
        compare(flick.contentY, 0)
        keyClick(Qt.Key_PageUp)
        compare(flick.contentY, 0, "stops at the top")
        // The buttons leave the keys to the text as well.
        popup.acceptButton.forceActiveFocus()
        keyClick(Qt.Key_PageDown)
        verify(flick.contentY > 0)
        for (let i = 0; i < 100; ++i)
            keyClick(Qt.Key_PageDown)
        const bottom = flick.contentHeight - flick.height
        verify(Math.abs(flick.contentY - bottom) < 1, "stops at the bottom: " + flick.contentY + " of " + bottom)

        keyClick(Qt.Key_PageUp)
        const beforeWheel = flick.contentY
        mouseWheel(popup.textView, popup.textView.width / 2, popup.textView.height / 2, 0, -120)
        tryVerify(function () { return flick.contentY > beforeWheel }, 2000, "the wheel scrolls down")
        verify(popup.visible)
    }
}
