.pragma library

// The page's side of the update check: starting it, reporting its notices and the dialog's texts.

function requestUpdateCheck(page, manual) {
    if (manual === true && page.activeTab === 2 && !page.requireMineLogin("checkUpdate"))
        return
    const updates = page.updateControllerObject()
    if (updates)
        updates.checkForUpdates(manual === true)
}

function releaseNotesText(page) {
    const updates = page.updateControllerObject()
    const notes = updates ? String(updates.releaseNotes || "").trim() : ""
    return notes.length > 0 ? notes : qsTr("本次更新未填写升级日志。")
}

// Shown and spoken, as the page's other notices: a manual check's answer is seen on the desktop too.
function showUpdateNotice(page, message) {
    page.showVisibleNotice(message, true)
}

function versionLine(updates) {
    const latest = String(updates.latestVersion || "")
    return qsTr("当前版本 ") + updates.currentVersion + qsTr("，最新版本 ")
            + (latest.length > 0 ? latest : String(updates.latestVersionCode))
}

// A forced download that failed offers the download again: without it the dialog would have no
// button and could not be closed.
function downloadFailed(updates) {
    const message = String(updates.message || "")
    return message.indexOf("重新下载") >= 0 || message.indexOf("已取消下载") >= 0
            || message.indexOf("下载升级包失败") >= 0 || message.indexOf("升级包下载地址无效") >= 0
            || message.indexOf("写入升级包失败") >= 0 || message.indexOf("无法保存升级包") >= 0
            || message.indexOf("无法创建升级包下载目录") >= 0
}

// The downloaded installer did not start (never on this Linux build) or its file is gone: the
// button tries again, and the update may be put off, since the station cannot go on by itself.
function installFailed(updates) {
    const message = String(updates.message || "")
    return message.indexOf("无法启动升级安装程序") >= 0 || message.indexOf("升级包文件不存在") >= 0
}

function downloadButtonShown(updates) {
    if (String(updates.downloadUrl || "").length === 0)
        return false
    return !updates.forceUpdate || (!updates.downloading && (downloadFailed(updates) || installFailed(updates)))
}

function downloadButtonText(page, updates) {
    if (updates.downloading)
        return qsTr("正在下载 ") + updates.downloadProgressText
    if (String(updates.downloadedFilePath || "").length > 0)
        return qsTr("继续安装")
    if (downloadFailed(updates))
        return qsTr("重新下载")
    return page.androidPlatform ? qsTr("立即下载更新") : qsTr("立即升级")
}

// A forced update holds the station only while it can go on: downloading, or with an address to
// download from again and an installer that has not failed to start.
function dialogLocked(updates) {
    if (updates.downloading)
        return true
    return updates.forceUpdate === true && String(updates.downloadUrl || "").length > 0 && !installFailed(updates)
}

// Without an address, or with an installer that cannot start, a forced update cannot go on here,
// so it can at least be put off.
function postponeShown(updates) {
    if (updates.downloading)
        return false
    return !updates.forceUpdate || String(updates.downloadUrl || "").length === 0 || installFailed(updates)
}

function ignoreShown(updates) {
    return !updates.forceUpdate && !updates.downloading
}
