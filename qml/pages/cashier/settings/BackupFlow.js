.pragma library
.import "../PageValues.js" as Values

// Bodies of the page functions that export and restore settings backups and that upload or hand
// over the station's logs. The settings controller writes and reads the backup files and leaves
// accounts, passwords, tokens and the push secret out; the page chooses the file and reports.

function backupFileName(page) {
    return "NorvalyTillmoro备份-" + Qt.formatDateTime(new Date(page.nowMs()), "yyyyMMdd-HHmmss") + ".json"
}

function defaultDirectoryPath(page) {
    const settings = page.settingsObject()
    return settings ? Values.textOf(settings.defaultBackupDirectoryPath()) : ""
}

// The default folder made if missing, for a file dialog: one opened in a missing folder lists the
// program's working folder under that folder's name.
function preparedDirectoryPath(page) {
    const settings = page.settingsObject()
    return settings ? Values.textOf(settings.preparedBackupDirectoryPath()) : ""
}

function fail(page, fallback) {
    const settings = page.settingsObject()
    const message = settings ? Values.textOf(settings.errorMessage) : ""
    page.backupActionError = true
    page.backupActionMessage = message.length > 0 ? message : fallback
}

// A file URL of a dialog as a local path; the text itself when it is no file URL.
function pathOfUrl(page, fileUrl) {
    const path = Values.textOf(page.fileUrlToLocalPath(fileUrl))
    return path.length > 0 ? path : Values.textOf(fileUrl)
}

function openImportDialog(page) {
    const dialog = page.settingsBackupImportDialog.ensure()
    if (!dialog)
        return
    const folder = preparedDirectoryPath(page)
    if (folder.length > 0)
        dialog.currentFolder = page.localPathToFileUrl(folder)
    dialog.open()
}

function exportBackup(page) {
    page.backupActionMessage = ""
    page.backupActionError = false
    if (!page.androidPlatform) {
        const dialog = page.settingsBackupExportDialog.ensure()
        if (!dialog)
            return
        dialog.proposeFile(preparedDirectoryPath(page), backupFileName(page))
        dialog.open()
        return
    }
    const settings = page.settingsObject()
    if (!settings || settings.exportBackup("") !== true) {
        fail(page, qsTr("备份导出失败"))
        return
    }
    page.backupActionMessage = qsTr("备份已生成，正在打开系统分享。")
    const permissions = page.permissions()
    const path = Values.textOf(settings.lastBackupPath)
    if (!permissions || permissions.shareFile(path) !== true) {
        page.backupActionError = true
        page.backupActionMessage = qsTr("备份已生成，但无法打开系统分享：") + path
    }
}

function exportBackupToPath(page, fileUrl) {
    const path = pathOfUrl(page, fileUrl)
    if (path.length === 0)
        return
    page.backupActionError = false
    const settings = page.settingsObject()
    if (!settings || settings.exportBackup(path) !== true) {
        fail(page, qsTr("备份导出失败"))
        return
    }
    const written = Values.textOf(settings.lastBackupPath)
    page.backupActionMessage = qsTr("备份已导出：") + written
    // The message stays the same whether or not the file manager could show the file.
    const files = page.fileActions()
    if (files)
        files.revealFile(written)
}

function defaultBackupFiles(page) {
    const settings = page.settingsObject()
    return Values.parseArray(settings ? settings.defaultBackupFilesJson() : "")
}

function restoreBackup(page) {
    page.backupActionMessage = ""
    page.backupActionError = false
    const files = defaultBackupFiles(page)
    if (files.length === 1) {
        askRestore(page, Values.textOf(files[0].path))
        return
    }
    if (files.length > 1) {
        page.backupFiles = files
        page.backupSelectionPopup.open()
        return
    }
    if (page.androidPlatform)
        fail(page, qsTr("找不到备份文件"))
    openImportDialog(page)
}

function restoreBackupPath(page, path) {
    const source = Values.textOf(path)
    if (source.length === 0)
        return
    page.backupActionError = false
    const settings = page.settingsObject()
    if (!settings || settings.restoreBackup(source) !== true) {
        fail(page, qsTr("备份还原失败"))
        return
    }
    // The settings that make the station act on its own, as restored, and what the backup could not
    // set (unknown or invalid values, places on other hosts, this machine's push settings) are said too.
    const changed = typeof settings.restoreChangedMessage === "function" ? Values.textOf(settings.restoreChangedMessage())
                                                                         : ""
    const skipped = typeof settings.restoreSkippedMessage === "function" ? Values.textOf(settings.restoreSkippedMessage())
                                                                         : ""
    page.backupActionMessage = qsTr("备份已还原。") + (changed.length > 0 ? "\n" + changed : "")
        + (skipped.length > 0 ? "\n" + skipped : "")
}

// A restore replaces the settings at once, past the sheet's cancel: the cashier confirms it first.
// Picking one of several backups in the choice, whose buttons say they restore, is that confirmation.
function askRestore(page, path) {
    const source = Values.textOf(path)
    if (source.length === 0)
        return
    const dialog = page.backupRestoreConfirmDialog.ensure()
    if (dialog)
        dialog.ask(source)
}

function restoreBackupFromUrl(page, fileUrl) {
    restoreBackupPath(page, pathOfUrl(page, fileUrl))
}

// Logs: an upload to support, and the exported file handed to the user when that fails.

function platformName(page) {
    if (page.androidNativePlatform)
        return "android"
    if (page.iosPlatform)
        return "ios"
    return "desktop"
}

function shareAllLogs(page) {
    if (!page.requireMineLogin("uploadLogs"))
        return
    page.logShareMessage = ""
    const logs = page.logControllerObject()
    const login = page.loginControllerObject()
    const account = login ? Values.textOf(login.account) : ""
    if (!logs || logs.uploadAllLogs(account, page.currentStoreName(), platformName(page)) !== true) {
        const message = logs ? Values.textOf(logs.errorMessage) : ""
        page.logShareMessage = message.length > 0 ? message : qsTr("日志上传失败")
        shareExportedLogsFallback(page)
        return
    }
    page.logShareMessage = qsTr("正在上传日志")
}

function shareExportedLogsFallback(page) {
    const logs = page.logControllerObject()
    let path = logs ? Values.textOf(logs.lastExportPath) : ""
    if (path.length === 0) {
        if (!logs || logs.exportAllLogs() !== true) {
            const message = logs ? Values.textOf(logs.errorMessage) : ""
            page.logShareMessage = message.length > 0 ? message : qsTr("日志导出失败")
            return
        }
        path = Values.textOf(logs.lastExportPath)
    }
    if (path.length === 0) {
        page.logShareMessage = qsTr("日志文件生成失败")
        return
    }
    if (page.mobilePlatform) {
        const permissions = page.permissions()
        page.logShareMessage = permissions && permissions.shareFile(path) === true
                ? qsTr("日志上传失败，已打开系统分享页面") : qsTr("日志上传失败，且无法打开系统分享页面")
        return
    }
    const files = page.fileActions()
    if (!files || files.revealFile(path) !== true)
        page.logShareMessage = qsTr("日志上传失败，日志已生成：") + path
}

function logUploadFinished(page, ok, message) {
    const text = Values.textOf(message)
    page.logShareMessage = text.length > 0 ? text : ok ? qsTr("日志已上传") : qsTr("日志上传失败")
    page.announce(page.logShareMessage)
    if (!ok)
        Qt.callLater(function () {
            if (page)
                shareExportedLogsFallback(page)
        })
}
