import QtQuick
import QtTest
import MerloApp
import "../support"

// The page's voice flows against a fake command controller: when monitoring starts, stops and
// resumes around a spoken payment, and the manual command's cue, delay and limit.
PromptTestCase {
    id: testCase

    name: "VoiceFlows"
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

    Component {
        id: commandsComponent

        FakeVoiceCommands {}
    }

    Component {
        id: feedbackComponent

        FakeVoiceFeedback {
            real: feedbackController
        }
    }

    function init() {
        AppPlatform.profile = "windows"
        accessibilityAnnouncer.reset()
        spokenLog.start()
        cashierController.clear()
        settingsController.aiVoicePaymentEnabled = true
        verify(settingsController.save())
    }

    function cleanup() {
        paymentController.clearPaymentResult()
        spokenLog.stop()
        settingsController.discardChanges()
    }

    function logIn() {
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 9, name: "一号收银台", shopId: 1, shopName: "演示门店" }] })
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), "logged in on the fake backend: " + loginController.errorMessage)
        }
    }

    // A page whose flows use the fakes; created and wired in one turn, before any timer fires.
    function makePage() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        const commands = createTemporaryObject(commandsComponent, testCase)
        const feedback = createTemporaryObject(feedbackComponent, testCase)
        page.voiceFlows.controller = commands
        page.voiceFlows.feedback = feedback
        return { page: page, flows: page.voiceFlows, commands: commands, feedback: feedback }
    }

    function readyPage() {
        logIn()
        const made = makePage()
        made.page.loadPaymentTerminals()
        tryCompare(paymentController, "terminalId", 9, 5000)
        return made
    }

    function test_monitoringStartsAfterTheStartupDelay() {
        const made = makePage()
        compare(made.flows.startupTimer.interval, 1200)
        verify(made.flows.startupTimer.running, "armed when the page loaded")
        compare(made.commands.count("start"), 0)
        // The delay is the one checked above; the start it leads to need not wait all of it.
        made.flows.startupTimer.interval = 20
        tryCompare(made.commands, "running", true, 5000)
        compare(made.commands.count("start"), 1)
    }

    // A sign-in arms the start (after the account's settings are read again); a sign-out does not,
    // so the login screen does not listen and a stop pressed before it holds.
    function test_startupFollowsSignInOnly() {
        const made = readyPage()
        made.flows.startupTimer.stop()
        made.page.aiVoiceManualPaused = true
        loginController.logout()
        tryVerify(function () { return !loginController.authenticated }, 5000)
        wait(0)
        verify(!made.flows.startupTimer.running, "a sign-out does not arm the start")
        verify(made.page.aiVoiceManualPaused)
        logIn()
        tryVerify(function () { return made.flows.startupTimer.running }, 5000, "a sign-in arms it")
    }

    function test_watchdog_data() {
        return [
            { tag: "a stopped monitor", setup: made => {}, starts: 1 },
            { tag: "after the stop button", setup: made => made.page.aiVoiceManualPaused = true, starts: 0 },
            { tag: "while the scan sheet is open", setup: made => made.page.scanSheet.open(), starts: 0 },
            { tag: "during a manual command", setup: made => made.page.manualVoiceCommandActive = true, starts: 0 },
            { tag: "without the microphone", setup: made => made.commands.recordAudioPermissionGranted = false,
              starts: 0 },
            { tag: "voice payment off", setup: made => settingsController.aiVoicePaymentEnabled = false, starts: 0 }
        ]
    }

    function test_watchdog(data) {
        const made = makePage()
        made.flows.startupTimer.stop()
        compare(made.flows.watchdogTimer.interval, 5000)
        data.setup(made)
        made.flows.watchdogTick()
        compare(made.commands.count("start"), data.starts)
    }

    // A QR payment waiting for the customer keeps the watchdog away until it ends.
    function test_watchdogWaitsForAPayment() {
        const made = readyPage()
        made.flows.startupTimer.stop()
        cashierController.replaceAmountText("8")
        fakeBackend.setJsonRoute("POST", "/transaction/qrCode",
                                 { code: 0, data: { id: 9002, codeUrl: "https://pay.example/q/9002" } })
        fakeBackend.setJsonRoute("POST", "/transaction/9002/sync", { code: 0, data: { status: "WAITING" } })
        made.page.createQrPayment(true)
        tryVerify(() => made.page.paymentActionBusy(), 5000)
        made.flows.watchdogTick()
        compare(made.commands.count("start"), 0)
        made.page.clearCurrentPaymentFlow(true, false)
        verify(!made.page.paymentActionBusy())
        made.flows.watchdogTick()
        compare(made.commands.count("start"), 1)
    }

    // A spoken amount while listening: typed into the keypad, listening paused, and the customer
    // code payment opened on the next turn, after the signal's handler.
    function test_spokenAmountStartsACodePayment() {
        const made = readyPage()
        made.flows.startupTimer.stop()
        made.commands.running = true
        made.commands.paymentAmountRequested(1250, "收款十二块五")
        compare(cashierController.amountText, "12.50")
        compare(made.commands.count("stop"), 1)
        verify(made.page.aiVoiceResumeAfterPayment)
        verify(!made.page.scanSheet.isOpen, "not within the handler")
        tryVerify(() => made.page.scanSheet.isOpen, 5000)
        compare(made.page.scanPurpose, "payment")
        compare(spokenLog.messages().indexOf("没有识别到有效收款金额"), -1)
    }

    // The last payment's outcome is unknown: a spoken amount starts nothing and says why, and
    // listening goes on, since no payment would end to resume it.
    function test_spokenAmountWhileTheOutcomeIsUnknown() {
        const made = readyPage()
        made.flows.startupTimer.stop()
        made.commands.running = true
        fakeBackend.setJsonRoute("POST", "/transaction/barcode", { code: 0, data: { id: 9101, status: "WAITING" } })
        fakeBackend.cutNextAnswer("/transaction/barcode")
        verify(!paymentController.createBarcodePayment(800, "134567890123456789"))
        compare(paymentController.stateText, "状态未知")
        cashierController.replaceAmountText("8")
        fakeBackend.clearRequests()

        made.commands.paymentAmountRequested(1250, "收款十二块五")
        compare(made.commands.count("stop"), 0, "listening goes on")
        verify(!made.page.aiVoiceResumeAfterPayment)
        compare(cashierController.amountText, "8")
        verify(accessibilityAnnouncer.announcements.indexOf(paymentController.errorMessage) >= 0)
        wait(50)
        verify(!made.page.scanSheet.isOpen)
        compare(paymentController.stateText, "状态未知")
        compare(fakeBackend.requestsTo("/transaction/barcode").length, 0)
    }

    function test_zeroAmountIsSpokenAndChangesNothing() {
        const made = readyPage()
        made.commands.running = true
        made.commands.paymentAmountRequested(0, "收款零元")
        tryVerify(() => spokenLog.messages().indexOf("没有识别到有效收款金额") >= 0, 5000)
        compare(made.commands.count("stop"), 0, "listening goes on")
        verify(!made.page.aiVoiceResumeAfterPayment)
    }

    function test_resumeDelay_data() {
        return [
            { tag: "after a success reset", delay: 600, interval: 600 },
            { tag: "a short request", delay: 100, interval: 250 },
            { tag: "no delay given", delay: 0, interval: 600 }
        ]
    }

    function test_resumeDelay(data) {
        const made = makePage()
        made.flows.startupTimer.stop()
        made.flows.resumeAfterPayment(data.delay)
        verify(!made.flows.paymentResumeTimer.running, "no pause, no resume")
        made.commands.running = true
        made.flows.pauseForPayment()
        made.flows.resumeAfterPayment(data.delay)
        verify(made.flows.paymentResumeTimer.running)
        compare(made.flows.paymentResumeTimer.interval, data.interval)
        // The delay is the one checked above; the resume it leads to need not wait all of it.
        made.flows.paymentResumeTimer.interval = 20
        tryCompare(made.commands, "running", true, 3000)
        verify(!made.page.aiVoiceResumeAfterPayment)
    }

    // A payment that stays busy: fifteen checks, then listening stays stopped until asked again.
    function test_busyPaymentStopsTheResumeChecks() {
        const made = makePage()
        made.flows.startupTimer.stop()
        made.commands.running = true
        made.flows.pauseForPayment()
        made.page.scanPaymentProcessing = true
        made.flows.minimumResumeDelayMs = 1
        made.flows.resumeAfterPayment(1)
        tryCompare(made.page, "aiVoicePaymentResumeChecks", 15, 5000)
        tryCompare(made.flows.paymentResumeTimer, "running", false)
        compare(made.commands.count("start"), 0)
        verify(made.page.aiVoiceResumeAfterPayment, "the next request tries again")
        made.page.scanPaymentProcessing = false
        made.flows.resumeAfterPayment(1)
        tryCompare(made.commands, "running", true, 3000)
    }

    function test_spokenCancel_data() {
        return [
            { tag: "nothing under way", qr: false, spoken: "收款金额已归零" },
            { tag: "a QR payment waiting", qr: true, spoken: "已取消收款" }
        ]
    }

    function test_spokenCancel(data) {
        const made = readyPage()
        made.flows.startupTimer.stop()
        cashierController.replaceAmountText("8")
        if (data.qr) {
            fakeBackend.setJsonRoute("POST", "/transaction/qrCode",
                                     { code: 0, data: { id: 9001, codeUrl: "https://pay.example/q/9001" } })
            fakeBackend.setJsonRoute("POST", "/transaction/9001/sync", { code: 0, data: { status: "WAITING" } })
            made.page.createQrPayment(true)
            tryCompare(made.page.desktopQrPaymentPopup, "opened", true, 5000)
        }
        made.commands.paymentCancelRequested("取消收款")
        tryVerify(() => spokenLog.messages().indexOf(data.spoken) >= 0, 5000, "spoken: " + spokenLog.messages())
        compare(cashierController.amountCents, 0)
        tryCompare(made.page.desktopQrPaymentPopup, "opened", false)
    }

    function test_spokenCountOnlyWhileTheDialogIsOpen() {
        const made = makePage()
        made.commands.couponCountRequested(2, false, "核销两份")
        verify(!made.page.unattendedCouponCountDialog.isOpen, "nothing opens it")
        made.page.unattendedCouponCountDialog.open()
        tryVerify(() => made.page.unattendedCouponCountDialog.isOpen)
        made.commands.couponCountRequested(0, true, "全部核销")
        tryVerify(() => !made.page.unattendedCouponCountDialog.isOpen, 3000, "the count was submitted")
    }

    function focusPage(page) {
        page.forceActiveFocus()
        tryVerify(() => page.activeFocus || page.Window.activeFocusItem !== null)
    }

    // F5: the wake-up cue, then listenOnce after the start delay; a second F5 ends it with one stop
    // cue and cancels the listening; a third starts again.
    function test_f5StartsAndStopsTheManualCommand() {
        const made = makePage()
        made.flows.startupTimer.stop()
        compare(made.flows.manualCommandStartTimer.interval, 260)
        focusPage(made.page)
        keyClick(Qt.Key_F5)
        compare(made.feedback.cues.map(c => c.cue), ["wakeup"])
        verify(made.page.manualVoiceCommandListeningOrPending)
        compare(made.commands.count("listenOnce"), 0, "not before the cue has played")
        tryCompare(made.flows.manualCommandStartTimer, "running", false, 2000)
        compare(made.commands.count("listenOnce"), 1)
        verify(made.page.manualVoiceCommandActive && !made.page.manualVoiceCommandStarting)

        keyClick(Qt.Key_F5)
        compare(made.feedback.cues.map(c => c.cue), ["wakeup", "stop"])
        compare(made.commands.count("cancelListenOnce"), 1)
        verify(!made.page.manualVoiceCommandListeningOrPending)
        compare(made.commands.count("listenOnce"), 1)

        keyClick(Qt.Key_F5)
        compare(made.feedback.cues.map(c => c.cue), ["wakeup", "stop", "wakeup"])
    }

    // While the spoken command listens the rail says so; it goes when the command ends.
    function test_listeningShowsOnTheRail() {
        const made = makePage()
        made.flows.startupTimer.stop()
        const line = made.page.shellContent.voiceListeningText
        verify(!line.visible)
        focusPage(made.page)
        keyClick(Qt.Key_F5)
        verify(line.visible, "shown from the key on")
        compare(line.text, "正在听语音指令")
        tryCompare(made.flows.manualCommandStartTimer, "running", false, 2000)
        verify(line.visible, "shown while it listens")
        made.commands.assistantCommandHandled("打开设置")
        verify(!line.visible, "gone with the command")
    }

    // A command that cannot listen, or ends with a reason, is shown as well as said: a station
    // without speakers still sees why nothing happened.
    function test_failureIsShownAndSaid_data() {
        return [
            { tag: "not available", set: { available: false }, message: "未检测到可用麦克风" },
            { tag: "not available, no reason", set: { available: false, statusMessage: "" },
              message: "当前设备语音识别不可用" },
            { tag: "no permission", set: { recordAudioPermissionGranted: false }, spoken: false,
              message: "请允许麦克风权限后再说收款指令" },
            { tag: "listening refused", set: { listenOnceResult: false }, message: "未检测到可用麦克风" },
            { tag: "ended with a reason", ignored: "网络连接失败，请稍后再试", message: "网络连接失败，请稍后再试" }
        ]
    }

    function test_failureIsShownAndSaid(data) {
        const made = makePage()
        made.flows.startupTimer.stop()
        made.commands.statusMessage = "未检测到可用麦克风"
        const set = data.set || {}
        for (const key in set)
            made.commands[key] = set[key]
        made.page.toggleManualVoiceCommand()
        if (data.ignored)
            made.commands.transcriptIgnored("嗯", data.ignored)
        tryCompare(made.page.transientNoticePopup, "opened", true, 3000)
        compare(made.page.transientNoticeMessage, data.message)
        verify(!made.page.shellContent.voiceListeningText.visible, "nothing listens")
        if (data.spoken !== false)
            tryVerify(() => spokenLog.messages().indexOf(data.message) >= 0, 5000)
    }

    // Nothing heard: the limit ends the command with the stop cue, silently.
    function test_manualCommandLimit() {
        const made = makePage()
        made.flows.startupTimer.stop()
        compare(made.flows.manualCommandTimer.interval, 13000)
        made.flows.manualCommandLimitMs = 300
        made.page.toggleManualVoiceCommand()
        tryVerify(() => !made.page.manualVoiceCommandListeningOrPending, 3000)
        compare(made.feedback.cues.map(c => c.cue), ["wakeup", "stop"])
        compare(made.commands.count("cancelListenOnce"), 1)
        compare(accessibilityAnnouncer.announcements, [])
    }

    function test_ignoredTranscript_data() {
        return [
            { tag: "nothing recognised", reason: "没有识别到语音指令", said: false },
            { tag: "no reason given", reason: "", said: false },
            { tag: "a network failure", reason: "网络连接失败，请稍后再试", said: true }
        ]
    }

    function test_ignoredTranscript(data) {
        const made = makePage()
        made.flows.startupTimer.stop()
        made.page.toggleManualVoiceCommand()
        made.commands.transcriptIgnored("嗯", data.reason)
        verify(!made.page.manualVoiceCommandListeningOrPending)
        compare(made.feedback.cues.map(c => c.cue), ["wakeup", "stop"])
        if (data.said) {
            compare(accessibilityAnnouncer.announcements, [data.reason])
            tryVerify(() => spokenLog.messages().indexOf(data.reason) >= 0, 5000)
        } else {
            compare(accessibilityAnnouncer.announcements, [])
        }
        // In continuous listening an ignored transcript stays silent.
        made.commands.transcriptIgnored("嗯", "网络连接失败，请稍后再试")
        compare(accessibilityAnnouncer.announcements.length, data.said ? 1 : 0)
    }
}
