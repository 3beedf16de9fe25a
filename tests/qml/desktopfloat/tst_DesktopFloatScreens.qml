import QtQuick
import QtTest
import MerloApp
import "../app"
import "../cashier/support"

// The floating window and its notices drawn on the real X server and saved to build/screenshots for
// a look by eye: the mascot in the page's orange and in grey, the open panel, a WeChat notice in the
// light and the dark theme, and an error notice.
PromptTestCase {
    id: testCase

    name: "DesktopFloatScreens"
    when: windowShown

    Component {
        id: recordingPageComponent

        RecordingCashierPage {}
    }

    Component {
        id: appComponent

        App {
            cashierPageComponent: recordingPageComponent
            applicationQuitHandler: function () {}
        }
    }

    // waitForRendering ends at the next frame, and a window with nothing new to draw makes none
    // before the wait's 5 s bound: ask for a frame first, so the wait ends as soon as it is drawn.
    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function init() {
        AppPlatform.profile = "windows"
        privacyConsentController.acceptLicense()
        settingsController.themeMode = "light"
        settingsController.pageTheme = "orange"
        settingsController.desktopAutoMinimizeEnabled = false
        settingsController.desktopFloatingWindowEnabled = true
        // Still pictures: no random action between the frames.
        settingsController.desktopFloatAnimationMode = "off"
        settingsController.smartScanEnabled = false
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), loginController.errorMessage)
        }
        desktopFixture.clearFloatPlacement()
    }

    function readyFloat() {
        const app = createTemporaryObject(appComponent, testCase)
        verify(app !== null)
        tryVerify(function () { return app.desktopFloatWindow !== null && app.desktopFloatWindow.visible }, 5000)
        tryCompare(app.desktopFloatWindow, "x", 1850, 5000)
        tryVerify(function () { return app.desktopFloatWindow.desktopLuckyCat.windowShownCollapsed }, 5000)
        waitForFrame(app.desktopFloatWindow.contentItem)
        return app
    }

    function shoot(window, name) {
        waitForFrame(window.contentItem)
        const path = qrReader.screenshotPath(name)
        grabImage(window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
    }

    function test_mascot_data() {
        return [
            { tag: "desktop-float-mascot-orange", grey: false },
            { tag: "desktop-float-mascot-grey", grey: true },
            // The success wave's highest and lowest poses of the paw.
            { tag: "desktop-float-mascot-wave-up", grey: false, pose: 3, angle: -35 },
            { tag: "desktop-float-mascot-wave-down", grey: false, pose: 7, angle: 18 }
        ]
    }

    function test_mascot(data) {
        settingsController.smartScanEnabled = data.grey
        const app = readyFloat()
        const cat = app.desktopFloatWindow.desktopLuckyCat
        compare(String(cat.accentColor), data.grey ? "#9ca3af" : "#ff7a00")
        if (data.pose !== undefined) {
            cat.waveFrame = data.pose
            compare(cat.pawAngle, data.angle)
        }
        shoot(app.desktopFloatWindow, data.tag)
    }

    function test_panel() {
        const app = readyFloat()
        app.cashierPage.retailActive = true
        mouseClick(app.desktopFloatWindow.contentItem, 30, 30)
        tryCompare(app.desktopFloatWindow, "height", 236)
        tryCompare(app.desktopFloatWindow.contentItem, "height", 236, 5000)
        tryVerify(function () { return String(app.desktopFloatWindow.panelFrame.color) === "#ff7a00" })
        tryCompare(app.desktopFloatWindow, "x", 1920 - 210 - 10, 5000)
        shoot(app.desktopFloatWindow, "desktop-float-panel")
    }

    function test_notices_data() {
        return [
            { tag: "desktop-notice-wechat-light", theme: "light" },
            { tag: "desktop-notice-wechat-dark", theme: "dark" },
            { tag: "desktop-notice-error", theme: "light", error: true }
        ]
    }

    function test_notices(data) {
        settingsController.themeMode = data.theme
        const app = readyFloat()
        if (data.error)
            app.showDesktopErrorNotice("收款异常", "付款码134567890123456789已失效")
        else
            app.showDesktopPaymentNotice(1250, 77, "wxpay")
        const notice = app.desktopFloatNoticeWindow
        verify(notice.visible)
        // Mapped, sized and faded in.
        tryCompare(notice.contentItem, "width", 250, 5000)
        waitForFrame(notice.contentItem)
        tryVerify(function () { return !notice.fadeInAnimation.running && notice.bubble.parent.opacity === 1 })
        shoot(notice, data.tag)
    }
}
