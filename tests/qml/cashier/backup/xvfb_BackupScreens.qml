import QtQuick
import QtTest
import MerloApp

// The backup pane after an export, and the choice among several backups, drawn on a real X server
// and saved to build/screenshots for a look by eye.
TestCase {
    id: testCase

    name: "BackupScreens"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testClock.nowMs() }
        }
    }

    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function save(page, name) {
        const path = qrReader.screenshotPath(name)
        grabImage(page.Window.window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
    }

    function test_screens() {
        AppPlatform.profile = "windows"
        verify(testClock.setLocal("2026-12-16 09:05:07"))
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        verify(page)
        page.settingsCategory = "backup"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true, 5000)
        const folder = String(settingsController.defaultBackupDirectoryPath())
        page.exportSettingsBackupToPath(page.localPathToFileUrl(folder + "/NorvalyTillmoro备份-20261201-080000.json"))
        page.exportSettingsBackupToPath(page.localPathToFileUrl(folder + "/" + page.backupFileName()))
        waitForFrame(page.settingsSheet.item.contentItem)
        save(page, "settings-backup-pane")
        page.restoreSettingsBackup()
        tryCompare(page.backupSelectionPopup, "opened", true, 5000)
        waitForFrame(page.backupSelectionPopup.item.contentItem)
        save(page, "settings-backup-choice")
        page.backupSelectionPopup.close()
    }
}
