import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import MerloApp
import "window/DesktopNotices.js" as DesktopNotices
import "components/UnknownOutcomes.js" as UnknownOutcomes

// Root window of the station: login screen or cashier page, consent at start,
// close to the tray, the tray menu, one exit path, and the functions that native
// code calls by name.
//
// Controllers are the root-context objects the program publishes
// (`loginController`, `settingsController`, `privacyConsentController`, ...);
// the window reads those names in one group below and reaches them through it.
// Every read is guarded so the window also loads without them. The QML tests
// publish scripted fakes under the same names.
//
// The window's first frame shows the login screen alone: the cashier page, the
// dialogs, the tray icon and the desktop floating window are made when they are
// first needed and then kept.
ApplicationWindow {
    id: window

    // The program is quitting: closing passes, the tray icon goes, nothing shows the window again.
    property bool closeAllowed: false
    property bool startupAutoMinimizeHandled: false
    // When a restore of a hidden or minimised window was asked for; 0 when none is pending.
    property double restoreRequestedAt: 0
    property bool androidNativePlatform: AppPlatform.android
    property bool iosPlatform: AppPlatform.ios
    property bool macOSPlatform: AppPlatform.macos
    property bool mobilePlatform: androidNativePlatform || iosPlatform
    property bool androidLoginRequested: false
    // The host of the legal pages is a deployment value the program may publish.
    property string legalPagesBaseUrl: legalPagesHost.length > 0 ? legalPagesHost.replace(/\/+$/, "")
                                                                 : "https://www.norvaly.invalid"
    property string licenseAgreementUrl: legalPagesBaseUrl + "/jglszzq-neijdbx-license-privacy.html"
    property string privacyStatementUrl: legalPagesBaseUrl + "/jglszzq-neijdbx-privacy-policy.html"
    property var nativeMenuBar: null

    property int userInfoSyncDelayMs: 1500
    property int startupAutoMinimizeDelayMs: 5000
    // Tests replace the final step of quitting; the program always leaves through Qt.quit().
    property var applicationQuitHandler: null
    // Tests replace the browser; the program opens legal pages with the system's browser.
    property var externalUrlOpener: null
    // The cashier page type; tests hand in a recording stand-in. Without one the window
    // loads the station's page from its file, so none of the page's types load before it shows.
    property Component cashierPageComponent: null
    // The page is made the first time it is shown (a login, or a session restored at start)
    // and kept from then on: a logout only hides it.
    property bool cashierPageCreated: false
    // The login screen likewise: made when first shown, kept through the sessions after.
    property bool loginPageCreated: false
    // The start-up prompt ended before the page existed; the page is told once it is made.
    property bool desktopStartupPromptPending: false
    property bool firstFrameShown: false

    // The desktop notices beside the floating window (window/DesktopNotices.js holds their steps).
    // The latest notice and the last payment's key are written for every notice and read by the
    // scripts only: held as the scripts' own text values, so that a notice copies no string into a
    // new script string (each copy adds to the script heap's collections on a stream of notices).
    property var desktopFloatNoticeTitle: ""
    property var desktopFloatNoticeText: ""
    property var desktopFloatNoticeKind: "success"
    property var desktopFloatNoticeAccentColor: ""
    property bool desktopFloatNoticeRichText: false
    // A payment's channel name and amount as the bubble draws them; the amount is empty for any
    // other notice.
    property var desktopFloatNoticeChannel: ""
    property var desktopFloatNoticeAmountText: ""
    property var lastDesktopFloatPaymentSuccessKey: ""
    property string lastDesktopFloatGroupBuySuccessKey: ""
    property string lastDesktopFloatPaymentFailureKey: ""
    // How long a notice stays; tests shorten it.
    property int desktopFloatNoticeDurationMs: 5000
    signal desktopFloatNoticeShown(string title, string text)

    // What the program publishes to the root context. These are the window's only reads of
    // those names; everything else, here and in what the window makes, goes through them.
    // qmllint disable unqualified
    readonly property var login: typeof loginController !== "undefined" && loginController ? loginController : null
    readonly property var settings: typeof settingsController !== "undefined" && settingsController
                                    ? settingsController : null
    readonly property var privacyConsent: typeof privacyConsentController !== "undefined" && privacyConsentController
                                          ? privacyConsentController : null
    readonly property var announcer: typeof accessibilityAnnouncer !== "undefined" && accessibilityAnnouncer
                                     ? accessibilityAnnouncer : null
    readonly property var hotkeys: typeof windowsHotkeyService !== "undefined" && windowsHotkeyService
                                   ? windowsHotkeyService : null
    readonly property var permissions: typeof permissionController !== "undefined" && permissionController
                                       ? permissionController : null
    readonly property var payment: typeof paymentController !== "undefined" && paymentController ? paymentController
                                                                                                : null
    readonly property var groupBuy: typeof groupBuyController !== "undefined" && groupBuyController ? groupBuyController
                                                                                                   : null
    readonly property var subscription: typeof transactionSubscriptionService !== "undefined"
                                        && transactionSubscriptionService ? transactionSubscriptionService : null
    readonly property var scannerService: typeof serialScannerService !== "undefined" && serialScannerService
                                          ? serialScannerService : null
    readonly property bool systemTrayPublished: typeof systemTrayAvailable !== "undefined"
                                                && systemTrayAvailable === true
    readonly property string legalPagesHost: typeof legalPagesHostUrl !== "undefined" && legalPagesHostUrl
                                             ? String(legalPagesHostUrl) : ""
    // qmllint enable unqualified

    // Untyped, as the cashier page: made the first time it shows, so a start with a kept login makes none.
    readonly property var loginPage: loginPageLoader.item
    // Untyped: naming the page's type here would load it, and all it uses, with the window.
    readonly property var cashierPage: cashierPageLoader.item
    readonly property alias closeConfirmDialog: made.closeConfirmDialog
    readonly property alias privacyStartupDialog: made.privacyStartupDialog
    readonly property alias privacyRequiredDialog: made.privacyRequiredDialog
    readonly property alias trayIcon: made.trayIcon
    readonly property alias desktopFloatWindow: made.desktopFloatWindow
    readonly property alias desktopFloatNoticeWindow: made.desktopFloatNoticeWindow
    readonly property alias userInfoSyncTimer: userInfoSyncTimer
    readonly property alias startupAutoMinimizeTimer: startupAutoMinimizeTimer

    readonly property bool hasLoginController: login !== null
    readonly property bool hasSettingsController: settings !== null
    readonly property bool hasPrivacyConsentController: privacyConsent !== null
    readonly property bool authenticated: hasLoginController && login.authenticated === true
    readonly property bool darkMode: hasSettingsController && settings.themeMode === "dark"
    // Without the consent controller no consent can be given or kept, so none counts as given.
    readonly property bool licenseAccepted: hasPrivacyConsentController && privacyConsent.licenseAccepted === true
    readonly property bool fullScreenWanted: hasSettingsController
                                             && ((mobilePlatform && settings.androidFullscreenEnabled === true)
                                                 || settings.kioskModeEnabled === true)
    // The program says whether this desktop has a tray; without one, Qt Labs
    // Platform cannot make the icon and "to the tray" becomes "to the taskbar".
    readonly property bool trayAvailable: !mobilePlatform && systemTrayPublished
    readonly property bool loginPageShown: !authenticated && (!mobilePlatform || androidLoginRequested)
    readonly property bool cashierPageShown: authenticated || (mobilePlatform && !androidLoginRequested)
    // The floating window's visibility rule; also whether a notice may show.
    readonly property bool desktopFloatWanted: !mobilePlatform && authenticated && hasSettingsController
                                               && settings.desktopFloatingWindowEnabled === true
    readonly property color desktopFloatPageAccentColor: cashierPage ? cashierPage.accentColor : "#ff7a00"

    function hotkeyService() {
        return mobilePlatform ? null : hotkeys
    }

    function announce(text) {
        if (text.length > 0 && announcer)
            announcer.announce(text)
    }

    function cashierPageVisible() {
        return cashierPage !== null && cashierPage.visible
    }

    // The floating window comes after the first frame, once its rule first holds, and is kept.
    // Its owner is no window: a window made by a window would be its transient and go with it.
    function ensureDesktopFloatWindow() {
        if (!made.desktopFloatWindow && desktopFloatWanted && firstFrameShown)
            made.desktopFloatWindow = makeFromFile("window/DesktopFloatWindow.qml", { shell: window }, {}, made)
        return made.desktopFloatWindow
    }

    function ensureDesktopFloatNoticeWindow() {
        if (!made.desktopFloatNoticeWindow && ensureDesktopFloatWindow())
            made.desktopFloatNoticeWindow = makeFromFile("window/DesktopFloatNoticeWindow.qml",
                                                         { shell: window, floatWindow: made.desktopFloatWindow }, {},
                                                         made)
        return made.desktopFloatNoticeWindow
    }

    function ensureDesktopFloatVisible() {
        if (closeAllowed || !desktopFloatWanted)
            return
        const floatWindow = ensureDesktopFloatWindow()
        if (!floatWindow)
            return
        floatWindow.show()
        floatWindow.raise()
        hideDesktopAuxWindow(floatWindow.title)
    }

    // A tool window has no taskbar button; the service applies that on the next turn, once the window is mapped.
    function hideDesktopAuxWindow(title) {
        const service = hotkeyService()
        const trimmed = String(title || "").trim()
        if (!service || trimmed.length === 0)
            return
        Qt.callLater(function () { service.hideWindowFromTaskbar(trimmed) })
    }

    function desktopFloatAnimationsEnabled() {
        return !hasSettingsController || String(settings.desktopFloatAnimationMode || "standard") !== "off"
    }

    function showDesktopFloatNotice(title, text, kind, accentColor, richText) {
        DesktopNotices.showDesktopFloatNotice(window, title, text, kind, accentColor, richText)
    }
    function showDesktopPaymentNotice(amountCents, orderId, paymentMethod) {
        DesktopNotices.showDesktopPaymentNotice(window, amountCents, orderId, paymentMethod)
    }
    function showDesktopGroupBuyNotice(productName, count, noticeKey, platform) {
        DesktopNotices.showDesktopGroupBuyNotice(window, productName, count, noticeKey, platform)
    }
    function showDesktopErrorNotice(title, text) { DesktopNotices.showDesktopErrorNotice(window, title, text) }
    function groupBuyNoticeKeyFromParts(code, useRecordId) {
        return DesktopNotices.groupBuyNoticeKeyFromParts(code, useRecordId)
    }
    function desktopFloatNoticeColor(kind) {
        return DesktopNotices.desktopFloatNoticeColor(kind, desktopFloatNoticeAccentColor, desktopFloatPageAccentColor)
    }
    function formatFloatAmount(cents) { return DesktopNotices.formatFloatAmount(cents) }
    function htmlEscape(value) { return DesktopNotices.htmlEscape(value) }
    function normalizePaymentMethod(method) { return DesktopNotices.normalizePaymentMethod(method) }
    function paymentMethodAccentColor(method) {
        return DesktopNotices.paymentMethodAccentColor(method, desktopFloatPageAccentColor)
    }
    function normalizeGroupBuyPlatform(platform) { return DesktopNotices.normalizeGroupBuyPlatform(platform) }
    function groupBuyPlatformAccentColor(platform) {
        return DesktopNotices.groupBuyPlatformAccentColor(platform, desktopFloatPageAccentColor)
    }
    function paymentNoticeHtml(method, cents) {
        return DesktopNotices.paymentNoticeHtml(method, cents, desktopFloatPageAccentColor)
    }
    function groupBuyNoticeHtml(platform, productName, count) {
        return DesktopNotices.groupBuyNoticeHtml(platform, productName, count, desktopFloatPageAccentColor)
    }
    function jsonTextValue(object, keys, fallback) { return DesktopNotices.jsonTextValue(object, keys, fallback) }
    function jsonNumberValue(object, keys, fallback) { return DesktopNotices.jsonNumberValue(object, keys, fallback) }
    function nestedObjectValue(object) { return DesktopNotices.nestedObjectValue(object) }
    function notifyOrderId(order) { return DesktopNotices.notifyOrderId(order) }
    function notifyOrderPaid(order) { return DesktopNotices.notifyOrderPaid(order) }
    function notifyOrderRefund(order) { return DesktopNotices.notifyOrderRefund(order) }
    function notifyAmountCents(order) { return DesktopNotices.notifyAmountCents(order) }
    function notifyPaymentMethod(order) { return DesktopNotices.notifyPaymentMethod(order) }
    function groupBuyNotifyArray(list) { return DesktopNotices.groupBuyNotifyArray(list) }
    function addUniqueGroupBuyNoticeText(values, text) { DesktopNotices.addUniqueGroupBuyNoticeText(values, text) }
    function groupBuyNotifyRecordId(record) { return DesktopNotices.groupBuyNotifyRecordId(record) }
    function groupBuyNotifyRecordCode(record) { return DesktopNotices.groupBuyNotifyRecordCode(record) }
    function groupBuyNotifyKey(list) { return DesktopNotices.groupBuyNotifyKey(list) }
    function groupBuyNotifyProductName(list) { return DesktopNotices.groupBuyNotifyProductName(list) }
    function groupBuyNotifyCount(list) { return DesktopNotices.groupBuyNotifyCount(list) }
    function groupBuyNotifyPlatform(list) { return DesktopNotices.groupBuyNotifyPlatform(list) }

    function showWindowState() {
        if (fullScreenWanted)
            showFullScreen()
        else
            showNormal()
    }

    function showMainWindow() {
        if (closeAllowed)
            return
        const hiddenOrMinimized = !visible || visibility === Window.Hidden || visibility === Window.Minimized
        if (hiddenOrMinimized && restoreRequestedAt <= 0)
            restoreRequestedAt = Date.now()
        visible = true
        showWindowState()
        raise()
        requestActivate()
        forceMainWindowToForeground()
        Qt.callLater(function () {
            window.forceMainWindowToForeground()
            window.finishRestoreTiming()
        })
        ensureDesktopFloatVisible()
    }

    function finishRestoreTiming() {
        if (!active || restoreRequestedAt <= 0)
            return
        console.info("Main window restore completed elapsedMs=" + Math.round(Date.now() - restoreRequestedAt))
        restoreRequestedAt = 0
    }

    function forceMainWindowToForeground() {
        const service = hotkeyService()
        if (service)
            service.forceApplicationWindowToForeground(title)
    }

    function minimizeToTray() {
        if (closeAllowed || mobilePlatform)
            return
        if (!trayAvailable) {
            console.info("Main window minimized to taskbar: no system tray")
            showMinimized()
            ensureDesktopFloatVisible()
            return
        }
        console.info("Main window minimized to tray")
        hide()
        ensureDesktopFloatVisible()
    }

    function scheduleStartupAutoMinimize() {
        if (startupAutoMinimizeAllowed())
            startupAutoMinimizeTimer.restart()
    }

    function startupAutoMinimizeAllowed() {
        return !mobilePlatform && !startupAutoMinimizeHandled && hasSettingsController
                && settings.desktopAutoMinimizeEnabled === true && authenticated && licenseAccepted
    }

    function syncUserInfo() {
        if (authenticated)
            userInfoSyncTimer.restart()
    }

    function legalUrlFor(link) {
        if (link === "license")
            return licenseAgreementUrl
        if (link === "privacy")
            return privacyStatementUrl
        return String(link)
    }

    function openLegalUrl(link) {
        const url = legalUrlFor(link)
        if (url.length === 0)
            return
        if (externalUrlOpener)
            externalUrlOpener(url)
        else
            Qt.openUrlExternally(url)
    }

    // Each window dialog is made from its file the first time it opens and kept from then on,
    // so the window's own start loads none of the dialogs' types. `bindings` stay live as in a
    // declaration. `owner` is the parent when it is not the window.
    function makeFromFile(file, values, bindings, owner) {
        const component = Qt.createComponent(file)
        const made = component.createObject(owner ? owner : window, values)
        if (!made) {
            console.warn("Window dialog unavailable:", file, component.errorString())
            return null
        }
        for (const name in bindings)
            made[name] = Qt.binding(bindings[name])
        return made
    }

    function ensureCloseConfirmDialog() {
        if (made.closeConfirmDialog)
            return made.closeConfirmDialog
        const dialog = makeFromFile("window/CloseConfirmDialog.qml", { parent: Overlay.overlay },
                                    { pagePalette: function () { return window.cashierPage },
                                      unknownPaymentText: function () { return window.unknownPaymentText() } })
        dialog.quitRequested.connect(function () { window.quitApplication("close-confirm") })
        dialog.minimizeRequested.connect(function () { window.minimizeToTray() })
        dialog.shown.connect(function () { window.announce(dialog.spokenIntroduction) })
        made.closeConfirmDialog = dialog
        return dialog
    }

    function makePrivacyPopup(values, bindings) {
        const popup = makeFromFile("window/PrivacyConsentPopup.qml", Object.assign({ parent: Overlay.overlay }, values),
                                   Object.assign({ darkMode: function () { return window.darkMode } }, bindings))
        popup.legalLinkActivated.connect(function (link) { window.openLegalUrl(link) })
        return popup
    }

    function ensurePrivacyStartupDialog() {
        if (made.privacyStartupDialog)
            return made.privacyStartupDialog
        const popup = makePrivacyPopup({
            z: 1000,
            title: qsTr("隐私声明及软件使用协议"),
            titlePixelSize: 21,
            message: qsTr("欢迎使用NorvalyTillmoro。为向您提供收银、订单管理、收款播报、团购核销、扫码收款和问题排查等服务，我们会按照隐私声明及软件使用协议处理必要信息。当您主动粘贴输入内容或复制订单号、团购券码、支付链接等信息时，应用可能读取或写入剪贴板文本；不会后台读取、上传或保存剪贴板中的其他内容。您同意后才会初始化推送等合规 SDK。"),
            messageLineHeight: 1.18,
            linkLead: qsTr("请阅读："),
            links: [
                { text: qsTr("《NorvalyTillmoro使用许可协议》"), link: "license",
                  accessibleName: qsTr("查看NorvalyTillmoro使用许可协议") },
                { text: qsTr("《NorvalyTillmoro隐私声明》"), link: "privacy",
                  accessibleName: qsTr("查看NorvalyTillmoro隐私声明") }
            ],
            linkJoiner: qsTr(" 和 "),
            refuseAccessibleName: qsTr("不同意隐私声明及软件使用协议"),
            acceptAccessibleName: qsTr("同意隐私声明及软件使用协议并使用")
        }, {
            width: function () { return Math.min(window.width - 32, window.mobilePlatform ? 520 : 620) },
            height: function () { return Math.min(window.height - 48, window.mobilePlatform ? 360 : 340) },
            linkTextColor: function () { return window.darkMode ? "#d1d5db" : "#111111" }
        })
        popup.refused.connect(function () { window.refuseStartupPrivacy() })
        popup.accepted.connect(function () { window.acceptStartupPrivacy() })
        made.privacyStartupDialog = popup
        return popup
    }

    function ensurePrivacyRequiredDialog() {
        if (made.privacyRequiredDialog)
            return made.privacyRequiredDialog
        const popup = makePrivacyPopup({
            z: 1001,
            title: qsTr("需要同意后使用"),
            titlePixelSize: 20,
            message: qsTr("您如需使用本软件需同意隐私声明及软件使用协议。"),
            links: [
                { text: qsTr("查看使用许可协议"), link: "license", accessibleName: qsTr("查看使用许可协议") },
                { text: qsTr("查看隐私声明"), link: "privacy", accessibleName: qsTr("查看隐私声明") }
            ],
            linkJoiner: "\u3000",
            linkTextColor: AppTheme.primary,
            refuseAccessibleName: qsTr("不同意并退出"),
            acceptAccessibleName: qsTr("同意隐私声明及软件使用协议并使用")
        }, {
            width: function () { return Math.min(window.width - 32, window.mobilePlatform ? 500 : 560) },
            height: function () { return Math.min(window.height - 48, window.mobilePlatform ? 300 : 280) }
        })
        popup.refused.connect(function () { window.quitForPrivacyRefusal() })
        popup.accepted.connect(function () { window.acceptStartupPrivacy() })
        made.privacyRequiredDialog = popup
        return popup
    }

    function showStartupPrivacyDialog() {
        if (licenseAccepted || (privacyStartupDialog && (privacyStartupDialog.opened || privacyStartupDialog.visible)))
            return
        const dialog = ensurePrivacyStartupDialog()
        dialog.open()
        window.announce(dialog.spokenIntroduction)
        // Opened on its title; a window not active yet gives it the keyboard on a later turn.
        if (!dialog.titleItem.activeFocus)
            Qt.callLater(function () {
                if (dialog)
                    dialog.focusTitleUnlessHeld()
            })
    }

    function acceptStartupPrivacy() {
        if (hasPrivacyConsentController)
            privacyConsent.acceptLicense()
        if (privacyStartupDialog)
            privacyStartupDialog.close()
        if (privacyRequiredDialog)
            privacyRequiredDialog.close()
        // The popup had the keyboard; the login form takes it back rather than nothing.
        if (loginPage)
            loginPage.focusAccountField()
        scheduleStartupAutoMinimize()
    }

    function refuseStartupPrivacy() {
        // The second popup takes the keyboard before the first one goes: closed first, the first
        // would hand it to the login form, and a screen reader would speak the form before the popup.
        const dialog = ensurePrivacyRequiredDialog()
        dialog.open()
        if (privacyStartupDialog)
            privacyStartupDialog.close()
        window.announce(dialog.spokenIntroduction)
        // Opened on its title; a window not active yet gives it the keyboard on a later turn.
        if (!dialog.titleItem.activeFocus)
            Qt.callLater(function () {
                if (dialog)
                    dialog.focusTitleUnlessHeld()
            })
    }

    function quitForPrivacyRefusal() {
        if (privacyRequiredDialog)
            privacyRequiredDialog.close()
        quitApplication("privacy-refusal")
    }

    // The tray icon and its menu come once the window is on screen; nothing needs them before.
    function ensureTrayIcon() {
        if (made.trayIcon || !trayAvailable)
            return
        made.trayIcon = makeFromFile("window/TrayIcon.qml", { shell: window }, {})
    }

    // "有一笔 X 元的收款结果未知" while a payment's outcome is unknown, and the counter sale's
    // "有一笔 Y 元的商品收款结果未知" likewise; empty while nothing is in doubt.
    function unknownPaymentText() {
        return UnknownOutcomes.text(payment, groupBuy)
    }

    // The menus' quit: at once, unless a payment's outcome is unknown; then the window comes up and
    // the close question names it first.
    function requestQuit(source) {
        if (unknownPaymentText().length === 0) {
            quitApplication(source)
            return
        }
        console.info("Application exit asked first: source=" + (source ? source : "menu") + " reason=payment-unknown")
        showMainWindow()
        ensureCloseConfirmDialog().open()
    }

    function quitApplication(source) {
        console.info("Application exit requested: source=" + (source ? source : "menu"))
        closeAllowed = true
        startupAutoMinimizeTimer.stop()
        if (applicationQuitHandler)
            applicationQuitHandler()
        else
            Qt.quit()
    }

    // Root functions called by name from native code (hotkeys, start-up prompt) and the floating window.
    function mainWindowInForeground() {
        if (mobilePlatform || !visible || visibility === Window.Hidden || visibility === Window.Minimized)
            return false
        const service = hotkeyService()
        return service ? service.foregroundWindowBelongsToApplication() === true : active
    }

    function quickPayment() {
        if (mainWindowInForeground())
            minimizeToTray()
        else
            focusDesktopPayment()
    }

    function quickCouponVerify() {
        if (mainWindowInForeground())
            minimizeToTray()
        else
            focusDesktopCouponVerify()
    }

    function quickUnattendedVerify() {
        showMainWindow()
        if (cashierPageVisible())
            cashierPage.focusDesktopUnattendedVerifyShortcut()
    }

    function quickBackgroundCouponVerify() {
        if (cashierPageVisible())
            cashierPage.toggleBackgroundCouponVerify("hotkey")
    }

    function quickAiVoice() {
        if (cashierPageVisible() && cashierPage.manualVoiceCommandListeningOrPending) {
            cashierPage.stopManualVoiceCommand(true)
            return
        }
        showMainWindow()
        if (cashierPageVisible())
            cashierPage.toggleManualVoiceCommand()
    }

    function quickRetailCheckout() {
        focusDesktopRetailCheckout()
    }

    function quickCrossProgramScan() {
        if (cashierPageVisible())
            cashierPage.focusDesktopCrossProgramScanShortcut()
    }

    function desktopStartupPromptFinished() {
        if (cashierPage)
            cashierPage.completeDesktopStartupPrompt()
        else
            desktopStartupPromptPending = true
    }

    function focusDesktopPayment() {
        showMainWindow()
        if (cashierPageVisible())
            Qt.callLater(function () { window.cashierPage.focusDesktopPaymentShortcut() })
    }

    function focusDesktopCouponVerify() {
        showMainWindow()
        if (cashierPageVisible())
            Qt.callLater(function () { window.cashierPage.focusDesktopCouponShortcut() })
    }

    function retailCheckoutAvailable() {
        return cashierPageVisible() && cashierPage.offlineRetailModeActive() === true
    }

    function focusDesktopRetailCheckout() {
        if (!retailCheckoutAvailable())
            return
        showMainWindow()
        Qt.callLater(function () { window.cashierPage.focusDesktopRetailShortcut() })
    }

    function focusPaymentPage() {
        showMainWindow()
        if (cashierPageVisible())
            cashierPage.activeTab = 0
    }

    width: mobilePlatform ? Screen.width
                          : Math.min(1280, Screen.desktopAvailableWidth > 0 ? Screen.desktopAvailableWidth : Screen.width)
    height: mobilePlatform ? Screen.height
                           : Math.min(720, Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight : Screen.height)
    // A fixed minimum below the narrow layout's 900 px, so that the window can always be made narrow,
    // and never larger than the screen the window is on.
    minimumWidth: Math.min(720, Screen.width)
    minimumHeight: Math.min(540, Screen.height)
    visible: true
    title: mobilePlatform ? "NorvalyTillmoro" : "NorvalyTillmoroPro"
    color: darkMode ? "#111827" : "#f6f8fb"

    onFullScreenWantedChanged: {
        if (visible && visibility !== Window.Minimized)
            showWindowState()
    }
    onActiveChanged: finishRestoreTiming()

    onClosing: function (close) {
        if (mobilePlatform) {
            if (cashierPageVisible() && cashierPage.handleAndroidBackRequest() === true)
                close.accepted = false
            return
        }
        if (closeAllowed)
            return
        close.accepted = false
        if (cashierPageVisible() && cashierPage.handleDesktopCloseRequest() === true)
            return
        ensureCloseConfirmDialog().open()
    }
    // On the turn after the first frame: the start-up's own first-frame steps come first. A window
    // closed by then makes neither.
    onFirstFrameShownChanged: Qt.callLater(function () {
        if (!window)
            return
        window.ensureTrayIcon()
        window.ensureDesktopFloatWindow()
    })
    onDesktopFloatWantedChanged: ensureDesktopFloatWindow()

    Component.onCompleted: {
        console.info("Startup milestone: App completed")
        if (fullScreenWanted)
            showFullScreen()
        syncUserInfo()
        if (!androidNativePlatform && !licenseAccepted)
            Qt.callLater(showStartupPrivacyDialog)
        if (!mobilePlatform)
            scheduleStartupAutoMinimize()
        if (macOSPlatform)
            nativeMenuBar = Qt.createComponent("window/MacMenuBar.qml").createObject(window, { shell: window })
    }

    // What the window made on first use; the aliases above are how others read it. Typed by
    // their Qt Quick Templates bases: their own types load only when they are first made.
    QtObject {
        id: made

        property T.Dialog closeConfirmDialog: null
        property T.Popup privacyStartupDialog: null
        property T.Popup privacyRequiredDialog: null
        property QtObject trayIcon: null
        property Window desktopFloatWindow: null
        property Window desktopFloatNoticeWindow: null
    }

    Connections {
        target: window
        enabled: !window.firstFrameShown

        function onFrameSwapped() {
            window.firstFrameShown = true
        }
    }

    Connections {
        target: window.login
        ignoreUnknownSignals: true

        function onAuthenticatedChanged() {
            if (window.authenticated) {
                window.androidLoginRequested = false
                window.scheduleStartupAutoMinimize()
            } else {
                window.startupAutoMinimizeTimer.stop()
            }
            window.syncUserInfo()
        }
    }

    Timer {
        id: userInfoSyncTimer

        interval: window.userInfoSyncDelayMs
        onTriggered: {
            if (window.authenticated)
                window.login.loadUserInfo()
        }
    }

    Timer {
        id: startupAutoMinimizeTimer

        interval: window.startupAutoMinimizeDelayMs
        onTriggered: {
            if (!window.startupAutoMinimizeAllowed())
                return
            if (String(window.login.errorMessage).length > 0 || !window.cashierPageVisible())
                return
            window.startupAutoMinimizeHandled = true
            window.minimizeToTray()
        }
    }

    Timer {
        id: androidLaunchActionTimer

        interval: 500
        repeat: true
        running: window.androidNativePlatform
        onTriggered: {
            if (!window.authenticated || !window.cashierPageVisible() || !window.permissions)
                return
            const action = String(window.permissions.takeAndroidLaunchAction())
            if (action.length > 0)
                window.cashierPage.handleAndroidLaunchAction(action)
        }
    }

    Loader {
        id: cashierPageLoader

        anchors.fill: parent
        active: window.cashierPageShown || window.cashierPageCreated
        visible: window.cashierPageShown
        // One of the two is set: a component handed in, or the station's page by its file.
        sourceComponent: window.cashierPageComponent
        source: window.cashierPageComponent ? "" : "pages/CashierPage.qml"
        onLoaded: {
            window.cashierPageCreated = true
            if (window.desktopStartupPromptPending) {
                window.desktopStartupPromptPending = false
                window.cashierPage.completeDesktopStartupPrompt()
            }
        }
    }

    Connections {
        target: window.cashierPage

        function onLoginRequired(action) {
            if (window.mobilePlatform && !window.authenticated)
                window.androidLoginRequested = true
        }

        function onDesktopCouponVerifyFocusRequested() {
            window.focusDesktopCouponVerify()
        }

        function onDesktopPaymentNoticeRequested(orderId, amountCents, paymentMethod) {
            window.showDesktopPaymentNotice(amountCents, DesktopNotices.exactOrderId(window.payment, orderId),
                                            paymentMethod)
        }
    }

    // Where the desktop notices come from.
    Connections {
        target: window.payment
        ignoreUnknownSignals: true

        function onStateChanged() {
            DesktopNotices.paymentStateNotice(window)
        }

        function onPaymentSucceeded(orderId, amountCents, paymentMethod) {
            window.showDesktopPaymentNotice(amountCents, DesktopNotices.exactOrderId(window.payment, orderId),
                                            paymentMethod)
        }
    }

    Connections {
        target: window.groupBuy
        ignoreUnknownSignals: true

        function onCouponUsed(code, count, useRecordId, unattended) {
            DesktopNotices.couponUsedNotice(window, code, count, useRecordId)
        }

        function onCouponUseFailed(code, message) {
            DesktopNotices.couponUseFailedNotice(window, message)
        }
    }

    Connections {
        target: window.subscription
        ignoreUnknownSignals: true

        function onPaidOrderNotified(amountCents, orderIdText, methodName) {
            DesktopNotices.showDesktopPaymentNotice(window, amountCents, orderIdText, methodName)
        }

        function onGroupBuyNotified(list) {
            DesktopNotices.groupBuyPushed(window, list)
        }
    }

    Loader {
        id: loginPageLoader

        anchors.fill: parent
        active: window.loginPageShown || window.loginPageCreated
        visible: window.loginPageShown
        source: "pages/LoginPage.qml"
        onLoaded: window.loginPageCreated = true
    }
}
