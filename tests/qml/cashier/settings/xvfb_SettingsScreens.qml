import QtQuick
import QtTest
import MerloApp

// The settings sheet drawn on a real X server and saved to build/screenshots for a look by eye:
// the menu, the general pane and the hotkeys pane. Run by its own CTest under xvfb-run.
TestCase {
    id: testCase

    name: "SettingsScreens"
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

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function cleanup() {
        settingsController.discardChanges()
    }

    function test_screens_data() {
        return [
            { tag: "settings-menu", category: "menu" },
            { tag: "settings-general", category: "general" },
            { tag: "settings-hotkeys", category: "hotkeys" }
        ]
    }

    function test_screens(data) {
        AppPlatform.profile = "windows"
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.settingsCategory = data.category
        page.settingsSheet.open()
        const popup = page.settingsSheet.item
        tryCompare(popup, "opened", true, 5000)
        if (data.category === "hotkeys")
            page.applyDesktopHotkey("showWindow", page.hotkeyValue("showWindow"))
        waitForFrame(popup.contentItem)
        const path = qrReader.screenshotPath(data.tag)
        grabImage(page.Window.window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
    }
}
