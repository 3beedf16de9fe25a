.pragma library
.import "UnattendedFlow.js" as Unattended
.import "BackgroundFlow.js" as Background

// How the two coupon modes follow the page's life: creation, sign-in and sign-out, and the
// scanner settings.

function pageCreated(page) {
    if (page.loggedIn() && page.settingsValue("unattendedVerifyEnabled") === true)
        Qt.callLater(function () { Unattended.setActive(page, true, "startup") })
    if (page.windowsPlatform || (page.desktopMode && page.settingsValue("smartScanEnabled") === true))
        page.monitorSmartScannerConnection()
}

function signedIn(page) {
    if (page.settingsValue("unattendedVerifyEnabled") === true)
        Unattended.setActive(page, true, "startup")
    if (page.backgroundCouponVerifyStartupAnnounced && Background.mode(page) === "system"
            && !page.backgroundCouponVerifySystemHotkeyOverride)
        Qt.callLater(function () { Background.setActive(page, true, "login") })
}

function signedOut(page) {
    Unattended.setActive(page, false, "logout")
    if (page.backgroundCouponVerifyActive)
        Background.setActive(page, false, "logout")
}

function smartScanSettingChanged(page) {
    if (page.settingsValue("smartScanEnabled") !== true && page.backgroundCouponVerifyActive)
        Background.setActive(page, false, "setting")
    page.monitorSmartScannerConnection()
    Unattended.scheduleReady(page, true)
}

function backgroundModeSettingChanged(page) {
    if (Background.mode(page) === "system")
        page.backgroundCouponVerifyStartupAnnounced = true
    Background.applyMode(page, "setting")
}

// After the store platform announced its start: the background switch-on follows it shortly.
function zelStartAnnounced(page) {
    if (!page.backgroundCouponVerifyStartupAnnounced && Background.mode(page) === "system") {
        const timer = page.backgroundCouponVerifyStartupTimer
        timer.interval = page.backgroundCouponVerifyAfterZelAnnouncementDelayMs
        timer.restart()
    }
}
