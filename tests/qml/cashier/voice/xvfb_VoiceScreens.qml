import QtQuick
import QtTest
import MerloApp

// The voice panes drawn on a real X server and saved to build/screenshots for a look by eye: the
// speech pane on "sapi5" with the espeak-ng voices, and the voice assistant pane with the private
// microphone listed. Run by its own CTest under xvfb-run.
TestCase {
    id: testCase

    name: "VoiceScreens"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
        }
    }

    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function cleanup() {
        settingsController.discardChanges()
    }

    function test_screens_data() {
        return [
            { tag: "voice-speech-sapi5", category: "voice", scrollTo: null,
              stored: { speechMode: "sapi5", groupBuySpeechMode: "sapi5" } },
            { tag: "voice-speech-sapi5-group-buy", category: "voice", scrollTo: pane => pane.groupBuyTestButton,
              stored: { speechMode: "sapi5", groupBuySpeechMode: "sapi5" } },
            { tag: "voice-assistant", category: "aiVoice", scrollTo: null,
              stored: { aiVoiceRecognitionChannel: "sherpa", aiVoicePaymentEnabled: true } },
            { tag: "voice-assistant-status", category: "aiVoice", scrollTo: pane => pane.listenButton,
              stored: { aiVoiceRecognitionChannel: "sherpa", aiVoicePaymentEnabled: true } }
        ]
    }

    function test_screens(data) {
        AppPlatform.profile = "windows"
        for (const key in data.stored)
            settingsController[key] = data.stored[key]
        verify(settingsController.save())
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.voiceFlows.startupTimer.stop()
        page.settingsCategory = "menu"
        page.settingsSheet.open()
        const popup = page.settingsSheet.item
        tryCompare(popup, "opened", true, 5000)
        page.settingsCategory = data.category
        const pane = data.category === "voice" ? popup.voicePane : popup.aiVoicePane
        // The controller reads the stored channel after its restart delay.
        if (data.category === "aiVoice")
            tryVerify(() => {
                aiVoiceCommandController.refreshAvailability()
                return aiVoiceCommandController.available
            }, 5000)
        // Entering a pane puts the sheet back at its top on the next turn; scroll after that.
        waitForFrame(popup.contentItem)
        if (data.scrollTo !== null) {
            page.keepSettingsControlVisible(data.scrollTo(pane))
            tryVerify(() => page.settingsScrollFlickable().contentY > 0, 5000, "scrolled to the control")
            waitForFrame(popup.contentItem)
        }
        const path = qrReader.screenshotPath(data.tag)
        grabImage(page.Window.window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
        settingsController.aiVoicePaymentEnabled = false
        verify(settingsController.save())
    }
}
