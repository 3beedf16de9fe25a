import QtQuick
import QtTest
import MerloApp
import "../support"

// The assistant's page actions on the real assistant: the voice order query with its pending
// form, the desktop coupon action, the settings actions behind the security check, the log upload
// and update check of the mine tab, and exports.
PromptTestCase {
    id: testCase

    name: "VoicePageActions"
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

    SignalSpy {
        id: verifiedSpy

        target: securityController
        signalName: "biometricRequestFinished"
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        userVerifier.script("accept")
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        }
        settingsController.discardChanges()
        accessibilityAnnouncer.reset()
        spokenLog.start()
        fileManager.clear()
    }

    function cleanup() {
        spokenLog.stop()
        settingsController.discardChanges()
    }

    function makePage(width) {
        const page = createTemporaryObject(pageComponent, testCase, { width: width === undefined ? 1280 : width })
        verify(page !== null, "the page loads")
        wait(0)
        return page
    }

    function query(kind, start, end, filter) {
        return JSON.stringify({ kind: kind, start: start, end: end, filter: filter, label: "今天" })
    }

    function test_orderQuery_data() {
        return [
            { tag: "group-buy on Meituan", detail: query("group", "202612150000", "202612152359", "mt"),
              orderTab: 1, group: "mt", channel: "all" },
            { tag: "payments of an unknown channel", detail: query("payment", "202612010000", "202612152359", "wechat"),
              orderTab: 0, group: "all", channel: "all" },
            { tag: "payments by Alipay", detail: query("", "202612010000", "202612152359", "alipay"),
              orderTab: 0, group: "all", channel: "alipay" }
        ]
    }

    function queried(path, start, end) {
        return fakeBackend.requestsTo(path).some(request => {
            const query = String(request.query)
            return query.indexOf("stime=" + start) >= 0 && query.indexOf("etime=" + end) >= 0
        })
    }

    // On the order tab the query sets the range and filters at once, then asks for that range.
    function test_orderQuery(data) {
        // A terminal of a shop: group-buy orders are asked for by shop.
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号收银台", shopId: 7, shopName: "演示门店" }] })
        const page = makePage()
        page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        page.activeTab = 1
        page.orderSearchText = "1234"
        page.paymentRefundOnly = true
        fakeBackend.clearRequests()
        voiceAssistantController.pageActionRequested("voiceOrderQuery", data.detail)
        const parsed = JSON.parse(data.detail)
        compare(page.orderTab, data.orderTab)
        compare(page.datePreset, "custom")
        compare(page.customStartTime, parsed.start)
        compare(page.customEndTime, parsed.end)
        compare(page.orderSearchText, "")
        compare(page.orderShopFilter, "all")
        compare(page.pendingVoiceOrderQueryDetail, "")
        tryVerify(() => queried(data.orderTab === 1 ? "/gdpk/history" : "/transaction/list", parsed.start, parsed.end),
                  5000, "the new range is asked for")
        if (data.orderTab === 1) {
            compare(page.groupPlatformFilter, data.group)
            compare(page.groupStatusFilter, "all")
        } else {
            compare(page.paymentChannelFilter, data.channel)
            verify(!page.paymentRefundOnly && !page.paymentDiscountOnly)
        }
    }

    // Asked while the mine tab is shown: nothing moves until the order tab opens, then it is applied once.
    function test_orderQueryWaitsForTheOrderTab() {
        const page = makePage()
        page.activeTab = 2
        const detail = query("group", "202612150000", "202612152359", "dy")
        voiceAssistantController.pageActionRequested("voiceOrderQuery", query("group", "202612140000", "202612142359", "mt"))
        voiceAssistantController.pageActionRequested("voiceOrderQuery", detail)
        compare(page.pendingVoiceOrderQueryDetail, detail, "a later query replaces the waiting one")
        compare(page.datePreset, "today")
        page.activeTab = 1
        compare(page.pendingVoiceOrderQueryDetail, "")
        compare(page.groupPlatformFilter, "dy")
        compare(page.customStartTime, "202612150000")
        page.groupPlatformFilter = "all"
        page.activeTab = 2
        page.activeTab = 1
        compare(page.groupPlatformFilter, "all", "applied once")
    }

    function test_badQueryChangesNothing_data() {
        return [
            { tag: "not JSON", detail: "{kind:", warning: /Voice order query detail parse failed/ },
            { tag: "a short end", detail: query("group", "202612150000", "2026121523", "mt"),
              warning: /Voice order query ignored invalid range/ }
        ]
    }

    function test_badQueryChangesNothing(data) {
        const page = makePage()
        page.activeTab = 1
        ignoreWarning(data.warning)
        voiceAssistantController.pageActionRequested("voiceOrderQuery", data.detail)
        compare(page.datePreset, "today")
        compare(page.orderTab, 0)
        compare(page.groupPlatformFilter, "all")
        compare(page.pendingVoiceOrderQueryDetail, "")
    }

    SignalSpy {
        id: couponFocusSpy

        signalName: "desktopCouponVerifyFocusRequested"
    }

    // On the desktop the main window focuses its coupon field; nothing is checked or said here.
    function test_groupBuyVerifyOnTheDesktop() {
        const page = makePage()
        page.activeTab = 1
        couponFocusSpy.target = page
        couponFocusSpy.clear()
        voiceAssistantController.pageActionRequested("groupBuyVerify", "")
        compare(couponFocusSpy.count, 1)
        compare(page.activeTab, 1)
        verify(!page.scanSheet.isOpen)
        compare(spokenLog.messages(), [])
    }

    function systemVerificationOn() {
        if (securityController.biometricEnabledForAccount("demo"))
            return
        verify(securityController.startEnableBiometricWithVerification("demo"))
        verifiedSpy.wait(5000)
        verify(securityController.biometricEnabledForAccount("demo"))
        verifiedSpy.clear()
    }

    function test_settingsPrintPassesTheCheckFirst() {
        systemVerificationOn()
        const page = makePage()
        userVerifier.script("hold")
        voiceAssistantController.pageActionRequested("settingsPrint", "")
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityDialog.ensure().reasonText.text, "进入系统设置")
        verify(!page.settingsSheet.isOpen)
        tryVerify(() => userVerifier.hasHeld(), 5000)
        verify(userVerifier.answerHeld(0))
        tryCompare(page.settingsSheet, "opened", true, 5000)
        compare(page.settingsCategory, "printing")
    }

    // A spoken settings change is written and saved only after the check, then answered.
    function test_spokenSettingsChangeAfterTheCheck() {
        systemVerificationOn()
        settingsController.aiVoiceAssistantEnabled = true
        settingsController.aiVoiceFarFieldEnabled = false
        verify(settingsController.save())
        const page = makePage()
        userVerifier.script("hold")
        verify(voiceAssistantController.handleTranscript("打开远距离收音"))
        tryCompare(page.securityDialog, "opened", true)
        compare(page.securityDialog.ensure().reasonText.text, "语音修改设置")
        verify(!settingsController.aiVoiceFarFieldEnabled, "nothing written before the check")
        tryVerify(() => userVerifier.hasHeld(), 5000)
        verify(userVerifier.answerHeld(0))
        tryVerify(() => settingsController.aiVoiceFarFieldEnabled, 5000)
        compare(settingsFixture.savedSettings()["aiVoicePayment/farFieldEnabled"], true)
        tryVerify(() => spokenLog.messages().indexOf("远场识别已开启。") >= 0, 5000, "said: " + spokenLog.messages())
        settingsController.aiVoiceFarFieldEnabled = false
        settingsController.aiVoiceAssistantEnabled = false
        verify(settingsController.save())
    }

    function test_spokenMineCommand_data() {
        return [
            { tag: "upload the logs", transcript: "上传日志", reply: "已开始上传日志。", loggedIn: true, uploads: 1,
              checks: 0 },
            { tag: "check for updates", transcript: "检查更新", reply: "已打开检查更新。", loggedIn: true, uploads: 0,
              checks: 1 },
            { tag: "logged out", transcript: "上传日志", reply: "已开始上传日志。", loggedIn: false, uploads: 0,
              checks: 0 }
        ]
    }

    // The command is carried out on the mine tab: the logs reach the backend, the manifest is asked
    // and its answer announced; logged out, the login prompt says why nothing happens.
    function test_spokenMineCommand(data) {
        settingsController.aiVoiceAssistantEnabled = true
        verify(settingsController.save())
        logFixture.useUploadAddress(true)
        verify(logFixture.appendLine("Spoken upload test line"))
        fakeBackend.setJsonRoute("POST", "/api/logs/upload", { ok: true, message: "日志已收到" })
        updatePeer.serveRelease({ version: "0.0.1", versionCode: 1 })
        if (!data.loggedIn)
            loginController.logout()
        const page = makePage()
        tryCompare(updateController, "checking", false, 5000)
        const checksBefore = updatePeer.manifestRequestCount()
        fakeBackend.clearRequests()
        verify(voiceAssistantController.handleTranscript(data.transcript))
        tryVerify(() => spokenLog.messages().indexOf(data.reply) >= 0, 5000, "said: " + spokenLog.messages())
        compare(page.activeTab, 2)
        if (data.uploads > 0) {
            tryCompare(page, "logShareMessage", "日志已收到", 5000)
            verify(fakeBackend.requestsTo("/api/logs/upload")[0].body.indexOf("Spoken upload test line") >= 0)
        }
        if (data.checks > 0)
            tryVerify(() => accessibilityAnnouncer.announcements.indexOf("当前已是最新版本") >= 0, 5000,
                      JSON.stringify(accessibilityAnnouncer.announcements))
        if (!data.loggedIn) {
            verify(page.loginPromptDialog.isOpen)
            compare(page.loginPromptMessage, "请登陆后使用")
        }
        compare(fakeBackend.requestsTo("/api/logs/upload").length, data.uploads)
        compare(updatePeer.manifestRequestCount(), checksBefore + data.checks)
        settingsController.aiVoiceAssistantEnabled = false
        verify(settingsController.save())
    }

    function test_exportedFile_data() {
        return [
            { tag: "desktop", width: 1280, revealed: true },
            { tag: "narrow window", width: 899, revealed: false }
        ]
    }

    function test_exportedFile(data) {
        const page = makePage(data.width)
        const path = fileManager.createFile("exports/订单.xlsx")
        voiceAssistantController.exportedFileReady(path)
        compare(page.lastExportFilePath, path)
        // The file manager is a program of its own: it records the folder when it has run.
        if (data.revealed) {
            tryVerify(() => fileManager.openedFolders().length > 0, 5000)
        } else {
            wait(200)
            compare(fileManager.openedFolders(), [])
        }
    }
}
