import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import MerloApp

// The login screen. It edits the fields and options that live in
// `loginController` and the consent of `privacyConsentController`, starts the
// login and turns failures into a bubble, an error line and an announcement.
// It validates nothing itself: the controller does.
Item {
    id: page

    property bool androidNativePlatform: AppPlatform.android
    property bool iosPlatform: AppPlatform.ios
    property bool mobilePlatform: androidNativePlatform || iosPlatform

    // What the program publishes to the root context. These are the screen's only reads of
    // those names; everything else, here and in the screen's parts, goes through them.
    // qmllint disable unqualified
    readonly property var login: typeof loginController !== "undefined" && loginController ? loginController : null
    readonly property var privacyConsent: typeof privacyConsentController !== "undefined" && privacyConsentController
                                          ? privacyConsentController : null
    readonly property var settings: typeof settingsController !== "undefined" && settingsController
                                    ? settingsController : null
    readonly property var announcer: typeof accessibilityAnnouncer !== "undefined" && accessibilityAnnouncer
                                     ? accessibilityAnnouncer : null
    readonly property bool screenReaderTouchModePublished: typeof screenReaderTouchMode !== "undefined"
                                                           && screenReaderTouchMode === true
    // qmllint enable unqualified

    readonly property bool hasLoginController: login !== null
    readonly property bool hasPrivacyConsentController: privacyConsent !== null
    readonly property bool darkMode: settings !== null && settings.themeMode === "dark"
    readonly property var shellPalette: AppTheme.shellPalette(darkMode ? "dark" : "light")
    readonly property color backgroundColor: shellPalette.backgroundColor
    readonly property color surfaceColor: shellPalette.surfaceColor
    readonly property color primaryTextColor: shellPalette.primaryTextColor
    readonly property color secondaryTextColor: shellPalette.secondaryTextColor
    readonly property color fieldBorderColor: shellPalette.fieldBorderColor
    readonly property color placeholderColor: shellPalette.placeholderColor

    readonly property bool busy: hasLoginController && login.busy === true
    readonly property string errorMessage: hasLoginController && login.errorMessage ? String(login.errorMessage) : ""
    // Without the consent controller no consent can be given or kept, so none counts as given.
    readonly property bool licenseAccepted: hasPrivacyConsentController && privacyConsent.licenseAccepted === true
    property string loginFeedbackMessage: ""
    // A failure shows in one place: the line under the form on the desktop, next to the keys that
    // were used; the bubble on a phone (the screen reader is put on it there), the line after it.
    readonly property bool usesFeedbackBubble: mobilePlatform
    // The next edit or login attempt puts the last failure's line away.
    property bool loginErrorDismissed: false
    // A start-up notice (a damaged settings file or encryption key) is said once, by the first page
    // that shows: here in the error line, until a login answers.
    property string startupNotice: ""
    readonly property string formMessage: errorMessage.length > 0 && !loginErrorDismissed ? errorMessage : startupNotice
    property int loginFeedbackDurationMs: 3200
    property bool nativeLoginPageReady: false
    // Kept current by the native inputs on Android.
    property alias liveScreenReaderTouchMode: nativeInputs.touchMode

    readonly property alias accountField: accountField
    readonly property alias passwordField: passwordField
    readonly property alias rememberAccountCheck: rememberAccountCheck
    readonly property alias rememberPasswordCheck: rememberPasswordCheck
    readonly property alias licenseAcceptedCheck: licenseAcceptedCheck
    readonly property alias licenseText: licenseTextLabel
    readonly property alias errorLine: errorLine
    readonly property alias logo: logo
    readonly property alias slogan: slogan
    readonly property alias loginButton: loginButton
    readonly property alias loginFeedbackBubble: loginFeedbackBubble
    readonly property alias loginFeedbackTimer: loginFeedbackTimer
    // The two consent popups are made the first time they open, not with the screen.
    readonly property alias licenseConfirmDialog: made.licenseConfirmDialog
    readonly property alias licenseAgreementPopup: made.licenseAgreementPopup
    readonly property alias nativeInputs: nativeInputs

    function announce(text) {
        if (text.length > 0 && announcer)
            announcer.announce(text)
    }

    // A consent popup made from its file the first time it opens, so the screen's own start
    // loads none of its types; it follows the screen's colours as a declared one would.
    function makePopup(file, bindings) {
        const component = Qt.createComponent(file)
        const popup = component.createObject(page, { parent: page })
        if (!popup) {
            console.warn("Login popup unavailable:", file, component.errorString())
            return null
        }
        const shared = {
            darkMode: function () { return page.darkMode },
            surfaceColor: function () { return page.surfaceColor },
            fieldBorderColor: function () { return page.fieldBorderColor },
            primaryTextColor: function () { return page.primaryTextColor },
            secondaryTextColor: function () { return page.secondaryTextColor }
        }
        for (const name in shared)
            popup[name] = Qt.binding(shared[name])
        for (const other in bindings)
            popup[other] = Qt.binding(bindings[other])
        return popup
    }

    function ensureLicenseConfirmDialog() {
        if (made.licenseConfirmDialog)
            return made.licenseConfirmDialog
        const dialog = makePopup("login/LicenseConfirmDialog.qml", {
            // A modal popup under the agreement would swallow the wheel meant for the agreement's text.
            modal: function () { return !(page.licenseAgreementPopup && page.licenseAgreementPopup.visible) },
            busy: function () { return page.busy }
        })
        dialog.agreementRequested.connect(function () { page.openLicenseAgreement() })
        dialog.acceptRequested.connect(function () { page.acceptLicenseAndLogin() })
        made.licenseConfirmDialog = dialog
        return dialog
    }

    function ensureLicenseAgreementPopup() {
        if (made.licenseAgreementPopup)
            return made.licenseAgreementPopup
        const popup = makePopup("login/LicenseAgreementPopup.qml", {
            licenseText: function () {
                return page.hasPrivacyConsentController ? String(page.privacyConsent.licenseText) : ""
            }
        })
        popup.acceptRequested.connect(function () {
            if (page.hasPrivacyConsentController)
                page.privacyConsent.acceptLicense()
        })
        made.licenseAgreementPopup = popup
        return popup
    }

    function submitLogin() {
        loginErrorDismissed = true
        syncNativeLoginInputs()
        if (!licenseAccepted) {
            const dialog = ensureLicenseConfirmDialog()
            dialog.open()
            Qt.callLater(function () {
                dialog.titleItem.forceActiveFocus(Qt.OtherFocusReason)
                page.announce(dialog.spokenIntroduction)
            })
            return
        }
        privacyConsent.ensureCompliantAndroidSdksStarted()
        logIn()
    }

    // A login lands on the cashier page, built inside the call: a screen reader is told nothing of
    // its hundreds of objects until the page's first focus, which it then hears at once.
    function logIn() {
        if (!hasLoginController)
            return
        if (announcer)
            announcer.holdUntilFocus()
        if (!login.login() && announcer)
            announcer.releaseHold()
    }

    function acceptLicenseAndLogin() {
        if (hasPrivacyConsentController)
            privacyConsent.acceptLicense()
        if (licenseConfirmDialog)
            licenseConfirmDialog.close()
        syncNativeLoginInputs()
        logIn()
    }

    function openLicenseAgreement() {
        const popup = ensureLicenseAgreementPopup()
        popup.open()
        Qt.callLater(function () {
            popup.titleItem.forceActiveFocus(Qt.OtherFocusReason)
            page.announce(popup.titleItem.text)
        })
    }

    function showLoginFeedback(message) {
        const text = message === undefined || message === null ? "" : String(message)
        if (text.length === 0)
            return
        loginFeedbackMessage = text
        loginErrorDismissed = false
        if (!usesFeedbackBubble) {
            Qt.callLater(function () { page.announce(text) })
            return
        }
        loginFeedbackBubble.visible = true
        loginFeedbackTimer.restart()
        Qt.callLater(function () {
            if (!loginFeedbackBubble.visible)
                return
            if (page.androidNativePlatform && page.liveScreenReaderTouchMode)
                loginFeedbackBubble.forceActiveFocus(Qt.OtherFocusReason)
            page.announce(text)
        })
    }

    function takeStartupNotice() {
        if (!visible || !settings || typeof settings.takeStartupNotice !== "function")
            return
        const text = String(settings.takeStartupNotice() || "")
        if (text.length === 0)
            return
        startupNotice = text
        Qt.callLater(function () { page.announce(text) })
    }

    function showKeyboardForField(field) {
        field.editingActivated = true
        field.forceActiveFocus(Qt.MouseFocusReason)
        AppPlatform.inputMethod.reset()
        nativeInputs.forceAsciiKeyboard()
        Qt.callLater(function () {
            nativeInputs.forceAsciiKeyboard()
            if (field.activeFocus)
                AppPlatform.inputMethod.show()
            Qt.callLater(nativeInputs.forceAsciiKeyboard)
        })
    }

    function activateAccountField() {
        if (nativeInputs.supported()) {
            nativeInputs.update()
            nativeInputs.focusInput("loginAccount")
        } else {
            showKeyboardForField(accountField)
        }
    }

    function activatePasswordField() {
        if (nativeInputs.supported()) {
            nativeInputs.update()
            nativeInputs.focusInput("loginPassword")
        } else {
            showKeyboardForField(passwordField)
        }
    }

    // Typing starts in the account field: keys typed while nothing has the focus would be lost.
    // Mobile platforms leave the focus alone, as it would raise the on-screen keyboard.
    function focusAccountField() {
        if (!mobilePlatform && visible)
            accountField.forceActiveFocus(Qt.OtherFocusReason)
    }

    function syncNativeLoginInputs() {
        nativeInputs.sync()
    }

    function toggleRememberAccount() {
        if (hasLoginController)
            login.rememberAccount = !login.rememberAccount
    }

    function toggleRememberPassword() {
        if (hasLoginController)
            login.rememberPassword = !login.rememberPassword
    }

    function toggleLicenseAccepted() {
        if (hasPrivacyConsentController)
            privacyConsent.licenseAccepted = !privacyConsent.licenseAccepted
    }

    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("登录")

    Component.onCompleted: {
        nativeLoginPageReady = true
        nativeInputs.requestUpdate()
        focusAccountField()
        takeStartupNotice()
    }
    onVisibleChanged: {
        if (visible) {
            nativeInputs.requestUpdate()
            focusAccountField()
            takeStartupNotice()
        } else {
            nativeInputs.hide()
        }
    }
    onWidthChanged: nativeInputs.requestUpdate()
    onHeightChanged: nativeInputs.requestUpdate()

    Connections {
        target: page.login
        ignoreUnknownSignals: true

        function onLoginFailed(message) {
            page.startupNotice = ""
            page.showLoginFeedback(message)
        }

        function onAccountChanged() { page.loginErrorDismissed = true }
        function onPasswordChanged() { page.loginErrorDismissed = true }

        function onAuthenticatedChanged() {
            if (page.login.authenticated) {
                page.startupNotice = ""
                loginFeedbackTimer.stop()
                loginFeedbackBubble.visible = false
                nativeInputs.hide()
            } else {
                nativeInputs.requestUpdate()
            }
        }
    }

    LoginNativeInputs {
        id: nativeInputs

        accountField: accountField
        passwordField: passwordField
        login: page.login
        ready: page.nativeLoginPageReady
        touchMode: page.androidNativePlatform && page.screenReaderTouchModePublished
        publishedTouchMode: page.screenReaderTouchModePublished
        onAccountSubmitted: page.activatePasswordField()
        onPasswordSubmitted: page.submitLogin()
    }

    Rectangle {
        anchors.fill: parent
        color: page.backgroundColor
    }

    // The alert bubble has its own band above the form, so it never covers the logo.
    readonly property real feedbackBubbleTop: Math.max(24, page.height * 0.08)
    readonly property int feedbackBubbleMinHeight: 52

    ColumnLayout {
        id: column

        width: Math.min(page.width - 48, 420)
        anchors.horizontalCenter: parent.horizontalCenter
        // A little above the middle, below the bubble's band where the bubble is used, and with its
        // button inside a short window (an 800 x 600 screen under a window manager).
        y: Math.max(page.usesFeedbackBubble ? page.feedbackBubbleTop + page.feedbackBubbleMinHeight + 16 : 16,
                    Math.min(Math.round((page.height - height) / 2) - 36, page.height - height - 16))
        spacing: 18

        Image {
            id: logo

            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(360, column.width * 0.9)
            Layout.preferredHeight: Layout.preferredWidth * 0.253
            source: page.darkMode ? "qrc:/brand/logo-horizontal-dark-transparent.png" : "qrc:/brand/logo-horizontal.png"
            fillMode: Image.PreserveAspectFit
            mipmap: true
            Accessible.ignored: true
        }

        Label {
            id: slogan

            Layout.fillWidth: true
            text: qsTr("收款就用Tillmoro")
            font.pixelSize: 28
            font.weight: Font.DemiBold
            color: AppTheme.primary
            // One family for the Chinese and the Latin letters; else each script falls back apart.
            font.family: AppTheme.displayFontFamily
            horizontalAlignment: Text.AlignHCenter
            renderType: Text.NativeRendering
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        LoginTextField {
            id: accountField

            text: page.hasLoginController ? page.login.account : ""
            placeholderText: qsTr("输入用户名")
            accessibleLabel: qsTr("用户名")
            readOnly: nativeInputs.active || (page.liveScreenReaderTouchMode && !editingActivated)
            opacity: nativeInputs.active ? 0 : 1
            Accessible.ignored: nativeInputs.active
            textColor: page.primaryTextColor
            fieldPlaceholderColor: page.placeholderColor
            fieldBackgroundColor: page.surfaceColor
            fieldBorderColor: page.fieldBorderColor
            focusBackdrop: page.backgroundColor
            Accessible.onPressAction: page.activateAccountField()
            onTextEdited: {
                if (page.hasLoginController)
                    page.login.account = text
            }
            onAccepted: {
                if (page.mobilePlatform)
                    return
                if (page.hasLoginController)
                    page.login.account = text
                passwordField.forceActiveFocus(Qt.TabFocusReason)
            }
            onPressed: {
                if (page.liveScreenReaderTouchMode && !editingActivated)
                    page.activateAccountField()
            }
            onActiveFocusChanged: nativeInputs.fieldFocusChanged(accountField)
            onXChanged: nativeInputs.requestUpdate()
            onYChanged: nativeInputs.requestUpdate()
            onWidthChanged: nativeInputs.requestUpdate()
            onHeightChanged: nativeInputs.requestUpdate()
        }

        LoginTextField {
            id: passwordField

            text: page.hasLoginController ? page.login.password : ""
            placeholderText: qsTr("输入密码")
            accessibleLabel: qsTr("密码")
            echoMode: TextInput.Password
            readOnly: nativeInputs.active || (page.liveScreenReaderTouchMode && !editingActivated)
            opacity: nativeInputs.active ? 0 : 1
            Accessible.ignored: nativeInputs.active
            textColor: page.primaryTextColor
            fieldPlaceholderColor: page.placeholderColor
            fieldBackgroundColor: page.surfaceColor
            fieldBorderColor: page.fieldBorderColor
            focusBackdrop: page.backgroundColor
            Accessible.onPressAction: page.activatePasswordField()
            onTextEdited: {
                if (page.hasLoginController)
                    page.login.password = text
            }
            onAccepted: {
                if (page.mobilePlatform)
                    return
                if (page.hasLoginController)
                    page.login.password = text
                page.submitLogin()
            }
            onPressed: {
                if (page.liveScreenReaderTouchMode && !editingActivated)
                    page.activatePasswordField()
            }
            onActiveFocusChanged: nativeInputs.fieldFocusChanged(passwordField)
            onXChanged: nativeInputs.requestUpdate()
            onYChanged: nativeInputs.requestUpdate()
            onWidthChanged: nativeInputs.requestUpdate()
            onHeightChanged: nativeInputs.requestUpdate()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 18

            LoginRememberCheckBox {
                id: rememberAccountCheck

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("记住账号")
                checked: page.hasLoginController && page.login.rememberAccount === true
                surfaceColor: page.surfaceColor
                fieldBorderColor: page.fieldBorderColor
                secondaryTextColor: page.secondaryTextColor
                onUserActivated: page.toggleRememberAccount()
            }
            LoginRememberCheckBox {
                id: rememberPasswordCheck

                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("记住密码")
                checked: page.hasLoginController && page.login.rememberPassword === true
                surfaceColor: page.surfaceColor
                fieldBorderColor: page.fieldBorderColor
                secondaryTextColor: page.secondaryTextColor
                onUserActivated: page.toggleRememberPassword()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            LoginConsentCheckBox {
                id: licenseAcceptedCheck

                Layout.alignment: Qt.AlignTop
                checked: page.licenseAccepted
                surfaceColor: page.surfaceColor
                fieldBorderColor: page.fieldBorderColor
                onUserActivated: page.toggleLicenseAccepted()
            }
            LinkText {
                id: licenseTextLabel

                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: qsTr("我已阅读并接受") + "<a href=\"license\">" + qsTr("《NorvalyTillmoro使用许可协议》") + "</a>"
                font.pixelSize: 14
                color: page.secondaryTextColor
                linkColor: AppTheme.primary
                focusBackdrop: page.backgroundColor
                accessibleName: qsTr("我已阅读并接受NorvalyTillmoro使用许可协议，点击查看协议")
                onTriggered: page.openLicenseAgreement()
                onLinkActivated: page.openLicenseAgreement()
            }
        }

        // The error line keeps its place while empty, so the form does not move when it appears.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(errorMetrics.height, errorLine.visible ? errorLine.implicitHeight : 0)

            FontMetrics {
                id: errorMetrics

                font: errorLine.font
            }

            Label {
                id: errorLine

                width: parent.width
                visible: page.formMessage.length > 0 && !loginFeedbackBubble.visible
                text: page.formMessage
                color: AppTheme.danger
                font.pixelSize: 16
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        PrimaryButton {
            id: loginButton

            Layout.fillWidth: true
            text: page.busy ? qsTr("登录中") : qsTr("登录")
            accessibleName: qsTr("登录")
            focusBackdrop: page.backgroundColor
            enabled: !page.busy
            onClicked: page.submitLogin()
        }
    }

    Rectangle {
        id: loginFeedbackBubble

        z: 20
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        y: page.feedbackBubbleTop
        width: Math.min(page.width - 48, 420)
        height: Math.max(page.feedbackBubbleMinHeight, feedbackLabel.implicitHeight + 24)
        radius: AppTheme.radius
        border.width: 1
        border.color: AppTheme.danger
        color: page.darkMode ? "#3b1f1f" : "#fff4ed"
        clip: true
        activeFocusOnTab: activeFocus || visible
        Accessible.role: Accessible.AlertMessage
        Accessible.name: qsTr("登录失败，") + page.loginFeedbackMessage
        Accessible.focusable: visible

        Label {
            id: feedbackLabel

            anchors.fill: parent
            anchors.margins: 12
            text: page.loginFeedbackMessage
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: page.darkMode ? "#fecaca" : AppTheme.danger
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }

        FocusRing {
            inside: true
            backdrop: loginFeedbackBubble.color
            ownerRadius: AppTheme.radius
        }
    }

    Timer {
        id: loginFeedbackTimer

        interval: page.loginFeedbackDurationMs
        onTriggered: loginFeedbackBubble.visible = false
    }

    // The consent popups once made; typed by their Templates base, so their own types load only then.
    QtObject {
        id: made

        property T.Popup licenseConfirmDialog: null
        property T.Popup licenseAgreementPopup: null
    }
}
