import QtQuick
import QtTest
import MerloApp
import "../support"

// The store-platform sheets drawn on a real X server and saved to build/screenshots for a look by
// eye: the account sheet signed out and signed in, the WeChat popup (whose code a phone must be
// able to read back) and the store picker. Run by its own CTest under xvfb-run.
PromptTestCase {
    id: testCase

    name: "ZelScreens"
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

    function store(id, name, address) {
        return { id: id, name: name, address: address, permissions: ["order.read", "offline.cashier"] }
    }

    function cleanup() {
        if (groupBuyController.zelAuthenticated)
            groupBuyController.logoutZel()
    }

    function shoot(page, popup, name) {
        tryCompare(popup, "opened", true, 5000)
        waitForFrame(popup.contentItem)
        const path = qrReader.screenshotPath(name)
        grabImage(page.Window.window.contentItem).save(path)
        verify(fileManager.fileExists(path), path)
        return path
    }

    function test_screens_data() {
        return [
            { tag: "zel-account-sheet-password", signedIn: false },
            { tag: "zel-account-sheet-signed-in", signedIn: true }
        ]
    }

    function test_screens(data) {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        if (data.signedIn)
            verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        page.openZelAccountSheet()
        if (!data.signedIn) {
            page.zelLoginAccountText = "demo"
            page.zelLoginPasswordText = "wrong"
            page.submitZelLogin()
            verify(page.zelLoginError, "the status line shows the refusal")
        }
        shoot(page, page.zelAccountSheet.ensure(), data.tag)
    }

    function test_wechat_popup_code_reads_back() {
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        page.openZelAccountSheet()
        page.startZelWechatLogin()
        const popup = page.zelWechatLoginPopup.ensure()
        tryCompare(popup.qrImage, "status", Image.Ready, 5000)
        const path = shoot(page, popup, "zel-wechat-login-popup")
        compare(qrReader.decodeFile(path), "zelmart-login:" + storePlatform.lastWechatChallenge())
    }

    function test_store_sheet() {
        storePlatform.setStores([store("shot-a", "人民路旗舰店", "人民路88号"), store("shot-b", "滨江店", "滨江大道12号"),
                                 store("shot-c", "大学城店", "大学城北路3号")], "shot-a")
        verify(groupBuyController.loginZel("demo", "demo1234"), groupBuyController.errorMessage)
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        page.openZelStorePicker("retail", false)
        const sheet = page.zelStoreSheet.ensure()
        tryVerify(function () { return sheet.storeList.count === 3 && sheet.storeList.itemAtIndex(0).activeFocus }, 5000)
        shoot(page, sheet, "zel-store-sheet")
    }
}
