import QtQuick
import QtTest
import MerloApp
import "../support"

// The mine tab, the account sheet, the update dialog and the collect tab of a window 899 pixels
// wide, drawn on a real X server and saved to build/screenshots for a look by eye. Run by its own
// CTest under xvfb-run.
PromptTestCase {
    id: testCase

    name: "AccountScreens"
    when: windowShown
    width: 1280
    height: 800

    Component {
        id: pageComponent

        CashierPage {}
    }

    function waitForFrame(item) {
        item.Window.window.update()
        return waitForRendering(item)
    }

    function init() {
        AppPlatform.profile = "windows"
        fakeBackend.restoreDemoRoutes()
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), loginController.errorMessage)
        }
    }

    function cleanup() {
        if (updateController.downloading)
            updateController.cancelDownload()
        updatePeer.answerInstaller(false)
        updatePeer.removeRelease()
    }

    function shoot(page, item, name) {
        waitForFrame(item)
        const path = qrReader.screenshotPath(name)
        grabImage(page.Window.window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
    }

    function test_mine_tab_and_account_sheet() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem,
                                           { width: 1280, height: 800 })
        page.activeTab = 2
        tryVerify(function () { return page.shellContent.mineTab !== null }, 5000)
        shoot(page, page.shellContent.mineTab, "cashier-mine-tab")
        page.accountSheet.open()
        tryCompare(page.accountSheet, "opened", true, 5000)
        page.setAccountManageMessage("账号已切换", false)
        shoot(page, page.accountSheet.item.contentItem, "cashier-account-sheet")
    }

    function test_update_dialog() {
        updatePeer.serveRelease({ version: "1.6.0", versionCode: 9999, title: "收银台 1.6.0",
                                  notes: "· 账号管理可保存多个收银账号\n· 窄屏布局底部标签\n· 升级下载失败后可重新下载",
                                  installer: true })
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem,
                                           { width: 1280, height: 800 })
        page.activeTab = 2
        page.requestUpdateCheck(true)
        tryCompare(page.updateDialog, "opened", true, 5000)
        const dialog = page.updateDialog.item
        mouseClick(dialog.downloadButton)
        tryVerify(function () { return updatePeer.heldInstallerCount() === 1 }, 5000)
        tryVerify(function () { return dialog.progressBar.visible }, 5000)
        shoot(page, dialog.contentItem, "cashier-update-dialog")
    }

    function test_narrow_collect_tab() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem,
                                           { width: 899, height: 800 })
        verify(!page.desktopMode)
        tryVerify(function () { return page.narrowShell !== null && page.narrowShell.paymentTab !== null }, 5000)
        page.terminalSheet.close()
        cashierController.clear()
        cashierController.pressKey("1")
        cashierController.pressKey("2")
        cashierController.pressKey(".")
        cashierController.pressKey("5")
        cashierController.pressKey("0")
        compare(page.narrowShell.paymentTab.scanButton.text, "扫码收款12.50元")
        shoot(page, page.narrowShell.paymentTab, "cashier-narrow-collect-tab")
        cashierController.clear()
    }
}
