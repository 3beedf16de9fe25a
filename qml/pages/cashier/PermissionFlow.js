.pragma library

// Explaining a permission before the system is asked, the test notification, and finishing what a
// permission granted later allows.

const rationales = {
    notification: {
        title: "通知权限用途",
        message: "开启通知权限后，应用可以在锁屏、后台或切到其他应用时提示收款成功、团购核销和订单订阅状态。不会发送营销广告通知。"
    },
    testNotification: {
        title: "通知权限用途",
        message: "测试通知需要先开启通知权限，用于确认收款成功和团购核销提醒能在系统通知栏正常显示。不会发送营销广告通知。"
    },
    battery: {
        title: "后台运行权限用途",
        message: "为了持续接收服务器下发的收款订单，应用需要引导你关闭电池优化限制。该设置只用于保持收款订阅连接，不会额外收集个人信息。"
    },
    autostart: {
        title: "自启动权限用途",
        message: "开启自启动后，设备重启或系统清理后台后应用更容易恢复收款通知连接。该设置只用于收款提醒和后台订单订阅。"
    },
    appDetails: {
        title: "应用权限设置用途",
        message: "这里会跳转到系统应用详情页，方便你检查通知、摄像头、后台运行等权限状态。"
    },
    overlay: {
        title: "悬浮窗权限用途",
        message: "开启后会显示一个小悬浮按钮。点击按钮可快速回到NorvalyTillmoro，用于增强后台语音播报和订单提醒的可见性。悬浮窗不会显示广告，也不会读取其他应用内容。"
    }
}

// A camera request this old is given up at the next check.
const cameraRequestLifetimeMs = 120000

function showNotice(page, message) {
    page.permissionMessage = String(message)
    page.permissionNotice.open()
}

function showRationale(page, action, title, message) {
    page.permissionRationaleAction = String(action || "")
    page.permissionRationaleTitle = String(title || "")
    page.permissionRationaleMessage = String(message || "")
    page.permissionRationaleDialog.open()
}

function showKnownRationale(page, action) {
    const entry = rationales[action]
    showRationale(page, action, qsTr(entry.title), qsTr(entry.message))
}

function notificationGranted(page) {
    const permissions = page.permissions()
    return permissions !== null && permissions.notificationPermissionGranted === true
}

function requestNotification(page) {
    if (notificationGranted(page))
        showNotice(page, qsTr("通知权限已开启"))
    else
        showKnownRationale(page, "notification")
}

function openOverlayPermission(page) {
    const permissions = page.permissions()
    if (permissions !== null && permissions.overlayPermissionGranted === true)
        showNotice(page, qsTr("悬浮窗权限已开启"))
    else
        showKnownRationale(page, "overlay")
}

function testNotification(page) {
    if (notificationGranted(page))
        sendTestNotification(page)
    else
        showKnownRationale(page, "testNotification")
}

function sendTestNotification(page) {
    const permissions = page.permissions()
    if (permissions !== null && permissions.showTestNotification())
        showNotice(page, qsTr("测试通知已发送，请下拉通知栏查看"))
    else
        showNotice(page, qsTr("测试通知发送失败。请确认系统通知权限、通知类别和勿扰设置允许本应用通知。"))
}

function dropCameraRequest(page) {
    page.pendingCameraPermissionEnable = false
    page.pendingCameraPermissionRequestedAt = 0
    dropWaitingScan(page)
}

function dropWaitingScan(page) {
    page.pendingCameraPermissionOpenScan = false
    page.pendingCameraPermissionScanPurpose = ""
    page.pendingCameraPermissionPromptMessage = ""
}

function markCameraRequest(page) {
    page.pendingCameraPermissionEnable = true
    page.pendingCameraPermissionRequestedAt = page.nowMs()
}

function continueRationale(page) {
    const action = page.permissionRationaleAction
    page.permissionRationaleAction = ""
    page.permissionRationaleDialog.close()
    const permissions = page.permissions()
    if (action === "camera") {
        markCameraRequest(page)
        if (permissions)
            permissions.requestCameraPermission()
    } else if (action === "notification") {
        if (permissions && permissions.requestNotificationPermission())
            showNotice(page, qsTr("通知权限已开启"))
    } else if (action === "testNotification") {
        if (permissions && permissions.requestNotificationPermission()) {
            sendTestNotification(page)
        } else {
            page.pendingTestNotification = true
            page.notificationPermissionCheckCount = 0
            page.notificationPermissionCheckTimer.restart()
        }
    } else if (action === "battery") {
        if (permissions)
            permissions.openBatteryOptimizationSettings()
    } else if (action === "autostart") {
        if (permissions)
            permissions.openAutostartSettings()
    } else if (action === "appDetails") {
        if (permissions)
            permissions.openAppDetailsSettings()
    } else if (action === "overlay") {
        page.pendingOverlayEnable = true
        if (permissions)
            permissions.openOverlayPermissionSettings()
    } else if (action === "microphone") {
        const voice = page.aiVoiceCommandControllerObject()
        if (voice && voice.requestRecordAudioPermission()) {
            voice.refreshAvailability()
            voice.start()
        }
    }
}

// A cancelled camera rationale drops the scan that waited for it; the request mark stays.
function rationaleClosed(page) {
    if (page.permissionRationaleAction === "camera")
        dropWaitingScan(page)
    page.permissionRationaleAction = ""
}

function completePendingTestNotification(page) {
    if (!page.pendingTestNotification || !notificationGranted(page))
        return
    page.pendingTestNotification = false
    sendTestNotification(page)
}

function notificationCheckTick(page) {
    page.notificationPermissionCheckCount += 1
    completePendingTestNotification(page)
    if (!page.pendingTestNotification) {
        page.notificationPermissionCheckTimer.stop()
        return
    }
    if (page.notificationPermissionCheckCount >= 4) {
        page.pendingTestNotification = false
        page.notificationPermissionCheckTimer.stop()
        showNotice(page, qsTr("还没有检测到通知权限开启。请允许通知权限后，再点击测试通知。"))
    }
}

function completePendingOverlayEnable(page) {
    const permissions = page.permissions()
    if (!page.pendingOverlayEnable || !permissions || permissions.overlayPermissionGranted !== true)
        return
    page.pendingOverlayEnable = false
    const settings = page.settingsObject()
    if (settings)
        settings.speechFloatingWindowEnabled = true
    showNotice(page, qsTr("悬浮窗权限已开启，悬浮窗唤醒应用已启用"))
}

function completePendingCameraPermission(page) {
    if (!page.pendingCameraPermissionEnable)
        return
    if (page.nowMs() - page.pendingCameraPermissionRequestedAt > cameraRequestLifetimeMs) {
        dropCameraRequest(page)
        return
    }
    const permissions = page.permissions()
    if (permissions && permissions.cameraPermissionGranted === true)
        page.completeCameraPermissionGranted()
}

function cameraPermissionDenied(page) {
    markCameraRequest(page)
    const permissions = page.permissions()
    if (permissions && permissions.openCameraPermissionSettings())
        return
    dropCameraRequest(page)
    showNotice(page, qsTr("需要摄像头权限才能扫码，请在系统权限中允许后重试"))
}

// Back from the system's settings: finish what a permission granted there allows.
function applicationActivated(page) {
    page.completePendingCameraPermission()
    page.completePendingOverlayEnable()
    const voice = page.aiVoiceCommandControllerObject()
    if (voice)
        voice.refreshAvailability()
}
