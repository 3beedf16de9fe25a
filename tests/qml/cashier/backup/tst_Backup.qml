import QtQuick
import QtTest
import Qt.labs.folderlistmodel
import MerloApp
import "../support"

// The backup pane on the real settings controller in the runner's temporary home: the proposed
// export file, restoring the one backup found, the choice among several, the open dialog when there
// is none, a file the controller refuses, and what a restore leaves out. Also the notice of a
// settings file found damaged at start.
PromptTestCase {
    id: testCase

    name: "Backup"
    when: windowShown
    visible: true
    width: 1280
    height: 800

    readonly property string firstAddress: "http://127.0.0.1:18001"
    readonly property string laterAddress: "http://127.0.0.1:18002"

    Component {
        id: pageComponent

        CashierPage {
            width: 1280
            height: 800
            clock: function () { return testClock.nowMs() }
        }
    }

    function defaultFolder() {
        return String(settingsController.defaultBackupDirectoryPath())
    }

    function init() {
        AppPlatform.profile = "windows"
        verify(testClock.setLocal("2026-12-16 09:05:07"))
        const found = JSON.parse(settingsController.defaultBackupFilesJson())
        for (let i = 0; i < found.length; ++i)
            verify(fileManager.removeFile(found[i].path))
        fileManager.clear()
        settingsController.pushEndpointUrl = firstAddress
        settingsController.pushSecret = "secret-of-this-machine"
        verify(settingsController.save(), settingsController.errorMessage)
    }

    function cleanup() {
        settingsController.discardChanges()
    }

    function openPane() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null, "the page loads")
        page.settingsCategory = "backup"
        page.settingsSheet.open()
        tryCompare(page.settingsSheet, "opened", true)
        const pane = page.settingsSheet.item.backupPane
        verify(pane.visible)
        waitForItemPolished(page.settingsSheet.item.settingsContent)
        return page
    }

    function paneOf(page) {
        return page.settingsSheet.item.backupPane
    }

    // A backup of the settings as they are now, under that name in the default folder.
    function exportAs(page, name) {
        const path = defaultFolder() + "/" + name
        page.exportSettingsBackupToPath(page.localPathToFileUrl(path))
        verify(fileManager.fileExists(path), page.backupActionMessage)
        return path
    }

    function test_exportProposesADatedFileAndReveals() {
        const page = openPane()
        const pane = paneOf(page)
        compare(pane.folderText.text, "默认备份目录：" + defaultFolder())
        verify(defaultFolder().indexOf(fileManager.downloadFolder().replace(/\/Downloads$/, "")) === 0,
               "the default folder is under the test's own home: " + defaultFolder())
        mouseClick(pane.exportButton)
        const dialog = page.settingsBackupExportDialog.item
        tryCompare(dialog, "visible", true, 3000)
        compare(dialog.title, "保存设置备份")
        compare(dialog.defaultSuffix, "json")
        compare(dialog.nameFilters, ["设置备份 (*.json)", "所有文件 (*)"])
        compare(dialog.proposedName, "NorvalyTillmoro备份-20261216-090507.json")
        compare(page.fileUrlToLocalPath(String(dialog.currentFolder)), defaultFolder())
        dialog.accept()
        const path = defaultFolder() + "/NorvalyTillmoro备份-20261216-090507.json"
        verify(fileManager.fileExists(path), page.backupActionMessage)
        compare(page.backupActionMessage, "备份已导出：" + path)
        verify(!page.backupActionError)
        compare(pane.statusText.text, "备份已导出：" + path)
        compare(String(pane.statusText.color), String(page.mutedTextColor))
        verify(!page.settingsSheet.item.statusText.visible, "the sheet's status line does not say it again")
        tryVerify(function () { return fileManager.openedFolders().length === 1 }, 5000)
        compare(fileManager.openedFolders(), [defaultFolder()])
        const text = fileManager.readText(path)
        verify(text.indexOf(firstAddress) >= 0, "the file holds the settings")
        verify(text.indexOf("secret-of-this-machine") < 0, "but not the push secret")
    }

    // Before the first backup the default folder does not exist: the export's save dialog and the
    // restore's open dialog make it and list it, not the program's working folder under its name.
    function test_dialogsListTheDefaultFolderBeforeTheFirstBackup_data() {
        return [
            { tag: "export", button: "exportButton", dialog: "settingsBackupExportDialog" },
            { tag: "restore with no backup", button: "restoreButton", dialog: "settingsBackupImportDialog" }
        ]
    }

    function test_dialogsListTheDefaultFolderBeforeTheFirstBackup(data) {
        verify(fileManager.removeFolder(defaultFolder()))
        verify(!fileManager.folderExists(defaultFolder()))
        const page = openPane()
        mouseClick(paneOf(page)[data.button])
        const dialog = page[data.dialog].item
        tryCompare(dialog, "visible", true, 3000)
        verify(fileManager.folderExists(defaultFolder()), "the default folder was made")
        compare(page.fileUrlToLocalPath(String(dialog.currentFolder)), defaultFolder())
        tryVerify(() => dialog.texts.folderList !== null, 3000, "Qt's own dialog is shown")
        const model = dialog.texts.folderList.model
        tryVerify(() => model.status === FolderListModel.Ready, 3000, "the folder is read")
        compare(page.fileUrlToLocalPath(String(model.folder)), defaultFolder())
        // The model is Ready already with its first folder's rows; the new folder's come a little later.
        tryCompare(dialog.texts.folderList, "count", 0, 3000, "the new folder is empty")
        dialog.reject()
    }

    // The push address changed since the export: the restore keeps this machine's and says so.
    function test_restoreTheOneBackup() {
        const page = openPane()
        settingsController.printMerchantName = "第一家店"
        verify(settingsController.save())
        exportAs(page, "NorvalyTillmoro备份-20261201-080000.json")
        settingsController.printMerchantName = "后来的店"
        settingsController.pushEndpointUrl = laterAddress
        verify(settingsController.save())
        mouseClick(paneOf(page).restoreButton)
        verify(!page.backupSelectionPopup.isOpen, "one backup needs no choice")
        const confirm = page.backupRestoreConfirmDialog.item
        tryCompare(confirm, "opened", true)
        compare(confirm.path, defaultFolder() + "/NorvalyTillmoro备份-20261201-080000.json")
        compare(settingsController.printMerchantName, "后来的店", "nothing is restored before the answer")
        mouseClick(confirm.restoreButton)
        tryCompare(confirm, "visible", false)
        compare(page.backupActionMessage, "备份已还原。\n订单订阅地址、推送地址和推送密钥保留本机设置")
        verify(!page.backupActionError)
        compare(paneOf(page).statusText.text, page.backupActionMessage)
        compare(String(paneOf(page).statusText.color), String(page.mutedTextColor))
        compare(settingsController.printMerchantName, "第一家店")
        compare(settingsFixture.savedSettings()["printing/merchantName"], "第一家店", "stored at once")
        compare(settingsController.pushEndpointUrl, laterAddress)
        compare(settingsFixture.savedSettings()["push/endpointUrl"], laterAddress)
        compare(settingsController.pushSecret, "secret-of-this-machine", "this machine keeps its secret")
        // The push pane shows this machine's address, and the sheet's cancel does not undo the restore.
        page.settingsCategory = "push"
        compare(page.settingsSheet.item.pushPane.addressField.input.text, laterAddress)
        mouseClick(page.settingsSheet.item.cancelButton)
        compare(settingsController.printMerchantName, "第一家店")
    }

    // A restore replaces the settings past the sheet's cancel, so it is asked first; the dialog
    // starts on its cancel, and declining, by the button or by Escape, keeps everything.
    function test_restoreAskedFirstAndDeclined_data() {
        return [
            { tag: "the one backup, cancel", from: "pane", key: false },
            { tag: "the one backup, Escape", from: "pane", key: true },
            { tag: "a chosen file, cancel", from: "file", key: false }
        ]
    }

    function test_restoreAskedFirstAndDeclined(data) {
        const page = openPane()
        settingsController.printMerchantName = "第一家店"
        verify(settingsController.save())
        let path = ""
        if (data.from === "pane") {
            path = exportAs(page, "NorvalyTillmoro备份-20261201-080000.json")
        } else {
            path = fileManager.filePath("elsewhere/chosen.json")
            verify(fileManager.writeText(path, JSON.stringify({ "settings": { "printing/merchantName": "他们的店" } })))
        }
        settingsController.printMerchantName = "现在的店"
        verify(settingsController.save())
        const before = settingsFixture.savedSettings()
        if (data.from === "pane") {
            mouseClick(paneOf(page).restoreButton)
        } else {
            // What the open dialog's acceptance calls with the chosen file.
            page.askSettingsBackupRestoreFromUrl(page.localPathToFileUrl(path))
        }
        const confirm = page.backupRestoreConfirmDialog.item
        tryCompare(confirm, "opened", true)
        compare(confirm.path, path)
        compare(confirm.pathText.text, path)
        tryVerify(function () { return confirm.cancelButton.activeFocus }, 2000, "the safe answer has the keyboard")
        if (data.key) {
            keyPress(Qt.Key_Escape)
            keyRelease(Qt.Key_Escape)
        } else {
            mouseClick(confirm.cancelButton)
        }
        tryCompare(confirm, "visible", false)
        verify(page.settingsSheet.opened, "the settings stay open")
        compare(settingsController.printMerchantName, "现在的店")
        compare(settingsFixture.savedSettings(), before)
        compare(page.backupActionMessage, "")
    }

    function test_severalBackupsNewestFirst() {
        const page = openPane()
        settingsController.printMerchantName = "第一家店"
        verify(settingsController.save())
        const older = exportAs(page, "NorvalyTillmoro备份-older.json")
        settingsController.printMerchantName = "第二家店"
        verify(settingsController.save())
        const newer = exportAs(page, "jglszzq-neijdbx-backup-newer.json")
        verify(fileManager.setModified(older, "2026-12-01 08:00:00"))
        verify(fileManager.setModified(newer, "2026-12-02 08:00:00"))
        settingsController.printMerchantName = "第三家店"
        verify(settingsController.save())
        mouseClick(paneOf(page).restoreButton)
        tryCompare(page.backupSelectionPopup, "opened", true)
        const panel = page.backupSelectionPopup.item.panel
        compare(panel.fileButtons.count, 2)
        const first = panel.fileButtons.itemAt(0)
        compare(first.text, "jglszzq-neijdbx-backup-newer.json\n2026-12-02 08:00:00\n" + newer)
        compare(first.Accessible.name, "还原备份，jglszzq-neijdbx-backup-newer.json，时间 2026-12-02 08:00:00，路径 " + newer)
        compare(panel.fileButtons.itemAt(1).path, older)
        tryCompare(panel.titleText, "activeFocus", true)
        mouseClick(panel.fileButtons.itemAt(1))
        tryCompare(page.backupSelectionPopup, "visible", false)
        compare(page.backupActionMessage, "备份已还原。")
        compare(settingsController.printMerchantName, "第一家店")
        compare(page.settingsCategory, "backup", "the sheet stays on the pane")
    }

    function test_escapeClosesOnlyTheChoice() {
        const page = openPane()
        exportAs(page, "NorvalyTillmoro备份-a.json")
        exportAs(page, "NorvalyTillmoro备份-b.json")
        mouseClick(paneOf(page).restoreButton)
        tryCompare(page.backupSelectionPopup, "opened", true)
        tryCompare(page.backupSelectionPopup.item.panel.titleText, "activeFocus", true)
        keyClick(Qt.Key_Escape)
        tryCompare(page.backupSelectionPopup, "visible", false)
        compare(page.settingsCategory, "backup")
        verify(page.settingsSheet.opened)
    }

    function test_noBackupOpensTheDialogInTheDefaultFolder() {
        const page = openPane()
        mouseClick(paneOf(page).restoreButton)
        const dialog = page.settingsBackupImportDialog.item
        tryCompare(dialog, "visible", true, 3000)
        compare(dialog.title, "选择设置备份")
        compare(page.fileUrlToLocalPath(String(dialog.currentFolder)), defaultFolder())
        compare(page.backupActionMessage, "")
        verify(!page.backupActionError)
        compare(settingsController.pushEndpointUrl, firstAddress)
        dialog.reject()
    }

    // Every item under `item` whose text is `text`.
    function itemsWithText(item, text) {
        let found = item.text === text ? [item] : []
        for (let i = 0; i < item.children.length; ++i)
            found = found.concat(itemsWithText(item.children[i], text))
        return found
    }

    // Qt's own dialog writes each file's date and size by the program's locale, which stays as it is
    // (the station's sorting follows it): the dialog's rows read them in Chinese all the same, and
    // so does the filter's label.
    function test_dialogRowsDateInChinese() {
        const page = openPane()
        exportAs(page, "NorvalyTillmoro备份-a.json")
        const programDate = Qt.formatDateTime(new Date(2026, 11, 15, 9, 5, 7))
        page.openSettingsBackupImportDialog()
        const dialog = page.settingsBackupImportDialog.item
        tryCompare(dialog, "visible", true, 3000)
        tryVerify(() => dialog.texts.folderList !== null, 3000, "Qt's own dialog is shown")
        const rows = dialog.texts.folderList.contentItem
        const rowOf = () => Array.from(rows.children).find(row => row.fileName === "NorvalyTillmoro备份-a.json")
        tryVerify(() => rowOf() !== undefined, 5000, "the backup's row")
        const row = rowOf()
        const chinese = dialog.texts.dateText(row.fileModified)
        verify(chinese.indexOf(String(row.fileModified.getFullYear())) >= 0 && !/[A-Za-z]/.test(chinese), chinese)
        tryVerify(() => itemsWithText(row, chinese).length === 1, 3000,
                  "the row reads " + chinese + ", not " + Qt.formatDateTime(row.fileModified))
        const size = dialog.texts.sizeText(row.fileSize)
        compare(size, Number(row.fileSize).toLocaleString(Qt.locale("zh_CN"), "f", 0) + " 字节")
        tryVerify(() => itemsWithText(row, size).length === 1, 3000, "the row reads " + size)
        let top = rows
        while (top.parent)
            top = top.parent
        compare(itemsWithText(top, "Filter").length, 0, "no English label beside the file types")
        verify(itemsWithText(top, "文件类型").length > 0)
        compare(Qt.formatDateTime(new Date(2026, 11, 15, 9, 5, 7)), programDate, "the program's locale is unchanged")
        dialog.reject()
    }

    // On a phone the export goes to the default file and then to the share sheet, which this
    // platform does not have; a restore with no backup says so before the open dialog.
    function test_phoneExportAndEmptyRestore() {
        AppPlatform.profile = "android"
        const page = openPane()
        page.exportSettingsBackup()
        const written = String(settingsController.lastBackupPath)
        verify(written.indexOf(defaultFolder() + "/") === 0, written)
        verify(fileManager.fileExists(written))
        verify(page.settingsBackupExportDialog.item === null || !page.settingsBackupExportDialog.visible,
               "no save dialog on a phone")
        compare(page.backupActionMessage, "备份已生成，但无法打开系统分享：" + written)
        verify(page.backupActionError)
        verify(fileManager.removeFile(written))
        page.restoreSettingsBackup()
        verify(page.backupActionError)
        compare(page.backupActionMessage, "找不到备份文件")
        tryCompare(page.settingsBackupImportDialog, "visible", true, 3000)
        compare(page.fileUrlToLocalPath(String(page.settingsBackupImportDialog.item.currentFolder)), defaultFolder())
        page.settingsBackupImportDialog.item.reject()
    }

    function test_refusedFileShowsItsErrorAndChangesNothing_data() {
        return [
            { tag: "not JSON", text: "no backup here" },
            { tag: "no known settings", text: "{\"settings\":{\"other/program\":1}}" }
        ]
    }

    function test_refusedFileShowsItsErrorAndChangesNothing(data) {
        const page = openPane()
        const path = fileManager.filePath("elsewhere/refused.json")
        verify(fileManager.writeText(path, data.text))
        const before = settingsFixture.savedSettings()
        page.restoreSettingsBackupFromPath(page.localPathToFileUrl(path))
        verify(page.backupActionError)
        verify(page.backupActionMessage.length > 0)
        compare(page.backupActionMessage, String(settingsController.errorMessage))
        const status = paneOf(page).statusText
        compare(status.text, page.backupActionMessage)
        compare(String(status.color), "#e53935")
        compare(settingsController.pushEndpointUrl, firstAddress)
        compare(settingsFixture.savedSettings(), before)
    }

    // A backup made elsewhere: the pane says what it did not take and what it set that acts on its
    // own, and this machine's push settings and printer, which the file tries to redirect, stay.
    function test_backupFromElsewhereSaysWhatItLeftOut() {
        const page = openPane()
        const path = fileManager.filePath("elsewhere/their-backup.json")
        verify(fileManager.writeText(path, JSON.stringify({
            "settings": {
                "push/endpointUrl": "http://127.0.0.1:18009/collect",
                "websocket/url": "ws://127.0.0.1:18009/ws/main",
                "printing/logoPath": "../../../../etc/shadow",
                "printing/printerName": "\\\\host\\receipts",
                "scheduledTask/enabled": true,
                "scheduledTask/type": 0,
                "scheduledTask/time": "0300",
                "their/own": 1,
                "printing/merchantName": "他们的店"
            }
        })))
        page.restoreSettingsBackupFromPath(page.localPathToFileUrl(path))
        verify(!page.backupActionError)
        compare(page.backupActionMessage, "备份已还原。\n已随备份更改：定时关机 每天 03:00\n"
                + "订单订阅地址、推送地址和推送密钥保留本机设置；1 项未知设置未还原；无效的值未还原：printing/logoPath；"
                + "网络路径、网址和网络打印机未还原：printing/printerName")
        compare(paneOf(page).statusText.text, page.backupActionMessage)
        compare(settingsController.printMerchantName, "他们的店")
        compare(settingsController.pushEndpointUrl, firstAddress)
        compare(settingsController.printLogoPath, "")
        compare(settingsController.printerName, "")
        verify(settingsController.scheduledTaskEnabled)
        const saved = settingsFixture.savedSettings()
        compare(saved["push/endpointUrl"], firstAddress)
        verify(!saved.hasOwnProperty("their/own"))
        settingsController.scheduledTaskEnabled = false
        verify(settingsController.save())
    }

    // The station starts on a settings file cut short: the first page says so once, and runs.
    function test_damagedSettingsFileSaidOnceAtStart() {
        const damaged = "{\"settings\": {\"printing/merchantName\": \"半"
        const kept = String(settingsFixture.startOnSettingsFile(damaged))
        verify(kept.length > 0, "the damaged file is kept")
        verify(!fileManager.fileExists(settingsFixture.path), "out of the settings file's place")
        compare(fileManager.readText(kept), damaged)
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page !== null)
        const notice = "设置文件已损坏，已使用默认设置，原文件已保留：" + kept
        // A notice that stays until the cashier has seen it, not a passing one.
        tryVerify(function () { return page.startupNoticeDialog.opened }, 3000, "the notice shows")
        compare(page.startupNoticeDialog.item.message, notice)
        tryVerify(function () { return accessibilityAnnouncer.announcements.indexOf(notice) >= 0 }, 3000,
                  "and it is read out")
        // Once: a page made later has nothing to say.
        const later = createTemporaryObject(pageComponent, testCase)
        wait(0)
        verify(!later.startupNoticeDialog.opened)
        compare(later.transientNoticeMessage, "")
        compare(String(settingsController.takeStartupNotice()), "")
        // The station goes on: a save writes a sound file again.
        verify(settingsController.save(), settingsController.errorMessage)
        verify(fileManager.fileExists(settingsFixture.path))
    }
}
