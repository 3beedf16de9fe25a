import QtQuick
import QtTest
import MerloApp

// Pictures of the group-buy refund form and of the code-plate dialog after a lookup, drawn on a
// real X server (build/screenshots).
TestCase {
    id: testCase

    name: "PageDialogScreens"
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

    function pad(n) {
        return n < 10 ? "0" + n : String(n)
    }

    function shoot(item, name) {
        item.Window.window.update()
        waitForRendering(item)
        const path = qrReader.screenshotPath(name)
        grabImage(item).save(path)
        verify(fileManager.fileExists(path), path)
    }

    function init() {
        AppPlatform.profile = "windows"
        if (!loginController.authenticated) {
            loginController.account = "demo"
            loginController.password = "demo1234"
            verify(loginController.login(), loginController.errorMessage)
        }
    }

    function test_refundForm() {
        fakeBackend.setJsonRoute("GET", "/user/info/client",
                                 { code: 0, data: { username: "demo", nickname: "演示商户", permissions: ["GDPK_REVOKE"] } })
        verify(loginController.loadUserInfo())
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        const dialog = page.groupRefundDialog.ensure()
        const d = new Date(Date.now() - 5 * 60000)
        const used = d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()) + " " + pad(d.getHours())
                   + ":" + pad(d.getMinutes()) + ":" + pad(d.getSeconds())
        verify(dialog.openForOrder({ Id: 501, OrderId: "GB-501", Code: "123456789012", Type: 1, DealTitle: "双人套餐",
                                     OrderAmount: 50, PayAmount: 45, ShopId: 12, UseTime: used, Status: 0, Count: 1 },
                                   "双人套餐", "501"))
        tryCompare(dialog, "opened", true)
        dialog.confirmWarning()
        dialog.remarkText = "顾客临时有事"
        shoot(page.Window.window.contentItem, "group-buy-refund-form")
        dialog.close()
    }

    function test_codePlateAfterLookup() {
        fakeBackend.setJsonRoute("GET", "/fixed-qr/P1/manage-info",
                                 { code: 0, data: { id: 9001, code: "P1", name: "收银台码牌", status: 1 } })
        fakeBackend.setJsonRoute("GET", "/terminal/list/client",
                                 { code: 0, data: [{ id: 1, name: "前台", shopId: 12, shopName: "西店" }] })
        const page = createTemporaryObject(pageComponent, testCase.Window.window.contentItem)
        const dialog = page.fixedQrBindDialog.ensure()
        dialog.open()
        tryCompare(dialog, "opened", true)
        dialog.acceptScan("https://pay.example.com/plate?id=P1")
        tryVerify(function () { return fixedQrController.ready }, 5000)
        tryCompare(dialog.terminalBox, "currentIndex", 0)
        shoot(page.Window.window.contentItem, "code-plate-after-lookup")
        dialog.close()
    }
}
