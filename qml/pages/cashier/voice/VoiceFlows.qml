import QtQuick
import MerloApp

// The page's side of voice payment: keeps continuous listening running while the merchant wants
// it, pauses it for a spoken payment, runs the one-shot manual command, and turns the voice
// controllers' signals into page actions. Non-visual; the page's root functions forward here.
Item {
    id: flows

    required property CashierPage page
    // The command controller; tests put a fake of their own here.
    property var controller: page.aiVoiceCommandControllerObject()
    // Speech and cues; tests put a recorder here.
    property var feedback: page.feedback()
    readonly property var assistant: page.voiceAssistant()
    readonly property var settings: page.settingsObject()
    readonly property bool paymentEnabled: settings !== null && settings.aiVoicePaymentEnabled === true

    property int startupDelayMs: 1200
    property int watchdogIntervalMs: 5000
    property int resumeDelayMs: 600
    property int minimumResumeDelayMs: 250
    property int maximumResumeChecks: 15
    property int manualCommandLimitMs: 13000
    property int manualStartDelayMs: 260

    readonly property alias startupTimer: startupTimer
    readonly property alias watchdogTimer: watchdogTimer
    readonly property alias paymentResumeTimer: paymentResumeTimer
    readonly property alias manualCommandTimer: manualCommandTimer
    readonly property alias manualCommandStartTimer: manualCommandStartTimer

    visible: false

    function log(line) { console.info(line) }

    function channel() {
        return settings !== null ? String(settings.aiVoiceRecognitionChannel) : ""
    }

    function speak(text) {
        if (feedback)
            feedback.speak(text)
    }

    // Shown as well as said: a station without speakers or a screen reader still sees why nothing listens.
    function showAndSpeak(text) {
        page.showVisibleNotice(text)
        speak(text)
    }

    function statusOr(fallback) {
        const status = controller ? String(controller.statusMessage || "").trim() : ""
        return status.length > 0 ? status : fallback
    }

    // Monitoring

    function startMonitoring(showErrors) {
        const running = controller !== null && controller !== undefined && controller.running === true
        const permission = controller !== null && controller !== undefined && controller.recordAudioPermissionGranted === true
        log("AI voice monitoring requested enabled=" + paymentEnabled + " channel=" + channel() + " running=" + running
            + " permission=" + permission + " manualPaused=" + page.aiVoiceManualPaused)
        if (!controller)
            return false
        if (!paymentEnabled) {
            controller.stop()
            return false
        }
        controller.refreshAvailability()
        if (controller.available !== true) {
            if (showErrors)
                showAndSpeak(statusOr(qsTr("当前设备语音识别不可用")))
            return false
        }
        if (controller.recordAudioPermissionGranted !== true) {
            if (showErrors)
                page.showVisibleNotice(qsTr("请允许麦克风权限后再开启AI语音收款"))
            controller.requestRecordAudioPermission()
            return false
        }
        log("AI voice monitoring starting controller channel=" + channel())
        if (controller.start() !== true) {
            if (showErrors)
                showAndSpeak(statusOr(qsTr("语音识别启动失败")))
            return false
        }
        return true
    }

    function pauseForPayment() {
        if (!paymentEnabled || !controller || controller.running !== true)
            return
        page.aiVoiceResumeAfterPayment = true
        page.aiVoicePaymentResumeChecks = 0
        controller.stop()
    }

    function resumeAfterPayment(delayMs) {
        if (!page.aiVoiceResumeAfterPayment)
            return
        const asked = Number(delayMs)
        paymentResumeTimer.interval = Math.max(minimumResumeDelayMs, asked > 0 ? asked : resumeDelayMs)
        paymentResumeTimer.restart()
    }

    // A payment is on the go: the scan sheet, a busy payment, or an order or code still held.
    function paymentOpen() {
        const payment = page.paymentControllerObject()
        return page.scanSheet.isOpen || page.paymentActionBusy()
                || (payment !== null && Number(payment.orderId) > 0) || page.paymentQrCode().length > 0
    }

    function paymentStillBusy() {
        return paymentOpen() || page.scanPaymentProcessing || page.scanPaymentSuccessVisible
    }

    function resumeTick() {
        if (!page.aiVoiceResumeAfterPayment)
            return
        if (!paymentEnabled) {
            page.aiVoiceResumeAfterPayment = false
            page.aiVoicePaymentResumeChecks = 0
            return
        }
        if (paymentStillBusy()) {
            page.aiVoicePaymentResumeChecks += 1
            // Past the last check the flag stays: the next resume request tries again.
            if (page.aiVoicePaymentResumeChecks < maximumResumeChecks)
                paymentResumeTimer.restart()
            return
        }
        page.aiVoiceResumeAfterPayment = false
        page.aiVoicePaymentResumeChecks = 0
        if (controller)
            controller.start()
    }

    function watchdogTick() {
        if (!paymentEnabled || page.aiVoiceManualPaused || page.manualVoiceCommandActive || page.paymentActionBusy()
                || page.scanSheet.isOpen || !controller)
            return
        if (controller.running === true || controller.recordAudioPermissionGranted !== true)
            return
        if (controller.available !== true) {
            controller.refreshAvailability()
            if (controller.available !== true)
                return
        }
        log("AI voice watchdog restarting monitor channel=" + channel() + " status=" + String(controller.statusMessage))
        startMonitoring(false)
    }

    // Page actions of the command controller

    function startPayment(amountCents, transcript) {
        if (!page.requireBusinessLogin("aiVoicePayment"))
            return
        const amount = Math.max(0, Math.floor(Number(amountCents) || 0))
        if (amount === 0) {
            speak(qsTr("没有识别到有效收款金额"))
            return
        }
        // Refused before listening pauses: no payment would end to resume it.
        if (page.refuseWhileOutcomeUnknown())
            return
        pauseForPayment()
        if (paymentOpen())
            page.clearCurrentPaymentFlow(true, true)
        const cashier = page.cashierObject()
        if (cashier)
            cashier.replaceAmountText(page.formatCents(amount))
        // After the signal's handler has returned, as a tap on the pay button would.
        Qt.callLater(function () { flows.page.startScan("payment", false, true) })
    }

    function cancelPayment(transcript) {
        const cancelled = page.clearCurrentPaymentFlow(true, true) === true
        const cashier = page.cashierObject()
        if (cashier)
            cashier.clear()
        page.unattendedPendingAmountCents = 0
        resumeAfterPayment(resumeDelayMs)
        speak(cancelled ? qsTr("已取消收款") : qsTr("收款金额已归零"))
    }

    function startCouponScan(transcript) {
        if (!page.requireBusinessLogin("aiVoiceCoupon"))
            return
        page.activeTab = 0
        if (page.desktopMode) {
            page.desktopCouponVerifyFocusRequested()
            if (feedback)
                feedback.speakGroupBuy(qsTr("请扫描团购券码"))
            return
        }
        page.startScan("coupon")
    }

    function confirmCouponCount(count, all, transcript) {
        if (!page.unattendedCouponCountDialog.isOpen)
            return
        page.submitUnattendedCouponCount(all === true ? 0 : Number(count))
    }

    // The manual command

    // The phone's voice button and a desktop window's F5 at any width: the narrow layout of a
    // desktop window has no voice button, but the key still works there.
    function startManualCommand() {
        if (page.manualVoiceCommandListeningOrPending) {
            stopManualCommand(true)
            return
        }
        if (!controller)
            return
        controller.refreshAvailability()
        if (controller.available !== true) {
            page.manualVoiceCommandStarting = false
            showAndSpeak(statusOr(qsTr("当前设备语音识别不可用")))
            return
        }
        if (controller.recordAudioPermissionGranted !== true) {
            page.manualVoiceCommandStarting = false
            page.manualVoiceCommandPendingPermission = true
            page.showVisibleNotice(qsTr("请允许麦克风权限后再说收款指令"))
            controller.requestRecordAudioPermission()
            return
        }
        page.manualVoiceCommandPendingPermission = false
        page.manualVoiceCommandStarting = true
        page.manualVoiceCommandActive = true
        manualCommandTimer.restart()
        if (feedback)
            feedback.playVoiceWakeupCue(page.mobilePlatform)
        manualCommandStartTimer.restart()
    }

    function manualStartTick() {
        page.manualVoiceCommandStarting = false
        if (!page.manualVoiceCommandActive || !controller)
            return
        if (controller.listenOnce() !== true) {
            finishManualCommand(true)
            showAndSpeak(statusOr(qsTr("语音识别启动失败")))
        }
    }

    function finishManualCommand(playStopCue) {
        const wasOn = page.manualVoiceCommandListeningOrPending
        page.manualVoiceCommandActive = false
        page.manualVoiceCommandPendingPermission = false
        page.manualVoiceCommandStarting = false
        manualCommandTimer.stop()
        manualCommandStartTimer.stop()
        if (playStopCue === true && wasOn && feedback)
            feedback.playVoiceStopCue()
    }

    function stopManualCommand(showNotice) {
        finishManualCommand(true)
        if (controller)
            controller.cancelListenOnce()
    }

    function toggleManualCommand() {
        if (page.manualVoiceCommandListeningOrPending)
            stopManualCommand(true)
        else
            startManualCommand()
    }

    function silentMessage(message) {
        const text = String(message || "")
        return ["没有识别到", "未识别", "没听清", "未匹配", "等待唤醒词", "请说收款金额"].some(part => text.indexOf(part) >= 0)
    }

    // The assistant's page actions

    function handlePageAction(action, detail) {
        switch (String(action || "")) {
        case "voiceOrderQuery":
            applyOrderQuery(detail)
            break
        case "payment":
            page.activeTab = 0
            break
        case "orders":
            page.openOrderManagementTab()
            break
        case "mine":
            page.activeTab = 2
            break
        case "settings":
            page.openSettingsWithSecurity("menu")
            break
        case "settingsGeneral":
            page.openSettingsWithSecurity("general")
            break
        case "settingsPrint":
            page.openSettingsWithSecurity("printing")
            break
        case "settingsAiVoice":
            page.openSettingsWithSecurity("aiVoice")
            break
        case "groupBuyVerify":
            if (page.desktopMode)
                page.desktopCouponVerifyFocusRequested()
            else
                startCouponScan(String(detail || "").length > 0 ? String(detail) : "voiceAssistant")
            break
        case "checkUpdate":
            page.activeTab = 2
            page.requestUpdateCheck(true)
            break
        case "uploadLogs":
            page.activeTab = 2
            page.shareAllLogs()
            break
        case "confirmSettingsCommand":
            page.confirmVoiceSettingsCommand(String(detail || ""))
            break
        }
    }

    function orderAreaShown() {
        return page.activeTab === 1 || (page.desktopMode && page.activeTab === 0)
    }

    function applyOrderQuery(detail) {
        let query
        try {
            query = JSON.parse(detail === undefined || detail === null || String(detail).length === 0 ? "{}"
                                                                                                     : String(detail))
        } catch (error) {
            console.warn("Voice order query detail parse failed", String(error))
            return
        }
        const text = value => value === undefined || value === null ? "" : String(value)
        const kind = text(query.kind).length > 0 ? text(query.kind) : "payment"
        const start = text(query.start)
        const end = text(query.end)
        const filter = text(query.filter)
        if (start.length !== 12 || end.length !== 12) {
            console.warn("Voice order query ignored invalid range", start, end)
            return
        }
        const canRefresh = orderAreaShown()
        console.debug("Voice order query apply activeTab=" + page.activeTab + " desktopMode=" + page.desktopMode
                      + " canRefresh=" + canRefresh + " kind=" + kind + " start=" + start + " end=" + end
                      + " filter=" + filter)
        if (!canRefresh) {
            page.pendingVoiceOrderQueryDetail = String(detail)
            return
        }
        page.pendingVoiceOrderQueryDetail = ""
        page.requestOrderListTopLock(10000)
        page.orderSearchText = ""
        page.orderShopFilter = "all"
        page.resetInvalidOrderShopFilter()
        page.datePreset = "custom"
        if (page.desktopMode && page.activeTab === 0)
            page.desktopHomeDatePreset = "custom"
        page.customStartTime = start
        page.customEndTime = end
        if (kind === "group") {
            page.orderTab = 1
            page.groupPlatformFilter = filter === "mt" || filter === "dy" ? filter : "all"
            page.groupStatusFilter = "all"
        } else {
            page.orderTab = 0
            page.paymentChannelFilter = ["wx", "alipay", "unionpay", "dc", "lakala"].indexOf(filter) >= 0 ? filter : "all"
            page.paymentDiscountOnly = false
            page.paymentRefundOnly = false
        }
        Qt.callLater(function () {
            if (flows.orderAreaShown())
                flows.page.refreshActiveOrders()
        })
    }

    function exportedFile(path) {
        const file = String(path || "")
        if (file.length === 0)
            return
        page.lastExportFilePath = file
        if (page.mobilePlatform) {
            const permissions = page.permissions()
            if (permissions)
                permissions.shareFile(file)
        } else if (page.desktopMode) {
            const files = page.fileActions()
            if (files)
                files.revealFile(file)
        }
    }

    // The status line of the voice assistant pane.
    function statusText() {
        let runtime = controller ? String(controller.statusMessage || "").trim() : ""
        // A rejected spoken amount is no status of the microphone.
        if (runtime.indexOf("有效收款金额") >= 0)
            runtime = ""
        if (!paymentEnabled)
            return qsTr("AI语音收款未开启")
        if (!controller || controller.available !== true)
            return runtime.length > 0 ? runtime : qsTr("当前设备语音识别不可用")
        if (controller.recordAudioPermissionGranted !== true)
            return qsTr("需要开启麦克风权限")
        return runtime.length > 0 ? runtime : qsTr("AI语音收款正在监听")
    }

    Timer {
        id: startupTimer

        interval: flows.startupDelayMs
        onTriggered: {
            if (!flows.paymentEnabled)
                return
            flows.page.aiVoiceManualPaused = false
            flows.startMonitoring(false)
        }
    }

    Timer {
        id: watchdogTimer

        interval: flows.watchdogIntervalMs
        repeat: true
        running: flows.paymentEnabled && !flows.page.aiVoiceManualPaused
        onTriggered: flows.watchdogTick()
    }

    Timer {
        id: paymentResumeTimer

        interval: flows.resumeDelayMs
        onTriggered: flows.resumeTick()
    }

    Timer {
        id: manualCommandTimer

        interval: flows.manualCommandLimitMs
        onTriggered: {
            if (!flows.page.manualVoiceCommandListeningOrPending)
                return
            flows.finishManualCommand(true)
            if (flows.controller)
                flows.controller.cancelListenOnce()
        }
    }

    Timer {
        id: manualCommandStartTimer

        interval: flows.manualStartDelayMs
        onTriggered: flows.manualStartTick()
    }

    Connections {
        target: flows.controller
        ignoreUnknownSignals: true

        function onPaymentAmountRequested(amountCents, transcript) {
            flows.finishManualCommand(true)
            flows.startPayment(amountCents, transcript)
        }
        function onPaymentCancelRequested(transcript) {
            flows.finishManualCommand(true)
            flows.cancelPayment(transcript)
        }
        function onCouponScanRequested(transcript) {
            flows.finishManualCommand(true)
            flows.startCouponScan(transcript)
        }
        function onCouponCountRequested(count, all, transcript) {
            flows.finishManualCommand(true)
            flows.confirmCouponCount(count, all, transcript)
        }
        function onAssistantCommandHandled(transcript) {
            flows.finishManualCommand(true)
        }
        function onTranscriptIgnored(transcript, reason) {
            flows.log("AI voice ignored transcript=" + transcript + " reason=" + reason)
            if (!flows.page.manualVoiceCommandListeningOrPending)
                return
            flows.finishManualCommand(true)
            const message = String(reason || "").length > 0 ? String(reason) : qsTr("没有识别到语音指令")
            if (!flows.silentMessage(message))
                flows.showAndSpeak(message)
        }
        function onRecordAudioPermissionChanged() {
            const granted = flows.controller.recordAudioPermissionGranted === true
            if (flows.page.manualVoiceCommandPendingPermission && granted) {
                flows.page.manualVoiceCommandPendingPermission = false
                Qt.callLater(function () { flows.startManualCommand() })
            } else if (flows.paymentEnabled && granted && flows.controller.running !== true) {
                flows.page.aiVoiceManualPaused = false
                startupTimer.restart()
            }
            if (flows.page.settingsCategory === "aiVoice")
                flows.page.settleSettingsScrollPosition()
        }
        function onAvailabilityChanged() {
            if (flows.page.settingsCategory === "aiVoice")
                flows.page.settleSettingsScrollPosition()
        }
        function onAvailableMicrophoneNamesChanged() {
            if (flows.page.settingsCategory === "aiVoice")
                flows.page.settleSettingsScrollPosition()
        }
    }

    Connections {
        target: flows.assistant
        ignoreUnknownSignals: true

        function onPageActionRequested(action, detail) { flows.handlePageAction(action, detail) }
        function onExportedFileReady(path) { flows.exportedFile(path) }
    }

    Connections {
        target: flows.page.voicePackageControllerObject()
        ignoreUnknownSignals: true

        function onUserNoticeRequested(message) { flows.page.showVisibleNotice(message) }
    }

    // Switched off, also by discarding an unsaved switch-on, listening stops: the microphone
    // must not stay open behind a setting that reads "off".
    Connections {
        target: flows.settings
        ignoreUnknownSignals: true

        function onAiVoicePaymentEnabledChanged() {
            if (!flows.paymentEnabled && flows.controller)
                flows.controller.stop()
        }
    }

    // A voice order query that waited for the order tab is applied once it opens.
    Connections {
        target: flows.page

        function onActiveTabChanged() {
            if (flows.page.activeTab !== 1 || flows.page.pendingVoiceOrderQueryDetail.length === 0)
                return
            const detail = flows.page.pendingVoiceOrderQueryDetail
            flows.page.pendingVoiceOrderQueryDetail = ""
            flows.applyOrderQuery(detail)
        }
    }

    Component.onCompleted: startupTimer.restart()
}
