import QtQuick
import QtTest
import MerloApp
import "qrc:/qt/qml/MerloApp/pages/cashier/settings/VoiceLists.js" as VoiceLists
import "../support"

// The speech voice pane on the real settings and feedback controllers: which blocks each mode
// shows, the espeak-ng voices as the "sapi5" engine's, the sound cards, a refused test and the
// announcing terminals.
PromptTestCase {
    id: testCase

    name: "VoicePane"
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
        soundDevice.reset()
    }

    // Stores the settings first: opening the sheet drops unsaved edits.
    function openPane(stored) {
        for (const key in stored)
            settingsController[key] = stored[key]
        verify(settingsController.save(), "stored: " + settingsController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.settingsCategory = "menu"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        page.settingsCategory = "voice"
        const pane = page.settingsSheet.item.voicePane
        verify(pane.visible)
        return { page: page, pane: pane }
    }

    function test_modeBlocks_data() {
        return [
            { tag: "real", mode: "real", realVolume: true, engine: false },
            { tag: "sapi5", mode: "sapi5", realVolume: false, engine: true },
            { tag: "screen reader", mode: "nvda", realVolume: false, engine: false },
            { tag: "off", mode: "off", realVolume: false, engine: false }
        ]
    }

    function test_modeBlocks(data) {
        const opened = openPane({ speechMode: data.mode, groupBuySpeechMode: "off" })
        compare(opened.pane.realVoiceVolumeSlider.visible, data.realVolume)
        compare(opened.pane.receiptEngineBlock.visible, data.engine)
        compare(opened.pane.receiptTestButton.enabled, data.mode !== "off")
        compare(opened.pane.groupBuyTestButton.enabled, false, "the group-buy test is off with its mode")
    }

    // On this system "sapi5" speaks through espeak-ng: its voices are the engine's list, and the two
    // channels share the engine's sliders.
    function test_sapiBlockListsEspeakVoicesAndSharesItsVolume() {
        const opened = openPane({ speechMode: "sapi5", groupBuySpeechMode: "sapi5", sapiVolume: 50 })
        const receipt = opened.pane.receiptEngineBlock
        const groupBuy = opened.pane.groupBuyEngineBlock
        verify(opened.page.sapiVoices.length > 0, "espeak-ng lists voices")
        const names = opened.page.sapiVoices.map(v => v.label)
        verify(names.some(n => n.indexOf("Chinese") >= 0), "a Chinese voice is among them: " + names.slice(0, 5))
        verify(!receipt.emptyHint.visible && !receipt.packageButton.visible)
        compare(receipt.voiceCombo.count, opened.page.sapiVoices.length)
        verify(receipt.voiceCombo.Accessible.name.indexOf("SAPI5语音通道，当前") === 0)
        verify(groupBuy.voiceCombo.Accessible.name.indexOf("团购SAPI5语音通道，当前") === 0)

        const slider = receipt.volumeSlider.slider
        slider.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(settingsController.sapiVolume, 52)
        compare(groupBuy.volumeSlider.slider.value, 52)
        compare(groupBuy.volumeSlider.slider.Accessible.name, "SAPI5音量 52")
    }

    // SkyVoice's library does not exist on this system: no voice, and the hint says what is missing.
    function test_skyVoiceListsNothing() {
        const opened = openPane({ speechMode: "skyvoice", groupBuySpeechMode: "off" })
        const block = opened.pane.receiptEngineBlock
        verify(block.visible)
        compare(opened.page.skyVoiceVoices, [])
        compare(block.voiceCombo.count, 0)
        verify(block.emptyHint.visible)
        compare(block.emptyHint.text, "未加载到朗声音库，请确认 SkyVoice.dll、SkyVoice.ini 和 tts 目录已随程序发布。")
        verify(!block.packageButton.visible, "the package is offered for SAPI5 only")
        compare(block.volumeSlider.slider.Accessible.name, "朗声音量 " + settingsController.sapiVolume)
    }

    // A stored voice that is no longer installed, or none at all, gives way to the Mandarin voice the
    // station speaks with while the pane is shown; cancelling the sheet keeps what was stored.
    function test_missingVoiceReplacedUntilCancelled_data() {
        return [
            { tag: "removed voice", stored: "Removed Voice" },
            { tag: "nothing stored", stored: "" }
        ]
    }

    function test_missingVoiceReplacedUntilCancelled(data) {
        const opened = openPane({ speechMode: "sapi5", groupBuySpeechMode: "off", sapiVoiceName: data.stored })
        compare(settingsController.sapiVoiceName, "sit/cmn")
        const combo = opened.pane.receiptEngineBlock.voiceCombo
        compare(opened.page.sapiVoices[combo.currentIndex].name, "sit/cmn")
        verify(combo.displayText.indexOf("Mandarin") >= 0, combo.displayText)
        opened.page.cancelSettingsAndReturn()
        compare(settingsController.sapiVoiceName, data.stored)
    }

    function test_soundCards_data() {
        return [
            { tag: "system default", stored: "", index: 0, shown: "系统默认声卡" },
            { tag: "the daemon's card", stored: "Null Output", index: 1, shown: "Null Output" },
            { tag: "a card that went away", stored: "USB Speaker", index: 0, shown: "系统默认声卡" }
        ]
    }

    // The private sound server's one card follows the system default; a card that went away
    // shows the default without touching the setting.
    function test_soundCards(data) {
        const opened = openPane({ speechMode: "real", speechAudioOutputName: data.stored })
        compare(opened.page.audioOutputDevices.map(d => d.label), ["系统默认声卡", "Null Output"])
        compare(opened.pane.audioOutputCombo.currentIndex, data.index)
        compare(opened.pane.audioOutputCombo.Accessible.name, "终端语音声卡，当前" + data.shown)
        verify(!opened.pane.audioOutputHint.visible, "two cards to choose from")
        compare(settingsController.speechAudioOutputName, data.stored, "the setting is left as stored")
    }

    function test_outputList_data() {
        return [
            { tag: "default added in front", json: '[{"name":"Speakers","label":"扬声器"}]',
              names: ["", "Speakers"], labels: ["系统默认声卡", "扬声器"] },
            { tag: "own default kept in place", json: '[{"name":"Speakers"},{"name":"","label":"默认"}]',
              names: ["Speakers", ""], labels: ["Speakers", "默认"] },
            { tag: "not a list", json: '{"name":"Speakers"}', names: [""], labels: ["系统默认声卡"] },
            { tag: "not JSON", json: "<html>", names: [""], labels: ["系统默认声卡"] }
        ]
    }

    // The parsing rules, on a page and a feedback answer of plain objects.
    function fakePage(json) {
        return {
            mobilePlatform: false, settingsCategory: "voice", audioOutputDevices: [], sapiVoices: [],
            feedback: () => ({ availableAudioOutputsJson: () => json, availableSapiVoicesJson: () => json }),
            settingsObject: () => ({ speechMode: "sapi5", groupBuySpeechMode: "off", sapiVoiceName: "" })
        }
    }

    function test_outputList(data) {
        const page = fakePage(data.json)
        VoiceLists.refreshAudioOutputs(page)
        compare(page.audioOutputDevices.map(d => d.name), data.names)
        compare(page.audioOutputDevices.map(d => d.label), data.labels)
    }

    function test_engineVoiceList_data() {
        return [
            { tag: "a list", json: '[{"name":"a","label":"A"},{"name":"b","label":"B"}]', names: ["a", "b"] },
            { tag: "one object", json: '{"name":"a","label":"A"}', names: ["a"] },
            { tag: "an object without a name", json: '{"label":"A"}', names: [] },
            { tag: "not JSON", json: "voices: a", names: [] }
        ]
    }

    function test_engineVoiceList(data) {
        const page = fakePage(data.json)
        VoiceLists.refreshEngineVoices(page, "sapi5")
        compare(page.sapiVoices.map(v => v.name), data.names)
    }

    function test_storedModeOutsideTheTable_data() {
        return [
            { tag: "receipt system", stored: { speechMode: "system", groupBuySpeechMode: "off" },
              combo: "receiptSpeechModeCombo", shown: "真人语音", setting: "speechMode" }
        ]
    }

    // The mobile-only "system" on the desktop: shown as the table's first entry, left as stored.
    // (The settings controller itself never keeps "system" as the group-buy mode of a desktop.)
    function test_storedModeOutsideTheTable(data) {
        const opened = openPane(data.stored)
        const combo = opened.pane[data.combo]
        compare(combo.displayText, data.shown)
        verify(combo.Accessible.name.endsWith("，当前" + data.shown))
        compare(settingsController[data.setting], "system", "the stored mode is left alone")
    }

    function test_refusedTest_data() {
        return [
            { tag: "screen reader", stored: { speechMode: "nvda" }, button: "receiptTestButton",
              message: "语音测试失败，请确认对应读屏软件已运行，并在读屏软件内配置好语音。" },
            { tag: "group-buy screen reader", stored: { groupBuySpeechMode: "zdsr" }, button: "groupBuyTestButton",
              message: "团购语音测试失败，请确认对应读屏软件已运行，并在读屏软件内配置好语音。" },
            { tag: "no sound device", stored: { speechMode: "sapi5" }, button: "receiptTestButton", silent: true,
              message: "未检测到声音输出设备，语音测试无法播放" },
            { tag: "group-buy, no sound device", stored: { groupBuySpeechMode: "sapi5" }, silent: true,
              button: "groupBuyTestButton", message: "未检测到声音输出设备，团购语音测试无法播放" }
        ]
    }

    // No screen reader runs here, so their tests are refused by the real feedback controller; the
    // silent rows take the sound device away, whatever the machine has.
    function test_refusedTest(data) {
        if (data.silent)
            soundDevice.setPresent(false)
        const opened = openPane(data.stored)
        const button = opened.pane[data.button]
        verify(button.enabled)
        button.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(opened.page.permissionMessage, data.message)
        verify(opened.page.permissionNotice.isOpen)
        // The notice speaks as it takes the keyboard; by then every announcement of the failure is out.
        tryVerify(function () { return opened.page.permissionNotice.item.messageText.activeFocus })
        compare(accessibilityAnnouncer.announcements.filter(text => text === data.message).length, 1,
                "the message is announced once")
    }

    function test_refusedEngineTest_data() {
        return [
            { tag: "receipt", groupBuy: false, mode: "sapi5",
              message: "语音测试失败，请检查播报模式、系统音量和语音引擎设置。" },
            { tag: "group-buy", groupBuy: true, mode: "skyvoice",
              message: "团购语音测试失败，请检查系统音量和语音引擎设置。" }
        ]
    }

    // Every engine here speaks or falls back to the recorded voice: the refusal comes from a stand-in.
    function test_refusedEngineTest(data) {
        const shown = []
        const page = {
            androidPlatform: false, permissionMessage: "",
            announce: text => shown.push(text),
            feedback: () => ({ testSpeech: () => false, testGroupBuySpeech: () => false }),
            settingsObject: () => ({ speechMode: data.mode, groupBuySpeechMode: data.mode })
        }
        page.showPermissionNotice = function (message) {
            page.permissionMessage = message
            shown.push("notice")
        }
        VoiceLists.testSpeech(page, data.groupBuy)
        compare(page.permissionMessage, data.message)
        // The notice reads the message as it opens; a second announcement would say it twice.
        compare(shown, ["notice"])
    }

    // Space on the focused control, which the sheet has scrolled into view.
    function press(control) {
        control.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
    }

    function buttonsIn(item, role) {
        const found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.visible && child.Accessible.role === role)
                found.push(child)
        }
        return found
    }

    function test_selectedTerminalsWriteTheirIds() {
        const opened = openPane({ voiceTerminalMode: "all", voiceTerminalIds: "" })
        opened.page.terminals = [{ id: 11, name: "前台" }, { id: 12, displayName: "后厨" }, { id: 13 }]
        compare(buttonsIn(opened.pane.terminalButtons, Accessible.CheckBox).length, 0)
        const modes = buttonsIn(opened.pane.terminalModeButtons, Accessible.RadioButton)
        compare(modes.map(b => b.text), ["全部终端", "当前终端", "指定终端"])
        press(modes[2])
        compare(settingsController.voiceTerminalMode, "selected")
        const terminals = buttonsIn(opened.pane.terminalButtons, Accessible.CheckBox)
        compare(terminals.map(b => b.text), ["前台", "后厨", "收款终端"])
        press(terminals[1])
        press(terminals[0])
        compare(settingsController.voiceTerminalIds.split(",").sort(), ["11", "12"])
        press(terminals[1])
        compare(settingsController.voiceTerminalIds, "11")
        compare(terminals[0].Accessible.name, "前台，已开启")
    }

    // "取消" goes from the pane to the menu, and from the menu closes the sheet.
    function closeSheet(page) {
        mouseClick(page.settingsSheet.item.cancelButton)
        compare(page.settingsCategory, "menu")
        mouseClick(page.settingsSheet.item.cancelButton)
        tryCompare(page.settingsSheet, "visible", false)
    }

    // The closed sheet still follows the window's size: after the pane showed its terminals and the
    // sheet was closed, the window takes the counters' sizes, and the pane opens again with them.
    function test_resizeAfterClosing() {
        const opened = openPane({ voiceTerminalMode: "selected", voiceTerminalIds: "12" })
        const page = opened.page
        page.terminals = [{ id: 11, name: "前台" }, { id: 12, name: "后厨" }]
        compare(buttonsIn(opened.pane.terminalButtons, Accessible.CheckBox).map(b => b.text), ["前台", "后厨"])
        closeSheet(page)
        const restore = Qt.size(page.Window.window.width, page.Window.window.height)
        try {
            for (const size of counterSizes)
                resizePageAndWindow(page, size)
            page.settingsSheet.open()
            tryCompare(page.settingsSheet, "opened", true)
            page.settingsCategory = "voice"
            const terminals = buttonsIn(opened.pane.terminalButtons, Accessible.CheckBox)
            compare(terminals.map(b => b.text), ["前台", "后厨"])
            verify(terminals[1].checked)
            verify(terminals[0].width >= 160, "a terminal button keeps its least width: " + terminals[0].width)
            closeSheet(page)
        } finally {
            // The window is the file's: the later tests find it as it was.
            resizePageAndWindow(page, restore)
        }
    }
}
