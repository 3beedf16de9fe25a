import QtQuick
import QtTest
import MerloApp
import "../support"

// The voice assistant pane on the real command controller, its worker program over the fake
// speech library and a private PulseAudio daemon as the microphone: the switch and the buttons
// start and stop the worker, 取消 of an unsaved switch-on stops it, and the wake words are
// written as the keyword file.
PromptTestCase {
    id: testCase

    name: "AiVoicePane"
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
        accessibilityAnnouncer.reset()
    }

    function cleanup() {
        settingsController.discardChanges()
        aiVoiceCommandController.stop()
        tryCompare(aiVoiceCommandController, "running", false, 5000)
    }

    function openPane(stored) {
        stored = Object.assign({ aiVoiceRecognitionChannel: "sherpa", aiVoicePaymentEnabled: false,
                                 aiVoiceCustomWakeWordsEnabled: false,
                                 aiVoiceMicrophoneName: "" }, stored || {})
        for (const key in stored)
            settingsController[key] = stored[key]
        verify(settingsController.save(), "stored: " + settingsController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.settingsCategory = "menu"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        page.settingsCategory = "aiVoice"
        const pane = page.settingsSheet.item.aiVoicePane
        verify(pane.visible)
        return { page: page, pane: pane, sheet: page.settingsSheet.item }
    }

    function press(control) {
        control.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
    }

    // Every text the status line showed, so a passing status is seen as well as the last one.
    property var statusTexts: []

    Connections {
        id: statusWatch

        target: null
        ignoreUnknownSignals: true

        function onTextChanged() { testCase.statusTexts = testCase.statusTexts.concat([statusWatch.target.text]) }
    }

    function watchStatus(pane) {
        statusTexts = [pane.statusLine.text]
        statusWatch.target = pane.statusLine
    }

    // The switch starts the real worker at once; it listens for the wake words on the private
    // microphone, and the status line says so.
    function test_switchStartsTheWorker() {
        const opened = openPane()
        watchStatus(opened.pane)
        compare(opened.pane.statusLine.text, "麦克风与识别状态：AI语音收款未开启")
        verify(!opened.pane.listenButton.visible)
        press(opened.pane.paymentSwitch)
        verify(settingsController.aiVoicePaymentEnabled)
        tryCompare(aiVoiceCommandController, "running", true, 10000)
        tryVerify(() => statusTexts.indexOf("麦克风与识别状态：AI语音收款正在等待唤醒") >= 0, 10000,
                  "status texts: " + statusTexts)
        compare(opened.pane.statusLine.color, opened.page.secondaryTextColor)
        verify(opened.pane.listenButton.visible)
        compare(opened.pane.listenButton.text, "停止监听")
        statusWatch.target = null
    }

    function test_listeningStops_data() {
        return [
            { tag: "switched off", stop: opened => press(opened.pane.paymentSwitch), paused: true },
            { tag: "switched on, then 取消", stop: opened => mouseClick(opened.sheet.cancelButton), paused: false },
            { tag: "the stop button", stop: opened => press(opened.pane.listenButton), paused: true }
        ]
    }

    // Turning voice payment on and then discarding that edit leaves the setting "off": the
    // microphone is closed then too, not only when the switch is turned off.
    function test_listeningStops(data) {
        const opened = openPane()
        press(opened.pane.paymentSwitch)
        tryCompare(aiVoiceCommandController, "running", true, 10000)
        data.stop(opened)
        tryCompare(aiVoiceCommandController, "running", false, 5000)
        compare(opened.page.aiVoiceManualPaused, data.paused)
        compare(settingsController.aiVoicePaymentEnabled, data.tag === "the stop button")
        // The watchdog would restart a stop it was not told of.
        opened.page.voiceFlows.watchdogTick()
        compare(aiVoiceCommandController.running, false)
    }

    function choiceTexts(row) {
        const texts = []
        for (let i = 0; i < row.children.length; ++i) {
            const child = row.children[i]
            if (child.visible && child.Accessible.role === Accessible.RadioButton)
                texts.push({ text: child.text, checked: child.checked })
        }
        return texts
    }

    function test_microphoneRow_data() {
        return [
            { tag: "system default", stored: "", checked: ["系统默认麦克风"] },
            { tag: "the private microphone", stored: "TestMicrophone", checked: ["TestMicrophone"] },
            { tag: "a microphone that went away", stored: "USB Microphone", checked: [] }
        ]
    }

    function test_microphoneRow(data) {
        const opened = openPane({ aiVoiceMicrophoneName: data.stored })
        const choices = choiceTexts(opened.pane.microphoneRow)
        verify(choices.map(c => c.text).indexOf("TestMicrophone") > 0, "listed: " + JSON.stringify(choices))
        compare(choices[0].text, "系统默认麦克风")
        compare(choices.filter(c => c.checked).map(c => c.text), data.checked)
    }

    function test_wakeWords_data() {
        return [
            { tag: "custom words", custom: true, payment: "老板收钱", notice: "自定义唤醒词生成成功",
              keywords: "@老板收钱" },
            { tag: "the presets again", custom: false, payment: "", notice: "系统预设唤醒词恢复成功",
              keywords: "@你好小铃" },
            { tag: "six words", custom: true, payment: "老板收钱,店长收钱,老板收款一,老板收款二,老板收款三,老板收款四",
              notice: null, keywords: null }
        ]
    }

    // The button saves the pending edits first, then the controller writes the keyword file.
    function test_wakeWords(data) {
        const opened = openPane()
        const before = voiceResources.readText("kws/keywords.txt")
        if (data.custom !== opened.pane.customWordsSwitch.checked)
            press(opened.pane.customWordsSwitch)
        compare(opened.pane.paymentWordsField.visible, data.custom)
        compare(opened.pane.wakeWordButton.text, data.custom ? "生成唤醒词" : "恢复系统预设唤醒词")
        settingsController.aiVoiceCustomPaymentWakeWords = data.payment
        press(opened.pane.wakeWordButton)
        compare(settingsFixture.savedSettings()["aiVoicePayment/customPaymentWakeWords"], data.payment, "saved first")
        if (data.notice === null) {
            compare(opened.page.transientNoticeMessage, "收款唤醒词最多支持 5 个")
            compare(voiceResources.readText("kws/keywords.txt"), before, "nothing written")
            return
        }
        compare(opened.page.transientNoticeMessage, data.notice)
        verify(voiceResources.readText("kws/keywords.txt").indexOf(data.keywords) >= 0)
    }
}
